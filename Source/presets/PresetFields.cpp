/*
 * Reads and writes a sound's values through the rows of kPresetFields, so comparing two sounds and
 * capturing the parameters' current sound both walk the same table.
 */
#include "presets/PresetFields.h"

namespace knurl
{
float PresetField::valueIn (const PresetSound& sound) const noexcept
{
    if (choice != nullptr)
        return (float) (sound.*choice);
    if (number != nullptr)
        return sound.*number;
    return sound.*flag ? 1.0f : 0.0f;
}

void PresetField::setFrom (PresetSound& sound, float value) const noexcept
{
    // A choice is rounded to the nearest index and clamped to low…high; for example, 2.6 with a
    // range of 0…2 gives 2. A number is stored as given.
    if (choice != nullptr)
        sound.*choice = juce::jlimit ((int) low, (int) high, juce::roundToInt (value));
    else if (number != nullptr)
        sound.*number = value;
    else
        sound.*flag = isOn (value);
}

bool sameSound (const PresetSound& a, const PresetSound& b) noexcept
{
    // Values are compared in parameter units, so numbers must match exactly.
    for (const auto& f : kPresetFields)
        if (f.valueIn (a) != f.valueIn (b))
            return false;
    return true;
}

PresetSound soundFromParameters (const juce::AudioProcessorValueTreeState& parameters, int tab)
{
    PresetSound sound;
    for (const auto& f : kPresetFields)
        if (auto* p = parameters.getParameter (f.parameterFor (tab)))
            f.setFrom (sound, p->convertFrom0to1 (p->getValue()));
    return sound;
}
} // namespace knurl
