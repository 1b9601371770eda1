// The tabs' Mojo stages inside the processor, against plain models of their rules.
#include "support/DecayMaterial.h"
#include "support/PlainBandDecay.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::AudioBuffer<float> toBuffer (const decaymaterial::Stereo& s)
{
    juce::AudioBuffer<float> out (2, (int) s.left.size());
    std::copy (s.left.begin(), s.left.end(), out.getWritePointer (0));
    std::copy (s.right.begin(), s.right.end(), out.getWritePointer (1));
    return out;
}

/** Every stage after the Mojo at rest (no clip, Air, mix, gain or auto gain), so the
    processor's output is what its Mojo stage made of the engines' output. */
void setUp (ProcessorHarness& h, int tab, int character, float mojo)
{
    for (auto* param : h.processor.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
    h.set ("softClip", 0.0f);
    h.set ("mode", (float) tab);
    h.set ("algorithm", (float) character);
    static const char* const mojoIds[] { "kickMojo", "snareMojo", "busMojo" };
    h.set (mojoIds[tab], mojo);
}

juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int tab, int character, float mojo)
{
    ProcessorHarness h;
    setUp (h, tab, character, mojo);
    h.prepare (rate, block);
    return h.run (input, block);
}

/** Error energy against the expected output's, and the largest error against the input's peak, in dB. */
std::pair<double, double> disagreementDb (const juce::AudioBuffer<float>& got, const juce::AudioBuffer<float>& expected, float peak)
{
    double error = 0.0, energy = 0.0, worst = 0.0;
    for (int ch = 0; ch < got.getNumChannels(); ++ch)
        for (int i = 0; i < got.getNumSamples(); ++i)
        {
            const double e = (double) got.getSample (ch, i) - expected.getSample (ch, i);
            error += e * e;
            energy += (double) expected.getSample (ch, i) * expected.getSample (ch, i);
            worst = std::max (worst, std::abs (e));
        }
    const auto db = [] (double ratio, double scale) { return ratio > 0.0 ? scale * std::log10 (ratio) : -400.0; };
    return { db (error / energy, 10.0), db (worst / peak, 20.0) };
}
} // namespace

// Mojo 50 leaves both band-decay units at rest, so the processor's output there is
// the engines' own; any other Mojo must be exactly the plain band decay of it.
TEST (Mojo, KickAndSnareMatchThePlainBandDecayInEveryCharacter)
{
    const struct
    {
        const char* name;
        decaymaterial::Stereo (*make) (double, double);
    } materials[] { { "drums", decaymaterial::drums },
                    { "bare low hits", decaymaterial::bareLowHits },
                    { "held low tone", decaymaterial::heldLowTone } };

    for (const auto& material : materials)
    {
        const auto input = toBuffer (material.make (rate, 2.5));
        const float peak = input.getMagnitude (0, input.getNumSamples());
        for (int tab : { 0, 1 })
            for (int character : { 0, 1, 2 })
            {
                const auto engines = render (input, tab, character, 50.0f);
                for (float mojo : { 0.0f, 30.0f, 100.0f })
                {
                    SCOPED_TRACE (testing::Message() << material.name << ", " << (tab == 0 ? "Kick" : "Snare")
                                                     << " Mojo " << mojo << ", character " << character);
                    // The inputs the processor gives the tab's unit, as the Mojo table has them.
                    const double x = (mojo - 50.0) / 50.0;
                    const double amount = tab == 0 ? (x > 0.0 ? x : 0.6 * x) : (x > 0.0 ? -0.6 * x : -1.5 * x);
                    PlainBandDecay plain (rate, tab == 1, amount, tab == 1 ? 3.0 * x : 0.0);

                    auto expected = engines;
                    {
                        FlushToZero flushToZero;
                        for (int i = 0; i < expected.getNumSamples(); ++i)
                        {
                            double l = expected.getSample (0, i), r = expected.getSample (1, i);
                            plain.step (l, &r);
                            expected.setSample (0, i, (float) l);
                            expected.setSample (1, i, (float) r);
                        }
                    }
                    const auto [errorDb, worstDb] = disagreementDb (render (input, tab, character, mojo), expected, peak);
                    EXPECT_LT (errorDb, -100.0);
                    EXPECT_LT (worstDb, -100.0);
                }
            }
    }
}

// The Bus Mojo's shelf glides back to 0 dB and keeps filtering with its state: the
// ringing of its last designs dies away by itself instead of being cut off.
TEST (Mojo, BusShelfReturnsToZeroWithoutDroppingItsRinging)
{
    // Drums over a steady 5 kHz tone, so that the shelf's region always carries signal.
    auto input = toBuffer (decaymaterial::drums (rate, 1.5));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.addSample (ch, i, 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 5000.0 * i / rate));
    const float peak = input.getMagnitude (0, input.getNumSamples());
    const int change = 512 * 40; // the Mojo goes from 100 back to 50 at this block

    ProcessorHarness h;
    setUp (h, 2, 1, 100.0f);
    h.set ("busAttack", 0.0f); // the engines then pass the audio delayed and otherwise untouched
    h.set ("busSustain", 0.0f);
    h.prepare (rate, block);
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        if (start == change)
            h.set ("busMojo", 50.0f);
        const int n = std::min (block, input.getNumSamples() - start);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, n);
        h.processor.processBlock (view, midi);
    }

    // The shelf as written: the delayed audio, filtered on a 32-sample grid at the
    // smoother's value, redesigned when that moved by more than 0.0001 dB.
    juce::SmoothedValue<float> shelfDb;
    shelfDb.reset (rate, 0.05);
    shelfDb.setCurrentAndTargetValue (4.0f);
    kwcore::colour::Biquad shelf[2];
    float designed = 1.0e9f;
    auto expected = input;
    const int lookahead = 48;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        if (i == change)
            shelfDb.setTargetValue (0.0f);
        if (i % 32 == 0)
        {
            const float v = shelfDb.getCurrentValue();
            if (std::abs (v - designed) > 0.0001f)
            {
                for (auto& s : shelf)
                    s.setHighShelf (rate, 4000.0, std::pow (10.0, v / 40.0), 0.8);
                designed = v;
            }
            shelfDb.skip (32);
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            const float delayed = i >= lookahead ? input.getSample (ch, i - lookahead) : 0.0f;
            expected.setSample (ch, i, (float) shelf[ch].process (delayed));
        }
    }
    const auto [errorDb, worstDb] = disagreementDb (output, expected, peak);
    EXPECT_LT (errorDb, -100.0);
    EXPECT_LT (worstDb, -100.0);
}
