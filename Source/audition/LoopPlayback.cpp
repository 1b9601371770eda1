/*
 * Plays a rendered loop without a click at the joint: the end of the loop is crossfaded into its
 * start, and the read position then wraps past the frames it has just faded in.
 */
#include "LoopPlayback.h"

#include <algorithm>

namespace knurl::audition
{
int crossfadeLength (int loopLength, double loopRate) noexcept
{
    return std::max (0, std::min ((int) (loopRate * 0.005), loopLength / 4));
}

void playLoop (const float* const* loop, int loopChannels, int loopLength, int crossfade, int& position,
               float* const* out, int numChannels, int numSamples) noexcept
{
    const int L = loopLength, X = crossfade;
    // With L = 1000 and X = 100, frames 800 … 899 fade src[pos] out while src[0 … 99] fades in,
    // and after frame 899 the position wraps to 100, continuing straight on from src[99].
    const int fadeStart = L - 2 * X, wrapAt = L - X;
    int pos = position;
    // When X is 0, both bounds equal L, so the crossfade branch, which divides by X, is never
    // taken.
    if (pos < 0 || pos >= wrapAt)
        pos = 0; // a position from another loop

    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* src = loop[std::min (ch, loopChannels - 1)];
            if (pos < fadeStart)
            {
                out[ch][i] = src[pos];
            }
            else
            {
                const int k = pos - fadeStart;
                const float t = (float) k / (float) X;
                out[ch][i] = src[pos] * (1.0f - t) + src[k] * t;
            }
        }
        if (++pos == wrapAt)
            pos = X;
    }
    position = pos;
}
} // namespace knurl::audition
