/*
 * Runs the limiter's signal chain block by block on plain engine and meter objects, keeping the
 * gain that matches loudness up to date. prepareToPlay sizes the buffers and loads the stored
 * parameter values; after that, parameterChanged adjusts single fields between blocks and
 * processBlock reads them. Each block is copied dry, then gained, limited, metered, and copied
 * again as the loudness-matched signal, and one of the three becomes the output. The match gain is
 * shared state: gain and threshold moves shift it at once, while processBlock steers it slowly
 * from measured loudness. Latency changes are reported only after a wait counted in processed
 * audio.
 */
#include "PlainChain.h"

#include <algorithm>
#include <cmath>

namespace reference
{
namespace
{
    // Truncates toward zero, so 0.99 still counts as off and 1.0 as on.
    int flag (float value)
    {
        return (int) value;
    }

    // An approximation whose results differ slightly from std::tanh, so swapping one for the other
    // would change every match-gain step.
    float tanhApproximation (float x)
    {
        return juce::dsp::FastMathApproximations::tanh (x);
    }

    /** Every sample that is not a finite number becomes 0. */
    void silenceNonFinite (juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    buffer.setSample (c, i, 0.0f);
    }

    /** The latency of an oversampler of the engine's design, built on its own. */
    float oversamplerLatency()
    {
        // One channel is enough, as only the latency is read and no audio passes through.
        juce::dsp::Oversampling<float> oversampler (1);
        oversampler.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
        oversampler.initProcessing (1);
        return oversampler.getLatencyInSamples();
    }
} // namespace

// Fills only the map; the chain's own fields hold their initial values until updateParameters
// copies these in.
PlainChain::PlainChain()
{
    parameters = { { "gain", 0.0f },
                   { "threshold", -0.5f },
                   { "lookahead", 10.0f },
                   { "clipsoft", 30.0f },
                   { "knee", 0.3f },
                   { "oversamp", 1.0f },
                   { "autothresh", 0.0f },
                   { "match", 0.0f },
                   { "unmatch", 1.0f },
                   { "compress", 1.0f },
                   { "clipon", 1.0f },
                   { "bypass", 0.0f } };
}

int PlainChain::latencyFormula() const
{
    // With 480 look-ahead samples and an oversampling latency of 20.4, this gives 500 with the
    // compressor on and 20 with it off.
    return (int) std::lround (limiter.oversamplingLatency) + (limiter.compressorOn != 0 ? limiter.lookaheadSamples : 0);
}

void PlainChain::reportLatency()
{
    latencySamples = latencyFormula();
}

// Each call restarts the wait, so a run of quick changes leads to one report, after the last of
// them has settled.
void PlainChain::markLatencyChange()
{
    latencyPending = 1;
    latencyPendingSeconds = 0.0f;
}

void PlainChain::parameterChanged (const std::string& id, float v)
{
    parameters[id] = v;

    if (id == "gain")
    {
        const auto step = v - gainDb;
        gainDb = v;
        const auto now = juce::Time::getMillisecondCounterHiRes();

        // A pause of 1 s, or 4 s since the gesture began, starts a new gesture; otherwise the
        // steps add up in gestureDeltaDb.
        if (now - lastChangeMs >= 1000.0 || now - gestureStartMs >= 4000.0)
        {
            gestureStartMs = now;
            gestureDeltaDb = step;
        }
        else
        {
            gestureDeltaDb = gestureDeltaDb + step;
        }

        lastChangeMs = now;
        // The held peak may not yet reflect this gesture's gain moves, so their sum is added to
        // it. When peak plus gesture lies 8 dB above the threshold, x is 0 and share 0.5: raising
        // the gain by 2 dB then lowers the match gain by 1 dB. A lower peak gives a larger share,
        // since more of the gain reaches the output.
        const auto x = (limiter.smoothedThresholdDb[0] - inputPeak.peakHoldDb - gestureDeltaDb) * 0.2f + 1.6f;
        const auto share = 0.5f + 0.5f * tanhApproximation (x);
        const auto moved = matchGainDb - share * step;

        // Production drops a move that is not finite (an infinite held peak).
        if (std::isfinite (moved))
            matchGainDb = moved;
    }
    else if (id == "threshold")
    {
        const auto step = v - thresholdDb;
        thresholdDb = v;
        limiter.setThreshold (v);
        const auto now = juce::Time::getMillisecondCounterHiRes();

        // Shares lastChangeMs and gestureDeltaDb with the gain branch, so a threshold move soon
        // after a gain move extends the same sum. The 4 s limit is not applied here.
        if (now - lastChangeMs >= 1000.0)
            gestureDeltaDb = step;
        else
            gestureDeltaDb = gestureDeltaDb + step;

        lastChangeMs = now;
        const auto x = (limiter.smoothedThresholdDb[0] - inputPeak.peakHoldDb) * 0.2f + 1.6f;
        // Mirrors the gain case: the further the peak rises above the threshold, the more a
        // threshold move changes the output level, and the larger the share.
        const auto share = 0.5f - 0.5f * tanhApproximation (x);
        const auto moved = matchGainDb - share * step;

        if (std::isfinite (moved))
            matchGainDb = moved;
    }
    else if (id == "lookahead")
    {
        // Derived by the engine at its next pass.
        limiter.requestLookahead (v);
        markLatencyChange();
    }
    else if (id == "clipsoft")
    {
        limiter.setClipSoftness (v * 0.0025f);
    }
    else if (id == "knee")
    {
        limiter.setKnee (v);
    }
    else if (id == "oversamp")
    {
        limiter.oversamplingOn = flag (v);
        // Only requests the rebuild, whereas updateParameters calls updateOversampling directly.
        limiter.rebuildPending = 1;
        markLatencyChange();
    }
    else if (id == "autothresh")
    {
        limiter.autoThresholdOn = flag (v);
    }
    else if (id == "match")
    {
        // "match" can only switch matching on and "unmatch" only off; a zero value for either
        // leaves matchOn as it is.
        if (flag (v) != 0)
            matchOn = 1;
    }
    else if (id == "unmatch")
    {
        if (flag (v) != 0)
            matchOn = 0;
    }
    else if (id == "compress")
    {
        limiter.compressorOn = flag (v);
        markLatencyChange();
    }
    else if (id == "clipon")
    {
        limiter.clipperOn = flag (v);
    }
    else if (id == "bypass")
    {
        bypassed = flag (v);
    }
}

// Stores gain and threshold without treating them as moves, so matchGainDb and the gesture fields
// stay untouched.
void PlainChain::updateParameters()
{
    gainDb = parameters["gain"];
    thresholdDb = parameters["threshold"];
    limiter.setThreshold (thresholdDb);
    limiter.attackFactor = 1.3f;
    limiter.releaseFactor = 1.3f; // release 1.3 x the look-ahead on every road
    limiter.setLookahead (parameters["lookahead"]);
    // Must follow setLookahead, because the release is taken from the engine's lookaheadMs: 10 ms
    // gives 13 ms.
    limiter.setRelease (limiter.lookaheadMs * 1.3f);
    limiter.setClipSoftness (parameters["clipsoft"] * 0.0025f);
    limiter.setKnee (parameters["knee"]);
    limiter.setPeakDecay (650.0f);
    limiter.oversamplingOn = flag (parameters["oversamp"]);
    limiter.updateOversampling();
    matchOn = flag (parameters["match"]);
    limiter.autoThresholdOn = flag (parameters["autothresh"]);
    limiter.compressorOn = flag (parameters["compress"]);
    limiter.clipperOn = flag (parameters["clipon"]);
    bypassed = flag (parameters["bypass"]);
}

void PlainChain::prepareToPlay (double newSampleRate, int samplesPerBlock, int channels)
{
    // Compared before the fields are overwritten. A repeated call with the same settings returns
    // early and keeps meters, delay lines and match gain running.
    const auto unchanged = channels == numChannels && newSampleRate == sampleRate && samplesPerBlock == blockSize;
    sampleRate = newSampleRate;
    blockSize = samplesPerBlock;
    numChannels = channels;

    if (prepared != 0 && unchanged)
        return;

    // Room for the largest latency at this rate: 15 ms of look-ahead and the oversampler.
    dryDelayLimit = (int) std::lround (oversamplerLatency()) + (int) (((float) sampleRate * 0.001f) * 15.0f);
    // One slot more than the longest delay, so that a delay equal to dryDelayLimit does not land
    // on the sample just written.
    dryLine.assign ((size_t) numChannels, std::vector<float> ((size_t) dryDelayLimit + 1, 0.0f));
    dryWrite.assign ((size_t) numChannels, 0);
    dryBuffer.setSize (numChannels, blockSize);
    matchBuffer.setSize (numChannels, blockSize);

    inputLoudness.prepare (numChannels, sampleRate, blockSize);
    outputLoudness.prepare (numChannels, sampleRate, blockSize);
    matchedLoudness.prepare (numChannels, sampleRate, blockSize);
    limiter.prepare (sampleRate, numChannels, blockSize);
    inputPeak.prepare (sampleRate, numChannels);
    outputPeak.prepare (sampleRate, numChannels);

    // At 44100 Hz and a displayRate of 60 this is 14.7, rounded up to 15.
    historySamplesPerPoint = (int) std::ceil ((float) sampleRate * 0.020000001f / (float) displayRate);
    prepared = 1;
    updateParameters();

    // Preparation reports the latency immediately, so any wait still running is dropped.
    latencyPending = 0;
    reportLatency();
}

void PlainChain::writeHistory (const juce::AudioBuffer<float>& source)
{
    const auto n = source.getNumSamples();

    for (int i = 0; i < n; ++i)
    {
        const auto x = source.getSample (0, i);

        if (x > historyMaxL[historyIndex])
            historyMaxL[historyIndex] = x;

        if (x < historyMinL[historyIndex])
            historyMinL[historyIndex] = x;

        if (numChannels >= 2)
        {
            const auto y = source.getSample (1, i);

            if (y > historyMaxR[historyIndex])
                historyMaxR[historyIndex] = y;

            if (y < historyMinR[historyIndex])
                historyMinR[historyIndex] = y;
        }

        const auto count = historySampleCount;
        historySampleCount = count + 1;

        // Tests the count from before the increment: with a limit of 15, the 17th sample closes
        // the point.
        if (count > historySamplesPerPoint)
        {
            historyIndex = (historyIndex + 1) % historySize;
            // Starts the new point with maximum below minimum, so the first sample within ±2
            // replaces both.
            historyMaxL[historyIndex] = -2.0f;
            historyMinL[historyIndex] = 2.0f;

            if (numChannels >= 2)
            {
                historyMaxR[historyIndex] = -2.0f;
                historyMinR[historyIndex] = 2.0f;
            }

            historySampleCount = 0;
        }
    }
}

void PlainChain::delayDryPath (int delay)
{
    const auto limited = std::min (std::max (delay, 0), dryDelayLimit);

    for (int c = 0; c < dryBuffer.getNumChannels(); ++c)
    {
        auto& line = dryLine[(size_t) c];
        auto& write = dryWrite[(size_t) c];
        const auto size = (int) line.size();

        for (int i = 0; i < dryBuffer.getNumSamples(); ++i)
        {
            line[(size_t) write] = dryBuffer.getSample (c, i);
            // Reading after writing makes a delay of 0 return the current sample. With size 4,
            // write 1 and delay 3, slot 2 is read, written three samples earlier.
            dryBuffer.setSample (c, i, line[(size_t) ((write - limited + size) % size)]);
            write = (write + 1) % size;
        }
    }
}

void PlainChain::processBlock (juce::AudioBuffer<float>& buffer, bool hostBypass)
{
    juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();

    if (firstBlockDone == 0)
    {
        updateParameters();
        firstBlockDone = 1;
    }

    latencyPendingSeconds += (float) n / (float) sampleRate;

    if (latencyPending != 0 && latencyPendingSeconds > 2.0f && prepared != 0)
    {
        latencyPending = 0;
        reportLatency();
    }

    const auto bypassedThisBlock = hostBypass ? 1 : bypassed;
    // Runs before the dry copy and the meters, so one NaN cannot linger in the loudness or delay
    // state.
    silenceNonFinite (buffer);
    dryBuffer.makeCopyOf (buffer);

    inputLoudness.process (buffer);
    inputLufs = inputLoudness.getLoudness();

    // The factor is ln(10)/20, turning dB into an exponent: 6 dB gives about 1.995.
    const auto g = std::exp (gainDb * 0.115129255f);

    // Ramps from the last block's gain to avoid a jump at the block edge.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.applyGainRamp (c, 0, n, previousGain, g);

    previousGain = g;

    inputPeak.process (buffer, n);
    limiter.process (buffer, n);

    if (limiter.oversamplingOn != 0 && limiter.clipperOn != 0)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto d = std::exp (limiter.smoothedThresholdDb[c] * -0.115129255f);
            const auto s = d * 2000.0f;
            const auto r = 1.0f / d;

            for (int i = 0; i < n; ++i)
            {
                // Scales the threshold to 2000 table positions either side of the centre, 4000. At
                // about -6 dB, d is 2, so a sample of 0.5 reads position 6000 and the result is
                // halved again by r.
                const auto x = buffer.getSample (c, i) * s + 4000.0f;
                buffer.setSample (c, i, PlainEngine::lookup (limiter.softClipTable, x) * r);
            }
        }
    }

    outputPeak.process (buffer, n);
    writeHistory (bypassedThisBlock != 0 ? dryBuffer : buffer);

    outputLoudness.process (buffer);
    outputLufs = outputLoudness.getLoudness();

    matchBuffer.makeCopyOf (buffer);

    for (int c = 0; c < numChannels; ++c)
        matchBuffer.applyGain (c, 0, n, std::exp ((limiter.clipTracker.makeupDb[(size_t) c] + limiter.compTracker.makeupDb[(size_t) c]) * 0.115129255f));

    const auto gm = std::exp (matchGainDb * 0.115129255f);

    for (int c = 0; c < numChannels; ++c)
        matchBuffer.applyGainRamp (c, 0, n, previousMatchGain, gm);

    previousMatchGain = gm;

    matchedLoudness.process (matchBuffer);
    matchedLufs = matchedLoudness.getLoudness();

    const auto dt = (float) n / (float) sampleRate;
    // matchedLufs already includes the match gain, which closes the loop: the difference shrinks
    // as the gain approaches its goal.
    const auto diff = inputLufs - matchedLufs;
    const auto m = matchGainDb;

    // Production holds the gain over an empty block and while the difference is not finite.
    if (dt > 0.0f && std::isfinite (diff))
    {
        auto target = m + 0.2f * dt * diff;
        target = std::min (target, 12.0f);
        target = std::max (target, -18.0f);

        // Limits the speed to roughly 2.5 dB per second when more than 1.5 dB off, else 0.5. With
        // dt 0.01 and diff 1, the target is 0.002 dB away, rate is 0.005 and the step about 0.0019
        // dB.
        const auto rate = std::abs (diff) > 1.5f ? dt * 2.5f : dt * 0.5f;
        auto step = rate * tanhApproximation ((target - m) / rate);

        // On very quiet input the gain may move back toward 0 dB but not further from it.
        if (inputLufs < -50.0f && step * m > 0.0f)
            step = 0.0f;

        if (std::isfinite (m + step))
            matchGainDb = m + step;
    }

    // The reported latency decides whether to delay, but the length is computed afresh. History
    // was written earlier, so a bypassed display shows undelayed input.
    if (latencySamples > 0)
        delayDryPath (latencyFormula());

    // Bypass takes precedence over matching; with neither, the limited signal stays in the buffer.
    if (bypassedThisBlock != 0)
        buffer.makeCopyOf (dryBuffer);
    else if (matchOn != 0)
        buffer.makeCopyOf (matchBuffer);

    silenceNonFinite (buffer);
}
} // namespace reference
