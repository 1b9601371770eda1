#pragma once

#include <cstdint>
#include <cstring>

namespace kwcore::colour::fastmath
{
/** Inline logarithm, exponential and tanh for the per-sample detector and gain
    path. Library calls cannot overlap with the filter work around them and cost
    more than the rest of a sample; these are accurate to about 1e-9 (relative
    for log and exp, absolute for tanh), far below what a gain in dB can show. */

inline double fromBits (std::uint64_t bits) noexcept
{
    double d;
    std::memcpy (&d, &bits, sizeof d);
    return d;
}

inline std::uint64_t toBits (double d) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &d, sizeof bits);
    return bits;
}

/** Natural logarithm of a positive, finite, normal x. */
inline double log (double x) noexcept
{
    constexpr double ln2 = 0.69314718055994530941723212145818;
    constexpr double sqrt2 = 1.4142135623730950488016887242097;

    // x = m · 2^e with m in [√½, √2), then ln m = 2·atanh(s), s = (m − 1) / (m + 1), |s| < 0.172.
    const std::uint64_t bits = toBits (x);
    int e = (int) ((bits >> 52) & 0x7ff) - 1023;
    double m = fromBits ((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    if (m > sqrt2)
    {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    const double series = s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0 + s2 * (1.0 / 9.0 + s2 * (1.0 / 11.0)))));
    return e * ln2 + (2.0 * s + 2.0 * s * series);
}

/** e^x for x in −700 … 700 (clamped there). */
inline double exp (double x) noexcept
{
    constexpr double log2e = 1.4426950408889634073599246810019;
    constexpr double ln2hi = 6.93147180369123816490e-01; // ln 2 split so that n · ln2hi is exact
    constexpr double ln2lo = 1.90821492927058770002e-10;

    // x = n · ln 2 + r with n the nearest integer (rounded by conversion, which
    // survives fast-math), |r| ≤ ln2 / 2.
    x = x < -700.0 ? -700.0 : (x > 700.0 ? 700.0 : x);
    const double scaled = x * log2e;
    const auto ni = (std::int64_t) (scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
    const double n = (double) ni;
    const double r = (x - n * ln2hi) - n * ln2lo;
    const double p = 1.0 + r * (1.0 + r * (1.0 / 2.0 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0
                   + r * (1.0 / 720.0 + r * (1.0 / 5040.0 + r * (1.0 / 40320.0))))))));
    return p * fromBits ((std::uint64_t) (ni + 1023) << 52);
}

/** tanh of x ≥ 0. */
inline double tanhPositive (double x) noexcept
{
    if (x > 20.0) // tanh is 1 in double precision from here on
        return 1.0;
    const double e = exp (2.0 * x);
    return (e - 1.0) / (e + 1.0);
}
} // namespace kwcore::colour::fastmath
