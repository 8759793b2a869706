#pragma once

#include "BuiltPluginPath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace testplugin
{
/** An instance of the plug-in this build made, through JUCE's VST3 hosting; null when it does not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtPluginPath);

    if (types.isEmpty())
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}
} // namespace testplugin
