// The signal chain held on its own, as the processor holds it, without a plug-in around it.
#include "chain/SignalChain.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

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
