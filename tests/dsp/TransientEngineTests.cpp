/*
 * Tests TransientEngine, a lookahead transient shaper. Its detector is built from filtered bands,
 * a held peak, fast and slow envelopes, and short and long envelopes. From these it forms a common
 * gain in dB, tilted around a crossover in Smooth, and applies it to the audio delayed by the
 * lookahead. PlainEngine restates the detector and the gain shaper sample by sample; it is the
 * reference for the comparison tests and the scope test. drumLoop and constant build the signals,
 * render drives the engine in blocks with a key or with self-detection, and setTab and makeEngine
 * configure an engine before prepare. The other tests cover the delay, unity gain at rest, the
 * gain limits, tilt, the peak hold, the sustain hold-off, build and reset, and the scope ring.
 */
#include "kwcore/colour/TransientEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using kwcore::colour::Biquad;
using kwcore::colour::Character;
using kwcore::colour::Profile;
using kwcore::colour::TransientEngine;

constexpr double pi = 3.14159265358979323846;
constexpr Profile allProfiles[] { Profile::kick, Profile::snare, Profile::bus };
constexpr Character allCharacters[] { Character::classic, Character::natural, Character::smooth };

std::string nameOf (Profile p, Character c)
{
    // Both arrays are indexed by the enum's integer value, so their order must match the
    // enumerators.
    static const char* const profiles[] { "kick", "snare", "bus" };
    static const char* const characters[] { "classic", "natural", "smooth" };
    return std::string (profiles[(int) p]) + "/" + characters[(int) c];
}

double toDb (double gain) { return 20.0 * std::log10 (gain); }

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t length = 0) : left (length), right (length) {}
    size_t size() const { return left.size(); }
    // Channel 0 is left; any other index gives right.
    std::vector<float>& operator[] (int ch) { return ch == 0 ? left : right; }
    const std::vector<float>& operator[] (int ch) const { return ch == 0 ? left : right; }
};

struct Noise
{
    std::uint32_t state;
    // A 32-bit linear congruential generator; the top 24 bits are scaled to −1 … 1.
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }
};

/** A pitched body falling in frequency under a short noise burst, like a tom or a kick. */
double hitSample (double t, bool low, Noise& noise)
{
    if (t < 0.0)
        return 0.0;
    const double f0 = low ? 55.0 : 180.0, sweep = low ? 140.0 : 80.0, fall = low ? 35.0 : 50.0;
    // The phase integrates the frequency f0 + sweep·e^(−fall·t), so the pitch starts at f0 + sweep
    // and falls to f0. A low hit falls from 195 Hz to 55 Hz, a high hit from 260 Hz to 180 Hz.
    const double phase = 2.0 * pi * (f0 * t + sweep / fall * (1.0 - std::exp (-fall * t)));
    const double body = std::sin (phase) * std::exp (-t * (low ? 7.0 : 14.0));
    const double burst = noise.next() * std::exp (-t * (low ? 70.0 : 25.0)) * (low ? 0.35 : 0.6);
    return 0.5 * (body + burst);
}

/** A drum pattern: hits every `spacing` seconds, low and high voices alternating, slightly different per side. */
Stereo drumLoop (double rate, double seconds, double spacing = 0.25, std::uint32_t seed = 1)
{
    Stereo s ((size_t) (seconds * rate));
    Noise noise { seed };
    const int step = (int) (spacing * rate);
    for (size_t i = 0; i < s.size(); ++i)
    {
        // Each sample gets a hit number and the time since that hit began. The level cycles
        // through 1, 0.85 and 0.7, and even hits use the low voice while odd hits use the high
        // one.
        const int hit = (int) i / step;
        const double t = (double) ((int) i % step) / rate;
        const double level = 1.0 - 0.15 * (hit % 3);
        const double common = level * hitSample (t, hit % 2 == 0, noise);
        // A small, quickly decaying difference between the sides, so the two channels are never
        // identical.
        const double spread = 0.03 * noise.next() * std::exp (-20.0 * t);
        s.left[i] = (float) (common + spread);
        s.right[i] = (float) (common - spread);
    }
    return s;
}

Stereo constant (size_t length, float value)
{
    Stereo s (length);
    std::fill (s.left.begin(), s.left.end(), value);
    std::fill (s.right.begin(), s.right.end(), value);
    return s;
}

/** Runs the engine over `audio` in blocks; key null means self-detection. */
Stereo render (TransientEngine& engine, const Stereo& audio, const Stereo* key = nullptr, int blockSize = 512)
{
    // The output starts as a copy of the input and is processed in place.
    Stereo out = audio;
    for (size_t start = 0; start < out.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, out.size() - start);
        float* channels[2] { out.left.data() + start, out.right.data() + start };
        const float* keys[2] {};
        if (key != nullptr)
        {
            keys[0] = key->left.data() + start;
            keys[1] = key->right.data() + start;
        }
        // Passing nullptr as the key makes the engine detect on the same buffers it overwrites.
        engine.process (channels, n, key != nullptr ? keys : nullptr);
    }
    return out;
}

/** The processor's per-tab strengths and hold-offs, with both time controls at 100 %. */
void setTab (TransientEngine& e, Profile p, Character c)
{
    // Rows are indexed by profile; the columns hold attack strength, sustain strength and depth.
    static constexpr double strength[3][3] { { 1.8, 3.6, 1.0 }, { 2.2, 1.2, 1.0 }, { 1.8, 1.6, 2.0 } };
    static constexpr double holdoffMs[3] { 8.0, 6.0, 7.0 };
    e.profile = p;
    e.character = c;
    e.attackStrength = strength[(int) p][0];
    e.sustainStrength = strength[(int) p][1];
    e.depth = strength[(int) p][2];
    // Smooth scales its attack times by 0.35, while sustain times use 0.5 for every tab.
    e.attackTimeScale = c == Character::smooth ? 0.35 : 1.0;
    e.sustainTimeScale = 0.5;
    e.sustainHoldoffMs = holdoffMs[(int) p];
}

std::unique_ptr<TransientEngine> makeEngine (Profile p, Character c, double attack, double sustain,
                                             double rate = 48000.0, int channels = 2)
{
    auto e = std::make_unique<TransientEngine>();
    setTab (*e, p, c);
    e->attack = attack;
    e->sustain = sustain;
    // The settings are written before prepare, which is the order every engine in these tests is
    // made in.
    e->prepare (rate, channels);
    return e;
}

//==============================================================================
// The model keeps its numbers one profile and one character to a line, like a table.
// clang-format off
/** The detector and gain shaper written out plainly, one formula per line, with
    no shortcuts: the yardstick for the engine's optimised loop. */
struct PlainEngine
{
    // One detection band holds up to three filter sections used as prototypes, which are copied
    // into per-channel filters. It also holds the band's weights, its hold length in samples, and
    // its envelope state. P is the held peak, R the mean square used by Smooth only, then come
    // fast, slow, shortE and longE, and h counts down the hold.
    struct Band
    {
        Biquad sections[3];
        int numSections = 0;
        double attackWeight = 1.0, sustainWeight = 1.0;
        int hold = 0;
        Biquad filters[2][3];
        double P = 1e-9, R = 0.0, fast = 1e-9, slow = 1e-9, shortE = 1e-9, longE = 1e-9;
        int h = 0;
    };

    // What the last sample did, for the error budget of a comparison.
    struct Trace { double gHigh, gLow, xd[2], lp[2], detected, commonDb; };

    double sr;
    int channels, lookahead;
    Character character;
    Band bands[2];
    int numBands = 0;
    double cFastRise, cFastFall, cSlowRise, cSlowFall, cRise, cShortFall, cLongFall, c3ms;
    int holdoffN;
    double attackNorm, attackRange, sustainNorm, sustainRange, dipCoef = 0.0, balance, gainCoef, slew;
    double profileDepth;
    Biquad crossover[2][2];
    double smoothing, a, s;
    double attack, sustain, attackStrength, sustainStrength, depth;
    // counter counts samples since the last strong attack and saturates at 16777216. Starting
    // there means no hold-off is in force at start-up.
    int counter = 16777216;
    double follower = 0.0, common = 0.0;
    // Each channel has a 512-sample delay ring; lookahead has to stay below 512, and
    // lookaheadSamples caps it at 511.
    std::vector<double> ring[2];
    int pos = 0;
    // Values from the last step. The comparisons use them to size their error budget, and the
    // scope test uses them to build its expected entries.
    Trace trace {};

    // One-pole coefficient for a time constant in ms: 1 − e^(−1/(ms·rate/1000)). At 48 kHz, 3 ms
    // gives 1 − e^(−1/144) ≈ 0.0069; the 0.001 ms floor keeps the divisor non-zero.
    static double coef (double ms, double rate) { return 1.0 - std::exp (-1.0 / (std::max (0.001, ms) * 0.001 * rate)); }

    explicit PlainEngine (const TransientEngine& e)
        : sr (e.sampleRate), channels (std::min (2, e.numChannels)), lookahead (e.lookahead), character (e.character),
          smoothing (e.smoothing), a (e.attack), s (e.sustain), attack (e.attack), sustain (e.sustain),
          attackStrength (e.attackStrength), sustainStrength (e.sustainStrength), depth (e.depth)
    {
        ring[0].assign (512, 0.0);
        ring[1].assign (512, 0.0);
        // Each lambda appends one section to a band, and numSections counts the sections used.
        const auto hp = [this] (Band& b, double f) { b.sections[b.numSections++].setHighPass (sr, f, 0.7071); };
        const auto lp = [this] (Band& b, double f) { b.sections[b.numSections++].setLowPass (sr, f, 0.7071); };
        const auto weights = [this] (Band& b, double aw, double sw, double ms)
        { b.attackWeight = aw; b.sustainWeight = sw; b.hold = (int) std::lround (ms * 0.001 * sr); };

        // fa scales the attack rise times and fr the sustain fall times, while xover sets the tilt
        // crossover in Hz; each profile chooses its own.
        double fa = 1.0, fr = 1.0, xover = 0.0;
        if (e.profile == Profile::kick)
        {
            numBands = 2;
            // Kick uses a low body band and a high beater band whose sustain weight is 0, so the
            // beater band feeds only attack.
            hp (bands[0], 35); lp (bands[0], 200); weights (bands[0], 1.0, 1.0, 18);
            hp (bands[1], 1500); lp (bands[1], 6000); weights (bands[1], 0.7, 0.0, 14);
            fa = 1.6; fr = 1.0; xover = 120; profileDepth = 1.0;
        }
        else if (e.profile == Profile::snare)
        {
            numBands = 1;
            hp (bands[0], 150);
            bands[0].sections[bands[0].numSections++].setPeaking (sr, 3000, 0.8, 1.4125375446227544);
            weights (bands[0], 1.0, 1.0, 14);
            fa = 1.0; fr = 1.0; xover = 600; profileDepth = 1.0;
        }
        else
        {
            numBands = 2;
            hp (bands[0], 100); lp (bands[0], 300); weights (bands[0], 1.0, 1.0, 14);
            hp (bands[1], 300); weights (bands[1], 1.0, 1.0, 14);
            fa = 1.5; fr = 1.5; xover = 250; profileDepth = 0.5;
        }
        // The prototype sections are copied into both channels' filters so that each channel
        // filters with its own state.
        for (auto& b : bands)
            for (auto& ch : b.filters)
                for (int n = 0; n < 3; ++n)
                    ch[n] = b.sections[n];

        // Both time scales are clamped to 0.1 … 10 before they scale the character's times.
        const double ak = std::clamp (e.attackTimeScale, 0.1, 10.0), as = std::clamp (e.sustainTimeScale, 0.1, 10.0);
        double t[7];
        // The seven times in ms per character are fast rise, fast fall, slow rise, slow fall, the
        // rise shared by the short and long envelopes, short fall and long fall.
        const double natural[7] { 0.3, 5, 12, 40, 1.5, 40, 400 }, classic[7] { 0.1, 3, 25, 30, 1, 25, 250 },
                     smooth[7] { 1.5, 10, 25, 100, 3, 50, 900 };
        std::copy_n (character == Character::natural ? natural : (character == Character::classic ? classic : smooth), 7, t);
        cFastRise = coef (t[0] * fa, sr);
        cFastFall = coef (t[1], sr);
        cSlowRise = coef (t[2] * fa * ak, sr);
        cSlowFall = coef (t[3] * ak, sr);
        cRise = coef (t[4], sr);
        cShortFall = coef (t[5] * fr * as, sr);
        cLongFall = coef (t[6] * fr * as, sr);
        c3ms = coef (3.0, sr);
        // The hold-off in samples, with negative values counting as zero; 7 ms at 48 kHz gives
        // 336.
        holdoffN = (int) std::lround (std::max (0.0, e.sustainHoldoffMs) * 0.001 * sr);

        double smoothingSeconds = 0;
        if (character == Character::natural) { attackNorm = 14; attackRange = 15; sustainNorm = 20; balance = 1.0; smoothingSeconds = 0.0006; }
        // Only Classic sets dipCoef, the coefficient of the follower behind its post-attack dip.
        if (character == Character::classic) { attackNorm = 12; attackRange = 16; sustainNorm = 20; balance = 1.0; smoothingSeconds = 0.00025; dipCoef = coef (18.0 * ak, sr); }
        if (character == Character::smooth)  { attackNorm = 6.5; attackRange = 15; sustainNorm = 12; balance = 0.8; smoothingSeconds = 0.003; }
        sustainRange = 24;
        // The gain smoothing coefficient comes from a time per character. At 48 kHz, Classic's
        // 0.25 ms gives 1 − e^(−1/12) ≈ 0.08.
        gainCoef = 1.0 - std::exp (-1.0 / (smoothingSeconds * sr));
        // Smooth's slew limit of 6 dB per millisecond is 0.125 dB per sample at 48 kHz.
        slew = 6.0 / (0.001 * sr);

        Biquad x;
        // The crossover frequency is kept between 5 Hz and 0.49 × rate; the same low-pass runs
        // twice in series per channel.
        x.setLowPass (sr, std::min (0.49 * sr, std::max (5.0, xover)), 0.7071068);
        for (auto& ch : crossover)
            ch[0] = ch[1] = x;
    }

    /** One sample: d = detection samples, io = audio samples, replaced in place. */
    void step (const double* d, double* io)
    {
        // attack and sustain glide towards their set values with the engine's smoothing
        // coefficient, so changing them between blocks does not make a jump.
        a += (attack - a) * smoothing;
        s += (sustain - s) * smoothing;

        double att[2], sus[2], level[2];
        for (int j = 0; j < numBands; ++j)
        {
            Band& b = bands[j];
            double y[2] {}, t = 0.0, power = 0.0;
            for (int k = 0; k < channels; ++k)
            {
                y[k] = d[k] + 1e-18;
                for (int n = 0; n < b.numSections; ++n)
                    y[k] = b.filters[k][n].process (y[k]);
                // Classic and Natural detect on the larger of the channels' magnitudes, while
                // Smooth replaces that with the channels' RMS.
                t = std::max (t, std::abs (y[k]));
                power += y[k] * y[k];
            }
            if (character == Character::smooth)
                t = std::sqrt (std::max (0.0, power / channels));
            // The floor of 1e-9 keeps the logarithms of envelope ratios finite.
            t = std::max (t, 1e-9);

            // In the held peak, a new maximum sets P and restarts the hold. A level within about
            // 0.5 dB (0.9441·P) re-arms the hold without changing P. Anything lower leaves P in
            // place for hold samples and then releases it with the 3 ms coefficient. In every case
            // the value passed on is P.
            if (t > b.P) { b.P = t; b.h = b.hold; }
            else if (t >= 0.9441 * b.P) { b.h = b.hold; t = b.P; }
            else if (b.h > 0) { b.h -= 1; t = b.P; }
            else { b.P = b.P + (t - b.P) * c3ms; t = b.P; }

            if (character == Character::smooth)
            {
                // Smooth adds a 3 ms mean-square smoother after the held peak.
                b.R = b.R + (t * t - b.R) * c3ms;
                t = std::max (1e-9, std::sqrt (std::max (0.0, b.R)));
            }

            // Each envelope has its own rise and fall coefficients; shortE and longE share the
            // rise cRise and differ only in their fall.
            b.fast += (t - b.fast) * (t > b.fast ? cFastRise : cFastFall);
            b.slow += (t - b.slow) * (t > b.slow ? cSlowRise : cSlowFall);
            b.shortE += (t - b.shortE) * (t > b.shortE ? cRise : cShortFall);
            b.longE += (t - b.longE) * (t > b.longE ? cRise : cLongFall);

            // Attack is how far the fast envelope lies above the slow one, in dB. Sustain is how
            // far the long envelope lies above the short one. Each has 0.5 dB of slack subtracted
            // and is never negative.
            att[j] = std::max (0.0, 20 * std::log10 (b.fast / b.slow) - 0.5);
            sus[j] = std::max (0.0, 20 * std::log10 (b.longE / b.shortE) - 0.5);
            level[j] = std::max (b.longE, b.fast);
            if (j == 0)
                trace.detected = t;
        }
        double lmax = 1e-9;
        for (int j = 0; j < numBands; ++j)
            lmax = std::max (lmax, level[j]);
        double A = 0, S = 0;
        for (int j = 0; j < numBands; ++j)
        {
            // A band counts fully when it is within 12 dB of the loudest band and not at all when
            // it is 24 dB below. A band 18 dB down gets (24 − 18)/12 = 0.5.
            const double w = std::clamp ((24 - 20 * std::log10 (lmax / level[j])) / 12, 0.0, 1.0);
            // The band with the largest weighted value decides A, and likewise S.
            A = std::max (A, w * bands[j].attackWeight * att[j]);
            S = std::max (S, w * bands[j].sustainWeight * sus[j]);
        }

        const double x = attackStrength * A / attackNorm;
        // Classic maps attack linearly up to a hard limit of 1, while the other characters
        // saturate it with tanh.
        const double attValue = character == Character::classic ? std::min (1.0, x) : std::tanh (x);
        double susValue = std::tanh (sustainStrength * S / sustainNorm);
        double g;
        // An attack above 2 dB restarts the hold-off. Afterwards g stays 0 for holdoffN samples
        // and then ramps to 1 over holdoffN more; with 336 samples it reaches 1 at counter 672.
        if (A > 2) { counter = 0; g = 0; }
        else
        {
            // Saturates instead of counting on through long stretches without hits.
            if (! (counter > 16777215))
                counter += 1;
            g = holdoffN > 0 ? std::clamp ((double) (counter - holdoffN) / holdoffN, 0.0, 1.0) : 1.0;
        }
        susValue *= g;
        const double kk = profileDepth * depth;
        double dip = 0;
        if (character == Character::classic)
        {
            follower = follower + (attValue - follower) * dipCoef;
            // Classic's dip is applied when attValue falls below its slower follower. It reaches
            // −6 dB times the attack amount and the depth at a gap of 0.3.
            dip = -6 * std::max (a, 0.0) * std::min (1.0, std::max (0.0, follower - attValue) / 0.3) * kk;
        }
        const double sum = attackRange * a * attValue * kk + sustainRange * s * susValue * kk + dip;
        // With balance 1 the whole sum goes to the common gain and the tilt is 0. Smooth's 0.8
        // sends 0.9 of the sum to the common gain and −0.1 of it to the tilt.
        const double target = std::clamp (sum * (1 + balance) / 2, -30.0, 18.0);
        double stepDb = (target - common) * gainCoef;
        if (character == Character::smooth)
            stepDb = std::clamp (stepDb, -slew, slew);
        common += stepDb;
        const double tilt = std::clamp (sum * (balance - 1) / 2, -12.0, 12.0);
        // The high and low gains are common ± tilt, each clamped to −30 … +18 dB. For a Smooth
        // boost with a sum of 10 dB, the common gain aims at 9 dB, the high band gets 8 dB and the
        // low band 10 dB.
        const double gHigh = std::pow (10.0, std::clamp (common + tilt, -30.0, 18.0) / 20);
        const double gLow = std::pow (10.0, std::clamp (common - tilt, -30.0, 18.0) / 20);
        trace.gHigh = gHigh;
        trace.gLow = gLow;
        trace.commonDb = common;

        for (int k = 0; k < channels; ++k)
        {
            ring[k][(size_t) pos] = io[k];
            // Reads the sample written lookahead samples ago; adding 512 keeps the index
            // non-negative.
            const double xd = ring[k][(size_t) ((pos - lookahead + 512) % 512)];
            const double lp = crossover[k][1].process (crossover[k][0].process (xd));
            // The mix is gHigh·(xd − lp) + gLow·lp. When both gains match, lp is left out of the
            // mix, but the crossover still runs so its state stays current.
            io[k] = std::abs (gHigh - gLow) > 1e-9 ? gHigh * xd + (gLow - gHigh) * lp : gLow * xd;
            trace.xd[k] = xd;
            trace.lp[k] = lp;
        }
        pos = (pos + 1) % 512;
    }
};
// clang-format on

//==============================================================================
TEST (TransientEngine, LookaheadIsOneMillisecondWithinTheRing)
{
    // The lookahead is about rate/1000 samples (44.1 kHz gives 44), with a minimum of 1 and a
    // maximum of 511 to fit the 512-sample ring.
    EXPECT_EQ (kwcore::colour::lookaheadSamples (44100.0), 44);
    EXPECT_EQ (kwcore::colour::lookaheadSamples (48000.0), 48);
    EXPECT_EQ (kwcore::colour::lookaheadSamples (96000.0), 96);
    EXPECT_EQ (kwcore::colour::lookaheadSamples (100.0), 1);
    EXPECT_EQ (kwcore::colour::lookaheadSamples (0.0), 1);
    EXPECT_EQ (kwcore::colour::lookaheadSamples (768000.0), 511);
}

TEST (TransientEngine, PrepareConfiguresForTheRate)
{
    TransientEngine e;
    e.prepare (0.0, 5); // nonsense from a host: 48 kHz, at most two channels
    EXPECT_EQ (e.sampleRate, 48000.0);
    EXPECT_EQ (e.numChannels, 2);
    EXPECT_EQ (e.lookahead, 48);
    // The scope decimation is 5 ms: 240 samples at 48 kHz and 220 at 44.1 kHz.
    EXPECT_EQ (e.scopeDecimation, 240);
    // smoothing is a one-pole coefficient with a time constant of 720 samples, which is 15 ms at
    // 48 kHz.
    EXPECT_NEAR (e.smoothing, 1.0 - std::exp (-1.0 / 720.0), 1e-15);

    e.prepare (44100.0, 1);
    EXPECT_EQ (e.numChannels, 1);
    EXPECT_EQ (e.lookahead, 44);
    EXPECT_EQ (e.scopeDecimation, 220);
}

/** With both amounts at zero the engine is a pure delay, whatever it detects. */
TEST (TransientEngine, ZeroAmountsDelayByTheLookaheadExactly)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto c : allCharacters)
        {
            auto e = makeEngine (Profile::bus, c, 0.0, 0.0, rate);
            const auto in = drumLoop (rate, 0.5);
            // A block size of 100 differs from the lookahead, so the delay must carry across block
            // boundaries.
            const auto out = render (*e, in, nullptr, 100);
            const int delay = kwcore::colour::lookaheadSamples (rate);
            bool exact = true;
            // The first samples of each channel come from the ring's initial zeros.
            for (int ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < in.size(); ++i)
                    exact = exact && out[ch][i] == (i < (size_t) delay ? 0.0f : in[ch][i - (size_t) delay]);
            EXPECT_TRUE (exact) << rate << " Hz, " << nameOf (Profile::bus, c);
        }
}

/** Silence on the key: every envelope rests at the floor, A = S = 0, so even
    full Attack and Sustain leave the audio untouched and the scope flat. */
TEST (TransientEngine, SilentKeyGivesUnityGain)
{
    for (const auto p : allProfiles)
        for (const auto c : allCharacters)
        {
            auto e = makeEngine (p, c, 1.0, 1.0);
            const auto in = drumLoop (48000.0, 0.5);
            const Stereo silence (in.size());
            const auto out = render (*e, in, &silence);
            // Equality is exact: unity gain must leave the delayed samples bit for bit.
            bool exact = true;
            for (int ch = 0; ch < 2; ++ch)
                for (size_t i = 48; i < in.size(); ++i)
                    exact = exact && out[ch][i] == in[ch][i - 48];
            EXPECT_TRUE (exact) << nameOf (p, c);

            // Half a second at 48 kHz is 24000 samples, which is 100 windows of 240.
            ASSERT_EQ (e->scopeCount.load(), 100);
            for (int i = 0; i < 100; ++i)
            {
                EXPECT_FLOAT_EQ (e->scopeLevelDb[i].load(), -100.0f); // the 1e-9 floor, shown at the 1e-5 limit
                EXPECT_EQ (e->scopeGainDb[i].load(), 0.0f);
            }
        }
}

/** The optimised loop against the plain formulas, on drum material, at several
    rates, stereo and mono, with the amounts moving: gains within 0.001 dB. */
TEST (TransientEngine, MatchesThePlainFormulas)
{
    struct Case
    {
        double rate;
        int channels;
    };
    for (const Case k : { Case { 48000.0, 2 }, Case { 44100.0, 2 }, Case { 96000.0, 1 } })
        for (const auto p : allProfiles)
            for (const auto c : allCharacters)
            {
                SCOPED_TRACE (nameOf (p, c) + " at " + std::to_string ((int) k.rate) + " Hz, "
                              + std::to_string (k.channels) + " channel(s)");
                // The starting amounts boost on attack and cut on sustain.
                auto e = makeEngine (p, c, 0.8, -0.6, k.rate, k.channels);
                PlainEngine plain (*e);

                const auto in = drumLoop (k.rate, 2.0, 0.19, 7);
                const size_t quarter = in.size() / 4;
                Stereo out = in;
                double worstDb = 0.0;
                size_t done = 0;
                int blockSize = 1;
                while (done < in.size())
                {
                    // Move the amounts (through the smoothers) and vary the block size.
                    const int phase = (int) (done / quarter);
                    // The run is split into quarters, each with its own pair of amounts. The min
                    // with 3 sends any remainder past the fourth quarter to the last pair.
                    const double amounts[4][2] { { 0.8, -0.6 }, { -1.0, 1.0 }, { 0.3, 0.9 }, { 1.0, -1.0 } };
                    e->attack = plain.attack = amounts[std::min (phase, 3)][0];
                    e->sustain = plain.sustain = amounts[std::min (phase, 3)][1];

                    const int n = (int) std::min ((size_t) blockSize, in.size() - done);
                    float* channels[2] { out.left.data() + done, out.right.data() + done };
                    // With a null key, the plain model is given the same dry input both as
                    // detection and as audio.
                    e->process (channels, n, nullptr);

                    for (int i = 0; i < n; ++i)
                    {
                        const size_t at = done + (size_t) i;
                        double d[2] { in.left[at], in.right[at] };
                        double io[2] { in.left[at], in.right[at] };
                        plain.step (d, io);
                        const auto& tr = plain.trace;
                        for (int ch = 0; ch < k.channels; ++ch)
                        {
                            // A gain error of 0.001 dB moves each path by at most 0.0116 %.
                            const double budget = 1.16e-4 * (tr.gHigh * std::abs (tr.xd[ch]) + std::abs (tr.gLow - tr.gHigh) * std::abs (tr.lp[ch]))
                                                  + 1e-7 * std::abs (io[ch]) + 1e-12;
                            const double err = std::abs ((double) out[ch][at] - io[ch]);
                            ASSERT_LE (err, budget) << "sample " << at << " channel " << ch;
                            // The dB ratio is tracked only for samples above 1e-3, where it is not
                            // dominated by rounding.
                            if (std::abs (io[ch]) > 1e-3)
                                worstDb = std::max (worstDb, std::abs (toDb (std::abs (out[ch][at] / io[ch]))));
                        }
                    }
                    done += (size_t) n;
                    blockSize = blockSize * 3 % 1021 + 1;
                }
                EXPECT_LT (worstDb, 0.001);
            }
}

/** On a key that drives the gain hard, with the audio a constant 1 (low band:
    its output after the crossover settles is gLow) or the Nyquist tone (only
    gHigh passes): both gains match the plain formulas within 0.001 dB. */
TEST (TransientEngine, BothGainsMatchThePlainFormulasOnAKey)
{
    for (const auto p : allProfiles)
        for (const auto c : allCharacters)
            for (const bool nyquist : { false, true })
            {
                SCOPED_TRACE (nameOf (p, c) + (nyquist ? " high" : " low"));
                auto e = makeEngine (p, c, 1.0, 1.0);
                // Raised strength and depth push the gain towards its clamps.
                e->attackStrength = 4.0;
                e->depth = 2.0;
                PlainEngine plain (*e);
                const auto key = drumLoop (48000.0, 1.5, 0.23, 3);
                Stereo in (key.size());
                // A constant 1 reaches the output only through the low path, and the alternating
                // ±1 at Nyquist only through the high path, so each case measures one of the two
                // gains.
                for (size_t i = 0; i < in.size(); ++i)
                    in.left[i] = in.right[i] = nyquist ? (i % 2 == 0 ? 1.0f : -1.0f) : 1.0f;
                const auto out = render (*e, in, &key);

                double worst = 0.0;
                for (size_t i = 0; i < in.size(); ++i)
                {
                    double d[2] { key.left[i], key.right[i] }, io[2] { in.left[i], in.right[i] };
                    plain.step (d, io);
                    // The first 2400 samples, 50 ms, let the crossover's step response die out.
                    if (i > 2400) // crossover settled
                        for (int ch = 0; ch < 2; ++ch)
                            worst = std::max (worst, std::abs (toDb (std::abs (out[ch][i] / io[ch]))));
                }
                EXPECT_LE (worst, 0.001);
            }
}

/** Self-detection must read each sample before the engine overwrites it. */
TEST (TransientEngine, NullKeyDetectsOnTheAudio)
{
    for (const auto c : allCharacters)
    {
        auto a = makeEngine (Profile::snare, c, 0.7, 0.7);
        auto b = makeEngine (Profile::snare, c, 0.7, 0.7);
        const auto in = drumLoop (48000.0, 0.6);
        // Rendering with the audio as its own key must equal rendering without a key.
        EXPECT_EQ (render (*a, in).left, render (*b, in, &in).left) << nameOf (Profile::snare, c);
    }
}

/** How the hit's first 12 ms and its tail (60 … 240 ms) compare with the dry signal. */
struct HitChange
{
    double peakDb, tailDb;
};

HitChange measureHit (Profile p, Character c, double attack, double sustain)
{
    constexpr double rate = 48000.0;
    auto e = makeEngine (p, c, attack, sustain, rate);
    // A spacing of 0.5 s in a 0.5 s loop gives a single hit at sample 0.
    const auto in = drumLoop (rate, 0.5, 0.5); // one low hit out of silence
    const auto out = render (*e, in);
    const size_t onset = 48; // seen through the lookahead
    double dryPeak = 0, wetPeak = 0, dryTail = 0, wetTail = 0;
    // The first 576 samples are the hit's first 12 ms; the tail runs from 2880 to 11520 samples
    // after onset, which is 60 … 240 ms.
    for (size_t i = onset; i < onset + 576; ++i)
    {
        dryPeak = std::max (dryPeak, (double) std::abs (in.left[i - 48]));
        wetPeak = std::max (wetPeak, (double) std::abs (out.left[i]));
    }
    for (size_t i = onset + 2880; i < onset + 11520; ++i)
    {
        dryTail += (double) in.left[i - 48] * in.left[i - 48];
        wetTail += (double) out.left[i] * out.left[i];
    }
    // The peak is compared in amplitude dB and the tail in energy dB.
    return { toDb (wetPeak / dryPeak), 10.0 * std::log10 (wetTail / dryTail) };
}

TEST (TransientEngine, AttackAndSustainShapeAHit)
{
    for (const auto p : allProfiles)
        for (const auto c : allCharacters)
        {
            SCOPED_TRACE (nameOf (p, c));
            const auto attackUp = measureHit (p, c, 1.0, 0.0);
            const auto attackDown = measureHit (p, c, -1.0, 0.0);
            const auto sustainUp = measureHit (p, c, 0.0, 1.0);
            const auto sustainDown = measureHit (p, c, 0.0, -1.0);
            EXPECT_GT (attackUp.peakDb, 2.0);
            EXPECT_LT (attackDown.peakDb, -2.0);
            EXPECT_GT (sustainUp.tailDb, 2.0);
            EXPECT_LT (sustainDown.tailDb, -2.0);
            // Sustain works on the tail, not on the hit's first instant.
            EXPECT_LT (std::abs (sustainUp.peakDb), 0.5 * sustainUp.tailDb);
        }
}

/** A constant tone is neither a transient nor a tail: once the envelopes have
    met, the gain is back at unity even with full Attack and Sustain. */
TEST (TransientEngine, SteadyToneSettlesToUnityGain)
{
    for (const auto p : allProfiles)
        for (const auto c : allCharacters)
        {
            auto e = makeEngine (p, c, 1.0, 1.0);
            // Each tone frequency lies inside its profile's detection filters.
            const double f = p == Profile::kick ? 90.0 : (p == Profile::snare ? 1000.0 : 200.0);
            Stereo key (48000);
            for (size_t i = 0; i < key.size(); ++i)
                key.left[i] = key.right[i] = (float) (0.5 * std::sin (2.0 * pi * f * (double) i / 48000.0));
            const auto out = render (*e, constant (key.size(), 1.0f), &key);
            double worst = 0;
            // The check starts at 0.75 s, after the envelopes have met.
            for (size_t i = 36000; i < key.size(); ++i)
                worst = std::max (worst, std::abs (toDb (out.left[i])));
            EXPECT_LT (worst, 0.01) << nameOf (p, c);
        }
}

/** The gain that drives the target hardest stays within −30 … +18 dB. */
TEST (TransientEngine, GainStaysWithinItsLimits)
{
    for (const auto c : allCharacters)
        for (const double amount : { 1.0, -1.0 })
        {
            auto e = makeEngine (Profile::kick, c, amount, amount);
            // Every strength is raised, along with the depth, so that the target reaches its
            // clamps.
            e->attackStrength = e->sustainStrength = 4.0;
            e->depth = 2.0;
            const auto key = drumLoop (48000.0, 1.0, 0.25, 9);
            for (const bool nyquist : { false, true })
            {
                Stereo in (key.size());
                for (size_t i = 0; i < in.size(); ++i)
                    in.left[i] = in.right[i] = nyquist ? (i % 2 == 0 ? 1.0f : -1.0f) : 1.0f;
                // The same engine serves both signals; reset makes the second run start like the
                // first.
                e->reset();
                const auto out = render (*e, in, &key);
                double lo = 100, hi = -100;
                // The first 4800 samples, 100 ms, are skipped as warm-up.
                for (size_t i = 4800; i < out.size(); ++i)
                {
                    lo = std::min (lo, toDb (std::abs (out.left[i])));
                    hi = std::max (hi, toDb (std::abs (out.left[i])));
                }
                SCOPED_TRACE (nameOf (Profile::kick, c) + (amount > 0 ? " boost" : " cut") + (nyquist ? " high" : " low"));
                EXPECT_LE (hi, 18.0 + 1e-5);
                EXPECT_GE (lo, -30.0 - 1e-5);
                // Smooth tilts the high band down during a boost and up during a cut.
                if (amount > 0)
                    EXPECT_GT (hi, 15.0);
                else
                    EXPECT_LT (lo, -20.0);
            }
        }
}

/** Smooth tilts the gain around the crossover: during a boost the low band
    gets more than the high band. Natural and Classic give both the same gain. */
TEST (TransientEngine, OnlySmoothTiltsTheGain)
{
    for (const auto c : allCharacters)
    {
        Stereo gains[2];
        for (const bool nyquist : { false, true })
        {
            auto e = makeEngine (Profile::snare, c, 1.0, 0.0);
            const auto key = drumLoop (48000.0, 1.0, 0.25, 5);
            Stereo in (key.size());
            for (size_t i = 0; i < in.size(); ++i)
                in.left[i] = in.right[i] = nyquist ? (i % 2 == 0 ? 1.0f : -1.0f) : 1.0f;
            // gains[0] holds the low band's gain from the constant input, and gains[1] the high
            // band's gain from the Nyquist input.
            gains[nyquist] = render (*e, in, &key);
        }
        double largestTilt = 0.0, largestGain = 0.0;
        for (size_t i = 4800; i < gains[0].size(); ++i)
        {
            const double low = toDb (gains[0].left[i]), high = toDb (std::abs (gains[1].left[i]));
            largestGain = std::max (largestGain, low);
            largestTilt = std::max (largestTilt, low - high);
            if (c != Character::smooth)
                ASSERT_NEAR (low, high, 1e-4) << nameOf (Profile::snare, c) << " sample " << i;
            else
                ASSERT_GE (low - high, -1e-4) << "sample " << i;
        }
        EXPECT_GT (largestGain, 3.0);
        if (c == Character::smooth)
        {
            EXPECT_GT (largestTilt, 0.5); // 0.2 × the sum
        }
    }
}

/** Only Smooth listens to the crossover, so it rests in the other characters and
    warms up on the delay ring when Smooth comes in. Two engines whose state is the
    same but for the crossover (silent key, zero amounts until the change) must
    then sound alike: one switches to Smooth, the other had run Smooth all along. */
TEST (TransientEngine, CrossoverIsWarmWhenSmoothComesIn)
{
    for (const auto p : { Profile::bus, Profile::snare })
    {
        SCOPED_TRACE (nameOf (p, Character::smooth));
        const double rate = 48000.0;
        const size_t change = 24000;
        const auto audio = drumLoop (rate, 1.0, 0.23, 9);
        auto key = drumLoop (rate, 1.0, 0.17, 4);
        // A silent key and zero amounts keep both engines at unity until the change, so they
        // differ only in whether the crossover ran under Smooth.
        std::fill (key.left.begin(), key.left.begin() + (long) change, 0.0f);
        std::fill (key.right.begin(), key.right.begin() + (long) change, 0.0f);

        auto switching = makeEngine (p, Character::natural, 0.0, 0.0);
        auto smooth = makeEngine (p, Character::smooth, 0.0, 0.0);
        Stereo out[2] = { audio, audio };
        const auto run = [&] (TransientEngine& e, Stereo& io, size_t from, size_t to) {
            for (size_t start = from; start < to; start += 256)
            {
                const int n = (int) std::min<size_t> (256, to - start);
                float* channels[2] { io.left.data() + start, io.right.data() + start };
                const float* keys[2] { key.left.data() + start, key.right.data() + start };
                e.process (channels, n, keys);
            }
        };
        run (*switching, out[0], 0, change);
        run (*smooth, out[1], 0, change);

        // The switching engine takes Smooth's tab settings and rebuilds; both engines then get
        // full amounts.
        setTab (*switching, p, Character::smooth);
        switching->build();
        for (auto* e : { switching.get(), smooth.get() })
        {
            e->attack = 1.0;
            e->sustain = 1.0;
        }
        run (*switching, out[0], change, audio.size());
        run (*smooth, out[1], change, audio.size());

        double worst = 0.0, largest = 0.0;
        for (size_t i = change; i < audio.size(); ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                worst = std::max (worst, (double) std::abs (out[0][ch][i] - out[1][ch][i]));
                // largest compares Smooth's output with the dry audio delayed by the lookahead,
                // which shows that the engine did change the signal.
                largest = std::max (largest, (double) std::abs (out[1][ch][i] - audio[ch][i - (size_t) smooth->lookahead]));
            }
        EXPECT_GT (largest, 0.05); // the gains and the tilt do move
        EXPECT_LT (worst, 1e-4);
    }
}

/** High ringing belongs to the kick's beater band, which may sharpen the attack
    but never counts as sustain. The same key on the bus does raise the sustain. */
TEST (TransientEngine, KickIgnoresHighRingingForSustain)
{
    Stereo key (48000);
    for (size_t i = 0; i < key.size(); ++i)
    {
        // A 3 kHz ring decaying at a rate of 8 per second restarts every 12000 samples, which is
        // 250 ms.
        const double t = (double) (i % 12000) / 48000.0;
        key.left[i] = key.right[i] = (float) (0.5 * std::sin (2.0 * pi * 3000.0 * t) * std::exp (-8.0 * t));
    }
    const auto audio = constant (key.size(), 1.0f);

    auto kickSustain = makeEngine (Profile::kick, Character::natural, 0.0, 1.0);
    auto kickAttack = makeEngine (Profile::kick, Character::natural, 1.0, 0.0);
    auto busSustain = makeEngine (Profile::bus, Character::natural, 0.0, 1.0);
    const auto kick = render (*kickSustain, audio, &key);
    const auto attack = render (*kickAttack, audio, &key);
    const auto bus = render (*busSustain, audio, &key);

    // Kick with sustain only sees 3 kHz only in its beater band, whose sustain weight is 0, so the
    // gain never rises above 1.
    EXPECT_EQ (*std::max_element (kick.left.begin(), kick.left.end()), 1.0f);
    EXPECT_GT (toDb (*std::max_element (attack.left.begin(), attack.left.end())), 3.0);
    EXPECT_GT (toDb (*std::max_element (bus.left.begin(), bus.left.end())), 3.0);
}

/** Reads band 0's detector value sample by sample through a one-sample scope. */
std::vector<float> probeDetector (TransientEngine& e, const std::vector<float>& key)
{
    // One entry is written per sample, and the newest sits one slot behind scopeWrite, read with
    // wrap-around.
    e.scopeDecimation = 1;
    std::vector<float> level;
    float silent[2] {};
    for (const float k : key)
    {
        float* channels[2] { silent, silent + 1 };
        const float keys[2] { k, k };
        const float* keyChannels[2] { keys, keys + 1 };
        e.process (channels, 1, keyChannels);
        level.push_back (e.scopeLevelDb[(e.scopeWrite.load() + TransientEngine::scopeSize - 1) % TransientEngine::scopeSize].load());
    }
    return level;
}

/** The held peak: a level within 0.5 dB re-arms the hold; anything lower waits
    out the hold (14 ms on the snare) and then releases with 3 ms. */
TEST (TransientEngine, PeakHoldKeepsTheLevelForTheHoldTime)
{
    // The snare's hold is 14 ms, which is 672 samples at 48 kHz.
    constexpr int toneEnd = 4800, length = 9600, hold = 672;
    const auto probe = [&] (double laterDb) {
        auto e = makeEngine (Profile::snare, Character::natural, 0.0, 0.0);
        std::vector<float> key (length);
        for (int i = 0; i < length; ++i)
        {
            // Faded in so that no filter overshoot sets the held peak above the tone's own.
            const double fade = i < 960 ? 0.5 - 0.5 * std::cos (pi * i / 960.0) : 1.0;
            const double gain = i < toneEnd ? 1.0 : std::pow (10.0, laterDb / 20.0);
            key[(size_t) i] = (float) (0.5 * fade * gain * std::sin (2.0 * pi * 1000.0 * i / 48000.0));
        }
        return probeDetector (*e, key);
    };

    // A drop of −0.3 dB stays inside the 0.5 dB window, while −1.5 dB and silence fall below it.
    const auto within = probe (-0.3);
    const auto below = probe (-1.5);
    const auto silence = probe (-200.0);
    const float held = within[toneEnd - 1];
    EXPECT_GT (held, -10.0f);

    // Re-armed all the way through; below the window it holds as long as after silence, then falls.
    for (int i = toneEnd; i < length; ++i)
        ASSERT_EQ (within[(size_t) i], held) << i;
    // A margin of 60 samples is left before the hold ends.
    for (int i = toneEnd; i < toneEnd + hold - 60; ++i)
    {
        ASSERT_EQ (below[(size_t) i], held) << i;
        ASSERT_EQ (silence[(size_t) i], held) << i;
    }
    EXPECT_LT (below[toneEnd + hold + 480], held - 0.9f);
    EXPECT_GT (below[toneEnd + hold + 480], held - 2.0f);    // releasing towards the quieter tone, not to silence
    EXPECT_LT (silence[toneEnd + hold + 480], held - 25.0f); // ten 3 ms time constants
}

/** After a hit the sustain boost stays off for the hold-off and fades in over as
    long again; later the gain is the same as without a hold-off. */
TEST (TransientEngine, SustainHoldOffDelaysTheSustainBoost)
{
    const auto key = drumLoop (48000.0, 0.5, 0.5);
    const auto audio = constant (key.size(), 1.0f);
    auto held = makeEngine (Profile::bus, Character::natural, 0.0, 1.0);
    held->sustainHoldoffMs = 30.0;
    held->build();
    auto free = makeEngine (Profile::bus, Character::natural, 0.0, 1.0);
    free->sustainHoldoffMs = -5.0; // counts as none
    free->build();
    const auto withHoldoff = render (*held, audio, &key);
    const auto without = render (*free, audio, &key);

    bool neverAbove = true;
    int unityWhileBoosted = 0;
    for (size_t i = 0; i < key.size(); ++i)
    {
        // The hold-off only withholds boost, so the held output never exceeds the free one.
        neverAbove = neverAbove && withHoldoff.left[i] <= without.left[i] * (1.0f + 1e-6f);
        if (withHoldoff.left[i] == 1.0f && toDb (without.left[i]) > 1.0)
            ++unityWhileBoosted;
    }
    EXPECT_TRUE (neverAbove);
    EXPECT_GT (unityWhileBoosted, 480); // well over 10 ms of boost withheld
    // From 12000 samples, 250 ms, the hold-off has long expired and the two gains agree.
    for (size_t i = 12000; i < key.size(); ++i)
        ASSERT_NEAR (toDb (withHoldoff.left[i]), toDb (without.left[i]), 1e-6) << i;
}

/** Settings that only build() reads must not leak in before it, and build()
    must keep the signal state: rebuilding with the same settings is inaudible. */
TEST (TransientEngine, BuildSettingsWaitForBuild)
{
    const auto in = drumLoop (48000.0, 1.0);
    auto reference = makeEngine (Profile::kick, Character::natural, 0.8, 0.8);
    Stereo first (in.size() / 2), second (in.size() / 2);
    std::copy (in.left.begin(), in.left.begin() + (long) first.size(), first.left.begin());
    std::copy (in.right.begin(), in.right.begin() + (long) first.size(), first.right.begin());
    std::copy (in.left.begin() + (long) first.size(), in.left.end(), second.left.begin());
    std::copy (in.right.begin() + (long) first.size(), in.right.end(), second.right.begin());
    // reference renders the same two halves, so expected carries the state left by the first half.
    render (*reference, first);
    const auto expected = render (*reference, second);

    struct Change
    {
        const char* name;
        void (*apply) (TransientEngine&);
    };
    const Change changes[] {
        { "attackTimeScale", [] (TransientEngine& e) { e.attackTimeScale = 3.0; } },
        { "sustainTimeScale", [] (TransientEngine& e) { e.sustainTimeScale = 4.0; } },
        { "sustainHoldoffMs", [] (TransientEngine& e) { e.sustainHoldoffMs = 40.0; } },
        { "profile", [] (TransientEngine& e) { e.profile = Profile::snare; } },
        { "character", [] (TransientEngine& e) { e.character = Character::classic; } },
    };
    for (const auto& change : changes)
    {
        auto e = makeEngine (Profile::kick, Character::natural, 0.8, 0.8);
        render (*e, first);
        change.apply (*e);
        // Without build(), the changed field must have no effect on the second half.
        EXPECT_EQ (render (*e, second).left, expected.left) << change.name << " acted without build()";

        auto rebuilt = makeEngine (Profile::kick, Character::natural, 0.8, 0.8);
        render (*rebuilt, first);
        change.apply (*rebuilt);
        rebuilt->build();
        EXPECT_NE (render (*rebuilt, second).left, expected.left) << change.name << " did nothing after build()";
    }

    auto same = makeEngine (Profile::kick, Character::natural, 0.8, 0.8);
    render (*same, first);
    same->build();
    EXPECT_EQ (render (*same, second).left, expected.left) << "build() disturbed the signal state";
}

/** reset() forgets everything: the scope reads −90 dB / 0 dB again, and the
    next output equals that of a freshly prepared engine. */
TEST (TransientEngine, ResetClearsSignalStateAndScope)
{
    const auto in = drumLoop (48000.0, 1.0);
    for (const auto c : allCharacters)
    {
        auto used = makeEngine (Profile::bus, c, 0.9, -0.7);
        render (*used, drumLoop (48000.0, 0.77, 0.2, 11));
        ASSERT_GT (used->scopeCount.load(), 0);
        used->reset();

        EXPECT_EQ (used->scopeCount.load(), 0);
        EXPECT_EQ (used->scopeWrite.load(), 0);
        for (int i = 0; i < TransientEngine::scopeSize; ++i)
        {
            // After reset the level ring reads −90 dB and the gain ring 0 dB in every slot.
            ASSERT_EQ (used->scopeLevelDb[i].load(), -90.0f);
            ASSERT_EQ (used->scopeGainDb[i].load(), 0.0f);
        }

        auto fresh = makeEngine (Profile::bus, c, 0.9, -0.7);
        // After reset, used must give the same output as a freshly prepared engine on the same
        // input.
        EXPECT_EQ (render (*used, in).left, render (*fresh, in).left) << nameOf (Profile::bus, c);
    }
}

/** One scope entry per decimation window, whatever the block sizes: the
    window's peak of band 0's detector value in dB, and the common gain at the
    window's end. The ring wraps after 400 entries. */
TEST (TransientEngine, ScopeWritesOneEntryPerWindow)
{
    auto e = makeEngine (Profile::bus, Character::smooth, 1.0, -0.5);
    PlainEngine plain (*e);
    const auto in = drumLoop (48000.0, 2.5, 0.25, 4);
    // A block size of 333 is not a multiple of 240, so windows span block boundaries.
    render (*e, in, nullptr, 333);

    // 2.5 s at 48 kHz is 120000 samples, which is 500 windows of 240; with a 400-entry ring,
    // scopeWrite ends at 100.
    const auto entries = (std::int64_t) in.size() / 240; // 500
    ASSERT_EQ (e->scopeCount.load(), entries);
    ASSERT_EQ (e->scopeWrite.load(), (int) (entries % TransientEngine::scopeSize));

    std::vector<double> levelDb, gainDb;
    double peak = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        double d[2] { in.left[i], in.right[i] }, io[2] { in.left[i], in.right[i] };
        plain.step (d, io);
        peak = std::max (peak, plain.trace.detected);
        if ((i + 1) % 240 == 0)
        {
            // Each expected entry is the window's peak in dB with a 1e-5 floor, paired with the
            // common gain in dB at the window's end.
            levelDb.push_back (toDb (std::max (1e-5, peak)));
            gainDb.push_back (plain.trace.commonDb);
            peak = 0.0;
        }
    }

    // Entry n sits at n mod 400; the last 400 are still there.
    for (auto n = entries - TransientEngine::scopeSize; n < entries; ++n)
    {
        const auto at = (int) (n % TransientEngine::scopeSize);
        ASSERT_NEAR (e->scopeLevelDb[at].load(), levelDb[(size_t) n], 1e-3) << "entry " << n;
        ASSERT_NEAR (e->scopeGainDb[at].load(), gainDb[(size_t) n], 1e-3) << "entry " << n;
    }
}
} // namespace
