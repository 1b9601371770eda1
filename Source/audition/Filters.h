#pragma once

#include <kwcore/colour/Biquad.h>

#include <algorithm>
#include <cmath>

namespace knurl::audition::filters
{
using kwcore::colour::Biquad;

// The voices name their sections by alpha = sin(w) / k, that is Q = k / 2, and never
// design above 0.45 × the sample rate, so low rates still get stable filters.
inline double limited (double frequency, double sampleRate) { return std::min (frequency, 0.45 * sampleRate); }

inline Biquad highPass (double sampleRate, double frequency, double k)
{
    Biquad b;
    b.setHighPass (sampleRate, limited (frequency, sampleRate), k / 2.0);
    return b;
}

inline Biquad lowPass (double sampleRate, double frequency, double k)
{
    Biquad b;
    b.setLowPass (sampleRate, limited (frequency, sampleRate), k / 2.0);
    return b;
}

/** Cookbook band-pass with 0 dB gain at its centre. */
inline Biquad bandPass (double sampleRate, double frequency, double k)
{
    const double w = Biquad::twoPi * limited (frequency, sampleRate) / sampleRate;
    const double c = std::cos (w), alpha = std::sin (w) / k;
    Biquad b;
    b.setNormalised (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    return b;
}
} // namespace knurl::audition::filters
