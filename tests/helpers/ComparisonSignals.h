#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Test signals for comparing the production signal path with its plain reference. Each
    channel gets its own content, so a swap of channels shows. */
namespace comparisonsignals
{
enum class Kind
{
    tone,    // sines above full scale, a different frequency and level per channel
    pink,    // pink noise peaking at about +8.9 dBFS
    bursts,  // loud noise bursts separated by digital silence
    silence, // digital silence
    dc,      // a constant per channel
    peaks,   // a quiet tone with +12 dBFS single-sample peaks
    special, // pink noise with NaN, infinities, huge and subnormal samples
    decay,   // pink noise fading by 60 dB per second
    comeback // loud pink noise for 1.2 s, 1.1 s of silence, then pink noise near -110 dBFS
};

const char* name (Kind kind);

/** numChannels x numSamples of the given kind at the given rate (seeded, always the same). */
juce::AudioBuffer<float> make (Kind kind, int numChannels, int numSamples, double sampleRate);

/** The block lengths of a pattern, cycled until the signal ends. */
std::vector<int> blockLengths (const std::vector<int>& pattern, int numSamples);

/** Makes block hold length samples of every channel of input from start on (keeping its storage). */
void copySlice (const juce::AudioBuffer<float>& input, int start, int length, juce::AudioBuffer<float>& block);
} // namespace comparisonsignals
