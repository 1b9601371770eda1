// Plug-ins timed inside JUCE's own LV2 host: the built bundle, and beside it any other
// LV2 named with --compare-lv2=URI, on the same material, rate and blocks. Figures from
// one run compare directly, whatever the machine, and include the host's port handling.
#include "HostedBench.h"

#include "DrumPlayback.h"
#include "Quickest.h"

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& uri, juce::String& error)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // The built bundle is outside the LV2 search path: scanning its folder makes it known.
    const juce::File ownBundle (KNURL_LV2_PATH);
    format.searchPathsForPlugins (juce::FileSearchPath (ownBundle.getParentDirectory().getFullPathName()), false, false);
    format.findAllTypesForFile (found, uri);
    if (found.isEmpty())
    {
        error = "no LV2 plug-in with the URI " + uri;
        return nullptr;
    }
    return format.createInstanceFromDescription (*found[0], rate, block, error);
}

/** A sound of KNURL's as every parameter's value (0 … 1) by name: a tab's start
    preset in a character. The host sets them as it would automate them. */
using Sound = std::vector<std::pair<juce::String, float>>;

Sound soundOf (int tab, int character)
{
    KnurlProcessor processor;
    processor.applyPreset (knurl::kTabStartPreset[tab]);
    auto* algorithm = processor.parameters.getParameter ("algorithm");
    algorithm->setValueNotifyingHost (algorithm->convertTo0to1 ((float) character));
    Sound sound;
    for (auto* parameter : processor.getParameters())
        sound.emplace_back (parameter->getName (100), parameter->getValue());
    return sound;
}

void runHosted (benchmark::State& state, const juce::String& uri, const Sound& sound)
{
    juce::String error;
    auto plugin = load (uri, error);
    if (plugin == nullptr)
    {
        state.SkipWithError ((error.isEmpty() ? "could not load " + uri : error).toRawUTF8());
        return;
    }
    for (const auto& [name, value] : sound)
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (100) == name)
                parameter->setValueNotifyingHost (value);
    // Every bus connected: JUCE 7.0.5's LV2 host reads each declared input port.
    plugin->enableAllBuses();
    plugin->prepareToPlay (rate, block);
    state.SetLabel (plugin->getName().toStdString());

    juce::AudioBuffer<float> buffer (std::max ({ 2, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels() }), block);
    juce::MidiBuffer midi;
    playDrums (state, buffer, [&] (juce::AudioBuffer<float>& audio) { plugin->processBlock (audio, midi); });
    plugin->releaseResources();
}

void add (const std::string& name, const juce::String& uri, Sound sound = {})
{
    benchmark::RegisterBenchmark (("HostedLV2/" + name).c_str(), [uri, sound] (benchmark::State& state) { runHosted (state, uri, sound); })
        ->Unit (benchmark::kMicrosecond)
        ->ComputeStatistics ("min", quickest);
}
} // namespace

void registerHostedBenchmarks (const std::vector<std::string>& others)
{
    // A new instance's sound, then each tab's start preset in each character.
    add ("KNURL", KNURL_LV2_URI);
    static const char* const tabs[] { "Kick", "Snare", "Bus" };
    static const char* const characters[] { "Classic", "Natural", "Smooth" };
    for (int tab = 0; tab < 3; ++tab)
        for (int character = 0; character < 3; ++character)
            add (std::string ("KNURL/") + tabs[tab] + "/" + characters[character], KNURL_LV2_URI, soundOf (tab, character));
    for (const auto& uri : others)
        add (uri, uri);
}
