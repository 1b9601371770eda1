/*
 * Checks the lane-wise logarithm and exponential against the standard library, feeding all lanes
 * at once and reading single lanes back by index. Double lanes must stay within two ulps over a
 * wide range. Single lanes must stay within a relative error of 2e-7. Fixed edge results are
 * checked too: NaN stays NaN, exp(0) is exactly 1, and out-of-range exponents are clamped.
 */
#include "kwcore/colour/LaneMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using kwcore::colour::Double2;
using kwcore::colour::Float4;

/** Calls check (x) for x spread geometrically from `from` to `to`. */
template <typename Check>
void acrossDecades (double from, double to, Check&& check)
{
    // Each call multiplies x by 1.000731, about 0.073 %, so the span from 1e-300 to 1e300 takes
    // roughly 1.9 million checks.
    for (double x = from; x < to; x *= 1.000731)
        check (x);
}
} // namespace

TEST (LaneMath, DoubleLogarithmIsWithinAnUlpOrTwo)
{
    double worst = 0.0;
    acrossDecades (1e-300, 1e300, [&] (double x) {
        const Double2 r = kwcore::colour::logOf (Double2 { x, 1.0 / x });
        for (const double v : { x, 1.0 / x })
        {
            const double expected = std::log (v), got = r[v == x ? 0 : 1];
            // The error is measured in ulps: the difference divided by one ulp near the expected
            // value, taken as |expected|·2⁻⁵². The 2⁻¹⁰⁷⁴ floor keeps the divisor non-zero at v =
            // 1, where log(v) is 0.
            worst = std::max (worst, std::abs (got - expected) / std::max (std::abs (expected) * 0x1p-52, 0x1p-1074));
        }
    });
    EXPECT_LE (worst, 2.0) << "ulps";
    EXPECT_TRUE (std::isnan (kwcore::colour::logOf (Double2 { std::nan (""), 1.0 })[0]));
}

TEST (LaneMath, DoubleExponentialIsWithinAnUlpOrTwoAndClampsItsRange)
{
    double worst = 0.0;
    for (double x = -708.0; x <= 708.0; x += 0.0137)
    {
        const double got = kwcore::colour::expOf (Double2 { x, -x })[0], expected = std::exp (x);
        // exp(x) is positive throughout this range, so expected·2⁻⁵² is one ulp without taking an
        // absolute value.
        worst = std::max (worst, std::abs (got - expected) / (expected * 0x1p-52));
    }
    EXPECT_LE (worst, 2.0) << "ulps";
    EXPECT_EQ (kwcore::colour::expOf (Double2 { 0.0, 0.0 })[0], 1.0);
    // Inputs beyond the range are clamped: 1000 gives the same result as 708, and -1000 still
    // gives a positive value rather than zero.
    EXPECT_EQ (kwcore::colour::expOf (Double2 { 1000.0, -1000.0 })[0], kwcore::colour::expOf (Double2 { 708.0, 0.0 })[0]);
    EXPECT_GT (kwcore::colour::expOf (Double2 { 1000.0, -1000.0 })[1], 0.0);
}

/** Single precision: what the detectors and the common gain need is far inside
    0.001 dB, which is 1.2e-4 in a gain and 1.2e-4 in a natural logarithm. */
TEST (LaneMath, SinglePrecisionLogarithmAndExponentialAreWithinRounding)
{
    double worstLog = 0.0, worstExp = 0.0;
    acrossDecades (1e-30, 1e30, [&] (double x) {
        const float f = (float) x;
        const Float4 r = kwcore::colour::logOf (Float4 { f, f, f, f });
        // The error is taken relative to the larger of 1 and |log f|, so near f = 1, where the
        // logarithm is tiny, it becomes an absolute error.
        worstLog = std::max (worstLog, std::abs (r[2] - std::log ((double) f)) / std::max (1.0, std::abs (std::log ((double) f))));
    });
    for (double x = -80.0; x <= 80.0; x += 0.00731)
    {
        const float f = (float) x;
        const Float4 r = kwcore::colour::expOf (Float4 { f, -f, 0.0f, f });
        worstExp = std::max (worstExp, std::abs (r[0] / std::exp ((double) f) - 1.0));
    }
    EXPECT_LT (worstLog, 2.0e-7);
    EXPECT_LT (worstExp, 2.0e-7);
    EXPECT_EQ (kwcore::colour::expOf (Float4 { 0.0f, 0.0f, 0.0f, 0.0f })[0], 1.0f);
}
