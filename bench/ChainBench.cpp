// The whole processor chain, stereo, 48 kHz, 512-sample blocks, on drum-like material.
// Reports the time per stereo frame and the share of one core that real time costs.
#include <PluginProcessor.h>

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

void runChain (benchmark::State& state, int tab)
{
    KnurlProcessor processor;
    // The layout's defaults, not the start preset, so the figures stay comparable.
    for (auto* param : processor.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
    set (processor, "mode", (float) tab);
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

static void WholeChainBusDefault (benchmark::State& state) { runChain (state, 2); }
static void WholeChainKick (benchmark::State& state) { runChain (state, 0); }
static void WholeChainSnare (benchmark::State& state) { runChain (state, 1); }
BENCHMARK (WholeChainBusDefault)->Unit (benchmark::kMicrosecond);
BENCHMARK (WholeChainKick)->Unit (benchmark::kMicrosecond);
BENCHMARK (WholeChainSnare)->Unit (benchmark::kMicrosecond);
