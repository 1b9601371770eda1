/*
 * Tests the user preset store: where its file lives, how readFile merges, clamps, limits and skips
 * presets, how save writes the XML format through a temporary file and fails without harming the
 * previous file, and how names and favourite keys are formed. The fixture deletes the preset
 * folder before and after each test, so every test starts with no file. Processors read the file
 * at construction and do not watch it, and they address user presets as 1000 plus the preset's
 * position in the list. The later tests check that tabs keep pointing at the same preset by name
 * when the list shifts, including when two processors change one file from stale copies.
 */
#include "Fixtures.h"

#include "processor/PluginProcessor.h"
#include "presets/PresetExchange.h"
#include "presets/UserPresets.h"
#include "processor/XmlText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <sys/resource.h>

using knurl::UserPreset;
using knurl::UserPresets;

namespace
{
/** Every test starts and ends without a preset file in the (temporary) HOME. */
class UserPresetStore : public testing::Test
{
protected:
    void SetUp() override { folder().deleteRecursively(); }
    void TearDown() override { folder().deleteRecursively(); }

    static juce::File folder() { return UserPresets::file().getParentDirectory(); }

    // Every field not passed in keeps UserPreset's default value.
    static UserPreset preset (const juce::String& name, int mode, float attack = 0.0f)
    {
        UserPreset p;
        p.name = name;
        p.mode = mode;
        p.attack = attack;
        return p;
    }

    // The list starts empty, so any limit applied while reading counts only the file's presets;
    // favourites and the result flag are filled only when pointers are given.
    static juce::Array<UserPreset> read (const juce::File& f, juce::StringArray* favourites = nullptr, bool* ok = nullptr)
    {
        juce::Array<UserPreset> list;
        const bool result = UserPresets::readFile (f, list, favourites);
        if (ok != nullptr)
            *ok = result;
        return list;
    }
};

// Exact float equality, so any rounding lost in the trip through the file's text fails the
// comparison.
void expectSame (const UserPreset& a, const UserPreset& b)
{
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.mode, b.mode);
    EXPECT_EQ (a.algorithm, b.algorithm);
    EXPECT_EQ (a.attack, b.attack) << a.name;
    EXPECT_EQ (a.sustain, b.sustain) << a.name;
    EXPECT_EQ (a.mojo, b.mojo) << a.name;
    EXPECT_EQ (a.mix, b.mix) << a.name;
    EXPECT_EQ (a.detectLow, b.detectLow) << a.name;
    EXPECT_EQ (a.detectHigh, b.detectHigh) << a.name;
    EXPECT_EQ (a.autoGain, b.autoGain) << a.name;
    EXPECT_EQ (a.gain, b.gain) << a.name;
    EXPECT_EQ (a.air, b.air) << a.name;
    EXPECT_EQ (a.softClip, b.softClip) << a.name;
    EXPECT_EQ (a.attackTime, b.attackTime) << a.name;
    EXPECT_EQ (a.sustainTime, b.sustainTime) << a.name;
}

// Each preset becomes "mode:name", for example "2:Room", so one joined string shows order, tab and
// name at once.
juce::StringArray names (const juce::Array<UserPreset>& list)
{
    juce::StringArray out;
    for (const auto& p : list)
        out.add (juce::String (p.mode) + ":" + p.name);
    return out;
}
} // namespace

TEST_F (UserPresetStore, FileLivesInThePerUserConfigFolder)
{
    const juce::File home (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    EXPECT_EQ (UserPresets::file(), home.getChildFile (".config/Holmvane/KNURL/user-presets.xml"));
}

TEST_F (UserPresetStore, KeepsSixteenPerTabAndTheFirstOfEachName)
{
    bool ok = false;
    const auto list = read (fixtureFile ("user-presets/twenty-bus.xml"), nullptr, &ok);
    ASSERT_TRUE (ok);
    // Sixteen Bus presets are kept ("Room" plus "Bus Sound 1" to "15") and the rest of the file's
    // Bus presets are dropped; "0:Room" survives because a repeated name is dropped only within
    // the same mode.
    juce::StringArray expected { "2:Room", "0:Room" };
    for (int i = 1; i <= 15; ++i)
        expected.add ("2:Bus Sound " + juce::String (i));
    expected.add ("1:Snare After");
    EXPECT_EQ (names (list).joinIntoString (", "), expected.joinIntoString (", "));
    EXPECT_EQ (list[0].attack, 10.0f); // the earlier "Room" wins

    // The capacity counts what the list already held.
    juce::Array<UserPreset> into;
    for (int i = 0; i < 10; ++i)
        into.add (preset ("Mine " + juce::String (i), 2));
    into.add (preset ("Room", 0, 55.0f));
    ASSERT_TRUE (UserPresets::readFile (fixtureFile ("user-presets/twenty-bus.xml"), into, nullptr));
    int bus = 0;
    for (const auto& p : into)
        bus += p.mode == 2 ? 1 : 0;
    EXPECT_EQ (bus, 16);
    // Worked count: the 10 "Mine" presets leave room for 6 more Bus presets ("2:Room" and "Bus
    // Sound 1" to "5"); "0:Room" is skipped because a Kick "Room" is already there; "Snare After"
    // is added, giving 10 + 1 + 6 + 1 = 18.
    EXPECT_EQ (into.size(), 10 + 1 + 6 + 1);
    EXPECT_EQ (into[10].attack, 55.0f); // the Kick "Room" already there stays
}

TEST_F (UserPresetStore, ReadingFillsDefaultsClampsAndSkips)
{
    // The favourite already in the list must stay first, which shows reading appends to it rather
    // than replacing it.
    juce::StringArray favourites { "F:Already There" };
    bool ok = false;
    const auto list = read (fixtureFile ("user-presets/defaults-and-clamps.xml"), &favourites, &ok);
    ASSERT_TRUE (ok) << "a lower-case root is accepted";
    // A mode with no digits reads as 0: "two" is a Kick preset.
    ASSERT_EQ (names (list).joinIntoString (", "), "2:BigRoom, 0:Kick Range, 1:Snare Leading, 0:No Digits");

    UserPreset sparse; // every default
    sparse.name = "BigRoom";
    sparse.mode = 2;
    expectSame (list[0], sparse);

    // Each expected value here is an end of its field's range, so the fixture's out-of-range
    // values were clamped to the ranges that FileRangesAreTheParametersRanges ties to the
    // parameters.
    UserPreset clamped;
    clamped.name = "Kick Range";
    clamped.mode = 0;
    clamped.algorithm = 2;
    clamped.attack = 100.0f;
    clamped.sustain = -100.0f;
    clamped.mojo = 0.0f;
    clamped.mix = 100.0f;
    clamped.detectLow = 20.0f;
    clamped.detectHigh = 20000.0f;
    clamped.gain = -12.0f;
    clamped.autoGain = clamped.air = clamped.softClip = true;
    clamped.attackTime = 25.0f;
    clamped.sustainTime = 100.0f; // "nan" reads as absent
    expectSame (list[1], clamped);

    UserPreset leading;
    leading.name = "Snare Leading";
    leading.mode = 1;
    leading.algorithm = 0;
    leading.attack = 12.25f;
    leading.mojo = 0.0f; // present but empty: a number that reads as 0
    expectSame (list[2], leading);

    const juce::String longest = "U:2:" + juce::String::repeatedString ("0123456789", 8).substring (0, 75);
    // The last expected key is "U:2:" followed by 75 characters of the repeated digits, and the
    // fixture's favourites follow the existing one in file order.
    EXPECT_EQ (favourites.joinIntoString ("|"), "F:Already There|F:Kick Punch|U:2:Big Room|" + longest);
}

TEST_F (UserPresetStore, AnythingButAPresetFileReadsAsNothing)
{
    folder().createDirectory();
    const auto aFolder = folder().getChildFile ("a-folder.xml");
    aFolder.createDirectory();
    // A file that is not XML, a foreign root element, a missing file and a directory each give an
    // empty list, a false result and no favourites.
    for (const auto& f : { fixtureFile ("user-presets/not-xml.xml"), fixtureFile ("user-presets/other-root.xml"),
                           folder().getChildFile ("missing.xml"), aFolder })
    {
        bool ok = true;
        juce::StringArray favourites;
        EXPECT_TRUE (read (f, &favourites, &ok).isEmpty()) << f.getFullPathName();
        EXPECT_FALSE (ok) << f.getFullPathName();
        EXPECT_TRUE (favourites.isEmpty());
    }

    // A damaged store leaves a new processor with an empty one, on its start preset.
    fixtureFile ("user-presets/not-xml.xml").copyFileTo (UserPresets::file());
    KnurlProcessor p;
    EXPECT_TRUE (p.userPresets.presets.isEmpty());
    // With no user presets, the Bus tab is on 73, the same start preset the other tests expect for
    // tab 2.
    EXPECT_EQ (p.tabPreset[2], 73);
}

TEST_F (UserPresetStore, ConstructionNeverWrites)
{
    // A file where the folder should be: nothing can be created below it.
    folder().getParentDirectory().createDirectory();
    // A plain file where the preset folder belongs: the processor must neither remove it nor
    // create the folder, and a save must then fail.
    folder().replaceWithText ("in the way");
    KnurlProcessor p;
    EXPECT_TRUE (p.userPresets.presets.isEmpty());
    EXPECT_EQ (p.tabPreset[2], 73);
    EXPECT_TRUE (folder().existsAsFile());
    EXPECT_FALSE (p.userPresets.save());
    folder().deleteFile();
}

TEST_F (UserPresetStore, SavesTheFormatAndReadsItBack)
{
    UserPresets store;
    // The accented character and the XML special characters check both escaping and UTF-8 in the
    // written file.
    auto a = preset (juce::String::fromUTF8 ("Caf\xc3\xa9 <&> \"Kick\""), 0, -12.3f);
    a.algorithm = 2;
    a.sustain = 0.1f;
    a.mojo = 77.0f;
    a.mix = 33.0f;
    a.detectLow = 123.456f;
    a.detectHigh = 19999.5f;
    a.gain = -0.5f;
    a.autoGain = true;
    a.softClip = true;
    a.attackTime = 25.0f;
    a.sustainTime = 400.0f;
    auto b = preset ("Room", 2, 100.0f);
    b.air = true;
    store.presets.add (a, b);
    store.favourites.add ("F:Kick Punch");
    store.favourites.add (UserPresets::keyForUser (b));
    ASSERT_TRUE (store.save());

    // Nothing but the file is left in the folder.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    const auto text = UserPresets::file().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KNURL-USER-PRESETS");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    const auto* first = xml->getChildByName ("PRESET");
    ASSERT_NE (first, nullptr);
    juce::StringArray attributes;
    for (int i = 0; i < first->getNumAttributes(); ++i)
        attributes.add (first->getAttributeName (i));
    // Every field is written, in this fixed order, even those still at their defaults, such as air
    // on preset a.
    EXPECT_EQ (attributes.joinIntoString (" "), "name mode algorithm attack sustain mojo mix detectLow detectHigh gain "
                                                "autoGain air softClip attackTime sustainTime");
    // Numbers are written without padding zeros ("-12.3", "19999.5") and booleans as "1" or "0".
    EXPECT_EQ (first->getStringAttribute ("attack"), "-12.3");
    EXPECT_EQ (first->getStringAttribute ("detectHigh"), "19999.5");
    EXPECT_EQ (first->getStringAttribute ("autoGain"), "1");
    EXPECT_EQ (first->getStringAttribute ("air"), "0");
    EXPECT_EQ (xml->getChildByName ("FAVOURITE")->getStringAttribute ("key"), "F:Kick Punch");

    UserPresets reloaded;
    reloaded.load();
    ASSERT_EQ (reloaded.presets.size(), 2);
    expectSame (reloaded.presets[0], a);
    expectSame (reloaded.presets[1], b);
    EXPECT_EQ (reloaded.favourites, store.favourites);
}

TEST_F (UserPresetStore, AFailedSaveLeavesThePreviousFile)
{
    UserPresets store;
    store.presets.add (preset ("Kept", 1));
    ASSERT_TRUE (store.save());
    juce::MemoryBlock before;
    UserPresets::file().loadFileAsData (before);

    for (int i = 0; i < 40; ++i)
        store.presets.add (preset ("Extra " + juce::String (i), i % 3));

    // A full disk, as the file size limit makes it: the temporary file cannot be written.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 256;
    setrlimit (RLIMIT_FSIZE, &small);
    const bool saved = store.save();
    // The old limit and handler are put back before any expectation, so later file writes in the
    // run are not cut short.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved);
    juce::MemoryBlock after;
    UserPresets::file().loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "the temporary file is gone";
    // A failed save changes only the disk: the in-memory list still holds all 41 presets.
    EXPECT_EQ (store.presets.size(), 41) << "the store keeps the change";

    // A folder in the target's place cannot be replaced either.
    UserPresets::file().deleteFile();
    // A directory with a file inside now sits at the preset file's path; the save must fail and
    // leave that directory's contents in place.
    UserPresets::file().getChildFile ("inside").create();
    EXPECT_FALSE (store.save());
    EXPECT_TRUE (UserPresets::file().getChildFile ("inside").existsAsFile());
}

TEST_F (UserPresetStore, Names)
{
    const struct
    {
        const char* in;
        const char* fallback;
        const char* out;
    } cases[] = {
        { "  Big\tRoom  ", "", "BigRoom" },
        { "Line\r\nBreak", "", "LineBreak" },
        { "abcdefghijklmnopqrstuvwxyz1234", "", "abcdefghijklmnopqrstuvwx" },
        { "abcdefghijklmnopqrstuvw  xyz", "", "abcdefghijklmnopqrstuvw" }, // trimmed after the cut
        { "     ", "Bus 1", "Bus 1" },
        { "\x01\x02\x1f", "fallback", "fallback" },
        { " \x07 Bell", "", "Bell" },
        { "", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UserPresets::cleanName (c.in, c.fallback), c.out) << c.in;

    // Characters, not bytes, are counted; what was broken UTF-8 stays as U+FFFD.
    const auto accented = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 30);
    // Thirty two-byte characters (60 bytes) are cut to 24 characters, not 24 bytes.
    EXPECT_EQ (UserPresets::cleanName (accented, {}).length(), 24);
    // clang-format off
    const auto decoded = knurl::textFromUtf8 ("A\xff" "B", 3);
    // The replacement character that textFromUtf8 puts in place of the bad byte is not treated as
    // a control character, so cleanName keeps it.
    EXPECT_EQ (UserPresets::cleanName (decoded, {}), juce::String::fromUTF8 ("A\xef\xbf\xbd" "B"));
    // clang-format on

    UserPresets store;
    store.presets.add (preset ("Kick 1", 0), preset ("Kick 2", 0), preset ("Kick 3", 1));
    // Only presets of the same mode are counted: "Kick 1" and "Kick 2" give "Kick 3", while the
    // Snare-mode "Kick 3" does not count.
    EXPECT_EQ (store.suggestedName (knurl::Mode::kick), "Kick 3");
    EXPECT_EQ (store.suggestedName (knurl::Mode::snare), "Snare 1");
    for (int i = 1; i <= 17; ++i)
        store.presets.add (preset ("Bus " + juce::String (i), 2));
    // With seventeen Bus presets already held, the suggestion is the bare tab name with no number.
    EXPECT_EQ (store.suggestedName (knurl::Mode::bus), "Bus");

    EXPECT_EQ (UserPresets::keyForUser (preset ("Room", 2)), "U:2:Room");
    EXPECT_EQ (UserPresets::keyForFactory (knurl::kPresets[0]), "F:Kick Punch");
}

TEST_F (UserPresetStore, DeletingKeepsEveryTabOnItsPreset)
{
    {
        UserPresets seed;
        seed.presets.add (preset ("Early Bus", 2), preset ("Snare Mine", 1, 40.0f), preset ("Bus Mine", 2, -20.0f),
                          preset ("Kick Mine", 0));
        seed.favourites.add ("U:2:Early Bus");
        seed.favourites.add ("F:Kick Punch");
        // The duplicate favourite is written on purpose, so the later check shows that deleting a
        // preset removes every copy of its key.
        seed.favourites.add ("U:2:Early Bus");
        ASSERT_TRUE (seed.save());
    }
    KnurlProcessor p;
    ASSERT_EQ (p.userPresets.presets.size(), 4);
    p.applyPreset (1001); // Snare Mine
    p.applyPreset (1002); // Bus Mine
    // Positions 1001 to 1003 put Snare Mine on the Snare tab, Bus Mine on the Bus tab and Kick
    // Mine on the Kick tab.
    p.applyPreset (1003); // Kick Mine
    EXPECT_EQ (p.parameters.getRawParameterValue ("busAttack")->load(), -20.0f);

    // Every tab on a later position moves down by one, so each tab still names the same preset,
    // and the store is saved straight away, as the on-disk read below shows.
    p.deleteUserPreset (1000); // an earlier Bus preset: everything moves down one
    EXPECT_EQ (p.tabPreset[0], 1002);
    EXPECT_EQ (p.tabPreset[1], 1000);
    EXPECT_EQ (p.tabPreset[2], 1001);
    EXPECT_EQ (p.presetNameFor (p.tabPreset[2]), "Bus Mine");

    UserPresets onDisk;
    onDisk.load();
    EXPECT_EQ (names (onDisk.presets).joinIntoString (", "), "1:Snare Mine, 2:Bus Mine, 0:Kick Mine");
    EXPECT_EQ (onDisk.favourites, juce::StringArray { "F:Kick Punch" });

    p.deleteUserPreset (1000); // the one the Snare tab shows
    // The Snare tab lost its preset and falls back to 20; the other tabs move down again.
    EXPECT_EQ (p.tabPreset[1], 20);
    EXPECT_EQ (p.tabPreset[0], 1001);
    EXPECT_EQ (p.tabPreset[2], 1000);

    const auto before = p.userPresets.presets.size();
    // A position past the end and a factory index are both ignored.
    p.deleteUserPreset (1000 + before); // nothing there
    p.deleteUserPreset (5);             // not a user preset
    EXPECT_EQ (p.userPresets.presets.size(), before);
}

TEST_F (UserPresetStore, TwoProcessorsShareTheFile)
{
    KnurlProcessor first, second;
    auto mine = preset ("Shared", 1, 61.0f);
    first.userPresets.presets.add (mine);
    first.userPresets.favourites.add (UserPresets::keyForUser (mine));
    ASSERT_TRUE (first.userPresets.save());

    // The second processor read the file before the first one saved, so it sees nothing until load
    // is called.
    EXPECT_TRUE (second.userPresets.presets.isEmpty()); // read at construction, not watched
    second.userPresets.load();
    ASSERT_EQ (second.userPresets.presets.size(), 1);
    expectSame (second.userPresets.presets[0], mine);
    EXPECT_EQ (second.userPresets.favourites, juce::StringArray { "U:1:Shared" });

    second.applyPreset (1000);
    EXPECT_EQ (second.tabPreset[1], 1000);
    // A Snare preset sets mode to 1 and writes its values into the snare parameters.
    EXPECT_EQ (second.parameters.getRawParameterValue ("snareAttack")->load(), 61.0f);
    EXPECT_EQ (second.parameters.getRawParameterValue ("mode")->load(), 1.0f);
}

namespace
{
/** What a preset file holds, as sets: "mode:name" of each preset, and the favourite keys. */
struct Contents
{
    // Sets ignore order and duplicates, so two stores compare equal when they hold the same
    // presets and keys in any order.
    std::set<juce::String> presets, keys;
    bool operator== (const Contents& o) const { return presets == o.presets && keys == o.keys; }
};

Contents contentsOf (const UserPresets& store)
{
    Contents c;
    for (const auto& p : store.presets)
        c.presets.insert (juce::String (p.mode) + ":" + p.name);
    for (const auto& k : store.favourites)
        c.keys.insert (k);
    return c;
}

// Lets gtest print both Contents when the equality check fails.
std::ostream& operator<< (std::ostream& os, const Contents& c)
{
    os << "presets {";
    for (const auto& p : c.presets)
        os << " " << p;
    os << " } keys {";
    for (const auto& k : c.keys)
        os << " " << k;
    return os << " }";
}

/** One instance's change to the shared store, made as the preset screen makes it, on the
    instance's own copy however old; and what it should leave in the file. Each instance
    changes presets of its own, named after it ("A" or "B"). */
struct Change
{
    const char* name;
    std::function<void (KnurlProcessor&, const juce::String& who)> make;
    std::function<void (Contents&, const juce::String& who)> expect;
};

int positionOf (const KnurlProcessor& p, int mode, const juce::String& name) { return p.userPresets.find (mode, name); }
} // namespace

TEST_F (UserPresetStore, ChangesFromTwoInstancesBothReachTheFile)
{
    // Each change works on a processor's in-memory copy, which for B is still the file as it was
    // at construction; B's save must therefore merge with the file rather than overwrite A's
    // change.
    const Change changes[] = {
        { "save",
          [] (KnurlProcessor& p, const juce::String& who) {
              p.userPresets.presets.add (preset ("Saved " + who, 1, 12.0f));
              EXPECT_TRUE (p.saveUserPresets());
          },
          [] (Contents& c, const juce::String& who) { c.presets.insert ("1:Saved " + who); } },
        { "star",
          [] (KnurlProcessor& p, const juce::String& who) {
              p.userPresets.favourites.add ("U:2:Plain " + who);
              EXPECT_TRUE (p.saveUserPresets());
          },
          [] (Contents& c, const juce::String& who) { c.keys.insert ("U:2:Plain " + who); } },
        { "unstar",
          [] (KnurlProcessor& p, const juce::String& who) {
              p.userPresets.favourites.removeString ("U:2:Starred " + who);
              EXPECT_TRUE (p.saveUserPresets());
          },
          [] (Contents& c, const juce::String& who) { c.keys.erase ("U:2:Starred " + who); } },
        { "rename",
          [] (KnurlProcessor& p, const juce::String& who) {
              p.userPresets.rename (positionOf (p, 0, "Keep " + who), "Renamed " + who);
              EXPECT_TRUE (p.saveUserPresets());
          },
          [] (Contents& c, const juce::String& who) {
              c.presets.erase ("0:Keep " + who);
              c.presets.insert ("0:Renamed " + who);
          } },
        { "delete",
          [] (KnurlProcessor& p, const juce::String& who) { EXPECT_TRUE (p.deleteUserPreset (knurl::kUserPresetBase + positionOf (p, 1, "Drop " + who))); },
          [] (Contents& c, const juce::String& who) { c.presets.erase ("1:Drop " + who); } },
        { "import",
          [] (KnurlProcessor& p, const juce::String& who) {
              const auto file = folder().getSiblingFile ("import-" + who + ".xml");
              ASSERT_TRUE (UserPresets::writeFile (file, { preset ("Imported " + who, 0), preset ("Keep " + who, 0) }, {}));
              // "Keep <who>" is already in the store, so only the other preset is imported, which
              // makes the report say "1 sound".
              EXPECT_EQ (knurl::exchange::importInto (p.userPresets, file, [&p] { return p.saveUserPresets(); }), "imported 1 sound");
              file.deleteFile();
          },
          [] (Contents& c, const juce::String& who) { c.presets.insert ("0:Imported " + who); } },
    };

    // All 36 ordered pairs of the six changes are run, each pair on a freshly written file.
    for (const auto& first : changes)
        for (const auto& second : changes)
        {
            SCOPED_TRACE (juce::String (first.name) + " in A, then " + second.name + " in B, each on its own old copy");
            folder().deleteRecursively();
            juce::Array<UserPreset> start;
            for (const juce::String who : { "A", "B" })
                start.add (preset ("Keep " + who, 0), preset ("Drop " + who, 1), preset ("Starred " + who, 2), preset ("Plain " + who, 2));
            ASSERT_TRUE (UserPresets::writeFile (UserPresets::file(), start, { "U:2:Starred A", "F:Kick Punch", "U:2:Starred B" }));

            // Both processors read the same starting file before either changes it, so B's copy is
            // stale for every change A makes.
            KnurlProcessor a, b;
            // The expected contents start from what A read and gain each change's effect in turn.
            auto expected = contentsOf (a.userPresets);
            first.make (a, "A");
            first.expect (expected, "A");
            second.make (b, "B");
            second.expect (expected, "B");

            UserPresets disk;
            disk.load();
            EXPECT_EQ (contentsOf (disk), expected);
            // After a reload, A's copy must match the file, including B's change.
            a.reloadUserPresets(); // as its preset screen does when it opens
            EXPECT_EQ (contentsOf (a.userPresets), expected);
        }
}

TEST_F (UserPresetStore, EveryChangeOfTheStoreKeepsTabsOnTheirPresets)
{
    // Save, reload and delete must each bring the processor's list in line with the file and
    // re-point its tabs by preset name.
    const std::pair<const char*, std::function<void (KnurlProcessor&)>> changes[] = {
        { "save", [] (KnurlProcessor& p) { EXPECT_TRUE (p.saveUserPresets()); } },
        { "reload", [] (KnurlProcessor& p) { p.reloadUserPresets(); } },
        { "delete", [] (KnurlProcessor& p) { EXPECT_TRUE (p.deleteUserPreset (1000 + p.userPresets.find (0, "Spare"))); } },
    };

    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        folder().deleteRecursively();
        ASSERT_TRUE (UserPresets::writeFile (UserPresets::file(), { preset ("Early", 2), preset ("Snare Mine", 1), preset ("Spare", 0) }, {}));

        KnurlProcessor p;
        p.applyPreset (1001); // Snare Mine
        p.tabPreset[0] = 5;
        // 1009 is past the three presets, so the Bus tab names a user position that holds nothing.
        p.tabPreset[2] = 1009; // a user position that holds nothing
        {
            KnurlProcessor other;
            // The other processor removes "Early" from the file, so "Snare Mine" moves from 1001
            // to 1000 while p's copy still has it at 1001.
            other.deleteUserPreset (1000); // Early: Snare Mine moves up in the file
        }

        change (p);
        EXPECT_EQ (p.presetNameFor (p.tabPreset[1]), "Snare Mine");
        EXPECT_EQ (p.tabPreset[1], 1000 + p.userPresets.find (1, "Snare Mine"));
        EXPECT_EQ (p.tabPreset[1], 1000) << "it moved with the file";
        EXPECT_EQ (p.tabPreset[0], 5) << "a factory preset stays";
        EXPECT_EQ (p.tabPreset[2], 73) << "a tab that showed no preset falls back to its start preset";
    }
}

TEST_F (UserPresetStore, FileRangesAreTheParametersRanges)
{
    // The file's values are kept in the parameters' ranges (and a preset's tab names the
    // parameters of its own three controls).
    KnurlProcessor p;
    for (const auto& field : knurl::kPresetFields)
        for (int tab = 0; tab < 3; ++tab)
        {
            // parameterFor maps a field to the parameter id for the given tab, and each field's
            // low and high must equal that parameter's range.
            auto* parameter = p.parameters.getParameter (field.parameterFor (tab));
            ASSERT_NE (parameter, nullptr) << field.attribute;
            const auto& range = parameter->getNormalisableRange();
            EXPECT_EQ (range.start, field.low) << field.attribute;
            EXPECT_EQ (range.end, field.high) << field.attribute;
        }
}

TEST_F (UserPresetStore, EveryValueGoesFromTheParametersThroughTheFileBackToThem)
{
    // A sound saved on the Snare tab, with every value away from its default, written and read
    // back, then applied in another processor: each parameter arrives as it was.
    const std::pair<const char*, float> sound[] = {
        { "mode", 1.0f },
        { "algorithm", 2.0f },
        { "snareAttack", -12.5f },
        { "snareSustain", 33.3f },
        { "snareMojo", 71.0f },
        { "mix", 42.0f },
        { "detectLow", 150.0f },
        { "detectHigh", 8000.0f },
        { "gain", -3.5f },
        { "autoGain", 0.0f },
        { "presence", 1.0f },
        { "softClip", 1.0f },
        { "attackTime", 50.0f },
        { "sustainTime", 300.0f },
    };
    KnurlProcessor source;
    for (const auto& [id, value] : sound)
    {
        auto* parameter = source.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    UserPreset saved;
    // Only the PresetSound part is assigned, read from the Snare tab's parameters, so the name and
    // mode are set separately after it.
    static_cast<knurl::PresetSound&> (saved) = knurl::soundFromParameters (source.parameters, 1);
    saved.name = "Everything";
    saved.mode = 1;
    ASSERT_TRUE (UserPresets::writeFile (UserPresets::file(), { saved }, {}));

    KnurlProcessor target; // loads the file
    ASSERT_EQ (target.userPresets.presets.size(), 1);
    target.applyPreset (1000);
    // The tolerance allows for the value's trip through normalised parameter values and the file's
    // text.
    for (const auto& [id, value] : sound)
        EXPECT_NEAR (target.parameters.getRawParameterValue (id)->load(), value, 1e-3f) << id;
    // 34 is busAttack's value before any change, as in the undo tests, so applying a Snare preset
    // leaves the Bus tab's controls alone.
    EXPECT_EQ (target.parameters.getRawParameterValue ("busAttack")->load(), 34.0f) << "another tab's controls stay";
}
