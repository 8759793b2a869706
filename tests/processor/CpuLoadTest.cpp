// The CPU-load figure is the processing time, in seconds, that processBlock spent on a window
// of just over one second of audio. The test times every call from outside with the same clock:
// the time inside the calls can be no longer than that and, with blocks that take milliseconds,
// hardly shorter. No threshold on the machine's speed is involved.

#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace processortest;

namespace
{
struct WindowCase
{
    int blockSize;
    int blocks; // the last one takes the window past one second

    friend std::ostream& operator<< (std::ostream& out, const WindowCase& c)
    {
        return out << c.blocks << " blocks of " << c.blockSize;
    }
};

class CpuLoad : public ::testing::TestWithParam<WindowCase>
{
};
} // namespace

TEST_P (CpuLoad, IsTheSecondsSpentInsideTheWindowsCalls)
{
    const auto& c = GetParam();
    constexpr double rate = 32000.0;
    auto processor = makePrepared (rate, c.blockSize);
    juce::MidiBuffer midi;
    auto outsideMs = 0.0;

    for (int b = 0; b < c.blocks; ++b)
    {
        auto block = noise (2, c.blockSize, 0.5f, b + 1);
        ASSERT_EQ (processor->cpuLoad.load(), 0.0f) << "no figure before the window has passed one second";

        const auto before = juce::Time::getMillisecondCounterHiRes();
        processor->processBlock (block, midi);
        outsideMs += juce::Time::getMillisecondCounterHiRes() - before;
    }

    const auto outsideSeconds = outsideMs * 0.001;
    const auto load = (double) processor->cpuLoad.load();

    EXPECT_LE (load, outsideSeconds * (1.0 + 1.0e-6)) << "seconds, not a share of the audio's duration or milliseconds";
    EXPECT_GE (load, outsideSeconds * 0.5) << "every call of the window counts";
}

// A window of one block of 4 s, and one of four blocks of 0.3125 s (the fourth passes 1.0 s).
// Blocks of milliseconds each keep the moments outside the inner timing, a call's entry and
// exit, far too short for a stall to matter.
INSTANTIATE_TEST_SUITE_P (Windows, CpuLoad, ::testing::Values (WindowCase { 128000, 1 }, WindowCase { 10000, 4 }));
