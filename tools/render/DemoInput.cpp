/*
 * Synthesises the demo drums into a stereo buffer. demoDrums places hits on an eighth-note grid,
 * and each helper adds its hit on top of what is already there, cut off at the buffer's end.
 */
#include "DemoInput.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

void addKick (juce::AudioBuffer<float>& out, int start, double rate)
{
    // The phase is accumulated because the frequency changes: it starts at 140 Hz and falls toward
    // 50 Hz with a 30 ms time constant, for at most half a second.
    double phase = 0.0;
    for (int i = 0; start + i < out.getNumSamples() && i < (int) (0.5 * rate); ++i)
    {
        const double t = i / rate;
        phase += twoPi * (50.0 + 90.0 * std::exp (-t / 0.03)) / rate; // pitch drops like a real kick
        const float v = (float) (0.8 * std::exp (-t / 0.12) * std::sin (phase));
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, start + i, v);
    }
}

void addNoiseHit (juce::AudioBuffer<float>& out, int start, double rate, double decay, double tone, float level,
                  float highPass, juce::Random& random)
{
    float previous = 0.0f;
    // A hit lasts eight decay constants, e.g. 0.48 s for the 0.06 s snare.
    for (int i = 0; start + i < out.getNumSamples() && i < (int) (8.0 * decay * rate); ++i)
    {
        const double t = i / rate;
        const float white = random.nextFloat() * 2.0f - 1.0f;
        const float noise = white - highPass * previous; // first difference brightens hats
        previous = white;
        const float body = (float) (tone > 0.0 ? 0.5 * std::sin (twoPi * tone * t) : 0.0);
        const float v = level * (float) std::exp (-t / decay) * (noise + body);
        out.addSample (0, start + i, v);
        if (out.getNumChannels() > 1)
            out.addSample (1, start + i, v * 0.9f);
    }
}
} // namespace

juce::AudioBuffer<float> demoDrums (double sampleRate)
{
    const double beat = 60.0 / 100.0;
    juce::AudioBuffer<float> out (2, (int) (4.0 * sampleRate));
    out.clear();
    juce::Random random (2024);
    // Eighths are 0.3 s apart, so eighths 0 to 13 fit in four seconds: kicks fall on 0, 4, 8 and
    // 12 (0, 1.2, 2.4 and 3.6 s), snares on 2, 6 and 10, and a hat on every eighth.
    for (int eighth = 0; eighth * beat * 0.5 < 4.0; ++eighth)
    {
        const int at = (int) (eighth * beat * 0.5 * sampleRate);
        if (eighth % 4 == 0)
            addKick (out, at, sampleRate);
        if (eighth % 4 == 2)
            addNoiseHit (out, at, sampleRate, 0.06, 190.0, 0.5f, 0.0f, random);
        addNoiseHit (out, at, sampleRate, 0.012, 0.0, 0.12f, 0.95f, random);
    }
    return out;
}
