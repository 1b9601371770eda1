/*
 * Drives a KnurlProcessor the way a host does: `set` moves a parameter through its normalised
 * value, `prepare` sets the bus layout, rate and block size, and `run` cuts an input buffer into
 * blocks and processes them one at a time. `run` builds each block with the main channels first
 * and any key channels after them, then copies back only the main output. `prepare` must come
 * before `run`, since `run` takes its main channel count from the layout that `prepare` set.
 */
#pragma once

#include "processor/PluginProcessor.h"

/** A KnurlProcessor driven the way a host drives it: buses set, prepared, fed in blocks. */
struct ProcessorHarness
{
    KnurlProcessor processor;

    /** Sets a parameter in its own units, notifying like a host edit. */
    void set (const juce::String& paramId, float value)
    {
        auto* param = processor.parameters.getParameter (paramId);
        /* convertTo0to1 maps a value in the parameter's own range to the 0…1 form the host call
           takes; on a linear -100…100 range, 50 becomes 0.75. */
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void prepare (double sampleRate, int blockSize, int mainChannels = 2, int keyChannels = 0)
    {
        auto layout = processor.getBusesLayout();
        /* A count of 1 gives mono and any other count gives stereo, so 2, 3 or 6 all mean stereo
           here. */
        const auto set = [] (int channels) { return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
        layout.getChannelSet (true, 0) = set (mainChannels);
        layout.getChannelSet (false, 0) = set (mainChannels);
        /* Input bus 1 is the key input; it is disabled when no key channels are asked for. */
        layout.inputBuses.getReference (1) = keyChannels > 0 ? set (keyChannels) : juce::AudioChannelSet::disabled();
        processor.setBusesLayout (layout);
        /* The rate and block size are set on the processor before prepareToPlay, so the processor
           reports them during preparation. */
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Processes input (main channels, then any key channels) in blocks; returns the main output. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int blockSize, const juce::AudioBuffer<float>* key = nullptr)
    {
        const int main = processor.getMainBusNumInputChannels();
        const int keyChannels = key != nullptr ? key->getNumChannels() : 0;
        juce::AudioBuffer<float> output (main, input.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            /* The last block takes whatever is left: 1000 samples in blocks of 300 run as 300,
               300, 300 and 100. */
            const int count = std::min (blockSize, input.getNumSamples() - start);
            /* processBlock works in place, so the block needs room for main plus key inputs and
               also for every output channel, whichever is larger; clear leaves any unused channel
               silent. */
            juce::AudioBuffer<float> block (std::max (main + keyChannels, processor.getTotalNumOutputChannels()), count);
            block.clear();
            for (int ch = 0; ch < main; ++ch)
                block.copyFrom (ch, 0, input, std::min (ch, input.getNumChannels() - 1), start, count);
            for (int ch = 0; ch < keyChannels; ++ch)
                block.copyFrom (main + ch, 0, *key, ch, start, count);
            processor.processBlock (block, midi);
            for (int ch = 0; ch < main; ++ch)
                output.copyFrom (ch, start, block, ch, 0, count);
        }
        return output;
    }
};
