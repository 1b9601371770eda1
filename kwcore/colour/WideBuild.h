#pragma once

/** The hot sample loops come in three builds on x86-64, chosen at run time: the
    baseline (SSE2); a wide one for processors with AVX2 and FMA; and a widest one
    that adds AVX-512's thirty-two vector registers, where the loops' many running
    values fit without spilling to memory (its arithmetic stays at most 256 bits
    wide). Each is the same source compiled for more instructions: flatten pulls
    everything that the loop calls into it, so nothing compiled for one build is
    shared with another. The tuning stays generic, since a function tuned for one
    processor could not take in what it calls. No floating-point contraction
    (kwcore's -ffp-contract=off): every build rounds every operation alike and
    renders the same audio to the bit. Elsewhere there is only the baseline. */
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(KWCORE_SCALAR_LANES)
 #define KWCORE_WIDE_BUILD 1
 #define KWCORE_WIDE_TARGET __attribute__ ((target ("avx2,fma"), flatten))
 #if defined(__clang__) // its vectors stay at 256 bits unless told otherwise
  #define KWCORE_WIDEST_INSTRUCTIONS "avx2,fma,avx512f,avx512vl,avx512dq,avx512bw"
 #else
  #define KWCORE_WIDEST_INSTRUCTIONS "avx2,fma,avx512f,avx512vl,avx512dq,avx512bw,prefer-vector-width=256"
 #endif
 #define KWCORE_WIDEST_TARGET __attribute__ ((target (KWCORE_WIDEST_INSTRUCTIONS), flatten))
#else
 #define KWCORE_WIDE_BUILD 0
#endif

namespace kwcore::colour
{
enum class LoopBuild
{
    baseline,
    wide,
    widest
};

/** The widest build that this processor runs. */
LoopBuild bestLoopBuild() noexcept;

/** The build the loops take: the best available, up to the limit. */
LoopBuild loopBuildInUse() noexcept;

/** Keeps the loops at or below a build (the best available by default), so that
    tests and benchmarks can check each. */
void limitLoopBuild (LoopBuild most) noexcept;

/** The build's name and what it needs, for reports. */
const char* describe (LoopBuild build) noexcept;
} // namespace kwcore::colour
