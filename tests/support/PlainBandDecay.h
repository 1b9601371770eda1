#pragma once

#include "kwcore/colour/Biquad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

/** The band decay written out plainly, one sample at a time, one formula per
    line, with no shortcuts: the yardstick for the unit's optimised loops and for
    the processor's Mojo. Run it under flush-to-zero, as the processor runs the unit.

    The unit's two deliberate differences from the rule as first written:
    - the 16-sample redesign grid counts samples from preparation, not from each
      block's start, so that every block size renders alike (always on here);
    - the smoothed inputs snap onto their targets once within 1e-9 (`snapInputs`).
      Written plainly, an amount gliding back to 0 under flush-to-zero never
      arrives (it sticks near 1e-305), so the gain never comes back to rest and
      the filter is redesigned every sample for good. */
struct PlainBandDecay
{
    using Biquad = kwcore::colour::Biquad;

    double amount = 0.0, offsetDb = 0.0;
    double sr = 48000.0, frequency = 160.0, q = 1.0;
    bool peaking = false, highPass = false;
    int holdSamples = 0;
    double envelopeDecay = 0.0, referenceDecay = 0.0, gainTowardTarget = 0.0, gainTowardZero = 0.0, amountSmoothing = 0.0;
    Biquad detector[3], output[2];
    double inputPeak = 0.0, bandLevel = 0.0, reference = 0.0;
    int inputHold = 0, bandHold = 0;
    double smoothedAmount = 0.0, smoothedOffsetDb = 0.0, targetDb = 0.0, gainDb = 0.0, appliedDb = 0.0;
    std::int64_t samplesSincePreparation = 0;
    bool snapInputs = false;

    /** body: the Snare's unit (peaking at 230 Hz); otherwise the Kick's (low shelf at 160 Hz). */
    PlainBandDecay (double sampleRate, bool body, double a, double o) : amount (a), offsetDb (o), sr (sampleRate)
    {
        frequency = body ? 230.0 : 160.0;
        q = body ? 0.8 : 1.0;
        peaking = highPass = body;
        holdSamples = (int) (0.022 * sr);
        envelopeDecay = std::exp (-1.0 / (0.012 * sr));
        referenceDecay = std::exp (-1.0 / (0.6 * sr));
        gainTowardTarget = std::exp (-1.0 / (0.003 * sr));
        gainTowardZero = std::exp (-1.0 / (0.0005 * sr));
        amountSmoothing = 1.0 - std::exp (-1.0 / (0.02 * sr));
        detector[0].setLowPass (sr, body ? 700.0 : 150.0, 0.7071);
        detector[1].setLowPass (sr, body ? 700.0 : 150.0, 0.7071);
        detector[2].setHighPass (sr, 120.0, 0.7071);
        design (0.0);
        smoothedAmount = amount;
        smoothedOffsetDb = offsetDb;
    }

    void design (double dB)
    {
        const double A = std::pow (10.0, dB / 40.0);
        if (peaking)
            output[0].setPeaking (sr, frequency, q, A);
        else
            output[0].setLowShelf (sr, frequency, A, q);
        output[1].copyCoefficientsFrom (output[0]);
    }

    /** One sample of one channel (x1 null) or two. */
    void step (double& x0, double* x1)
    {
        // 1. Detector input and broadband peak.
        const double mono = x1 != nullptr ? (x0 + *x1) / 2.0 : x0;
        const double peak = x1 != nullptr ? std::max (std::abs (x0), std::abs (*x1)) : std::abs (x0);

        // 2. Broadband follower.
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
        double band = detector[1].process (detector[0].process (mono));
        if (highPass)
            band = detector[2].process (band);
        const double b = std::abs (band);

        // 4. Band follower.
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

        // 5. Reference.
        if (newHit || bandHit)
            reference = bandLevel;
        else
            reference = std::max (reference * referenceDecay, bandLevel);

        // 6. Smoothed inputs.
        smoothedAmount += (amount - smoothedAmount) * amountSmoothing;
        smoothedOffsetDb += (offsetDb - smoothedOffsetDb) * amountSmoothing;
        if (snapInputs && std::abs (amount - smoothedAmount) < 1.0e-9)
            smoothedAmount = amount;
        if (snapInputs && std::abs (offsetDb - smoothedOffsetDb) < 1.0e-9)
            smoothedOffsetDb = offsetDb;

        // 7. Target gain.
        double target = smoothedOffsetDb;
        if (reference > 0.0001 && bandLevel > 1.0e-9)
            target = std::clamp (20.0 * std::log10 (bandLevel / reference) * smoothedAmount, -30.0, 12.0) + smoothedOffsetDb;
        target = std::clamp (target, -30.0, 12.0);
        targetDb = target;

        // 8. Gain.
        const double m = std::abs (gainDb) > std::abs (target) ? gainTowardZero : gainTowardTarget;
        gainDb = target + (gainDb - target) * m;

        // 9. Redesign.
        if ((samplesSincePreparation % 16 == 0 && std::abs (gainDb - appliedDb) > 0.01)
            || (appliedDb != 0.0 && std::abs (gainDb) < 0.005))
        {
            design (gainDb);
            appliedDb = gainDb;
        }
        ++samplesSincePreparation;

        // 10. Output: the filters always run; they replace the audio above 1e-6 dB.
        const double y0 = output[0].process (x0);
        const double y1 = x1 != nullptr ? output[1].process (*x1) : 0.0;
        if (std::abs (appliedDb) > 1.0e-6)
        {
            x0 = y0;
            if (x1 != nullptr)
                *x1 = y1;
        }
    }
};

/** Flush-to-zero and denormals-are-zero for a scope, as the processor's block
    processing sets them around the chain. */
struct FlushToZero
{
#if defined(__SSE__)
    FlushToZero() : saved (__builtin_ia32_stmxcsr())
    {
        __builtin_ia32_ldmxcsr (saved | 0x8040);
    }
    ~FlushToZero() { __builtin_ia32_ldmxcsr (saved); }
    unsigned saved;
#endif
};
