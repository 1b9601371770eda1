// The same settings render the same audio whatever the host's block size and
// whichever build of the hot loops the processor takes.
#include "support/DecayMaterial.h"
#include "support/ProcessorHarness.h"

#include <kwcore/colour/WideBuild.h>

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> toBuffer (const decaymaterial::Stereo& s)
{
    juce::AudioBuffer<float> out (2, (int) s.left.size());
    std::copy (s.left.begin(), s.left.end(), out.getWritePointer (0));
    std::copy (s.right.begin(), s.right.end(), out.getWritePointer (1));
    return out;
}

struct Sound
{
    int tab, character;
    float mojo;
    bool autoGain;
};

/** A new instance's sound, on a tab, a character and a Mojo; auto gain as asked. */
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const Sound& sound, int blockSize)
{
    ProcessorHarness h;
    h.set ("mode", (float) sound.tab);
    h.set ("algorithm", (float) sound.character);
    static const char* const mojoIds[] { "kickMojo", "snareMojo", "busMojo" };
    h.set (mojoIds[sound.tab], sound.mojo);
    h.set ("autoGain", sound.autoGain ? 1.0f : 0.0f);
    h.prepare (rate, blockSize);
    return h.run (input, blockSize);
}

std::vector<Sound> everySound()
{
    std::vector<Sound> sounds;
    for (int tab : { 0, 1, 2 })
        for (int character : { 0, 1, 2 })
            for (float mojo : { 0.0f, 30.0f, 100.0f })
                sounds.push_back ({ tab, character, mojo, (tab + character) % 2 == 0 });
    return sounds;
}

juce::String describe (const Sound& s)
{
    static const char* const tabs[] { "Kick", "Snare", "Bus" };
    return juce::String (tabs[s.tab]) + ", character " + juce::String (s.character) + ", Mojo " + juce::String (s.mojo)
           + (s.autoGain ? ", auto gain" : "");
}

/** The difference between two renders against the first one's energy, in dB. */
double differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double error = 0.0, energy = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double e = (double) a.getSample (ch, i) - b.getSample (ch, i);
            error += e * e;
            energy += (double) a.getSample (ch, i) * a.getSample (ch, i);
        }
    return error > 0.0 ? 10.0 * std::log10 (error / energy) : -400.0;
}

/** Keeps the hot loops at or below a build, and lifts the limit however a test ends. */
struct LimitedBuild
{
    explicit LimitedBuild (kwcore::colour::LoopBuild most) { kwcore::colour::limitLoopBuild (most); }
    ~LimitedBuild() { kwcore::colour::limitLoopBuild (kwcore::colour::LoopBuild::widest); }
};
} // namespace

// Hosts split blocks as they please (loop points, automation, export against playback).
TEST (SameRender, EveryBlockSizeRendersTheSame)
{
    const auto input = toBuffer (decaymaterial::drums (rate, 1.5));
    for (const auto& sound : everySound())
    {
        SCOPED_TRACE (describe (sound));
        const auto reference = render (input, sound, 512);
        for (int blockSize : { 1, 7, 16, 100, 4096 })
            EXPECT_LT (differenceDb (reference, render (input, sound, blockSize)), -120.0) << "block " << blockSize;
    }
}

// A project renders the same on every processor, whichever build of the hot loops it takes.
TEST (SameRender, EveryBuildOfTheHotLoopsRendersTheSameToTheBit)
{
    using kwcore::colour::LoopBuild;
    const LoopBuild best = kwcore::colour::bestLoopBuild();
    if (best == LoopBuild::baseline)
        GTEST_SKIP() << "this processor runs the baseline build only";

    const struct
    {
        const char* name;
        decaymaterial::Stereo (*make) (double, double);
    } materials[] { { "drums", decaymaterial::drums },
                    { "bare low hits", decaymaterial::bareLowHits },
                    { "held low tone", decaymaterial::heldLowTone },
                    { "sine sweep", decaymaterial::sineSweep } };

    for (const auto& material : materials)
    {
        const auto input = toBuffer (material.make (rate, 1.5));
        for (const auto& sound : everySound())
        {
            const auto widest = render (input, sound, 512);
            for (const LoopBuild narrower : { LoopBuild::baseline, LoopBuild::wide })
            {
                if (narrower >= best)
                    continue;
                SCOPED_TRACE (juce::String (material.name) + ", " + describe (sound) + ", " + kwcore::colour::describe (narrower));
                juce::AudioBuffer<float> other;
                {
                    LimitedBuild build (narrower);
                    other = render (input, sound, 512);
                }
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::memcmp (widest.getReadPointer (ch), other.getReadPointer (ch), sizeof (float) * (size_t) widest.getNumSamples()), 0)
                        << "channel " << ch << ", " << differenceDb (widest, other) << " dB apart";
            }
        }
    }
}
