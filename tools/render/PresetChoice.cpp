/*
 * Lists the factory and user presets and resolves a name to a preset number: factory presets by
 * their index, user presets from kUserPresetBase upward. When no name matches exactly, the error
 * suggests the three closest names by edit distance.
 */
#include "PresetChoice.h"

#include "presets/FactoryPresets.h"

#include <algorithm>

namespace
{
// Counts single-character insertions, deletions and substitutions, ignoring case, using one row of
// the table; "Kick" to "kicks" is 1.
int editDistance (const juce::String& a, const juce::String& b)
{
    std::vector<int> row ((size_t) b.length() + 1);
    for (int j = 0; j <= b.length(); ++j)
        row[(size_t) j] = j;
    for (int i = 1; i <= a.length(); ++i)
    {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.length(); ++j)
        {
            const int above = row[(size_t) j];
            const int same = juce::CharacterFunctions::toLowerCase (a[i - 1]) == juce::CharacterFunctions::toLowerCase (b[j - 1]);
            row[(size_t) j] = std::min ({ above + 1, row[(size_t) j - 1] + 1, diagonal + (same ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[(size_t) b.length()];
}
} // namespace

juce::String describePresets (const KnurlProcessor& processor)
{
    juce::String out;
    for (int i = 0; i < knurl::kNumPresets; ++i)
    {
        const auto& p = knurl::kPresets[i];
        // The mode is clamped to 0…2 before it indexes the tab names.
        out << i << '\t' << knurl::kTabNames[juce::jlimit (0, 2, p.mode)] << '\t' << knurl::kCategoryNames[knurl::categoryOf (p)]
            << '\t' << p.name << '\t' << p.description << '\n';
    }
    const auto& user = processor.userPresets.presets;
    for (int j = 0; j < user.size(); ++j)
        out << knurl::kUserPresetBase + j << '\t' << knurl::kTabNames[juce::jlimit (0, 2, user[j].mode)] << "\tYOURS\t"
            << user[j].name << "\t\n";
    return out;
}

std::optional<int> findPreset (const KnurlProcessor& processor, const juce::String& name, juce::String& error)
{
    juce::StringArray names;
    for (int i = 0; i < knurl::kNumPresets; ++i)
    {
        // The exact match is case-sensitive, and factory presets are checked first, so a name
        // shared with a user preset resolves to the factory one.
        if (name == knurl::kPresets[i].name)
            return i;
        names.add (knurl::kPresets[i].name);
    }
    const auto& user = processor.userPresets.presets;
    for (int j = 0; j < user.size(); ++j)
    {
        if (name == user[j].name)
            return knurl::kUserPresetBase + j;
        names.add (user[j].name);
    }

    // The stable sort keeps list order among equal distances, with factory names first.
    std::stable_sort (names.begin(), names.end(), [&name] (const juce::String& a, const juce::String& b) { return editDistance (name, a) < editDistance (name, b); });
    names.removeRange (3, names.size());
    error = "--preset " + name + ": no such preset; closest: " + names.joinIntoString (", ") + " (see --list-presets)";
    return std::nullopt;
}
