#pragma once

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace kwcore::colour
{
/** Two doubles handled as one: the engine's two channels, two of its envelope
    followers or its two bands, side by side in one SSE2 or NEON register. GCC
    and Clang get their vector extension; other compilers (or KWCORE_SCALAR_LANES)
    get a plain pair with the same operations. */
#if (defined(__GNUC__) || defined(__clang__)) && ! defined(KWCORE_SCALAR_LANES)

using Double2 = double __attribute__ ((vector_size (16)));

/** The lanes where a comparison holds: all bits set there, none elsewhere. */
using Lanes2 = decltype (Double2 {} > Double2 {});

inline Double2 splat (double x) noexcept { return Double2 { x, x }; }

inline Lanes2 lanesGreater (Double2 a, Double2 b) noexcept { return a > b; }
inline Lanes2 lanesAtLeast (Double2 a, Double2 b) noexcept { return a >= b; }

/** Lane-wise where ? ifSet : otherwise. With SSE2 the three bit operations are
    spelled out: left to itself, the compiler may take a detour through general
    registers. */
inline Double2 select (Lanes2 where, Double2 ifSet, Double2 otherwise) noexcept
{
 #if defined(__SSE2__)
    const auto mask = (__m128d) where;
    return _mm_or_pd (_mm_and_pd (mask, ifSet), _mm_andnot_pd (mask, otherwise));
 #else
    return (Double2) (((Lanes2) ifSet & where) | ((Lanes2) otherwise & ~where));
 #endif
}

/** Whether the comparison holds in both lanes. */
inline bool bothLanes (Lanes2 where) noexcept
{
 #if defined(__SSE2__)
    return _mm_movemask_pd ((__m128d) where) == 3;
 #else
    return where[0] != 0 && where[1] != 0;
 #endif
}

/** The first lanes of a and b, and their second lanes: (a[0], b[0]) and (a[1], b[1]). */
inline Double2 firstLanes (Double2 a, Double2 b) noexcept { return __builtin_shufflevector (a, b, 0, 2); }
inline Double2 secondLanes (Double2 a, Double2 b) noexcept { return __builtin_shufflevector (a, b, 1, 3); }

/** |x| of each lane: the sign bit cleared. */
inline Double2 absOf (Double2 x) noexcept { return (Double2) ((Lanes2) x & ~(Lanes2) splat (-0.0)); }

/** Lane-wise a > b ? a : b, and b < a ? b : a: on x86 one instruction each, whose
    rule (the second operand on a tie or a NaN) is exactly this. */
 #if defined(__SSE2__)
inline Double2 maxOf (Double2 a, Double2 b) noexcept
{
    return _mm_max_pd (a, b);
}
inline Double2 minOf (Double2 a, Double2 b) noexcept { return _mm_min_pd (b, a); }
inline Double2 sqrtOf (Double2 x) noexcept { return _mm_sqrt_pd (x); }
 #else
inline Double2 maxOf (Double2 a, Double2 b) noexcept
{
    return select (a > b, a, b);
}
inline Double2 minOf (Double2 a, Double2 b) noexcept { return select (a > b, b, a); }
inline Double2 sqrtOf (Double2 x) noexcept { return Double2 { std::sqrt (x[0]), std::sqrt (x[1]) }; }
 #endif

#else

struct Double2
{
    double lane[2];

    double operator[] (int i) const noexcept { return lane[i]; }
    double& operator[] (int i) noexcept { return lane[i]; }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { { a.lane[0] + b.lane[0], a.lane[1] + b.lane[1] } }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { { a.lane[0] - b.lane[0], a.lane[1] - b.lane[1] } }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { { a.lane[0] * b.lane[0], a.lane[1] * b.lane[1] } }; }
    friend Double2 operator/ (Double2 a, Double2 b) noexcept { return { { a.lane[0] / b.lane[0], a.lane[1] / b.lane[1] } }; }
    friend Double2 operator* (double a, Double2 b) noexcept { return { { a * b.lane[0], a * b.lane[1] } }; }
};

struct Lanes2
{
    bool lane[2];

    friend Lanes2 operator| (Lanes2 a, Lanes2 b) noexcept { return { { a.lane[0] || b.lane[0], a.lane[1] || b.lane[1] } }; }
};

inline Double2 splat (double x) noexcept { return { { x, x } }; }

inline Lanes2 lanesGreater (Double2 a, Double2 b) noexcept { return { { a[0] > b[0], a[1] > b[1] } }; }
inline Lanes2 lanesAtLeast (Double2 a, Double2 b) noexcept { return { { a[0] >= b[0], a[1] >= b[1] } }; }

inline Double2 select (Lanes2 where, Double2 ifSet, Double2 otherwise) noexcept
{
    return { { where.lane[0] ? ifSet[0] : otherwise[0], where.lane[1] ? ifSet[1] : otherwise[1] } };
}

inline bool bothLanes (Lanes2 where) noexcept { return where.lane[0] && where.lane[1]; }

inline Double2 firstLanes (Double2 a, Double2 b) noexcept { return { { a[0], b[0] } }; }
inline Double2 secondLanes (Double2 a, Double2 b) noexcept { return { { a[1], b[1] } }; }

inline Double2 absOf (Double2 x) noexcept { return { { std::fabs (x[0]), std::fabs (x[1]) } }; }
inline Double2 sqrtOf (Double2 x) noexcept { return { { std::sqrt (x[0]), std::sqrt (x[1]) } }; }

inline Double2 maxOf (Double2 a, Double2 b) noexcept { return select (lanesGreater (a, b), a, b); }
inline Double2 minOf (Double2 a, Double2 b) noexcept { return select (lanesGreater (a, b), b, a); }

#endif

/** Lane-wise a > b ? ifGreater : otherwise. */
inline Double2 selectGreater (Double2 a, Double2 b, Double2 ifGreater, Double2 otherwise) noexcept
{
    return select (lanesGreater (a, b), ifGreater, otherwise);
}
} // namespace kwcore::colour
