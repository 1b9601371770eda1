#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Audio read a block at a time, in order from its start, so that a render never
    holds more of a file than one block. */
class BlockReader
{
public:
    virtual ~BlockReader() = default;

    virtual int numChannels() const = 0;
    virtual juce::int64 length() const = 0;
    virtual double sampleRate() const = 0;

    /** The next count samples into channels firstChannel … firstChannel + numChannels() − 1
        of dest, from sample 0. Returns false when the source could not be read. */
    virtual bool readNext (juce::AudioBuffer<float>& dest, int firstChannel, int count) = 0;
};
