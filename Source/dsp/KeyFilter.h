#pragma once

#include <kwcore/colour/Biquad.h>

namespace knurl::dsp
{
/** The user's detection band (Detect Low / Detect High) on the two key channels:
    a fourth-order Butterworth high-pass and low-pass, each run only when its
    edge is inside the audible range.

        key = LP (LP (HP (HP (x))))   HP at Detect Low, LP at min (Detect High, 0.45 × rate),
                                      two Cookbook sections each, Q 1.0824 / 2 and 2.6132 / 2 */
class KeyFilter
{
public:
    /** A low edge at or below lowEdge runs no high-pass, a high edge at or above highEdge no
        low-pass: there the band is open. */
    static constexpr float lowEdge = 20.02f, highEdge = 19980.0f;

    void prepare (double sampleRate) noexcept;

    /** True when either edge is inside lowEdge … highEdge. */
    static bool isActive (float low, float high) noexcept;

    /** Filters the two source channels into out when active; returns whether it did.
        Coefficients are recomputed only when an edge moved. */
    bool process (const float* const source[2], float* const out[2], int numSamples, float low, float high) noexcept;

private:
    void design (float low, float high) noexcept;

    double sampleRate = 48000.0;
    kwcore::colour::Biquad highPass[2][2], lowPass[2][2]; // [key channel][section]
    float designedLow = -1.0f, designedHigh = -1.0f;
};
} // namespace knurl::dsp
