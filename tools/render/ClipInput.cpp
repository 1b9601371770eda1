#include "ClipInput.h"

#include <audition/Clips.h>
#include <audition/LoopPlayback.h>
#include <audition/LoopRender.h>

using namespace knurl::audition;

int findClip (const juce::String& nameOrIndex)
{
    const auto text = nameOrIndex.trim();
    if (text.isNotEmpty() && text.containsOnly ("0123456789"))
    {
        const int index = text.length() <= 3 ? text.getIntValue() : -1;
        return index < kNumClips ? index : -1;
    }
    for (int i = 0; i < kNumClips; ++i)
        if (text.equalsIgnoreCase (kClips[i].name))
            return i;
    return -1;
}

juce::String describeClips()
{
    juce::String out;
    for (int i = 0; i < kNumClips; ++i)
        out << i << '\t' << kClips[i].name << '\t' << juce::String (kClips[i].bpm, 0) << '\t' << kClips[i].description << '\n';
    return out;
}

juce::AudioBuffer<float> clipInput (int clip, double sampleRate, double seconds)
{
    const auto loop = renderClip (clip, sampleRate);
    const int frames = seconds > 0.0 ? (int) (seconds * sampleRate) : loop.frames();

    juce::AudioBuffer<float> input (2, frames);
    const float* source[2] = { loop.left.data(), loop.right.data() };
    int position = 0;
    playLoop (source, 2, loop.frames(), crossfadeLength (loop.frames(), sampleRate), position,
              input.getArrayOfWritePointers(), 2, frames);
    return input;
}
