#include "TransientEngine.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <type_traits>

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

    constexpr double dbPerNeper = 8.6858896380650365530225783783321;     // 20 / ln 10
    constexpr double nepersPerDb = 0.11512925464970228420089957273422;   // ln 10 / 20
    constexpr double offsetRatio = 1.0592537251772888788092803732781;    // 10^(0.5 / 20)
    constexpr double fullWeightRatio = 3.9810717055349725077025230508775; // 10^(12 / 20)
    constexpr double zeroWeightRatio = 15.848931924611134852021013733915; // 10^(24 / 20)

    // The detection bands that build() lays out per profile.
    constexpr int bandCount (Profile p) noexcept { return p == Profile::snare ? 1 : 2; }
    constexpr int sectionCount (Profile p, int band) noexcept { return p == Profile::bus && band == 1 ? 1 : 2; }

    /** One-pole coefficient for a time constant in ms. */
    double envelopeCoef (double ms, double sampleRate) noexcept
    {
        return 1.0 - std::exp (-1.0 / (std::max (0.001, ms) * 0.001 * sampleRate));
    }

    int msToSamples (double ms, double sampleRate) noexcept
    {
        return (int) std::lround (ms * 0.001 * sampleRate);
    }
} // namespace

TransientEngine::TransientEngine()
{
    build();
    reset();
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
    builtProfile = profile;
    builtCharacter = character;

    // Detection filters above Nyquist would turn unstable at very low rates.
    const double maxFrequency = 0.49 * sampleRate;
    const auto highPass = [&] (DetectionBand& band, double f) { band.addSection().setHighPass (sampleRate, std::min (f, maxFrequency), detectQ); };
    const auto lowPass = [&] (DetectionBand& band, double f) { band.addSection().setLowPass (sampleRate, std::min (f, maxFrequency), detectQ); };
    const auto setBand = [&] (DetectionBand& band, double attackWeight, double sustainWeight, double holdMs)
    {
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

    // Only the coefficients: each channel's running state must survive a rebuild.
    for (int j = 0; j < maxBands; ++j)
        for (int ch = 0; ch < maxChannels; ++ch)
            for (int n = 0; n < bands[j].numSections; ++n)
                bandFilters[j][ch][n].copyCoefficientsFrom (bands[j].sections[n]);

    Biquad crossoverTemplate;
    crossoverTemplate.setLowPass (sampleRate, std::min (0.49 * sampleRate, std::max (5.0, crossoverHz)), crossoverQ);
    for (auto& channel : crossover)
        for (auto& section : channel)
            section.copyCoefficientsFrom (crossoverTemplate);

    struct Times { double fastRise, fastFall, slowRise, slowFall, envRise, shortFall, longFall; };
    Times times {};
    switch (character)
    {
        case Character::classic: times = { 0.1, 3.0, 25.0, 30.0, 1.0, 25.0, 250.0 }; break;
        case Character::smooth:  times = { 1.5, 10.0, 25.0, 100.0, 3.0, 50.0, 900.0 }; break;
        case Character::natural:
        default:                 times = { 0.3, 5.0, 12.0, 40.0, 1.5, 40.0, 400.0 }; break;
    }

    const double ak = std::clamp (attackTimeScale, 0.1, 10.0);
    const double as = std::clamp (sustainTimeScale, 0.1, 10.0);
    const double sr = sampleRate;
    fastRise = envelopeCoef (times.fastRise * attackFactor, sr);
    fastFall = envelopeCoef (times.fastFall, sr);
    slowRise = envelopeCoef (times.slowRise * attackFactor * ak, sr);
    slowFall = envelopeCoef (times.slowFall * ak, sr);
    envRise = envelopeCoef (times.envRise, sr);
    shortFall = envelopeCoef (times.shortFall * releaseFactor * as, sr);
    longFall = envelopeCoef (times.longFall * releaseFactor * as, sr);
    peakRelease = envelopeCoef (3.0, sr);
    rmsCoef = envelopeCoef (3.0, sr);
    holdoffSamples = msToSamples (std::max (0.0, sustainHoldoffMs), sr);

    double gainSmoothingSeconds = 0.0006;
    switch (character)
    {
        case Character::classic:
            attackNormaliser = 12.0; attackRange = 16.0;
            sustainNormaliser = 20.0; sustainRange = 24.0;
            dipDepthDb = 6.0; dipCoef = envelopeCoef (18.0 * ak, sr);
            balance = 1.0; gainSmoothingSeconds = 0.00025;
            break;
        case Character::smooth:
            attackNormaliser = 6.5; attackRange = 15.0;
            sustainNormaliser = 12.0; sustainRange = 24.0;
            dipDepthDb = 0.0; dipCoef = 0.0;
            balance = 0.8; gainSmoothingSeconds = 0.003;
            break;
        case Character::natural:
        default:
            attackNormaliser = 14.0; attackRange = 15.0;
            sustainNormaliser = 20.0; sustainRange = 24.0;
            dipDepthDb = 0.0; dipCoef = 0.0;
            balance = 1.0; gainSmoothingSeconds = 0.0006;
            break;
    }
    gainCoef = 1.0 - std::exp (-1.0 / (gainSmoothingSeconds * sr));
    slewLimitDb = 6.0 / (0.001 * sr);
}

void TransientEngine::reset()
{
    for (auto& band : bandFilters)
        for (auto& channel : band)
            for (auto& section : channel)
                section.clear();
    for (auto& channel : crossover)
        for (auto& section : channel)
            section.clear();

    for (auto& state : bandState)
        state = BandState {};

    holdoffCounter = holdoffSaturation;
    dipFollower = 0.0;
    commonGainDb = 0.0;

    for (auto& channel : ring)
        std::fill (std::begin (channel), std::end (channel), 0.0);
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

    // Self-detection reads each sample before the same loop iteration overwrites it.
    const float* const* detect = key != nullptr ? key : channels;

    // One loop per profile, character and channel count, so that band counts,
    // filter lengths and character switches are fixed at compile time.
    const auto dispatch = [&] (auto profileTag, auto characterTag)
    {
        constexpr Profile p = decltype (profileTag)::value;
        constexpr Character c = decltype (characterTag)::value;
        if (channelCount == 2)
            run<p, c, 2> (channels, numSamples, detect);
        else
            run<p, c, 1> (channels, numSamples, detect);
    };
    const auto forCharacter = [&] (auto profileTag)
    {
        switch (builtCharacter)
        {
            case Character::classic: dispatch (profileTag, std::integral_constant<Character, Character::classic>()); break;
            case Character::smooth:  dispatch (profileTag, std::integral_constant<Character, Character::smooth>()); break;
            case Character::natural:
            default:                 dispatch (profileTag, std::integral_constant<Character, Character::natural>()); break;
        }
    };
    switch (builtProfile)
    {
        case Profile::kick:  forCharacter (std::integral_constant<Profile, Profile::kick>()); break;
        case Profile::snare: forCharacter (std::integral_constant<Profile, Profile::snare>()); break;
        case Profile::bus:
        default:             forCharacter (std::integral_constant<Profile, Profile::bus>()); break;
    }
}

template <Profile P, Character C, int NC>
void TransientEngine::run (float* const* channels, int numSamples, const float* const* detect) noexcept
{
    constexpr int nb = bandCount (P);
    constexpr bool isClassic = C == Character::classic;
    constexpr bool isSmooth = C == Character::smooth;
    constexpr auto bandDim = (std::size_t) nb, laneDim = (std::size_t) NC;

    // Hot state lives in locals for the block so that it can stay in registers.
    Biquad filters[bandDim][2][laneDim];
    for (int j = 0; j < nb; ++j)
        for (int n = 0; n < sectionCount (P, j); ++n)
            for (int ch = 0; ch < NC; ++ch)
                filters[j][n][ch] = bandFilters[j][ch][n];
    Biquad xover[2][laneDim];
    for (int n = 0; n < 2; ++n)
        for (int ch = 0; ch < NC; ++ch)
            xover[n][ch] = crossover[ch][n];
    BandState st[bandDim];
    for (int j = 0; j < nb; ++j)
        st[j] = bandState[j];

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
    const float* in[laneDim];
    float* out[laneDim];
    const float* det[laneDim];
    for (int ch = 0; ch < NC; ++ch)
    {
        in[ch] = out[ch] = channels[ch];
        det[ch] = detect[ch];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // A smoother that has arrived snaps to its target, so that a zero amount
        // is exactly zero and its curve need not be evaluated.
        sa += (attackTarget - sa) * smoothCoef;
        ss += (sustainTarget - ss) * smoothCoef;
        if (std::abs (attackTarget - sa) < 1e-9) sa = attackTarget;
        if (std::abs (sustainTarget - ss) < 1e-9) ss = sustainTarget;

        double attackDb[bandDim], sustainDb[bandDim], level[bandDim];
        double scopeValue = 0.0;
        for (int j = 0; j < nb; ++j)
        {
            double y[laneDim];
            for (int ch = 0; ch < NC; ++ch)
                y[ch] = (double) det[ch][i] + keyOffset;
            for (int n = 0; n < sectionCount (P, j); ++n)
                for (int ch = 0; ch < NC; ++ch)
                    y[ch] = filters[j][n][ch].process (y[ch]);

            double t;
            if constexpr (isSmooth)
            {
                double power = 0.0;
                for (int ch = 0; ch < NC; ++ch)
                    power += y[ch] * y[ch];
                t = std::sqrt (power / NC);
            }
            else
            {
                t = std::abs (y[0]);
                for (int ch = 1; ch < NC; ++ch)
                    t = std::max (t, std::abs (y[ch]));
            }
            t = std::max (t, floorLevel);

            auto& b = st[j];
            const int hold = bands[j].holdSamples;
            if (t > b.peak)
            {
                b.peak = t;
                b.holdCount = hold;
            }
            else if (t >= 0.9441 * b.peak) // within about 0.5 dB: still the same peak
            {
                b.holdCount = hold;
                t = b.peak;
            }
            else if (b.holdCount > 0)
            {
                --b.holdCount;
                t = b.peak;
            }
            else
            {
                b.peak += (t - b.peak) * peakRelease;
                t = b.peak;
            }

            if constexpr (isSmooth)
            {
                b.meanSquare += (t * t - b.meanSquare) * rmsCoef;
                t = std::max (floorLevel, std::sqrt (std::max (0.0, b.meanSquare)));
            }

            b.fastEnv += (t - b.fastEnv) * (t > b.fastEnv ? fastRise : fastFall);
            b.slowEnv += (t - b.slowEnv) * (t > b.slowEnv ? slowRise : slowFall);
            b.shortEnv += (t - b.shortEnv) * (t > b.shortEnv ? envRise : shortFall);
            b.longEnv += (t - b.longEnv) * (t > b.longEnv ? envRise : longFall);

            // Ratios within the 0.5 dB offset give 0 without a logarithm.
            const double attackRatio = b.fastEnv / b.slowEnv, sustainRatio = b.longEnv / b.shortEnv;
            attackDb[j] = attackRatio > offsetRatio ? std::max (0.0, dbPerNeper * fastmath::log (attackRatio) - 0.5) : 0.0;
            sustainDb[j] = sustainRatio > offsetRatio ? std::max (0.0, dbPerNeper * fastmath::log (sustainRatio) - 0.5) : 0.0;
            level[j] = std::max (b.longEnv, b.fastEnv);

            if (j == 0)
                scopeValue = t;
        }

        double A = 0.0, S = 0.0;
        if constexpr (nb == 1)
        {
            // The only band is always the loudest: full weight.
            A = bands[0].attackWeight * attackDb[0];
            S = bands[0].sustainWeight * sustainDb[0];
        }
        else
        {
            double loudest = floorLevel;
            for (int j = 0; j < nb; ++j)
                loudest = std::max (loudest, level[j]);
            for (int j = 0; j < nb; ++j)
            {
                const double a = bands[j].attackWeight * attackDb[j], s = bands[j].sustainWeight * sustainDb[j];
                if (a <= 0.0 && s <= 0.0)
                    continue;
                // Full weight within 12 dB of the loudest band, none from 24 dB below it.
                const double below = loudest / level[j];
                const double w = below <= fullWeightRatio ? 1.0
                               : below >= zeroWeightRatio ? 0.0
                               : std::clamp ((24.0 - dbPerNeper * fastmath::log (below)) / 12.0, 0.0, 1.0);
                A = std::max (A, w * a);
                S = std::max (S, w * s);
            }
        }

        double att;
        if constexpr (isClassic)
            att = std::min (1.0, attackScale * A);
        else
            att = A > 0.0 && sa != 0.0 ? fastmath::tanhPositive (attackScale * A) : 0.0;

        // Sustain waits after each hit: off for the hold-off, then fading in over as long again.
        double g = 1.0;
        if (A > 2.0)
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
        const double sus = S > 0.0 && g > 0.0 && ss != 0.0 ? fastmath::tanhPositive (sustainScale * S) * g : 0.0;

        double sum = attackGain * sa * att + sustainGain * ss * sus;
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

        double gLow, gHigh;
        if constexpr (isSmooth)
        {
            const double tilt = std::clamp (sum * tiltShare, -12.0, 12.0);
            gHigh = fastmath::exp (nepersPerDb * std::clamp (common + tilt, -30.0, 18.0));
            gLow = fastmath::exp (nepersPerDb * std::clamp (common - tilt, -30.0, 18.0));
        }
        else
        {
            gLow = gHigh = fastmath::exp (nepersPerDb * std::clamp (common, -30.0, 18.0));
        }
        const bool split = isSmooth && std::abs (gHigh - gLow) > 1e-9;

        const int readPos = (pos - delay) & (ringSize - 1);
        double x[laneDim];
        for (int ch = 0; ch < NC; ++ch)
            x[ch] = in[ch][i];
        for (int ch = 0; ch < NC; ++ch)
        {
            ring[ch][pos] = x[ch];
            const double xd = ring[ch][readPos];
            // Always run, so the crossover has no stale state when the tilt comes in.
            const double lp = xover[1][ch].process (xover[0][ch].process (xd));
            out[ch][i] = (float) (split ? gHigh * xd + (gLow - gHigh) * lp : gLow * xd);
        }
        pos = (pos + 1) & (ringSize - 1);

        windowPeak = std::max (windowPeak, scopeValue);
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

    for (int j = 0; j < nb; ++j)
        for (int n = 0; n < sectionCount (P, j); ++n)
            for (int ch = 0; ch < NC; ++ch)
                bandFilters[j][ch][n] = filters[j][n][ch];
    for (int n = 0; n < 2; ++n)
        for (int ch = 0; ch < NC; ++ch)
            crossover[ch][n] = xover[n][ch];
    for (int j = 0; j < nb; ++j)
        bandState[j] = st[j];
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
