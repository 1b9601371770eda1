/*
 * Lane-wise compares and selects on two doubles, with preprocessor tests choosing which
 * definitions get compiled: SSE2 intrinsics, GCC or Clang vector extensions, or plain per-lane
 * code with a two-bool Mask. In the SSE2 and vector forms a comparison yields all-one or all-zero
 * bits per lane, so choose and dropWhere select by bitwise AND and OR instead of branching. A
 * comparison involving NaN is false in every form, so choose then picks its second argument.
 * loadLanes and storeLanes move one float sample per channel into and out of the two lanes, and
 * the rest combine masks, test them and pick values.
 */
#pragma once

#include "kwcore/colour/Double2.h"

#include <algorithm>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

/** Lane-wise comparisons and selections on two doubles, without branches: the
    band decay's followers decide on the audio, where branches would mispredict. */
namespace knurl::dsp::lanes
{
using kwcore::colour::Double2;

#if defined(__SSE2__) && ! defined(KWCORE_SCALAR_LANES)
using Mask = __m128d;
// Like the other comparisons this is ordered, so a NaN lane comes out false and choose falls to b.
inline Mask atLeast (Double2 a, Double2 b) noexcept { return _mm_cmpge_pd (a, b); }
inline Mask greater (Double2 a, Double2 b) noexcept { return _mm_cmpgt_pd (a, b); }
inline Mask both (Mask a, Mask b) noexcept { return _mm_and_pd (a, b); }
inline Mask either (Mask a, Mask b) noexcept { return _mm_or_pd (a, b); }
inline Mask equal (Double2 a, Double2 b) noexcept { return _mm_cmpeq_pd (a, b); }
inline Mask atMost (Double2 a, Double2 b) noexcept { return _mm_cmple_pd (a, b); }
// movemask packs one bit per lane, so 3 means both lanes are set and nonzero means at least one
// is.
inline bool all (Mask m) noexcept { return _mm_movemask_pd (m) == 3; }
// Bit select: m {set, clear}, a {3, 4}, b {5, 6} gives {3, 6}.
inline Double2 choose (Mask m, Double2 a, Double2 b) noexcept { return _mm_or_pd (_mm_and_pd (m, a), _mm_andnot_pd (m, b)); }
// Zeroes the lanes where m is set and keeps the others, which restarts a counter on the lanes that
// rose.
inline Double2 dropWhere (Mask m, Double2 a) noexcept { return _mm_andnot_pd (m, a); }
inline bool any (Mask m) noexcept { return _mm_movemask_pd (m) != 0; }
/** std::clamp lane-wise (a NaN passes through, as there). */
inline Double2 clampTo (Double2 v, Double2 lo, Double2 hi) noexcept { return _mm_min_pd (hi, _mm_max_pd (lo, v)); }
/** One sample of each channel as the two lanes, and back. */
inline Double2 loadLanes (const float* left, const float* right) noexcept
{
    // load_ss puts each float in lane 0 of its own register, unpacklo interleaves them as {left,
    // right, 0, 0}, and cvtps_pd widens the low two to doubles.
    return _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right)));
}
inline void storeLanes (float* left, float* right, Double2 y) noexcept
{
    // The narrowed floats sit in the low two float lanes; the shuffle with 1 brings lane 1 down to
    // lane 0 for the second store.
    const __m128 f = _mm_cvtpd_ps (y);
    _mm_store_ss (left, f);
    _mm_store_ss (right, _mm_shuffle_ps (f, f, 1));
}
#elif (defined(__GNUC__) || defined(__clang__)) && ! defined(KWCORE_SCALAR_LANES)
using Mask = decltype (Double2 {} > Double2 {});
inline Mask atLeast (Double2 a, Double2 b) noexcept { return a >= b; }
inline Mask greater (Double2 a, Double2 b) noexcept { return a > b; }
inline Mask both (Mask a, Mask b) noexcept { return a & b; }
inline Mask either (Mask a, Mask b) noexcept { return a | b; }
inline Mask equal (Double2 a, Double2 b) noexcept { return a == b; }
inline Mask atMost (Double2 a, Double2 b) noexcept { return a <= b; }
// Vector-extension comparisons give 0 or -1 per lane, so the AND is nonzero only when both lanes
// are set.
inline bool all (Mask m) noexcept { return (m[0] & m[1]) != 0; }
// The casts only reinterpret the bits of the doubles as the mask's integer type so the AND and OR
// can run on them.
inline Double2 choose (Mask m, Double2 a, Double2 b) noexcept { return (Double2) (((Mask) a & m) | ((Mask) b & ~m)); }
inline Double2 dropWhere (Mask m, Double2 a) noexcept { return (Double2) ((Mask) a & ~m); }
inline bool any (Mask m) noexcept { return (m[0] | m[1]) != 0; }
// With a NaN v both comparisons are false, so v comes back unchanged.
inline Double2 clampTo (Double2 v, Double2 lo, Double2 hi) noexcept { return choose (v < lo, lo, choose (hi < v, hi, v)); }
inline Double2 loadLanes (const float* left, const float* right) noexcept { return Double2 { (double) *left, (double) *right }; }
inline void storeLanes (float* left, float* right, Double2 y) noexcept
{
    *left = (float) y[0];
    *right = (float) y[1];
}
#endif

#if ! ((defined(__GNUC__) || defined(__clang__)) && ! defined(KWCORE_SCALAR_LANES))
// Plain per-lane mask, one bool per lane, used where vector masks are not compiled.
struct Mask
{
    bool lane[2];
};
inline Mask both (Mask a, Mask b) noexcept { return { { a.lane[0] && b.lane[0], a.lane[1] && b.lane[1] } }; }
inline Mask either (Mask a, Mask b) noexcept { return { { a.lane[0] || b.lane[0], a.lane[1] || b.lane[1] } }; }
inline Mask equal (Double2 a, Double2 b) noexcept { return { { a[0] == b[0], a[1] == b[1] } }; }
inline Mask atMost (Double2 a, Double2 b) noexcept { return { { a[0] <= b[0], a[1] <= b[1] } }; }
inline bool all (Mask m) noexcept { return m.lane[0] && m.lane[1]; }
// Stores an actual 0.0 in a selected lane, matching the all-zero bits the vector forms leave.
inline Double2 dropWhere (Mask m, Double2 a) noexcept { return { { m.lane[0] ? 0.0 : a[0], m.lane[1] ? 0.0 : a[1] } }; }
inline Mask atLeast (Double2 a, Double2 b) noexcept { return { { a[0] >= b[0], a[1] >= b[1] } }; }
inline Mask greater (Double2 a, Double2 b) noexcept { return { { a[0] > b[0], a[1] > b[1] } }; }
inline Double2 choose (Mask m, Double2 a, Double2 b) noexcept { return { { m.lane[0] ? a[0] : b[0], m.lane[1] ? a[1] : b[1] } }; }
inline bool any (Mask m) noexcept { return m.lane[0] || m.lane[1]; }
inline Double2 clampTo (Double2 v, Double2 lo, Double2 hi) noexcept { return { { std::clamp (v[0], lo[0], hi[0]), std::clamp (v[1], lo[1], hi[1]) } }; }
inline Double2 loadLanes (const float* left, const float* right) noexcept { return { { (double) *left, (double) *right } }; }
inline void storeLanes (float* left, float* right, Double2 y) noexcept
{
    *left = (float) y[0];
    *right = (float) y[1];
}
#endif

} // namespace knurl::dsp::lanes
