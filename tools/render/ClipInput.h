#pragma once

#include "BlockReader.h"

#include <vector>

/** The audition clip named by its index (0 … 39) or its name (any case); -1 when none. */
int findClip (const juce::String& nameOrIndex);

/** One tab-separated line per clip: index, name, tempo in BPM, description. */
juce::String describeClips();

/** An audition clip as input: rendered once at the rate and looped exactly as the
    processor plays an audition, for seconds, or for one loop when seconds ≤ 0. */
class ClipReader : public BlockReader
{
public:
    ClipReader (int clip, double sampleRate, double seconds);

    int numChannels() const override { return 2; }
    juce::int64 length() const override { return frames; }
    double sampleRate() const override { return rate; }
    bool readNext (juce::AudioBuffer<float>& dest, int firstChannel, int count) override;

private:
    std::vector<float> left, right;
    double rate;
    juce::int64 frames;
    int crossfade, position = 0;
};
