#pragma once

// What must hold after the product read outside data, shared by the fuzz targets and the
// tests that replay their regression inputs. Each check returns what is wrong, or nothing.

#include "processor/PluginProcessor.h"
#include "presets/UserPresets.h"
#include "processor/XmlText.h"

#include <cmath>
#include <unordered_set>

namespace knurl::fuzz
{
/** The store the state target restores against: a user preset on each tab, so that a
    state naming one ("kickOwn" = 1) finds it. */
inline bool writeOnePresetPerTab()
{
    juce::Array<knurl::UserPreset> presets;
    for (int tab = 0; tab < 3; ++tab)
    {
        auto preset = knurl::UserPreset::from (knurl::kPresets[knurl::kTabStartPreset[tab]]);
        preset.name = juce::String ("Mine ") + knurl::kTabNames[tab];
        presets.add (preset);
    }
    return knurl::UserPresets::writeFile (knurl::UserPresets::file(), presets, { "U:2:Mine Bus" });
}

/** Every parameter finite and inside its range, as the host sees it and as the audio thread reads it. */
inline juce::String parameterProblem (KnurlProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            return "a parameter without a range";
        const auto id = ranged->getParameterID();
        const float normalised = ranged->getValue();
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return id + " normalised " + juce::String (normalised);
        const float raw = p.parameters.getRawParameterValue (id)->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (raw) || raw < range.start || raw > range.end)
            return id + " raw " + juce::String (raw);
    }
    return {};
}

/** Each tab shows a preset of its own tab that exists. */
inline juce::String tabPresetProblem (const KnurlProcessor& p)
{
    for (int tab = 0; tab < 3; ++tab)
    {
        const int index = p.tabPreset[tab];
        const int position = index - knurl::kUserPresetBase;
        const bool factory = index >= 0 && index < knurl::kNumPresets && knurl::kPresets[index].mode == tab;
        const bool user = juce::isPositiveAndBelow (position, p.userPresets.presets.size())
                          && p.userPresets.presets.getReference (position).mode == tab;
        if (! factory && ! user)
            return "tab " + juce::String (tab) + " shows preset " + juce::String (index);
    }
    return {};
}

/** What the processor saves restores to exactly itself. */
inline juce::String saveRestoreProblem (KnurlProcessor& p)
{
    juce::MemoryBlock saved, again;
    p.getStateInformation (saved);
    if (saved.getSize() <= 8)
        return "nothing saved";
    const auto text = [] (const juce::MemoryBlock& blob) { return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9); };
    // A restore that refused the saved state would leave it unchanged too.
    if (knurl::parseXml (knurl::textFromUtf8 (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9)) == nullptr)
        return "the saved state does not read back:\n" + text (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.getStateInformation (again);
    if (saved == again)
        return {};
    return "saved:\n" + text (saved) + "\nrestored and saved again:\n" + text (again);
}

/** All of the above, after a state was restored. */
inline juce::String stateProblem (KnurlProcessor& p)
{
    p.mixGainLocked(); // read from the restored editor settings by every preset change
    for (const auto& problem : { parameterProblem (p), tabPresetProblem (p), saveRestoreProblem (p), parameterProblem (p) })
        if (problem.isNotEmpty())
            return problem;
    return {};
}

inline juce::String describe (const knurl::UserPreset& p)
{
    return "preset \"" + p.name + "\" of tab " + juce::String (p.mode);
}

/** The store's rules: at most 16 per tab, clean names unique in their tab, values inside their ranges. */
inline juce::String presetsProblem (const juce::Array<knurl::UserPreset>& presets)
{
    int perTab[3] {};
    for (int i = 0; i < presets.size(); ++i)
    {
        const auto& p = presets.getReference (i);
        if (p.mode < 0 || p.mode > 2)
            return describe (p);
        if (++perTab[p.mode] > knurl::UserPresets::kMaxPerTab)
            return describe (p) + ": more than 16 in its tab";
        if (p.name.isEmpty() || p.name != knurl::UserPresets::cleanName (p.name, {}))
            return describe (p) + ": name not clean";
        for (int j = 0; j < i; ++j)
            if (presets.getReference (j).mode == p.mode && presets.getReference (j).name == p.name)
                return describe (p) + ": twice in its tab";
        if (p.algorithm < 0 || p.algorithm > 2)
            return describe (p) + ": algorithm " + juce::String (p.algorithm);
        const struct
        {
            const char* field;
            float value, low, high;
        } values[] = { { "attack", p.attack, -100.0f, 100.0f }, { "sustain", p.sustain, -100.0f, 100.0f }, { "mojo", p.mojo, 0.0f, 100.0f }, { "mix", p.mix, 0.0f, 100.0f }, { "detectLow", p.detectLow, 20.0f, 2000.0f }, { "detectHigh", p.detectHigh, 1000.0f, 20000.0f }, { "gain", p.gain, -12.0f, 12.0f }, { "attackTime", p.attackTime, 25.0f, 400.0f }, { "sustainTime", p.sustainTime, 25.0f, 400.0f } };
        for (const auto& v : values)
            if (! std::isfinite (v.value) || v.value < v.low || v.value > v.high)
                return describe (p) + ": " + v.field + " = " + juce::String (v.value);
    }
    return {};
}

inline juce::String favouritesProblem (const juce::StringArray& keys)
{
    std::unordered_set<juce::String> seen;
    for (const auto& key : keys)
    {
        if (key.isEmpty() || key.length() > 79)
            return "favourite \"" + key + "\"";
        if (! seen.insert (key).second)
            return "favourite twice: " + key;
    }
    return {};
}

inline bool same (const knurl::UserPreset& a, const knurl::UserPreset& b)
{
    return a.name == b.name && a.mode == b.mode && a.algorithm == b.algorithm && a.attack == b.attack && a.sustain == b.sustain
           && a.mojo == b.mojo && a.mix == b.mix && a.detectLow == b.detectLow && a.detectHigh == b.detectHigh
           && a.autoGain == b.autoGain && a.gain == b.gain && a.air == b.air && a.softClip == b.softClip
           && a.attackTime == b.attackTime && a.sustainTime == b.sustainTime;
}

/** Writing a store and reading the file back gives the same store. */
inline juce::String writeReadProblem (const knurl::UserPresets& store, const juce::File& scratch)
{
    if (! knurl::UserPresets::writeFile (scratch, store.presets, store.favourites))
        return "could not write " + scratch.getFullPathName();
    juce::Array<knurl::UserPreset> presets;
    juce::StringArray favourites;
    if (! knurl::UserPresets::readFile (scratch, presets, &favourites))
        return "its own file is unreadable:\n" + scratch.loadFileAsString();
    if (presets.size() != store.presets.size())
        return "presets lost in the written file";
    for (int i = 0; i < presets.size(); ++i)
        if (! same (presets.getReference (i), store.presets.getReference (i)))
            return describe (store.presets.getReference (i)) + " changed by writing and reading";
    if (favourites != store.favourites)
        return "favourites changed by writing and reading";
    return {};
}

/** Reading a file into a list that already holds 15 Bus presets never goes past 16 and changes none of them. */
inline juce::String appendProblem (const juce::File& file)
{
    juce::Array<knurl::UserPreset> presets;
    for (int i = 1; i <= 15; ++i)
    {
        knurl::UserPreset p;
        p.name = "Bus " + juce::String (i);
        presets.add (p);
    }
    const auto before = presets;
    knurl::UserPresets::readFile (file, presets, nullptr);
    if (const auto problem = presetsProblem (presets); problem.isNotEmpty())
        return problem;
    for (int i = 0; i < before.size(); ++i)
        if (! same (presets.getReference (i), before.getReference (i)))
            return "a preset already held was changed";
    return {};
}

/** All of the above, for the store file() holds. */
inline juce::String storeFileProblem()
{
    knurl::UserPresets store;
    store.load();
    for (const auto& problem : { presetsProblem (store.presets), favouritesProblem (store.favourites),
                                 writeReadProblem (store, knurl::UserPresets::file().getSiblingFile ("written-back.xml")),
                                 appendProblem (knurl::UserPresets::file()) })
        if (problem.isNotEmpty())
            return problem;
    return {};
}
} // namespace knurl::fuzz
