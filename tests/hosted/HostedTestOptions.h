#pragma once

#include <juce_core/juce_core.h>

/** What the hosted tests take from their command line, besides GoogleTest's own flags. */
struct HostedTestOptions
{
    /** --state-in=FILE: a state that the other platform's bundle saved, to restore and check. */
    juce::File stateIn;

    /** --state-out=FILE: where to save this bundle's state for the other platform's build. */
    juce::File stateOut;
};

/** The options of this run, filled in by main before the tests start. */
HostedTestOptions& hostedTestOptions();
