// The session state: what a host saves and restores, and what undo steps hold.
#include "processor/PluginProcessor.h"

#include "processor/XmlText.h"

#include <cmath>

namespace
{
// Per-tab property names of the "PRESET" child of a saved state.
const char* const kKeys[3] = { "kick", "snare", "bus" };
const char* const kOwn[3] = { "kickOwn", "snareOwn", "busOwn" };
} // namespace

juce::ValueTree KnurlProcessor::stateTree (bool withUi)
{
    juce::ValueTree root ("KNURL");
    root.setProperty ("version", 1, nullptr);
    root.appendChild (parameters.copyState(), nullptr);

    juce::ValueTree preset ("PRESET");
    for (int tab = 0; tab < 3; ++tab)
    {
        preset.setProperty (kKeys[tab], presetNameFor (tabPreset[tab]), nullptr);
        if (tabPreset[tab] >= knurl::kUserPresetBase)
            preset.setProperty (kOwn[tab], 1, nullptr);
    }
    root.appendChild (preset, nullptr);

    if (withUi)
        root.appendChild (uiState.createCopy(), nullptr);
    return root;
}

void KnurlProcessor::applyTree (const juce::ValueTree& tree, bool fromHost)
{
    if (! tree.hasType ("KNURL"))
        return;

    if (const auto saved = tree.getChildWithName (parameters.state.getType()); saved.isValid())
    {
        // The framework leaves a parameter without a "PARAM" child as it was, and would
        // store a value that is not a number: a missing one takes its default, and every
        // value is kept inside its range. Values given as text are stored as numbers, read
        // by decimalValue: the framework's own reading overflows on a long exponent.
        auto params = saved.createCopy();
        for (auto* p : getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (ranged == nullptr)
                continue;
            const auto& range = ranged->getNormalisableRange();
            const double fallback = range.convertFrom0to1 (ranged->getDefaultValue());
            bool found = false;
            for (auto child : params)
            {
                if (child.getProperty ("id").toString() != ranged->getParameterID())
                    continue;
                found = true;
                if (! child.hasProperty ("value"))
                    continue;
                const auto& given = child.getProperty ("value");
                const double value = given.isString() ? knurl::decimalValue (given.toString()) : (double) given;
                const double kept = std::isfinite (value) ? juce::jlimit ((double) range.start, (double) range.end, value) : fallback;
                if (kept != value || given.isString())
                    child.setProperty ("value", kept, nullptr);
            }
            if (! found)
                params.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->getParameterID() }, { "value", fallback } }), nullptr);
        }
        parameters.replaceState (params);
    }

    if (const auto preset = tree.getChildWithName ("PRESET"); preset.isValid())
    {
        for (int tab = 0; tab < 3; ++tab)
        {
            const auto& ownFlag = preset.getProperty (kOwn[tab], 0);
            const int own = ownFlag.isString() ? knurl::integerValue (ownFlag.toString()) : (int) ownFlag;
            const auto name = preset.getProperty (kKeys[tab]).toString();
            int found = -1;
            if (own == 1)
            {
                if (const int position = userPresets.find (tab, name); position >= 0)
                    found = knurl::kUserPresetBase + position;
            }
            else
            {
                for (int i = 0; i < knurl::kNumPresets && found < 0; ++i)
                    if (name == knurl::kPresets[i].name)
                        found = knurl::kPresets[i].mode == tab ? i : knurl::kTabStartPreset[tab];
            }
            tabPreset[tab] = found >= 0 ? found : knurl::kTabStartPreset[tab];
        }
    }

    // An applied state need not read back as the snapshot it came from (a user preset it names
    // may be gone): the next undo tick takes a fresh one.
    changeCount.bump();

    const auto ui = tree.getChildWithName ("UI");
    if (fromHost && ui.isValid())
    {
        for (int i = uiState.getNumProperties(); --i >= 0;)
        {
            const auto name = uiState.getPropertyName (i);
            if (! ui.hasProperty (name))
                uiState.removeProperty (name, nullptr);
        }
        for (int i = 0; i < ui.getNumProperties(); ++i)
        {
            const auto name = ui.getPropertyName (i);
            uiState.setProperty (name, ui.getProperty (name), nullptr);
        }
    }
}

void KnurlProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = stateTree (true).createXml())
        copyXmlToBinary (*xml, destData);
}

void KnurlProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The framework's XML blob: magic, little-endian text length, the text, a zero byte.
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8)
        return;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return;
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0)
        return;
    // The text is read through a decoder that tolerates broken UTF-8 and a parser guard,
    // so a damaged blob is simply ignored.
    const auto text = knurl::textFromUtf8 (bytes + 8, std::min ((size_t) length, (size_t) sizeInBytes - 8));
    if (const auto xml = knurl::parseXml (text))
        applyTree (juce::ValueTree::fromXml (*xml), true);
}
