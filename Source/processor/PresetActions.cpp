// Presets as the processor applies, names, deletes and stores them.
#include "processor/PluginProcessor.h"

#include "processor/XmlText.h"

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

    juce::String shown[3];
    userPresetsShown (shown);
    store.favourites.removeString (knurl::UserPresets::keyForUser (store.presets.getReference (position)));
    store.presets.remove (position);
    const bool saved = store.save();
    findUserPresetsAgain (shown);
    return saved;
}

bool KnurlProcessor::saveUserPresets()
{
    // Saving merges what other instances wrote, which can move every position.
    juce::String shown[3];
    userPresetsShown (shown);
    const bool saved = userPresets.save();
    findUserPresetsAgain (shown);
    return saved;
}

void KnurlProcessor::reloadUserPresets()
{
    juce::String shown[3];
    userPresetsShown (shown);
    userPresets.reload();
    findUserPresetsAgain (shown);
}

void KnurlProcessor::userPresetsShown (juce::String (&shown)[3]) const
{
    for (int tab = 0; tab < 3; ++tab)
        if (const int j = tabPreset[tab] - knurl::kUserPresetBase; juce::isPositiveAndBelow (j, userPresets.presets.size()))
            shown[tab] = userPresets.presets.getReference (j).name;
}

void KnurlProcessor::findUserPresetsAgain (const juce::String (&shown)[3])
{
    for (int tab = 0; tab < 3; ++tab)
        if (shown[tab].isNotEmpty())
        {
            const int j = userPresets.find (tab, shown[tab]);
            tabPreset[tab] = j >= 0 ? knurl::kUserPresetBase + j : knurl::kTabStartPreset[tab];
        }
}

// Rendered at the rate the chain runs at; before any preparation that is the chain's 48 kHz default.
