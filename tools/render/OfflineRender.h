#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

struct RenderJob
{
    const juce::AudioBuffer<float>* input = nullptr;     // 1 or 2 channels
    const juce::AudioBuffer<float>* sidechain = nullptr; // optional, 1 or 2 channels, any length
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool compensateLatency = true;
    std::function<void (double fraction)> progress; // optional
    std::function<void()> afterBlock;               // optional, after every processed block
};

/** Runs the processor over the input the way a host would: buses matched to the
    input, prepared at the job's rate and block size, fed block by block. The
    result is as long as the input; with compensation on it is also aligned with
    it (the latency is flushed out with silence and dropped from the start). */
juce::AudioBuffer<float> renderOffline (juce::AudioProcessor&, const RenderJob&);
