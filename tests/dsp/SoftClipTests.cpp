/*
 * Tests the diode soft clipper in three layers. diodeCurve is compared with an independent
 * bisection. ClipTable's tabulated curve, slope and integral are checked against each other and
 * against the curve, along with the sharing of one table per knee. SoftClip::process is checked
 * against the rule that each output is the mean of L·f(g·x/L) over the step from the previous
 * input to this one. That mean is computed as a difference of antiderivatives over the step, with
 * a midpoint value when the step is below 1e-6. PlainSoftClip restates that rule one sample at a
 * time and serves as the reference for the optimised loop on drum-like material in varying block
 * sizes.
 */
#include "kwcore/colour/SoftClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using kwcore::colour::ClipTable;
using kwcore::colour::diodeCurve;
using kwcore::colour::SoftClip;

namespace
{
// The knee the product uses; most tests build their clipper at this value.
constexpr double productKnee = 0.22;

// Independent reference for f: bisection on the diode equation in long double.
double bisectCurve (double x, double k)
{
    // q = 1/sinh(1/k) makes the curve pass through (2, 1): at y = 1, y + q·sinh(y/k) = 1 + 1 = 2,
    // whatever the knee.
    const long double a = std::fabs ((long double) x), q = 1.0L / std::sinh (1.0L / k);
    // The root lies in [0, a] because the sinh term is non-negative for y ≥ 0, so the left side at
    // y = a is at least a.
    long double lo = 0.0L, hi = a;
    // The loop stops after 400 halvings or once the bracket is empty. The sign is restored at the
    // end because the curve is odd.
    for (int i = 0; i < 400 && hi - lo > 0.0L; ++i)
    {
        const long double mid = 0.5L * (lo + hi);
        if (mid + q * std::sinh (mid / k) > a)
            hi = mid;
        else
            lo = mid;
    }
    return std::copysign ((double) (0.5L * (lo + hi)), x);
}

// Mean of the clipper's output curve L·f(g·x/L) over [a, b], by composite Simpson.
double segmentMean (double a, double b, double L, double g, double k)
{
    const int n = 20000;
    const double h = (b - a) / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        // Composite Simpson weights are 1, 4, 2, 4, …, 4, 1; they need an even n, which 20000 is.
        const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        sum += w * L * diodeCurve (g * (a + i * h) / L, k);
    }
    // Dividing the integral by (b − a) turns it into the mean the clipper outputs for a step from
    // a to b.
    return sum * h / 3.0 / (b - a);
}

// Builds the knee's table, sets the output ceiling and then resets, in that order; the SoftClip
// tests that need a working clipper start from here.
SoftClip makeClip (double knee = productKnee, double ceiling = 1.0)
{
    SoftClip clip;
    clip.build (knee);
    clip.ceiling = ceiling;
    clip.reset();
    return clip;
}

void run (SoftClip& clip, std::vector<float>& mono)
{
    // process takes an array of channel pointers, a channel count and a sample count, and writes
    // its output in place.
    float* channels[] { mono.data() };
    clip.process (channels, 1, (int) mono.size());
}
} // namespace

TEST (DiodeCurve, MatchesTheDiodeEquationAcrossKneesAndLevels)
{
    for (double k : { 0.05, 0.22, 0.5, 1.0 })
        for (double x : { 1.0e-7, 0.01, 0.3, 0.9, 1.0, 2.0, 3.7, 31.99, 32.0, 500.0, 1.0e6, 1.0e30 })
        {
            SCOPED_TRACE (testing::Message() << "k " << k << " x " << x);
            const double y = diodeCurve (x, k);
            EXPECT_NEAR (y, bisectCurve (x, k), 1.0e-12 * std::max (1.0, y));
            EXPECT_EQ (diodeCurve (-x, k), -y);
        }

    for (double k : { 0.05, 0.22, 0.5, 1.0 })
    {
        // Every knee passes through (2, 1) because q is chosen per knee so that 1 + q·sinh(1/k) =
        // 2.
        EXPECT_NEAR (diodeCurve (2.0, k), 1.0, 1.0e-14) << "k " << k;
        EXPECT_EQ (diodeCurve (0.0, k), 0.0);
    }
}

TEST (DiodeCurve, VanishingKneeIsAHardClip)
{
    // A knee of zero, a negative knee and a very small knee all reduce the curve to clamp(x, −1,
    // 1).
    for (double k : { 0.0, -0.3, 1.0e-4 })
        for (double x : { -5.0, -1.0, -0.4, 0.0, 0.7, 1.0, 3.0, 1.0e30 })
            EXPECT_EQ (diodeCurve (x, k), std::clamp (x, -1.0, 1.0)) << "k " << k << " x " << x;
}

TEST (ClipTable, TablesAreTheCurveItsSlopeAndItsIntegral)
{
    ClipTable t;
    t.buildS (productKnee);
    // The tables hold 16385 points at a spacing of 1/512, which covers x from 0 to 32 inclusive:
    // 32 × 512 + 1.
    ASSERT_EQ (t.curve.size(), 16385u);
    ASSERT_EQ (t.slope.size(), 16385u);
    ASSERT_EQ (t.integral.size(), 16385u);
    EXPECT_EQ (t.knee, productKnee);

    const double q = 1.0 / std::sinh (1.0 / productKnee);
    EXPECT_EQ (t.curve[0], 0.0);
    EXPECT_EQ (t.integral[0], 0.0);
    // Differentiating y + q·sinh(y/k) = x at y = 0 gives a slope of dy/dx = 1/(1 + q/k) at the
    // origin.
    EXPECT_NEAR (t.slope[0], 1.0 / (1.0 + q / productKnee), 1.0e-15);
    EXPECT_NEAR (t.curve[1024], 1.0, 1.0e-14); // x = 2

    // Central differences: curve is the integral's derivative, slope the curve's.
    const double h = 1.0 / 512.0;
    // The step of 37 samples the interior only; each central difference needs both neighbours, so
    // the end points are left out.
    for (int i = 1; i < 16384; i += 37)
    {
        EXPECT_NEAR ((t.integral[i + 1] - t.integral[i - 1]) / (2 * h), t.curve[i], 1.0e-6) << i;
        EXPECT_NEAR ((t.curve[i + 1] - t.curve[i - 1]) / (2 * h), t.slope[i], 1.0e-4) << i;
    }

    // The closed-form integral agrees with integrating the tabulated curve (Simpson).
    double simpson = 0.0;
    // Simpson's rule over pairs of intervals from 0 to 32 yields ∫₀³² f, which must equal the last
    // integral entry.
    for (int i = 0; i < 16384; i += 2)
        simpson += (t.curve[i] + 4.0 * t.curve[i + 1] + t.curve[i + 2]) * h / 3.0;
    EXPECT_NEAR (simpson, t.integral[16384], 1.0e-9);
}

TEST (ClipTable, LookupsBetweenGridPointsStayOnTheCurve)
{
    ClipTable t;
    t.buildS (productKnee);

    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (0.0, 32.0);
    for (int n = 0; n < 2000; ++n)
    {
        // The first 200 draws fall in 0 … 2, below the point where the curve reaches 1; the rest
        // spread over the whole table.
        const double a = n < 200 ? dist (rng) / 16.0 : dist (rng); // dense around the knee
        EXPECT_NEAR (t.curveAt (a), diodeCurve (a, productKnee), 1.0e-10) << a;
    }

    for (double a : { 0.0013, 0.5, 1.37, 2.001, 7.3, 31.9999 })
        EXPECT_NEAR (t.integralAt (a), segmentMean (0.0, a, 1.0, 1.0, productKnee) * a, 1.0e-9) << a;
}

TEST (ClipTable, HardKneeTablesAreFinite)
{
    ClipTable t;
    // A negative knee is stored as 0 and gives the hard clip. The curve is clamp(x, −1, 1), the
    // slope is 1 and then 0, and the integral is x²/2 up to x = 1 and x − 0.5 after it. Index 256
    // is x = 0.5, giving 0.5²/2 = 0.125; index 1024 is x = 2, giving 2 − 0.5 = 1.5.
    t.buildS (-1.0);
    EXPECT_EQ (t.knee, 0.0);
    EXPECT_EQ (t.curve[256], 0.5);
    EXPECT_EQ (t.curve[5000], 1.0);
    EXPECT_EQ (t.slope[256], 1.0);
    EXPECT_EQ (t.slope[5000], 0.0);
    EXPECT_EQ (t.integral[256], 0.125);
    EXPECT_EQ (t.integral[1024], 1.5);
}

// Every instance of the plug-in clips with the same curve: one table in the process,
// not 393 KB for each, and it goes with the last clipper that holds it.
TEST (ClipTable, EveryClipperOfAKneeSharesOneTable)
{
    // The weak_ptr observes the shared table without keeping it alive, so expired() shows whether
    // the clippers were its last owners.
    std::weak_ptr<const ClipTable> first;
    {
        SoftClip a, b, other;
        a.build (0.22);
        b.build (0.22);
        other.build (0.3);
        // Equal knees share one table object, while a different knee gets its own.
        EXPECT_EQ (a.table, b.table);
        EXPECT_NE (a.table, other.table);
        EXPECT_EQ (other.table->knee, 0.3);
        first = a.table;
    }
    // Once the three clippers go out of scope, the 0.22 table is freed; a later build of the same
    // knee must produce a new table that is built.
    EXPECT_TRUE (first.expired());
    SoftClip again;
    again.build (0.22);
    EXPECT_TRUE (again.table->isBuilt());
}

TEST (SoftClip, DriveGivesUnityGainAtLowLevel)
{
    const SoftClip clip = makeClip();
    const double q = 1.0 / std::sinh (1.0 / productKnee);
    // Drive is the reciprocal of the curve's slope at zero, 1 + q/k, so small signals pass at
    // unity gain. With k = 0.22, q ≈ 0.0212, q/k ≈ 0.0965 and drive ≈ 1.0965.
    EXPECT_DOUBLE_EQ (clip.drive, 1.0 + q / productKnee);
    EXPECT_NEAR (clip.drive, 1.0965, 1.0e-4);
    // A zero knee is a hard clip with slope 1, so its drive is exactly 1.
    EXPECT_EQ (makeClip (0.0).drive, 1.0);
}

TEST (SoftClip, SilenceStaysSilentAfterReset)
{
    SoftClip clip = makeClip();
    std::vector<float> loud (64, 0.9f);
    // The loud block leaves state behind; after reset, silence must come out as exact zeros.
    run (clip, loud);

    clip.reset();
    std::vector<float> silence (256, 0.0f);
    run (clip, silence);
    for (float s : silence)
        ASSERT_EQ (s, 0.0f);
}

TEST (SoftClip, LowLevelIsTheMeanOfThisAndThePreviousSample)
{
    for (double ceiling : { 1.0, 0.5 })
    {
        SoftClip clip = makeClip (productKnee, ceiling);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> dist (-5.0e-4f, 5.0e-4f);
        std::vector<float> in (2000);
        for (auto& s : in)
            s = dist (rng);
        // Equal neighbours make x − x₀ zero, which takes the midpoint branch instead of the
        // difference quotient.
        in[500] = in[501] = in[502]; // a few unchanged samples take the midpoint branch

        auto out = in;
        run (clip, out);
        // At ±5e-4 the curve is linear to within rounding and drive cancels its slope, so each
        // output is just the average of two inputs. Sample 0 is skipped because its predecessor is
        // the reset state rather than an input.
        for (size_t i = 1; i < in.size(); ++i)
            ASSERT_NEAR (out[i], 0.5 * ((double) in[i] + in[i - 1]), 2.0e-9) << "ceiling " << ceiling << " at " << i;
    }
}

TEST (SoftClip, ConstantInputSettlesOnTheCurve)
{
    struct Case
    {
        double knee, ceiling, input;
    };
    const Case cases[] {
        { productKnee, 1.0, 0.5 },
        { productKnee, 1.0, -0.5 },
        { productKnee, 0.5, 0.5 },
        { productKnee, 1.0, 1.6 },
        { productKnee, 1.0, 100.0 },
        { productKnee, 1.0, -100.0 },
        { productKnee, 0.5, 100.0 },
        { productKnee, 1.0, 30.0 },
        { 0.0, 1.0, 0.5 },
        { 0.0, 1.0, 3.0 },
        { 1.0e-4, 1.0, -0.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "knee " << c.knee << " ceiling " << c.ceiling << " input " << c.input);
        SoftClip clip = makeClip (c.knee, c.ceiling);
        std::vector<float> x (32, (float) c.input);
        run (clip, x);

        // After the first sample x equals x₀, so the midpoint branch gives L·f(g·x/L), clamped to
        // ±L.
        const double expected = std::clamp (c.ceiling * diodeCurve (clip.drive * (float) c.input / c.ceiling, c.knee),
                                            -c.ceiling, c.ceiling);
        for (size_t i = 1; i < x.size(); ++i)
            ASSERT_NEAR (x[i], expected, 1.0e-7) << i;
        // From |input| 2 upward, drive·input/L exceeds 2, where the curve already passes 1, so the
        // clamp holds the output exactly at ±ceiling.
        if (std::abs (c.input) >= 2.0)
        {
            EXPECT_EQ (x.back(), (float) std::copysign (c.ceiling, c.input));
        }
    }
}

TEST (SoftClip, EachOutputIsTheCurvesMeanOverTheInputStep)
{
    // Steps that stay on the table, cross 32 × ceiling / drive into the direct
    // computation, or span both, without hitting the clamp.
    const std::pair<double, double> steps[] {
        { 0.0, 0.3 },
        { 0.2, 0.9 },
        { -0.7, 1.4 },
        { 1.9, 1.2 },
        { -3.0, 4.0 },
        { -25.0, 35.0 },
        { -33.0, 29.0 },
        { 40.0, -45.0 },
        { -300.0, 320.0 },
        { 0.5, 0.5000005 },
    };

    for (double ceiling : { 1.0, 0.7 })
        for (const auto& [a, b] : steps)
        {
            SCOPED_TRACE (testing::Message() << "ceiling " << ceiling << " step " << a << " -> " << b);
            SoftClip clip = makeClip (productKnee, ceiling);
            std::vector<float> x { (float) a, (float) b };
            run (clip, x);

            // The reference uses the inputs after rounding to float, as the clipper sees them.
            const double fa = (float) a, fb = (float) b;
            // This follows the clipper's branch rule. For example, the step 0.5 → 0.5000005
            // differs by about 5e-7 after rounding, so it takes the midpoint value rather than the
            // mean over the step.
            const double expected = std::abs (fb - fa) > 1.0e-6
                                        ? segmentMean (fa, fb, ceiling, clip.drive, productKnee)
                                        : ceiling * diodeCurve (clip.drive * (fa + fb) / (2 * ceiling), productKnee);
            EXPECT_NEAR (x[1], std::clamp (expected, -ceiling, ceiling), 2.0e-7);
        }
}

TEST (SoftClip, NeverExceedsTheCeilingAndRecoversFromGarbage)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();

    for (double ceiling : { 1.0, 0.25 })
    {
        SoftClip clip = makeClip (productKnee, ceiling);
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> exponent (-40.0f, 38.0f);
        std::vector<float> x;
        for (int i = 0; i < 20000; ++i)
            x.push_back ((i % 2 ? -1.0f : 1.0f) * std::pow (10.0f, exponent (rng)) * (rng() % 3 == 0 ? -1.0f : 1.0f));
        // Infinities, NaNs, FLT_MAX and 1e30 exercise the input limit. NaNs in a row check that
        // the output stays finite even when the previous input was also garbage.
        for (float special : { inf, -inf, nan, FLT_MAX, -FLT_MAX, FLT_MIN, 1.0e30f, -1.0e30f, 0.0f, nan, nan, inf })
            x.push_back (special);
        const size_t garbageEnd = x.size();
        for (int i = 0; i < 64; ++i)
            x.push_back (1.0e-4f * (float) std::sin (0.1 * i));

        auto y = x;
        run (clip, y);

        for (size_t i = 0; i < y.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (y[i])) << "at " << i << " input " << x[i];
            ASSERT_LE (std::abs (y[i]), (float) ceiling) << "at " << i << " input " << x[i];
        }
        // The comparison starts one past the garbage so that every compared step has a finite
        // predecessor; the clipper must forget the garbage after one sample.
        for (size_t i = garbageEnd + 1; i < y.size(); ++i)
            ASSERT_NEAR (y[i], 0.5 * ((double) x[i] + x[i - 1]), 1.0e-9) << "after garbage at " << i;
    }
}

TEST (SoftClip, KeepsOneStatePerChannelAcrossCalls)
{
    std::mt19937 rng (5);
    std::normal_distribution<float> dist (0.0f, 1.5f);
    std::vector<float> a (512), b (512), extra (512, 0.75f);
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i] = dist (rng);
        // Channel b alternates 32 zeros with 32 noisy samples, so it passes through digital
        // silence again and again.
        b[i] = i % 64 < 32 ? 0.0f : dist (rng);
    }

    // Reference: each channel alone, in one call.
    SoftClip monoA = makeClip(), monoB = makeClip();
    auto refA = a, refB = b;
    run (monoA, refA);
    run (monoB, refB);

    // Stereo plus a third channel the clipper must leave alone, in uneven calls.
    SoftClip stereo = makeClip();
    auto outA = a, outB = b, outExtra = extra;
    int pos = 0;
    // The block lengths 1, 7, 100, 3 and 401 sum to 512, so the state must carry across calls of
    // every size. Three channel pointers are passed, and the test expects the third to come back
    // unchanged.
    for (int len : { 1, 7, 100, 3, 401 })
    {
        float* channels[] { outA.data() + pos, outB.data() + pos, outExtra.data() + pos };
        stereo.process (channels, 3, len);
        pos += len;
    }
    ASSERT_EQ (pos, 512);

    EXPECT_EQ (outA, refA);
    EXPECT_EQ (outB, refB);
    EXPECT_EQ (outExtra, extra);
}

TEST (SoftClip, UnbuiltClipperStillHoldsTheCeiling)
{
    // The expected output shows a clamp to ±1 with NaN mapped to 0, without any table.
    SoftClip clip; // never built: must not read the empty table
    std::vector<float> x { 0.5f, 3.0f, -7.0f, std::numeric_limits<float>::quiet_NaN() };
    run (clip, x);
    EXPECT_EQ (x, (std::vector<float> { 0.5f, 1.0f, -1.0f, 0.0f }));
}

//==============================================================================
namespace
{
/** The clipper written out plainly, one sample at a time, one formula per line:
    the yardstick for the optimised loop. */
struct PlainSoftClip
{
    // A reference into the clipper's shared table, so the clipper must outlive this object.
    const ClipTable& table;
    double L, g, k, q;
    // The previous input and its scaled antiderivative, one of each for two channels, both
    // starting at zero.
    double x0[2] {}, F0[2] {};

    PlainSoftClip (const SoftClip& clip)
        : table (*clip.table), L (clip.ceiling), g (clip.drive), k (clip.table->knee), q (1.0 / std::sinh (1.0 / clip.table->knee))
    {
    }

    // Beyond 32 the table ends, so the integral comes from a closed form in y = f(a). Integrating
    // by parts with x = y + q·sinh(y/k) gives y²/2 + q(y·sinh(y/k) − k·cosh(y/k)) + q·k.
    double F (double a) const // ∫₀ᵃ f for a ≥ 0
    {
        if (a < 32.0)
            return table.integralAt (a);
        const double y = diodeCurve (a, k);
        return 0.5 * y * y + q * (y * std::sinh (y / k) - k * std::cosh (y / k)) + q * k;
    }

    float step (int ch, float in)
    {
        double x = in;
        // Inputs are limited to 1e30·L/g, so g·x/L stays at most 1e30. The negated comparison also
        // catches NaN, which becomes 0; infinities go to the limit with their sign.
        const double limit = 1.0e30 * L / g;
        if (! (std::abs (x) <= limit))
            x = std::isnan (x) ? 0.0 : std::copysign (limit, x);

        // The antiderivative of L·f(g·x/L) is (L²/g)·F(g·x/L). Taking the absolute value is valid
        // because the integral of an odd curve from 0 is even.
        const double Fx = F (std::abs (g * x / L)) * L * L / g;
        double y;
        // For steps of 1e-6 or less the difference quotient would lose precision, so the curve is
        // evaluated at the midpoint of the two inputs instead.
        if (std::abs (x - x0[ch]) > 1.0e-6)
        {
            y = (Fx - F0[ch]) / (x - x0[ch]);
        }
        else
        {
            const double m = g * (x + x0[ch]) / (2.0 * L);
            const double fm = std::abs (m) < 32.0 ? table.curveAt (std::abs (m)) : diodeCurve (std::abs (m), k);
            y = L * std::copysign (fm, m);
        }
        // Both the limited input and its antiderivative are kept for the next sample's quotient.
        x0[ch] = x;
        F0[ch] = Fx;
        // The final clamp keeps the output within ±L whatever the rounding.
        return (float) std::clamp (y, -L, L);
    }
};

struct Noise
{
    // A 32-bit linear congruential generator; the top 24 bits are scaled to −1 … 1.
    std::uint32_t state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }
};

/** Drum hits driven well into the knee, with digital silence, held values (the
    midpoint branch), a few peaks far beyond the table and a little garbage. */
std::vector<float> hotDrums (std::uint32_t seed, size_t length)
{
    constexpr double rate = 48000.0, pi = 3.14159265358979323846;
    Noise noise { seed };
    std::vector<float> x (length, 0.0f);
    // Hits start 9000 to 12000 samples apart and last 8000 samples each. Each is a decaying 60 Hz
    // sine plus a faster-decaying noise burst, at a level of 0.3 … 3.3.
    for (size_t start = 0; start < length; start += 9000 + (size_t) (3000.0 * std::abs (noise.next())))
    {
        const double level = 0.3 + 3.0 * std::abs (noise.next());
        for (size_t i = 0; i < 8000 && start + i < length; ++i)
        {
            const double t = (double) i / rate;
            x[start + i] = (float) (level * (std::sin (2.0 * pi * 60.0 * t) * std::exp (-12.0 * t) + 0.6 * noise.next() * std::exp (-80.0 * t)));
        }
    }
    // From sample 20000, 300 samples are held at 0.8 and then 300 samples are zero.
    for (size_t i = 20000; i < 20600 && i < length; ++i) // a held value, then silence
        x[i] = i < 20300 ? 0.8f : 0.0f;
    // From sample 30000, every 40th sample is a peak of 40 … 240 with alternating sign, well
    // beyond the table's range of 32.
    for (size_t i = 30000; i + 40 < length && i < 30400; i += 40) // peaks far off the table
        x[i] = (float) ((i % 80 == 0 ? 1.0 : -1.0) * (40.0 + 200.0 * std::abs (noise.next())));
    // At sample 40000 come NaN, infinity, −FLT_MAX and large finite values, ending with a repeated
    // 5000 that takes the midpoint branch after limiting.
    const float garbage[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -FLT_MAX, 1.0e30f, 5000.0f, 5000.0f };
    for (size_t j = 0; j < std::size (garbage) && 40000 + j < length; ++j)
        x[40000 + j] = garbage[j];
    return x;
}
} // namespace

TEST (SoftClip, MatchesThePlainFormulas)
{
    const auto left = hotDrums (3, 60000), right = hotDrums (4, 60000);
    // Three knee and ceiling pairs, mono and stereo, and three block patterns give 18 runs.
    for (const auto& [knee, ceiling] : { std::pair { productKnee, 1.0 }, std::pair { productKnee, 0.7 }, std::pair { 0.05, 1.0 } })
        for (int channels : { 1, 2 })
            for (int pattern : { 512, 1, 0 }) // fixed blocks, or sizes from 1 to 1021
            {
                SCOPED_TRACE (testing::Message() << "knee " << knee << " ceiling " << ceiling << ", " << channels << " channel(s), blocks "
                                                 << (pattern > 0 ? std::to_string (pattern) : "varying"));
                SoftClip clip = makeClip (knee, ceiling);
                PlainSoftClip plain (clip);
                auto outLeft = left, outRight = right;
                size_t done = 0;
                // With pattern 0 the block size follows b·3 mod 1021 + 1, which gives 1, 4, 13,
                // 40, … and always stays within 1 … 1021.
                int blockSize = pattern > 0 ? pattern : 1;
                while (done < left.size())
                {
                    const int n = (int) std::min ((size_t) blockSize, left.size() - done);
                    float* io[] { outLeft.data() + done, outRight.data() + done };
                    clip.process (io, channels, n);
                    for (int i = 0; i < n; ++i)
                    {
                        const size_t at = done + (size_t) i;
                        // The plain model is stepped one sample at a time in the same order; in
                        // mono its second channel is never stepped.
                        const float expected[] { plain.step (0, left[at]), channels == 2 ? plain.step (1, right[at]) : 0.0f };
                        const float got[] { outLeft[at], outRight[at] };
                        // The tolerance is relative, 1e-6, with a tiny absolute floor for outputs
                        // at zero.
                        for (int ch = 0; ch < channels; ++ch)
                            ASSERT_LE (std::abs ((double) got[ch] - expected[ch]), 1.0e-6 * std::abs (expected[ch]) + 1.0e-12)
                                << "sample " << at << " channel " << ch << " input " << (ch == 0 ? left[at] : right[at]);
                    }
                    done += (size_t) n;
                    if (pattern == 0)
                        blockSize = blockSize * 3 % 1021 + 1;
                }
                if (channels == 1)
                {
                    // In mono runs the right buffer is still reachable through io, but the clipper
                    // must not write to it.
                    EXPECT_EQ (std::memcmp (outRight.data(), right.data(), right.size() * sizeof (float)), 0);
                }
            }
}
