#pragma once

#include "processor/PluginProcessor.h"

#include <optional>

/** One line per preset, tab-separated: index, tab, category, name, description;
    the user's presets (index 1000 + j, category YOURS) after the factory ones. */
juce::String describePresets (const KnurlProcessor&);

/** The preset index of a factory or user preset with exactly this name. For an
    unknown name returns nothing and sets error, suggesting the closest names. */
std::optional<int> findPreset (const KnurlProcessor&, const juce::String& name, juce::String& error);
