/*
 * Writes samples into a canvas's three buffers, ignoring any index outside them, and computes the
 * 60 dB decay envelope.
 */
#include "Canvas.h"

#include <cmath>

namespace knurl::audition
{
Canvas::Canvas (double rate, int samples, std::uint32_t seed)
    : sampleRate (rate),
      length (samples > 0 ? samples : 0),
      mono ((std::size_t) length, 0.0f),
      left ((std::size_t) length, 0.0f),
      right ((std::size_t) length, 0.0f),
      noiseState (seed != 0 ? seed : 1u)
{
}

void Canvas::add (int index, double sample) noexcept
{
    if (index < 0 || index >= length)
        return;
    const float s = (float) sample;
    mono[(std::size_t) index] += s;
    left[(std::size_t) index] += s;
    right[(std::size_t) index] += s;
}

void Canvas::addPanned (int index, double sample, double pan) noexcept
{
    if (index < 0 || index >= length)
        return;
    mono[(std::size_t) index] += (float) sample;
    // Pan -1 gives the left side 1.5 and the right 0.5, and pan 0 gives 1 to each, the same as
    // add.
    left[(std::size_t) index] += (float) (sample * ((1.0 - pan) * 0.5 + 0.5));
    right[(std::size_t) index] += (float) (sample * ((pan + 1.0) * 0.5 + 0.5));
}

double env (double t, double decay) noexcept
{
    constexpr double ln1000 = 6.907755; // 60 dB
    // The ln 1000 factor sets the rate, so at t = decay the result is 0.001, and at half the decay
    // it is about 0.032, or -30 dB.
    return std::exp (-ln1000 * t / decay);
}
} // namespace knurl::audition
