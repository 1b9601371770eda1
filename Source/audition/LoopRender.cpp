/*
 * Turns a clip into a stereo loop in the order renderClip calls the steps. Its score is rendered
 * onto a canvas 1.5 s longer than the loop. That tail is folded back onto the loop's start. The
 * result is then scaled to a gated loudness target, under a peak ceiling.
 */
#include "LoopRender.h"

#include "Clips.h"
#include "Score.h"

#include <algorithm>
#include <cmath>

namespace knurl::audition
{
namespace
{
    constexpr double tailSeconds = 1.5;
} // namespace

double loopLengthFor (double bpm)
{
    const double bar = 240.0 / bpm;
    // At 90 bpm a bar lasts 2.67 s, and 4 / 2.67 = 1.5 rounds to 2 bars, giving 5.33 s; at 120
    // bpm, 2 bars give 4 s.
    const long bars = std::clamp (std::lround (4.0 / bar), 1L, 4L);
    return std::clamp (bars * bar, 2.5, 6.0);
}

Canvas renderCanvas (int clip, double sampleRate)
{
    const double loopLength = loopLengthFor (kClips[clip].bpm);
    Canvas canvas (sampleRate, (int) ((tailSeconds + loopLength) * sampleRate), kClips[clip].seed);
    renderScore (canvas, clip, loopLength);
    return canvas;
}

void foldTail (Canvas& c, int end)
{
    // The tail is 1.5 s and the loop at least 2.5 s, so one pass folds all of it; only left and
    // right are folded, not the mono sum.
    for (int i = 0; i < end && end + i < c.length; ++i)
    {
        c.left[(std::size_t) i] += c.left[(std::size_t) (end + i)];
        c.right[(std::size_t) i] += c.right[(std::size_t) (end + i)];
    }
}

float normalisingGain (const Canvas& c, int end)
{
    end = std::min (end, c.length);

    // 10 ms windows at half overlap; a rate below 200 Hz still gets windows that move.
    const int window = std::max (1, (int) (0.01 * c.sampleRate));
    const int hop = std::max (1, window / 2);

    std::vector<float> energies;
    for (int start = 0; start + window <= end; start += hop)
    {
        double sum = 0.0;
        for (int i = start; i < start + window; ++i)
        {
            const double mid = ((double) c.left[(std::size_t) i] + c.right[(std::size_t) i]) * 0.5;
            sum += mid * mid;
        }
        energies.push_back ((float) (sum / window));
    }

    // These floors keep silence from dividing by zero: a silent loop passes no gate, falls back to
    // the large fixed level gain and ends clamped at 64.
    float peakEnergy = 1e-12f;
    for (const float e : energies)
        peakEnergy = std::max (peakEnergy, e);

    // Only windows within 20 dB of the loudest count towards the level, so gaps do not.
    double gatedSum = 0.0;
    int gatedCount = 0;
    for (const float e : energies)
        if (e >= 0.01f * peakEnergy)
        {
            gatedSum += e;
            ++gatedCount;
        }

    float peak = 1e-9f;
    for (int i = 0; i < end; ++i)
        peak = std::max ({ peak, std::abs (c.left[(std::size_t) i]), std::abs (c.right[(std::size_t) i]) });

    // A gated mean energy of 0.01 (RMS 0.1) gives a level gain of 1.995, but a peak of 0.6 caps
    // the gain at 1.402, so 1.402 is returned.
    const float levelGain = gatedCount > 0 ? 0.19952624f / std::sqrt ((float) (gatedSum / gatedCount)) : 199526.23f;
    const float gain = std::min (0.84139514f / peak, levelGain); // -1.5 dB peak ceiling, -14 dB level
    return std::clamp (gain, 0.02f, 64.0f);
}

StereoLoop renderClip (int clip, double sampleRate)
{
    StereoLoop loop;
    // Rates beyond any audio interface would overflow the canvas length.
    if (clip < 0 || clip >= kNumClips || ! (sampleRate > 0.0 && sampleRate <= 1.0e6))
    {
        loop.left.assign (1, 0.0f);
        loop.right.assign (1, 0.0f);
        return loop;
    }

    auto canvas = renderCanvas (clip, sampleRate);
    // This uses the same bpm as renderCanvas, so end is the loop's frame count and the rest of the
    // canvas is tail.
    const int end = std::min ((int) (sampleRate * loopLengthFor (kClips[clip].bpm)), canvas.length);
    foldTail (canvas, end);
    const float gain = normalisingGain (canvas, end);

    loop.left.resize ((std::size_t) end);
    loop.right.resize ((std::size_t) end);
    for (int i = 0; i < end; ++i)
    {
        loop.left[(std::size_t) i] = canvas.left[(std::size_t) i] * gain;
        loop.right[(std::size_t) i] = canvas.right[(std::size_t) i] * gain;
    }
    return loop;
}
} // namespace knurl::audition
