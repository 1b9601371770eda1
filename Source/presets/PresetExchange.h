#pragma once

#include "presets/UserPresets.h"

#include <juce_core/juce_core.h>

#include <functional>

/** Moving a user's presets between machines as one file in the store's own format. */
namespace knurl::exchange
{
/** The file name the export dialog offers. */
inline constexpr const char* defaultExportName = "My KNURL presets.xml";

/** The status text of a store write that failed. */
inline constexpr const char* saveFailedMessage = "could not save your presets";

/** Copies the store's file, byte for byte, to chosen with the extension "xml", first writing
    the store through saveStore when it has no file yet. Returns the status text:
    "exported N to NAME" or "could not write that file". */
juce::String exportStore (const UserPresets& store, const juce::File& chosen, const std::function<bool()>& saveStore);

/** Appends the presets of a preset file that the store lacks (by tab and exact name), while
    their tab has room, and writes the store through saveStore when any were added. The file's
    favourites are ignored. Returns the status text: "imported N sound(s)", "nothing new in
    that file", or saveFailedMessage when the store could not be written. */
juce::String importInto (UserPresets& store, const juce::File& chosen, const std::function<bool()>& saveStore);
} // namespace knurl::exchange
