#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** One second of stereo drum-like hits at 48 kHz (a decaying tone with noise every
    quarter second): every benchmark that times a whole plug-in plays this. */
inline juce::AudioBuffer<float> drumMaterial()
{
    juce::AudioBuffer<float> audio (2, 48000);
    juce::Random random (7);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const int t = i % 12000;
        const float env = std::exp (-t / 1500.0f);
        const float v = env * (0.6f * std::sin (0.0078f * t) + 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        audio.setSample (0, i, v);
        audio.setSample (1, i, 0.8f * v);
    }
    return audio;
}
