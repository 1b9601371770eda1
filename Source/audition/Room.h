#pragma once

#include "Canvas.h"

namespace knurl::audition
{
struct Room
{
    double decay;    // seconds for the late part to fall by 60 dB
    double damp;     // Hz, low-pass corner inside each feedback path
    double predelay; // seconds before the room answers
    float width;     // 0 … 1, stereo spread of the early reflections
};

/** Adds the room's answer to the canvas's mono sum into left and right, scaled by wet:
    eight early reflections alternating between the sides, then a four-line feedback
    delay network. The mono sum itself is left alone. Does nothing when wet ≤ 0. */
void applyRoom (Canvas&, const Room&, float wet);
} // namespace knurl::audition
