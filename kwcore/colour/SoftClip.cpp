#include "SoftClip.h"

#include <algorithm>
#include <cmath>

namespace kwcore::colour
{
namespace
{
// Below this knee sinh(1/k) and the Newton terms overflow for large inputs; the
// curve is then indistinguishable from a hard clip, so it is treated as one.
constexpr double minimumKnee = 1.0 / 600.0;

// Largest |g·x/L| the clipper evaluates: keeps every hyperbolic term finite for
// any knee from minimumKnee up, far beyond anything audio can reach.
constexpr double maximumArgument = 1.0e30;

struct Knee
{
    double k = 0.0, q = 0.0, qOverK = 0.0;
    bool hard = true;
};

Knee kneeFor (double k) noexcept
{
    Knee n;
    if (k >= minimumKnee) // also rejects NaN
    {
        n.k = k;
        n.q = 1.0 / std::sinh (1.0 / k);
        n.qOverK = n.q / k;
        n.hard = false;
    }
    return n;
}

// f(a) for a ≥ 0: exactly eight Newton steps from a guess that is already close
// both below the knee (y ≈ a) and above it (y ≈ k·ln(2a/q)).
double solve (double a, const Knee& n) noexcept
{
    if (n.hard)
        return std::min (a, 1.0);

    double y = std::max (0.0, std::min (n.k * std::log (2.0 * a / n.q), a));
    for (int i = 0; i < 8; ++i)
        y -= (n.q * std::sinh (y / n.k) + y - a) / (n.qOverK * std::cosh (y / n.k) + 1.0);
    return y;
}

// f′ at y = f(a), a ≥ 0.
double closedSlope (double a, double y, const Knee& n) noexcept
{
    if (n.hard)
        return a < 1.0 ? 1.0 : 0.0;
    return 1.0 / (1.0 + n.qOverK * std::cosh (y / n.k));
}

// F(a) = ∫₀ᵃ f, written in terms of y = f(a), a ≥ 0.
double closedIntegral (double a, double y, const Knee& n) noexcept
{
    if (n.hard)
        return a <= 1.0 ? 0.5 * a * a : a - 0.5;
    return 0.5 * y * y + n.q * (y * std::sinh (y / n.k) - n.k * std::cosh (y / n.k)) + n.q * n.k;
}
} // namespace

double diodeCurve (double x, double k) noexcept
{
    if (x == 0.0)
        return 0.0;

    const Knee n = kneeFor (k);
    if (n.hard)
        return std::clamp (x, -1.0, 1.0);

    return std::copysign (solve (std::abs (x), n), x);
}

void ClipTable::buildS (double k)
{
    knee = std::max (k, 0.0);
    curve.assign (size, 0.0);
    slope.assign (size, 0.0);
    integral.assign (size, 0.0);

    const Knee n = kneeFor (knee);
    for (int i = 0; i < size; ++i)
    {
        const double x = i * 0.001953125;
        const double y = diodeCurve (x, knee);
        curve[(std::size_t) i] = y;
        slope[(std::size_t) i] = closedSlope (x, y, n);
        integral[(std::size_t) i] = closedIntegral (x, y, n);
    }
}

void SoftClip::build (double knee)
{
    table.buildS (knee);
    drive = 1.0 + kneeFor (table.knee).qOverK;
}

void SoftClip::reset() noexcept
{
    lastInput[0] = lastInput[1] = 0.0;
    lastIntegral[0] = lastIntegral[1] = 0.0;
}

void SoftClip::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;

    const int n = std::min (numChannels, 2);
    const double L = ceiling, g = drive;

    if (! (L > 0.0 && std::isfinite (L)) || ! (g > 0.0) || ! table.isBuilt())
    {
        // Never reached in the product (the table is built at construction); keep the
        // output bounded rather than reading an empty table or dividing by zero.
        const float limit = L > 0.0 ? (float) L : 0.0f;
        for (int ch = 0; ch < n; ++ch)
            if (float* data = channels[ch])
                for (int i = 0; i < numSamples; ++i)
                    data[i] = std::isnan (data[i]) ? 0.0f : std::clamp (data[i], -limit, limit);
        reset();
        return;
    }

    const Knee knee = kneeFor (table.knee);
    const double integralScale = L * L / g; // makes F the integral of L·f(g·x/L) in x
    const double inputLimit = maximumArgument * L / g;

    for (int ch = 0; ch < n; ++ch)
    {
        float* data = channels[ch];
        if (data == nullptr)
            continue;

        double x0 = lastInput[ch], F0 = lastIntegral[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            double x = data[i];
            // NaN reads as silence and infinities as a (very) large input, so the
            // state stays finite and the next samples are clean again.
            if (! (std::abs (x) <= inputLimit))
                x = std::isnan (x) ? 0.0 : std::copysign (inputLimit, x);

            const double u = std::abs (g * x / L);
            const double Fx = (u < ClipTable::end ? table.integralAt (u) : closedIntegral (u, solve (u, knee), knee))
                              * integralScale;

            double y;
            if (std::abs (x - x0) > 1.0e-6)
            {
                y = (Fx - F0) / (x - x0);
            }
            else
            {
                // The input barely moved: the mean over the segment is the curve at its midpoint.
                const double m = g * (x + x0) / (2.0 * L);
                const double am = std::abs (m);
                const double fm = am < ClipTable::end ? table.curveAt (am) : solve (am, knee);
                y = L * std::copysign (fm, m);
            }

            data[i] = (float) std::clamp (y, -L, L);
            x0 = x;
            F0 = Fx;
        }

        lastInput[ch] = x0;
        lastIntegral[ch] = F0;
    }
}
} // namespace kwcore::colour
