#pragma once

#include "Double2.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) && ! defined(KWCORE_SCALAR_LANES)
 #include <emmintrin.h>
#endif

namespace kwcore::colour
{
/** Four floats handled as one, in one SSE or NEON register: for the engine's
    logarithms and exponentials, where single precision is far inside the
    0.001 dB that matters and four values cost what two doubles would. GCC and
    Clang get their vector extension; other compilers (or KWCORE_SCALAR_LANES)
    a plain array with the same operations. */
#if (defined(__GNUC__) || defined(__clang__)) && ! defined(KWCORE_SCALAR_LANES)

using Float4 = float __attribute__ ((vector_size (16)));

inline Float4 splat4 (float x) noexcept { return Float4 { x, x, x, x }; }

/** Lane-wise a > b ? ifGreater : otherwise. */
inline Float4 selectGreater (Float4 a, Float4 b, Float4 ifGreater, Float4 otherwise) noexcept
{
    using Mask = decltype (a > b);
    const Mask mask = a > b;
    return (Float4) (((Mask) ifGreater & mask) | ((Mask) otherwise & ~mask));
}

#else

struct Float4
{
    float lane[4];

    float operator[] (int i) const noexcept { return lane[i]; }
    float& operator[] (int i) noexcept { return lane[i]; }

    template <typename Op>
    static Float4 map (Float4 a, Float4 b, Op op) noexcept
    {
        return { { op (a.lane[0], b.lane[0]), op (a.lane[1], b.lane[1]), op (a.lane[2], b.lane[2]), op (a.lane[3], b.lane[3]) } };
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept
    {
        return map (a, b, [] (float x, float y) { return x + y; });
    }
    friend Float4 operator- (Float4 a, Float4 b) noexcept
    {
        return map (a, b, [] (float x, float y) { return x - y; });
    }
    friend Float4 operator* (Float4 a, Float4 b) noexcept
    {
        return map (a, b, [] (float x, float y) { return x * y; });
    }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept
    {
        return map (a, b, [] (float x, float y) { return x / y; });
    }
};

inline Float4 splat4 (float x) noexcept { return { { x, x, x, x } }; }

inline Float4 selectGreater (Float4 a, Float4 b, Float4 ifGreater, Float4 otherwise) noexcept
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.lane[i] = a.lane[i] > b.lane[i] ? ifGreater.lane[i] : otherwise.lane[i];
    return r;
}

#endif

/** Both lanes of a, then both lanes of b, in single precision. */
inline Float4 toFloat4 (Double2 a, Double2 b) noexcept
{
#if defined(__SSE2__) && ! defined(KWCORE_SCALAR_LANES)
    return (Float4) _mm_movelh_ps (_mm_cvtpd_ps (a), _mm_cvtpd_ps (b));
#else
    return Float4 { (float) a[0], (float) a[1], (float) b[0], (float) b[1] };
#endif
}

/** Lane-wise a > b ? a : b, and b < a ? b : a: one instruction each with SSE, whose
    rule (the second operand on a tie or a NaN) is exactly this. */
#if defined(__SSE2__) && ! defined(KWCORE_SCALAR_LANES)
inline Float4 maxOf (Float4 a, Float4 b) noexcept
{
    return _mm_max_ps (a, b);
}
inline Float4 minOf (Float4 a, Float4 b) noexcept { return _mm_min_ps (b, a); }
#else
inline Float4 maxOf (Float4 a, Float4 b) noexcept
{
    return selectGreater (a, b, a, b);
}
inline Float4 minOf (Float4 a, Float4 b) noexcept { return selectGreater (a, b, b, a); }
#endif

/** Four consecutive doubles in single precision. */
inline Float4 toFloat4 (const double* four) noexcept
{
    Double2 a, b;
    std::memcpy (&a, four, sizeof (a));
    std::memcpy (&b, four + 2, sizeof (b));
    return toFloat4 (a, b);
}

/** Four consecutive floats, and back. */
inline Float4 loadFloat4 (const float* four) noexcept
{
    Float4 v;
    std::memcpy (&v, four, sizeof (v));
    return v;
}
inline void storeFloat4 (float* four, Float4 v) noexcept { std::memcpy (four, &v, sizeof (v)); }

/** Whether any lane of a is greater than the same lane of b. */
inline bool anyGreater (Float4 a, Float4 b) noexcept
{
#if defined(__SSE2__) && ! defined(KWCORE_SCALAR_LANES)
    return _mm_movemask_ps (_mm_cmpgt_ps (a, b)) != 0;
#else
    return a[0] > b[0] || a[1] > b[1] || a[2] > b[2] || a[3] > b[3];
#endif
}
} // namespace kwcore::colour
