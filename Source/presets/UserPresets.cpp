#include "presets/UserPresets.h"

#include "processor/XmlText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unordered_set>
#include <vector>

namespace knurl
{
namespace
{
    constexpr const char* rootName = "KNURL-USER-PRESETS";
    constexpr int maxFavouriteKeyLength = 79;
    // Far beyond 48 presets and any sensible list of favourites; a bigger file is not ours.
    constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

    float number (const juce::XmlElement& e, const char* name, float absent, float low, float high)
    {
        if (! e.hasAttribute (name))
            return absent;
        const double value = decimalValue (e.getStringAttribute (name));
        if (std::isnan (value))
            return absent;
        return (float) juce::jlimit ((double) low, (double) high, value);
    }

    bool flag (const juce::XmlElement& e, const char* name)
    {
        const auto c = *e.getStringAttribute (name).getCharPointer().findEndOfWhitespace();
        return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
    }

    /** The shortest fixed-point text that reads back as the same float. */
    juce::String numberText (float value)
    {
        char buffer[64];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed);
        if (result.ec != std::errc())
            return juce::String (value);
        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    /** A preset from a "PRESET" element, or false when the element is to be skipped. */
    bool readPreset (const juce::XmlElement& e, UserPreset& p)
    {
        p.name = UserPresets::cleanName (e.getStringAttribute ("name"), {});
        p.mode = e.hasAttribute ("mode") ? integerValue (e.getStringAttribute ("mode")) : -1;
        if (p.name.isEmpty() || p.mode < 0 || p.mode > 2)
            return false;

        const PresetSound absent;
        for (const auto& f : kPresetFields)
        {
            if (f.choice != nullptr)
                p.*f.choice = e.hasAttribute (f.attribute)
                                  ? juce::jlimit ((int) f.low, (int) f.high, integerValue (e.getStringAttribute (f.attribute)))
                                  : absent.*f.choice;
            else if (f.number != nullptr)
                p.*f.number = number (e, f.attribute, absent.*f.number, f.low, f.high);
            else
                p.*f.flag = e.hasAttribute (f.attribute) ? flag (e, f.attribute) : absent.*f.flag;
        }
        return true;
    }

    void writePreset (const UserPreset& p, juce::XmlElement& e)
    {
        e.setAttribute ("name", p.name);
        e.setAttribute ("mode", p.mode);
        for (const auto& f : kPresetFields)
        {
            if (f.choice != nullptr)
                e.setAttribute (f.attribute, p.*f.choice);
            else if (f.number != nullptr)
                e.setAttribute (f.attribute, numberText (p.*f.number));
            else
                e.setAttribute (f.attribute, p.*f.flag ? "1" : "0");
        }
    }

    int countInTab (const juce::Array<UserPreset>& list, int mode)
    {
        int n = 0;
        for (const auto& p : list)
            n += p.mode == mode ? 1 : 0;
        return n;
    }

    int find (const juce::Array<UserPreset>& list, int mode, const juce::String& name)
    {
        for (int i = 0; i < list.size(); ++i)
            if (list.getReference (i).mode == mode && list.getReference (i).name == name)
                return i;
        return -1;
    }

} // namespace

UserPreset UserPreset::from (const FactoryPreset& f)
{
    UserPreset p;
    static_cast<PresetSound&> (p) = f;
    p.name = f.name;
    p.mode = f.mode;
    return p;
}

juce::File UserPresets::file()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Holmvane")
        .getChildFile ("KNURL")
        .getChildFile ("user-presets.xml");
}

void UserPresets::load()
{
    presets.clear();
    favourites.clear();
    readFile (file(), presets, &favourites);
    filePresets = presets;
    fileFavourites = favourites;
    renamings.clear();
}

void UserPresets::reload()
{
    juce::Array<UserPreset> merged;
    juce::StringArray mergedFavourites;
    readCurrentFile (merged, mergedFavourites);
    const auto onDisk = merged;
    const auto favouritesOnDisk = mergedFavourites;
    applyChanges (merged, mergedFavourites);

    presets = merged;
    favourites = mergedFavourites;
    filePresets = onDisk;
    fileFavourites = favouritesOnDisk;
}

bool UserPresets::save()
{
    reload();
    if (! writeFile (file(), presets, favourites))
        return false; // the changes stay pending against the file as it was just read
    filePresets = presets;
    fileFavourites = favourites;
    renamings.clear();
    return true;
}

void UserPresets::rename (int position, const juce::String& newName)
{
    if (! juce::isPositiveAndBelow (position, presets.size()))
        return;
    auto& p = presets.getReference (position);
    if (p.name == newName)
        return;
    renamings.add ({ p.mode, p.name, newName });
    p.name = newName;
}

void UserPresets::readCurrentFile (juce::Array<UserPreset>& presetsOnDisk, juce::StringArray& favouritesOnDisk) const
{
    // Only a file that is plainly absent from its folder counts as empty. One that is there but
    // cannot be read (damaged by hand, a folder in its place) or out of reach (no folder to hold
    // it) counts as holding what it held last time: this store's changes alone would lose the rest.
    const auto target = file();
    if (readFile (target, presetsOnDisk, &favouritesOnDisk) || (! target.exists() && target.getParentDirectory().isDirectory()))
        return;
    presetsOnDisk = filePresets;
    favouritesOnDisk = fileFavourites;
}

void UserPresets::applyChanges (juce::Array<UserPreset>& into, juce::StringArray& favouritesInto) const
{
    // What this store started from: the file as it last read it, under the names it gave since.
    auto before = filePresets;
    for (const auto& r : renamings)
    {
        if (const int i = knurl::find (before, r.mode, r.from); i >= 0 && knurl::find (before, r.mode, r.to) < 0)
            before.getReference (i).name = r.to;
        // Not when the preset is gone from the file, or another took the name meanwhile.
        if (const int i = knurl::find (into, r.mode, r.from); i >= 0 && knurl::find (into, r.mode, r.to) < 0)
            into.getReference (i).name = r.to;
    }

    for (const auto& p : before)
        if (knurl::find (presets, p.mode, p.name) < 0)
            if (const int i = knurl::find (into, p.mode, p.name); i >= 0)
                into.remove (i); // deleted here; nothing else is

    for (const auto& p : presets)
    {
        const int was = knurl::find (before, p.mode, p.name);
        const int there = knurl::find (into, p.mode, p.name);
        if (was >= 0)
        {
            // A sound saved over it here. Gone from the file means deleted elsewhere, and stays so.
            if (there >= 0 && ! sameSound (p, before.getReference (was)))
                into.getReference (there) = p;
        }
        else if (there < 0 && knurl::countInTab (into, p.mode) < kMaxPerTab)
        {
            into.add (p); // new here; one of that name saved elsewhere meanwhile stays as it is
        }
    }

    // Sets, not the lists' own searches: a file may hold very many keys.
    const std::unordered_set<juce::String> starredHere (favourites.begin(), favourites.end());
    const std::unordered_set<juce::String> starredBefore (fileFavourites.begin(), fileFavourites.end());
    juce::StringArray kept;
    for (const auto& key : favouritesInto)
        if (starredHere.count (key) > 0 || starredBefore.count (key) == 0)
            kept.add (key); // unstarred here: gone; anything else stays
    std::unordered_set<juce::String> held (kept.begin(), kept.end());
    for (const auto& key : favourites)
        if (starredBefore.count (key) == 0 && held.insert (key).second)
            kept.add (key); // starred here
    favouritesInto = kept;
}

bool UserPresets::readFile (const juce::File& source, juce::Array<UserPreset>& into, juce::StringArray* favouritesOut)
{
    if (! source.existsAsFile() || source.getSize() > maxFileBytes)
        return false;
    juce::MemoryBlock bytes;
    if (! source.loadFileAsData (bytes))
        return false;

    auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0) // a byte order mark
    {
        data += 3;
        size -= 3;
    }
    const auto xml = parseXml (textFromUtf8 (data, size));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootName))
        return false;

    for (const auto* e : xml->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase ("PRESET"))
            continue;
        UserPreset p;
        if (! readPreset (*e, p) || knurl::countInTab (into, p.mode) >= kMaxPerTab || knurl::find (into, p.mode, p.name) >= 0)
            continue;
        into.add (p);
    }

    if (favouritesOut != nullptr)
    {
        // A set, not the list's own search: a file of many keys would take minutes.
        std::unordered_set<juce::String> held (favouritesOut->begin(), favouritesOut->end());
        for (const auto* e : xml->getChildIterator())
            if (e->getTagName().equalsIgnoreCase ("FAVOURITE"))
                if (const auto key = e->getStringAttribute ("key"); key.length() >= 1 && key.length() <= maxFavouriteKeyLength)
                    if (held.insert (key).second)
                        favouritesOut->add (key);
    }
    return true;
}

bool UserPresets::writeFile (const juce::File& target, const juce::Array<UserPreset>& list, const juce::StringArray& favouriteKeys)
{
    juce::XmlElement root (rootName);
    root.setAttribute ("version", 1);
    // Built from the end: adding a child at the end walks all the others, prepending does not.
    for (int i = favouriteKeys.size(); --i >= 0;)
    {
        auto* e = new juce::XmlElement ("FAVOURITE");
        e->setAttribute ("key", favouriteKeys[i]);
        root.prependChildElement (e);
    }
    for (int i = list.size(); --i >= 0;)
    {
        auto* e = new juce::XmlElement ("PRESET");
        root.prependChildElement (e);
        writePreset (list.getReference (i), *e);
    }

    if (! target.getParentDirectory().createDirectory())
        return false;

    // Readers in other instances must never see a half-written file: write beside the
    // target, then rename over it (an atomic replace; the framework's move deletes the
    // target first). The temporary file is removed on every failure path.
    const auto text = root.toString().toStdString();
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen() || ! out.write (text.data(), text.size()))
            return false;
        out.flush(); // also syncs the data to the disk
        if (out.getStatus().failed())
            return false;
    }
    // The stream does not report a short write (a full disk): check what arrived.
    if (temporary.getFile().getSize() != (juce::int64) text.size())
        return false;
    std::error_code error;
    std::filesystem::rename (temporary.getFile().getFullPathName().toStdString(), target.getFullPathName().toStdString(), error);
    return ! error;
}

juce::String UserPresets::cleanName (const juce::String& name, const juce::String& fallback)
{
    // Line breaks, tabs and every other control character go; what is left is trimmed.
    std::vector<juce::juce_wchar> kept;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c >= 32)
            kept.push_back (c);
    kept.push_back (0);
    const auto cleaned = juce::String (juce::CharPointer_UTF32 (kept.data())).trim().substring (0, kMaxNameLength).trim();
    return cleaned.isEmpty() ? fallback : cleaned;
}

juce::String UserPresets::suggestedName (Mode mode) const
{
    const juce::String base = kTabNames[(int) mode];
    for (int i = 1; i <= 17; ++i)
        if (const auto candidate = base + " " + juce::String (i); find ((int) mode, candidate) < 0)
            return candidate;
    return base;
}

juce::String UserPresets::keyForUser (const UserPreset& p) { return "U:" + juce::String (p.mode) + ":" + p.name; }

juce::String UserPresets::keyForFactory (const FactoryPreset& p) { return "F:" + juce::String (p.name); }

int UserPresets::countInTab (int mode) const { return knurl::countInTab (presets, mode); }

int UserPresets::find (int mode, const juce::String& name) const { return knurl::find (presets, mode, name); }
} // namespace knurl
