#pragma once

#include "processor/Choices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace knurl
{
/** Permanent parameter IDs: the vocabulary of saved states, presets and the editor. */
namespace id
{
    inline constexpr const char* bypass = "bypass";
    inline constexpr const char* mode = "mode";
    inline constexpr const char* algorithm = "algorithm";
    inline constexpr const char* gain = "gain";
    inline constexpr const char* presence = "presence"; // shown as "Air"
    inline constexpr const char* softClip = "softClip";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* autoGain = "autoGain";
    inline constexpr const char* detectLow = "detectLow";
    inline constexpr const char* detectHigh = "detectHigh";
    inline constexpr const char* attackTime = "attackTime";
    inline constexpr const char* sustainTime = "sustainTime";
    inline constexpr const char* sidechain = "sidechain";
    inline constexpr const char* stereo = "stereo";
} // namespace id

/** Per-tab IDs: row = tab, column = Attack, Sustain, Mojo. */
inline constexpr const char* kModeIds[3][3] = {
    { "kickAttack", "kickSustain", "kickMojo" },
    { "snareAttack", "snareSustain", "snareMojo" },
    { "busAttack", "busSustain", "busMojo" },
};
inline constexpr float kModeDefaults[3][3] = { { 55.0f, -8.0f, 55.0f }, { 52.0f, -7.0f, 52.0f }, { 34.0f, -14.0f, 52.0f } };
inline constexpr const char* kMojoNames[3] = { "Tightness", "Body", "Presence" };
inline constexpr const char* kTabNames[3] = { "Kick", "Snare", "Bus" };

/** The 23 parameters, in the host's order. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

/** start × (end / start)^v, in single precision, with no snapping. */
juce::NormalisableRange<float> logRange (float start, float end);

/** A choice parameter's raw value as a list index: rounded, then clamped. */
inline int choiceIndex (float raw, int count) { return juce::jlimit (0, count - 1, juce::roundToInt (raw)); }
inline bool isOn (float raw) { return raw >= 0.5f; }
} // namespace knurl
