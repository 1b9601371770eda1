#pragma once

#include "BlockReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** A WAV, AIFF or FLAC file, read a block at a time. */
class AudioFileReader : public BlockReader
{
public:
    /** Opens the file; on failure returns nothing and sets error to a one-line message. */
    static std::unique_ptr<AudioFileReader> open (const juce::File&, juce::String& error);

    int numChannels() const override { return (int) reader->numChannels; }
    juce::int64 length() const override { return reader->lengthInSamples; }
    double sampleRate() const override { return reader->sampleRate; }
    bool readNext (juce::AudioBuffer<float>& dest, int firstChannel, int count) override;

private:
    explicit AudioFileReader (std::unique_ptr<juce::AudioFormatReader> r) : reader (std::move (r)) {}

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 position = 0;
};

/** A WAV file (16 or 24-bit integer, 32-bit float) written a block at a time into a
    temporary file beside the target, which replaces the target only once the render
    has succeeded: a failure never leaves a partial file behind. */
class WavFileWriter
{
public:
    /** Starts the temporary file; on failure returns nothing and sets error. */
    static std::unique_ptr<WavFileWriter> open (const juce::File& target, double sampleRate, int numChannels, int bits,
                                                juce::String& error);

    /** Appends count samples of the first channels of block, from sample from. */
    bool write (const juce::AudioBuffer<float>& block, int from, int count);

    /** Finishes the file and moves it onto the target; returns an error message or nothing. */
    juce::String commit();

private:
    WavFileWriter (const juce::File& target, int numChannels);

    juce::File target;
    juce::TemporaryFile temp;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int numChannels;
};
