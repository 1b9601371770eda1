#pragma once

#include "Biquad.h"
#include "DetectionBand.h"
#include "Double2.h"
#include "StereoSection.h"
#include "WideBuild.h"

#include <atomic>
#include <cstdint>

namespace kwcore::colour
{
enum class Profile
{
    kick,
    snare,
    bus
};
enum class Character
{
    classic,
    natural,
    smooth
};

/** The engines' lookahead at a sample rate: 1 ms, clamped to 1 … 511 samples. */
int lookaheadSamples (double sampleRate) noexcept;

/** Transient detector and gain shaper.

    The key (or the audio itself) is split into one or two per-drum detection
    bands; four envelope followers per band turn it into an attack detector
    (fast over slow) and a sustain detector (long over short), both in dB. These
    become one gain, smoothed and applied to the audio delayed by the lookahead,
    so the gain can start before the hit it reacts to. Smooth tilts the gain
    around a per-drum crossover. All channels share one gain.

    Per sample, for each band j (its filter chain on key + 1e-18, then t the
    largest |y| of the channels, or their RMS in Smooth, floored at 1e-9):
        P held for the band's hold while t stays within 0.5 dB of it, then
            P += (t − P) · c(3 ms)                      (Smooth: t = sqrt of a 3 ms mean of P²)
        e += (t − e) · (t > e ? rise : fall)        for fast, slow, short and long
        attack_j  = max (0, 20 log10 (fast / slow) − 0.5)
        sustain_j = max (0, 20 log10 (long / short) − 0.5)
        w_j = clamp ((24 − 20 log10 (Lmax / level_j)) / 12, 0, 1),  level_j = max (long, fast)
    then A = max_j w_j · attackWeight_j · attack_j and S likewise, and
        sum = range_a · a · curve (strength_a · A / norm_a) · k
            + range_s · s · tanh (strength_s · S / norm_s) · hold-off · k  (+ Classic's dip)
        common += (clamp (sum · (1 + balance) / 2, −30, 18) − common) · c_gain
        out = 10^(common / 20) · x[n − lookahead]   (Smooth: the tilt splits it at the crossover)
    with a and s the smoothed amounts and k = profile depth × depth. */
class TransientEngine
{
public:
    // Settings, written by the processor before process(); build() reads the marked ones.
    double attack = 0.0, sustain = 0.0;
    Profile profile = Profile::bus;           // build
    Character character = Character::natural; // build
    double attackStrength = 1.0, sustainStrength = 1.0, depth = 1.0;
    double attackTimeScale = 1.0, sustainTimeScale = 1.0; // build
    double sustainHoldoffMs = 0.0;                        // build

    // Configuration, set by prepare().
    double sampleRate = 48000.0;
    int numChannels = 2;
    int lookahead = 48;
    int scopeDecimation = 240;
    double smoothing = 0.001;

    /** Every setting at once, as the processor computes them each block. */
    struct Settings
    {
        double attack = 0.0, sustain = 0.0;
        Profile profile = Profile::bus;
        Character character = Character::natural;
        double attackStrength = 1.0, sustainStrength = 1.0, depth = 1.0;
        double attackTimeScale = 1.0, sustainTimeScale = 1.0, sustainHoldoffMs = 0.0;
        bool operator== (const Settings&) const noexcept;
    };
    /** Writes the settings, and builds when one that build() reads has changed: the
        caller need not know which those are. */
    void setSettings (const Settings&) noexcept;

    /** Configures for a rate and channel count, builds, resets and snaps the
        amount smoothers so that no ramp follows a preparation. */
    void prepare (double newSampleRate, int newNumChannels);
    /** Recomputes everything derived from profile, character, the time scales,
        the hold-off and the sample rate. Leaves all signal state alone. */
    void build();
    /** Clears all signal state and the scope history. */
    void reset();

    /** Processes the first min(2, numChannels) channels in place; key may be null. */
    void process (float* const* channels, int numSamples, const float* const* key) noexcept;

    // Scope history: written by the audio thread, read by the editor without a lock.
    static constexpr int scopeSize = 400;
    std::atomic<float> scopeLevelDb[scopeSize];
    std::atomic<float> scopeGainDb[scopeSize];
    std::atomic<int> scopeWrite { 0 };
    std::atomic<std::int64_t> scopeCount { 0 };

    TransientEngine();

private:
    static constexpr int maxBands = 2;
    static constexpr int maxChannels = 2;
    static constexpr int ringSize = 512;
    static constexpr int holdoffSaturation = 16777216;

    /** A band's four envelope followers, paired so that both detector ratios are
        one division: (fast, long) over (slow, short). */
    struct Envelopes
    {
        Double2 fastLong { 1e-9, 1e-9 }, slowShort { 1e-9, 1e-9 };
    };

    template <Profile, Character, int numLanes>
    void run (float* const* channels, int numSamples, const float* const* detect) noexcept;
#if KWCORE_WIDE_BUILD
    template <Profile, Character, int numLanes>
    KWCORE_WIDE_TARGET void runWide (float* const* channels, int numSamples, const float* const* detect) noexcept;
    template <Profile, Character, int numLanes>
    KWCORE_WIDEST_TARGET void runWidest (float* const* channels, int numSamples, const float* const* detect) noexcept;
#endif
    void warmCrossover() noexcept;

    // Derived by build().
    Profile builtProfile = Profile::bus;
    Character builtCharacter = Character::natural;
    DetectionBand bands[maxBands];
    int numBands = 0;
    Double2 fastLongRise {}, fastLongFall {}, slowShortRise {}, slowShortFall {};
    double peakRelease = 1.0, rmsCoef = 1.0;
    int holdoffSamples = 0;

    double attackNormaliser = 14.0, attackRange = 15.0;
    double sustainNormaliser = 20.0, sustainRange = 24.0;
    double dipDepthDb = 0.0, dipCoef = 0.0;
    double balance = 1.0, gainCoef = 1.0, slewLimitDb = 0.0;
    double profileDepth = 0.5;

    // Signal state. Lane k of every Double2 belongs to channel k.
    StereoSection bandFilters[maxBands][DetectionBand::maxSections];
    StereoSection crossover[2];
    Envelopes envelopes[maxBands];
    // Per band in lane j (a single band in both): the held peak, the samples its
    // hold has left (whole numbers) and Smooth's mean square.
    Double2 heldPeak { 1e-9, 1e-9 }, holdCount {}, rmsMeanSquare {};

    double smoothedAttack = 0.0, smoothedSustain = 0.0;
    int holdoffCounter = holdoffSaturation;
    double dipFollower = 0.0;
    double commonGainDb = 0.0;

    float ring[maxChannels][ringSize] {}; // the input of each channel (a mono engine's one, twice)
    int ringPos = 0;

    double scopePeak = 0.0;
    int scopeCounter = 0;
};
} // namespace kwcore::colour
