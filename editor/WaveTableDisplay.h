#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/**
    Draws the soft clipper's transfer curve from a table it does not own: a faint red bar
    at the horizontal centre and the curve over it in solid red. It paints no background.

    Everything runs on the message thread. The table's entries may be rewritten by another
    thread meanwhile; they are read as relaxed atomics, so a paint may mix two curves and
    the next one shows the new curve.
*/
class WaveTableDisplay final : public juce::Component
    , public juce::ChangeBroadcaster
{
public:
    /** Entries read from the table: inputs -2 to +2 in steps of 0.0005. */
    static constexpr int tableSize = 8001;

    WaveTableDisplay();
    ~WaveTableDisplay() override;

    /** Sends a change message. Message thread. */
    void mouseDown (const juce::MouseEvent&) override;

    /** Message thread. */
    void paint (juce::Graphics&) override;

    /** Nothing to lay out. Message thread. */
    void resized() override;

private:
    juce::Path curve;

public:
    /** First of tableSize entries of the curve, or null for none; set by the owner, who keeps it alive while this paints. Message thread. */
    const std::atomic<float>* table = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveTableDisplay)
};
