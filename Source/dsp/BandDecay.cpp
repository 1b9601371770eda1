#include "BandDecay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace knurl::dsp
{
namespace
{
using kwcore::colour::Biquad;
using kwcore::colour::Double2;
using kwcore::colour::splat;

// Lane-wise comparisons and selections without branches.
#if (defined(__GNUC__) || defined(__clang__)) && ! defined(KWCORE_SCALAR_LANES)
using Mask = decltype (Double2 {} > Double2 {});
inline Mask atLeast (Double2 a, Double2 b) noexcept { return a >= b; }
inline Mask greater (Double2 a, Double2 b) noexcept { return a > b; }
inline Double2 choose (Mask m, Double2 a, Double2 b) noexcept { return (Double2) (((Mask) a & m) | ((Mask) b & ~m)); }
inline Double2 keepWhere (Mask m, Double2 a) noexcept { return (Double2) ((Mask) a & m); }
inline bool any (Mask m) noexcept { return (m[0] | m[1]) != 0; }
#else
struct Mask
{
    bool lane[2];
    Mask operator~() const noexcept { return { { ! lane[0], ! lane[1] } }; }
    Mask operator& (Mask o) const noexcept { return { { lane[0] && o.lane[0], lane[1] && o.lane[1] } }; }
};
inline Mask atLeast (Double2 a, Double2 b) noexcept { return { { a[0] >= b[0], a[1] >= b[1] } }; }
inline Mask greater (Double2 a, Double2 b) noexcept { return { { a[0] > b[0], a[1] > b[1] } }; }
inline Double2 choose (Mask m, Double2 a, Double2 b) noexcept { return { { m.lane[0] ? a[0] : b[0], m.lane[1] ? a[1] : b[1] } }; }
inline Double2 keepWhere (Mask m, Double2 a) noexcept { return { { m.lane[0] ? a[0] : 0.0, m.lane[1] ? a[1] : 0.0 } }; }
inline bool any (Mask m) noexcept { return m.lane[0] || m.lane[1]; }
#endif

constexpr double dbPerNeper = 8.6858896380650365530225783783321; // 20 / ln 10

// Samples per pass; a multiple of the 16-sample redesign grid, so every chunk starts on it.
constexpr int chunk = 64;

// A smoothed value this close to its target has arrived: it snaps there, so that a
// unit whose inputs are back at zero becomes exactly idle (1e-9 dB moves no gain).
constexpr double arrived = 1.0e-9;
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

    for (auto& section : detectorLowPass)
    {
        section.setLowPass (sampleRate, detectorLowPassHz, 0.7071);
        section.clear();
    }
    if (detectorHighPassHz > 0.0)
        detectorHighPass.setHighPass (sampleRate, detectorHighPassHz, 0.7071);
    detectorHighPass.clear();

    // Only the gain changes between designs: the rest is worked out once, as the Cookbook does it.
    const double w = Biquad::twoPi * frequency / sampleRate;
    designCos = std::cos (w);
    designSin = std::sin (w);
    shelfSlopeTerm = 1.0 / q - 1.0;
    designOutput (0.0);
    output.x1 = output.x2 = output.y1 = output.y2 = Double2 {};

    inputPeak = 0.0;
    inputHold = bandHold = 0;
    bandLevel = 0.0;
    reference = 0.0;
    smoothedAmount = amount;
    smoothedOffsetDb = offsetDb;
    targetDb = 0.0;
    gainDb = 0.0;
    appliedDb = 0.0;
}

void BandDecay::designOutput (double dB) noexcept
{
    // Biquad::setPeaking and Biquad::setLowShelf term by term, with the cosine and sine hoisted.
    const double A = std::pow (10.0, dB / 40.0), c = designCos;
    double b0, b1, b2, a0, a1, a2;
    if (peaking)
    {
        const double alpha = designSin / (2.0 * q);
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * c;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha / A;
    }
    else
    {
        const double alpha = designSin * 0.5 * std::sqrt ((A + 1.0 / A) * shelfSlopeTerm + 2.0);
        const double sqA2alpha = 2.0 * std::sqrt (A) * alpha;
        b0 = A * ((A + 1.0) - (A - 1.0) * c + sqA2alpha);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - sqA2alpha);
        a0 = (A + 1.0) + (A - 1.0) * c + sqA2alpha;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - sqA2alpha;
    }
    output.b0 = b0 / a0;
    output.b1 = b1 / a0;
    output.b2 = b2 / a0;
    output.a1 = a1 / a0;
    output.a2 = a2 / a0;
}

void BandDecay::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || channels[0] == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    float* const left = channels[0];
    float* const right = numChannels > 1 ? channels[1] : nullptr;
    const bool highPass = detectorHighPassHz > 0.0;

    if (right != nullptr)
        highPass ? run<true, true> (left, right, numSamples) : run<true, false> (left, right, numSamples);
    else
        highPass ? run<false, true> (left, left, numSamples) : run<false, false> (left, left, numSamples);
}

template <bool stereo, bool highPass>
void BandDecay::run (float* const left, float* const right, int numSamples) noexcept
{
    // Hot state lives in locals for the call, so that it can stay in registers.
    Biquad lowPass0 = detectorLowPass[0], lowPass1 = detectorLowPass[1], bandPass = detectorHighPass;
    double ref = reference;
    // The followers count the samples since they last rose: the hold runs while
    // that count is within holdSamples, and a rise resets it to 0.
    Double2 follow { inputPeak, bandLevel };
    Double2 since { (double) (holdSamples - inputHold), (double) (holdSamples - bandHold) };
    double sa = smoothedAmount, so = smoothedOffsetDb, target = targetDb, gain = gainDb, applied = appliedDb;
    OutputFilter filter = output;

    const double referenceFall = referenceDecay;
    const Double2 one = splat (1.0), holdLength = splat ((double) holdSamples), oneMinusFall = splat (1.0 - envelopeDecay);
    const Double2 hitFloor { 0.001, -std::numeric_limits<double>::infinity() }, hitJump { 2.0, 1.41 };
    const double toward = gainTowardTarget, towardZero = gainTowardZero, smoothing = amountSmoothing;
    const double amountTarget = amount, offsetTarget = offsetDb;

    double levels[chunk], references[chunk], targets[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        // With every input, smoother and gain at exactly zero the whole chunk is known:
        // target 0, gain 0, the 0 dB design. Only the detectors have work to do.
        const bool idle = amountTarget == 0.0 && offsetTarget == 0.0 && sa == 0.0 && so == 0.0 && gain == 0.0 && applied == 0.0;

        // 1. Followers and the detector band, without branches on the audio (they
        //    would mispredict): the broadband peak and the band level side by side.
        const auto detect = [&] (auto keep)
        {
            for (int i = 0; i < count; ++i)
            {
                const double x0 = l[i];
                double mono, peak;
                if constexpr (stereo)
                {
                    const double x1 = r[i];
                    mono = (x0 + x1) / 2.0;
                    peak = std::max (std::abs (x0), std::abs (x1));
                }
                else
                {
                    mono = x0;
                    peak = std::abs (x0);
                }

                double band = lowPass1.process (lowPass0.process (mono));
                if constexpr (highPass)
                    band = bandPass.process (band);

                // A jump to more than twice the held peak (from above 0.001) is a new
                // hit; a jump of more than about 3 dB is a hit in the band.
                const Double2 v { peak, std::abs (band) };
                const Mask rises = atLeast (v, follow);
                const Mask hits = greater (v, hitFloor) & greater (v, hitJump * follow);
                since = keepWhere (~rises, since + one);
                follow = choose (rises, v, follow * (one - keepWhere (greater (since, holdLength), oneMinusFall)));

                ref = any (hits) ? follow[1] : std::max (ref * referenceFall, follow[1]);

                if constexpr (decltype (keep)::value)
                {
                    levels[i] = follow[1];
                    references[i] = ref;
                }
            }
        };

        if (idle)
        {
            detect (std::false_type());

            // The 0 dB design is the identity: its state is the input history.
            for (int i = std::max (0, count - 2); i < count; ++i)
            {
                const Double2 x { (double) l[i], (double) r[i] };
                filter.x2 = filter.x1;
                filter.x1 = x;
                filter.y2 = filter.y1;
                filter.y1 = x;
            }
            target = 0.0;
            continue;
        }

        detect (std::true_type());

        // 2. Inputs glide; target: amount dB per dB of decay below the reference, plus the offset.
        for (int i = 0; i < count; ++i)
        {
            sa += (amountTarget - sa) * smoothing;
            so += (offsetTarget - so) * smoothing;
            if (std::abs (amountTarget - sa) < arrived)
                sa = amountTarget;
            if (std::abs (offsetTarget - so) < arrived)
                so = offsetTarget;

            double t = so;
            // At amount 0, and at the reference itself, the decay term is exactly 0.
            if (sa != 0.0 && references[i] > 0.0001 && levels[i] > 1.0e-9 && levels[i] != references[i])
                t += std::clamp (dbPerNeper * std::log (levels[i] / references[i]) * sa, -30.0, 12.0);
            targets[i] = std::clamp (t, -30.0, 12.0);
        }

        // 3. Gain, designs and the output filter.
        for (int i = 0; i < count; ++i)
        {
            // Fast back toward 0 dB, slower away from it.
            target = targets[i];
            const double m = std::abs (gain) > std::abs (target) ? towardZero : toward;
            gain = target + (gain - target) * m;
            if (std::abs (gain - target) < arrived)
                gain = target;

            // Redesign at most every 16 samples while the gain moves. Once the gain is
            // back near zero, snap to an exact 0 dB design: designing for the residual
            // would redesign every sample while it decays and never leave the filter path.
            if (applied != 0.0 && std::abs (gain) < 0.005)
            {
                designOutput (0.0);
                applied = 0.0;
                filter.b0 = output.b0; filter.b1 = output.b1; filter.b2 = output.b2; filter.a1 = output.a1; filter.a2 = output.a2;
            }
            else if (((start + i) & 15) == 0 && std::abs (gain - applied) > 0.01)
            {
                designOutput (gain);
                applied = gain;
                filter.b0 = output.b0; filter.b1 = output.b1; filter.b2 = output.b2; filter.a1 = output.a1; filter.a2 = output.a2;
            }

            // Both channels always run so their state is current when the gain leaves 0 dB.
            // The exact 0 dB design is the identity, so there only the state moves on.
            const Double2 x { (double) l[i], (double) r[i] };
            if (applied == 0.0)
            {
                filter.x2 = filter.x1;
                filter.x1 = x;
                filter.y2 = filter.y1;
                filter.y1 = x;
                continue;
            }
            const Double2 y = filter.b0 * x + filter.b1 * filter.x1 + filter.b2 * filter.x2 - filter.a1 * filter.y1 - filter.a2 * filter.y2;
            filter.x2 = filter.x1;
            filter.x1 = x;
            filter.y2 = filter.y1;
            filter.y1 = y;
            if (std::abs (applied) > 1.0e-6)
            {
                l[i] = (float) y[0];
                if constexpr (stereo)
                    r[i] = (float) y[1];
            }
        }
    }

    detectorLowPass[0] = lowPass0;
    detectorLowPass[1] = lowPass1;
    detectorHighPass = bandPass;
    inputPeak = follow[0];
    bandLevel = follow[1];
    inputHold = (int) std::max ((double) holdSamples - since[0], 0.0);
    bandHold = (int) std::max ((double) holdSamples - since[1], 0.0);
    reference = ref;
    smoothedAmount = sa;
    smoothedOffsetDb = so;
    targetDb = target;
    gainDb = gain;
    appliedDb = applied;
    // One channel: the second channel's filter state is left as it was.
    output.b0 = filter.b0; output.b1 = filter.b1; output.b2 = filter.b2; output.a1 = filter.a1; output.a2 = filter.a2;
    for (int lane = 0; lane < (stereo ? 2 : 1); ++lane)
    {
        output.x1[lane] = filter.x1[lane];
        output.x2[lane] = filter.x2[lane];
        output.y1[lane] = filter.y1[lane];
        output.y2[lane] = filter.y2[lane];
    }
}
} // namespace knurl::dsp
