#pragma once

#include <juce_core/juce_core.h>

namespace kw::kit::telemetry
{
/** The user's usage-data choice, as kept in "privacy.json". */
struct Settings
{
    static constexpr int neverChosen = 0, sharingOn = 1, sharingOff = 2;

    int share = neverChosen;
    juce::String installId; // 32 lowercase hexadecimal digits
    int disclosureSeen = 0;
};

/** The per-user privacy file and its process-wide cache. Every function is safe from any thread. */
namespace store
{
    /** "privacy.json" in the maker's telemetry folder; the folder is not created here. */
    juce::File settingsFile();

    /** A copy of the cached settings, read from the file (or created) on first use. */
    Settings settings();

    /** Reads the file without touching the cache; creates and writes a new install id when none is stored. */
    Settings readOrCreate();

    /** Replaces the file through a temporary file, creating the folder; false when nothing could be written. */
    bool write (const Settings&);

    /** The About box's switch: on when sharing was off, otherwise off. Returns the new settings. */
    Settings toggleSharing();

    /** Records that the usage-data disclosure has been shown. Returns the new settings. */
    Settings markDisclosureSeen();

    /** Drops what the cache holds and reads the file again, for a file changed behind the program's back. */
    Settings reload();
} // namespace store
} // namespace kw::kit::telemetry
