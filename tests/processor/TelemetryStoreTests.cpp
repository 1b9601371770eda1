// The privacy file: defaults, damaged contents, the install id and the two changes.
#include <kit/telemetry/PrivacyStore.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace kw::kit::telemetry;

namespace
{
// Only the telemetry folder is removed: the maker's folder also holds other files of the product.
juce::File telemetryFolder() { return store::settingsFile().getParentDirectory(); }

// A valid install id is exactly 32 characters, all lower-case hex digits, so an id with upper-case
// hex or any other length fails.
bool isInstallId (const juce::String& id)
{
    return id.length() == 32 && id.containsOnly ("0123456789abcdef");
}

// Reads the file through the store's own path on every call, so each check sees what is on disk at
// that moment rather than what the store has cached.
juce::var fileJson() { return juce::JSON::parse (store::settingsFile().loadFileAsString()); }

// Property names come back in the object's stored order, so comparing them with a StringArray
// checks the key order as well as the set of keys; anything that is not an object gives an empty
// list.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys;
}

// SetUp removes the folder so every test starts with no file; TearDown also reloads, so the
// store's cache holds no settings left over from the test that just ran.
class TelemetryStore : public ::testing::Test
{
protected:
    void SetUp() override { telemetryFolder().deleteRecursively(); }
    void TearDown() override
    {
        telemetryFolder().deleteRecursively();
        // With the folder gone, this reload writes a fresh id file, as the no-file test shows; the
        // next SetUp deletes it again.
        store::reload();
    }

    // The ASSERTs here return only from this helper, not from the calling test, so a failed write
    // shows as a failure but the test body still runs.
    static void writeFile (const juce::String& text)
    {
        ASSERT_TRUE (store::settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (store::settingsFile().replaceWithText (text));
    }
};
} // namespace

TEST_F (TelemetryStore, FileLivesInTheMakersTelemetryFolderUnderTheUserConfig)
{
    const auto file = store::settingsFile();
    EXPECT_EQ (file.getFileName(), "privacy.json");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "telemetry");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory().getFileName(), "Holmvane");
    // isAChildOf accepts any depth below the user application data folder, not only a direct
    // child.
    EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
    EXPECT_FALSE (file.getParentDirectory().exists()) << "asking for the path must not create the folder";
}

TEST_F (TelemetryStore, NoFileGivesDefaultsAndWritesANewIdAtOnce)
{
    const auto s = store::reload();
    EXPECT_EQ (s.share, Settings::neverChosen);
    EXPECT_EQ (s.disclosureSeen, 0);
    EXPECT_TRUE (isInstallId (s.installId)) << s.installId;

    ASSERT_TRUE (store::settingsFile().existsAsFile()) << "the folder is created and the id persisted";
    const auto json = fileJson();
    // While sharing has never been chosen, the new file has no shareUsageData key at all, only the
    // id followed by the disclosure count.
    EXPECT_EQ (keysOf (json), juce::StringArray ({ "installID", "disclosureSeen" }));
    EXPECT_EQ (json["installID"].toString(), s.installId);
    EXPECT_TRUE (json["disclosureSeen"].isInt());

    // The id stays fixed: the cache and a fresh read of the file agree.
    EXPECT_EQ (store::settings().installId, s.installId);
    // readOrCreate goes back to the file, so this checks that the id on disk is the one cached,
    // not a second id made on the read.
    EXPECT_EQ (store::readOrCreate().installId, s.installId);
}

TEST_F (TelemetryStore, DamagedOrForeignContentsReadAsDefaults)
{
    const juce::String id = "0123456789abcdef0123456789abcdef";
    // keepsId means the id read is the table's id and the file must be left byte for byte as
    // written; otherwise a new valid id must have been written over it.
    const struct
    {
        juce::String text;
        int share;
        bool keepsId;
        int disclosureSeen;
    } cases[] = {
        { "", Settings::neverChosen, false, 0 },
        { "{ \"shareUsageData\": tr", Settings::neverChosen, false, 0 },
        { "[true, \"" + id + "\"]", Settings::neverChosen, false, 0 },
        { "{\"shareUsageData\": \"false\", \"installID\": \"" + id + "\", \"disclosureSeen\": 1}", Settings::neverChosen, true, 1 },
        { "{\"shareUsageData\": 0, \"installID\": \"" + id + "\"}", Settings::neverChosen, true, 0 },
        { "{\"shareUsageData\": null, \"installID\": \"" + id + "\"}", Settings::neverChosen, true, 0 },
        { "{\"shareUsageData\": true, \"installID\": \"" + id + "\"}", Settings::sharingOn, true, 0 },
        { "{\"shareUsageData\": false, \"installID\": \"" + id + "\", \"disclosureSeen\": 1}", Settings::sharingOff, true, 1 },
        { "{\"shareUsageData\": false, \"installID\": { \"x\": 1 }}", Settings::sharingOff, false, 0 },
        { "{\"shareUsageData\": true, \"installID\": \"\"}", Settings::sharingOn, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        writeFile (c.text);
        // readOrCreate rather than reload, so each case reads the file that writeFile has just put
        // there.
        const auto s = store::readOrCreate();
        EXPECT_EQ (s.share, c.share);
        EXPECT_EQ (s.disclosureSeen, c.disclosureSeen);
        if (c.keepsId)
        {
            EXPECT_EQ (s.installId, id);
            EXPECT_EQ (store::settingsFile().loadFileAsString(), c.text) << "a readable id leaves the file alone";
        }
        else
        {
            EXPECT_TRUE (isInstallId (s.installId)) << s.installId;
            const auto json = fileJson();
            EXPECT_EQ (json["installID"].toString(), s.installId) << "a new id is written over the damaged file";
            // The choice that could be read survives the rewrite.
            EXPECT_EQ (json.getProperty ("shareUsageData", {}).isBool(), c.share != Settings::neverChosen);
        }
    }
}

TEST_F (TelemetryStore, SwitchingFromNeverChosenGoesOffThenOnAndIsWrittenEachTime)
{
    store::reload();
    // From neverChosen the first toggle lands on sharingOff, and each toggle updates the cache and
    // the file together.
    EXPECT_EQ (store::toggleSharing().share, Settings::sharingOff);
    EXPECT_EQ (store::settings().share, Settings::sharingOff);
    EXPECT_FALSE ((bool) fileJson()["shareUsageData"]);

    EXPECT_EQ (store::toggleSharing().share, Settings::sharingOn);
    EXPECT_EQ (store::settings().share, Settings::sharingOn);
    const auto json = fileJson();
    EXPECT_TRUE (json["shareUsageData"].isBool());
    EXPECT_TRUE ((bool) json["shareUsageData"]);
    // Toggling leaves disclosureSeen as it was.
    EXPECT_EQ ((int) json["disclosureSeen"], 0);

    // markDisclosureSeen sets the count to 1 and keeps the current sharing choice.
    const auto seen = store::markDisclosureSeen();
    EXPECT_EQ (seen.disclosureSeen, 1);
    EXPECT_EQ (seen.share, Settings::sharingOn);
    EXPECT_EQ ((int) fileJson()["disclosureSeen"], 1);
    EXPECT_EQ (store::readOrCreate().share, Settings::sharingOn) << "what a new process would read";
}

TEST_F (TelemetryStore, WriteReplacesTheWholeFileInKeyOrder)
{
    // The 10000-character file is far longer than the JSON that replaces it, so any part of the
    // old text left behind would still contain an 'x'.
    writeFile (juce::String::repeatedString ("x", 10000));
    ASSERT_TRUE (store::write ({ Settings::sharingOff, "00000000000000000000000000000001", 1 }));

    const auto text = store::settingsFile().loadFileAsString();
    EXPECT_TRUE (text.containsChar ('\n')) << "the multi-line form";
    EXPECT_FALSE (text.containsChar ('x'));
    const auto json = juce::JSON::parse (text);
    EXPECT_EQ (keysOf (json), juce::StringArray ({ "shareUsageData", "installID", "disclosureSeen" }));
    EXPECT_FALSE ((bool) json["shareUsageData"]);
    EXPECT_EQ (json["installID"].toString(), "00000000000000000000000000000001");
    EXPECT_EQ ((int) json["disclosureSeen"], 1);

    const auto files = store::settingsFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    // Only privacy.json may remain in the folder after the write.
    EXPECT_EQ (files.size(), 1) << "no temporary file is left behind";
}

TEST_F (TelemetryStore, AFailedWriteKeepsTheChoiceForThisRunAndALaterWritePersistsIt)
{
    store::reload();
    // A plain file where the telemetry folder should be makes the folder impossible to create.
    ASSERT_TRUE (telemetryFolder().deleteRecursively());
    // A plain file with the folder's name means createDirectory fails, so every write from here on
    // fails.
    ASSERT_TRUE (telemetryFolder().replaceWithText ("in the way"));

    EXPECT_FALSE (store::write (store::settings()));
    // The toggle still returns and caches sharingOff even though its write failed.
    EXPECT_EQ (store::toggleSharing().share, Settings::sharingOff);
    EXPECT_EQ (store::settings().share, Settings::sharingOff) << "the running program behaves as chosen";

    ASSERT_TRUE (telemetryFolder().deleteFile());
    // Once the obstacle is gone, this write stores the cached state as a whole, so the toggle that
    // failed to persist reaches the file along with the disclosure count.
    EXPECT_EQ (store::markDisclosureSeen().share, Settings::sharingOff);
    const auto json = fileJson();
    EXPECT_TRUE (json["shareUsageData"].isBool());
    EXPECT_FALSE ((bool) json["shareUsageData"]);
    EXPECT_EQ ((int) json["disclosureSeen"], 1);
}

TEST_F (TelemetryStore, ChangesFromSeveralThreadsAreNeitherLostNorTorn)
{
    const auto id = store::reload().installId;

    // 200 switches from never chosen: the first turns sharing off, so an even count ends on.
    std::vector<std::thread> threads;
    // Eight threads of 25 toggles each: a lost or interleaved update would leave the final state
    // or the file out of step, and an unchanged id shows that no thread read a torn file and made
    // a new id.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([] {
            for (int i = 0; i < 25; ++i)
                store::toggleSharing();
        });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (store::settings().share, Settings::sharingOn);
    const auto onDisk = store::readOrCreate();
    EXPECT_EQ (onDisk.share, Settings::sharingOn);
    EXPECT_EQ (onDisk.installId, id);
}
