/*
 * Tests the processor's signal chain through ProcessorHarness: each test sets parameters, prepares
 * the harness with a rate, block size and channel layout, runs a buffer through in blocks, and
 * compares the output with the input or with a reference computed here. Parameters are always set
 * before prepare, and most tests first call defaults or neutral so that only the setting under
 * test differs. The checks cover latency and routing (mix at zero, stereo modes, mono, bypass,
 * sidechain, oversized host blocks), levels (gain, shelves, listen), meters, engine resets, and
 * stages switched on in the middle of a stream.
 */
#include "support/ProcessorHarness.h"
#include "chain/AudioThreadStandIn.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>

using testsignals::maxDifference;

namespace
{
// Every parameter at the layout's default (a new processor starts on a preset instead).
void defaults (ProcessorHarness& h)
{
    // getDefaultValue and setValueNotifyingHost both work on the normalised 0..1 value, so the
    // default can be passed straight through without conversion.
    for (auto* param : h.processor.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
}

// Everything that colours the sound set to neutral, so the chain's routing shows.
void neutral (ProcessorHarness& h)
{
    // Starts from defaults, so any parameter not named below keeps its layout default. h.set takes
    // each parameter in its own units; the gain test below sets 6 and measures +6 dB.
    defaults (h);
    h.set ("softClip", 0.0f);
    h.set ("busMojo", 50.0f);
    h.set ("busAttack", 0.0f);
    h.set ("busSustain", 0.0f);
}

juce::AudioBuffer<float> sine (int channels, int length, double rate, double hz, float amplitude)
{
    // Every channel gets the same tone: sample i is amplitude·sin(2π·hz·i/rate), computed in
    // double and then cast. For example, 1000 Hz at 48000 Hz gives 48 samples per cycle. Each
    // channel's RMS is amplitude/√2, which the level test uses as its reference.
    juce::AudioBuffer<float> out (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            out.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return out;
}
} // namespace

TEST (SignalChain, MixZeroIsTheInputDelayedByTheLookahead)
{
    // In every case the lookahead is rate/1000 truncated, that is 1 ms: 48 at 48 kHz, 44 at 44.1
    // kHz and 96 at 96 kHz. The cases also cover an odd block size of 37, a mono layout and
    // one-sample blocks.
    const struct
    {
        double rate;
        int channels, block, lookahead;
    } cases[] = { { 48000.0, 2, 512, 48 }, { 44100.0, 2, 37, 44 }, { 96000.0, 1, 256, 96 }, { 48000.0, 2, 1, 48 } };
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        defaults (h);
        h.set ("mix", 0.0f);
        // Soft clip is switched off as well as mix, and the comparisons below expect an exact
        // match.
        h.set ("softClip", 0.0f);
        h.prepare (c.rate, c.block, c.channels);
        const auto input = testsignals::drumHits (c.channels, 20000, c.rate);
        const auto output = h.run (input, c.block);
        // maxDifference compares the output with the input shifted by the lookahead, so the dry
        // path must be bit-exact, only later in time.
        EXPECT_EQ (maxDifference (output, input, c.lookahead), 0.0f) << c.rate << " Hz, block " << c.block;
        // The delay line starts empty after prepare, so the first lookahead output samples must be
        // exact zeros. Only channel 0 is checked.
        for (int i = 0; i < c.lookahead; ++i)
            EXPECT_EQ (output.getSample (0, i), 0.0f);
    }
}

TEST (SignalChain, StereoModesKeepMidAndSideAligned)
{
    // All four stereo modes are run. In every mode, a neutral chain must give back the delayed
    // input within 1e-6, which leaves room for float rounding.
    for (float mode : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        ProcessorHarness h;
        neutral (h);
        h.set ("stereo", mode);
        h.prepare (48000.0, 512);
        auto input = testsignals::drumHits (2, 24000, 48000.0);
        // Make the channels differ so mid and side both carry signal.
        input.applyGain (1, 0, input.getNumSamples(), -0.7f);
        const auto output = h.run (input, 512);
        EXPECT_LT (maxDifference (output, input, 48), 1e-6f) << "stereo mode " << mode;
        // stereoModeInUse reports the mode the chain actually ran, and it is compared with the
        // mode that was requested.
        EXPECT_EQ ((int) h.processor.chain.view().stereoModeInUse(), (int) mode);
    }
}

TEST (SignalChain, MonoLayoutIgnoresTheStereoMode)
{
    ProcessorHarness h;
    neutral (h);
    h.set ("stereo", 1.0f);
    // The third argument of prepare is the channel count; one channel gives a mono layout.
    h.prepare (48000.0, 512, 1);
    EXPECT_EQ (h.processor.chain.processedChannels(), 1);
    const auto input = testsignals::drumHits (1, 12000, 48000.0);
    const auto output = h.run (input, 512);
    // Although stereo mode 1 is requested, a mono chain reports plain stereo mode and still
    // returns the delayed input.
    EXPECT_EQ (h.processor.chain.view().stereoModeInUse(), knurl::StereoMode::stereo);
    EXPECT_LT (maxDifference (output, input, 48), 1e-6f);
}

TEST (SignalChain, BypassRampsToTheDelayedInputWithin10msAndBack)
{
    const auto input = testsignals::drumHits (2, 48000, 48000.0);
    // A reference run that is never bypassed. After bypass ends, the output must match this run
    // sample for sample, so the chain's state has to be the same as if it had never been bypassed.
    ProcessorHarness reference;
    defaults (reference);
    reference.prepare (48000.0, 480);
    const auto processed = reference.run (input, 480);

    ProcessorHarness h;
    defaults (h);
    h.prepare (48000.0, 480);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::MidiBuffer midi;
    // The harness's run helper is not used here. Each 480-sample block (10 ms at 48 kHz) goes
    // through processBlock by hand, so bypass can be switched on before block 20 and off before
    // block 60.
    for (int block = 0; block < 100; ++block)
    {
        if (block == 20)
            h.set ("bypass", 1.0f);
        if (block == 60)
            h.set ("bypass", 0.0f);
        juce::AudioBuffer<float> b (2, 480);
        for (int ch = 0; ch < 2; ++ch)
            b.copyFrom (ch, 0, input, ch, block * 480, 480);
        h.processor.processBlock (b, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, block * 480, b, ch, 0, 480);
    }

    // If the default sound equalled the dry input, the bypass checks below would pass even if
    // bypass did nothing.
    ASSERT_GT (maxDifference (processed, input, 48), 1e-4f) << "the default sound must differ from the dry input";
    // Even while bypassed, the output keeps the 48-sample lookahead delay, so switching bypass
    // does not move the audio in time.
    for (int i = 21 * 480; i < 60 * 480; ++i) // one block (10 ms) after the switch: fully bypassed
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i - 48), 1e-6f) << i;
    for (int i = 61 * 480; i < 100 * 480; ++i) // and fully back
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_FLOAT_EQ (output.getSample (ch, i), processed.getSample (ch, i)) << i;
    // No jump at the switch: the crossfade moves a little per sample.
    for (int i = 20 * 480 + 1; i < 21 * 480; ++i)
        ASSERT_LT (std::abs (output.getSample (0, i) - output.getSample (0, i - 1)), 0.2f);
}

TEST (SignalChain, SidechainOnWithoutKeyChannelsActsAsOff)
{
    const auto input = testsignals::drumHits (2, 24000, 48000.0);
    ProcessorHarness off, on;
    defaults (off);
    defaults (on);
    // The sidechain is switched on, but prepare declares no key channels. Both the off and on runs
    // must give identical output, and the chain must report that no sidechain is present.
    on.set ("sidechain", 1.0f);
    off.prepare (48000.0, 512);
    on.prepare (48000.0, 512);
    const auto a = off.run (input, 512);
    const auto b = on.run (input, 512);
    EXPECT_FALSE (on.processor.chain.view().sidechainPresent());
    EXPECT_EQ (maxDifference (a, b), 0.0f);

    ProcessorHarness keyed;
    defaults (keyed);
    keyed.set ("sidechain", 1.0f);
    // The fourth prepare argument declares one key channel, and run is given a one-channel noise
    // key. Only the presence report is checked here.
    keyed.prepare (48000.0, 512, 2, 1);
    const auto key = testsignals::noise (1, 24000, 0.5f);
    keyed.run (input, 512, &key);
    EXPECT_TRUE (keyed.processor.chain.view().sidechainPresent());
}

TEST (SignalChain, HostBlocksLargerThanAnnouncedAreProcessedTheSame)
{
    const auto input = testsignals::drumHits (2, 30000, 48000.0);
    ProcessorHarness announced, exceeded;
    defaults (announced);
    defaults (exceeded);
    announced.prepare (48000.0, 4096);
    // This harness is prepared for 64-sample blocks but is fed 4096-sample blocks. Its output must
    // exactly equal that of a harness told about 4096 from the start.
    exceeded.prepare (48000.0, 64);
    EXPECT_EQ (maxDifference (announced.run (input, 4096), exceeded.run (input, 4096)), 0.0f);
}

TEST (SignalChain, GainsAndFiltersAroundTheEngines)
{
    const double rate = 48000.0;
    const int length = 48000, settled = 24000;
    // Each measurement uses a fresh, neutral harness with one extra setup step. A 0.25-amplitude
    // sine runs for one second, and the RMS of channel 0 is taken over the second half so filters
    // have time to settle. It is then expressed in dB against the sine's own RMS, 0.25/√2 ≈ 0.177.
    // For example, +6 dB of gain gives about 0.353, and 20·log10(0.353/0.177) ≈ 6.0.
    auto level = [&] (std::function<void (ProcessorHarness&)> setup, double hz) {
        ProcessorHarness h;
        neutral (h);
        setup (h);
        h.prepare (rate, 512);
        const auto out = h.run (sine (2, length, rate, hz, 0.25f), 512);
        return juce::Decibels::gainToDecibels (testsignals::rms (out, 0, settled, length - settled) / (0.25 / std::sqrt (2.0)));
    };
    const auto none = [] (ProcessorHarness&) {};

    EXPECT_NEAR (level (none, 1000.0), 0.0, 0.01);
    EXPECT_NEAR (level ([] (ProcessorHarness& h) { h.set ("gain", 6.0f); }, 1000.0), 6.0, 0.01);
    // At 16 kHz, well above the 6 kHz corner of the reference shelf used in the last test,
    // presence at 1 must add about 2 dB.
    EXPECT_NEAR (level ([] (ProcessorHarness& h) { h.set ("presence", 1.0f); }, 16000.0), 2.0, 0.1);   // Air shelf
    EXPECT_NEAR (level ([] (ProcessorHarness& h) { h.set ("busMojo", 100.0f); }, 16000.0), 4.0, 0.15); // Bus shelf
    // busMojo at 100 raises 16 kHz by about 4 dB but leaves 100 Hz within 0.05 dB of unity.
    EXPECT_NEAR (level ([] (ProcessorHarness& h) { h.set ("busMojo", 100.0f); }, 100.0), 0.0, 0.05);

    // Listen on the Bus tab keeps the top and drops the body.
    EXPECT_LT (level ([] (ProcessorHarness& h) { h.processor.listen = true; }, 200.0), -25.0);
    // With listen on, 8 kHz passes at about unity while 200 Hz falls below -25 dB. With mode 0 and
    // kickMojo 50, 2 kHz falls below -20 dB.
    EXPECT_NEAR (level ([] (ProcessorHarness& h) { h.processor.listen = true; }, 8000.0), 0.0, 0.5);
    EXPECT_LT (level ([] (ProcessorHarness& h) { h.processor.listen = true; h.set ("mode", 0.0f); h.set ("kickMojo", 50.0f); }, 2000.0), -20.0);
}

TEST (SignalChain, MetersHoldThePeakUntilRead)
{
    ProcessorHarness h;
    neutral (h);
    // -6 dB of gain is a factor of about 0.501, so a 0.5 input peak should read about 0.25 at the
    // output.
    h.set ("gain", -6.0f);
    h.prepare (48000.0, 512);
    auto input = sine (2, 4800, 48000.0, 500.0, 0.5f);
    h.run (input, 512);
    EXPECT_NEAR (h.processor.chain.view().takeInputPeak(), 0.5f, 1e-3f);
    EXPECT_NEAR (h.processor.chain.view().takeOutputPeak(), 0.25f, 5e-3f);
    // Taking a peak clears it, so a second read with no audio processed in between returns 0.
    EXPECT_EQ (h.processor.chain.view().takeInputPeak(), 0.0f);
}

TEST (SignalChain, ChangingTheStereoModeResetsTheSplitEnginesOnce)
{
    // No defaults or neutral call here, so the parameters start from the state a new processor
    // has.
    ProcessorHarness h;
    h.set ("stereo", 3.0f); // Dual: both split engines run
    h.prepare (48000.0, 480);
    const auto input = testsignals::drumHits (2, 4800, 48000.0);
    h.run (input, 480);
    // 4800 samples at one scope entry per 240 samples gives 20 entries for each split engine.
    // AudioThreadStandIn is built anew for each access to reach the engines.
    ASSERT_EQ (knurl::AudioThreadStandIn (h.processor.chain).splitEngine (0).scopeCount.load(), 20); // one entry per 240 samples
    ASSERT_EQ (knurl::AudioThreadStandIn (h.processor.chain).splitEngine (1).scopeCount.load(), 20);

    h.set ("stereo", 1.0f); // Mid: reset, then only the first split engine runs
    h.run (input, 480);
    // If engine 0 had not been reset, it would show 40 entries after the second run. Showing 20
    // means it was reset once and then filled again. Engine 1 was reset and never ran, so it shows
    // 0.
    EXPECT_EQ (knurl::AudioThreadStandIn (h.processor.chain).splitEngine (0).scopeCount.load(), 20);
    EXPECT_EQ (knurl::AudioThreadStandIn (h.processor.chain).splitEngine (1).scopeCount.load(), 0);
    EXPECT_EQ (h.processor.chain.view().stereoModeInUse(), knurl::StereoMode::mid);
}

/** Air and soft clip cost nothing while they are off; switched on mid-stream they
    sound as if they had run all along: the plain formulas over the whole input. */
TEST (SignalChain, StagesSwitchedOnMidStreamSoundAsIfTheyHadRunAllAlong)
{
    const double rate = 48000.0;
    // 9600 is 20 blocks of 480 samples, and 48 samples is 1 ms at 48 kHz.
    const int block = 480, lookahead = 48, length = 24000, switchAt = 9600; // a block boundary
    const auto input = testsignals::drumHits (2, length, rate);

    // What reaches the stage in a neutral chain: the input, lookahead samples late.
    juce::AudioBuffer<float> delayed (2, length);
    // delayed starts cleared, so its first 48 samples are zero, just like the chain's output
    // before the lookahead fills.
    delayed.clear();
    for (int ch = 0; ch < 2; ++ch)
        delayed.copyFrom (ch, lookahead, input, ch, 0, length - lookahead);

    const struct
    {
        const char* param;
        std::function<void (juce::AudioBuffer<float>&)> runAllAlong;
    } stages[] = {
        { "presence", [&] (juce::AudioBuffer<float>& audio) {
             for (int ch = 0; ch < 2; ++ch)
             {
                 kwcore::colour::Biquad shelf;
                 // A high shelf at 6 kHz with A = 10^(2/40), which in the usual shelf formula is a
                 // +2 dB shelf. It runs over the entire delayed signal, so its filter state is as
                 // if it had never been off.
                 shelf.setHighShelf (rate, 6000.0, std::pow (10.0, 2.0 / 40.0), 1.0);
                 for (int i = 0; i < length; ++i)
                     audio.setSample (ch, i, (float) shelf.process (audio.getSample (ch, i)));
             }
         } },
        { "softClip", [] (juce::AudioBuffer<float>& audio) {
             kwcore::colour::SoftClip clip;
             // The reference soft clip processes both channels of the whole buffer in one call.
             clip.build (0.22);
             clip.process (audio.getArrayOfWritePointers(), 2, audio.getNumSamples());
         } },
    };

    for (const auto& stage : stages)
    {
        SCOPED_TRACE (stage.param);
        ProcessorHarness h;
        neutral (h);
        // neutral already turns soft clip off. Presence is turned off here too, so each stage
        // under test starts off.
        h.set ("presence", 0.0f);
        h.prepare (rate, block);

        juce::AudioBuffer<float> before (2, switchAt), after (2, length - switchAt);
        before.copyFrom (0, 0, input, 0, 0, switchAt);
        before.copyFrom (1, 0, input, 1, 0, switchAt);
        after.copyFrom (0, 0, input, 0, switchAt, length - switchAt);
        after.copyFrom (1, 0, input, 1, switchAt, length - switchAt);
        // The stream is split at the switch point. Both halves go through the same harness, and
        // the stage's parameter is set to 1 between them.
        const auto first = h.run (before, block);
        h.set (stage.param, 1.0f);
        const auto second = h.run (after, block);

        auto wet = delayed;
        stage.runAllAlong (wet);
        // Models the expected dry-to-wet crossfade: a linear ramp over 0.01 s (480 samples) that
        // starts exactly at the switch sample. Before that, g is 0 and the expected output is the
        // delayed dry signal.
        juce::SmoothedValue<float> amount;
        amount.reset (rate, 0.01);
        amount.setCurrentAndTargetValue (0.0f);
        float worst = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            if (i == switchAt)
                amount.setTargetValue (1.0f);
            const float g = amount.getNextValue();
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = delayed.getSample (ch, i);
                // Interpolates from dry to wet by g. The wet reference ran over all samples, so a
                // stage that only began processing at the switch would differ during and after the
                // ramp.
                const float expected = x + (wet.getSample (ch, i) - x) * g;
                const float got = i < switchAt ? first.getSample (ch, i) : second.getSample (ch, i - switchAt);
                worst = std::max (worst, std::abs (got - expected));
            }
        }
        EXPECT_LT (worst, 1e-6f);
    }
}
