#pragma once

#include "Canvas.h"

namespace knurl::audition
{
// The ten drum voices. Each renders one hit that starts at time (seconds) with a
// linear gain, sample by sample for a fixed length, and adds it to the canvas.
// Every hit starts its filters and phase from zero; only the canvas's noise state
// carries on from one hit to the next.

struct KickSpec
{
    double freq, decay, pitchAmount, pitchMs, click, sub, drive, attackMs;
};

struct EightSpec
{
    double freq, decay, click, pitchAmount, pitchMs;
};

struct SnareSpec
{
    double toneFreq, toneDecay, noiseLevel, noiseDecay, toneLevel, ring, brightness, attackMs;
};

// Lengths of one hit in seconds.
double kickLength (const KickSpec&);
double eight08Length (const EightSpec&);
double snareLength (const SnareSpec&);
double hatLength (double decay);
double cymbalLength (double decay);

void kick (Canvas&, double time, double gain, const KickSpec&);
void eight08 (Canvas&, double time, double gain, const EightSpec&);
void snare (Canvas&, double time, double gain, const SnareSpec&);
void clap (Canvas&, double time, double gain, double spread);
void hat (Canvas&, double time, double gain, double decay, double pan);
void cymbal (Canvas&, double time, double gain, double decay, double baseFrequency, double pan, double bellFrequency);
void tom (Canvas&, double time, double gain, double frequency, double pan);
void shaker (Canvas&, double time, double gain, double pan);
void conga (Canvas&, double time, double gain, double frequency, double pan);
void tamb (Canvas&, double time, double gain, double pan);

/** The cross-stick of the "Rim" clip: a 780 Hz knock and a band of noise, 0.12 s. */
void rimStroke (Canvas&, double time, double gain);
} // namespace knurl::audition
