#include "HostedTestOptions.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <iostream>

HostedTestOptions& hostedTestOptions()
{
    static HostedTestOptions options;
    return options;
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Relative paths are taken from the working directory, which ctest sets to the test's
    // build folder; that keeps the command line free of drive letters under Wine.
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg.startsWith ("--state-in="))
            hostedTestOptions().stateIn = cwd.getChildFile (arg.fromFirstOccurrenceOf ("=", false, false));
        else if (arg.startsWith ("--state-out="))
            hostedTestOptions().stateOut = cwd.getChildFile (arg.fromFirstOccurrenceOf ("=", false, false));
        else
        {
            std::cerr << "unknown argument " << arg << " (known: --state-in=FILE, --state-out=FILE)\n";
            return 2;
        }
    }

    // Hosting needs JUCE's message manager (on this thread); no display is needed for audio.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
