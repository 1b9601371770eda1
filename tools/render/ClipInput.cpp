/*
 * Turns a clip index or name into a clip number, lists the clips, and serves a rendered clip as a
 * looping BlockReader. ClipReader renders both channels once in its constructor, and readNext
 * passes them to playLoop with the crossfade length.
 */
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
        // More than three digits gives -1, so long digit strings never reach getIntValue; "7"
        // gives 7 when that is below kNumClips.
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

ClipReader::ClipReader (int clip, double sampleRate, double seconds) : rate (sampleRate)
{
    auto loop = renderClip (clip, sampleRate);
    left = std::move (loop.left);
    right = std::move (loop.right);
    const int loopFrames = (int) left.size();
    // For example, 2.5 seconds at 48000 Hz gives 120000 frames, with any fraction truncated.
    frames = seconds > 0.0 ? (juce::int64) (seconds * sampleRate) : loopFrames;
    crossfade = crossfadeLength (loopFrames, sampleRate);
}

bool ClipReader::readNext (juce::AudioBuffer<float>& dest, int firstChannel, int count)
{
    const float* source[2] = { left.data(), right.data() };
    float* out[2] = { dest.getWritePointer (firstChannel), dest.getWritePointer (firstChannel + 1) };
    playLoop (source, 2, (int) left.size(), crossfade, position, out, 2, count);
    return true;
}
