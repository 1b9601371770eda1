/*
 * Builds deterministic test signals from fixed-seed juce::Random, and measures buffers by their
 * largest sample difference and their RMS. The same arguments always give the same samples.
 */
#include "TestSignals.h"

#include <cmath>

namespace testsignals
{
juce::AudioBuffer<float> drumHits (int channels, int length, double sampleRate, int period)
{
    juce::AudioBuffer<float> out (channels, length);
    juce::Random random (42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            // t restarts every period samples, so each hit decays from full level with a 30 ms
            // time constant; at 48 kHz, t = 1440 gives exp(-1), about 0.37.
            const int t = i % period;
            const double env = std::exp (-t / (0.03 * sampleRate));
            const double thump = std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t / sampleRate);
            // Random is seeded once, so channel 1 continues channel 0's sequence and gets
            // different hiss; channel 1 is also scaled by 0.8.
            const double hiss = random.nextFloat() * 2.0 - 1.0;
            out.setSample (ch, i, (float) (env * (0.6 * thump + 0.3 * hiss) * (ch == 0 ? 1.0 : 0.8)));
        }
    return out;
}

juce::AudioBuffer<float> noise (int channels, int length, float amplitude, int seed)
{
    juce::AudioBuffer<float> out (channels, length);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            out.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return out;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offsetInA)
{
    float worst = 0.0f;
    // Only channels and samples present in both buffers are compared; with offsetInA 44, a[44] is
    // paired with b[0].
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i + offsetInA < a.getNumSamples() && i < b.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i + offsetInA) - b.getSample (ch, i)));
    return worst;
}

double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    // The max with 1 keeps a zero length from dividing by zero; it returns 0.
    return std::sqrt (sum / std::max (1, length));
}
} // namespace testsignals
