#pragma once

#include "Canvas.h"

#include <vector>

namespace knurl::audition
{
/** A rendered, normalised loop: two channels of equal length. */
struct StereoLoop
{
    std::vector<float> left, right;
    int frames() const noexcept { return (int) left.size(); }
};

/** Seconds of one loop: the whole bars (1 … 4) closest to four seconds, kept within 2.5 … 6 s. */
double loopLengthFor (double bpm);

/** A clip's canvas with every track and its room, 1.5 s of tail after the loop, not yet
    folded or normalised. Clip must be 0 … 39. */
Canvas renderCanvas (int clip, double sampleRate);

/** Adds everything from end onwards (the tail, room included) once onto the start. */
void foldTail (Canvas&, int end);

/** The gain that brings the gated mean level of the first end samples to -14 dB without
    letting a peak pass -1.5 dB, limited to 0.02 … 64. */
float normalisingGain (const Canvas&, int end);

/** The render job: clip 0 … 39 at sampleRate as a seamless loop of trunc(sampleRate ×
    loop length) frames. The same clip at the same rate always gives the same samples.
    Any other index, or a rate that is not in 0 … 1 MHz, gives one silent frame. */
StereoLoop renderClip (int clip, double sampleRate);
} // namespace knurl::audition
