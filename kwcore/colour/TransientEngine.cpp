#include "TransientEngine.h"

#include "LaneMath.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace kwcore::colour
{
int lookaheadSamples (double sampleRate) noexcept
{
    return (int) std::clamp (std::lround (0.001 * sampleRate), 1L, 511L);
}

namespace
{
    constexpr double detectQ = 0.7071;
    constexpr double peakQ = 0.8;
    constexpr double peakGain = 1.4125375446227544; // +6 dB as the Cookbook's A
    constexpr double crossoverQ = 0.7071068;
    constexpr double floorLevel = 1e-9;
    constexpr double keyOffset = 1e-18;

    constexpr double dbPerNeper = 8.6858896380650365530225783783321;   // 20 / ln 10
    constexpr double nepersPerDb = 0.11512925464970228420089957273422; // ln 10 / 20

    // The detection bands that build() lays out per profile, known at compile time to the loops.
    constexpr int bandCount (Profile p) noexcept { return p == Profile::snare ? 1 : 2; }
    constexpr int sectionCount (Profile p, int band) noexcept { return p == Profile::bus && band == 1 ? 1 : 2; }
    // The kick's click band sharpens the attack but never counts toward sustain.
    constexpr bool hasSustain (Profile p, int band) noexcept { return ! (p == Profile::kick && band == 1); }

    /** One-pole coefficient for a time constant in ms. */
    double envelopeCoef (double ms, double sampleRate) noexcept
    {
        return 1.0 - std::exp (-1.0 / (std::max (0.001, ms) * 0.001 * sampleRate));
    }

    int msToSamples (double ms, double sampleRate) noexcept
    {
        return (int) std::lround (ms * 0.001 * sampleRate);
    }

    /** Calls fn (std::integral_constant<int, i>()) for i = 0 … count − 1, unrolled,
        so that arrays indexed by i can live in registers. */
    template <typename Fn, int... indices>
    inline void forEachIndex (Fn&& fn, std::integer_sequence<int, indices...>)
    {
        (fn (std::integral_constant<int, indices>()), ...);
    }

    template <int count, typename Fn>
    inline void forEachIndex (Fn&& fn)
    {
        forEachIndex (fn, std::make_integer_sequence<int, count>());
    }
} // namespace

TransientEngine::TransientEngine()
{
    build();
    reset();
}

bool TransientEngine::Settings::operator== (const Settings& o) const noexcept
{
    return attack == o.attack && sustain == o.sustain && profile == o.profile && character == o.character
           && attackStrength == o.attackStrength && sustainStrength == o.sustainStrength && depth == o.depth
           && attackTimeScale == o.attackTimeScale && sustainTimeScale == o.sustainTimeScale
           && sustainHoldoffMs == o.sustainHoldoffMs;
}

void TransientEngine::setSettings (const Settings& s) noexcept
{
    const bool rebuild = profile != s.profile || character != s.character || attackTimeScale != s.attackTimeScale
                         || sustainTimeScale != s.sustainTimeScale || sustainHoldoffMs != s.sustainHoldoffMs;
    attack = s.attack;
    sustain = s.sustain;
    profile = s.profile;
    character = s.character;
    attackStrength = s.attackStrength;
    sustainStrength = s.sustainStrength;
    depth = s.depth;
    attackTimeScale = s.attackTimeScale;
    sustainTimeScale = s.sustainTimeScale;
    sustainHoldoffMs = s.sustainHoldoffMs;
    if (rebuild)
        build();
}

void TransientEngine::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    numChannels = std::clamp (newNumChannels, 1, maxChannels);
    lookahead = lookaheadSamples (sampleRate);
    scopeDecimation = std::max (1, (int) (sampleRate / 200.0));
    smoothing = 1.0 - std::exp (-1.0 / (0.015 * sampleRate));
    build();
    reset();
    smoothedAttack = attack;
    smoothedSustain = sustain;
}

void TransientEngine::build()
{
    const bool crossoverComesIn = builtCharacter != Character::smooth && character == Character::smooth;
    builtProfile = profile;
    builtCharacter = character;

    // Detection filters above Nyquist would turn unstable at very low rates.
    const double maxFrequency = 0.49 * sampleRate;
    const auto highPass = [&] (DetectionBand& band, double f) { band.addSection().setHighPass (sampleRate, std::min (f, maxFrequency), detectQ); };
    const auto lowPass = [&] (DetectionBand& band, double f) { band.addSection().setLowPass (sampleRate, std::min (f, maxFrequency), detectQ); };
    const auto setBand = [&] (DetectionBand& band, double attackWeight, double sustainWeight, double holdMs) {
        band.attackWeight = attackWeight;
        band.sustainWeight = sustainWeight;
        band.holdSamples = msToSamples (holdMs, sampleRate);
    };

    for (auto& band : bands)
        band.clear();

    double attackFactor = 1.0, releaseFactor = 1.0, crossoverHz = 250.0;
    switch (profile)
    {
        case Profile::kick:
            numBands = 2;
            highPass (bands[0], 35.0);
            lowPass (bands[0], 200.0);
            setBand (bands[0], 1.0, 1.0, 18.0);
            // The beater click: it may sharpen the attack, but its ringing is not the kick's sustain.
            highPass (bands[1], 1500.0);
            lowPass (bands[1], 6000.0);
            setBand (bands[1], 0.7, 0.0, 14.0);
            attackFactor = 1.6;
            releaseFactor = 1.0;
            crossoverHz = 120.0;
            profileDepth = 1.0;
            break;

        case Profile::snare:
            numBands = 1;
            highPass (bands[0], 150.0);
            bands[0].addSection().setPeaking (sampleRate, std::min (3000.0, maxFrequency), peakQ, peakGain);
            setBand (bands[0], 1.0, 1.0, 14.0);
            attackFactor = 1.0;
            releaseFactor = 1.0;
            crossoverHz = 600.0;
            profileDepth = 1.0;
            break;

        case Profile::bus:
        default:
            numBands = 2;
            highPass (bands[0], 100.0);
            lowPass (bands[0], 300.0);
            setBand (bands[0], 1.0, 1.0, 14.0);
            highPass (bands[1], 300.0);
            setBand (bands[1], 1.0, 1.0, 14.0);
            attackFactor = 1.5;
            releaseFactor = 1.5;
            crossoverHz = 250.0;
            profileDepth = 0.5;
            break;
    }

    // The processing loops know these layouts at compile time.
    assert (numBands == bandCount (profile));
    for (int j = 0; j < numBands; ++j)
        assert (bands[j].numSections == sectionCount (profile, j) && (bands[j].sustainWeight != 0.0) == hasSustain (profile, j));

    // Only the coefficients: each channel's running state must survive a rebuild.
    for (int j = 0; j < maxBands; ++j)
        for (int n = 0; n < bands[j].numSections; ++n)
            bandFilters[j][n].setCoefficients (bands[j].sections[n]);

    Biquad crossoverTemplate;
    crossoverTemplate.setLowPass (sampleRate, std::min (0.49 * sampleRate, std::max (5.0, crossoverHz)), crossoverQ);
    for (auto& section : crossover)
        section.setCoefficients (crossoverTemplate);
    if (crossoverComesIn)
        warmCrossover();

    struct Times
    {
        double fastRise, fastFall, slowRise, slowFall, envRise, shortFall, longFall;
    };
    Times times {};
    switch (character)
    {
        case Character::classic: times = { 0.1, 3.0, 25.0, 30.0, 1.0, 25.0, 250.0 }; break;
        case Character::smooth: times = { 1.5, 10.0, 25.0, 100.0, 3.0, 50.0, 900.0 }; break;
        case Character::natural:
        default: times = { 0.3, 5.0, 12.0, 40.0, 1.5, 40.0, 400.0 }; break;
    }

    const double ak = std::clamp (attackTimeScale, 0.1, 10.0);
    const double as = std::clamp (sustainTimeScale, 0.1, 10.0);
    const double sr = sampleRate;
    const double shortLongRise = envelopeCoef (times.envRise, sr);
    fastLongRise = Double2 { envelopeCoef (times.fastRise * attackFactor, sr), shortLongRise };
    fastLongFall = Double2 { envelopeCoef (times.fastFall, sr), envelopeCoef (times.longFall * releaseFactor * as, sr) };
    slowShortRise = Double2 { envelopeCoef (times.slowRise * attackFactor * ak, sr), shortLongRise };
    slowShortFall = Double2 { envelopeCoef (times.slowFall * ak, sr), envelopeCoef (times.shortFall * releaseFactor * as, sr) };
    peakRelease = envelopeCoef (3.0, sr);
    rmsCoef = envelopeCoef (3.0, sr);
    holdoffSamples = msToSamples (std::max (0.0, sustainHoldoffMs), sr);

    // How each character shapes the detectors into gain: normalisers and ranges in dB,
    // the post-attack dip's depth (Classic only), the balance and the gain smoothing time.
    struct Shaping
    {
        double attackNormaliser, attackRange, sustainNormaliser, sustainRange, dipDepthDb, balance, gainSmoothingSeconds;
    };
    Shaping shaping {};
    switch (character)
    {
        case Character::classic: shaping = { 12.0, 16.0, 20.0, 24.0, 6.0, 1.0, 0.00025 }; break;
        case Character::smooth: shaping = { 6.5, 15.0, 12.0, 24.0, 0.0, 0.8, 0.003 }; break;
        case Character::natural:
        default: shaping = { 14.0, 15.0, 20.0, 24.0, 0.0, 1.0, 0.0006 }; break;
    }
    attackNormaliser = shaping.attackNormaliser;
    attackRange = shaping.attackRange;
    sustainNormaliser = shaping.sustainNormaliser;
    sustainRange = shaping.sustainRange;
    dipDepthDb = shaping.dipDepthDb;
    dipCoef = dipDepthDb > 0.0 ? envelopeCoef (18.0 * ak, sr) : 0.0;
    balance = shaping.balance;
    gainCoef = 1.0 - std::exp (-1.0 / (shaping.gainSmoothingSeconds * sr));
    slewLimitDb = 6.0 / (0.001 * sr);
}

void TransientEngine::warmCrossover() noexcept
{
    // Only Smooth listens to the crossover, so it rests while the other characters
    // run. Coming back, it runs over the delayed audio still in the ring, up to the
    // frame it would have taken last, so that it does not start cold.
    for (auto& section : crossover)
        section.clear();
    const int delay = std::clamp (lookahead, 0, ringSize - 1);
    for (int age = ringSize; age > delay; --age)
    {
        const int at = (ringPos - age) & (ringSize - 1);
        const Double2 frame { ring[0][at], ring[1][at] };
        crossover[1].process (crossover[0].process (frame));
    }
}

void TransientEngine::reset()
{
    for (auto& band : bandFilters)
        for (auto& section : band)
            section.clear();
    for (auto& section : crossover)
        section.clear();

    for (auto& state : envelopes)
        state = Envelopes {};
    heldPeak = splat (floorLevel);
    holdCount = rmsMeanSquare = Double2 {};

    holdoffCounter = holdoffSaturation;
    dipFollower = 0.0;
    commonGainDb = 0.0;

    for (auto& channel : ring)
        std::fill_n (channel, ringSize, 0.0f);
    ringPos = 0;

    scopePeak = 0.0;
    scopeCounter = 0;
    for (int i = 0; i < scopeSize; ++i)
    {
        scopeLevelDb[i].store (-90.0f, std::memory_order_relaxed);
        scopeGainDb[i].store (0.0f, std::memory_order_relaxed);
    }
    scopeWrite.store (0, std::memory_order_relaxed);
    scopeCount.store (0, std::memory_order_relaxed);
}

void TransientEngine::process (float* const* channels, int numSamples, const float* const* key) noexcept
{
    const int channelCount = std::min (maxChannels, numChannels);
    if (channels == nullptr || channelCount < 1 || numSamples <= 0)
        return;

    // Self-detection reads each chunk of samples before the engine overwrites it.
    const float* const* detect = key != nullptr ? key : channels;

    // One loop per profile, character and channel count, so that band counts,
    // filter lengths and character switches are fixed at compile time.
#if KWCORE_WIDE_BUILD
    const LoopBuild build = loopBuildInUse();
#endif
    const auto dispatch = [&] (auto profileTag, auto characterTag) {
        constexpr Profile p = decltype (profileTag)::value;
        constexpr Character c = decltype (characterTag)::value;
        const auto onLanes = [&] (auto lanesTag) {
            constexpr int nc = decltype (lanesTag)::value;
#if KWCORE_WIDE_BUILD
            switch (build)
            {
                case LoopBuild::widest: runWidest<p, c, nc> (channels, numSamples, detect); return;
                case LoopBuild::wide: runWide<p, c, nc> (channels, numSamples, detect); return;
                case LoopBuild::baseline: break;
            }
#endif
            run<p, c, nc> (channels, numSamples, detect);
        };
        channelCount == 2 ? onLanes (std::integral_constant<int, 2>()) : onLanes (std::integral_constant<int, 1>());
    };
    const auto forCharacter = [&] (auto profileTag) {
        switch (builtCharacter)
        {
            case Character::classic: dispatch (profileTag, std::integral_constant<Character, Character::classic>()); break;
            case Character::smooth: dispatch (profileTag, std::integral_constant<Character, Character::smooth>()); break;
            case Character::natural:
            default: dispatch (profileTag, std::integral_constant<Character, Character::natural>()); break;
        }
    };
    switch (builtProfile)
    {
        case Profile::kick: forCharacter (std::integral_constant<Profile, Profile::kick>()); break;
        case Profile::snare: forCharacter (std::integral_constant<Profile, Profile::snare>()); break;
        case Profile::bus:
        default: forCharacter (std::integral_constant<Profile, Profile::bus>()); break;
    }
}

#if KWCORE_WIDE_BUILD
template <Profile P, Character C, int NC>
KWCORE_WIDE_TARGET void TransientEngine::runWide (float* const* channels, int numSamples, const float* const* detect) noexcept
{
    run<P, C, NC> (channels, numSamples, detect);
}

template <Profile P, Character C, int NC>
KWCORE_WIDEST_TARGET void TransientEngine::runWidest (float* const* channels, int numSamples, const float* const* detect) noexcept
{
    run<P, C, NC> (channels, numSamples, detect);
}
#endif

template <Profile P, Character C, int NC>
void TransientEngine::run (float* const* channels, int numSamples, const float* const* detect) noexcept
{
    constexpr int nb = bandCount (P);
    constexpr bool isClassic = C == Character::classic;
    constexpr bool isSmooth = C == Character::smooth;
    constexpr auto bandDim = (std::size_t) nb;

    // Both channels run side by side in the lanes of every Double2. A mono engine
    // feeds its one channel to both lanes: the peak of two equal values, and the
    // mean power of two equal values, are that channel's own.
    const float* const detectLeft = detect[0];
    const float* const detectRight = detect[NC - 1];
    float* const left = channels[0];
    float* const right = channels[NC - 1];

    // Hot state lives in locals for the call, so that it can stay in registers.
    StereoSection filters[bandDim][2];
    Envelopes st[bandDim];
    forEachIndex<nb> ([&] (auto band) {
        constexpr int j = decltype (band)::value;
        forEachIndex<sectionCount (P, j)> ([&] (auto n) { filters[j][decltype (n)::value] = bandFilters[j][decltype (n)::value]; });
        st[j] = envelopes[j];
    });
    Double2 peak = heldPeak, holdLeft = holdCount, meanSquare = rmsMeanSquare;
    StereoSection xover[2] { crossover[0], crossover[1] };

    double sa = smoothedAttack, ss = smoothedSustain;
    double follower = dipFollower, common = commonGainDb, windowPeak = scopePeak;
    int counter = holdoffCounter, pos = ringPos, window = scopeCounter;

    const double attackTarget = attack, sustainTarget = sustain, smoothCoef = smoothing;
    const double k = profileDepth * depth;
    const double attackScale = attackStrength / attackNormaliser;
    const double sustainScale = sustainStrength / sustainNormaliser;
    const double attackGain = attackRange * k, sustainGain = sustainRange * k;
    const double dipGain = -dipDepthDb * k / 0.3;
    const double commonShare = (1.0 + balance) / 2.0, tiltShare = (balance - 1.0) / 2.0;
    const int holdoff = holdoffSamples;
    const double perHoldoff = holdoff > 0 ? 1.0 / holdoff : 0.0;
    const int delay = std::clamp (lookahead, 0, ringSize - 1);
    const int decimation = std::max (1, scopeDecimation);
    const double release = peakRelease, rmsAverage = rmsCoef;
    const Double2 riseA = fastLongRise, fallA = fastLongFall, riseB = slowShortRise, fallB = slowShortFall;
    constexpr float toDb = (float) dbPerNeper;
    const Double2 holdLength { (double) bands[0].holdSamples, (double) bands[nb - 1].holdSamples };
    float attackWeight[bandDim], sustainWeight[bandDim];
    for (int j = 0; j < nb; ++j)
    {
        attackWeight[j] = (float) bands[j].attackWeight;
        sustainWeight[j] = (float) bands[j].sustainWeight;
    }

    // The work runs in passes over short chunks. Only the filters, envelopes and
    // smoothers carry state from sample to sample; the logarithms and
    // exponentials in between are free to overlap across samples.
    constexpr int chunk = 64;
    // Spare entries after each run of samples that goes two or four at a time.
    Double2 detectorIn[chunk]; // per band in lane j
    // The four envelopes of every band, each on its own so that four samples load at once.
    double fastOf[bandDim][chunk + 3], slowOf[bandDim][chunk + 3], longOf[bandDim][chunk + 3], shortOf[bandDim][chunk + 3];
    double detected[chunk]; // band 0's detector value, for the scope
    float attackDetector[chunk + 3], sustainDetector[chunk + 3];
    float attackCurve[chunk + 3], sustainCurve[chunk + 3];
    double commonDb[chunk + 3];
    Double2 gainDb[chunk]; // Smooth: (above, below) the crossover, in dB and then as gains
    float gain[chunk + 3];

    // The attack detector in double precision, for a sample near the hold-off threshold.
    const auto exactAttackDetector = [&] (int i) noexcept {
        double loudest = floorLevel, level[bandDim];
        for (int j = 0; j < nb; ++j)
        {
            level[j] = std::max (longOf[j][i], fastOf[j][i]);
            loudest = std::max (loudest, level[j]);
        }
        double A = 0.0;
        for (int j = 0; j < nb; ++j)
        {
            const double a = bands[j].attackWeight * std::max (0.0, dbPerNeper * std::log (fastOf[j][i] / slowOf[j][i]) - 0.5);
            const double w = nb == 1 ? 1.0 : std::clamp ((24.0 - dbPerNeper * std::log (loudest / level[j])) / 12.0, 0.0, 1.0);
            A = std::max (A, w * a);
        }
        return A;
    };

    // A detector in dB above its 0.5 dB offset, four samples at once: max (0, 20 log10 (over / under) − 0.5).
    // At or below 10^(0.5 / 20) the offset clips it to 0, and four such samples need no logarithm.
    const Float4 clipRatio = splat4 (1.0592537251772889f), zero4 = splat4 (0.0f);
    // Each lane decides on its own, so that how samples fall into fours (which follows
    // the host's blocks) never shows: a lane at or below the offset is 0 even where the
    // logarithm of its ratio would round a hair above it.
    const auto detectorDb = [&] (Float4 over, Float4 under) noexcept {
        const Float4 offsetLevel = under * clipRatio;
        if (! anyGreater (over, offsetLevel))
            return zero4;
        return selectGreater (over, offsetLevel, maxOf (zero4, splat4 (toDb) * logOf (over / under) - splat4 (0.5f)), zero4);
    };

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);

        // 1. Detection filters, the bands side by side so that their chains overlap,
        //    and each band's detector value in the lanes of one Double2 (band 0,
        //    band 1; a single band fills both).
        for (int i = 0; i < count; ++i)
        {
            const Double2 d = Double2 { detectLeft[start + i], detectRight[start + i] } + splat (keyOffset);
            Double2 y[bandDim];
            forEachIndex<nb> ([&] (auto band) {
                constexpr int j = decltype (band)::value;
                y[j] = d;
                forEachIndex<sectionCount (P, j)> ([&] (auto n) { y[j] = filters[j][decltype (n)::value].process (y[j]); });
            });

            // (left, right) per band turned into (band 0, band 1) per channel.
            const Double2 leftOf = firstLanes (y[0], y[nb - 1]), rightOf = secondLanes (y[0], y[nb - 1]);
            Double2 v;
            if constexpr (isSmooth)
                v = sqrtOf ((leftOf * leftOf + rightOf * rightOf) / splat (2.0));
            else
                v = maxOf (absOf (leftOf), absOf (rightOf));
            detectorIn[i] = maxOf (v, splat (floorLevel));
        }

        // 2. Peak hold and envelopes.
        for (int i = 0; i < count; ++i)
        {
            Double2 v = detectorIn[i];

            // Peak hold: a level within about 0.5 dB re-arms the hold, a new peak
            // also replaces P, and only after the hold runs out does P release. In
            // every case the value passed on is the new P. Mostly both bands hold
            // (or rise): that one branch predicts well and keeps the release's
            // arithmetic off the sample-to-sample chain.
            const Lanes2 rearm = lanesAtLeast (v, splat (0.9441) * peak);
            const Lanes2 keep = rearm | lanesGreater (holdLeft, splat (0.0));
            if (bothLanes (keep))
                peak = maxOf (peak, v);
            else
                peak = maxOf (select (keep, peak, peak + (v - peak) * splat (release)), v);
            holdLeft = select (rearm, holdLength, maxOf (holdLeft - splat (1.0), splat (0.0)));
            v = peak;

            if constexpr (isSmooth)
            {
                meanSquare = meanSquare + (v * v - meanSquare) * splat (rmsAverage);
                v = maxOf (sqrtOf (maxOf (meanSquare, splat (0.0))), splat (floorLevel));
            }

            forEachIndex<nb> ([&] (auto band) {
                constexpr int j = decltype (band)::value;
                auto& b = st[j];
                const Double2 vv = splat (v[j]);
                b.fastLong = b.fastLong + (vv - b.fastLong) * selectGreater (vv, b.fastLong, riseA, fallA);
                b.slowShort = b.slowShort + (vv - b.slowShort) * selectGreater (vv, b.slowShort, riseB, fallB);
                fastOf[j][i] = b.fastLong[0];
                longOf[j][i] = b.fastLong[1];
                slowOf[j][i] = b.slowShort[0];
                shortOf[j][i] = b.slowShort[1];
            });
            detected[i] = v[0];
        }

        // 3. Detectors in dB above their 0.5 dB offset, band weighting and the
        //    curves, four samples at a time in single precision, far inside 0.001 dB.
        //    Most of the time most detectors sit at 0 (no rise, no ring), and four
        //    samples at 0 skip their logarithm. Only the hold-off's 2 dB threshold
        //    needs more: near it, the attack detector is worked out again in double.
        for (int j = 0; j < nb; ++j)
            for (int i = count; i < count + 3; ++i)
                fastOf[j][i] = slowOf[j][i] = longOf[j][i] = shortOf[j][i] = floorLevel;
        for (int i = 0; i < count; i += 4)
        {
            Float4 attack[bandDim], sustain[bandDim], level[bandDim];
            forEachIndex<nb> ([&] (auto band) {
                constexpr int j = decltype (band)::value;
                const Float4 fast = toFloat4 (&fastOf[j][i]), slow = toFloat4 (&slowOf[j][i]);
                const Float4 ring = toFloat4 (&longOf[j][i]), decay = toFloat4 (&shortOf[j][i]);
                attack[j] = detectorDb (fast, slow) * splat4 (attackWeight[j]);
                // A band that never counts toward sustain needs no detector: its weight would make it 0.
                if constexpr (hasSustain (P, j))
                    sustain[j] = detectorDb (ring, decay) * splat4 (sustainWeight[j]);
                else
                    sustain[j] = zero4;
                level[j] = maxOf (ring, fast);
            });

            Float4 A = attack[0], S = sustain[0];
            if constexpr (nb == 2)
            {
                // Full weight within 12 dB of the loudest band, none from 24 dB below it:
                // only the quieter band's weight is in question, and only where it has a detector.
                const Float4 quieter = minOf (level[0], level[1]);
                const Float4 spread = maxOf (splat4 ((float) floorLevel), maxOf (level[0], level[1])) / quieter;
                Float4 weight = splat4 (1.0f);
                const Float4 anyDetector = maxOf (maxOf (attack[0], attack[1]), maxOf (sustain[0], sustain[1]));
                const Float4 within12Db = splat4 (3.98107171f);
                if (anyGreater (anyDetector, zero4) && anyGreater (spread, within12Db))
                {
                    const Float4 w = (splat4 (24.0f) - splat4 (toDb) * logOf (spread)) * splat4 (1.0f / 12.0f);
                    weight = selectGreater (spread, within12Db, minOf (splat4 (1.0f), maxOf (zero4, w)), weight);
                }
                const Float4 weight0 = selectGreater (level[1], level[0], weight, splat4 (1.0f));
                const Float4 weight1 = selectGreater (level[1], level[0], splat4 (1.0f), weight);
                A = maxOf (attack[0] * weight0, attack[1] * weight1);
                S = maxOf (sustain[0] * weight0, sustain[1] * weight1);
            }
            storeFloat4 (attackDetector + i, A);
            storeFloat4 (sustainDetector + i, S);
        }

        for (int i = 0; i < count; ++i)
            if (std::abs (attackDetector[i] - 2.0f) < 1.0e-3f)
                attackDetector[i] = (float) exactAttackDetector (i);

        // An amount that is and stays zero needs no curve: its term is zero anyway;
        // nor do four detectors at 0.
        const bool attackOn = isClassic || attackTarget != 0.0 || sa != 0.0;
        const bool sustainOn = sustainTarget != 0.0 || ss != 0.0;
        for (int i = count; i < count + 3; ++i)
            attackDetector[i] = sustainDetector[i] = 0.0f;
        const auto curveOf = [&] (const float* detector, float scale, bool on, bool linear, float* curve) noexcept {
            for (int i = 0; i < count; i += 4)
            {
                const Float4 d = loadFloat4 (detector + i);
                Float4 c = zero4;
                if (on && anyGreater (d, zero4))
                {
                    const Float4 x = minOf (splat4 (20.0f), d * splat4 (scale));
                    // tanh x = 1 − 2 / (e^2x + 1); from x = 20 on it is 1 in single precision.
                    c = linear ? minOf (splat4 (1.0f), x) : splat4 (1.0f) - splat4 (2.0f) / (expOf (x + x) + splat4 (1.0f));
                }
                storeFloat4 (curve + i, c);
            }
        };
        curveOf (attackDetector, (float) attackScale, attackOn, isClassic, attackCurve);
        curveOf (sustainDetector, (float) sustainScale, sustainOn, false, sustainCurve);

        // 4. Amount smoothers, sustain hold-off, dip, the common gain smoother and the scope.
        // Smoothers that have arrived stay put for the whole chunk.
        const bool amountsSettled = sa == attackTarget && ss == sustainTarget;
        for (int i = 0; i < count; ++i)
        {
            // A smoother that has arrived snaps to its target, so that a zero
            // amount is exactly zero and its curve can be skipped.
            if (! amountsSettled)
            {
                sa += (attackTarget - sa) * smoothCoef;
                ss += (sustainTarget - ss) * smoothCoef;
                if (std::abs (attackTarget - sa) < 1e-9)
                    sa = attackTarget;
                if (std::abs (sustainTarget - ss) < 1e-9)
                    ss = sustainTarget;
            }

            // Sustain waits after each hit: off for the hold-off, then fading in over as long again.
            double g = 1.0;
            if (attackDetector[i] > 2.0)
            {
                counter = 0;
                g = 0.0;
            }
            else
            {
                if (counter < holdoffSaturation)
                    ++counter;
                if (holdoff > 0)
                    g = std::clamp ((counter - holdoff) * perHoldoff, 0.0, 1.0);
            }

            const double att = attackCurve[i];
            double sum = attackGain * sa * att + sustainGain * ss * sustainCurve[i] * g;
            if constexpr (isClassic)
            {
                // After a boosted attack the curve falls faster than its follower: dip the level there.
                follower += (att - follower) * dipCoef;
                sum += dipGain * std::max (sa, 0.0) * std::min (0.3, std::max (0.0, follower - att));
            }

            const double target = std::clamp (sum * commonShare, -30.0, 18.0);
            double step = (target - common) * gainCoef;
            if constexpr (isSmooth)
                step = std::clamp (step, -slewLimitDb, slewLimitDb);
            common += step;
            commonDb[i] = common;
            if constexpr (isSmooth)
            {
                const double tilt = std::clamp (sum * tiltShare, -12.0, 12.0);
                gainDb[i] = Double2 { common + tilt, common - tilt }; // (above, below) the crossover
            }

            windowPeak = std::max (windowPeak, detected[i]);
            if (++window >= decimation)
            {
                // Entry first, then the index, the count last: the editor reads without a lock.
                const int w = scopeWrite.load (std::memory_order_relaxed);
                scopeLevelDb[w].store ((float) (20.0 * std::log10 (std::max (1e-5, windowPeak))), std::memory_order_relaxed);
                scopeGainDb[w].store ((float) common, std::memory_order_relaxed);
                scopeWrite.store (w + 1 < scopeSize ? w + 1 : 0, std::memory_order_relaxed);
                scopeCount.store (scopeCount.load (std::memory_order_relaxed) + 1, std::memory_order_release);
                windowPeak = 0.0;
                window = 0;
            }
        }

        // 5. Gains. Smooth's two, above and below the crossover, stay in double
        //    precision: where the two paths nearly cancel, the output is far more
        //    sensitive to them than to one common gain, which goes four at a time.
        if constexpr (isSmooth)
        {
            for (int i = 0; i < count; ++i)
                gainDb[i] = expOf (splat (nepersPerDb) * minOf (splat (18.0), maxOf (splat (-30.0), gainDb[i])));
        }
        else
        {
            for (int i = count; i < count + 3; ++i)
                commonDb[i] = 0.0;
            for (int i = 0; i < count; i += 4)
            {
                const Float4 db = toFloat4 (Double2 { commonDb[i], commonDb[i + 1] }, Double2 { commonDb[i + 2], commonDb[i + 3] });
                const Float4 g = expOf (splat4 ((float) nepersPerDb) * minOf (splat4 (18.0f), maxOf (splat4 (-30.0f), db)));
                for (int k = 0; k < 4; ++k)
                    gain[i + k] = g[k];
            }
        }

        // 6. The delayed audio, written in place of the input: the chunk goes into the
        //    rings first (a mono engine's one channel into both), then comes out of them
        //    lookahead samples later. Smooth runs the crossover and both gains per
        //    sample; otherwise one gain, where the crossover cannot matter, and a float
        //    product is the double one rounded (the exact product of two floats), so
        //    it runs as a plain vector loop.
        const int written = pos;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* in = (ch == 0 ? left : right) + start;
            const int first = std::min (count, ringSize - written);
            std::copy_n (in, first, ring[ch] + written);
            std::copy_n (in + first, count - first, ring[ch]);
        }
        pos = (written + count) & (ringSize - 1);
        const int read = (written - delay) & (ringSize - 1);

        if constexpr (isSmooth)
        {
            for (int i = 0; i < count; ++i)
            {
                const int at = (read + i) & (ringSize - 1);
                const Double2 xd { ring[0][at], ring[1][at] };
                // Always run while Smooth is on, so the crossover has no stale state when the tilt comes in.
                const Double2 lp = xover[1].process (xover[0].process (xd));
                const double gHigh = gainDb[i][0], gLow = gainDb[i][1];
                const Double2 out = std::abs (gHigh - gLow) > 1e-9 ? gHigh * xd + (gLow - gHigh) * lp : gLow * xd;
                right[start + i] = (float) out[1];
                left[start + i] = (float) out[0];
            }
        }
        else
        {
            for (int ch = 0; ch < NC; ++ch)
            {
                float* out = (ch == 0 ? left : right) + start;
                const float* delayed = ring[ch];
                const int first = std::min (count, ringSize - read);
                for (int i = 0; i < first; ++i)
                    out[i] = gain[i] * delayed[read + i];
                for (int i = first; i < count; ++i)
                    out[i] = gain[i] * delayed[i - first];
            }
        }
    }

    forEachIndex<nb> ([&] (auto band) {
        constexpr int j = decltype (band)::value;
        forEachIndex<sectionCount (P, j)> ([&] (auto n) { bandFilters[j][decltype (n)::value] = filters[j][decltype (n)::value]; });
        envelopes[j] = st[j];
    });
    heldPeak = peak;
    holdCount = holdLeft;
    rmsMeanSquare = meanSquare;
    crossover[0] = xover[0];
    crossover[1] = xover[1];
    smoothedAttack = sa;
    smoothedSustain = ss;
    dipFollower = follower;
    commonGainDb = common;
    holdoffCounter = counter;
    ringPos = pos;
    scopePeak = windowPeak;
    scopeCounter = window;
}
} // namespace kwcore::colour
