#pragma once

namespace knurl::dsp
{
/** Matches the processed loudness to the dry loudness: two running mean powers
    over 1.5 s, a new target every 64 samples, at most +12 dB and never below
    -12 dB, glided over 50 ms. On silence the last target stands.

    Per sample, over the channels:
        dry += (mean (dry²) − dry) · k;  processed += (mean (processed²) − processed) · k
            with k = 1 − e^(−1 / (1.5 s × rate))
    every 64th sample:
        r = 10 log10 (dry / processed);  target = 10^(clamp (r, −12, 12) / 20)
    and the factor glides multiplicatively to the target in 50 ms. */
class AutoGain
{
public:
    void prepare (double sampleRate) noexcept;

    /** Updates the means from the n dry and processed channels and writes one gain
        factor per sample into factor. With enabled false the target returns to 1.
        Returns true when every factor of the block is the same. */
    bool process (const float* const* dry, const float* const* processed, int n, int numSamples, bool enabled,
                  float* factor) noexcept;

    float target() const noexcept { return glide.target; }

private:
    static constexpr int interval = 64;

    /** The framework's multiplicative smoothing in single precision, step for step:
        a new target sets step = exp ((ln target − ln current) / length) in float,
        each sample multiplies by it, and the ramp's last sample is the target. A
        target within rounding of the one it heads for is ignored. Per sample and
        in float, so that the factors are the same whatever the block size. */
    struct Glide
    {
        float current = 1.0f, target = 1.0f, step = 1.0f;
        int countdown = 0, length = 0;

        void retarget (float next) noexcept;
        /** The next count values of the ramp. */
        void write (float* out, int count) noexcept;
    };

    void evaluate (bool enabled) noexcept;
    /** Moves both means on over the next length samples (at most one interval), and
        writes the glide's factors for all of them but the last. */
    void updateMeans (const float* const* dry, const float* const* processed, int n, int from, int length,
                      float* factor) noexcept;

    double coefficient = 0.0;
    // The means are only read every 64 samples, so they move a run at a time:
    // after L samples, mean = (1 − k)^L · mean + Σ k (1 − k)^(L − 1 − i) · value_i.
    double decayOver[interval + 1] {}; // (1 − k)^L
    double weightAt[interval] {};      // k (1 − k)^j
    double meanDry = 0.0, meanProcessed = 0.0;
    int counter = 0;
    Glide glide;
};
} // namespace knurl::dsp
