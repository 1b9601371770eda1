#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The audition clip named by its index (0 … 39) or its name (any case); -1 when none. */
int findClip (const juce::String& nameOrIndex);

/** One tab-separated line per clip: index, name, tempo in BPM, description. */
juce::String describeClips();

/** An audition clip as input: rendered at sampleRate and looped exactly as the processor
    plays an audition, for seconds, or for one loop when seconds ≤ 0. */
juce::AudioBuffer<float> clipInput (int clip, double sampleRate, double seconds);
