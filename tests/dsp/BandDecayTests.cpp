#include "Source/dsp/BandDecay.h"
#include "support/DecayMaterial.h"
#include "support/PlainBandDecay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using knurl::dsp::BandDecay;
using Role = BandDecay::Role;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

int ms (double milliseconds) { return (int) std::lround (milliseconds * 0.001 * rate); }

BandDecay makeUnit (Role role, double amount, double offsetDb, double sampleRate = rate)
{
    BandDecay unit;
    unit.amount = amount;
    unit.offsetDb = offsetDb;
    unit.prepare (sampleRate, role);
    return unit;
}

void appendSine (std::vector<float>& x, double hz, double amplitude, int samples, double sampleRate = rate)
{
    for (int i = 0; i < samples; ++i)
        x.push_back ((float) (amplitude * std::sin (2.0 * pi * hz * i / sampleRate)));
}

// Magnitudes of the Cookbook sections from their analogue prototypes; the bilinear
// design maps digital frequency f to W = tan(pi f / fs) / tan(pi f0 / fs).
double warped (double hz, double f0) { return std::tan (pi * hz / rate) / std::tan (pi * f0 / rate); }

double lowPassGain (double hz, double f0, double q)
{
    const double w = warped (hz, f0);
    return 1.0 / std::hypot (1.0 - w * w, w / q);
}

double highPassGain (double hz, double f0, double q)
{
    const double w = warped (hz, f0);
    return w * w / std::hypot (1.0 - w * w, w / q);
}

double peakingDb (double hz, double f0, double q, double dB)
{
    const double w = warped (hz, f0), A = std::pow (10.0, dB / 40.0);
    return 20.0 * std::log10 (std::hypot (1.0 - w * w, w * A / q) / std::hypot (1.0 - w * w, w / (A * q)));
}

double lowShelfDb (double hz, double f0, double slope, double dB)
{
    const double w = warped (hz, f0), A = std::pow (10.0, dB / 40.0);
    const double invQ = std::sqrt ((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0), sqA = std::sqrt (A);
    return 20.0 * std::log10 (A * std::hypot (A - w * w, w * sqA * invQ) / std::hypot (1.0 - A * w * w, w * sqA * invQ));
}

void appendSilence (std::vector<float>& x, int samples) { x.insert (x.end(), (size_t) samples, 0.0f); }

// A short loop of drum-like hits: pitched thumps with a noise click, left and right slightly different.
void drumLoop (std::vector<float>& left, std::vector<float>& right, int hits)
{
    std::mt19937 rng (1);
    std::normal_distribution<double> noise (0.0, 1.0);
    for (int h = 0; h < hits; ++h)
    {
        const double hz = h % 2 ? 190.0 : 55.0, level = 0.3 + 0.15 * (h % 3);
        for (int i = 0; i < ms (250); ++i)
        {
            const double t = i / rate;
            const double body = level * std::exp (-t / 0.08) * std::sin (2.0 * pi * hz * t);
            const double click = i < 96 ? 0.2 * noise (rng) * (1.0 - i / 96.0) : 0.0;
            left.push_back ((float) (body + click));
            right.push_back ((float) (0.8 * body - click));
        }
    }
}

void processInBlocks (BandDecay& unit, std::vector<float>& left, std::vector<float>* right, int block = 512)
{
    for (size_t pos = 0; pos < left.size(); pos += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, left.size() - pos);
        float* channels[] { left.data() + pos, right != nullptr ? right->data() + pos : nullptr };
        unit.process (channels, right != nullptr ? 2 : 1, n);
    }
}

double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - from));
}

// Runs a mono signal one sample per call so the state can be read after every sample.
template <typename Probe>
void runPerSample (BandDecay& unit, std::vector<float>& x, Probe&& probe)
{
    for (size_t i = 0; i < x.size(); ++i)
    {
        float* channels[] { x.data() + i };
        unit.process (channels, 1, 1);
        probe (i);
    }
}
} // namespace

TEST (BandDecay, ZeroInputsLeaveTheAudioUntouched)
{
    for (Role role : { Role::tightness, Role::body })
    {
        std::vector<float> left, right;
        drumLoop (left, right, 8);
        auto outLeft = left, outRight = right;

        BandDecay unit = makeUnit (role, 0.0, 0.0);
        processInBlocks (unit, outLeft, &outRight);
        EXPECT_EQ (outLeft, left);
        EXPECT_EQ (outRight, right);
        EXPECT_EQ (unit.currentGainDb(), 0.0);
        EXPECT_EQ (unit.designedGainDb(), 0.0);
    }
}

TEST (BandDecay, GlidesBackToAnExactZeroDesignWhenTheInputsGoBackToZero)
{
    FlushToZero flushToZero; // as the processor runs it: the gain's geometric tail ends in a flush to zero
    for (Role role : { Role::tightness, Role::body })
    {
        BandDecay unit = makeUnit (role, 1.0, 3.0);
        std::vector<float> left, right;
        drumLoop (left, right, 6);
        auto shaped = left;
        auto shapedRight = right;
        processInBlocks (unit, shaped, &shapedRight);
        EXPECT_NE (shaped, left); // the filter was really working

        unit.amount = 0.0;
        unit.offsetDb = 0.0;
        std::vector<float> settleLeft, settleRight;
        drumLoop (settleLeft, settleRight, 8);
        processInBlocks (unit, settleLeft, &settleRight);
        EXPECT_EQ (unit.currentGainDb(), 0.0);
        EXPECT_EQ (unit.designedGainDb(), 0.0);

        auto outLeft = left, outRight = right;
        processInBlocks (unit, outLeft, &outRight);
        EXPECT_EQ (outLeft, left);
        EXPECT_EQ (outRight, right);
    }
}

TEST (BandDecay, HitsResetTheReference)
{
    struct Case
    {
        const char* name;
        double previousAmplitude, silenceMs, amplitude, spike;
        bool resets;
    };
    // A loud 60 Hz tone, then (after optional silence) a quieter one, then a
    // one-sample spike at a zero crossing of the quieter tone.
    const Case cases[] {
        { "broadband peak jumps above twice the held peak", 0.8, 0.0, 0.2, 0.6, true },
        { "broadband peak below twice the held peak", 0.8, 0.0, 0.2, 0.3, false },
        { "broadband peak jumps but stays below 0.001", 0.8, 0.0, 0.0003, 0.0009, false },
        { "band starts again after silence, below the broadband threshold", 0.8, 1000.0, 0.0005, 0.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandDecay unit = makeUnit (Role::tightness, 1.0, 2.0);

        std::vector<float> x;
        appendSine (x, 60.0, c.previousAmplitude, ms (200));
        appendSilence (x, ms (c.silenceMs));
        const size_t quietStart = x.size();
        appendSine (x, 60.0, c.amplitude, ms (300)); // 18 whole periods: ends on a zero crossing
        const size_t spikeAt = x.size();
        x.push_back ((float) c.spike);
        appendSilence (x, 1);

        double referenceBefore = 0.0, bandBefore = 0.0;
        double referenceAfter = 0.0, bandAfter = 0.0, targetAfter = 0.0;
        const size_t inspect = c.spike != 0.0 ? spikeAt : quietStart + 100;
        runPerSample (unit, x, [&] (size_t i) {
            if (i + 1 == (c.spike != 0.0 ? spikeAt : quietStart))
            {
                referenceBefore = unit.currentReference();
                bandBefore = unit.currentBandLevel();
            }
            if (i == inspect)
            {
                referenceAfter = unit.currentReference();
                bandAfter = unit.currentBandLevel();
                targetAfter = unit.currentTargetDb();
            }
        });

        ASSERT_GT (referenceBefore, 2.0 * bandBefore) << "the reference should still remember the loud tone";
        if (c.resets)
        {
            EXPECT_EQ (referenceAfter, bandAfter);
            EXPECT_NEAR (targetAfter, 2.0, 1.0e-9) << "a hit starts at 0 dB plus the offset";
        }
        else
        {
            EXPECT_GT (referenceAfter, 2.0 * bandAfter);
        }
    }
}

TEST (BandDecay, TargetFollowsTheDecayBelowTheReference)
{
    struct Case
    {
        Role role;
        double amount, offsetDb, decayDb, expected;
    };
    const Case cases[] {
        { Role::tightness, 1.0, 0.0, 10.0, -10.0 },  // Kick Mojo 100
        { Role::tightness, -0.6, 0.0, 10.0, 6.0 },   // Kick Mojo 0
        { Role::body, -0.6, 3.0, 10.0, 9.0 },        // Snare Mojo 100
        { Role::body, 1.5, -3.0, 10.0, -18.0 },      // Snare Mojo 0
        { Role::tightness, 1.0, 0.0, 40.0, -30.0 },  // deep decay clamps
        { Role::tightness, 1.0, -3.0, 40.0, -30.0 }, // the offset cannot pass the floor
        { Role::body, -2.0, 0.0, 10.0, 12.0 },       // boost clamps
        { Role::body, -2.0, 3.0, 10.0, 12.0 },       // the offset cannot pass the ceiling
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.role == Role::body ? "body" : "tightness") << " amount " << c.amount
                                         << " offset " << c.offsetDb << " at " << c.decayDb << " dB down");
        BandDecay unit = makeUnit (c.role, c.amount, c.offsetDb);
        std::vector<float> x;
        appendSine (x, c.role == Role::body ? 230.0 : 60.0, 0.5, ms (150));
        appendSilence (x, ms (300));

        bool found = false;
        runPerSample (unit, x, [&] (size_t) {
            if (found || unit.currentReference() <= 0.0)
                return;
            const double decay = -20.0 * std::log10 (unit.currentBandLevel() / unit.currentReference());
            if (decay >= c.decayDb)
            {
                found = true;
                EXPECT_LT (decay - c.decayDb, 0.02); // crossed on this sample
                EXPECT_NEAR (unit.currentTargetDb(), c.expected, 0.05);
            }
        });
        EXPECT_TRUE (found);
    }
}

TEST (BandDecay, GainMovesAwayFromZeroWith3msAndBackWithHalfAMillisecond)
{
    // Away: from the 0 dB start toward a static offset (silence keeps the target at the offset).
    for (double offset : { 6.0, -6.0 })
    {
        BandDecay unit = makeUnit (Role::body, 0.0, offset);
        std::vector<float> x (ms (3), 0.0f);
        float* channels[] { x.data() };
        unit.process (channels, 1, (int) x.size());
        EXPECT_NEAR (unit.currentGainDb(), offset * (1.0 - std::exp (-1.0)), 1.0e-9);
    }

    // Back: a decaying kick is cut down to the -30 dB floor; when the band fades
    // below the detector's floor the target jumps to exactly 0 dB and the cut must
    // fall by 1/e in 0.5 ms.
    BandDecay unit = makeUnit (Role::tightness, 1.0, 0.0);
    std::vector<float> x;
    appendSine (x, 60.0, 0.5, ms (150));
    const size_t fadeStart = x.size() + (size_t) ms (100); // past the hold, deep into the cut
    appendSilence (x, ms (400));

    std::vector<double> gain, target;
    runPerSample (unit, x, [&] (size_t) {
        gain.push_back (unit.currentGainDb());
        target.push_back (unit.currentTargetDb());
    });

    const size_t halfMs = (size_t) ms (0.5);
    size_t start = 0;
    for (size_t i = fadeStart; i + halfMs < x.size() && start == 0; ++i)
    {
        bool zero = true;
        for (size_t n = 0; n < halfMs && zero; ++n)
            zero = target[i + n] == 0.0;
        if (zero)
            start = i;
    }
    ASSERT_GT (start, 0u);
    ASSERT_NEAR (gain[start - 1], -30.0, 1.0e-6) << "the decay should be fully cut when the target returns to 0 dB";
    EXPECT_NEAR (gain[start + halfMs - 1], gain[start - 1] * std::exp (-1.0), 1.0e-9);
}

TEST (BandDecay, InputsGlideFromWherePreparationLeftThem)
{
    BandDecay unit = makeUnit (Role::body, -0.6, 3.0);
    EXPECT_EQ (unit.currentAmount(), -0.6); // no glide from zero after preparation
    EXPECT_EQ (unit.currentOffsetDb(), 3.0);

    std::vector<float> x (1, 0.0f);
    float* channels[] { x.data() };
    unit.process (channels, 1, 1);
    EXPECT_EQ (unit.currentTargetDb(), 3.0);

    unit.amount = 0.4;
    unit.offsetDb = 0.0;
    std::vector<float> y (ms (20), 0.0f);
    float* more[] { y.data() };
    unit.process (more, 1, (int) y.size());
    EXPECT_NEAR (unit.currentAmount(), 0.4 - 1.0 * std::exp (-1.0), 1.0e-9);
    EXPECT_NEAR (unit.currentOffsetDb(), 3.0 * std::exp (-1.0), 1.0e-9);
}

TEST (BandDecay, RedesignsOnEvery16thSampleCountedAcrossBlocks)
{
    const double toward = std::exp (-1.0 / (0.003 * rate));
    auto gainAfter = [&] (int samples) { return 6.0 * (1.0 - std::pow (toward, samples)); };

    BandDecay unit = makeUnit (Role::tightness, 0.0, 6.0);
    std::vector<float> x (35, 0.0f);
    float* first[] { x.data() };
    unit.process (first, 1, 15); // designs only on sample 0
    EXPECT_NEAR (unit.currentGainDb(), gainAfter (15), 1.0e-12);
    EXPECT_NEAR (unit.designedGainDb(), gainAfter (1), 1.0e-12);

    float* second[] { x.data() + 15 };
    unit.process (second, 1, 20); // samples 15 … 34: designs on 16 and 32, not at the block's start
    EXPECT_NEAR (unit.designedGainDb(), gainAfter (33), 1.0e-12);
}

TEST (BandDecay, FilterMovesItsRegionByTheGain)
{
    struct Case
    {
        Role role;
        double offsetDb, hz;
    };
    const Case cases[] {
        { Role::body, 6.0, 230.0 },
        { Role::body, 6.0, 120.0 },
        { Role::body, 6.0, 460.0 },
        { Role::body, -6.0, 230.0 },
        { Role::body, 6.0, 8000.0 },
        { Role::tightness, -6.0, 30.0 },
        { Role::tightness, -6.0, 160.0 },
        { Role::tightness, -6.0, 320.0 },
        { Role::tightness, 6.0, 80.0 },
        { Role::tightness, 6.0, 8000.0 },
    };

    for (const auto& c : cases)
    {
        const bool body = c.role == Role::body;
        SCOPED_TRACE (testing::Message() << (body ? "body " : "tightness ") << c.offsetDb << " dB at " << c.hz << " Hz");
        BandDecay unit = makeUnit (c.role, 0.0, c.offsetDb);
        std::vector<float> left;
        appendSine (left, c.hz, 0.1, ms (600));
        auto right = left;
        const auto input = left;
        processInBlocks (unit, left, &right);

        // Peaking at 230 Hz with Q 0.8, or a low shelf at 160 Hz with slope 1.
        const double expected = body ? peakingDb (c.hz, 230.0, 0.8, c.offsetDb) : lowShelfDb (c.hz, 160.0, 1.0, c.offsetDb);
        const size_t from = (size_t) ms (300); // a whole number of periods of every tone above
        EXPECT_NEAR (20.0 * std::log10 (rms (left, from) / rms (input, from)), expected, 0.02);
        EXPECT_EQ (left, right);
    }
}

TEST (BandDecay, DetectorHearsOnlyItsRegion)
{
    struct Case
    {
        Role role;
        double hz;
    };
    const Case cases[] {
        { Role::tightness, 40.0 },
        { Role::tightness, 150.0 },
        { Role::tightness, 400.0 },
        { Role::body, 60.0 },
        { Role::body, 120.0 },
        { Role::body, 290.0 },
        { Role::body, 700.0 },
        { Role::body, 2000.0 },
    };

    for (const auto& c : cases)
    {
        const bool body = c.role == Role::body;
        SCOPED_TRACE (testing::Message() << (body ? "body " : "tightness ") << c.hz << " Hz");
        BandDecay unit = makeUnit (c.role, 0.0, 0.0);
        std::vector<float> x;
        appendSine (x, c.hz, 0.25, ms (500));

        double loudest = 0.0;
        runPerSample (unit, x, [&] (size_t i) {
            if (i >= (size_t) ms (300))
                loudest = std::max (loudest, unit.currentBandLevel());
        });

        // Two Butterworth low-passes (150 Hz or 700 Hz), then the body's 120 Hz high-pass.
        double expected = 0.25 * std::pow (lowPassGain (c.hz, body ? 700.0 : 150.0, 0.7071), 2.0);
        if (body)
            expected *= highPassGain (c.hz, 120.0, 0.7071);
        EXPECT_NEAR (loudest / expected, 1.0, 0.01);
    }
}

TEST (BandDecay, FollowersHoldThenDecayAndTheReferenceFadesOver600ms)
{
    for (double sampleRate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (sampleRate);
        BandDecay unit = makeUnit (Role::tightness, 1.0, 0.0, sampleRate);
        // A slowly swelling tone: every period's peak is a new high, so the last one
        // is the hold's last re-arm (a peak merely equal to the held one re-arms too,
        // unseen in the level, and rounding decides which peaks tie).
        std::vector<float> x;
        const int toneLength = (int) (0.2 * sampleRate);
        for (int i = 0; i < toneLength; ++i)
            x.push_back ((float) ((0.45 + 0.05 * i / toneLength) * std::sin (2.0 * pi * 60.0 * i / sampleRate)));
        const size_t silenceStart = x.size();
        x.resize (x.size() + (size_t) (0.8 * sampleRate), 0.0f);

        std::vector<double> band, reference;
        runPerSample (unit, x, [&] (size_t) {
            band.push_back (unit.currentBandLevel());
            reference.push_back (unit.currentReference());
        });

        size_t lastPeak = 0;
        for (size_t i = 1; i < band.size(); ++i)
            if (band[i] > band[i - 1])
                lastPeak = i;
        ASSERT_GT (lastPeak, silenceStart - (size_t) (0.02 * sampleRate));

        const size_t hold = (size_t) (0.022 * sampleRate), tau = (size_t) std::lround (0.012 * sampleRate);
        EXPECT_EQ (band[lastPeak + hold], band[lastPeak]);
        EXPECT_LT (band[lastPeak + hold + 1], band[lastPeak]);
        EXPECT_NEAR (band[lastPeak + hold + tau] / band[lastPeak], std::exp (-1.0), 1.0e-3);

        const size_t from = silenceStart + (size_t) (0.05 * sampleRate), to = from + (size_t) std::lround (0.6 * sampleRate);
        EXPECT_NEAR (reference[to] / reference[from], std::exp (-1.0), 1.0e-6);
    }
}

TEST (BandDecay, DetectsOnTheMidOfTwoChannels)
{
    std::vector<float> tone;
    appendSine (tone, 60.0, 0.5, ms (200));
    const std::vector<float> silent (tone.size(), 0.0f);

    auto levelFor = [&] (const std::vector<float>& l, const std::vector<float>* r) {
        BandDecay unit = makeUnit (Role::tightness, 0.0, 0.0);
        auto left = l;
        auto right = r != nullptr ? *r : l;
        processInBlocks (unit, left, r != nullptr ? &right : nullptr);
        return unit.currentBandLevel();
    };

    const double mono = levelFor (tone, nullptr);
    ASSERT_GT (mono, 0.4);
    EXPECT_EQ (levelFor (tone, &tone), mono);
    EXPECT_EQ (levelFor (tone, &silent), 0.5 * mono);
    std::vector<float> inverted (tone);
    for (auto& s : inverted)
        s = -s;
    EXPECT_EQ (levelFor (tone, &inverted), 0.0);
}

TEST (BandDecay, OneChannelReadsAndWritesOnlyChannelZero)
{
    std::vector<float> left, unused;
    drumLoop (left, unused, 4);
    auto stereoLeft = left, stereoRight = left;
    auto monoLeft = left;
    std::vector<float> poison (left.size(), std::numeric_limits<float>::quiet_NaN());
    const auto poisonBefore = poison;

    BandDecay stereo = makeUnit (Role::tightness, 1.0, -2.0), mono = makeUnit (Role::tightness, 1.0, -2.0);
    processInBlocks (stereo, stereoLeft, &stereoRight);
    for (size_t pos = 0; pos < left.size(); pos += 512)
    {
        float* channels[] { monoLeft.data() + pos, poison.data() + pos };
        mono.process (channels, 1, (int) std::min ((size_t) 512, left.size() - pos));
    }

    EXPECT_EQ (monoLeft, stereoLeft); // identical channels detect exactly like one
    EXPECT_NE (monoLeft, left);
    EXPECT_EQ (std::memcmp (poison.data(), poisonBefore.data(), poison.size() * sizeof (float)), 0);
}

TEST (BandDecay, UnknownSampleRateFallsBackTo48k)
{
    std::vector<float> a, b;
    drumLoop (a, b, 2);
    auto fallback = a;
    BandDecay atZero = makeUnit (Role::body, -0.6, 3.0, 0.0), at48k = makeUnit (Role::body, -0.6, 3.0, 48000.0);
    processInBlocks (atZero, fallback, nullptr);
    processInBlocks (at48k, a, nullptr);
    EXPECT_EQ (fallback, a);
}

//==============================================================================
namespace
{
using decaymaterial::Stereo;

/** The two units' inputs for a tab's Mojo, as the processor sets them. */
struct Mojo
{
    const char* tab;
    double mojo;

    bool body() const { return tab[0] == 'S'; }
    double x() const { return std::clamp ((mojo - 50.0) / 50.0, -1.0, 1.0); }
    double amount() const { return body() ? (x() > 0.0 ? -0.6 * x() : -1.5 * x()) : (x() > 0.0 ? x() : 0.6 * x()); }
    double offsetDb() const { return body() ? 3.0 * x() : 0.0; }
};

struct Inputs
{
    double amount, offsetDb;
};

struct Agreement
{
    double errorDb = -400.0;     // error energy against the yardstick's output energy
    double worstPeakDb = -400.0; // the largest single error against the material's peak
};

double relativeError (double a, double b) { return std::abs (a - b) / std::max ({ std::abs (a), std::abs (b), 1.0e-300 }); }

/** Runs the unit and the yardstick side by side over the material, in blocks
    (blockSize 0: sizes varying from 1 to 1021), with the inputs of schedule[k]
    over the k-th of its equal parts. Checks the detectors and the gains after
    every block and returns how closely the audio agrees. */
Agreement compareWithPlain (const Stereo& material, double sampleRate, bool body, int channels, int blockSize,
                            const std::vector<Inputs>& schedule)
{
    FlushToZero flushToZero;
    BandDecay unit = makeUnit (body ? Role::body : Role::tightness, schedule[0].amount, schedule[0].offsetDb, sampleRate);
    PlainBandDecay plain (sampleRate, body, schedule[0].amount, schedule[0].offsetDb);
    plain.snapInputs = schedule.size() > 1; // only moving inputs ever arrive anywhere

    const size_t length = material.left.size();
    auto outLeft = material.left, outRight = material.right;
    double errorEnergy = 0.0, energy = 0.0, worstError = 0.0, peak = 1.0e-30;
    size_t done = 0;
    int size = blockSize > 0 ? blockSize : 1;
    while (done < length)
    {
        const Inputs now = schedule[std::min (done * schedule.size() / length, schedule.size() - 1)];
        unit.amount = plain.amount = now.amount;
        unit.offsetDb = plain.offsetDb = now.offsetDb;

        const int n = (int) std::min ((size_t) size, length - done);
        float* io[] { outLeft.data() + done, outRight.data() + done };
        unit.process (io, channels, n);

        for (int i = 0; i < n; ++i)
        {
            const size_t at = done + (size_t) i;
            double x0 = material.left[at], x1 = material.right[at];
            plain.step (x0, channels == 2 ? &x1 : nullptr);
            const double expected[] { (double) (float) x0, (double) (float) x1 };
            const double got[] { outLeft[at], outRight[at] };
            for (int ch = 0; ch < channels; ++ch)
            {
                const double error = got[ch] - expected[ch];
                errorEnergy += error * error;
                energy += expected[ch] * expected[ch];
                worstError = std::max (worstError, std::abs (error));
                peak = std::max (peak, std::abs ((double) (ch == 0 ? material.left[at] : material.right[at])));
            }
        }
        if (channels == 1)
            EXPECT_EQ (std::memcmp (outRight.data() + done, material.right.data() + done, (size_t) n * sizeof (float)), 0);

        // Detectors within rounding, gains within a millionth of a dB.
        done += (size_t) n;
        EXPECT_LE (relativeError (unit.currentBandLevel(), plain.bandLevel), 1.0e-9) << "after sample " << done;
        EXPECT_LE (relativeError (unit.currentReference(), plain.reference), 1.0e-9) << "after sample " << done;
        EXPECT_NEAR (unit.currentTargetDb(), plain.targetDb, 1.0e-6) << "after sample " << done;
        EXPECT_NEAR (unit.currentGainDb(), plain.gainDb, 1.0e-6) << "after sample " << done;
        EXPECT_NEAR (unit.designedGainDb(), plain.appliedDb, 1.0e-6) << "after sample " << done;
        if (::testing::Test::HasFailure())
            break;
        if (blockSize == 0)
            size = size * 3 % 1021 + 1;
    }

    Agreement result;
    if (errorEnergy > 0.0)
        result.errorDb = 10.0 * std::log10 (errorEnergy / std::max (energy, 1.0e-300));
    if (worstError > 0.0)
        result.worstPeakDb = 20.0 * std::log10 (worstError / peak);
    return result;
}
} // namespace

// Drums, bare low hits, a held low tone and a sweep through both tabs' Mojo at 0,
// 30 and 100, against the rule exactly as written (the inputs hold still, so the
// unit's snap of its smoothed inputs never comes into play).
TEST (BandDecay, MatchesThePlainFormulasOnDrumsAndLowSounds)
{
    const struct
    {
        const char* name;
        Stereo (*make) (double, double);
    } materials[] { { "drums", decaymaterial::drums },
                    { "bare low hits", decaymaterial::bareLowHits },
                    { "held low tone", decaymaterial::heldLowTone },
                    { "sine sweep", decaymaterial::sineSweep } };

    for (const auto& material : materials)
    {
        const Stereo input = material.make (rate, 4.0);
        for (const Mojo mojo : { Mojo { "Kick", 0.0 }, Mojo { "Kick", 30.0 }, Mojo { "Kick", 100.0 },
                                 Mojo { "Snare", 0.0 }, Mojo { "Snare", 30.0 }, Mojo { "Snare", 100.0 } })
        {
            SCOPED_TRACE (testing::Message() << material.name << ", " << mojo.tab << " Mojo " << mojo.mojo);
            const Agreement a = compareWithPlain (input, rate, mojo.body(), 2, 512, { { mojo.amount(), mojo.offsetDb() } });
            EXPECT_LT (a.errorDb, -100.0);
            EXPECT_LT (a.worstPeakDb, -100.0);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// The inputs move every sixth of the track (active, back to idle, the other
// direction, idle again), through every block size, one channel or two, and 96 kHz.
// Here the smoothed inputs arrive, so the yardstick snaps them as the unit does.
TEST (BandDecay, MatchesThePlainFormulasAtEveryBlockSizeAsTheInputsMove)
{
    const std::vector<Inputs> tightness { { 1.0, 0.0 }, { 0.0, 0.0 }, { -0.6, 0.0 }, { 0.4, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 } };
    const std::vector<Inputs> body { { -0.6, 3.0 }, { 0.0, 0.0 }, { 1.5, -3.0 }, { -0.3, 1.5 }, { 0.0, 0.0 }, { 0.0, 0.0 } };

    struct Case
    {
        bool body;
        int channels, blocks;
        double sampleRate;
    };
    std::vector<Case> cases;
    for (bool isBody : { false, true })
        for (int channels : { 1, 2 })
        {
            for (int blocks : { 512, 7, 1, 0 })
                cases.push_back ({ isBody, channels, blocks, rate });
            cases.push_back ({ isBody, channels, 0, 96000.0 }); // other coefficients and hold lengths
        }

    for (const auto& material : { decaymaterial::drums (rate, 6.0), decaymaterial::bareLowHits (rate, 6.0) })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << (c.body ? "body" : "tightness") << " at " << c.sampleRate << " Hz, "
                                             << c.channels << " channel(s), blocks "
                                             << (c.blocks > 0 ? std::to_string (c.blocks) : "varying"));
            const Agreement a = compareWithPlain (material, c.sampleRate, c.body, c.channels, c.blocks, c.body ? body : tightness);
            EXPECT_LT (a.errorDb, -100.0);
            EXPECT_LT (a.worstPeakDb, -100.0);
            if (::testing::Test::HasFailure())
                return;
        }
}

// Every block size renders the same, to the bit: the redesign grid runs on across blocks.
TEST (BandDecay, EveryBlockSizeRendersTheSame)
{
    FlushToZero flushToZero;
    const Stereo input = decaymaterial::bareLowHits (rate, 3.0);
    for (const Mojo mojo : { Mojo { "Kick", 100.0 }, Mojo { "Snare", 52.0 }, Mojo { "Snare", 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << mojo.tab << " Mojo " << mojo.mojo);
        std::vector<float> reference;
        for (int block : { 512, 1, 7, 16, 100, 4096 })
        {
            BandDecay unit = makeUnit (mojo.body() ? Role::body : Role::tightness, mojo.amount(), mojo.offsetDb());
            auto left = input.left, right = input.right;
            processInBlocks (unit, left, &right, block);
            if (reference.empty())
                reference = left;
            else
                EXPECT_EQ (left, reference) << "block " << block;
        }
    }
}

// The processor runs both units at rest in one pass (processPair); nothing they hold
// may differ from running them one after the other, so that they come back exactly.
TEST (BandDecay, UnitsAtRestFollowSideBySideExactlyAsOneAfterTheOther)
{
    FlushToZero flushToZero;
    const Stereo drums = decaymaterial::drums (rate, 6.0);
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channel(s)");
        BandDecay units[2][2] { { makeUnit (Role::tightness, 1.0, 0.0), makeUnit (Role::body, 0.0, 0.0) },
                                { makeUnit (Role::tightness, 1.0, 0.0), makeUnit (Role::body, 0.0, 0.0) } };
        Stereo out[2] { drums, drums };
        const auto run = [&] (int which, size_t from, size_t to, bool sideBySide) {
            auto& [tightness, body] = units[which];
            for (size_t pos = from; pos < to; pos += 300)
            {
                const int n = (int) std::min<size_t> (300, to - pos);
                float* io[] { out[which].left.data() + pos, out[which].right.data() + pos };
                if (sideBySide)
                    BandDecay::processPair (tightness, body, io, channels, n);
                else
                {
                    tightness.process (io, channels, n);
                    body.process (io, channels, n);
                }
            }
        };

        // The kick's unit at work, so that the two detectors have heard different audio; then both come to rest.
        const size_t second = (size_t) rate;
        for (int which : { 0, 1 })
        {
            run (which, 0, second, false);
            units[which][0].amount = 0.0;
            run (which, second, 3 * second, false);
            ASSERT_TRUE (units[which][0].atRest() && units[which][1].atRest());
        }
        // At rest for two seconds: side by side in the first pair only. Then both units at work again.
        run (0, 3 * second, 5 * second, true);
        run (1, 3 * second, 5 * second, false);
        for (int which : { 0, 1 })
        {
            units[which][0].amount = 0.5;
            units[which][1].amount = -0.6;
            units[which][1].offsetDb = 2.0;
            run (which, 5 * second, drums.left.size(), false);
        }

        EXPECT_EQ (out[0].left, out[1].left);
        EXPECT_EQ (out[0].right, out[1].right);
        EXPECT_NE (out[0].left, drums.left); // the units were at work after their rest
        for (int unit : { 0, 1 })
        {
            EXPECT_EQ (units[0][unit].currentBandLevel(), units[1][unit].currentBandLevel());
            EXPECT_EQ (units[0][unit].currentReference(), units[1][unit].currentReference());
            EXPECT_EQ (units[0][unit].currentGainDb(), units[1][unit].currentGainDb());
        }
    }
}

// The processor runs the pair through processPair, which runs a tightness unit at rest
// inside the body unit's loop. Through a tour of the tabs (each unit at work, at rest,
// still ringing out) the audio and every unit's state must match running the two
// units one after the other, to the bit, at odd block sizes and on one channel too.
TEST (BandDecay, PairRendersExactlyAsOneUnitAfterTheOther)
{
    FlushToZero flushToZero;
    const Stereo drums = decaymaterial::drums (rate, 4.0);
    struct Phase
    {
        const char* what;
        Mojo mojo;
        double seconds;
    };
    // Snare first, so that the tightness unit has followed the audio at rest from
    // the body unit's loop before it goes to work on it; the Bus tab is Mojo 50.
    const Phase tour[] {
        { "snare body", { "Snare", 100.0 }, 0.7 },
        { "snare thin", { "Snare", 10.0 }, 0.5 },
        { "kick tight", { "Kick", 90.0 }, 0.6 },
        { "snare again", { "Snare", 80.0 }, 0.1 },
        { "at rest", { "Kick", 50.0 }, 0.6 },
        { "kick ring", { "Kick", 0.0 }, 0.5 },
        { "snare at once", { "Snare", 60.0 }, 1.0 },
    };
    for (int channels : { 2, 1 })
        for (int block : { 512, 7, 1, 300 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channel(s), block " << block);
            BandDecay paired[2] { makeUnit (Role::tightness, 0.0, 0.0), makeUnit (Role::body, 0.0, 0.0) };
            BandDecay apart[2] { makeUnit (Role::tightness, 0.0, 0.0), makeUnit (Role::body, 0.0, 0.0) };
            Stereo out[2] { drums, drums };
            size_t pos = 0;
            for (const Phase& phase : tour)
            {
                SCOPED_TRACE (phase.what);
                for (BandDecay* units : { paired, apart })
                {
                    const bool kick = ! phase.mojo.body();
                    units[0].amount = kick ? phase.mojo.amount() : 0.0;
                    units[1].amount = kick ? 0.0 : phase.mojo.amount();
                    units[1].offsetDb = kick ? 0.0 : phase.mojo.offsetDb();
                }
                const size_t end = std::min (drums.left.size(), pos + (size_t) (phase.seconds * rate));
                for (; pos < end; pos += (size_t) block)
                {
                    const int n = (int) std::min<size_t> ((size_t) block, end - pos);
                    float* io[2][2] { { out[0].left.data() + pos, out[0].right.data() + pos },
                                      { out[1].left.data() + pos, out[1].right.data() + pos } };
                    BandDecay::processPair (paired[0], paired[1], io[0], channels, n);
                    apart[0].process (io[1], channels, n);
                    apart[1].process (io[1], channels, n);
                }
                pos = end;
                for (int unit : { 0, 1 })
                {
                    EXPECT_EQ (paired[unit].currentBandLevel(), apart[unit].currentBandLevel()) << "unit " << unit;
                    EXPECT_EQ (paired[unit].currentReference(), apart[unit].currentReference()) << "unit " << unit;
                    EXPECT_EQ (paired[unit].currentGainDb(), apart[unit].currentGainDb()) << "unit " << unit;
                    EXPECT_EQ (paired[unit].designedGainDb(), apart[unit].designedGainDb()) << "unit " << unit;
                    EXPECT_EQ (paired[unit].currentTargetDb(), apart[unit].currentTargetDb()) << "unit " << unit;
                }
            }
            EXPECT_EQ (out[0].left, out[1].left);
            EXPECT_EQ (out[0].right, out[1].right);
            EXPECT_NE (out[0].left, drums.left);
            if (::testing::Test::HasFailure())
                return;
        }
}
