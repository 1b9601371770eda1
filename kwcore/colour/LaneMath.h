#pragma once

#include "Double2.h"
#include "Float4.h"

#include <cmath>

namespace kwcore::colour
{
/** Natural logarithms and exponentials of every lane at once, inline: the
    per-sample detector and gain arithmetic without a library call per value. */
#if (defined(__GNUC__) || defined(__clang__)) && ! defined(KWCORE_SCALAR_LANES)

namespace lanes
{
    using Bits = unsigned long long __attribute__ ((vector_size (16)));
    using Ints = int __attribute__ ((vector_size (16)));
    using Mask = decltype (Double2 {} > Double2 {});

    inline Bits bits (unsigned long long v) noexcept { return Bits { v, v }; }
    inline Ints ints (int v) noexcept { return Ints { v, v, v, v }; }
    inline Double2 choose (Mask m, Double2 a, Double2 b) noexcept { return (Double2) (((Mask) a & m) | ((Mask) b & ~m)); }
} // namespace lanes

/** ln x of two positive doubles, within 1 ulp of std::log (the classic reduction
    to [sqrt(2)/2, sqrt(2)) and its rational approximation). Zero and denormals
    read as about -709; a NaN stays NaN. */
inline Double2 logOf (Double2 x) noexcept
{
    using namespace lanes;
    constexpr unsigned long long mantissa = 0x000fffffffffffffULL;
    const Bits shifted = (Bits) x + bits (0x00095f6200000000ULL);
    const Double2 k = (Double2) ((shifted >> 52) | bits (0x4330000000000000ULL)) - splat (4503599627371519.0); // 2^52 + 1023
    const Double2 reduced = (Double2) ((shifted & bits (mantissa)) + bits (0x3fe6a09e00000000ULL));

    const Double2 f = reduced - splat (1.0);
    const Double2 halfSquare = splat (0.5) * f * f;
    const Double2 s = f / (splat (2.0) + f);
    const Double2 z = s * s, w = z * z;
    const Double2 t1 = w * (splat (3.999999999940941908e-01) + w * (splat (2.222219843214978396e-01) + w * splat (1.531383769920937332e-01)));
    const Double2 t2 = z * (splat (6.666666666666735130e-01) + w * (splat (2.857142874366239149e-01) + w * (splat (1.818357216161805012e-01) + w * splat (1.479819860511658591e-01))));
    const Double2 R = t2 + t1;
    const Double2 result = s * (halfSquare + R) + k * splat (1.90821492927058770002e-10) - halfSquare + f + k * splat (6.93147180369123816490e-01);
    return choose (x == x, result, x);
}

/** e^x of two doubles within ±708 (inputs beyond are clamped there), within
    1 ulp of std::exp: x = n ln 2 + r with |r| ≤ ln 2 / 2, the classic rational
    approximation of e^r, and 2^n put into the exponent bits. */
inline Double2 expOf (Double2 x) noexcept
{
    using namespace lanes;
    const Double2 v = minOf (splat (708.0), maxOf (splat (-708.0), x));
    constexpr double shifter = 6755399441055744.0; // 1.5 · 2^52: adding it rounds to an integer in the low bits
    const Double2 shifted = v * splat (1.4426950408889634074) + splat (shifter);
    const Double2 n = shifted - splat (shifter);
    const Double2 r = (v - n * splat (6.93147180369123816490e-01)) - n * splat (1.90821492927058770002e-10);

    const Double2 t = r * r;
    const Double2 c = r - t * (splat (1.66666666666666019037e-01) + t * (splat (-2.77777777770155933842e-03) + t * (splat (6.61375632143793436117e-05) + t * (splat (-1.65339022054652515390e-06) + t * splat (4.13813679705723846039e-08)))));
    const Double2 expR = splat (1.0) - ((r * c) / (c - splat (2.0)) - r);
    const Bits scale = ((Bits) shifted - (Bits) splat (shifter) + bits (1023)) << 52;
    return expR * (Double2) scale;
}

/** ln x of four positive floats (the same reduction, Cephes' polynomial), within
    about 1e-7 of the true value; zero and denormals read as about -88. */
inline Float4 logOf (Float4 x) noexcept
{
    using namespace lanes;
    const Ints shifted = (Ints) x + ints (0x004afb0d); // moves [sqrt(2)/2, sqrt(2)) onto one exponent
    const Float4 k = __builtin_convertvector((shifted >> 23) - ints (127), Float4);
    const Float4 f = (Float4) ((shifted & ints (0x007fffff)) + ints (0x3f3504f3)) - splat4 (1.0f);

    const Float4 z = f * f;
    Float4 y = splat4 (7.0376836292e-2f);
    for (const float c : { -1.1514610310e-1f, 1.1676998740e-1f, -1.2420140846e-1f, 1.4249322787e-1f,
                           -1.6668057665e-1f, 2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f })
        y = y * f + splat4 (c);
    y = y * f * z - splat4 (0.5f) * z + k * splat4 (-2.12194440e-4f);
    return f + y + k * splat4 (0.693359375f);
}

/** e^x of four floats within ±87 (inputs beyond are clamped there), within about
    1e-7 relative: x = n ln 2 + r, Cephes' polynomial for e^r, 2^n into the exponent. */
inline Float4 expOf (Float4 x) noexcept
{
    using namespace lanes;
    const Float4 v = minOf (splat4 (87.0f), maxOf (splat4 (-87.0f), x));
    constexpr float shifter = 12582912.0f; // 1.5 · 2^23: adding it rounds to an integer in the low bits
    const Float4 shifted = v * splat4 (1.44269504088896341f) + splat4 (shifter);
    const Float4 n = shifted - splat4 (shifter);
    const Float4 r = v - n * splat4 (0.693359375f) + n * splat4 (2.12194440e-4f);

    Float4 p = splat4 (1.9875691500e-4f);
    for (const float c : { 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f })
        p = p * r + splat4 (c);
    const Float4 expR = p * r * r + r + splat4 (1.0f);
    const Ints scale = ((Ints) shifted - (Ints) splat4 (shifter) + ints (127)) << 23;
    return expR * (Float4) scale;
}

#else

inline Double2 logOf (Double2 x) noexcept
{
    return { { std::log (x[0]), std::log (x[1]) } };
}
inline Double2 expOf (Double2 x) noexcept { return { { std::exp (x[0]), std::exp (x[1]) } }; }
inline Float4 logOf (Float4 x) noexcept { return { { std::log (x[0]), std::log (x[1]), std::log (x[2]), std::log (x[3]) } }; }
inline Float4 expOf (Float4 x) noexcept { return { { std::exp (x[0]), std::exp (x[1]), std::exp (x[2]), std::exp (x[3]) } }; }

#endif
} // namespace kwcore::colour
