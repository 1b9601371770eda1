/*
 * Finds, once during static initialisation, the widest loop build this processor supports, and
 * lets callers cap it. loopBuildInUse returns the lesser of that detected build and a limit that
 * starts at widest, so by default it returns the detected build. The limit is a relaxed atomic: a
 * store from a test thread reaches the audio thread without a lock, but with no ordering against
 * any other data.
 */
#include "WideBuild.h"

#include <algorithm>
#include <atomic>

namespace kwcore::colour
{
namespace
{
    LoopBuild detect() noexcept
    {
#if KWCORE_WIDE_BUILD
        __builtin_cpu_init(); // this may run among other static initialisers
        // Wide needs both AVX2 and FMA. If either is missing the result is baseline, even when the
        // AVX-512 flags are present.
        if (! (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")))
            return LoopBuild::baseline;
        if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512dq")
            && __builtin_cpu_supports ("avx512bw"))
            return LoopBuild::widest;
        return LoopBuild::wide;
#else
        return LoopBuild::baseline;
#endif
    }

    // Found once at start-up, so that the audio thread only ever reads it.
    const LoopBuild best = detect();
    std::atomic<LoopBuild> limit { LoopBuild::widest };
} // namespace

LoopBuild bestLoopBuild() noexcept
{
    return best;
}

LoopBuild loopBuildInUse() noexcept
{
    // std::min picks the narrower build because the enum lists baseline, wide and widest in order
    // of width.
    return std::min (best, limit.load (std::memory_order_relaxed));
}

void limitLoopBuild (LoopBuild most) noexcept
{
    limit.store (most, std::memory_order_relaxed);
}

const char* describe (LoopBuild build) noexcept
{
    switch (build)
    {
        case LoopBuild::widest: return "widest (AVX-512)";
        case LoopBuild::wide: return "wide (AVX2, FMA)";
        case LoopBuild::baseline:
        default: return "baseline (SSE2)";
    }
}
} // namespace kwcore::colour
