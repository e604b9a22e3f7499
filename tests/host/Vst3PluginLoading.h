#pragma once

// The built TEMOLAN.vst3, found and loaded through JUCE's VST3 hosting as a host does it.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace temolan::test
{
/** The description of the one plug-in in the built bundle, or null. */
inline std::unique_ptr<juce::PluginDescription> findTemolanVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TEMOLAN_VST3_PATH);
    if (types.size() != 1)
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

/** The built plug-in, made for the given rate and block size (not yet prepared), or null. */
inline std::unique_ptr<juce::AudioPluginInstance> loadTemolanVst3 (double sampleRate, int blockSize)
{
    auto description = findTemolanVst3();
    if (description == nullptr)
        return nullptr;

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

/** The built plug-in, prepared to play, or null. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPreparedTemolanVst3 (double sampleRate, int blockSize)
{
    auto instance = loadTemolanVst3 (sampleRate, blockSize);
    if (instance != nullptr)
        instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}
} // namespace temolan::test
