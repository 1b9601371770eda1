#pragma once

#include <benchmark/benchmark.h>

/** time_per_frame (seconds per stereo frame) and core_pct (the share of one core that
    real time at this rate costs) for a run that processed `block` frames per iteration. */
inline void countFrames (benchmark::State& state, int block, double rate)
{
    const double frames = (double) state.iterations() * block;
    // kIsRate divides by the measured seconds; inverting gives seconds per unit.
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of processing per second of audio, times 100 (the trailing unit letter is the library's).
    state.counters["core_pct"] = benchmark::Counter (frames / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
