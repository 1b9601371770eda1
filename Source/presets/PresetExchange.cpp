/*
 * Exports the user store by copying its file, and imports a chosen file's new presets into the
 * store, each returning a status line. Both call saveStore to write the store: export only when
 * the store has no file yet, import only after adding at least one preset.
 */
#include "presets/PresetExchange.h"

namespace knurl::exchange
{
juce::String exportStore (const UserPresets& store, const juce::File& chosen, const std::function<bool()>& saveStore)
{
    const auto target = chosen.withFileExtension ("xml");
    const auto source = UserPresets::file();

    auto copied = [&] {
        // A store nobody has saved yet is exported as the empty store it is.
        if (! source.existsAsFile() && ! saveStore())
            return false;
        // When the chosen path is the store's own file, compared without case, nothing is copied
        // and the export counts as done.
        if (source.getFullPathName().equalsIgnoreCase (target.getFullPathName()))
            return true;
        if (! source.existsAsFile())
            return false;
        // An existing target is deleted first so the copy replaces it; a failed delete fails the
        // export.
        if (target.exists() && ! target.deleteFile())
            return false;
        return source.copyFileTo (target);
    }();

    if (! copied)
        return "could not write that file";
    return "exported " + juce::String (store.presets.size()) + " to " + target.getFileName();
}

juce::String importInto (UserPresets& store, const juce::File& chosen, const std::function<bool()>& saveStore)
{
    juce::Array<UserPreset> read;
    int added = 0;
    // A file that cannot be read adds nothing, so it gets the same message as a file with nothing
    // new.
    if (UserPresets::readFile (chosen, read, nullptr))
    {
        for (const auto& p : read)
        {
            // The tab count is checked again after each add, so a file can fill a tab partway and
            // the rest of that tab's presets are skipped.
            if (store.find (p.mode, p.name) >= 0 || store.countInTab (p.mode) >= UserPresets::kMaxPerTab)
                continue;
            store.presets.add (p);
            ++added;
        }
    }

    if (added == 0)
        return "nothing new in that file";
    if (! saveStore())
        return saveFailedMessage; // the presets stay in this instance, to be written by a later save
    return "imported " + juce::String (added) + (added == 1 ? " sound" : " sounds");
}
} // namespace knurl::exchange
