#pragma once

#include "BlockReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

struct RenderJob
{
    BlockReader* input = nullptr;     // 1 or 2 channels
    BlockReader* sidechain = nullptr; // optional, 1 or 2 channels, any length
    int blockSize = 512;
    bool compensateLatency = true;
    juce::String inputName, sidechainName, outputName; // for messages

    /** Takes the output in order, count samples of block from sample from; false stops the render. */
    std::function<bool (const juce::AudioBuffer<float>& block, int from, int count)> write;
    std::function<void (const juce::AudioBuffer<float>& block, int count)> inputRead; // optional: each input block as read
    std::function<void (double fraction)> progress;                                   // optional
    std::function<void()> afterBlock;                                                 // optional, after every processed block
};

/** Runs the processor over the input the way a host would: buses matched to the
    input, prepared at its rate and the job's block size, fed block by block, with
    only one block in memory. The output is as long as the input; with compensation
    on it is also aligned with it (the latency is flushed out with silence and
    dropped from the start). Returns an error message, or nothing. */
juce::String renderOffline (juce::AudioProcessor&, const RenderJob&);
