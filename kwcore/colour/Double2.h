#pragma once

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace kwcore::colour
{
/** Two doubles handled as one: the engine's two channels, or two of its
    envelope followers, side by side in one SSE2 or NEON register. GCC and Clang
    get their vector extension; other compilers (or KWCORE_SCALAR_LANES) get a
    plain pair with the same operations. */
#if (defined (__GNUC__) || defined (__clang__)) && ! defined (KWCORE_SCALAR_LANES)

using Double2 = double __attribute__ ((vector_size (16)));

inline Double2 splat (double x) noexcept { return Double2 { x, x }; }

/** Lane-wise a > b ? ifGreater : otherwise. */
inline Double2 selectGreater (Double2 a, Double2 b, Double2 ifGreater, Double2 otherwise) noexcept
{
    using Mask = decltype (a > b);
    const Mask mask = a > b;
    return (Double2) (((Mask) ifGreater & mask) | ((Mask) otherwise & ~mask));
}

/** Lane-wise a > b ? a : b, and b < a ? b : a: on x86 one instruction each, whose
    rule (the second operand on a tie or a NaN) is exactly this. */
#if defined(__SSE2__)
inline Double2 maxOf (Double2 a, Double2 b) noexcept { return _mm_max_pd (a, b); }
inline Double2 minOf (Double2 a, Double2 b) noexcept { return _mm_min_pd (b, a); }
#else
inline Double2 maxOf (Double2 a, Double2 b) noexcept { return selectGreater (a, b, a, b); }
inline Double2 minOf (Double2 a, Double2 b) noexcept { return selectGreater (a, b, b, a); }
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

inline Double2 splat (double x) noexcept { return { { x, x } }; }

inline Double2 selectGreater (Double2 a, Double2 b, Double2 ifGreater, Double2 otherwise) noexcept
{
    return { { a[0] > b[0] ? ifGreater[0] : otherwise[0], a[1] > b[1] ? ifGreater[1] : otherwise[1] } };
}

inline Double2 maxOf (Double2 a, Double2 b) noexcept { return selectGreater (a, b, a, b); }
inline Double2 minOf (Double2 a, Double2 b) noexcept { return selectGreater (a, b, b, a); }

#endif
} // namespace kwcore::colour
