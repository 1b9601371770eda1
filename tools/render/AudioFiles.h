#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

struct LoadedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a WAV, AIFF or FLAC file whole; returns an error message on failure. */
juce::String readAudioFile (const juce::File&, LoadedAudio& result);

/** Writes a WAV file (16 or 24-bit integer, 32-bit float) through a temporary
    file beside the target, so a failure never leaves a partial file behind. */
juce::String writeWavFile (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate, int bits);
