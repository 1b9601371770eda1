// IMPORT and EXPORT on the preset screen: the dialogs they open, and what the chosen file does,
// answered in place of a person through the dialog's completion.
#include "BrowserTests.h"

using namespace browsertest;
using Browser = knurl::ui::Browser;

namespace
{
// Fixture for the preset screen's IMPORT and EXPORT. Dialogs never really open: each request is
// recorded in requests, and its completion is kept in answer, so a test picks the file in place of
// a person.
struct Exchange : Screen
{
    // Used only to get a unique path. SetUp makes that path a directory and TearDown deletes it
    // with its contents.
    juce::TemporaryFile folderName;
    juce::File folder;
    juce::Array<Browser::ChooserRequest> requests;
    // Holds the completion of the most recent dialog only. Each new request replaces it, so
    // exportTo and importFrom answer the dialog their own click just opened.
    std::function<void (const juce::File&)> answer;

    void SetUp() override
    {
        Screen::SetUp();
        folder = folderName.getFile();
        ASSERT_TRUE (folder.createDirectory());
        // The dialogs start on the desktop, and one test exports straight into it, so that folder
        // must exist on the machine running the tests.
        juce::File::getSpecialLocation (juce::File::userDesktopDirectory).createDirectory();
    }

    void TearDown() override
    {
        // The base teardown runs first, while the folder still exists, and only then is the folder
        // removed.
        Screen::TearDown();
        folder.deleteRecursively();
    }

    /** The screen on YOURS, with dialogs that wait for the test to answer. */
    void openYours()
    {
        openScreen();
        showYours();
        // This must be set after showYours, on the browser that openScreen created. Until a test
        // calls answer, the request stays open and nothing is written.
        browser->showChooser = [this] (juce::FileChooser&, const Browser::ChooserRequest& r, std::function<void (const juce::File&)> done) {
            requests.add (r);
            answer = std::move (done);
        };
    }

    void exportTo (const juce::File& f)
    {
        // x 300 on the header is EXPORT. The ASSERT returns only from this helper, so a missing
        // dialog fails the test without calling an empty function.
        click (300.0f, Screen::headerY);
        ASSERT_TRUE (answer != nullptr);
        answer (f);
    }

    void importFrom (const juce::File& f)
    {
        // x 250 on the header is IMPORT. The ASSERT here also returns only from this helper.
        click (250.0f, Screen::headerY);
        ASSERT_TRUE (answer != nullptr);
        answer (f);
    }
};
} // namespace

// Requests are recorded in click order, so the export request is index 0 and the import request is
// index 1.
TEST_F (Exchange, DialogsOpenWithTheirTitlesPlacesPatternsAndFlags)
{
    start();
    openYours();
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    using Flags = juce::FileBrowserComponent;

    click (300.0f, Screen::headerY);
    click (250.0f, Screen::headerY);
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[0].title, "Export your KNURL presets");
    EXPECT_EQ (requests[0].initial, desktop.getChildFile ("My KNURL presets.xml"));
    EXPECT_EQ (requests[0].pattern, "*.xml");
    EXPECT_EQ (requests[0].flags, Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting);
    EXPECT_EQ (requests[1].title, "Import KNURL presets");
    EXPECT_EQ (requests[1].initial, desktop);
    EXPECT_EQ (requests[1].pattern, "*.xml");
    EXPECT_EQ (requests[1].flags, Flags::openMode | Flags::canSelectFiles);
    // The chooser object is kept on the browser while its dialog is open.
    EXPECT_NE (browser->fileChooser, nullptr);

    // Only while YOURS is listed without search.
    click (Screen::categoryRow (3));
    // Clearing the earlier requests lets the check below see only the clicks made on the other
    // category.
    requests.clear();
    click (300.0f, Screen::headerY);
    click (250.0f, Screen::headerY);
    EXPECT_TRUE (requests.isEmpty());
}

// The store file does not exist yet. Exporting first writes an empty store, then copies it, so the
// exported file reads back as zero presets.
TEST_F (Exchange, ExportWithNoStoreOnDiskWritesAnEmptyStoreFirst)
{
    start();
    ASSERT_FALSE (UserPresets::file().exists());
    openYours();

    markReports();
    exportTo (juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("My KNURL presets.xml"));
    EXPECT_EQ (browser->statusMessage, "exported 0 to My KNURL presets.xml");
    EXPECT_EQ (browser->hintText(), "exported 0 to My KNURL presets.xml");
    // The report carries no detail. The failure test below shows it is sent even when the write
    // fails.
    EXPECT_EQ (reports(), juce::StringArray ("presets_exported:"));

    ASSERT_TRUE (UserPresets::file().existsAsFile());
    // Import was never clicked, so the last request is the export request, and its suggested file
    // is the one exported to.
    const auto exported = requests.getLast().initial;
    EXPECT_EQ (exported.loadFileAsString(), UserPresets::file().loadFileAsString());
    juce::Array<UserPreset> read;
    EXPECT_TRUE (UserPresets::readFile (exported, read, nullptr));
    EXPECT_TRUE (read.isEmpty());
}

// The chosen name is forced to end in .xml. "backup" becomes backup.xml, and "presets.txt" becomes
// presets.xml, which overwrites the "old" file already there.
TEST_F (Exchange, ExportCopiesTheStoreAndGivesANameWithoutExtensionXml)
{
    writeStore ({ preset ("Alpha", 0), preset ("Beta", 2) }, { "F:Kick Punch" });
    start();
    openYours();

    exportTo (folder.getChildFile ("backup"));
    EXPECT_EQ (browser->statusMessage, "exported 2 to backup.xml");
    EXPECT_FALSE (folder.getChildFile ("backup").exists());
    EXPECT_EQ (folder.getChildFile ("backup.xml").loadFileAsString(), UserPresets::file().loadFileAsString());

    // Another extension is replaced; an existing file is replaced.
    folder.getChildFile ("presets.xml").replaceWithText ("old");
    exportTo (folder.getChildFile ("presets.txt"));
    EXPECT_EQ (browser->statusMessage, "exported 2 to presets.xml");
    EXPECT_EQ (folder.getChildFile ("presets.xml").loadFileAsString(), UserPresets::file().loadFileAsString());

    // The store's own file is already there.
    exportTo (UserPresets::file());
    EXPECT_EQ (browser->statusMessage, "exported 2 to user-presets.xml");
    EXPECT_EQ (onDisk().presets.size(), 2);
}

TEST_F (Exchange, ExportThatCannotWriteSaysSo)
{
    writeStore ({ preset ("Alpha", 0) });
    start();
    openYours();

    const auto blocked = folder.getChildFile ("taken.xml");
    // A directory named taken.xml that holds a file cannot be replaced by a file, so this write
    // must fail.
    ASSERT_TRUE (blocked.getChildFile ("inside").create()); // a folder that is not empty
    markReports();
    exportTo (blocked);
    EXPECT_EQ (browser->statusMessage, "could not write that file");
    EXPECT_EQ (reports(), juce::StringArray ("presets_exported:"));

    // A parent folder that does not exist is not created, so this write fails the same way.
    exportTo (folder.getChildFile ("missing-folder").getChildFile ("x.xml"));
    EXPECT_EQ (browser->statusMessage, "could not write that file");
    EXPECT_EQ (onDisk().presets.size(), 1) << "the store is unchanged";
}

TEST_F (Exchange, CancelledDialogsDoNothing)
{
    start();
    openYours();
    browser->statusMessage = "before";
    markReports();
    // An empty File stands for a cancelled dialog. No status, no report, and not even the empty
    // store that an export would otherwise write.
    exportTo ({});
    importFrom ({});
    EXPECT_EQ (browser->statusMessage, "before");
    EXPECT_TRUE (reports().isEmpty());
    EXPECT_FALSE (UserPresets::file().exists());
}

TEST_F (Exchange, ImportingTheFileJustExportedAddsNothing)
{
    writeStore ({ preset ("Alpha", 0), preset ("Beta", 2) });
    start();
    openYours();
    const auto exported = folder.getChildFile ("mine.xml");
    exportTo (exported);
    // The store's modification time is recorded so the test can show the import saves nothing.
    const auto written = UserPresets::file().getLastModificationTime();

    markReports();
    importFrom (exported);
    EXPECT_EQ (browser->statusMessage, "nothing new in that file");
    // Both names already exist on their tabs, so the import adds nothing and the count stays at 2.
    EXPECT_EQ (processor->userPresets.presets.size(), 2);
    EXPECT_EQ (UserPresets::file().getLastModificationTime(), written) << "nothing to write";
    EXPECT_EQ (reports(), juce::StringArray ("presets_imported:"));

    // Neither does a file that is not a preset file, or one that is missing.
    const auto other = folder.getChildFile ("other.xml");
    other.replaceWithText ("<SOMETHING-ELSE/>");
    importFrom (other);
    EXPECT_EQ (browser->statusMessage, "nothing new in that file");
    importFrom (folder.getChildFile ("gone.xml"));
    EXPECT_EQ (browser->statusMessage, "nothing new in that file");
}

// A tab holds at most 16 presets. The Bus tab already has 10, so only 6 of the 19 new names fit:
// Theirs 1 through Theirs 6 land at store positions 10 to 15.
TEST_F (Exchange, ImportAddsWhatIsNewWhileTheTabHasRoom)
{
    writeStore (presets ("Mine", 2, 10));
    start();
    // 1003 is user preset 3 on the Bus tab. It is checked below to show the import does not move
    // the tab.
    processor->applyPreset (1003);
    openYours();

    // Twenty Bus presets; the first repeats a stored name, exactly, and is skipped.
    auto incoming = presets ("Mine", 2, 1);
    incoming.addArray (presets ("Theirs", 2, 20));
    // Index 2 of incoming is "Theirs 2", which lands at store position 11.
    incoming.getReference (2).attack = 42.0f;
    const auto file = folder.getChildFile ("theirs.xml");
    ASSERT_TRUE (UserPresets::writeFile (file, incoming, { "F:Kick Punch" }));

    importFrom (file);
    EXPECT_EQ (browser->statusMessage, "imported 6 sounds");
    const auto disk = onDisk();
    ASSERT_EQ (disk.presets.size(), 16);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (disk.presets[10 + i].name, "Theirs " + juce::String (i + 1));
    EXPECT_FLOAT_EQ (disk.presets[11].attack, 42.0f) << "every value comes along";
    EXPECT_TRUE (disk.favourites.isEmpty()) << "the file's favourites are not taken";
    EXPECT_EQ (processor->tabPreset[2], 1003) << "the tab keeps its preset";
    EXPECT_EQ (browser->category, Browser::yours);

    // The same names on another tab are other sounds; then exactly one new sound.
    const auto one = folder.getChildFile ("one.xml");
    // Both presets are on tab 0, where no preset has these names, so both are added. The third
    // import adds one more, on tab 1: 16 + 2 + 1 = 19.
    ASSERT_TRUE (UserPresets::writeFile (one, { preset ("mine 1", 0), preset ("Theirs 1", 0) }, {}));
    importFrom (one);
    EXPECT_EQ (browser->statusMessage, "imported 2 sounds");
    ASSERT_TRUE (UserPresets::writeFile (one, { preset ("Only", 1) }, {}));
    importFrom (one);
    EXPECT_EQ (browser->statusMessage, "imported 1 sound");
    EXPECT_EQ (onDisk().presets.size(), 19);
}

TEST_F (Exchange, AnAnswerAfterTheWindowClosedDoesNothing)
{
    writeStore ({ preset ("Alpha", 0) });
    start();
    openYours();
    click (300.0f, Screen::headerY);
    // A copy of the completion outlives the editor. Calling it after the window is gone must not
    // export anything.
    auto late = answer;
    editor.reset();
    late (folder.getChildFile ("late.xml"));
    EXPECT_FALSE (folder.getChildFile ("late.xml").exists());
}

TEST_F (Exchange, AFailedSaveSaysSoAndTheChangeStaysUntilASaveSucceeds)
{
    // Each case pairs a change made through the screen with a test of whether the store holds it.
    // The same check runs on memory first, then on disk.
    const struct
    {
        const char* what;
        std::function<void (Exchange&)> change;
        std::function<bool (const UserPresets&)> changed;
    } cases[] = {
        { "star", [] (Exchange& t) { t.click (slotStar (0)); },
          [] (const UserPresets& s) { return s.favourites.contains ("U:2:Mine 1"); } },
        { "delete",
          [] (Exchange& t) {
              // Two clicks on the same cross delete a preset. Slot 1 on YOURS is "Mine 2", the
              // second Bus preset.
              t.click (slotCross (1));
              t.click (slotCross (1));
          },
          [] (const UserPresets& s) { return s.find (2, "Mine 2") < 0; } },
        { "rename",
          [] (Exchange& t) {
              t.doubleClick (slotName (0));
              // Six backspaces erase "Mine 1" before the new name is typed.
              t.backspace (6);
              t.type ("Yours");
              t.enter();
          },
          [] (const UserPresets& s) { return s.find (2, "Yours") == 0; } },
        { "save",
          [] (Exchange& t) {
              // With two Bus presets, slot 2 is the save slot. Enter accepts its offered name,
              // "Bus 1".
              t.click (slotName (2)); // the save slot
              t.enter();
          },
          [] (const UserPresets& s) { return s.find (2, "Bus 1") >= 0; } },
        { "import",
          [] (Exchange& t) {
              const auto file = t.folder.getChildFile ("theirs.xml");
              ASSERT_TRUE (UserPresets::writeFile (file, { preset ("Theirs", 1) }, {}));
              t.importFrom (file);
          },
          [] (const UserPresets& s) { return s.find (1, "Theirs") >= 0; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fixture is reused for every case: it is set up again here and torn down by hand at
        // the end of the loop.
        Screen::SetUp();
        writeStore (presets ("Mine", 2, 2));
        start();
        openYours();

        // A file where the preset folder should be: nothing can be written there, even by root.
        const auto presetFolder = UserPresets::file().getParentDirectory();
        // The directory is replaced by a plain file, so every save made by the change below must
        // fail.
        presetFolder.deleteRecursively();
        ASSERT_TRUE (presetFolder.replaceWithText ("in the way"));

        c.change (*this);
        EXPECT_EQ (browser->statusMessage, "could not save your presets");
        EXPECT_EQ (browser->hintText(), "could not save your presets");
        EXPECT_TRUE (c.changed (processor->userPresets)) << "the change stays in this instance";
        EXPECT_EQ (presetFolder.loadFileAsString(), "in the way");

        // Once the folder can be written again, the next save takes the change along.
        presetFolder.deleteFile();
        ASSERT_TRUE (processor->saveUserPresets());
        EXPECT_TRUE (c.changed (onDisk()));
        // "Mine 1" is missing from disk only in the rename case, where it became "Yours".
        EXPECT_EQ (onDisk().find (2, "Mine 1") < 0, juce::String (c.what) == "rename");
        // A star click triggers a save. This one succeeds, so the earlier error message is
        // cleared.
        click (slotStar (0));
        EXPECT_EQ (browser->statusMessage, "") << "a save that works takes the message away";

        // Both are destroyed so that the next case's start() builds a new editor and processor
        // over a fresh store.
        editor.reset();
        processor.reset();
    }
}
