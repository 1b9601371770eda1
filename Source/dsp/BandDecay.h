#pragma once

#include "kwcore/colour/Biquad.h"
#include "kwcore/colour/Double2.h"
#include "kwcore/colour/WideBuild.h"

namespace knurl::dsp
{
/** Band-limited decay shaper driven by a Mojo control (Tightness on the kick,
    Body on the snare).

    A dynamic equaliser: it follows the level of one region, remembers the level
    of the last hit and, as the region decays away from it, moves one filter band
    by `amount` dB per dB of decay (positive cuts the ring, negative lengthens
    it), plus a static `offsetDb`. With both inputs at zero the gain glides back to
    exactly 0 dB (redesigning every sample over the last 0.005 dB, so that the
    filter never steps) and the audio passes untouched.

    Per sample, x0 and x1 the channels:
        mono = (x0 + x1) / 2; O = max (|x0|, |x1|); b = |HP120? (LP (LP (mono)))|
        O and b each held 22 ms at their last peak, then falling with a 12 ms time constant;
        a hit (b above 1.41 × its level, or O above 2 × its peak and 0.001) resets
            reference = band level; otherwise reference = max (reference · fall(600 ms), band level)
        a += (amount − a) · c(20 ms); o likewise for offsetDb
        target = clamp (clamp (20 log10 (level / reference) · a, −30, 12) + o, −30, 12)
        gain = target + (gain − target) · (|gain| > |target| ? fall(0.5 ms) : fall(3 ms))
        output = the shelf (tightness) or peak (body) designed for gain, on both channels

    The filter is redesigned on every 16th sample counted from preparation, not
    from each block's start, so that hosts' block sizes do not change the sound. */
class BandDecay
{
public:
    enum class Role
    {
        tightness,
        body
    };

    // Inputs, set per block by the processor.
    double amount = 0.0;
    double offsetDb = 0.0;

    /** Sets the role's fixed configuration for the rate, designs the filters at
        0 dB, clears all state and starts the smoothed inputs at the current inputs. */
    void prepare (double sampleRate, Role role);
    /** Processes the first one or two channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** True when the unit is at rest: inputs, smoothed inputs and gain exactly 0
        and the filter rung out. It then passes a whole block unchanged and only
        its detector has work to do. */
    bool atRest() const noexcept;

    /** Both units on one block, exactly as process on the tightness unit and then
        on the body unit: the same audio and the same state to the bit. A tightness
        unit at rest hears the same input as the body unit: its detector then runs
        side by side with the body unit's, in the body unit's loop, or in one pass of
        their own when both are at rest. */
    static void processPair (BandDecay& tightness, BandDecay& body, float* const* channels, int numChannels,
                             int numSamples) noexcept;

    // Read-only views of the running state.
    double currentGainDb() const noexcept { return gainDb; }
    double designedGainDb() const noexcept { return appliedDb; }
    double currentTargetDb() const noexcept { return targetDb; }
    double currentReference() const noexcept { return reference; }
    double currentBandLevel() const noexcept { return bandLevel; }
    double currentAmount() const noexcept { return smoothedAmount; }
    double currentOffsetDb() const noexcept { return smoothedOffsetDb; }

private:
    using Double2 = kwcore::colour::Double2;

    /** The output filter's coefficients, the same in both lanes (one per channel). */
    struct Coefficients
    {
        Double2 b0 { 1.0, 1.0 }, b1 {}, b2 {}, a1 {}, a2 {};
    };

    template <bool stereo>
    struct SideBySide;

    /** Both units at rest: since the first passes the audio unchanged, both detectors
        hear the same audio, and they run side by side in one pass. */
    static void followAtRest (BandDecay& tightness, BandDecay& body, const float* const* channels, int numChannels,
                              int numSamples) noexcept;

    /** beside: the detector of a tightness unit at rest (resting) runs side by side with this body unit's. */
    template <bool beside>
    void runOn (float* const* channels, int numChannels, int numSamples, BandDecay* resting) noexcept;
    template <bool stereo, bool highPass, bool beside>
    void run (float* left, float* right, int numSamples, BandDecay* resting) noexcept;
    template <bool stereo>
    static void followPair (BandDecay& tightness, BandDecay& body, const float* left, const float* right, int numSamples) noexcept;
#if KWCORE_WIDE_BUILD
    template <bool stereo>
    KWCORE_WIDE_TARGET static void followPairWide (BandDecay& tightness, BandDecay& body, const float* left, const float* right,
                                                   int numSamples) noexcept;
    template <bool stereo>
    KWCORE_WIDEST_TARGET static void followPairWidest (BandDecay& tightness, BandDecay& body, const float* left, const float* right,
                                                       int numSamples) noexcept;
#endif
    /** After a block at rest: the output filter's state is the block's last two inputs. */
    void restAfter (const float* left, const float* right, bool stereo, int numSamples) noexcept;
#if KWCORE_WIDE_BUILD
    template <bool stereo, bool highPass, bool beside>
    KWCORE_WIDE_TARGET void runWide (float* left, float* right, int numSamples, BandDecay* resting) noexcept;
    template <bool stereo, bool highPass, bool beside>
    KWCORE_WIDEST_TARGET void runWidest (float* left, float* right, int numSamples, BandDecay* resting) noexcept;
#endif

    /** The output filter's coefficients for a gain in dB. */
    Coefficients design (double dB) const noexcept;

    // Configuration
    double sampleRate = 48000.0;
    double frequency = 160.0;
    double q = 1.0;
    double detectorHighPassHz = 0.0;
    bool peaking = false;
    int holdSamples = 0;
    double envelopeDecay = 0.0;
    double referenceDecay = 0.0;
    double gainTowardTarget = 0.0;
    double gainTowardZero = 0.0;
    double amountSmoothing = 0.0;
    // The design's terms that do not depend on the gain.
    double designCos = 1.0, designAlpha = 0.0;

    // Detector: two identical low-pass sections, then an optional high-pass, in
    // direct form I. A section's input history is the previous section's output
    // history, so only the mono input's and each section's last two values are kept.
    kwcore::colour::Biquad detectorLowPass, detectorHighPass; // coefficients only
    double detectorHistory[4][2] {};                          // input, low-pass 1, low-pass 2, high-pass

    // Output filter: shared coefficients, the two channels' direct-form-I states side by side.
    Coefficients output;
    Double2 outputX1 {}, outputX2 {}, outputY1 {}, outputY2 {};

    // State
    double inputPeak = 0.0;
    int inputHold = 0, bandHold = 0;
    double bandLevel = 0.0;
    double reference = 0.0;
    double smoothedAmount = 0.0, smoothedOffsetDb = 0.0;
    double targetDb = 0.0;
    double gainDb = 0.0;
    double appliedDb = 0.0;
    int gridPhase = 0; // samples since preparation, modulo the 16-sample redesign grid
};
} // namespace knurl::dsp
