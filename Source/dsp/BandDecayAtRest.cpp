// Two band-decay units at rest, their detectors side by side.
#include "BandDecay.h"
#include "BandDecaySideBySide.h"
#include "LaneMasks.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace knurl::dsp
{
using namespace lanes;

// Reports rest only when every amount, offset and gain is exactly 0 and, in both lanes, each
// output history equals its input history, meaning the output filter is just passing the input
// through.
bool BandDecay::atRest() const noexcept
{
    // Allows 1e-15 of difference between an output and its input history rather than demanding
    // exact equality.
    const auto rungOut = [] (double y, double x) { return std::abs (y - x) <= 1.0e-15; };
    return amount == 0.0 && offsetDb == 0.0 && smoothedAmount == 0.0 && smoothedOffsetDb == 0.0 && gainDb == 0.0
           && appliedDb == 0.0 && rungOut (outputY1[0], outputX1[0]) && rungOut (outputY2[0], outputX2[0])
           && rungOut (outputY1[1], outputX1[1]) && rungOut (outputY2[1], outputX2[1]);
}

// Only the last two samples matter, because the state holds two per lane: for 64 samples i runs 62
// and 63, and for 1 sample only i = 0, which moves the old x1 into x2.
void BandDecay::restAfter (const float* left, const float* right, bool stereo, int numSamples) noexcept
{
    // What run's pass-through leaves: the 0 dB design's state is the input history.
    for (int i = std::max (0, numSamples - 2); i < numSamples; ++i)
    {
        const Double2 x = loadLanes (left + i, right + i);
        // In mono only lane 0 is written, leaving lane 1 as it was.
        for (int lane = 0; lane < (stereo ? 2 : 1); ++lane)
        {
            outputX2[lane] = outputX1[lane];
            outputX1[lane] = x[lane];
            outputY2[lane] = outputY1[lane];
            outputY1[lane] = x[lane];
        }
    }
    targetDb = 0.0;
    // The mask wraps the phase to 0…15: phase 10 after 64 samples becomes 74 & 15 = 10, and after
    // 7 samples 17 & 15 = 1.
    gridPhase = (gridPhase + numSamples) & 15;
}

// Runs only the detectors of both units over the block, then gives each unit the output history a
// pass-through would have left; empty or null input changes nothing.
void BandDecay::followAtRest (BandDecay& tightness, BandDecay& body, const float* const* channels, int numChannels,
                              int numSamples) noexcept
{
    if (channels == nullptr || channels[0] == nullptr || numChannels <= 0 || numSamples <= 0)
        return;
    const float* left = channels[0];
    // In mono, right aliases left, so followPair's right[i] and restAfter's loadLanes read valid
    // samples.
    const float* right = numChannels > 1 ? channels[1] : left;
    const bool stereo = numChannels > 1;
    // Turns the runtime stereo flag into a compile-time one, so followPair is instantiated once
    // for each channel count.
    const auto follow = [&] (auto stereoTag) noexcept {
        constexpr bool s = decltype (stereoTag)::value;
#if KWCORE_WIDE_BUILD
        // Picks the loop variant for the build in use; baseline breaks out to the plain followPair
        // below.
        switch (kwcore::colour::loopBuildInUse())
        {
            case kwcore::colour::LoopBuild::widest: followPairWidest<s> (tightness, body, left, right, numSamples); return;
            case kwcore::colour::LoopBuild::wide: followPairWide<s> (tightness, body, left, right, numSamples); return;
            case kwcore::colour::LoopBuild::baseline: break;
        }
#endif
        followPair<s> (tightness, body, left, right, numSamples);
    };
    stereo ? follow (std::true_type()) : follow (std::false_type());
    // Both units get the same input history and advance gridPhase by the same block length.
    tightness.restAfter (left, right, stereo, numSamples);
    body.restAfter (left, right, stereo, numSamples);
}

#if KWCORE_WIDE_BUILD
// The same loop as followPair under KWCORE_WIDE_TARGET, chosen when the loop build in use is wide.
template <bool stereo>
KWCORE_WIDE_TARGET void BandDecay::followPairWide (BandDecay& tightness, BandDecay& body, const float* left, const float* right,
                                                   int numSamples) noexcept
{
    followPair<stereo> (tightness, body, left, right, numSamples);
}

template <bool stereo>
KWCORE_WIDEST_TARGET void BandDecay::followPairWidest (BandDecay& tightness, BandDecay& body, const float* left, const float* right,
                                                       int numSamples) noexcept
{
    followPair<stereo> (tightness, body, left, right, numSamples);
}
#endif

template <bool stereo>
void BandDecay::followPair (BandDecay& t, BandDecay& b, const float* left, const float* right, int numSamples) noexcept
{
    // Copies both units' detector state into one local, steps it once per sample, then writes it
    // back to both units.
    SideBySide<stereo> detectors (t, b);
    for (int i = 0; i < numSamples; ++i)
        detectors.step (left[i], right[i]);
    detectors.store (t, b);
}
} // namespace knurl::dsp
