#pragma once

#include "processor/Choices.h"

namespace knurl
{
/** What one block of the signal chain reads from the parameters, taken at the
    block's start: the shown tab's own controls and the global ones, each in its
    own units. */
struct ChainSettings
{
    int tab = (int) Mode::bus;
    int algorithm = (int) Algorithm::natural;
    float attack = 0.0f, sustain = 0.0f, mojo = 50.0f; // the shown tab's
    float attackTime = 100.0f, sustainTime = 100.0f;   // percent
    float detectLow = 20.0f, detectHigh = 20000.0f;    // Hz
    float stereo = 0.0f;                               // the raw choice: the chain rounds it
    float mix = 100.0f, gainDb = 0.0f;
    bool air = false, softClip = false, autoGain = false, bypass = false, sidechain = false, listen = false;
};
} // namespace knurl
