// The chain's stages on their own: the soft clipper and the band-decay units.
#include "Source/dsp/BandDecay.h"
#include "kwcore/colour/SoftClip.h"

#include "Quickest.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// One second of decaying low thumps with clicks, peaking around 2 so the clipper bends.
std::vector<float> drumSecond (unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<float> x ((size_t) sampleRate);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) (i % 12000) / sampleRate;
        x[i] = (float) (2.0 * std::exp (-t / 0.06) * std::sin (2.0 * 3.14159265358979 * 70.0 * t)
                        + (t < 0.002 ? 0.5 * noise (rng) : 0.0));
    }
    return x;
}

void setFramesCounter (benchmark::State& state)
{
    state.counters["s_per_frame"] = benchmark::Counter ((double) blockSize,
                                                        benchmark::Counter::kIsIterationInvariantRate
                                                            | benchmark::Counter::kInvert);
}

// Plays a drum second per channel (seeds seed and seed + 1) through process, one block
// in place at a time, looping, and reports the cost per frame.
template <typename Process>
void playBlocks (benchmark::State& state, unsigned seed, Process&& process)
{
    const auto sourceL = drumSecond (seed), sourceR = drumSecond (seed + 1);
    std::vector<float> left (blockSize), right (blockSize);
    size_t pos = 0;

    for (auto _ : state)
    {
        std::copy_n (sourceL.begin() + (long) pos, blockSize, left.begin());
        std::copy_n (sourceR.begin() + (long) pos, blockSize, right.begin());
        pos = (pos + blockSize) % (sourceL.size() - blockSize);
        float* channels[] { left.data(), right.data() };
        process (channels);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    setFramesCounter (state);
}

void softClipStereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as the processor runs it
    kwcore::colour::SoftClip clip;
    clip.build (0.22);
    clip.reset();
    playBlocks (state, 1, [&] (float* const* channels) { clip.process (channels, 2, blockSize); });
}
BENCHMARK (softClipStereo)->ComputeStatistics ("min", quickest);

// Both roles, idle (inputs at zero, as on the Bus tab and for the other tab's unit)
// or active (Mojo 100 on the Kick or the Snare tab).
void bandDecayStereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as the processor runs it
    knurl::dsp::BandDecay unit;
    const bool body = state.range (0) != 0, active = state.range (1) != 0;
    unit.amount = active ? (body ? -0.6 : 1.0) : 0.0;
    unit.offsetDb = active && body ? 3.0 : 0.0;
    unit.prepare (sampleRate, body ? knurl::dsp::BandDecay::Role::body : knurl::dsp::BandDecay::Role::tightness);
    playBlocks (state, 3, [&] (float* const* channels) { unit.process (channels, 2, blockSize); });
}
BENCHMARK (bandDecayStereo)->ArgNames ({ "body", "active" })->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->ComputeStatistics ("min", quickest);

// Both units as the processor runs them at Mojo 100 on the Kick (tab 0) or the Snare tab
// (tab 1), one at work and the other at rest, or on the Bus tab (tab 2), both at rest; in
// one pass, or one after the other (apart).
void bandDecayPairStereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const bool kick = state.range (0) == 0, snare = state.range (0) == 1, apart = state.range (1) != 0;
    knurl::dsp::BandDecay tightness, body;
    tightness.amount = kick ? 1.0 : 0.0;
    body.amount = snare ? -0.6 : 0.0;
    body.offsetDb = snare ? 3.0 : 0.0;
    tightness.prepare (sampleRate, knurl::dsp::BandDecay::Role::tightness);
    body.prepare (sampleRate, knurl::dsp::BandDecay::Role::body);
    playBlocks (state, 3, [&] (float* const* channels) {
        if (apart)
        {
            tightness.process (channels, 2, blockSize);
            body.process (channels, 2, blockSize);
        }
        else
            knurl::dsp::BandDecay::processPair (tightness, body, channels, 2, blockSize);
    });
}
BENCHMARK (bandDecayPairStereo)->ArgNames ({ "tab", "apart" })->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->ComputeStatistics ("min", quickest);
} // namespace
