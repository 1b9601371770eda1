// The signal chain held on its own, as the processor holds it, without a plug-in around it.
#include "chain/SignalChain.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::AudioBuffer<float> runChain (knurl::SignalChain& chain, const juce::AudioBuffer<float>& input, int block,
                                   const knurl::ChainSettings& settings)
{
    auto output = input;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        const int n = std::min (block, input.getNumSamples() - start);
        float* channels[2] { output.getWritePointer (0, start), output.getWritePointer (std::min (1, output.getNumChannels() - 1), start) };
        chain.process ({ channels, output.getNumChannels(), n }, settings);
    }
    return output;
}
} // namespace

TEST (ChainAlone, MixZeroIsTheInputDelayedByTheLookahead)
{
    for (int channels : { 2, 1 })
    {
        knurl::ChainSettings settings;
        settings.mix = 0.0f;
        settings.attack = 60.0f; // the engines work, but none of it is heard
        knurl::SignalChain chain;
        chain.prepare (48000.0, 256, channels, settings);
        EXPECT_EQ (chain.latencySamples(), 48);
        EXPECT_EQ (chain.processedChannels(), channels);

        const auto input = testsignals::drumHits (channels, 12000, 48000.0);
        const auto output = runChain (chain, input, 256, settings);
        EXPECT_EQ (testsignals::maxDifference (output, input, 48), 0.0f) << channels << " channel(s)";
    }
}

TEST (ChainAlone, PublishesItsMetersAndStereoModeToTheView)
{
    knurl::ChainSettings settings;
    settings.stereo = 3.0f; // Dual
    knurl::SignalChain chain;
    chain.prepare (48000.0, 512, 2, settings);
    auto input = testsignals::drumHits (2, 4096, 48000.0);
    input.applyGain (0.5f / input.getMagnitude (0, input.getNumSamples()));
    runChain (chain, input, 512, settings);

    const auto view = chain.view();
    EXPECT_EQ (view.stereoModeInUse(), knurl::StereoMode::dual);
    EXPECT_FLOAT_EQ (view.takeInputPeak(), 0.5f);
    EXPECT_EQ (view.takeInputPeak(), 0.0f) << "reading takes the peak";
    EXPECT_GT (view.takeOutputPeak(), 0.0f);
    EXPECT_FALSE (view.sidechainPresent());
    EXPECT_GT (view.scopeEngine().scopeCount.load(), 0);
}

TEST (ChainAlone, InputMeterFindsThePeakWhereverItLies)
{
    // The meter reads many samples at a time: a peak at the block's start, inside a
    // run of sixteen, in the leftover tail or on the second channel must all count,
    // negative as positive, and a NaN sample must not hide it.
    struct Case
    {
        int block, channel, at;
        float value;
        bool withNan;
    };
    const Case cases[] { { 512, 0, 0, 0.75f, false }, { 512, 1, 511, -0.75f, false }, { 512, 0, 37, -0.75f, true }, { 33, 0, 32, 0.75f, false }, { 33, 1, 15, 0.75f, true }, { 7, 1, 6, -0.75f, false }, { 1, 0, 0, 0.75f, false }, { 16, 1, 15, -0.75f, true } };
    for (const auto& c : cases)
    {
        knurl::ChainSettings settings;
        knurl::SignalChain chain;
        chain.prepare (48000.0, c.block, 2, settings);
        juce::AudioBuffer<float> input (2, c.block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.block; ++i)
                input.setSample (ch, i, 0.25f * std::sin (0.01f * (float) (i + 100 * ch)));
        input.setSample (c.channel, c.at, c.value);
        if (c.withNan)
            input.setSample (1 - c.channel, c.block - 1 - c.at % c.block, std::numeric_limits<float>::quiet_NaN());
        runChain (chain, input, c.block, settings);
        EXPECT_EQ (chain.view().takeInputPeak(), 0.75f) << "block " << c.block << ", channel " << c.channel << ", sample " << c.at;
    }
}
