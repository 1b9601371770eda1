// The loop builder: tempo and steps, hit placement, the room, the fold and the loudness.
#include "Source/audition/Clips.h"
#include "Source/audition/LoopRender.h"
#include "Source/audition/Room.h"
#include "Source/audition/Score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace knurl::audition;

namespace
{
// The sample rate for every canvas and render here, apart from the 44.1 kHz case.
constexpr double rate = 48000.0;

// One call of placeHits' callback: the step index, its time in seconds and its velocity.
struct Hit
{
    int step;
    double time;
    float velocity;
};

// Gathers the hits in the order placeHits reports them. The canvas is passed in because placement
// draws its random numbers from the canvas's noise state, which several tests then compare against
// a fresh canvas.
std::vector<Hit> hitsOf (Canvas& c, const Groove& groove, const char* pattern)
{
    std::vector<Hit> hits;
    placeHits (c, groove, pattern, [&] (int n, double time, float velocity) { hits.push_back ({ n, time, velocity }); });
    return hits;
}

// Returns the first clip whose tempo equals bpm exactly, or -1 when none matches. Because the
// comparison is exact, a case's tempo must equal the table's value bit for bit.
int clipWithTempo (double bpm)
{
    for (int i = 0; i < kNumClips; ++i)
        if (kClips[i].bpm == bpm)
            return i;
    return -1;
}

// The largest absolute sample over both channels across all of the loop's frames.
float peakOf (const StereoLoop& loop)
{
    float peak = 0.0f;
    for (int i = 0; i < loop.frames(); ++i)
        peak = std::max ({ peak, std::abs (loop.left[(size_t) i]), std::abs (loop.right[(size_t) i]) });
    return peak;
}

// Copies a rendered loop into a canvas of the same length, so that normalisingGain can measure the
// result a second time.
Canvas canvasOf (const StereoLoop& loop)
{
    Canvas c (rate, loop.frames(), 1);
    c.left = loop.left;
    c.right = loop.right;
    return c;
}
} // namespace

TEST (AuditionClips, TableHasFortyClipsSinglesFirst)
{
    EXPECT_STREQ (kClips[0].name, "Kick Tight");
    EXPECT_STREQ (kClips[20].name, "Trap Bus");
    EXPECT_STREQ (kClips[39].name, "Drum Bus Weak");
    EXPECT_STREQ (kClips[25].name, "R&B Bus");
    for (int i = 0; i < kNumClips; ++i)
    {
        // Seeds run 0x1001 + i for clips 0 to 19 and 0x2001 + (i − 20) for clips 20 to 39. For
        // example, clip 20 gets 0x2001 and clip 39 gets 0x2014.
        EXPECT_EQ (kClips[i].seed, (i < 20 ? 0x1001u : 0x2001u - 20u) + (std::uint32_t) i) << i;
        // The first twenty scores are single drums and the last twenty are kits.
        EXPECT_EQ (scoreFor (i).kit, i >= 20) << i;
        EXPECT_FALSE (scoreFor (i).tracks.empty()) << i;
        for (const auto& track : scoreFor (i).tracks)
        {
            const auto length = std::strlen (track.pattern);
            EXPECT_TRUE (length == 4 || length == 8 || length == 16) << i << " " << track.pattern;
        }
    }
}

TEST (AuditionLoops, LengthsAndStepsOfTheTempos)
{
    const struct
    {
        double bpm, seconds;
        int steps;
    } cases[] = { { 70, 3.4286, 16 }, { 88, 2.7273, 16 }, { 100, 4.8, 32 }, { 140, 3.4286, 32 }, { 96, 5.0, 32 }, { 128, 3.75, 32 }, { 75, 3.2, 16 }, { 90, 5.3333, 32 } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (loopLengthFor (c.bpm), c.seconds, 0.0001) << c.bpm;
        const int clip = clipWithTempo (c.bpm);
        ASSERT_GE (clip, 0) << c.bpm;
        Canvas canvas (rate, 1, 1);
        // A one-character pattern repeats over every step, so its hit count is the loop's step
        // count.
        EXPECT_EQ ((int) hitsOf (canvas, grooveFor (clip, loopLengthFor (c.bpm)), "9").size(), c.steps) << c.bpm;
    }

    // Every clip of the table plays exactly 16 steps a bar, none on the loop's end.
    for (int clip = 0; clip < kNumClips; ++clip)
    {
        const double loop = loopLengthFor (kClips[clip].bpm);
        const double bars = loop / (240.0 / kClips[clip].bpm);
        Canvas canvas (rate, 1, 1);
        // Sixteen steps a bar, rounded, must equal the hit count, and the bar count must itself be
        // whole.
        EXPECT_EQ ((int) hitsOf (canvas, grooveFor (clip, loop), "9").size(), (int) std::lround (16 * bars)) << clip;
        EXPECT_NEAR (bars, std::round (bars), 1e-9) << clip;
    }

    EXPECT_NEAR (loopLengthFor (500), 2.5, 1e-12); // four 0.48 s bars would be too short
    EXPECT_NEAR (loopLengthFor (40), 6.0, 1e-12);  // one 6 s bar stays whole
    EXPECT_NEAR (loopLengthFor (30), 6.0, 1e-12);  // one 8 s bar is cut to 6 s
}

TEST (AuditionLoops, KickTightPlaysEightHitsOnTheBeatWithOneDrawEach)
{
    const auto& score = scoreFor (0);
    ASSERT_EQ (score.tracks.size(), 1u);
    Canvas c (rate, 1, kClips[0].seed);
    // At 100 bpm the loop is 4.8 s with 32 steps of 0.15 s, so hits on every fourth step fall 0.6
    // s apart.
    const auto groove = grooveFor (0, loopLengthFor (100));
    const auto hits = hitsOf (c, groove, score.tracks[0].pattern);

    ASSERT_EQ (hits.size(), 8u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (hits[(size_t) i].step, 4 * i);
        EXPECT_EQ (hits[(size_t) i].time, 4 * i * 0.15); // exactly on the grid, no swing or jitter
        // The velocity lies between 92% and 100% of 8/9.
        EXPECT_GE (hits[(size_t) i].velocity, 8.0f / 9.0f * 0.92f);
        EXPECT_LE (hits[(size_t) i].velocity, 8.0f / 9.0f);
    }
    Canvas expected (rate, 1, kClips[0].seed);
    // A fresh canvas advanced by eight draws must match, so this single-drum clip draws exactly
    // once per hit.
    expected.skipNoise (8);
    EXPECT_EQ (c.noiseState, expected.noiseState);
}

TEST (AuditionLoops, TrapBusEightOhEightRepeatsItsEightStepPattern)
{
    const auto& track = scoreFor (20).tracks[2];
    ASSERT_EQ (track.voice, Voice::eight08);
    Canvas c (rate, 1, kClips[20].seed);
    // At 140 bpm the loop has 32 steps. An eight-step pattern hitting its first step lands on
    // steps 0, 8, 16 and 24.
    const auto hits = hitsOf (c, grooveFor (20, loopLengthFor (140)), track.pattern);
    ASSERT_EQ (hits.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (hits[(size_t) i].step, 8 * i);

    Canvas expected (rate, 1, kClips[20].seed);
    // Four kit hits at two draws each gives eight draws.
    expected.skipNoise (8); // kits draw timing, then velocity
    EXPECT_EQ (c.noiseState, expected.noiseState);
}

TEST (AuditionLoops, KitTimingSwingsOddStepsJittersAndNeverStartsBeforeZero)
{
    // The step length is 0.125 s and the loop 2.0 s, so "99" fills 16 steps. The checks below
    // allow 0.03 s of swing on odd steps and up to 6 ms of deviation either way.
    const Groove groove { 0.125, 2.0, true, 6.0, 0.03 };
    int clampedToZero = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        Canvas c (rate, 1, seed);
        const auto hits = hitsOf (c, groove, "99");
        ASSERT_EQ (hits.size(), 16u);
        for (const auto& h : hits)
        {
            ASSERT_GE (h.time, 0.0);
            const double nominal = h.step * 0.125 + (h.step % 2 == 1 ? 0.03 : 0.0);
            ASSERT_LE (std::abs (h.time - nominal), 0.006 + 1e-9) << h.step;
        }
        // The first hit is nominally at 0 s, so any early jitter is clamped to exactly 0. About
        // half of the 200 seeds should land there, hence the window of 50 to 150.
        clampedToZero += hits[0].time == 0.0 ? 1 : 0;
    }
    EXPECT_GT (clampedToZero, 50); // about half of the first hits jitter early and start at 0 s
    EXPECT_LT (clampedToZero, 150);
}

TEST (AuditionLoops, RestsDrawNothingAndZeroIsARest)
{
    Canvas c (rate, 1, 42);
    // In "-0-5", both '-' and '0' are rests. Repeated over 16 steps, the pattern hits steps 3, 7,
    // 11 and 15 with a velocity band for 5, and as a kit it draws twice per hit.
    const auto hits = hitsOf (c, { 0.125, 2.0, true, 1.0, 0.0 }, "-0-5");
    ASSERT_EQ (hits.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (hits[(size_t) i].step, 4 * i + 3);
        EXPECT_GE (hits[(size_t) i].velocity, 5.0f / 9.0f * 0.92f);
        EXPECT_LE (hits[(size_t) i].velocity, 5.0f / 9.0f);
    }
    Canvas expected (rate, 1, 42);
    expected.skipNoise (8);
    EXPECT_EQ (c.noiseState, expected.noiseState);

    Canvas none (rate, 1, 42);
    // A zero-length loop has no steps, so the noise state stays at its seed of 42.
    EXPECT_TRUE (hitsOf (none, { 0.125, 0.0, true, 1.0, 0.0 }, "9999").empty()); // a loop of no length
    EXPECT_EQ (none.noiseState, 42u);
}

TEST (AuditionRoom, WetZeroLeavesTheCanvasAlone)
{
    Canvas c (rate, (int) rate, 1);
    for (int i = 0; i < 2000; ++i)
        c.mono[(size_t) i * 20] = c.left[(size_t) i * 20] = c.right[(size_t) i * 20] = 0.5f;
    const auto before = c;
    // A wet of zero and a negative wet must both leave every buffer unchanged, bit for bit.
    for (const float wet : { 0.0f, -0.5f })
    {
        applyRoom (c, { 1.5, 3400, 0.02, 1.0f }, wet);
        EXPECT_EQ (c.left, before.left);
        EXPECT_EQ (c.right, before.right);
        EXPECT_EQ (c.mono, before.mono);
    }
}

TEST (AuditionRoom, EarlyReflectionsSpreadByWidthAndTheLateTailDecays)
{
    // The late tail can first answer 10 ms of pre-delay plus the shortest feedback line after the
    // impulse. Until then the output holds only early reflections.
    const int predelay = (int) (0.01 * rate);
    const int firstLate = predelay + (int) (0.0237 * rate); // the shortest feedback line answers here

    auto impulseThrough = [] (float width) {
        Canvas c (rate, (int) (3.0 * rate), 1);
        c.mono[0] = 1.0f;
        applyRoom (c, { 0.55, 4200, 0.01, width }, 1.0f);
        EXPECT_EQ (c.mono[0], 1.0f);
        EXPECT_EQ (c.mono[1], 0.0f); // the room listens to mono and never writes it
        return c;
    };

    const auto narrow = impulseThrough (0.0f);
    for (int j = 0; j < firstLate; ++j)
        ASSERT_EQ (narrow.left[(size_t) j], narrow.right[(size_t) j]) << j;
    // Tap times are the 7 ms and 11 ms reflections plus the 10 ms pre-delay, that is 17 ms and 21
    // ms after the impulse.
    const int tap1 = (int) ((0.007 + 0.01) * rate), tap2 = (int) ((0.011 + 0.01) * rate);
    // At width 0 each side gets 0.6 of the tap. At width 1 the near side gets 1 and the far side
    // 0.2, and 0.6 is the mean of those two.
    EXPECT_FLOAT_EQ (narrow.left[(size_t) tap1], 0.62f * 0.6f);

    const auto wide = impulseThrough (1.0f);
    EXPECT_FLOAT_EQ (wide.left[(size_t) tap1], 0.62f); // odd taps lean left
    EXPECT_FLOAT_EQ (wide.right[(size_t) tap1], 0.62f * 0.2f);
    EXPECT_FLOAT_EQ (wide.right[(size_t) tap2], 0.4f); // even taps lean right
    EXPECT_FLOAT_EQ (wide.left[(size_t) tap2], 0.4f * 0.2f);
    // Nothing arrives on the sample before the tap.
    EXPECT_EQ (wide.left[(size_t) tap1 - 1], 0.0f);

    auto energy = [&] (int from, int to) {
        double e = 0.0;
        for (int j = from; j < to; ++j)
            e += (double) wide.left[(size_t) j] * wide.left[(size_t) j] + (double) wide.right[(size_t) j] * wide.right[(size_t) j];
        return e;
    };
    const int tenth = (int) (0.1 * rate);
    EXPECT_GT (energy (firstLate, firstLate + tenth), 0.0);
    // 0.55 s of decay: a tenth of a second half a second later is more than 30 dB down.
    EXPECT_LT (energy (firstLate + 5 * tenth, firstLate + 6 * tenth), energy (firstLate, firstLate + tenth) * 1e-3);
}

TEST (AuditionNormalise, SilenceGetsTheLargestGainAndStaysSilent)
{
    Canvas silent (rate, (int) (6.5 * rate), 1);
    const int end = (int) (5.0 * rate);
    // Silence gets the ceiling gain of 64, and folding its tail keeps every sample at zero.
    EXPECT_EQ (normalisingGain (silent, end), 64.0f);
    foldTail (silent, end);
    for (const float s : silent.left)
        ASSERT_EQ (s, 0.0f);
}

TEST (AuditionNormalise, LevelTermPeakTermAndGate)
{
    const int end = (int) (2.0 * rate);
    auto sine = [&] (float amplitude, int from, int to, Canvas& c) {
        for (int i = from; i < to; ++i)
            c.left[(size_t) i] = c.right[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * 1000.0 * i / rate);
    };

    // A steady tone is brought to -14 dB mean power: gain = 0.19952624 / (A / sqrt 2).
    Canvas tone (rate, end, 1);
    sine (0.1f, 0, end, tone);
    // An amplitude of 0.1 has an RMS of 0.0707, and 0.19952624 is −14 dB as a linear factor. The
    // expected gain is therefore about 2.82.
    EXPECT_NEAR (normalisingGain (tone, end), 0.19952624 / (0.1 / std::sqrt (2.0)), 0.01);

    // Quiet passages more than 20 dB under the loudest window do not pull the level down.
    Canvas gated (rate, end, 1);
    sine (0.1f, 0, end / 2, gated);
    sine (0.001f, end / 2, end, gated);
    // The quiet half sits 40 dB below the loud half, so it is gated out and the gain stays within
    // 0.02 of the steady tone's.
    EXPECT_NEAR (normalisingGain (gated, end), normalisingGain (tone, end), 0.02);

    // A lone spike on the tone: the peak term, -1.5 dB, wins.
    Canvas spiky = tone;
    spiky.left[1000] = 0.9f;
    // The −1.5 dB limit, 0.84139514, over a 0.9 peak gives about 0.935. That is below the level
    // term's 2.82, and the smaller of the two is returned.
    EXPECT_FLOAT_EQ (normalisingGain (spiky, end), 0.84139514f / 0.9f);

    // Samples from end onwards are not measured.
    Canvas beyond = tone;
    beyond.left.push_back (5.0f);
    beyond.right.push_back (5.0f);
    beyond.mono.push_back (5.0f);
    beyond.length += 1;
    // Exact equality shows that the appended 5.0 at index end is never read.
    EXPECT_EQ (normalisingGain (beyond, end), normalisingGain (tone, end));

    // A canvas too loud for any gain still gets at least 0.02.
    Canvas loud (rate, end, 1);
    sine (100.0f, 0, end, loud);
    // A 100-amplitude tone would need a gain of about 0.0028, so the floor of 0.02 applies
    // instead.
    EXPECT_EQ (normalisingGain (loud, end), 0.02f);
}

TEST (AuditionNormalise, FoldAddsTheTailOntoTheStart)
{
    Canvas c (rate, 10, 1);
    for (int i = 0; i < 10; ++i)
        c.left[(size_t) i] = c.right[(size_t) i] = (float) i;
    // The four samples from index 6 onwards are added onto indexes 0 to 3, and samples 4 and 5
    // keep their values.
    foldTail (c, 6);
    const float expected[6] = { 0 + 6, 1 + 7, 2 + 8, 3 + 9, 4, 5 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (c.left[(size_t) i], expected[i]) << i;
}

TEST (AuditionRender, EveryClipIsALoopOfItsLengthNormalisedAndRepeatable)
{
    for (int clip = 0; clip < kNumClips; ++clip)
    {
        const auto loop = renderClip (clip, rate);
        const int frames = (int) (rate * loopLengthFor (kClips[clip].bpm));
        // The frame count is rate × loop length, truncated to an integer.
        ASSERT_EQ (loop.frames(), frames) << clip;
        ASSERT_EQ ((int) loop.right.size(), frames) << clip;

        const float peak = peakOf (loop);
        // The peak stays at or below −1.5 dB, allowing one part in a million for float rounding.
        EXPECT_LE (peak, 0.84139514f * 1.000001f) << clip;
        // Normalised: measuring the result again asks for no further gain.
        EXPECT_NEAR (normalisingGain (canvasOf (loop), frames), 1.0f, 0.0005f) << clip << " " << kClips[clip].name;
    }

    for (const int clip : { 0, 11, 18, 24, 35, 38 })
    {
        // Two renders of the same clip must match sample for sample.
        const auto a = renderClip (clip, rate), b = renderClip (clip, rate);
        EXPECT_EQ (a.left, b.left) << clip;
        EXPECT_EQ (a.right, b.right) << clip;
    }
    EXPECT_NE (renderClip (33, rate).left, renderClip (34, rate).left); // a shared score, another room
}

TEST (AuditionRender, OtherRatesAndBadIndexes)
{
    const auto at44 = renderClip (22, 44100.0);
    EXPECT_EQ (at44.frames(), (int) (44100.0 * loopLengthFor (88)));
    EXPECT_GT (peakOf (at44), 0.5f);

    for (const int clip : { -1, 40, 1000 })
    {
        const auto loop = renderClip (clip, rate);
        // Clip indexes out of range give a one-frame silent loop, and so does a sample rate of
        // zero.
        ASSERT_EQ (loop.frames(), 1) << clip;
        EXPECT_EQ (loop.left[0], 0.0f);
        EXPECT_EQ (loop.right[0], 0.0f);
    }
    EXPECT_EQ (renderClip (0, 0.0).frames(), 1);
}

TEST (AuditionRender, StereoClipsAreWideAndMonoClipsAreNot)
{
    const auto kickLoop = renderClip (0, rate); // unpanned, no room
    EXPECT_EQ (kickLoop.left, kickLoop.right);
    const auto hats = renderClip (12, rate); // panned right
    double left = 0.0, right = 0.0;
    for (int i = 0; i < hats.frames(); ++i)
    {
        left += (double) hats.left[(size_t) i] * hats.left[(size_t) i];
        right += (double) hats.right[(size_t) i] * hats.right[(size_t) i];
    }
    // Panning to the right scales the sides by 1.075 and 0.925, so the right-to-left energy ratio
    // is 1.155625 / 0.855625, about 1.351.
    EXPECT_NEAR (right / left, (1.075 * 1.075) / (0.925 * 0.925), 0.01);
}
