// The whole processor chain, stereo, 48 kHz, 512-sample blocks, on drum-like material.
// Reports per-frame figures (see DrumPlayback.h).
#include "presets/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include "DrumPlayback.h"
#include "Quickest.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void set (KnurlProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** preset < 0: the sound a new instance starts with; otherwise that factory preset. */
void runChain (benchmark::State& state, int preset, int algorithm = -1)
{
    KnurlProcessor processor;
    if (preset >= 0)
        processor.applyPreset (preset);
    if (algorithm >= 0)
        set (processor, "algorithm", (float) algorithm);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    playDrums (state, buffer, [&] (juce::AudioBuffer<float>& audio) { processor.processBlock (audio, midi); });
}
} // namespace

static void WholeChainNewInstance (benchmark::State& state) { runChain (state, -1); }
static void WholeChainKickPreset (benchmark::State& state) { runChain (state, knurl::kTabStartPreset[0]); }
static void WholeChainSnarePreset (benchmark::State& state) { runChain (state, knurl::kTabStartPreset[1]); }
// Each character on the start presets of the three tabs.
static void WholeChainCharacter (benchmark::State& state) { runChain (state, knurl::kTabStartPreset[state.range (0)], (int) state.range (1)); }
BENCHMARK (WholeChainNewInstance)->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", quickest);
BENCHMARK (WholeChainKickPreset)->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", quickest);
BENCHMARK (WholeChainSnarePreset)->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", quickest);
BENCHMARK (WholeChainCharacter)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1, 2 } })->ArgNames ({ "tab", "character" })->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", quickest);
