#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsignals
{
/** Deterministic drum-like material: decaying noise bursts with a low thump,
    one hit every `period` samples, different per channel. */
juce::AudioBuffer<float> drumHits (int channels, int length, double sampleRate, int period = 12000);

/** Deterministic white noise in -amplitude … amplitude. */
juce::AudioBuffer<float> noise (int channels, int length, float amplitude, int seed = 1);

/** Largest absolute difference between a[ch][i + offset] and b[ch][i]. */
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offsetInA = 0);

double rms (const juce::AudioBuffer<float>&, int channel, int start, int length);
} // namespace testsignals
