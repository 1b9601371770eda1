#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The renderer's built-in demo: four seconds of a plain stereo drum pattern
    (kick, snare, hats at 100 BPM), synthesised the same way on every run, so
    KNURL can be heard and checked without any audio file. */
juce::AudioBuffer<float> demoDrums (double sampleRate);
