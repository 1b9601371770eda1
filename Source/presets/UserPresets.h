#pragma once

#include "presets/FactoryPresets.h"
#include "processor/Parameters.h"

#include <juce_core/juce_core.h>

namespace knurl
{
/** One sound a user saved: the values of a factory preset (PresetSound), without category, tags
    and description. */
struct UserPreset : PresetSound
{
    juce::String name; // cleaned, unique within its tab
    int mode = (int) Mode::bus;

    /** The sound of a factory preset, under its name. */
    static UserPreset from (const FactoryPreset&);
};

/** The user's presets and favourites: an in-memory copy of one XML file that every
    instance on the machine shares. Message thread only.

    Other instances write the same file at any time, so this copy never simply overwrites
    it: each write first reads the file again and applies to it only what this instance
    changed since it last read or wrote the file (presets added, removed, renamed or given
    new values, keys starred or unstarred). Every other instance's changes survive. */
class UserPresets
{
public:
    static constexpr int kMaxPerTab = 16;
    static constexpr int kMaxNameLength = 24;

    juce::Array<UserPreset> presets; // position j is preset index 1000 + j
    juce::StringArray favourites;    // keys, in the order they were starred

    /** user-presets.xml in the per-user application data folder. */
    static juce::File file();

    /** Replaces the store by what file() holds; a missing or unreadable file gives an empty store. */
    void load();

    /** Reads file() again and keeps this instance's changes that are not written yet on top
        of it. Positions may move. */
    void reload();

    /** Reads file() again, applies this instance's changes to it, and writes the result,
        replacing the file in one step; the store then holds what was written (positions may
        move). False when the file could not be replaced: the previous file is left as it was,
        and the store keeps the changes, to be written by a later save. */
    bool save();

    /** Renames the preset at a position; a save renames it in the file, wherever it is there. */
    void rename (int position, const juce::String& newName);

    /** Appends the usable presets of a file to into (never more than kMaxPerTab per tab,
        never a second one of a tab's name) and, when asked, its favourite keys. True when
        the file is a preset file, even one with nothing usable in it. */
    static bool readFile (const juce::File&, juce::Array<UserPreset>& into, juce::StringArray* favouritesOut);

    /** Writes presets and favourites in the file format, through a temporary file beside
        target that then replaces it. */
    static bool writeFile (const juce::File& target, const juce::Array<UserPreset>&, const juce::StringArray& favourites);

    /** name without line breaks, tabs or control characters, trimmed, at most
        kMaxNameLength characters; fallback when nothing is left. */
    static juce::String cleanName (const juce::String& name, const juce::String& fallback);

    /** The first of "Kick 1" … "Kick 17" (or the tab's own name) that the tab does not use; the tab's name alone when all are taken. */
    juce::String suggestedName (Mode) const;

    /** "U:<mode>:<name>", valid while the preset keeps its tab and name. */
    static juce::String keyForUser (const UserPreset&);
    /** "F:<name>". */
    static juce::String keyForFactory (const FactoryPreset&);

    int countInTab (int mode) const;
    /** Position of the preset of that tab with exactly that name, or -1. */
    int find (int mode, const juce::String& name) const;

private:
    struct Renaming
    {
        int mode;
        juce::String from, to;
    };

    // What the file held when this store last read or wrote it: its own changes are the
    // difference between that and the lists above.
    juce::Array<UserPreset> filePresets;
    juce::StringArray fileFavourites;
    juce::Array<Renaming> renamings; // since then, in order

    /** The file as it is now, or what it held last time when it exists but cannot be read. */
    void readCurrentFile (juce::Array<UserPreset>& presetsOnDisk, juce::StringArray& favouritesOnDisk) const;
    /** The file's lists with this store's changes applied. */
    void applyChanges (juce::Array<UserPreset>& into, juce::StringArray& favouritesInto) const;
};
} // namespace knurl
