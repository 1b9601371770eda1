#pragma once

#include "BandDecay.h"
#include "LaneMasks.h"

#include <algorithm>
#include <cmath>

namespace knurl::dsp
{
/** The detectors of a tightness unit (lane 0) and a body unit (lane 1) that hear the
    same audio, one sample at a time, side by side: the same sums in the same order
    as each unit's own loop, so every value comes out the same to the bit. Made a
    local of a loop, its state can stay in registers. */
template <bool stereo>
struct BandDecay::SideBySide
{
    SideBySide (const BandDecay& t, const BandDecay& b) noexcept
        : hp (b.detectorHighPass),
          b0 (pair (t.detectorLowPass.b0, b.detectorLowPass.b0)),
          b1 (pair (t.detectorLowPass.b1, b.detectorLowPass.b1)),
          b2 (pair (t.detectorLowPass.b2, b.detectorLowPass.b2)),
          a1 (pair (t.detectorLowPass.a1, b.detectorLowPass.a1)),
          a2 (pair (t.detectorLowPass.a2, b.detectorLowPass.a2)),
          u1 (pair (t.detectorHistory[0][0], b.detectorHistory[0][0])),
          u2 (pair (t.detectorHistory[0][1], b.detectorHistory[0][1])),
          p1 (pair (t.detectorHistory[1][0], b.detectorHistory[1][0])),
          p2 (pair (t.detectorHistory[1][1], b.detectorHistory[1][1])),
          q1 (pair (t.detectorHistory[2][0], b.detectorHistory[2][0])),
          q2 (pair (t.detectorHistory[2][1], b.detectorHistory[2][1])),
          h1 (b.detectorHistory[3][0]),
          h2 (b.detectorHistory[3][1]),
          band (pair (t.bandLevel, b.bandLevel)),
          peak (pair (t.inputPeak, b.inputPeak)),
          // The followers as in run: the count of samples since each last rose, the
          // factor from the previous count.
          bandSince (pair ((double) (t.holdSamples - t.bandHold), (double) (b.holdSamples - b.bandHold))),
          peakSince (pair ((double) (t.holdSamples - t.inputHold), (double) (b.holdSamples - b.inputHold))),
          ref (pair (t.reference, b.reference)),
          holdLength (pair ((double) t.holdSamples, (double) b.holdSamples)),
          fall (pair (t.envelopeDecay, b.envelopeDecay)),
          referenceFall (pair (t.referenceDecay, b.referenceDecay))
    {
    }

    /** One sample of each channel (x1 only read in stereo). */
    void step (double x0, double x1) noexcept
    {
        using namespace lanes;
        using kwcore::colour::maxOf;
        using kwcore::colour::splat;
        double mono = x0, broadband = std::abs (x0);
        if constexpr (stereo)
        {
            broadband = std::max (std::abs (x0), std::abs (x1));
            mono = (x0 + x1) / 2.0;
        }

        const Double2 x = splat (mono);
        const Double2 p = b0 * x + b1 * u1 + b2 * u2 - a1 * p1 - a2 * p2;
        const Double2 q = b0 * p + b1 * p1 + b2 * p2 - a1 * q1 - a2 * q2;
        const double h = hp.b0 * q[1] + hp.b1 * q1[1] + hp.b2 * q2[1] - hp.a1 * h1 - hp.a2 * h2;
        u2 = u1;
        u1 = x;
        p2 = p1;
        p1 = p;
        q2 = q1;
        q1 = q;
        h2 = h1;
        h1 = h;

        const Double2 one = splat (1.0), bandJump = splat (1.41), peakJump = splat (2.0), peakFloor = splat (0.001);
        const Double2 bands = pair (std::abs (q[0]), std::abs (h)), broad = splat (broadband);
        const Double2 bandFactor = choose (atLeast (bandSince, holdLength), fall, one);
        const Double2 peakFactor = choose (atLeast (peakSince, holdLength), fall, one);
        const Mask bandRises = atLeast (bands, band), peakRises = atLeast (broad, peak);
        const Mask hits = either (greater (bands, bandJump * band), greater (broad, maxOf (peakJump * peak, peakFloor)));
        band = choose (bandRises, bands, band * bandFactor);
        peak = choose (peakRises, broad, peak * peakFactor);
        bandSince = dropWhere (bandRises, bandSince + one);
        peakSince = dropWhere (peakRises, peakSince + one);

        // The reference: the last hit's level, decaying slowly, never below the band.
        const Double2 decayed = ref * referenceFall;
        ref = choose (hits, band, choose (greater (band, decayed), band, decayed));
    }

    /** The detector state back into the units. */
    void store (BandDecay& t, BandDecay& b) const noexcept
    {
        int lane = 0;
        for (BandDecay* unit : { &t, &b })
        {
            unit->detectorHistory[0][0] = u1[lane];
            unit->detectorHistory[0][1] = u2[lane];
            unit->detectorHistory[1][0] = p1[lane];
            unit->detectorHistory[1][1] = p2[lane];
            unit->detectorHistory[2][0] = q1[lane];
            unit->detectorHistory[2][1] = q2[lane];
            unit->bandLevel = band[lane];
            unit->inputPeak = peak[lane];
            unit->bandHold = (int) std::max ((double) unit->holdSamples - bandSince[lane], 0.0);
            unit->inputHold = (int) std::max ((double) unit->holdSamples - peakSince[lane], 0.0);
            unit->reference = ref[lane];
            ++lane;
        }
        b.detectorHistory[3][0] = h1;
        b.detectorHistory[3][1] = h2;
    }

    static Double2 pair (double first, double second) noexcept { return Double2 { first, second }; }

    const kwcore::colour::Biquad hp;
    const Double2 b0, b1, b2, a1, a2;
    Double2 u1, u2, p1, p2, q1, q2;
    double h1, h2;
    Double2 band, peak, bandSince, peakSince, ref;
    const Double2 holdLength, fall, referenceFall;
};
} // namespace knurl::dsp
