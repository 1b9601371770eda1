/*
 * Sets processor parameters from command-line text and lists them. A parameter is found by
 * scanning for a ranged one with the ID. The text is parsed by the parameter's kind, a real-unit
 * value is range-checked, and the value is normalised with convertTo0to1 before
 * setValueNotifyingHost.
 */
#include "ParameterSettings.h"

namespace
{
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& paramId)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == paramId)
            return ranged;
    return nullptr;
}

bool isNumber (const juce::String& text)
{
    // At least one digit is required, so "-" or "." alone is refused.
    return text.isNotEmpty() && text.containsOnly ("0123456789.-+eE") && text.containsAnyOf ("0123456789");
}

// Prints six decimals, then drops trailing zeros and a trailing point: 0.5 gives "0.5" and 20
// gives "20".
juce::String number (float v) { return juce::String (v, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }
} // namespace

juce::String setParameterFromText (juce::AudioProcessor& processor, const juce::String& paramId, const juce::String& text)
{
    auto* param = findParameter (processor, paramId);
    const juce::String prefix = "--set " + paramId + "=" + text + ": ";
    if (param == nullptr)
        return "--set " + paramId + ": no such parameter (see --list-params)";

    float value = 0.0f;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
    {
        // Item names match ignoring case. Otherwise a plain index below the item count is taken:
        // with three items, "2" is accepted and "3" is refused with "0 to 2".
        const int byName = choice->choices.indexOf (text, true);
        if (byName >= 0)
            value = (float) byName;
        else if (text.containsOnly ("0123456789") && text.isNotEmpty() && text.getIntValue() < choice->choices.size())
            value = (float) text.getIntValue();
        else
            return prefix + "expected one of " + choice->choices.joinIntoString (", ") + " or 0 to "
                   + juce::String (choice->choices.size() - 1);
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
    {
        const auto t = text.toLowerCase();
        if (t == "1" || t == "on" || t == "true")
            value = 1.0f;
        else if (t == "0" || t == "off" || t == "false")
            value = 0.0f;
        else
            return prefix + "expected 0, 1, on or off";
    }
    else
    {
        const auto& range = param->getNormalisableRange();
        if (! isNumber (text))
            return prefix + "expected a number";
        value = text.getFloatValue();
        // The check is made in real units, before normalising.
        if (value < range.start || value > range.end)
            return prefix + "out of range " + number (range.start) + " to " + number (range.end);
    }

    param->setValueNotifyingHost (param->convertTo0to1 (value));
    return {};
}

juce::String describeParameters (juce::AudioProcessor& processor)
{
    juce::String out;
    // Positions count only ranged parameters, starting at 1.
    int position = 1;
    for (auto* p : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr)
            continue;
        const auto& range = param->getNormalisableRange();
        // The default is held normalised, so it is converted to real units for the columns, while
        // getText takes the normalised value.
        const float def = param->convertFrom0to1 (param->getDefaultValue());
        out << position++ << '\t' << param->getParameterID() << '\t' << param->getName (1024) << '\t'
            << number (range.start) << '\t' << number (range.end) << '\t' << number (def) << '\t'
            << param->getText (param->getDefaultValue(), 1024) << '\n';
    }
    return out;
}
