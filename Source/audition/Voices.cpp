/*
 * Renders single drum hits into a canvas, one sample at a time. Each voice builds fresh filters,
 * Decay envelopes and Sine oscillators, works out a fixed hit length, and hands play a closure
 * that play calls once per sample from the hit's start and adds to the canvas, panned or centred.
 * Most closures pull one noise value from the canvas per sample. When a hit runs past the canvas
 * end, play skips the draws of the samples it cut off, so the generator advances by the same
 * amount however much of the hit fits.
 */
#include "Voices.h"

#include "Filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace knurl::audition
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    enum class Noise
    {
        none,
        drawn
    };

    /** Runs one hit of the given length through voice(t) and adds what lands in the canvas.
    Samples past the canvas's end are not computed, but their noise draws are still
    consumed, so every later hit reads the generator exactly where it would otherwise. */
    template <typename Voice>
    void play (Canvas& c, double time, double seconds, Noise noise, const double* pan, Voice&& voice)
    {
        // Truncated to whole samples: 0.42 s at 48000 Hz gives 20160 samples.
        const int count = (int) (seconds * c.sampleRate);
        if (count <= 0)
            return;
        const int start = (int) (time * c.sampleRate);
        // With a canvas of 96000 samples, a start at 90000 and a count of 20160, 6000 samples are
        // computed and the other 14160 draws are skipped; a start at or past the end computes
        // none.
        const int computed = std::clamp (c.length - start, 0, count);

        for (int i = 0; i < computed; ++i)
        {
            // t counts from the hit's own start, so attackRamp and squares see 0 at the first
            // sample.
            const double s = voice ((double) i / c.sampleRate);
            if (pan != nullptr)
                c.addPanned (start + i, s, *pan);
            else
                c.add (start + i, s);
        }
        // Voices that play with Noise::none draw nothing per sample, so they have nothing to skip.
        if (noise == Noise::drawn)
            c.skipNoise (count - computed);
    }

    /** env (t, decay) one sample at a time from t = start: one multiplication a sample instead
    of an exponential, the same curve to within rounding. It stops at 1e-30, far below
    anything a float canvas can hold, so it never runs on into slow denormals. */
    class Decay
    {
    public:
        // Over decay seconds the value is multiplied by exp (-6.907755), about 1/1000.
        Decay (double decay, double sampleRate, double start = 0.0)
            : value (env (start, decay)), factor (std::exp (-6.907755 / (decay * sampleRate)))
        {
        }

        double next() noexcept
        {
            const double v = value;
            // Once the value is at or below 1e-30 it becomes 0 and stays there, since 0 times
            // factor is 0.
            value = value > 1e-30 ? value * factor : 0.0;
            return v;
        }

    private:
        double value, factor;
    };

    /** An envelope that begins at an offset into the hit: 0 before it, then env (t - offset). */
    class DelayedDecay
    {
    public:
        DelayedDecay (double offsetSeconds, double decaySeconds) : offset (offsetSeconds), decay (decaySeconds) {}

        // t is the hit's time in seconds; the curve is built on the first call at or past offset.
        double next (double t, double sampleRate) noexcept
        {
            if (t < offset)
                return 0.0;
            if (! started)
            {
                // Starting the curve at t - offset rather than 0 lines the envelope up with an
                // offset that falls between samples.
                curve = Decay (decay, sampleRate, t - offset);
                started = true;
            }
            return curve.next();
        }

    private:
        double offset, decay;
        bool started = false;
        Decay curve { 1.0, 1.0 };
    };

    /** sin (2π f t) one sample at a time, by rotating a unit phasor. */
    class Sine
    {
    public:
        Sine (double frequency, double sampleRate)
            : stepSin (std::sin (twoPi * frequency / sampleRate)), stepCos (std::cos (twoPi * frequency / sampleRate))
        {
        }

        // s and c hold the sine and cosine of the current phase, which starts at 0; each call
        // rotates them by 2π f / sampleRate.
        double next() noexcept
        {
            const double v = s;
            // The new sine is kept aside so that the cosine update still reads the old sine.
            const double nextS = s * stepCos + c * stepSin;
            c = c * stepCos - s * stepSin;
            s = nextS;
            return v;
        }

    private:
        double stepSin, stepCos, s = 0.0, c = 1.0;
    };

    /** Sum of six square waves of ±0.16: the metallic core of hats and cymbals. */
    double squares (const double (&frequencies)[6], double t)
    {
        double sum = 0.0;
        for (const double f : frequencies)
        {
            const double cycles = f * t;
            // The fractional part of the cycle count picks the half: the first half gives +0.16
            // and the second −0.16, so six waves sum to at most ±0.96.
            sum += cycles - std::floor (cycles) < 0.5 ? 0.16 : -0.16;
        }
        return sum;
    }
} // namespace

// A decay of 0.5 gives 1.0 s; a decay of 2 would give 3.4 s and is capped at 2.4.
double kickLength (const KickSpec& k) { return std::min (2.4, 1.6 * k.decay + 0.2); }
double eight08Length (const EightSpec& e) { return std::min (3.0, 1.4 * e.decay + 0.1); }

double snareLength (const SnareSpec& n)
{
    // Any ring extends the shortest length. Without ring and with a noiseDecay of 0.2, the length
    // is 1.6 × 0.25 + 0.1 = 0.5 s.
    const double r = n.ring > 0.0 ? 0.7 : 0.25;
    return std::min (2.0, 1.6 * std::max (n.noiseDecay, r) + 0.1);
}

double hatLength (double decay) { return std::min (1.2, 1.5 * decay + 0.02); }
double cymbalLength (double decay) { return std::min (3.0, 1.3 * decay + 0.05); }

void kick (Canvas& c, double time, double gain, const KickSpec& k)
{
    const double rate = c.sampleRate;
    auto click = filters::highPass (rate, 2000.0, 1.6);
    // With a pitchAmount of 3, the frequency starts at four times freq and falls toward freq.
    Decay pitch (k.pitchMs * 0.001 * 6.907755, rate); // exp (-t / pitch time)
    // The 0.0001 floors keep the Decay factor finite when decay is 0. The sub fades 3.5 times
    // slower than the body.
    Decay body (std::max (k.decay, 0.0001), rate), sub (std::max (3.5 * k.decay, 0.0001), rate), clickEnv (0.004, rate);
    Sine subTone (1.18 * k.freq, rate);
    const double attack = std::max (k.attackMs * 0.001, 0.00001);
    // Dividing by tanh (drive) maps a full-scale x of 1 back to 1, whatever the drive.
    const double saturation = std::tanh (k.drive);
    double phase = 0.0;

    play (c, time, kickLength (k), k.click > 0.0 ? Noise::drawn : Noise::none, nullptr, [&] (double t) {
        // The phase sums the instantaneous frequency, so the sweep stays continuous instead of
        // jumping as the pitch falls.
        phase += (pitch.next() * k.pitchAmount + 1.0) * k.freq * twoPi / rate;
        double x = std::sin (phase) * body.next() * attackRamp (t, attack);
        if (k.sub > 0.0)
            x += sub.next() * subTone.next() * k.sub * 0.5;
        double s = std::tanh (x * k.drive) / saturation;
        // Noise is drawn only under the same click > 0 test that chose Noise::drawn above; if the
        // two disagreed, later hits would read the generator out of step.
        if (k.click > 0.0)
            s += clickEnv.next() * click.process (c.noise()) * k.click * 0.7;
        return s * gain;
    });
}

void eight08 (Canvas& c, double time, double gain, const EightSpec& e)
{
    const double rate = c.sampleRate;
    auto click = filters::highPass (rate, 1400.0, 1.4);
    Decay pitch (e.pitchMs * 0.001 * 6.907755, rate), body (std::max (e.decay, 0.0001), rate), clickEnv (0.0035, rate);
    // The drive is fixed at 1.15 and normalised the same way as the kick's.
    const double saturation = std::tanh (1.15);
    double phase = 0.0;

    play (c, time, eight08Length (e), e.click > 0.0 ? Noise::drawn : Noise::none, nullptr, [&] (double t) {
        phase += (pitch.next() * e.pitchAmount + 1.0) * e.freq * twoPi / rate;
        double s = std::tanh (body.next() * std::sin (phase) * attackRamp (t, 0.0015) * 1.15) / saturation;
        if (e.click > 0.0)
            s += clickEnv.next() * click.process (c.noise()) * e.click;
        return s * gain;
    });
}

void snare (Canvas& c, double time, double gain, const SnareSpec& n)
{
    const double rate = c.sampleRate;
    // The band sits at brightness × 3200 Hz, with a floor of 10 Hz: a brightness of 0.5 puts it at
    // 1600 Hz.
    auto band = filters::bandPass (rate, std::max (n.brightness * 3200.0, 10.0), 1.0);
    auto highPass = filters::highPass (rate, 900.0, 1.4);
    Decay overtoneEnv (std::max (0.8 * n.toneDecay, 0.0001), rate), toneEnv (std::max (n.toneDecay, 0.0001), rate);
    Decay ringEnv (0.55, rate), noiseEnv (std::max (n.noiseDecay, 0.0001), rate);
    Sine overtone (1.58 * n.toneFreq, rate), tone (n.toneFreq, rate), ring (2.1 * n.toneFreq, rate);
    const double attack = std::max (n.attackMs * 0.001, 0.00001);

    play (c, time, snareLength (n), Noise::drawn, nullptr, [&] (double t) {
        double q = overtoneEnv.next() * overtone.next() * n.toneLevel * 0.4 + toneEnv.next() * tone.next() * n.toneLevel * 0.7;
        if (n.ring > 0.0)
            q += ringEnv.next() * ring.next() * n.ring * 0.35;
        const double rattle = highPass.process (band.process (c.noise())) * noiseEnv.next() * n.noiseLevel * 0.9;
        // The attack ramp shapes the sum of tone and rattle together.
        return (rattle + q) * gain * attackRamp (t, attack);
    });
}

void clap (Canvas& c, double time, double gain, double spread)
{
    const double rate = c.sampleRate;
    auto band = filters::bandPass (rate, 1500.0, 1.1);
    auto highPass = filters::highPass (rate, 700.0, 1.4);
    // The bursts start at 0, 9, 19 and 30 ms times spread: a spread of 1.5 gives 0, 13.5, 28.5 and
    // 45 ms.
    DelayedDecay bursts[4] = { { 0.0, 0.006 }, { 0.009 * spread, 0.006 }, { 0.019 * spread, 0.006 }, { 0.03 * spread, 0.006 } };
    Decay tail (0.11, rate);

    play (c, time, 0.42, Noise::drawn, nullptr, [&] (double t) {
        double b = 0.0;
        for (auto& burst : bursts)
            b += burst.next (t, rate);
        const double f = highPass.process (band.process (c.noise()));
        // All four bursts and the half-level tail shape one stream of filtered noise.
        return f * (tail.next() * 0.5 + b) * gain * 0.5;
    });
}

void hat (Canvas& c, double time, double gain, double decay, double pan)
{
    static constexpr double frequencies[6] = { 317.0, 390.2904, 425.414, 524.0644, 610.6688, 792.5 };
    const double rate = c.sampleRate;
    // second is copied from a freshly built filter, so both stages share one design and start from
    // rest; in cascade they give a steeper slope at 7.2 kHz.
    auto first = filters::highPass (rate, 7200.0, 1.4), second = first;
    Decay level (std::max (decay, 0.0001), rate);

    play (c, time, hatLength (decay), Noise::drawn, &pan, [&] (double t) {
        const double x = squares (frequencies, t) + c.noise() * 0.35;
        return second.process (first.process (x)) * level.next() * gain * 0.8;
    });
}

void cymbal (Canvas& c, double time, double gain, double decay, double f0, double pan, double bell)
{
    // The partials are fixed ratios of f0: an f0 of 400 Hz gives 400, 536.8, 492.48, 661.28,
    // 770.56 and 1000 Hz.
    const double frequencies[6] = { f0, f0 * 1.342, f0 * 1.2312, f0 * 1.6532, f0 * 1.9264, f0 * 2.5 };
    const double rate = c.sampleRate;
    auto highPass = filters::highPass (rate, 2600.0, 1.2);
    Decay level (std::max (decay, 0.0001), rate), bellEnv (0.12, rate);
    Sine bellTone (bell, rate);

    play (c, time, cymbalLength (decay), Noise::drawn, &pan, [&] (double t) {
        const double x = squares (frequencies, t) * 0.8 + c.noise() * 0.5;
        double s = highPass.process (x) * level.next();
        // The bell tone is added only when bell is above 0.
        if (bell > 0.0)
            s += bellEnv.next() * bellTone.next() * 0.25;
        return s * gain * 0.55 * attackRamp (t, 0.003);
    });
}

void tom (Canvas& c, double time, double gain, double frequency, double pan)
{
    const double rate = c.sampleRate;
    auto band = filters::bandPass (rate, 1200.0, 1.4);
    // The pitch envelope's time constant is 50 ms, set the same way as the kick's pitchMs.
    Decay pitch (0.05 * 6.907755, rate), body (0.42, rate), stickEnv (0.008, rate);
    double phase = 0.0;

    play (c, time, 0.75, Noise::drawn, &pan, [&] (double t) {
        // The pitch falls from 1.9 f toward f.
        phase += (pitch.next() * 0.9 + 1.0) * frequency * twoPi / rate;
        const double tone = std::sin (phase) * body.next() * attackRamp (t, 0.001);
        const double stick = band.process (c.noise()) * stickEnv.next() * 0.3;
        return (tone + stick) * gain;
    });
}

void shaker (Canvas& c, double time, double gain, double pan)
{
    auto band = filters::bandPass (c.sampleRate, 7000.0, 1.0);
    Decay level (0.035, c.sampleRate);
    play (c, time, 0.1, Noise::drawn, &pan, [&] (double t) { return band.process (c.noise()) * level.next() * attackRamp (t, 0.012) * gain * 0.8; });
}

void conga (Canvas& c, double time, double gain, double frequency, double pan)
{
    const double rate = c.sampleRate;
    auto band = filters::bandPass (rate, 2200.0, 1.4);
    Decay slapEnv (0.02, rate), overtoneEnv (0.09, rate), toneEnv (0.3, rate);
    // The overtone sits at 2.4 times the tone, fades in 0.09 s against the tone's 0.3 s, and gets
    // no attack ramp.
    Sine overtone (2.4 * frequency, rate), tone (frequency, rate);
    play (c, time, 0.5, Noise::drawn, &pan, [&] (double t) {
        const double slap = band.process (c.noise()) * slapEnv.next() * 0.45;
        const double body = overtone.next() * overtoneEnv.next() * 0.3 + tone.next() * toneEnv.next() * attackRamp (t, 0.001);
        return (slap + body) * gain * 0.9;
    });
}

void tamb (Canvas& c, double time, double gain, double pan)
{
    // The jingles land a little apart; their offsets come from the same generator as the noise.
    std::vector<DelayedDecay> jingles;
    jingles.reserve (12);
    // Twelve uniform draws are made before play starts, so they come ahead of this hit's
    // per-sample noise in the generator's order.
    for (int i = 0; i < 12; ++i)
        jingles.emplace_back ((double) c.uniform() * 0.006, 0.02);

    auto highPass = filters::highPass (c.sampleRate, 6000.0, 1.4);
    Decay shell (0.13, c.sampleRate);
    play (c, time, 0.35, Noise::drawn, &pan, [&] (double t) {
        double j = 0.0;
        for (auto& jingle : jingles)
            j += jingle.next (t, c.sampleRate);
        // Dividing by 12 averages the jingles.
        return highPass.process (c.noise()) * (shell.next() * 0.25 + j / 12.0) * gain * 1.1;
    });
}

void rimStroke (Canvas& c, double time, double gain)
{
    auto band = filters::bandPass (c.sampleRate, 2400.0, 1.2);
    Decay knockEnv (0.03, c.sampleRate), noiseEnv (0.012, c.sampleRate);
    Sine knock (780.0, c.sampleRate);
    // Unlike the other voices here, the knock is not panned.
    play (c, time, 0.12, Noise::drawn, nullptr, [&] (double) { return (knock.next() * knockEnv.next() * 0.35 + band.process (c.noise()) * noiseEnv.next() * 1.2) * gain; });
}
} // namespace knurl::audition
