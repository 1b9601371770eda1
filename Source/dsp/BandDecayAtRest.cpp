// Two band-decay units at rest, their detectors side by side.
#include "BandDecay.h"
#include "LaneMasks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace knurl::dsp
{
using namespace lanes;
using kwcore::colour::Biquad;
using kwcore::colour::maxOf;
using kwcore::colour::splat;

bool BandDecay::atRest() const noexcept
{
    const auto rungOut = [] (double y, double x) { return std::abs (y - x) <= 1.0e-15; };
    return amount == 0.0 && offsetDb == 0.0 && smoothedAmount == 0.0 && smoothedOffsetDb == 0.0 && gainDb == 0.0
           && appliedDb == 0.0 && rungOut (outputY1[0], outputX1[0]) && rungOut (outputY2[0], outputX2[0])
           && rungOut (outputY1[1], outputX1[1]) && rungOut (outputY2[1], outputX2[1]);
}

void BandDecay::restAfter (const float* left, const float* right, bool stereo, int numSamples) noexcept
{
    // What run's pass-through leaves: the 0 dB design's state is the input history.
    for (int i = std::max (0, numSamples - 2); i < numSamples; ++i)
    {
        const Double2 x = loadLanes (left + i, right + i);
        for (int lane = 0; lane < (stereo ? 2 : 1); ++lane)
        {
            outputX2[lane] = outputX1[lane];
            outputX1[lane] = x[lane];
            outputY2[lane] = outputY1[lane];
            outputY1[lane] = x[lane];
        }
    }
    targetDb = 0.0;
    gridPhase = (gridPhase + numSamples) & 15;
}

void BandDecay::followAtRest (BandDecay& tightness, BandDecay& body, const float* const* channels, int numChannels,
                              int numSamples) noexcept
{
    if (channels == nullptr || channels[0] == nullptr || numChannels <= 0 || numSamples <= 0)
        return;
    const float* left = channels[0];
    const float* right = numChannels > 1 ? channels[1] : left;
    const bool stereo = numChannels > 1;
#if KWCORE_WIDE_BUILD
    if (kwcore::colour::wideBuildInUse())
        stereo ? followPairWide<true> (tightness, body, left, right, numSamples) : followPairWide<false> (tightness, body, left, right, numSamples);
    else
#endif
        stereo ? followPair<true> (tightness, body, left, right, numSamples) : followPair<false> (tightness, body, left, right, numSamples);
    tightness.restAfter (left, right, stereo, numSamples);
    body.restAfter (left, right, stereo, numSamples);
}

#if KWCORE_WIDE_BUILD
template <bool stereo>
KWCORE_WIDE_TARGET void BandDecay::followPairWide (BandDecay& tightness, BandDecay& body, const float* left, const float* right,
                                                   int numSamples) noexcept
{
    followPair<stereo> (tightness, body, left, right, numSamples);
}
#endif

template <bool stereo>
void BandDecay::followPair (BandDecay& t, BandDecay& b, const float* left, const float* right, int numSamples) noexcept
{
    // Lane 0 is the tightness unit, lane 1 the body unit: the same sums in the same
    // order as each unit's own loop, so every value comes out the same to the bit.
    const auto pair = [&] (double first, double second) { return Double2 { first, second }; };
    const Biquad& tl = t.detectorLowPass;
    const Biquad& bl = b.detectorLowPass;
    const Biquad& hp = b.detectorHighPass;
    const Double2 b0 = pair (tl.b0, bl.b0), b1 = pair (tl.b1, bl.b1), b2 = pair (tl.b2, bl.b2);
    const Double2 a1 = pair (tl.a1, bl.a1), a2 = pair (tl.a2, bl.a2);

    // Per unit: the mono input's history, the two low-passes' outputs, the body's high-pass.
    Double2 u1 = pair (t.detectorHistory[0][0], b.detectorHistory[0][0]), u2 = pair (t.detectorHistory[0][1], b.detectorHistory[0][1]);
    Double2 p1 = pair (t.detectorHistory[1][0], b.detectorHistory[1][0]), p2 = pair (t.detectorHistory[1][1], b.detectorHistory[1][1]);
    Double2 q1 = pair (t.detectorHistory[2][0], b.detectorHistory[2][0]), q2 = pair (t.detectorHistory[2][1], b.detectorHistory[2][1]);
    double h1 = b.detectorHistory[3][0], h2 = b.detectorHistory[3][1];

    // The followers as in run: the count of samples since each last rose, the
    // factor from the previous count.
    Double2 band = pair (t.bandLevel, b.bandLevel), peak = pair (t.inputPeak, b.inputPeak);
    Double2 bandSince = pair ((double) (t.holdSamples - t.bandHold), (double) (b.holdSamples - b.bandHold));
    Double2 peakSince = pair ((double) (t.holdSamples - t.inputHold), (double) (b.holdSamples - b.inputHold));
    Double2 ref = pair (t.reference, b.reference);
    const Double2 one = splat (1.0), holdLength = pair ((double) t.holdSamples, (double) b.holdSamples);
    const Double2 fall = pair (t.envelopeDecay, b.envelopeDecay), referenceFall = pair (t.referenceDecay, b.referenceDecay);
    const Double2 bandJump = splat (1.41), peakJump = splat (2.0), peakFloor = splat (0.001);

    for (int i = 0; i < numSamples; ++i)
    {
        const double x0 = left[i];
        double mono = x0, broadband = std::abs (x0);
        if constexpr (stereo)
        {
            const double x1 = right[i];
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

    const auto store = [] (BandDecay& unit, int lane, Double2 u1_, Double2 u2_, Double2 p1_, Double2 p2_, Double2 q1_, Double2 q2_) {
        unit.detectorHistory[0][0] = u1_[lane];
        unit.detectorHistory[0][1] = u2_[lane];
        unit.detectorHistory[1][0] = p1_[lane];
        unit.detectorHistory[1][1] = p2_[lane];
        unit.detectorHistory[2][0] = q1_[lane];
        unit.detectorHistory[2][1] = q2_[lane];
    };
    store (t, 0, u1, u2, p1, p2, q1, q2);
    store (b, 1, u1, u2, p1, p2, q1, q2);
    b.detectorHistory[3][0] = h1;
    b.detectorHistory[3][1] = h2;
    for (auto [unit, lane] : { std::pair<BandDecay*, int> { &t, 0 }, std::pair<BandDecay*, int> { &b, 1 } })
    {
        unit->bandLevel = band[lane];
        unit->inputPeak = peak[lane];
        unit->bandHold = (int) std::max ((double) unit->holdSamples - bandSince[lane], 0.0);
        unit->inputHold = (int) std::max ((double) unit->holdSamples - peakSince[lane], 0.0);
        unit->reference = ref[lane];
    }
}
} // namespace knurl::dsp
