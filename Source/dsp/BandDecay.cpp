#include "BandDecay.h"
#include "BandDecaySideBySide.h"
#include "LaneMasks.h"

#include "kwcore/colour/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace knurl::dsp
{
namespace
{
    using kwcore::colour::Biquad;
    using kwcore::colour::Double2;
    using kwcore::colour::expOf;
    using kwcore::colour::logOf;
    using kwcore::colour::maxOf;
    using kwcore::colour::splat;
    using namespace lanes;

    constexpr double dbPerNeper = 8.6858896380650365530225783783321;      // 20 / ln 10
    constexpr double nepersPer40Db = 0.057564627324851142100449786867109; // ln 10 / 40: A = 10^(dB / 40)

    // Samples per pass; a multiple of the 16-sample redesign grid, so every chunk starts
    // at the same place on it.
    constexpr int chunk = 64;

    // The smoothed inputs (not the gain) snap onto their targets once this close: 1e-9
    // of an amount moves the target by at most 1e-7 dB, and it lets a unit whose inputs
    // are back at zero come to rest exactly.
    constexpr double arrived = 1.0e-9;

    // A filter whose output has rung out to this (in absolute sample units, far below
    // what a float sample can carry) may take the input as its state.
    constexpr double rungOut = 1.0e-15;

    // A gain below the smallest normal double is 0, as flush-to-zero (which the
    // processor sets) makes it: the geometric return to 0 dB then ends whatever the
    // floating-point mode.
    constexpr double smallestNormal = std::numeric_limits<double>::min();
} // namespace

void BandDecay::prepare (double newSampleRate, Role role)
{
    // Same fallback as the engines: an unknown rate must not turn the designs into NaN.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;

    const bool body = role == Role::body;
    frequency = body ? 230.0 : 160.0;
    q = body ? 0.8 : 1.0;
    detectorHighPassHz = body ? 120.0 : 0.0;
    peaking = body;
    const double detectorLowPassHz = body ? 700.0 : 150.0;

    holdSamples = (int) (0.022 * sampleRate);
    envelopeDecay = std::exp (-1.0 / (0.012 * sampleRate));
    referenceDecay = std::exp (-1.0 / (0.6 * sampleRate));
    gainTowardTarget = std::exp (-1.0 / (0.003 * sampleRate));
    gainTowardZero = std::exp (-1.0 / (0.0005 * sampleRate));
    amountSmoothing = 1.0 - std::exp (-1.0 / (0.02 * sampleRate));

    detectorLowPass.setLowPass (sampleRate, detectorLowPassHz, 0.7071);
    if (detectorHighPassHz > 0.0)
        detectorHighPass.setHighPass (sampleRate, detectorHighPassHz, 0.7071);
    for (auto& history : detectorHistory)
        history[0] = history[1] = 0.0;

    // Only the gain changes between designs: the rest is worked out once.
    const double w = Biquad::twoPi * frequency / sampleRate;
    designCos = std::cos (w);
    // The shelf's alpha, sin(w)/2 · sqrt((A + 1/A)(1/S − 1) + 2), does not depend on
    // the gain at the tightness shelf's slope S = 1.
    designAlpha = peaking ? std::sin (w) / (2.0 * q) : std::sin (w) * 0.5 * std::sqrt (2.0);
    output = design (0.0);
    outputX1 = outputX2 = outputY1 = outputY2 = Double2 {};

    inputPeak = 0.0;
    inputHold = bandHold = 0;
    bandLevel = 0.0;
    reference = 0.0;
    smoothedAmount = amount;
    smoothedOffsetDb = offsetDb;
    targetDb = 0.0;
    gainDb = 0.0;
    appliedDb = 0.0;
    gridPhase = 0;
}

BandDecay::Coefficients BandDecay::design (double dB) const noexcept
{
    // Biquad::setPeaking and Biquad::setLowShelf term by term, with everything that
    // does not depend on the gain worked out in prepare(). A = 10^(dB / 40) = e^z, and
    // the design needs e^z with sqrt A = e^(z / 2) (shelf) or 1 / A = e^-z (peak).
    // Near 0 dB, where the filter is redesigned every sample, |z| < 3e-4 and five
    // terms of the exponential series are exact to double rounding; elsewhere the
    // inline exponential, as everywhere in the loops, so that no maths-library path
    // chosen by the processor can change the sound.
    const double z = dB * nepersPer40Db;
    const Double2 x { z, peaking ? -z : 0.5 * z };
    const Double2 one = splat (1.0);
    const Double2 e = std::abs (z) < 1.0e-3
                          ? one + x * (one + x * splat (1.0 / 2.0) * (one + x * splat (1.0 / 3.0) * (one + x * splat (1.0 / 4.0) * (one + x * splat (1.0 / 5.0)))))
                          : expOf (x);
    const double A = e[0], c = designCos, alpha = designAlpha;
    double b0, b1, b2, a0, a1, a2;
    if (peaking)
    {
        const double inverseA = e[1];
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * c;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha * inverseA;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha * inverseA;
    }
    else
    {
        const double sqA2alpha = 2.0 * e[1] * alpha;
        b0 = A * ((A + 1.0) - (A - 1.0) * c + sqA2alpha);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - sqA2alpha);
        a0 = (A + 1.0) + (A - 1.0) * c + sqA2alpha;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - sqA2alpha;
    }
    const double normalise = 1.0 / a0;
    return { splat (b0 * normalise), splat (b1 * normalise), splat (b2 * normalise), splat (a1 * normalise), splat (a2 * normalise) };
}

void BandDecay::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || channels[0] == nullptr || numChannels <= 0 || numSamples <= 0)
        return;
    runOn<false> (channels, numChannels, numSamples, nullptr);
}

template <bool beside>
void BandDecay::runOn (float* const* channels, int numChannels, int numSamples, BandDecay* resting) noexcept
{
    // One loop per channel count and detector, fixed at compile time. One channel
    // runs as both lanes of the output filter; only the first is kept.
    float* const left = channels[0];
    const bool stereo = numChannels > 1;
    float* const right = stereo ? channels[1] : left;
    const auto loop = [&] (auto stereoTag, auto highPassTag) noexcept {
        constexpr bool s = decltype (stereoTag)::value, h = decltype (highPassTag)::value;
#if KWCORE_WIDE_BUILD
        switch (kwcore::colour::loopBuildInUse())
        {
            case kwcore::colour::LoopBuild::widest: runWidest<s, h, beside> (left, right, numSamples, resting); return;
            case kwcore::colour::LoopBuild::wide: runWide<s, h, beside> (left, right, numSamples, resting); return;
            case kwcore::colour::LoopBuild::baseline: break;
        }
#endif
        run<s, h, beside> (left, right, numSamples, resting);
    };
    const auto withDetector = [&] (auto stereoTag) noexcept {
        // A tightness unit at rest only ever runs beside the body unit.
        if (beside || detectorHighPassHz > 0.0)
            loop (stereoTag, std::true_type());
        else if constexpr (! beside)
            loop (stereoTag, std::false_type());
    };
    stereo ? withDetector (std::true_type()) : withDetector (std::false_type());
}

void BandDecay::processPair (BandDecay& tightness, BandDecay& body, float* const* channels, int numChannels,
                             int numSamples) noexcept
{
    if (channels == nullptr || channels[0] == nullptr || numChannels <= 0 || numSamples <= 0)
        return;
    const bool tightnessRests = tightness.atRest();
    if (tightnessRests && body.atRest())
        followAtRest (tightness, body, channels, numChannels, numSamples);
    else if (tightnessRests)
    {
        // The tightness unit passes the block unchanged, so both units hear the same
        // input and their detectors run side by side; its output filter's state is
        // set before the body unit overwrites that input.
        tightness.restAfter (channels[0], channels[numChannels > 1 ? 1 : 0], numChannels > 1, numSamples);
        body.runOn<true> (channels, numChannels, numSamples, &tightness);
    }
    else
    {
        // The body unit at rest after the tightness unit at work hears the latter's
        // output, which is only known a chunk late: beside it, it measured no faster.
        tightness.process (channels, numChannels, numSamples);
        body.process (channels, numChannels, numSamples);
    }
}

#if KWCORE_WIDE_BUILD
template <bool stereo, bool highPass, bool beside>
KWCORE_WIDE_TARGET void BandDecay::runWide (float* const left, float* const right, int numSamples, BandDecay* resting) noexcept
{
    run<stereo, highPass, beside> (left, right, numSamples, resting);
}

template <bool stereo, bool highPass, bool beside>
KWCORE_WIDEST_TARGET void BandDecay::runWidest (float* const left, float* const right, int numSamples, BandDecay* resting) noexcept
{
    run<stereo, highPass, beside> (left, right, numSamples, resting);
}
#endif

template <bool stereo, bool highPass, bool beside>
void BandDecay::run (float* const left, float* const right, int numSamples, BandDecay* resting) noexcept
{
    // Hot state lives in locals for the call, so that it can stay in registers.
    const Biquad lp = detectorLowPass, hp = detectorHighPass;
    double u1 = detectorHistory[0][0], u2 = detectorHistory[0][1];
    double p1 = detectorHistory[1][0], p2 = detectorHistory[1][1];
    double q1 = detectorHistory[2][0], q2 = detectorHistory[2][1];
    double h1 = detectorHistory[3][0], h2 = detectorHistory[3][1];
    double ref = reference;
    // The band level and the broadband peak side by side, each with the count of
    // samples since it last rose: the hold runs while that count is within
    // holdSamples, and a rise resets it to 0.
    Double2 follow { bandLevel, inputPeak };
    Double2 since { (double) (holdSamples - bandHold), (double) (holdSamples - inputHold) };
    double sa = smoothedAmount, so = smoothedOffsetDb, target = targetDb, gain = gainDb, applied = appliedDb;
    Coefficients current = output;
    Double2 fx1 = outputX1, fx2 = outputX2, fy1 = outputY1, fy2 = outputY2;

    const double referenceFall = referenceDecay;
    const Double2 one = splat (1.0), holdLength = splat ((double) holdSamples), fall = splat (envelopeDecay);
    // A hit: above 1.41 times the band level, or above twice the broadband peak and 0.001.
    const Double2 hitFloor { -std::numeric_limits<double>::infinity(), 0.001 }, hitJump { 1.41, 2.0 };
    const double toward = gainTowardTarget, towardZero = gainTowardZero, smoothing = amountSmoothing;
    const double amountTarget = amount, offsetTarget = offsetDb;
    const Double2 referenceFloor = splat (0.0001), levelFloor = splat (1.0e-9);
    const Double2 lowestDb = splat (-30.0), highestDb = splat (12.0);

    // Per chunk: the followers' output, the targets, and the output filter's
    // designs as runs of samples of fixed coefficients.
    struct Segment
    {
        int start;
        bool zeroDesign, writes;
        Coefficients coefficients;
    };
    double levels[chunk + 1], references[chunk + 1], peaks[chunk], decayDb[chunk + 1], targets[chunk + 1];
    // Near 0 dB the filter is redesigned every sample, so a chunk may hold one run per sample.
    Segment segments[chunk + 1];
    int segmentCount = 0;
    double absGain = 0.0;
    double limitAmount = 0.0, limitTerm = 0.0, limitRatio = 0.0;
    // Where the chunks start on the 16-sample redesign grid, which runs on across blocks.
    const int phase = gridPhase;

    // 1. Detector band and followers on one chunk. The two low-pass sections run
    //    side by side in one Double2, the second two samples behind the first: its
    //    input two samples back is already there when the pair starts a sample.
    //    The followers then work on that older sample. alongside (k) runs once per
    //    sample of the main loop, k = 0, 1, …, for work that overlaps with this.
    const auto detect = [&] (const float* l, const float* r, int count, auto keep, auto&& alongside) noexcept {
        // Mono detector input and broadband peak of sample i.
        const auto input = [&] (int i) noexcept {
            const double x0 = l[i];
            if constexpr (stereo)
            {
                const double x1 = r[i];
                peaks[i] = std::max (std::abs (x0), std::abs (x1));
                return (x0 + x1) / 2.0;
            }
            else
            {
                peaks[i] = std::abs (x0);
                return x0;
            }
        };

        // The high-pass after the second low-pass (its input history is the
        // low-pass's output history), then the followers, without branches on the
        // audio (they would mispredict). A jump to more than twice the held peak
        // (from above 0.001) is a new hit; a jump of more than about 3 dB is a hit
        // in the band.
        const auto highPassAndFollow = [&] (int i, double low, double low1, double low2) noexcept {
            double band = low;
            if constexpr (highPass)
            {
                band = hp.b0 * low + hp.b1 * low1 + hp.b2 * low2 - hp.a1 * h1 - hp.a2 * h2;
                h2 = h1;
                h1 = band;
            }

            // A follower that does not rise has held for since + 1 samples after this
            // one; past the hold it decays. The factor comes from the previous count,
            // so the sample-to-sample chain is one compare beside one multiply.
            const Double2 v { std::abs (band), peaks[i] };
            const Double2 factor = choose (atLeast (since, holdLength), fall, one);
            const Mask rises = atLeast (v, follow);
            const Mask hits = greater (v, maxOf (hitJump * follow, hitFloor));
            follow = choose (rises, v, follow * factor);
            since = dropWhere (rises, since + one);

            // The reference: the last hit's level, decaying slowly, never below the band.
            ref = std::max (ref * referenceFall, follow[0]);
            if (any (hits))
                ref = follow[0];

            if constexpr (decltype (keep)::value)
            {
                levels[i] = follow[0];
                references[i] = ref;
            }
        };

        // The first low-pass alone on the first two samples.
        const int lead = std::min (2, count);
        const double lowIn1 = p1, lowIn2 = p2; // the second low-pass's input history
        for (int i = 0; i < lead; ++i)
        {
            const double mono = input (i);
            const double p = lp.b0 * mono + lp.b1 * u1 + lp.b2 * u2 - lp.a1 * p1 - lp.a2 * p2;
            u2 = u1;
            u1 = mono;
            p2 = p1;
            p1 = p;
        }

        // Both, as lanes: the first on sample i, the second on sample i - 2.
        Double2 x1 { u1, lowIn1 }, x2 { u2, lowIn2 }, y1 { p1, q1 }, y2 { p2, q2 };
        const Double2 b0 = splat (lp.b0), b1 = splat (lp.b1), b2 = splat (lp.b2), a1 = splat (lp.a1), a2 = splat (lp.a2);
        for (int i = lead; i < count; ++i)
        {
            const Double2 x { input (i), y2[0] };
            const Double2 y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            highPassAndFollow (i - 2, y[1], y1[1], y2[1]);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            alongside (i - lead);
        }

        // The second low-pass catches up on the last two samples.
        u1 = x1[0];
        u2 = x2[0];
        p1 = y1[0];
        p2 = y2[0];
        double s1 = x1[1], s2 = x2[1];
        q1 = y1[1];
        q2 = y2[1];
        for (int i = count - lead; i < count; ++i)
        {
            const double x = i == count - 1 ? p1 : p2;
            const double q = lp.b0 * x + lp.b1 * s1 + lp.b2 * s2 - lp.a1 * q1 - lp.a2 * q2;
            highPassAndFollow (i, q, q1, q2);
            s2 = s1;
            s1 = x;
            q2 = q1;
            q1 = q;
        }
        // Now s1 == p1 and s2 == p2 again: the sections are back in step.
        return std::max (0, count - lead);
    };

    // The 0 dB design passes the audio as it is; once its ringing from earlier designs
    // has died away its state is just the input history.
    const auto rungOutNow = [&]() noexcept {
        const Double2 limit = splat (rungOut), none {};
        const Double2 e1 = fy1 - fx1, e2 = fy2 - fx2;
        return all (atMost (maxOf (e1, none - e1), limit)) && all (atMost (maxOf (e2, none - e2), limit));
    };
    const auto passThrough = [&] (const float* l, const float* r, int from, int to) noexcept {
        for (int i = std::max (from, to - 2); i < to; ++i)
        {
            const Double2 x = loadLanes (l + i, r + i);
            fx2 = fx1;
            fx1 = x;
            fy2 = fy1;
            fy1 = x;
        }
    };

    // 3. The gain, one sample: it follows the target, and its designs are noted as
    //    runs of samples. beginGain () starts a chunk.
    const auto beginGain = [&]() noexcept {
        segmentCount = 1;
        segments[0] = { 0, applied == 0.0, std::abs (applied) > 1.0e-6, current };
        absGain = std::abs (gain);
    };
    const auto moveGain = [&] (int i, double t) noexcept {
        // Fast back toward 0 dB, slower away from it.
        target = t;
        const double m = absGain > std::abs (t) ? towardZero : toward;
        gain = t + (gain - t) * m;
        if (std::abs (gain) < smallestNormal)
            gain = 0.0;
        absGain = std::abs (gain);

        // Redesign on every 16th sample while the gain moves by more than 0.01 dB, and
        // on every sample while it returns through the last 0.005 dB, so that the
        // filter glides into its 0 dB design instead of stepping there.
        if ((((phase + i) & 15) == 0 && std::abs (gain - applied) > 0.01) || (applied != 0.0 && absGain < 0.005))
        {
            applied = gain;
            current = design (gain);
            segments[segmentCount++] = { i, applied == 0.0, absGain > 1.0e-6, current };
        }
    };

    // 4. The output filter on a chunk whose gain is done, one run of fixed
    //    coefficients at a time. Both channels always run, so their state is current
    //    when the gain leaves 0 dB; below 1e-6 dB the audio is left as it is. The
    //    previous output enters last, so that the sample-to-sample chain is one
    //    multiply and one subtract.
    const auto filterChunk = [&] (float* l, float* r, int count) noexcept {
        for (int s = 0; s < segmentCount; ++s)
        {
            const Segment& segment = segments[s];
            const int from = segment.start, to = s + 1 < segmentCount ? segments[s + 1].start : count;
            if (segment.zeroDesign && rungOutNow())
            {
                passThrough (l, r, from, to);
                continue;
            }

            const auto filter = [&] (auto write) {
                const Coefficients c = segment.coefficients;
                Double2 x1 = fx1, x2 = fx2, y1 = fy1, y2 = fy2;
                for (int i = from; i < to; ++i)
                {
                    const Double2 x = loadLanes (l + i, r + i);
                    const Double2 y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a2 * y2 - c.a1 * y1;
                    x2 = x1;
                    x1 = x;
                    y2 = y1;
                    y1 = y;
                    if constexpr (decltype (write)::value)
                    {
                        if constexpr (stereo)
                            storeLanes (l + i, r + i, y);
                        else
                            l[i] = (float) y[0];
                    }
                }
                fx1 = x1;
                fx2 = x2;
                fy1 = y1;
                fy2 = y2;
            };
            if (segment.writes)
                filter (std::true_type());
            else
                filter (std::false_type());
        }
    };

    // A tightness unit at rest before this one hears the same input: the two
    // detectors then run side by side, and this one's levels come from lane 1.
    auto sideBySide = [&]() noexcept {
        if constexpr (beside)
            return SideBySide<stereo> (*resting, *this);
        else
            return nullptr;
    }();
    const auto detectBeside = [&] (float* l, float* r, int count, auto keep, auto&& alongside) noexcept {
        if constexpr (beside)
        {
            for (int i = 0; i < count; ++i)
            {
                sideBySide.step (l[i], r[i]);
                if constexpr (decltype (keep)::value)
                {
                    levels[i] = sideBySide.band[1];
                    references[i] = sideBySide.ref[1];
                }
                alongside (i);
            }
            return count;
        }
        else
            return detect (l, r, count, keep, alongside);
    };

    // A chunk whose targets are ready waits with its gain and filter for the next
    // chunk's detector pass: the gain's sample-to-sample chain then overlaps with
    // the detectors' work instead of running on its own.
    float* waitingLeft = nullptr;
    float* waitingRight = nullptr;
    int waiting = 0;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        bool detected = false;
        if (waiting > 0)
        {
            beginGain();
            const int alongside = detectBeside (l, r, count, std::true_type(), [&] (int k) noexcept {
                if (k < waiting)
                    moveGain (k, targets[k]);
            });
            for (int k = alongside; k < waiting; ++k)
                moveGain (k, targets[k]);
            filterChunk (waitingLeft, waitingRight, waiting);
            waiting = 0;
            detected = true;
        }

        // With every input, smoother and gain at exactly zero and the filter rung out, the
        // whole chunk is known: target 0, gain 0, the 0 dB design passing the audio as it
        // is. Only the detectors have work to do.
        const bool idle = amountTarget == 0.0 && offsetTarget == 0.0 && sa == 0.0 && so == 0.0 && gain == 0.0
                          && applied == 0.0 && rungOutNow();
        if (idle)
        {
            if (! detected)
                detectBeside (l, r, count, std::false_type(), [] (int) noexcept {});
            passThrough (l, r, 0, count);
            target = 0.0;
            continue;
        }
        if (! detected)
            detectBeside (l, r, count, std::true_type(), [] (int) noexcept {});

        // 2. Targets, two at a time: the decay below the reference in dB stands
        //    alone for every sample (outside the guards the ratio is 1, whose
        //    logarithm is exactly 0), so the logarithms overlap freely.
        if (count & 1)
            levels[count] = references[count] = 1.0;
        const auto decayBelowReference = [&] (int i) noexcept {
            const Double2 level2 { levels[i], levels[i + 1] }, reference2 { references[i], references[i + 1] };
            const Mask guarded = both (greater (reference2, referenceFloor), greater (level2, levelFloor));
            return dbPerNeper * logOf (choose (guarded, level2 / reference2, one));
        };

        if (sa != amountTarget || so != offsetTarget)
        {
            // The inputs glide, so tab changes and Mojo moves do not step the gain: the
            // targets move with them sample by sample, and this chunk finishes now.
            for (int i = 0; i < count; i += 2)
            {
                const Double2 decay = decayBelowReference (i);
                decayDb[i] = decay[0];
                decayDb[i + 1] = decay[1];
            }
            beginGain();
            for (int i = 0; i < count; ++i)
            {
                sa += (amountTarget - sa) * smoothing;
                so += (offsetTarget - so) * smoothing;
                if (std::abs (amountTarget - sa) < arrived)
                    sa = amountTarget;
                if (std::abs (offsetTarget - so) < arrived)
                    so = offsetTarget;

                double t = so;
                if (sa != 0.0)
                    t += std::clamp (decayDb[i] * sa, -30.0, 12.0);
                moveGain (i, std::clamp (t, -30.0, 12.0));
            }
            filterChunk (l, r, count);
            continue;
        }

        // Amount dB per dB of decay below the reference, plus the offset. A pair
        // at the reference (term 0) or far enough below it for the term to sit on
        // its limit needs no logarithm.
        const Double2 offset2 = splat (so);
        if (sa != 0.0)
        {
            if (sa != limitAmount)
            {
                // The ratio below which amount × decay passes its limit, a hair lower so
                // that the shortcut never decides a case the logarithm would round the other way.
                limitAmount = sa;
                limitTerm = sa > 0.0 ? -30.0 : 12.0;
                limitRatio = std::exp (limitTerm / sa / dbPerNeper) * (1.0 - 1.0e-9);
            }
            const Double2 belowLimit = splat (limitRatio), limit = splat (limitTerm);
            for (int i = 0; i < count; i += 2)
            {
                const Double2 level2 { levels[i], levels[i + 1] }, reference2 { references[i], references[i + 1] };
                const Mask guarded = both (greater (reference2, referenceFloor), greater (level2, levelFloor));
                const Double2 ratio = choose (guarded, level2 / reference2, one);
                const Mask atReference = equal (ratio, one), onLimit = atMost (ratio, belowLimit);
                Double2 term;
                if (all (either (atReference, onLimit)))
                    term = dropWhere (atReference, limit);
                else
                    term = clampTo (sa * (dbPerNeper * logOf (ratio)), lowestDb, highestDb);
                const Double2 t = clampTo (offset2 + term, lowestDb, highestDb);
                targets[i] = t[0];
                targets[i + 1] = t[1];
            }
        }
        else
        {
            const Double2 t = clampTo (offset2, lowestDb, highestDb);
            for (int i = 0; i < count; i += 2)
            {
                targets[i] = t[0];
                targets[i + 1] = t[1];
            }
        }
        waiting = count;
        waitingLeft = l;
        waitingRight = r;
    }

    if (waiting > 0)
    {
        beginGain();
        for (int k = 0; k < waiting; ++k)
            moveGain (k, targets[k]);
        filterChunk (waitingLeft, waitingRight, waiting);
    }
    if constexpr (beside)
        sideBySide.store (*resting, *this);
    else
    {
        detectorHistory[0][0] = u1;
        detectorHistory[0][1] = u2;
        detectorHistory[1][0] = p1;
        detectorHistory[1][1] = p2;
        detectorHistory[2][0] = q1;
        detectorHistory[2][1] = q2;
        detectorHistory[3][0] = h1;
        detectorHistory[3][1] = h2;
        bandLevel = follow[0];
        inputPeak = follow[1];
        bandHold = (int) std::max ((double) holdSamples - since[0], 0.0);
        inputHold = (int) std::max ((double) holdSamples - since[1], 0.0);
        reference = ref;
    }
    smoothedAmount = sa;
    smoothedOffsetDb = so;
    targetDb = target;
    gainDb = gain;
    appliedDb = applied;
    gridPhase = (gridPhase + numSamples) & 15;
    output = current;
    // One channel: the second channel's filter state is left as it was.
    for (int lane = 0; lane < (stereo ? 2 : 1); ++lane)
    {
        outputX1[lane] = fx1[lane];
        outputX2[lane] = fx2[lane];
        outputY1[lane] = fy1[lane];
        outputY2[lane] = fy2[lane];
    }
}
} // namespace knurl::dsp
