#pragma once

namespace knurl::audition
{
/** Crossfade of a looping clip: 5 ms, at most a quarter of the loop. */
int crossfadeLength (int loopLength, double loopRate) noexcept;

/** Plays numSamples of a loop of loopLength frames into numChannels outputs from position,
    which it advances. Output channel i reads loop channel min(i, loopChannels - 1). The last
    2X frames crossfade into the first X (X = crossfade), and playback wraps from L - X to X,
    so the joint is smooth however the loop's start and end differ. No allocation, no lock. */
void playLoop (const float* const* loop, int loopChannels, int loopLength, int crossfade, int& position,
               float* const* out, int numChannels, int numSamples) noexcept;
} // namespace knurl::audition
