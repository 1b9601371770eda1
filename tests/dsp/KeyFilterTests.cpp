/*
 * Checks that KeyFilter reports whether it filtered a two-channel key signal, and that its output
 * matches a hand-built cascade of two biquad sections per edge. Each case is run on a fresh filter
 * prepared at a fixed rate, so no state carries between cases.
 */
#include <Source/dsp/KeyFilter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using kwcore::colour::Biquad;

// Puts a unit impulse every 700 samples, so 4000 samples hold six impulses (at 0, 700, …, 3500).
std::vector<float> impulseTrain (int length)
{
    std::vector<float> x ((size_t) length, 0.0f);
    for (int i = 0; i < length; i += 700)
        x[(size_t) i] = 1.0f;
    return x;
}

/** The same signal through explicitly chosen sections, for comparison. */
std::vector<float> reference (const std::vector<float>& x, double rate, float low, float high, bool hp, bool lp)
{
    Biquad h[2], l[2];
    const double q[2] = { 0.5412, 1.3066 };
    for (int s = 0; s < 2; ++s)
    {
        h[s].setHighPass (rate, low, q[s]);
        // The low-pass edge is capped at 0.45 × rate: 21600 Hz at 48 kHz, but 9922.5 Hz at 22.05
        // kHz.
        l[s].setLowPass (rate, std::min ((double) high, 0.45 * rate), q[s]);
    }
    std::vector<float> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        double v = x[i];
        // Each enabled edge runs its two sections in order, with the high-pass before the
        // low-pass.
        if (hp)
            v = h[1].process (h[0].process (v));
        if (lp)
            v = l[1].process (l[0].process (v));
        y[i] = (float) v;
    }
    return y;
}
} // namespace

TEST (KeyFilter, RunsOnlyTheSectionsWhoseEdgeIsAudible)
{
    // Edges of 20.02 Hz and 19980 Hz still leave the filter inactive, while a 19979 Hz high edge
    // turns on the low-pass alone.
    const struct
    {
        float low, high;
        bool active, highPass, lowPass;
    } cases[] = {
        { 20.0f, 20000.0f, false, false, false },
        { 20.02f, 19980.0f, false, false, false },
        { 20.0f, 19000.0f, true, false, true },
        { 150.0f, 20000.0f, true, true, false },
        { 150.0f, 5000.0f, true, true, true },
        { 20.0f, 19979.0f, true, false, true },
    };
    const auto x = impulseTrain (4000);
    for (const auto& c : cases)
    {
        knurl::dsp::KeyFilter filter;
        filter.prepare (48000.0);
        std::vector<float> a (x.size()), b (x.size());
        const float* source[2] = { x.data(), x.data() };
        float* const out[2] = { a.data(), b.data() };
        EXPECT_EQ (filter.process (source, out, (int) x.size(), c.low, c.high), c.active) << c.low << "/" << c.high;
        if (! c.active)
            continue;
        // Exact float equality holds only if the filter uses the same sections in the same order.
        EXPECT_EQ (a, reference (x, 48000.0, c.low, c.high, c.highPass, c.lowPass)) << c.low << "/" << c.high;
        EXPECT_EQ (a, b) << "both key channels share coefficients";
    }
}

TEST (KeyFilter, LowPassNeverAboveNyquistGuard)
{
    // At 22.05 kHz the low-pass edge is held at 0.45 × rate, so the design stays stable.
    knurl::dsp::KeyFilter filter;
    filter.prepare (22050.0);
    const auto x = impulseTrain (22050);
    std::vector<float> a (x.size()), b (x.size());
    const float* source[2] = { x.data(), x.data() };
    float* const out[2] = { a.data(), b.data() };
    // The 15000 Hz edge is above the 9922.5 Hz cap, so the clamp must apply.
    ASSERT_TRUE (filter.process (source, out, (int) x.size(), 20.0f, 15000.0f));
    for (float v : a)
        ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 2.0f);
}
