/*
 * Checks the parameter list a host sees and how each value reads as text. A processor is built,
 * and each parameter's ID, name, default text and version hint are compared with a table in host
 * order. The text formatters are tested on their own and then through the parameters, where a
 * plain value goes to the host's 0..1 scale and back. Logarithmic ranges, choice rounding and
 * switch thresholds get their own checks.
 */
#include "processor/Parameters.h"
#include "processor/ValueText.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row of the expected layout; defaultText is what getText returns at the parameter's default
// value.
struct Expected
{
    const char* id;
    const char* name;
    const char* defaultText;
};

// The host's parameter list, in order.
const Expected kLayout[] = {
    { "bypass", "Bypass", "Off" },
    { "mode", "Mode", "Bus" },
    { "algorithm", "Algorithm", "Natural" },
    { "kickAttack", "Kick Attack", "+55" },
    { "kickSustain", "Kick Sustain", "-8" },
    { "kickMojo", "Kick Mojo (Tightness)", "55" },
    { "snareAttack", "Snare Attack", "+52" },
    { "snareSustain", "Snare Sustain", "-7" },
    { "snareMojo", "Snare Mojo (Body)", "52" },
    { "busAttack", "Bus Attack", "+34" },
    { "busSustain", "Bus Sustain", "-14" },
    { "busMojo", "Bus Mojo (Presence)", "52" },
    { "gain", "Gain", "0.0 dB" },
    { "presence", "Air", "Off" },
    { "softClip", "Soft Clip", "On" },
    { "mix", "Mix", "100 %" },
    { "autoGain", "Auto Gain", "Off" },
    { "detectLow", "Detect Low", "20 Hz" },
    { "detectHigh", "Detect High", "20.0 kHz" },
    { "attackTime", "Attack Time", "100 %" },
    { "sustainTime", "Sustain Time", "100 %" },
    { "sidechain", "External Key", "Off" },
    { "stereo", "Stereo Mode", "Stereo" },
};

juce::RangedAudioParameter& param (KnurlProcessor& p, const char* id) { return *p.parameters.getParameter (id); }

// getText takes a normalised value, so the plain value goes through convertTo0to1 first; the
// expected text therefore also shows that the range maps the value back unchanged.
juce::String textAt (KnurlProcessor& p, const char* id, float value)
{
    auto& prm = param (p, id);
    return prm.getText (prm.convertTo0to1 (value), 1024);
}
} // namespace

TEST (ParameterLayout, HostSeesTheParametersInOrderWithDefaults)
{
    KnurlProcessor processor;
    const auto& params = processor.getParameters();
    // The loop below compares by index, so the count must be exactly 23 before any row is read,
    // and row i of kLayout must match parameter i.
    ASSERT_EQ (params.size(), 23);
    for (int i = 0; i < 23; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), kLayout[i].id) << i;
        EXPECT_EQ (p->getName (1024), kLayout[i].name) << i;
        // getDefaultValue is already normalised, so it goes straight to getText without
        // conversion.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), kLayout[i].defaultText) << kLayout[i].id;
        EXPECT_EQ (p->getVersionHint(), 1) << kLayout[i].id;
    }
    // The bypass parameter handed to the host must be the first one in the list, the one with ID
    // bypass.
    EXPECT_EQ (processor.getBypassParameter(), params[0]);
}

TEST (ParameterLayout, ValueTexts)
{
    using namespace knurl::text;
    // signedTenths rounds to tenths, drops a trailing .0 and signs only non-zero results: 0.06
    // gives +0.1, 55 gives +55, and both 0.04 and -0.04 give 0 with no sign. signedDecibels keeps
    // one decimal, so -0.04 reads 0.0 dB. integer rounds halves to even: 52.5 gives 52 and 53.5
    // gives 54. frequency picks its unit from the raw value, so 999.6 stays in Hz and reads 1000
    // Hz, while 1000 itself reads 1.0 kHz.
    const struct
    {
        juce::String (*format) (float);
        float value;
        const char* text;
    } cases[] = {
        { signedTenths, 0.04f, "0" },
        { signedTenths, 0.06f, "+0.1" },
        { signedTenths, -100.0f, "-100" },
        { signedTenths, 100.0f, "+100" },
        { signedTenths, -12.5f, "-12.5" },
        { signedTenths, -0.3f, "-0.3" },
        { signedTenths, 12.5f, "+12.5" },
        { signedTenths, 55.0f, "+55" },
        { signedTenths, -0.04f, "0" },
        { signedDecibels, 0.0f, "0.0 dB" },
        { signedDecibels, 1.5f, "+1.5 dB" },
        { signedDecibels, -3.0f, "-3.0 dB" },
        { signedDecibels, -12.0f, "-12.0 dB" },
        { signedDecibels, -0.04f, "0.0 dB" },
        { integer, 55.0f, "55" },
        { integer, 52.5f, "52" },
        { integer, 53.5f, "54" },
        { integerPercent, 37.0f, "37 %" },
        { integerPercent, 100.0f, "100 %" },
        { frequency, 999.6f, "1000 Hz" },
        { frequency, 1000.0f, "1.0 kHz" },
        { frequency, 20.0f, "20 Hz" },
        { frequency, 20000.0f, "20.0 kHz" },
        { frequency, 999.0f, "999 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), c.text) << c.value;

    // The parameters use these formats, through the host's normalised values too.
    KnurlProcessor p;
    EXPECT_EQ (textAt (p, "kickAttack", -12.5f), "-12.5");
    EXPECT_EQ (textAt (p, "gain", 1.5f), "+1.5 dB");
    EXPECT_EQ (textAt (p, "detectHigh", 5000.0f), "5.0 kHz");
    EXPECT_EQ (textAt (p, "attackTime", 50.0f), "50 %");
    auto& attackTime = param (p, "attackTime");
    // 0.5 is the geometric middle of attackTime's 25..400 range: sqrt(25 × 400) = 100, so the
    // host's midpoint reads 100 %.
    EXPECT_EQ (attackTime.getText (0.5f, 1024), "100 %");
}

TEST (ParameterLayout, LogarithmicRangesAreGeometric)
{
    KnurlProcessor p;
    const struct
    {
        const char* id;
        float normalised, value;
    } cases[] = {
        { "attackTime", 0.5f, 100.0f },
        { "attackTime", 0.0f, 25.0f },
        { "attackTime", 1.0f, 400.0f },
        { "sustainTime", 0.5f, 100.0f },
        { "detectLow", 0.5f, 200.0f },
        { "detectHigh", 0.0f, 1000.0f },
        { "detectHigh", 1.0f, 20000.0f },
    };
    for (const auto& c : cases)
    {
        auto& prm = param (p, c.id);
        // The tolerance scales with the value, so 20000 Hz may be off by 0.2 Hz while 25 may be
        // off by only 0.00025.
        EXPECT_NEAR (prm.convertFrom0to1 (c.normalised), c.value, c.value * 1e-5f) << c.id;
        EXPECT_NEAR (prm.convertTo0to1 (c.value), c.normalised, 1e-5f) << c.id;
    }
    // Continuous: no snapping to a grid.
    EXPECT_FLOAT_EQ (param (p, "detectLow").getNormalisableRange().snapToLegalValue (123.456f), 123.456f);
}

TEST (ParameterLayout, ChoicesAndSwitchesReadAsListIndicesAndFlags)
{
    // choiceIndex rounds halves up and clamps into 0..count-1: 1.49 gives 1, 1.5 gives 2, 7 with
    // three choices gives 2, and -1 gives 0.
    EXPECT_EQ (knurl::choiceIndex (1.49f, 3), 1);
    EXPECT_EQ (knurl::choiceIndex (1.5f, 3), 2);
    EXPECT_EQ (knurl::choiceIndex (7.0f, 3), 2);
    EXPECT_EQ (knurl::choiceIndex (-1.0f, 4), 0);
    // A switch reads as on from 0.5 upward.
    EXPECT_TRUE (knurl::isOn (0.5f));
    EXPECT_FALSE (knurl::isOn (0.49f));
}
