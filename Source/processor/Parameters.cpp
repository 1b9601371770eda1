/*
 * Builds the plug-in's parameter layout from three small helpers that wrap the framework's float,
 * choice and bool parameters, each at ID version 1, with float values shown through a text
 * function from ValueText. The layout adds bypass, mode and algorithm first, then one Attack,
 * Sustain and Mojo row per tab from the kModeIds, kModeDefaults and kMojoNames tables, then the
 * shared controls. The order of the add calls is the host's parameter order. logRange gives the
 * frequency and time controls an exponential mapping.
 */
#include "processor/Parameters.h"

#include "processor/ValueText.h"

#include <cmath>

namespace knurl
{
namespace
{
    using Text = juce::String (*) (float);

    // The text function is captured by value; the maximum-length argument the framework passes to
    // the lambda is ignored.
    std::unique_ptr<juce::AudioParameterFloat> floatParam (const juce::String& paramId, const juce::String& name,
                                                           juce::NormalisableRange<float> range, float def, Text text)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { paramId, 1 }, name, range, def,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction ([text] (float v, int) { return text (v); }));
    }

    // step is also the snapping interval, so Attack and Sustain snap to tenths and Mojo to whole
    // numbers.
    std::unique_ptr<juce::AudioParameterFloat> linear (const juce::String& paramId, const juce::String& name,
                                                       float lo, float hi, float step, float def, Text text)
    {
        return floatParam (paramId, name, { lo, hi, step }, def, text);
    }

    std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& paramId, const juce::String& name,
                                                        juce::StringArray items, int def)
    {
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { paramId, 1 }, name, items, def);
    }

    std::unique_ptr<juce::AudioParameterBool> toggle (const juce::String& paramId, const juce::String& name, bool def)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { paramId, 1 }, name, def);
    }
} // namespace

// Maps normalised v to lo·(hi/lo)^v and back by the logarithm, so start must be above zero;
// logRange (20, 2000) at v = 0.5 gives 20·100^0.5 = 200 Hz. The third function returns x
// unchanged, so values never snap.
juce::NormalisableRange<float> logRange (float start, float end)
{
    return { start, end,
             [] (float lo, float hi, float v) { return lo * std::pow (hi / lo, v); },
             [] (float lo, float hi, float x) { return std::log (x / lo) / std::log (hi / lo); },
             [] (float, float, float x) { return x; } };
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (toggle (id::bypass, "Bypass", false));
    // Default index 2 is Bus, the same tab the processor applies its start preset for.
    layout.add (choice (id::mode, "Mode", { "Kick", "Snare", "Bus" }, 2));
    layout.add (choice (id::algorithm, "Algorithm", { "Classic", "Natural", "Smooth" }, 1));

    // tab picks a row of each per-tab table, and its name prefixes the parameter names, giving for
    // example "Kick Mojo (Tightness)".
    for (int tab = 0; tab < 3; ++tab)
    {
        const juce::String tabName = kTabNames[tab];
        layout.add (linear (kModeIds[tab][0], tabName + " Attack", -100.0f, 100.0f, 0.1f, kModeDefaults[tab][0], text::signedTenths));
        layout.add (linear (kModeIds[tab][1], tabName + " Sustain", -100.0f, 100.0f, 0.1f, kModeDefaults[tab][1], text::signedTenths));
        layout.add (linear (kModeIds[tab][2], tabName + " Mojo (" + kMojoNames[tab] + ")", 0.0f, 100.0f, 1.0f, kModeDefaults[tab][2], text::integer));
    }

    layout.add (linear (id::gain, "Gain", -12.0f, 12.0f, 0.1f, 0.0f, text::signedDecibels));
    layout.add (toggle (id::presence, "Air", false));
    layout.add (toggle (id::softClip, "Soft Clip", true));
    layout.add (linear (id::mix, "Mix", 0.0f, 100.0f, 1.0f, 100.0f, text::integerPercent));
    layout.add (toggle (id::autoGain, "Auto Gain", false));
    layout.add (floatParam (id::detectLow, "Detect Low", logRange (20.0f, 2000.0f), 20.0f, text::frequency));
    layout.add (floatParam (id::detectHigh, "Detect High", logRange (1000.0f, 20000.0f), 20000.0f, text::frequency));
    // Both times span 25 to 400 and default to 100, which sits at the middle of the knob:
    // 25·(400/25)^0.5 = 25·4 = 100.
    layout.add (floatParam (id::attackTime, "Attack Time", logRange (25.0f, 400.0f), 100.0f, text::integerPercent));
    layout.add (floatParam (id::sustainTime, "Sustain Time", logRange (25.0f, 400.0f), 100.0f, text::integerPercent));
    layout.add (toggle (id::sidechain, "External Key", false));
    layout.add (choice (id::stereo, "Stereo Mode", { "Stereo", "Mid", "Side", "Dual" }, 0));

    return layout;
}
} // namespace knurl
