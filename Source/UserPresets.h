#pragma once

#include "FactoryPresets.h"
#include "Parameters.h"

#include <juce_core/juce_core.h>

namespace knurl
{
/** One sound a user saved: the values of a factory preset, without category, tags and description. */
struct UserPreset
{
    juce::String name; // cleaned, unique within its tab
    int mode = (int) Mode::bus;
    int algorithm = (int) Algorithm::natural;
    float attack = 0.0f, sustain = 0.0f, mojo = 50.0f;
    float mix = 100.0f;
    float detectLow = 20.0f, detectHigh = 20000.0f;
    bool autoGain = false;
    float gain = 0.0f;
    bool air = false; // the "presence" parameter
    bool softClip = false;
    float attackTime = 100.0f, sustainTime = 100.0f;

    /** The sound of a factory preset, under its name. */
    static UserPreset from (const FactoryPreset&);
};

/** The user's presets and favourites: an in-memory copy of one XML file that every
    instance on the machine shares. Message thread only. */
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

    /** Writes the whole store to file(), replacing it in one step. False when the file
        could not be replaced; the previous file is then left as it was. */
    bool save() const;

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
};
} // namespace knurl
