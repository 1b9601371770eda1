#include <dsp/AutoGain.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** Feeds constant-level noise-free signals: dry at 1, processed at `ratio`, for `seconds`. */
float settle (knurl::dsp::AutoGain& gain, float dryLevel, float processedLevel, bool enabled, double seconds = 6.0)
{
    const int block = 480;
    std::vector<float> dry ((size_t) block, dryLevel), processed ((size_t) block, processedLevel), factor ((size_t) block);
    const float* d[1] = { dry.data() };
    const float* p[1] = { processed.data() };
    for (int i = 0; i < (int) (seconds * 48000.0 / block); ++i)
        gain.process (d, p, 1, block, enabled, factor.data());
    return factor.back();
}
} // namespace

TEST (AutoGain, MatchesLoudnessWithin12dB)
{
    const struct
    {
        float dry, processed, expectedDb;
    } cases[] = {
        { 0.1f, 0.2f, -6.0206f }, // louder processing is pulled down
        { 0.2f, 0.1f, 6.0206f },  // quieter processing is lifted
        { 0.1f, 1.0f, -12.0f },   // 20 dB louder stops at -12 dB
        { 0.5f, 0.01f, 12.0f },   // and quieter at +12 dB
    };
    for (const auto& c : cases)
    {
        knurl::dsp::AutoGain gain;
        gain.prepare (48000.0);
        const float factor = settle (gain, c.dry, c.processed, true);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (factor), c.expectedDb, 0.05) << c.dry << " vs " << c.processed;
    }
}

TEST (AutoGain, SilenceKeepsTheTargetAndOffReturnsToUnity)
{
    knurl::dsp::AutoGain gain;
    gain.prepare (48000.0);
    settle (gain, 0.1f, 1.0f, true);
    EXPECT_NEAR (gain.target(), 0.251188643f, 1e-6f);
    settle (gain, 0.0f, 0.0f, true, 20.0);
    EXPECT_NEAR (gain.target(), 0.251188643f, 1e-6f);
    EXPECT_FLOAT_EQ (settle (gain, 0.1f, 1.0f, false, 0.2), 1.0f);
}

/** The means move a run of samples at a time; the factors must be those of the
    sample-by-sample rule: update both means, evaluate on every 64th sample, then
    take the sample's factor from the framework's own 50 ms multiplicative smoother.
    Odd block sizes move the evaluation points around. */
TEST (AutoGain, FactorsMatchTheSampleBySampleRule)
{
    const double rate = 48000.0;
    knurl::dsp::AutoGain gain;
    gain.prepare (rate);

    const double k = 1.0 - std::exp (-1.0 / (1.5 * rate));
    double meanDry = 0.0, meanProcessed = 0.0;
    int counter = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> glide;
    glide.reset (rate, 0.05);
    glide.setCurrentAndTargetValue (1.0f);

    juce::Random random (3);
    std::vector<float> dry (700), processed (700), factor (700);
    bool sawSteadyBlock = false, sawGlidingBlock = false;
    float worst = 0.0f;
    for (int b = 0; b < 400; ++b)
    {
        const int n = 1 + (b * 37) % 700;
        // Loudness changes now and then, so the target moves and glides.
        const float level = b % 60 < 30 ? 0.3f : 0.05f;
        for (int i = 0; i < n; ++i)
        {
            dry[(size_t) i] = 0.1f * (random.nextFloat() * 2.0f - 1.0f);
            processed[(size_t) i] = level * (random.nextFloat() * 2.0f - 1.0f);
        }
        const float* d[2] = { dry.data(), dry.data() };
        const float* p[2] = { processed.data(), processed.data() };
        const bool enabled = b < 300;
        const bool steady = gain.process (d, p, 2, n, enabled, factor.data());

        bool allSame = true;
        for (int i = 0; i < n; ++i)
        {
            const double dp = ((double) d[0][i] * d[0][i] + (double) d[1][i] * d[1][i]) / 2.0;
            const double pp = ((double) p[0][i] * p[0][i] + (double) p[1][i] * p[1][i]) / 2.0;
            meanDry += (dp - meanDry) * k;
            meanProcessed += (pp - meanProcessed) * k;
            if (++counter > 63)
            {
                counter = 0;
                float next = glide.getTargetValue();
                if (! enabled)
                    next = 1.0f;
                else if (meanDry > 0.000001 && meanProcessed > 0.000001)
                {
                    const double r = 10.0 * std::log10 (meanDry / meanProcessed);
                    next = r < -12.0 ? 0.251188643150958f : (float) std::pow (10.0, std::min (r, 12.0) / 20.0);
                }
                if (! juce::approximatelyEqual (next, glide.getTargetValue()))
                    glide.setTargetValue (next);
            }
            const float expected = glide.getNextValue();
            worst = std::max (worst, std::abs (factor[(size_t) i] - expected) / expected);
            allSame = allSame && factor[(size_t) i] == factor[0];
        }
        if (steady)
        {
            EXPECT_TRUE (allSame) << "block " << b;
        }
        (steady ? sawSteadyBlock : sawGlidingBlock) = true;
    }
    EXPECT_EQ (worst, 0.0f);
    EXPECT_TRUE (sawSteadyBlock);
    EXPECT_TRUE (sawGlidingBlock);
}
