#include "LimiterEngine.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

TEST (LimiterEngine, SmokeProcessesWithAndWithoutOversampling)
{
    for (int os = 0; os < 2; ++os)
    {
        LimiterEngine engine;
        engine.prepare (48000.0, 2, 512);
        engine.attackFactor = 1.3f;
        engine.setThreshold (-0.5f);
        engine.setLookahead (10.0f);
        engine.setRelease (13.0f);
        engine.setKnee (0.3f);
        engine.setPeakDecay (650.0f);
        engine.oversamplingOn = os;
        engine.updateOversampling();

        auto buffer = testsignals::sine (2, 512, 48000.0, 1000.0, 2.0f);
        for (int b = 0; b < 200; ++b)
        {
            auto copy = buffer;
            engine.process (copy, copy.getNumSamples());
            if (b == 199)
            {
                EXPECT_LE (copy.getMagnitude (0, 512), 1.0f);
            }
        }
        auto empty = juce::AudioBuffer<float> (2, 0);
        engine.process (empty, 0);
    }
}
