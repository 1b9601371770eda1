// Presets as the processor applies, names, deletes and stores them.
#include "processor/PluginProcessor.h"

#include "processor/XmlText.h"

#include <cmath>

namespace
{
juce::String emDash() { return juce::String::fromUTF8 ("\xe2\x80\x94"); }
} // namespace

bool KnurlProcessor::mixGainLocked() const
{
    // A restored session brings the flag back as text; read it as the framework would
    // ("true", "yes" or a non-zero number), without its integer overflow.
    const auto& flag = uiState.getProperty ("lockMixGain", false);
    if (! flag.isString())
        return (bool) flag;
    const auto text = flag.toString().trim();
    return knurl::integerValue (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}

juce::String KnurlProcessor::presetNameFor (int index) const
{
    if (index < knurl::kUserPresetBase)
        return knurl::kPresets[juce::jlimit (0, knurl::kNumPresets - 1, index)].name;
    const int position = index - knurl::kUserPresetBase;
    return juce::isPositiveAndBelow (position, userPresets.presets.size()) ? userPresets.presets.getReference (position).name
                                                                           : emDash();
}

void KnurlProcessor::setForPreset (const char* paramId, float value)
{
    auto* param = parameters.getParameter (paramId);
    const float normalised = param->convertTo0to1 (value);
    if (std::abs (normalised - param->getValue()) <= 0.0000001f)
        return;
    param->beginChangeGesture();
    param->setValueNotifyingHost (normalised);
    param->endChangeGesture();
}

void KnurlProcessor::applyPreset (int index)
{
    knurl::UserPreset record;
    if (index < knurl::kUserPresetBase)
        record = knurl::UserPreset::from (knurl::kPresets[juce::jlimit (0, knurl::kNumPresets - 1, index)]);
    else if (const int position = index - knurl::kUserPresetBase; juce::isPositiveAndBelow (position, userPresets.presets.size()))
        record = userPresets.presets.getReference (position);
    else
        return;

    const int tab = juce::jlimit (0, 2, record.mode);
    tabPreset[tab] = index;

    // The preset's tab becomes the one shown and processed; the other tabs' controls stay.
    if (tab != knurl::choiceIndex (raw.mode->load(), 3))
        setForPreset (knurl::id::mode, (float) tab);

    const bool locked = mixGainLocked();
    for (const auto row : knurl::kPresetApplyOrder)
        if (const auto& field = knurl::kPresetFields[row]; ! (locked && field.keptByMixLock))
            setForPreset (field.parameterFor (tab), field.valueIn (record));
}

bool KnurlProcessor::deleteUserPreset (int index)
{
    auto& store = userPresets;
    const int position = index - knurl::kUserPresetBase;
    if (! juce::isPositiveAndBelow (position, store.presets.size()))
        return true;

    return changeUserPresets ([&store, position] {
        store.favourites.removeString (knurl::UserPresets::keyForUser (store.presets.getReference (position)));
        store.presets.remove (position);
        return store.save();
    });
}

bool KnurlProcessor::saveUserPresets()
{
    return changeUserPresets ([this] { return userPresets.save(); });
}

void KnurlProcessor::reloadUserPresets()
{
    changeUserPresets ([this] {
        userPresets.reload();
        return true;
    });
}

const knurl::UserPreset* KnurlProcessor::shownUserPreset (int tab) const
{
    const int j = tabPreset[tab] - knurl::kUserPresetBase;
    return juce::isPositiveAndBelow (j, userPresets.presets.size()) ? &userPresets.presets.getReference (j) : nullptr;
}

bool KnurlProcessor::changeUserPresets (const std::function<bool()>& change)
{
    // A change can move every position (a save or a reload merges what other instances wrote):
    // each tab's user preset is remembered by name and found again afterwards.
    juce::String shown[3];
    bool showsUserPreset[3] {};
    for (int tab = 0; tab < 3; ++tab)
    {
        showsUserPreset[tab] = tabPreset[tab] >= knurl::kUserPresetBase;
        if (const auto* preset = shownUserPreset (tab))
            shown[tab] = preset->name;
    }

    const bool result = change();

    for (int tab = 0; tab < 3; ++tab)
        if (showsUserPreset[tab])
        {
            const int j = shown[tab].isEmpty() ? -1 : userPresets.find (tab, shown[tab]);
            tabPreset[tab] = j >= 0 ? knurl::kUserPresetBase + j : knurl::kTabStartPreset[tab];
        }
    return result;
}
