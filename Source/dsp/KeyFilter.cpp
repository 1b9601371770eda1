/*
 * Filters the two key channels through an optional fourth-order Butterworth high-pass and
 * low-pass, each built from two biquad sections per channel. prepare stores the rate, clears every
 * section's state and marks the coefficients stale. process redesigns all sections when either
 * edge differs from the last design, returns false when both edges are open, and otherwise filters
 * each channel sample by sample, skipping whichever side has its edge at the open end.
 */
#include "KeyFilter.h"

#include <algorithm>

namespace knurl::dsp
{
namespace
{
    // Two sections with these Q values make a fourth-order Butterworth.
    constexpr double sectionQ[2] = { 1.0824 / 2.0, 2.6132 / 2.0 };
} // namespace

void KeyFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    designedLow = designedHigh = -1.0f; // forces a design for the new rate
    for (int ch = 0; ch < 2; ++ch)
        for (int s = 0; s < 2; ++s)
        {
            highPass[ch][s].clear();
            lowPass[ch][s].clear();
        }
}

bool KeyFilter::isActive (float low, float high) noexcept { return low > lowEdge || high < highEdge; }

void KeyFilter::design (float low, float high) noexcept
{
    // Keeps the low-pass corner below Nyquist: at 48 kHz a Detect High of 22000 Hz designs at
    // 21600 Hz, while the stored designedHigh stays 22000 so the next block does not redesign.
    const double lowPassHz = std::min ((double) high, 0.45 * sampleRate);
    for (int ch = 0; ch < 2; ++ch)
        for (int s = 0; s < 2; ++s)
        {
            highPass[ch][s].setHighPass (sampleRate, low, sectionQ[s]);
            lowPass[ch][s].setLowPass (sampleRate, lowPassHz, sectionQ[s]);
        }
    designedLow = low;
    designedHigh = high;
}

bool KeyFilter::process (const float* const source[2], float* const out[2], int numSamples, float low, float high) noexcept
{
    // The redesign runs before the active check, so coefficients follow the edges even while the
    // filter is bypassed; the sections' state is not cleared by a redesign.
    if (low != designedLow || high != designedHigh)
        design (low, high);
    // When this returns false, out is left untouched and the caller has to read source instead.
    if (! isActive (low, high))
        return false;

    // Each edge switches its own half: low 20 Hz with high 5000 Hz runs only the two low-pass
    // sections.
    const bool highPassOn = low > lowEdge, lowPassOn = high < highEdge;
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* hp = highPass[ch];
        auto* lp = lowPass[ch];
        for (int i = 0; i < numSamples; ++i)
        {
            // Each sample is widened to double and passes section 0 before section 1 on each side,
            // high-pass first.
            double x = source[ch][i];
            if (highPassOn)
                x = hp[1].process (hp[0].process (x));
            if (lowPassOn)
                x = lp[1].process (lp[0].process (x));
            out[ch][i] = (float) x;
        }
    }
    return true;
}
} // namespace knurl::dsp
