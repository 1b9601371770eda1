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

/** A waveform as one min/max bar per pixel column (the channels mixed to their
    mean), gathered as the audio streams past, so no more than that is kept. */
class WaveformColumns
{
public:
    WaveformColumns (juce::int64 length, int columns);

    /** The next count samples of the stream: the first numChannels channels of block from sample from. */
    void add (const juce::AudioBuffer<float>& block, int numChannels, int from, int count);

    int size() const noexcept { return (int) lows.size(); }
    float low (int column) const noexcept { return lows[(size_t) column]; }
    float high (int column) const noexcept { return highs[(size_t) column]; }

private:
    // Column x covers samples from (x) to to (x) − 1; every column covers at least one.
    juce::int64 from (int x) const noexcept { return x * length / size(); }
    juce::int64 to (int x) const noexcept { return std::max (from (x) + 1, (x + 1) * length / size()); }

    juce::int64 length, next = 0;
    int first = 0; // the first column not yet complete
    std::vector<float> lows, highs;
};

/** The input and output waveforms over the gain the engine applied, with time in
    seconds and levels in dB, written as a PNG. */
class GainPlot
{
public:
    GainPlot (juce::int64 length, double sampleRate);

    WaveformColumns input, output;

    /** Draws the plot with the engine's gain and writes it through a temporary file;
        returns an error message, or nothing. */
    juce::String write (const juce::File& target, const GainTrace& trace) const;

private:
    double seconds;
};
