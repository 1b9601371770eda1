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
enum class Profile { kick, snare, bus };
enum class Character { classic, natural, smooth };

/** The engines' lookahead at a sample rate: 1 ms, clamped to 1 … 511 samples. */
int lookaheadSamples (double sampleRate) noexcept;

/** Transient detector and gain shaper.

    The key (or the audio itself) is split into one or two per-drum detection
    bands; four envelope followers per band turn it into an attack detector
    (fast over slow) and a sustain detector (long over short), both in dB. These
    become one gain, smoothed and applied to the audio delayed by the lookahead,
    so the gain can start before the hit it reacts to. Smooth tilts the gain
    around a per-drum crossover. All channels share one gain. */
class TransientEngine
{
public:
    // Settings, written by the processor before process(); build() reads the marked ones.
    double attack = 0.0, sustain = 0.0;
    Profile profile = Profile::bus;     // build
    Character character = Character::natural; // build
    double attackStrength = 1.0, sustainStrength = 1.0, depth = 1.0;
    double attackTimeScale = 1.0, sustainTimeScale = 1.0; // build
    double sustainHoldoffMs = 0.0; // build

    // Configuration, set by prepare().
    double sampleRate = 48000.0;
    int numChannels = 2;
    int lookahead = 48;
    int scopeDecimation = 240;
    double smoothing = 0.001;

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

    struct BandState
    {
        double peak = 1e-9;
        int holdCount = 0;
        double meanSquare = 0.0;
        // The four envelope followers, paired so that both detector ratios are
        // one division: (fast, long) over (slow, short).
        Double2 fastLong { 1e-9, 1e-9 }, slowShort { 1e-9, 1e-9 };
    };

    template <Profile, Character, int numLanes>
    void run (float* const* channels, int numSamples, const float* const* detect) noexcept;
#if KWCORE_WIDE_BUILD
    template <Profile, Character, int numLanes>
    KWCORE_WIDE_TARGET void runWide (float* const* channels, int numSamples, const float* const* detect) noexcept;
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
    BandState bandState[maxBands];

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
