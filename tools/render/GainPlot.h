#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

/** What the engine did over a render: its applied gain (dB) per scope entry. */
struct GainTrace
{
    double secondsPerEntry = 0.005;
    std::vector<float> gainDb;
};

/** Draws the input and output waveforms over the gain the engine applied, with
    time in seconds and levels in dB, and writes it as a PNG (through a temporary
    file). Returns an error message, or an empty string. */
juce::String writeGainPlot (const juce::File& target, const juce::AudioBuffer<float>& input,
                            const juce::AudioBuffer<float>& output, double sampleRate, const GainTrace& trace);
