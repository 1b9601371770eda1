#pragma once

/** The hot sample loops come in two builds on x86-64: the baseline (SSE2), and a
    wide one for processors with AVX2 and FMA, chosen at run time. The wide build
    is the same source compiled for more instructions: flatten pulls everything
    that the loop calls into it, so nothing compiled for AVX2 is shared with the
    baseline. No floating-point contraction (kwcore's -ffp-contract=off): both
    builds round every operation alike and render the same audio to the bit.
    Elsewhere there is only the baseline. */
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(KWCORE_SCALAR_LANES)
 #define KWCORE_WIDE_BUILD 1
 #define KWCORE_WIDE_TARGET __attribute__ ((target ("avx2,fma"), flatten))
#else
 #define KWCORE_WIDE_BUILD 0
#endif

namespace kwcore::colour
{
/** True when this processor runs the wide build. */
bool wideBuildAvailable() noexcept;

/** Whether the loops take the wide build: when available, unless switched off. */
bool wideBuildInUse() noexcept;

/** Lets the loops take the wide build where available (the default), or keeps
    them on the baseline, so that tests and benchmarks can check both. */
void allowWideBuild (bool allowed) noexcept;
} // namespace kwcore::colour
