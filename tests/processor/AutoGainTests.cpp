#include <dsp/AutoGain.h>

#include <gtest/gtest.h>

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
        { 0.1f, 0.2f, -6.0206f },  // louder processing is pulled down
        { 0.2f, 0.1f, 6.0206f },   // quieter processing is lifted
        { 0.1f, 1.0f, -12.0f },    // 20 dB louder stops at -12 dB
        { 0.5f, 0.01f, 12.0f },    // and quieter at +12 dB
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
