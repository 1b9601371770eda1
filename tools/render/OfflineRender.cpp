/*
 * Runs the processor block by block. For each block it clears the buffer, reads the input and then
 * the key into consecutive channels, processes, passes the kept part to job.write and reports
 * progress.
 */
#include "OfflineRender.h"

namespace
{
juce::AudioChannelSet channelSetFor (int channels)
{
    // Any count other than one gets a stereo set.
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}
} // namespace

juce::String renderOffline (juce::AudioProcessor& processor, const RenderJob& job)
{
    const int mainChannels = job.input->numChannels();
    const int keyChannels = job.sidechain != nullptr ? job.sidechain->numChannels() : 0;

    auto layout = processor.getBusesLayout();
    layout.getChannelSet (true, 0) = channelSetFor (mainChannels);
    layout.getChannelSet (false, 0) = channelSetFor (mainChannels);
    // A second input bus, when present, takes the sidechain and is disabled when the job has none.
    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = keyChannels > 0 ? channelSetFor (keyChannels) : juce::AudioChannelSet::disabled();
    processor.setBusesLayout (layout);

    const double sampleRate = job.input->sampleRate();
    processor.setRateAndBufferSizeDetails (sampleRate, job.blockSize);
    processor.prepareToPlay (sampleRate, job.blockSize);

    // Latency is read after prepareToPlay, so a value the processor sets while preparing is
    // counted.
    const int latency = job.compensateLatency ? processor.getLatencySamples() : 0;
    const juce::int64 length = job.input->length();
    const juce::int64 keyLength = job.sidechain != nullptr ? job.sidechain->length() : 0;
    const juce::int64 total = length + latency;

    juce::AudioBuffer<float> block (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                                    job.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < total; start += job.blockSize)
    {
        // With 1000 input samples, 64 of latency and 512-sample blocks, the blocks are 512, 512
        // and 40 long, and the input fills 512, 488 and 0 of them.
        const int count = (int) std::min<juce::int64> (job.blockSize, total - start);
        block.setSize (block.getNumChannels(), count, false, false, true);
        // Clearing leaves silence wherever no reader writes, such as the key channels after the
        // key ends.
        block.clear();

        const int fromInput = (int) juce::jlimit<juce::int64> (0, count, length - start);
        if (fromInput > 0)
        {
            if (! job.input->readNext (block, 0, fromInput))
                return job.inputName + ": could not be read";
            if (job.inputRead)
                job.inputRead (block, fromInput);
        }

        const int fromKey = (int) juce::jlimit<juce::int64> (0, count, keyLength - start);
        if (fromKey > 0 && ! job.sidechain->readNext (block, mainChannels, fromKey))
            return job.sidechainName + ": could not be read";

        processor.processBlock (block, midi);
        if (job.afterBlock)
            job.afterBlock();

        // Output sample j is processed sample j + latency.
        const int firstKept = (int) (std::max<juce::int64> (start, latency) - start);
        if (firstKept < count && ! job.write (block, firstKept, count - firstKept))
            return job.outputName + ": write failed";

        if (job.progress)
            job.progress ((double) (start + count) / (double) total);
    }

    processor.releaseResources();
    return {};
}
