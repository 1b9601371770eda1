// The canvas, its noise generator and the drum voices.
#include "Source/audition/Canvas.h"
#include "Source/audition/Voices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace knurl::audition;

namespace
{
constexpr double rate = 48000.0;

// One row of the table that drives the per-voice tests. A hit played into a canvas should leave
// its noise generator exactly extraDraws + (int) (seconds * rate) draws past the seed.
struct VoiceCall
{
    std::string name;
    double seconds; // length of one hit
    int extraDraws; // draws before the samples (the tambourine's jingle offsets)
    std::function<void (Canvas&, double)> play;
};

// The length functions and the voice calls read these same spec objects, so changing a spec moves
// the expected hit length along with it.
const KickSpec clickyKick { 52, 0.28, 3.2, 12, 0.55, 0, 1.3, 0.8 };
const EightSpec clickyEight { 44, 0.95, 0.95, 0.6, 28 };
const SnareSpec ringingSnare { 205, 0.1, 0.8, 0.17, 1.0, 0.9, 1.0, 0.4 };

// Every voice that reads noise, with the length of one hit.
std::vector<VoiceCall> noisyVoices()
{
    // The rows with fixed seconds (clap, tom, shaker and others) must match each voice's own hit
    // length. If one does not, the draw-count and silence-after-end tests fail for that voice.
    return {
        { "kick", kickLength (clickyKick), 0, [] (Canvas& c, double t) { kick (c, t, 0.9, clickyKick); } },
        { "eight08", eight08Length (clickyEight), 0, [] (Canvas& c, double t) { eight08 (c, t, 0.9, clickyEight); } },
        { "snare", snareLength (ringingSnare), 0, [] (Canvas& c, double t) { snare (c, t, 0.9, ringingSnare); } },
        { "clap", 0.42, 0, [] (Canvas& c, double t) { clap (c, t, 0.9, 1.0); } },
        { "hat", hatLength (0.045), 0, [] (Canvas& c, double t) { hat (c, t, 0.9, 0.045, 0.15); } },
        { "cymbal", cymbalLength (0.5), 0, [] (Canvas& c, double t) { cymbal (c, t, 0.9, 0.5, 263, -0.2, 1150); } },
        { "tom", 0.75, 0, [] (Canvas& c, double t) { tom (c, t, 0.9, 190, -0.25); } },
        { "shaker", 0.1, 0, [] (Canvas& c, double t) { shaker (c, t, 0.9, 0.25); } },
        { "conga", 0.5, 0, [] (Canvas& c, double t) { conga (c, t, 0.9, 300, -0.2); } },
        { "tamb", 0.35, 12, [] (Canvas& c, double t) { tamb (c, t, 0.9, 0.3); } },
        { "rim", 0.12, 0, [] (Canvas& c, double t) { rimStroke (c, t, 0.9); } },
    };
}

// Builds the expected noise state for a draw count. A zero-length canvas with the same seed is
// stepped draws times. Example: tamb at 0.35 s gives stateAfter (77, 12 + 16800).
std::uint32_t stateAfter (std::uint32_t seed, int draws)
{
    Canvas c (rate, 0, seed);
    c.skipNoise (draws);
    return c.noiseState;
}
} // namespace

TEST (AuditionCanvas, NoiseIsXorshift32WithinRange)
{
    Canvas zeroSeed (rate, 4, 0);
    EXPECT_EQ (zeroSeed.noiseState, 1u);  // 0 would stay 0 for ever
    EXPECT_EQ (zeroSeed.step(), 270369u); // xorshift32 (13, 17, 5) from 1
    EXPECT_EQ (zeroSeed.step(), 67634689u);

    // Over 100000 draws, noise must stay in -1..1 with a mean within 0.01 of zero, and uniform
    // must stay in 0..1.
    Canvas c (rate, 4, 0x1001);
    double sum = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const float n = c.noise();
        ASSERT_GE (n, -1.0f);
        ASSERT_LE (n, 1.0f);
        sum += n;
        const float u = c.uniform();
        ASSERT_GE (u, 0.0f);
        ASSERT_LE (u, 1.0f);
    }
    EXPECT_NEAR (sum / 100000.0, 0.0, 0.01);
}

TEST (AuditionVoices, SameSeedAndCallsGiveBitIdenticalCanvases)
{
    // Builds the canvas from scratch on each call and returns it by value. Two calls can only
    // match if rendering depends on nothing but the seed and the calls.
    auto render = [] {
        Canvas c (rate, (int) (2.0 * rate), 0x2004);
        for (const auto& voice : noisyVoices())
            voice.play (c, 0.1);
        eight08 (c, 0.3, 0.5, { 41, 1.1, 0.22, 0.6, 28 });
        return c;
    };
    const auto a = render(), b = render();
    EXPECT_EQ (a.noiseState, b.noiseState);
    EXPECT_EQ (a.mono, b.mono);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

// A hit that starts at 0.4 s on a 0.5 s canvas has only 0.1 s of room. It must still draw for its
// whole length, so later hits get the same noise whatever the canvas size.
TEST (AuditionVoices, EveryNoisyHitDrawsOncePerSampleEvenPastTheCanvasEnd)
{
    for (const auto& voice : noisyVoices())
    {
        const int samples = (int) (voice.seconds * rate);
        for (const double start : { 0.0, 0.4 }) // whole, and cut off by the end of a 0.5 s canvas
        {
            Canvas c (rate, (int) (0.5 * rate), 77);
            voice.play (c, start);
            EXPECT_EQ (c.noiseState, stateAfter (77, voice.extraDraws + samples)) << voice.name << " at " << start;
        }
    }
}

// The noise state staying at 1234 after both calls means these specs make neither voice draw any
// noise.
TEST (AuditionVoices, KickWithoutClickOrSubDrawsNoNoise)
{
    Canvas c (rate, (int) rate, 1234);
    kick (c, 0.0, 1.0, { 50, 0.34, 1.4, 30, 0, 0, 1.3, 14 });
    EXPECT_EQ (c.noiseState, 1234u);
    eight08 (c, 0.0, 1.0, { 44, 0.95, 0, 0.6, 28 });
    EXPECT_EQ (c.noiseState, 1234u);
}

// Sweeps 16 frequency and decay pairs. The peak must stay at or below 1 but above 0.5, so the hit
// is really there.
TEST (AuditionVoices, EightOhEightWithoutClickNeverExceedsOne)
{
    for (const double freq : { 30.0, 44.0, 62.0, 120.0 })
        for (const double decay : { 0.05, 0.28, 1.1, 3.0 })
        {
            Canvas c (rate, (int) (4.5 * rate), 1);
            eight08 (c, 0.0, 1.0, { freq, decay, 0.0, 0.6, 28 });
            float peak = 0.0f;
            for (const float s : c.mono)
                peak = std::max (peak, std::abs (s));
            EXPECT_LE (peak, 1.0f) << freq << " Hz, " << decay << " s";
            EXPECT_GT (peak, 0.5f);
        }
}

TEST (AuditionVoices, PanSplitsTheHitBetweenTheSides)
{
    // The pan law under test is left = mono * ((1 - pan) * 0.5 + 0.5) and right = mono * ((pan +
    // 1) * 0.5 + 0.5). At pan 0.3 that gives 0.85 and 1.15, and at pan 0 both sides equal mono.
    for (const double pan : { 0.0, 0.3, -0.25 })
    {
        Canvas c (rate, (int) rate, 5);
        tom (c, 0.01, 1.0, 190, pan);
        double energy = 0.0;
        for (int i = 0; i < c.length; ++i)
        {
            const double m = c.mono[(size_t) i];
            EXPECT_NEAR (c.left[(size_t) i], m * ((1.0 - pan) * 0.5 + 0.5), 1e-6) << pan;
            EXPECT_NEAR (c.right[(size_t) i], m * ((pan + 1.0) * 0.5 + 0.5), 1e-6) << pan;
            if (pan == 0.0)
                ASSERT_EQ (c.left[(size_t) i], c.right[(size_t) i]);
            energy += m * m;
        }
        EXPECT_GT (energy, 1.0);
    }

    Canvas c (rate, (int) rate, 5);
    // The hat's last argument pans it the same way, so sample 300 (6.25 ms in) must show the 0.85
    // and 1.15 ratios.
    hat (c, 0.0, 1.0, 0.1, 0.3);
    const int i = 300;
    ASSERT_NE (c.mono[i], 0.0f);
    EXPECT_NEAR (c.left[i] / c.mono[i], 0.85, 1e-6);
    EXPECT_NEAR (c.right[i] / c.mono[i], 1.15, 1e-6);
}

TEST (AuditionVoices, AHitStartsOnItsSampleAndLastsItsLength)
{
    for (const auto& voice : noisyVoices())
    {
        Canvas c (rate, (int) (4.0 * rate), 9);
        const double time = 0.25;
        voice.play (c, time);
        // At 0.25 s the hit starts at sample 12000. Everything before that, and everything from
        // start + seconds * rate on, must be exactly zero. The first 960 samples (20 ms) must
        // reach above 0.01.
        const int start = (int) (time * rate), end = start + (int) (voice.seconds * rate);

        for (int i = 0; i < start; ++i)
            ASSERT_EQ (c.mono[(size_t) i], 0.0f) << voice.name << " before its start, at " << i;
        for (int i = end; i < c.length; ++i)
            ASSERT_EQ (c.mono[(size_t) i], 0.0f) << voice.name << " after its end, at " << i;
        float early = 0.0f;
        for (int i = start; i < start + (int) (0.02 * rate); ++i)
            early = std::max (early, std::abs (c.mono[(size_t) i]));
        EXPECT_GT (early, 0.01f) << voice.name;
    }
}

TEST (AuditionVoices, HitsOutsideTheCanvasAreDroppedSilently)
{
    // A canvas of length 0 receives no samples, but the kick still advances the noise by its full
    // length.
    Canvas empty (rate, 0, 3);
    kick (empty, 0.0, 1.0, clickyKick); // nothing to write to
    EXPECT_EQ (empty.noiseState, stateAfter (3, (int) (kickLength (clickyKick) * rate)));

    Canvas c (rate, 1000, 3);
    snare (c, 10.0, 1.0, ringingSnare); // wholly beyond the end
    for (const float s : c.mono)
        ASSERT_EQ (s, 0.0f);

    Canvas early (rate, 4800, 3);
    // The clip's 0.05 s before index 0 is 2400 samples. So early[i] must equal whole[i + 2400]
    // over the 2400 samples both canvases hold.
    clap (early, -0.05, 1.0, 1.0); // starts before the canvas: only the part from index 0 lands
    Canvas whole (rate, 48000, 3);
    clap (whole, 0.0, 1.0, 1.0);
    for (int i = 0; i < 2400; ++i)
        ASSERT_EQ (early.mono[(size_t) i], whole.mono[(size_t) i + 2400]) << i;
}
