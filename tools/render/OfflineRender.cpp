#include "OfflineRender.h"

namespace
{
juce::AudioChannelSet channelSetFor (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}
} // namespace

juce::AudioBuffer<float> renderOffline (juce::AudioProcessor& processor, const RenderJob& job)
{
    const auto& input = *job.input;
    const int mainChannels = input.getNumChannels();
    const int keyChannels = job.sidechain != nullptr ? job.sidechain->getNumChannels() : 0;

    auto layout = processor.getBusesLayout();
    layout.getChannelSet (true, 0) = channelSetFor (mainChannels);
    layout.getChannelSet (false, 0) = channelSetFor (mainChannels);
    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = keyChannels > 0 ? channelSetFor (keyChannels) : juce::AudioChannelSet::disabled();
    processor.setBusesLayout (layout);

    processor.setRateAndBufferSizeDetails (job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);

    const int latency = job.compensateLatency ? processor.getLatencySamples() : 0;
    const int length = input.getNumSamples();
    const int total = length + latency;

    juce::AudioBuffer<float> output (mainChannels, length);
    juce::AudioBuffer<float> block (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                                    job.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += job.blockSize)
    {
        const int count = std::min (job.blockSize, total - start);
        block.setSize (block.getNumChannels(), count, false, false, true);
        block.clear();

        const int fromInput = juce::jlimit (0, count, length - start);
        for (int ch = 0; ch < mainChannels; ++ch)
            block.copyFrom (ch, 0, input, ch, start, fromInput);

        if (job.sidechain != nullptr)
        {
            const int fromKey = juce::jlimit (0, count, job.sidechain->getNumSamples() - start);
            for (int ch = 0; ch < keyChannels; ++ch)
                block.copyFrom (mainChannels + ch, 0, *job.sidechain, ch, start, fromKey);
        }

        processor.processBlock (block, midi);
        if (job.afterBlock)
            job.afterBlock();

        // Output sample j is processed sample j + latency.
        const int firstKept = std::max (start, latency);
        for (int s = firstKept; s < start + count; ++s)
            for (int ch = 0; ch < mainChannels; ++ch)
                output.setSample (ch, s - latency, block.getSample (ch, s - start));

        if (job.progress)
            job.progress ((double) (start + count) / total);
    }

    processor.releaseResources();
    return output;
}
