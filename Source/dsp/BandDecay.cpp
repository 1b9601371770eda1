#include "BandDecay.h"

#include <algorithm>
#include <cmath>

namespace knurl::dsp
{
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

    designOutput (0.0);
    for (auto& section : output)
        section.clear();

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
    const double A = std::pow (10.0, dB / 40.0);
    if (peaking)
        output[0].setPeaking (sampleRate, frequency, q, A);
    else
        output[0].setLowShelf (sampleRate, frequency, A, q);
    output[1].copyCoefficientsFrom (output[0]);
}

void BandDecay::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || channels[0] == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    float* const left = channels[0];
    float* const right = numChannels > 1 ? channels[1] : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const double x0 = left[i];
        const double x1 = right != nullptr ? (double) right[i] : 0.0;

        // 1. Detector input and broadband peak.
        const double mono = right != nullptr ? (x0 + x1) / 2.0 : x0;
        const double peak = right != nullptr ? std::max (std::abs (x0), std::abs (x1)) : std::abs (x0);

        // 2. Broadband follower: a jump to more than twice the held peak is a new hit.
        bool newHit = false;
        if (peak >= inputPeak)
        {
            newHit = peak > 0.001 && peak > 2.0 * inputPeak;
            inputPeak = peak;
            inputHold = holdSamples;
        }
        else if (inputHold > 0)
            --inputHold;
        else
            inputPeak *= envelopeDecay;

        // 3. Detector band.
        double band = detectorLowPass[1].process (detectorLowPass[0].process (mono));
        if (detectorHighPassHz > 0.0)
            band = detectorHighPass.process (band);
        const double b = std::abs (band);

        // 4. Band follower: a jump of more than about 3 dB is a hit in the band.
        bool bandHit = false;
        if (b >= bandLevel)
        {
            bandHit = b > 1.41 * bandLevel;
            bandLevel = b;
            bandHold = holdSamples;
        }
        else if (bandHold > 0)
            --bandHold;
        else
            bandLevel *= envelopeDecay;

        // 5. Reference: the last hit's level, decaying slowly, never below the band.
        if (newHit || bandHit)
            reference = bandLevel;
        else
            reference = std::max (reference * referenceDecay, bandLevel);

        // 6. Inputs glide, so tab changes and Mojo moves do not step the gain.
        smoothedAmount += (amount - smoothedAmount) * amountSmoothing;
        smoothedOffsetDb += (offsetDb - smoothedOffsetDb) * amountSmoothing;

        // 7. Target: amount dB per dB of decay below the reference, plus the offset.
        double target = smoothedOffsetDb;
        // At amount 0 the decay term is exactly 0: skip its logarithm (the idle unit's main cost).
        if (smoothedAmount != 0.0 && reference > 0.0001 && bandLevel > 1.0e-9)
            target += std::clamp (20.0 * std::log10 (bandLevel / reference) * smoothedAmount, -30.0, 12.0);
        target = std::clamp (target, -30.0, 12.0);
        targetDb = target;

        // 8. Fast back toward 0 dB, slower away from it.
        const double m = std::abs (gainDb) > std::abs (target) ? gainTowardZero : gainTowardTarget;
        gainDb = target + (gainDb - target) * m;

        // 9. Redesign at most every 16 samples while the gain moves. Once the gain is
        //    back near zero, snap to an exact 0 dB design: designing for the residual
        //    would redesign every sample while it decays and never leave the filter path.
        if (appliedDb != 0.0 && std::abs (gainDb) < 0.005)
        {
            designOutput (0.0);
            appliedDb = 0.0;
        }
        else if (i % 16 == 0 && std::abs (gainDb - appliedDb) > 0.01)
        {
            designOutput (gainDb);
            appliedDb = gainDb;
        }

        // 10. Both filters always run so their state is current when the gain leaves 0 dB.
        //     The exact 0 dB design is the identity, so there only the state moves on.
        if (appliedDb == 0.0)
        {
            output[0].pushIdentity (x0);
            if (right != nullptr)
                output[1].pushIdentity (x1);
            continue;
        }
        const double y0 = output[0].process (x0);
        const double y1 = right != nullptr ? output[1].process (x1) : 0.0;
        if (std::abs (appliedDb) > 1.0e-6)
        {
            left[i] = (float) y0;
            if (right != nullptr)
                right[i] = (float) y1;
        }
    }
}
} // namespace knurl::dsp
