#pragma once

#include "UserPresets.h"

#include <juce_core/juce_core.h>

/** Moving a user's presets between machines as one file in the store's own format. */
namespace knurl::exchange
{
/** The file name the export dialog offers. */
inline constexpr const char* defaultExportName = "My KNURL presets.xml";

/** Copies the store's file, byte for byte, to chosen with the extension "xml", first writing
    the store when it has no file yet. Returns the status text: "exported N to NAME" or
    "could not write that file". */
juce::String exportStore (const UserPresets& store, const juce::File& chosen);

/** Appends the presets of a preset file that the store lacks (by tab and exact name), while
    their tab has room, and saves the store when any were added. The file's favourites are
    ignored. Returns the status text: "imported N sound(s)" or "nothing new in that file". */
juce::String importInto (UserPresets& store, const juce::File& chosen);
} // namespace knurl::exchange
