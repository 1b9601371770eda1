/*
 * Tests the factory preset catalogue and how the processor applies it. The catalogue checks read
 * the preset table directly: shape rules on every entry, the tab start presets, and fixed rows.
 * The processor tests create a fresh KnurlProcessor, call applyPreset or presetNameFor, and then
 * read parameter values back through the helpers below. HostLog records what a host would see, in
 * order. expectedValues turns a preset record into the parameter values it should leave behind.
 */
#include "presets/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Returns the plain value held in the parameter's atomic, in the parameter's own units; id must
// name a parameter in the layout, because the result is dereferenced without a check.
float value (KnurlProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

void set (KnurlProcessor& p, const char* id, float v)
{
    // The id must name a parameter in the layout, because the pointer is used without a check.
    auto* param = p.parameters.getParameter (id);
    // Converts the plain value to 0..1 through the parameter's own range, then sets it the way a
    // host or user would, so listeners are notified.
    param->setValueNotifyingHost (param->convertTo0to1 (v));
}

/** Everything a host hears from the processor, in order. */
struct HostLog : juce::AudioProcessorListener
{
    // Registers in the constructor and unregisters in the destructor, so the log listens only
    // while it is in scope.
    explicit HostLog (KnurlProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    // Only the event kind and the parameter ID are kept, not the value, so the log compares the
    // order of changes and which parameters they touch.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("set", index); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end", index); }
    // Processor-wide change notices are ignored, so the log holds parameter events only.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void add (const char* what, int index)
    {
        // Turns the callback's index into an ID through getParameters(); every parameter must be a
        // RangedAudioParameter or p is null.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        events.add (juce::String (what) + " " + p->getParameterID());
    }

    KnurlProcessor& processor;
    juce::StringArray events;
};

/** The value the processor should hold for each parameter after applying the record. */
std::map<juce::String, float> expectedValues (const knurl::FactoryPreset& p)
{
    // Integer fields become floats, and booleans become 1 or 0; the "presence" parameter is driven
    // by the record's air flag.
    std::map<juce::String, float> v {
        { "mode", (float) p.mode },
        { "algorithm", (float) p.algorithm },
        { "mix", p.mix },
        { "detectLow", p.detectLow },
        { "detectHigh", p.detectHigh },
        { "autoGain", p.autoGain ? 1.0f : 0.0f },
        { "gain", p.gain },
        { "presence", p.air ? 1.0f : 0.0f },
        { "softClip", p.softClip ? 1.0f : 0.0f },
        { "attackTime", p.attackTime },
        { "sustainTime", p.sustainTime },
    };
    // kModeIds[mode] holds the tab's three IDs in the order attack, sustain, mojo. Only the
    // preset's own tab is filled in; for mode 2 these are the bus IDs, as the gesture log further
    // down shows.
    v[knurl::kModeIds[p.mode][0]] = p.attack;
    v[knurl::kModeIds[p.mode][1]] = p.sustain;
    v[knurl::kModeIds[p.mode][2]] = p.mojo;
    return v;
}
} // namespace

// Every entry must have a unique ASCII name, a mode and algorithm in 0..2, a valid category, a
// description ending in a full stop, auto gain on, and both times at 100.
TEST (FactoryPresets, CatalogueIsConsistent)
{
    std::set<std::string> names;
    for (int i = 0; i < knurl::kNumPresets; ++i)
    {
        const auto& p = knurl::kPresets[i];
        EXPECT_TRUE (names.insert (p.name).second) << "duplicate name " << p.name;
        for (const char* c = p.name; *c != 0; ++c)
            EXPECT_LT ((unsigned char) *c, 128) << p.name;
        EXPECT_TRUE (p.mode >= 0 && p.mode <= 2) << p.name;
        EXPECT_TRUE (p.algorithm >= 0 && p.algorithm <= 2) << p.name;
        EXPECT_TRUE (p.category >= 0 && p.category < knurl::kNumCategories) << p.name;
        EXPECT_NE (p.tags, 0u) << p.name;
        // Tags form a bit mask: shifting right by kNumTags leaves zero only if no bit at or above
        // kNumTags is set, and the line above requires at least one bit.
        EXPECT_EQ (p.tags >> knurl::kNumTags, 0u) << p.name;
        EXPECT_TRUE (juce::String (p.description).endsWithChar ('.')) << p.name;
        EXPECT_TRUE (p.autoGain) << p.name;
        EXPECT_EQ (p.attackTime, 100.0f);
        EXPECT_EQ (p.sustainTime, 100.0f);
    }

    // Each tab's start preset is that tab's, with the tab's parameter defaults.
    for (int tab = 0; tab < 3; ++tab)
    {
        // A tab's start preset must belong to that tab and carry kModeDefaults, so the tab's
        // parameter defaults and its start preset agree.
        const auto& start = knurl::kPresets[knurl::kTabStartPreset[tab]];
        EXPECT_EQ (start.mode, tab);
        EXPECT_EQ (start.attack, knurl::kModeDefaults[tab][0]);
        EXPECT_EQ (start.sustain, knurl::kModeDefaults[tab][1]);
        EXPECT_EQ (start.mojo, knurl::kModeDefaults[tab][2]);
    }
    // Indices 0, 20 and 73 are the tab start presets that a new processor reports; the other tests
    // rely on these positions.
    EXPECT_STREQ (knurl::kPresets[0].name, "Kick Punch");
    EXPECT_STREQ (knurl::kPresets[20].name, "Snare Crack");
    EXPECT_STREQ (knurl::kPresets[73].name, "Gentle Bus Shape");

    EXPECT_STREQ (knurl::kCategoryNames[1], "808 & BASS");
    EXPECT_STREQ (knurl::kCategoryNames[11], "CREATIVE");
    EXPECT_STREQ (knurl::kTagNames[0], "punch");
    EXPECT_STREQ (knurl::kTagNames[12], "creative");
}

TEST (FactoryPresets, RowsCarryTheirOwnValues)
{
    // One row for each kind of value that departs from the common ones.
    struct Row
    {
        int index;
        const char* name;
        int mode, algorithm;
        float attack, sustain, mojo, mix, low, high, gain;
        bool air, clip;
        int category;
        std::uint32_t tags;
    };
    // Tags are bit masks: 0x201 sets bits 0 and 9, and bit 0 is "punch" according to kTagNames.
    const Row rows[] = {
        { 3, "Hard Kick Attack", 0, 0, 82, -13, 58, 100, 20, 20000, 1, false, true, 0, 0x201 },
        { 14, "Trap 808 Knock", 0, 0, 92, 0, 50, 100, 900, 20000, 2, false, true, 1, 0x280 },
        { 19, "Bass Pluck", 0, 1, 72, -8, 50, 100, 400, 6000, 0, false, false, 1, 0x81 },
        { 28, "Snare Forward", 1, 1, 58, 12, 56, 100, 20, 20000, 0, true, false, 2, 0x1 },
        { 45, "Tom Stick", 1, 1, 68, -6, 50, 100, 700, 20000, 0, false, false, 5, 0x81 },
        { 49, "Conga Body", 0, 1, 6, 46, 40, 100, 20, 20000, 0, false, false, 6, 0x18 },
        { 55, "Softer Loop", 2, 1, -46, 6, 48, 100, 20, 20000, -0.5f, false, false, 7, 0x4 },
        { 59, "Bring Out Snare", 2, 1, 40, -3, 50, 100, 180, 6000, 0, false, false, 7, 0x1 },
        { 73, "Gentle Bus Shape", 2, 1, 34, -14, 52, 60, 20, 20000, 0, false, false, 8, 0x900 },
        { 89, "Parallel Room Slam", 2, 0, 72, 31, 54, 30, 20, 20000, 0.5f, false, true, 9, 0xa20 },
        { 93, "Ghost Notes Up", 2, 1, -22, 30, 50, 100, 20, 20000, 0, false, false, 10, 0x110 },
        { 99, "Lo-Fi Smash", 2, 0, 77, 38, 58, 100, 20, 20000, 1, false, true, 11, 0x1200 },
    };
    for (const auto& r : rows)
    {
        const auto& p = knurl::kPresets[r.index];
        // Puts the row's name into every failure message inside the loop.
        SCOPED_TRACE (r.name);
        EXPECT_STREQ (p.name, r.name);
        EXPECT_EQ (p.mode, r.mode);
        EXPECT_EQ (p.algorithm, r.algorithm);
        EXPECT_EQ (p.attack, r.attack);
        EXPECT_EQ (p.sustain, r.sustain);
        EXPECT_EQ (p.mojo, r.mojo);
        EXPECT_EQ (p.mix, r.mix);
        EXPECT_EQ (p.detectLow, r.low);
        EXPECT_EQ (p.detectHigh, r.high);
        EXPECT_EQ (p.gain, r.gain);
        EXPECT_EQ (p.air, r.air);
        EXPECT_EQ (p.softClip, r.clip);
        EXPECT_EQ (p.category, r.category);
        EXPECT_EQ (p.tags, r.tags);
    }
    EXPECT_STREQ (knurl::kPresets[93].description, "Softens the loud hand so the quiet one comes back into a funk take.");
}

TEST (FactoryPresets, NewProcessorStartsOnTheFirstBusPreset)
{
    KnurlProcessor p;
    EXPECT_EQ (p.tabPreset[0], 0);
    EXPECT_EQ (p.tabPreset[1], 20);
    EXPECT_EQ (p.tabPreset[2], 73);
    EXPECT_EQ (p.presetNameFor (p.tabPreset[2]), "Gentle Bus Shape");

    // The layout's defaults except what preset 73 changes.
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto id = ranged->getParameterID();
        // The three exceptions are the places where preset 73, the bus start preset, departs from
        // the layout's defaults; every other parameter must equal its range default converted to
        // plain units.
        const float expected = id == "mix" ? 60.0f : id == "autoGain" ? 1.0f
                                                 : id == "softClip"   ? 0.0f
                                                                      : ranged->convertFrom0to1 (ranged->getDefaultValue());
        EXPECT_NEAR (value (p, id.toRawUTF8()), expected, 1e-4f) << id;
    }
}

TEST (FactoryPresets, EveryPresetSetsItsTabAndValues)
{
    KnurlProcessor p;
    for (int i = 0; i < knurl::kNumPresets; ++i)
    {
        const auto& preset = knurl::kPresets[i];
        // Applying a preset records its index under its tab. The tolerance scales with the value:
        // for detectHigh 20000 it is 0.001 + 0.2 = 0.201, which covers the 0..1 round trip.
        p.applyPreset (i);
        EXPECT_EQ (p.tabPreset[preset.mode], i);
        for (const auto& [id, expected] : expectedValues (preset))
            EXPECT_NEAR (value (p, id.toRawUTF8()), expected, 1e-3f + std::abs (expected) * 1e-5f) << preset.name << ": " << id;
    }
}

TEST (FactoryPresets, ApplyingTouchesOnlyThePresetsTab)
{
    KnurlProcessor p;
    // Sets values on another tab's parameters and on global parameters; applying a kick preset
    // must leave all of them as they are.
    set (p, "busAttack", 12.0f);
    set (p, "snareAttack", -30.0f);
    set (p, "stereo", 2.0f);
    set (p, "sidechain", 1.0f);
    set (p, "bypass", 1.0f);

    // Switches mode to the kick tab and rewrites only that tab's three values and tabPreset[0];
    // the other tabs keep their remembered presets.
    p.applyPreset (42); // "Tom Punch", a Kick-tab preset, while the Bus tab shows
    EXPECT_EQ (value (p, "mode"), 0.0f);
    EXPECT_EQ (value (p, "kickAttack"), 50.0f);
    EXPECT_EQ (value (p, "kickSustain"), -11.0f);
    EXPECT_EQ (value (p, "kickMojo"), 42.0f);
    EXPECT_EQ (value (p, "busAttack"), 12.0f);
    EXPECT_EQ (value (p, "snareAttack"), -30.0f);
    EXPECT_EQ (value (p, "stereo"), 2.0f);
    EXPECT_EQ (value (p, "sidechain"), 1.0f);
    EXPECT_EQ (value (p, "bypass"), 1.0f);
    EXPECT_EQ (p.tabPreset[0], 42);
    EXPECT_EQ (p.tabPreset[1], 20);
    EXPECT_EQ (p.tabPreset[2], 73);
}

TEST (FactoryPresets, EachChangeIsItsOwnGestureAndRepeatsAreSilent)
{
    KnurlProcessor p;
    HostLog log (p);
    // The expected log has one begin/set/end triple for each parameter whose value changes, in
    // this order; parameters that already match the current state produce no events.
    p.applyPreset (99); // "Lo-Fi Smash": differs from 73 in algorithm, attack, sustain, mojo, mix, gain and clip
    const juce::StringArray expected { "begin mix", "set mix", "end mix", "begin algorithm", "set algorithm",
                                       "end algorithm", "begin busAttack", "set busAttack", "end busAttack",
                                       "begin busSustain", "set busSustain", "end busSustain", "begin busMojo",
                                       "set busMojo", "end busMojo", "begin gain", "set gain", "end gain",
                                       "begin softClip", "set softClip", "end softClip" };
    EXPECT_EQ (log.events.joinIntoString (", "), expected.joinIntoString (", "));

    log.events.clear();
    // Applying the same preset again changes no value, so the host hears nothing.
    p.applyPreset (99);
    EXPECT_TRUE (log.events.isEmpty()) << log.events.joinIntoString (", ");
}

TEST (FactoryPresets, MixLockKeepsMixAutoGainAndGain)
{
    KnurlProcessor p;
    set (p, "mix", 80.0f);
    set (p, "autoGain", 0.0f);
    set (p, "gain", -3.0f);
    // The lock lives in uiState as a property, and mixGainLocked reads it from there.
    p.uiState.setProperty ("lockMixGain", true, nullptr);
    ASSERT_TRUE (p.mixGainLocked());

    // With the lock on, mix, auto gain and gain keep the user's values while the rest of the
    // preset still applies; once the lock is cleared, the same preset sets those three too.
    p.applyPreset (77); // "Parallel Slam": mix 35, gain +0.5, auto gain on, clip on
    EXPECT_EQ (value (p, "mix"), 80.0f);
    EXPECT_EQ (value (p, "autoGain"), 0.0f);
    EXPECT_EQ (value (p, "gain"), -3.0f);
    EXPECT_EQ (value (p, "algorithm"), 0.0f);
    EXPECT_EQ (value (p, "busAttack"), 77.0f);
    EXPECT_EQ (value (p, "softClip"), 1.0f);

    p.uiState.setProperty ("lockMixGain", false, nullptr);
    p.applyPreset (77);
    EXPECT_EQ (value (p, "mix"), 35.0f);
    EXPECT_NEAR (value (p, "gain"), 0.5f, 1e-5f);
    EXPECT_EQ (value (p, "autoGain"), 1.0f);
}

TEST (FactoryPresets, IndicesOutsideTheCatalogue)
{
    KnurlProcessor p;
    // Indices below the catalogue clamp to the first preset, and indices just past it clamp to the
    // last. From 1000 upward there is no clamping, and with no user preset at that index the name
    // is a fixed placeholder text.
    EXPECT_EQ (p.presetNameFor (150), "Lo-Fi Smash");
    EXPECT_EQ (p.presetNameFor (-3), "Kick Punch");
    EXPECT_EQ (p.presetNameFor (1000), juce::String::fromUTF8 ("\xe2\x80\x94"));

    // The values come from the clamped preset, but the tab stores the index exactly as it was
    // passed.
    p.applyPreset (150); // the nearest end: "Lo-Fi Smash", stored as passed
    EXPECT_EQ (p.tabPreset[2], 150);
    EXPECT_EQ (value (p, "busAttack"), 77.0f);

    // The whole state is serialised to XML as a snapshot, so any change anywhere would show up in
    // the comparison.
    const auto before = p.stateTree (true).toXmlString();
    // An index at 1000 plus the number of user presets addresses no user preset, so the state must
    // stay exactly as it was.
    p.applyPreset (1000 + p.userPresets.presets.size()); // no user preset there
    EXPECT_EQ (p.stateTree (true).toXmlString(), before);
}
