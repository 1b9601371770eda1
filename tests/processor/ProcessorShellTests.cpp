/*
 * Checks what the processor reports to a host: its fixed properties, which bus layouts it accepts,
 * its latency at each sample rate, and how its saved state restores. A ProcessorHarness prepares
 * and drives a processor where a test needs one. The state tests write a blob from one instance
 * and read it into another, or feed damaged blobs to an instance whose values are already set.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Adds the main input, then the key input only when key holds a value, then one output.
// std::nullopt thus gives a single input bus, while a disabled set still adds a second one.
juce::AudioProcessor::BusesLayout layout (Set in, Set out, std::optional<Set> key)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    if (key)
        l.inputBuses.add (*key);
    l.outputBuses.add (out);
    return l;
}
} // namespace

TEST (ProcessorShell, ReportsWhatAHostAsksFor)
{
    KnurlProcessor p;
    EXPECT_EQ (p.getName(), "KNURL");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    // The second input bus is the key, present but disabled by default.
    EXPECT_EQ (p.getBusCount (true), 2);
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    // Before any prepare, the chain already reports two processed channels.
    EXPECT_EQ (p.chain.processedChannels(), 2);
    EXPECT_FALSE (p.listen.load());
}

TEST (ProcessorShell, AcceptsMonoOrStereoWithAnOptionalKey)
{
    KnurlProcessor p;
    const auto mono = Set::mono(), stereo = Set::stereo(), off = Set::disabled();
    const struct
    {
        Set in, out;
        std::optional<Set> key;
        bool accepted;
    } cases[] = {
        { stereo, stereo, off, true },
        { mono, mono, off, true },
        { stereo, stereo, stereo, true },
        { mono, mono, stereo, true },
        { stereo, stereo, mono, true },
        { stereo, mono, off, false },
        { mono, stereo, off, false },
        { Set::create5point1(), Set::create5point1(), off, false },
        { stereo, stereo, Set::createLCR(), false },
        { stereo, stereo, std::nullopt, true },
    };
    // Main input and output must match and be mono or stereo. The key may be off, absent, mono or
    // stereo with either, and any other set, such as LCR, is refused.
    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (layout (c.in, c.out, c.key)), c.accepted)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / " << (c.key ? c.key->getDescription() : "none");
}

TEST (ProcessorShell, LatencyIsOneMillisecond)
{
    const struct
    {
        double rate;
        int latency;
    } cases[] = { { 48000.0, 48 }, { 44100.0, 44 }, { 96000.0, 96 }, { 192000.0, 192 }, { 800000.0, 511 }, { 400.0, 1 } };
    for (const auto& c : cases)
    {
        // Each rate gets a fresh harness, so no latency carries over from an earlier prepare.
        ProcessorHarness h;
        h.prepare (c.rate, 256);
        EXPECT_EQ (h.processor.getLatencySamples(), c.latency) << c.rate;
    }
}

TEST (ProcessorShell, StateRoundTripsParametersAndEditorSettings)
{
    ProcessorHarness a;
    a.set ("snareAttack", -42.5f);
    a.set ("stereo", 3.0f);
    a.set ("detectLow", 150.0f);
    a.processor.uiState.setProperty ("zoom", 1.5, nullptr);
    juce::MemoryBlock blob;
    a.processor.getStateInformation (blob);

    ProcessorHarness b;
    // This property, set before restoring, must be gone afterwards: editor settings are replaced,
    // not merged.
    b.processor.uiState.setProperty ("stale", 1, nullptr);
    b.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    auto value = [&] (const char* id) { return b.processor.parameters.getRawParameterValue (id)->load(); };
    EXPECT_FLOAT_EQ (value ("snareAttack"), -42.5f);
    EXPECT_FLOAT_EQ (value ("stereo"), 3.0f);
    // detectLow is compared with a tolerance, while the other two values must come back exactly.
    EXPECT_NEAR (value ("detectLow"), 150.0f, 0.01f);
    EXPECT_EQ ((double) b.processor.uiState["zoom"], 1.5);
    EXPECT_FALSE (b.processor.uiState.hasProperty ("stale"));
}

TEST (ProcessorShell, DamagedOrForeignStateChangesNothing)
{
    ProcessorHarness h;
    h.set ("busAttack", 12.0f);

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), foreign);
    juce::MemoryBlock good;
    h.processor.getStateInformation (good);
    // Only the first 12 bytes of a good blob: a valid start whose text is cut off.
    juce::MemoryBlock truncated (good.getData(), 12);
    const char garbage[] = "not a state at all";

    // busAttack moves after good was taken, so if any blob below were applied, the value would no
    // longer be 30.
    h.set ("busAttack", 30.0f);
    for (const auto* blob : { &foreign, &truncated })
        h.processor.setStateInformation (blob->getData(), (int) blob->getSize());
    h.processor.setStateInformation (garbage, (int) sizeof (garbage));
    // A null pointer with zero size must be ignored as well.
    h.processor.setStateInformation (nullptr, 0);
    EXPECT_FLOAT_EQ (h.processor.parameters.getRawParameterValue ("busAttack")->load(), 30.0f);
}
