#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

/** One second of stereo drum-like hits at 48 kHz (a decaying tone with noise every
    quarter second): every benchmark that times a whole plug-in plays this. */
inline juce::AudioBuffer<float> drumMaterial()
{
    juce::AudioBuffer<float> audio (2, 48000);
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

/** The benchmark loop for a whole plug-in: each iteration puts the next block of the
    looped material into the first two channels of `buffer` (any others stay silent)
    and calls process (buffer). Reports, per stereo frame at 48 kHz:
    - time_per_frame: the mean over the run; core_pct: the share of one core that real time costs;
    - steady_ns_per_frame: the quickest time seen at each block position of the loop,
      summed over one pass. Other work on a shared machine only ever adds time, so
      this is the figure that varies least from run to run. */
template <typename Process>
void playDrums (benchmark::State& state, juce::AudioBuffer<float>& buffer, Process&& process)
{
    static const auto source = drumMaterial();
    constexpr double rate = 48000.0;
    const int block = buffer.getNumSamples();
    const int positions = source.getNumSamples() / block;
    std::vector<double> quickest ((size_t) positions, std::numeric_limits<double>::infinity());

    int index = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, index * block, block);
        for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, block);

        const auto start = std::chrono::steady_clock::now();
        process (buffer);
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        quickest[(size_t) index] = std::min (quickest[(size_t) index], taken.count());
        index = (index + 1) % positions;
    }

    const double frames = (double) state.iterations() * block;
    // kIsRate divides by the measured seconds; inverting gives seconds per unit.
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of processing per second of audio, times 100 (the trailing unit letter is the library's).
    state.counters["core_pct"] = benchmark::Counter (frames / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    double pass = 0.0;
    for (const double seconds : quickest)
        pass += seconds;
    // Infinite until the run has covered every position once.
    state.counters["steady_ns_per_frame"] = pass * 1.0e9 / ((double) positions * block);
}
