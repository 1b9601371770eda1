#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace kwcore::colour
{
/** The diode curve f(x) for knee width k: the y with the sign of x that solves
    |y| + q·sinh(|y|/k) = |x|, q = 1/sinh(1/k). Unity-ish slope near zero,
    passes 1 at |x| = 2, then grows only logarithmically. Knees too small for
    the hyperbolic terms to stay finite (and k ≤ 0) give a hard clip at ±1. */
double diodeCurve (double x, double k) noexcept;

/** Tabulated diode curve: value, slope and integral on a 1/512 grid from 0 to 32. */
struct ClipTable
{
    static constexpr int size = 16385; // x = i / 512, i = 0 … 16384
    static constexpr double stepsPerUnit = 512.0;
    static constexpr double end = 32.0;

    double knee = 0.0;
    std::vector<double> curve, slope, integral;

    /** Fills the three tables for knee k (message thread; about 0.4 M hyperbolic calls). */
    void buildS (double k);

    /** The table for knee k, built once in the process and shared, read-only, by every
        clipper that asks for it while any of them holds it (about 393 KB each). Safe to
        call from any thread but the audio thread. */
    static std::shared_ptr<const ClipTable> shared (double k);

    bool isBuilt() const noexcept
    {
        return curve.size() == (std::size_t) size && slope.size() == (std::size_t) size && integral.size() == (std::size_t) size;
    }

    /** f(a) for 0 ≤ a < 32, cubic Hermite with the slope table as tangents. */
    double curveAt (double a) const noexcept { return hermite (curve.data(), slope.data(), a); }
    /** F(a) for 0 ≤ a < 32; curve is F's exact derivative, so this is exact up to the cubic. */
    double integralAt (double a) const noexcept { return hermite (integral.data(), curve.data(), a); }

private:
    static double hermite (const double* v, const double* d, double a) noexcept
    {
        const double p = a * stepsPerUnit;
        const int i = static_cast<int> (p);
        const double t = p - i, t2 = t * t, t3 = t2 * t;
        return (2.0 * t3 - 3.0 * t2 + 1.0) * v[i] + (t3 - 2.0 * t2 + t) * d[i] / stepsPerUnit
               + (3.0 * t2 - 2.0 * t3) * v[i + 1] + (t3 - t2) * d[i + 1] / stepsPerUnit;
    }
};

/** Anti-aliased diode soft clipper (first-order antiderivative method).

    Each output is the mean of the output curve L·f(g·x/L) over the segment
    between the previous and the current input, taken as the difference of the
    curve's integral; nearly constant inputs use the curve at the midpoint.
    Linear with unity gain at low level (half a sample of delay), bending into
    the ceiling, never beyond it. */
class SoftClip
{
public:
    double ceiling = 1.0;
    std::shared_ptr<const ClipTable> table; // shared with every other clipper of the same knee
    double drive = 1.0;
    double lastInput[2] {};
    double lastIntegral[2] {};

    /** Takes the table for knee k and the matching unity-gain drive (message thread, once). */
    void build (double knee);
    /** Clears the per-channel state. */
    void reset() noexcept;
    /** Clips the first one or two channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;
    /** Leaves the audio alone but moves the state on as process() would, so that
        clipping can stop and resume without a step: it only remembers the last input. */
    void follow (const float* const* channels, int numChannels, int numSamples) noexcept;
};
} // namespace kwcore::colour
