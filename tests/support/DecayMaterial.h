#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

/** Stereo test material for the Mojo stages, framework-free: drums, and the low
    sounds where a decaying low band rings longest and shows every step. */
namespace decaymaterial
{
struct Stereo
{
    std::vector<float> left, right;
};

constexpr double pi = 3.14159265358979323846;

struct Noise
{
    std::uint32_t state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }
};

/** Kicks, snares and toms at uneven levels and spacings, now and then a quick
    roll, and two stretches of digital silence; left and right differ a little. */
inline Stereo drums (double rate, double seconds)
{
    const size_t length = (size_t) (seconds * rate);
    Stereo s { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
    Noise noise { 17 };
    size_t at = 0;
    for (int hit = 0; at < length; ++hit)
    {
        const int kind = hit % 5 == 3 ? 2 : hit % 2; // kick, snare, now and then a tom
        const double level = 0.25 + 0.7 * std::abs (noise.next());
        const double f0 = kind == 0 ? 52.0 : (kind == 1 ? 190.0 : 120.0);
        const double fall = kind == 0 ? 9.0 : (kind == 1 ? 22.0 : 12.0);
        const size_t span = std::min (length - at, (size_t) (rate * 0.6));
        for (size_t i = 0; i < span; ++i)
        {
            const double t = (double) i / rate;
            const double body = std::sin (2.0 * pi * (f0 * t + 30.0 * (1.0 - std::exp (-40.0 * t)) / 40.0)) * std::exp (-fall * t);
            const double burst = noise.next() * std::exp (-(kind == 1 ? 30.0 : 120.0) * t) * (kind == 1 ? 0.8 : 0.3);
            const double spread = 0.05 * noise.next() * std::exp (-25.0 * t);
            s.left[at + i] += (float) (level * (body + burst) + spread);
            s.right[at + i] += (float) (level * (0.9 * body + burst) - spread);
        }
        at += (size_t) (rate * (hit % 7 == 6 ? 0.06 : 0.2 + 0.1 * (hit % 3)));
    }
    for (const double from : { 0.2, 0.55 })
        for (size_t i = (size_t) (from * seconds * rate); i < std::min (length, (size_t) ((from * seconds + 0.45) * rate)); ++i)
            s.left[i] = s.right[i] = 0.0f;
    return s;
}

/** Bare 60 Hz hits, each decaying over about 150 ms into digital silence, at
    uneven levels: nothing masks the low band's ringing as the gain returns. */
inline Stereo bareLowHits (double rate, double seconds)
{
    const size_t length = (size_t) (seconds * rate), spacing = (size_t) (0.7 * rate);
    Stereo s { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
    const double levels[] { 0.8, 0.35, 0.6, 0.15 };
    for (size_t at = 0, hit = 0; at < length; at += spacing, ++hit)
        for (size_t i = 0; i < std::min (spacing, length - at); ++i)
        {
            const double t = (double) i / rate;
            const double x = levels[hit % 4] * std::exp (-t / 0.05) * std::sin (2.0 * pi * 60.0 * t);
            s.left[at + i] = (float) x;
            s.right[at + i] = (float) (0.9 * x);
        }
    return s;
}

/** A held 60 Hz tone: every period's peak nearly equals the last, so the peak
    holds decide on values that differ only by rounding. */
inline Stereo heldLowTone (double rate, double seconds)
{
    const size_t length = (size_t) (seconds * rate);
    Stereo s { std::vector<float> (length), std::vector<float> (length) };
    for (size_t i = 0; i < length; ++i)
    {
        const double x = 0.5 * std::sin (2.0 * pi * 60.0 * (double) i / rate);
        s.left[i] = (float) x;
        s.right[i] = (float) x;
    }
    return s;
}

/** A logarithmic sine sweep from 20 Hz to 4 kHz, left and right a little apart. */
inline Stereo sineSweep (double rate, double seconds)
{
    const size_t length = (size_t) (seconds * rate);
    Stereo s { std::vector<float> (length), std::vector<float> (length) };
    const double k = std::log (4000.0 / 20.0) / seconds;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        const double phase = 2.0 * pi * 20.0 * (std::exp (k * t) - 1.0) / k;
        s.left[i] = (float) (0.4 * std::sin (phase));
        s.right[i] = (float) (0.4 * std::sin (phase + 0.3));
    }
    return s;
}
} // namespace decaymaterial
