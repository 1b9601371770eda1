// The whole processor chain, stereo, 48 kHz, 512-sample blocks, on drum-like material.
// Reports the time per stereo frame and the share of one core that real time costs.
#include <FactoryPresets.h>
#include <PluginProcessor.h>

#include "Quickest.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::AudioBuffer<float> material()
{
    juce::AudioBuffer<float> audio (2, (int) rate);
    juce::Random random (7);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const int t = i % 12000;
        const float env = std::exp (-t / 1500.0f);
        const float v = env * (0.6f * std::sin (0.0078f * t) + 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        audio.setSample (0, i, v);
        audio.setSample (1, i, 0.8f * v);
    }
    return audio;
}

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

    const auto source = material();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, block);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + block) % (source.getNumSamples() - block);
    }
    const double frames = (double) state.iterations() * block;
    // kIsRate divides by the measured seconds; inverting gives seconds per unit.
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of processing per second of audio, times 100 (the trailing unit letter is the library's).
    state.counters["core_pct"] = benchmark::Counter (frames / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
