#pragma once

#include <cmath>

namespace kwcore::colour
{
/** Second-order section in direct form I, coefficients normalised by a0 and
    computed in double precision (Audio EQ Cookbook). Float samples in, double
    state inside, so long decays stay clean at low levels. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0; }

    /** Moves the state on as a unity-gain (identity) design would: output = input. */
    void pushIdentity (double x) noexcept
    {
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = x;
    }

    /** Copies only the five coefficients, leaving the running state alone. */
    void copyCoefficientsFrom (const Biquad& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }

    void setNormalised (double nb0, double nb1, double nb2, double a0, double na1, double na2) noexcept
    {
        b0 = nb0 / a0;
        b1 = nb1 / a0;
        b2 = nb2 / a0;
        a1 = na1 / a0;
        a2 = na2 / a0;
    }

    static constexpr double twoPi = 6.283185307179586476925286766559;

    void setLowPass (double sampleRate, double frequency, double q) noexcept
    {
        const double w = twoPi * frequency / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        setNormalised ((1.0 - c) * 0.5, 1.0 - c, (1.0 - c) * 0.5, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    void setHighPass (double sampleRate, double frequency, double q) noexcept
    {
        const double w = twoPi * frequency / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        setNormalised ((1.0 + c) * 0.5, -(1.0 + c), (1.0 + c) * 0.5, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    /** Peaking EQ; A is the Cookbook amplitude factor 10^(dB/40). */
    void setPeaking (double sampleRate, double frequency, double q, double A) noexcept
    {
        const double w = twoPi * frequency / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        setNormalised (1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
    }

    /** Shelf alpha for slope S: sin(w)/2 * sqrt((A + 1/A) * (1/S - 1) + 2). */
    static double shelfAlpha (double w, double A, double slope) noexcept
    {
        return std::sin (w) * 0.5 * std::sqrt ((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0);
    }

    void setHighShelf (double sampleRate, double frequency, double A, double slope) noexcept
    {
        const double w = twoPi * frequency / sampleRate, c = std::cos (w);
        const double alpha = shelfAlpha (w, A, slope), sqA2alpha = 2.0 * std::sqrt (A) * alpha;
        setNormalised (A * ((A + 1.0) + (A - 1.0) * c + sqA2alpha),
                       -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                       A * ((A + 1.0) + (A - 1.0) * c - sqA2alpha),
                       (A + 1.0) - (A - 1.0) * c + sqA2alpha,
                       2.0 * ((A - 1.0) - (A + 1.0) * c),
                       (A + 1.0) - (A - 1.0) * c - sqA2alpha);
    }

    void setLowShelf (double sampleRate, double frequency, double A, double slope) noexcept
    {
        const double w = twoPi * frequency / sampleRate, c = std::cos (w);
        const double alpha = shelfAlpha (w, A, slope), sqA2alpha = 2.0 * std::sqrt (A) * alpha;
        setNormalised (A * ((A + 1.0) - (A - 1.0) * c + sqA2alpha),
                       2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                       A * ((A + 1.0) - (A - 1.0) * c - sqA2alpha),
                       (A + 1.0) + (A - 1.0) * c + sqA2alpha,
                       -2.0 * ((A - 1.0) + (A + 1.0) * c),
                       (A + 1.0) + (A - 1.0) * c - sqA2alpha);
    }
};
} // namespace kwcore::colour
