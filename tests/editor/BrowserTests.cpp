// The preset screen on a real editor: lists, paging, search, stars, deleting, saving, renaming,
// audition and the MIX lock, driven by pointer and key events.
#include "BrowserTests.h"

#include <audition/Clips.h>

using namespace browsertest;
using Browser = knurl::ui::Browser;
using Hot = knurl::ui::Face::Hot;

// The Bus tab's start preset is in DRUM BUS (category 8), so the list opens on that category. Its
// first row, "Rap Drum Bus Punch", is a different preset from the one loaded.
TEST_F (Screen, OpensOnTheCategoryOfTheTabsPresetAndCloses)
{
    start();
    markReports();
    openScreen();
    EXPECT_EQ (browser->category, 8) << "the start Bus preset is a DRUM BUS one";
    EXPECT_EQ (browser->listTitle(), "DRUM BUS");
    EXPECT_EQ (slots()[0], "Rap Drum Bus Punch");
    EXPECT_TRUE (reports().contains ("view:preset_screen"));

    // Two ways to close the screen are checked: DONE at x 520 on the strip, then the header's
    // preset name after reopening.
    click (520.0f, Screen::stripY); // DONE
    EXPECT_FALSE (browser->browserOpen);
    openScreen();
    click (280.0f, 14.0f); // the header's preset name closes it again
    EXPECT_FALSE (browser->browserOpen);
}

TEST_F (Screen, SaveSlotIsOfferedOnlyWhileTheTabHasRoom)
{
    // 15 Bus presets and 2 Kick presets make 17. Bus has one free place under the 16-per-tab
    // limit.
    auto store = presets ("Loop", 2, 15);
    store.addArray (presets ("Kick", 0, 2));
    writeStore (store);
    start();
    ASSERT_EQ (processor->userPresets.presets.size(), 17);
    // The Bus attack is set to 12 here so the test can show that the saved preset takes the
    // current sound.
    processor->parameters.getParameter ("busAttack")->setValueNotifyingHost (processor->parameters.getParameter ("busAttack")->convertTo0to1 (12.0f));

    openScreen();
    showYours();
    EXPECT_EQ (browser->listTitle(), "YOURS");
    // Kick first, then Bus, then the save slot for the Bus tab.
    EXPECT_EQ (slots()[0], "Kick 1");
    // YOURS lists Kick presets first (slots 0 and 1), then Bus (slots 2 to 16). The save slot
    // comes last, at 17, for the current tab.
    EXPECT_EQ (slots()[2], "Loop 1");
    EXPECT_EQ (slots()[17], "+");
    EXPECT_EQ (browser->presetAtSlot (17), Browser::saveSlot);
    EXPECT_EQ (browser->pageCount(), 1);

    markReports();
    click (slotName (17));
    EXPECT_TRUE (browser->naming);
    // A renameTarget of -1 means the entry names a new preset rather than renaming a stored one.
    EXPECT_EQ (browser->renameTarget, -1);
    EXPECT_EQ (browser->nameText, "Bus 1");
    EXPECT_TRUE (face->getWantsKeyboardFocus());

    backspace (5);
    // Five backspaces erase "Bus 1". The trailing space is dropped on save, but the double space
    // inside is kept, as the find below shows.
    type ("Big  Room ");
    enter();
    EXPECT_FALSE (browser->naming);
    EXPECT_FALSE (face->getWantsKeyboardFocus());

    // The sixteenth Bus preset: saved with the current sound, and now the tab's preset.
    const auto disk = onDisk();
    ASSERT_EQ (disk.presets.size(), 18);
    const auto at = disk.find (2, "Big  Room");
    ASSERT_GE (at, 0);
    EXPECT_FLOAT_EQ (disk.presets[at].attack, 12.0f);
    EXPECT_FLOAT_EQ (disk.presets[at].mix, 60.0f);
    // User presets are addressed as 1000 plus their store position.
    EXPECT_EQ (processor->tabPreset[2], 1000 + at);
    EXPECT_EQ (reports(), juce::StringArray ("preset_saved:BUS"));

    // Sixteen on the tab: no save slot, and nothing after the last preset.
    EXPECT_EQ (slots()[17], "Big  Room");
    // With 16 Bus presets the save slot is gone, so slot 18, just past the 18 presets, holds
    // nothing.
    EXPECT_EQ (browser->presetAtSlot (18), Browser::nothing);

    // The save slot belongs to the current tab: on Kick it is offered again.
    setTab (0);
    // Kick has only 2 presets, so the save slot returns at slot 18 when the Kick tab is current.
    EXPECT_EQ (browser->presetAtSlot (18), Browser::saveSlot);
}

TEST_F (Screen, TwentyEightPresetsMakeTwoPagesAndTheSecondHoldsTheSaveSlot)
{
    // 16 + 12 = 28 rows fill the first page exactly. The second page holds only the save slot for
    // the Bus tab.
    auto store = presets ("Kick", 0, 16);
    store.addArray (presets ("Snare", 1, 12));
    writeStore (store);
    start();
    openScreen();
    showYours();

    ASSERT_EQ (browser->visiblePresets().size(), 28);
    EXPECT_EQ (browser->pageCount(), 2);
    EXPECT_EQ (slots()[27], "Snare 12");

    // The page indicator: IMPORT and EXPORT take x 230 … 336, the previous-clip arrow 356 … 378.
    EXPECT_EQ (face->hotAt ({ 330.0f, Screen::headerY }), Hot::presetExport);
    // With two pages, x 345 on the header sits between EXPORT (which ends at 336) and the
    // previous-clip arrow (which starts at 356), and it steps the page.
    EXPECT_EQ (face->hotAt ({ 345.0f, Screen::headerY }), Hot::browserPage);
    EXPECT_EQ (face->hotAt ({ 360.0f, Screen::headerY }), Hot::clipPrevious);

    click (345.0f, Screen::headerY);
    EXPECT_EQ (browser->page, 1);
    auto second = slots();
    EXPECT_EQ (second[0], "+");
    second.remove (0);
    second.removeEmptyStrings();
    EXPECT_TRUE (second.isEmpty());

    // Stepping past the last page wraps back to page 0.
    click (345.0f, Screen::headerY);
    EXPECT_EQ (browser->page, 0) << "paging wraps";

    click (345.0f, Screen::headerY);
    // The list is on page 1 when a new category is chosen. The new list starts on page 0, and
    // since it fits one page the page zone disappears.
    click (categoryRow (2));
    EXPECT_EQ (browser->page, 0) << "another list starts on its first page";
    EXPECT_EQ (face->hotAt ({ 345.0f, Screen::headerY }), Hot::none) << "one page: no page zone";
}

TEST_F (Screen, PreviousClipArrowOwnsItsPlaceWhileThereArePages)
{
    start();
    openScreen();
    ASSERT_EQ (browser->pageCount(), 1);

    // Search for a letter most presets have: more than 28 results.
    click (400.0f, Screen::stripY);
    type ("e");
    ASSERT_GT (browser->pageCount(), 1);
    // While searching, IMPORT and EXPORT are not shown, so the page zone starts at x 330 and ends
    // just before the arrow at 356.
    EXPECT_EQ (face->hotAt ({ 330.0f, Screen::headerY }), Hot::browserPage);
    EXPECT_EQ (face->hotAt ({ 355.0f, Screen::headerY }), Hot::browserPage);
    EXPECT_EQ (face->hotAt ({ 356.0f, Screen::headerY }), Hot::clipPrevious);
    EXPECT_EQ (face->hotAt ({ 377.9f, Screen::headerY }), Hot::clipPrevious);

    // x 367 is the previous-clip arrow: the clip steps from 20 to 19 and the page does not change.
    click (367.0f, Screen::headerY);
    EXPECT_EQ (browser->auditionClip, 19);
    EXPECT_EQ (browser->page, 0);
    click (330.0f, Screen::headerY);
    EXPECT_EQ (browser->page, 1);
}

TEST_F (Screen, SearchMatchesNamesAndDescriptionsInAnyCase)
{
    writeStore ({ preset ("my KICK thing", 2), preset ("Other", 2), preset ("kickless", 0) });
    start();
    openScreen();
    const auto categoryList = browser->visiblePresets();

    markReports();
    click (400.0f, Screen::stripY);
    EXPECT_TRUE (browser->searchActive);
    EXPECT_TRUE (face->getWantsKeyboardFocus());
    EXPECT_EQ (browser->listTitle(), "FOUND");
    EXPECT_EQ (reports(), juce::StringArray ("preset_search:"));

    type ("KICK");
    EXPECT_EQ (browser->hintText(), "find: KICK");
    const auto found = browser->visiblePresets();
    EXPECT_TRUE (found.contains (0));   // "Kick Punch": the name
    // Preset 58 is checked alongside 0 to show that a second catalogue preset is found as well.
    EXPECT_TRUE (found.contains (58));  // "Bring Out Kick"
    EXPECT_FALSE (found.contains (20)); // "Snare Crack"
    // 1000 and 1002 are the two stored names that contain "kick" in some case. "Other" (1001) is
    // not found.
    EXPECT_TRUE (found.contains (1000));
    EXPECT_FALSE (found.contains (1001));
    EXPECT_TRUE (found.contains (1002));
    EXPECT_EQ (found.getLast(), 1002) << "user presets follow the catalogue, in store order";
    EXPECT_EQ (found[found.size() - 2], 1000);
    EXPECT_TRUE (browser->tagChipAt (browser->tagChip (0).getCentre()) < 0) << "no chips while searching";

    backspace (4);
    type ("kIcK");
    // A query in a different case gives the same list, so matching ignores case.
    EXPECT_EQ (browser->visiblePresets(), found);

    // Cleared with Backspace: the category's list again, still titled FOUND.
    backspace (4);
    EXPECT_EQ (browser->searchText, "");
    EXPECT_EQ (browser->visiblePresets(), categoryList);
    // Search stays active with an empty query, so the title stays FOUND while the list falls back
    // to the category's.
    EXPECT_EQ (browser->listTitle(), "FOUND");

    // Undo keys are typed into the search, not performed.
    EXPECT_TRUE (key ('z', 0, juce::ModifierKeys::commandModifier));
    EXPECT_EQ (browser->searchText, "");

    // At most 24 characters.
    type ("abcdefghijklmnopqrstuvwxyz");
    // Of the 26 letters typed, only the first 24 are kept.
    EXPECT_EQ (browser->searchText, "abcdefghijklmnopqrstuvwx");

    EXPECT_TRUE (key (juce::KeyPress::escapeKey, 27));
    EXPECT_FALSE (browser->searchActive);
    EXPECT_EQ (browser->searchText, "");
    EXPECT_FALSE (face->getWantsKeyboardFocus());
    // After Escape, a plain letter is no longer handled here and passes on.
    EXPECT_FALSE (key ('a', 'a')) << "keys travel on once search is off";
}

TEST_F (Screen, SearchLeftOpenDoesNotTakeKeysWhileTheScreenIsClosed)
{
    start();
    openScreen();
    click (400.0f, Screen::stripY);
    type ("sn");
    // DONE closes the screen but does not end an active search. The query and its state stay for
    // the next opening.
    click (520.0f, Screen::stripY); // DONE
    EXPECT_TRUE (browser->searchActive);
    EXPECT_FALSE (key ('z', 'z', juce::ModifierKeys::commandModifier)) << "undo reaches the editor";
    EXPECT_FALSE (face->getWantsKeyboardFocus());

    openScreen();
    EXPECT_TRUE (face->getWantsKeyboardFocus());
    EXPECT_EQ (browser->searchText, "sn");
    type ("a");
    EXPECT_EQ (browser->searchText, "sna");
}

TEST_F (Screen, StarDoesNotLoadAndClickOnTheNameDoes)
{
    start();
    openScreen();
    const auto attack = value ("busAttack");

    markReports();
    click (slotStar (0));
    // Factory favourites are keyed "F:" followed by the preset's name.
    const auto key = juce::String ("F:Rap Drum Bus Punch");
    EXPECT_TRUE (processor->userPresets.favourites.contains (key));
    EXPECT_TRUE (onDisk().favourites.contains (key)) << "saved at once";
    // The star neither loads the preset nor changes the sound: the tab keeps 73, and the attack is
    // unchanged.
    EXPECT_EQ (processor->tabPreset[2], 73);
    EXPECT_FLOAT_EQ (value ("busAttack"), attack);
    EXPECT_EQ (reports(), juce::StringArray ("preset_favourite:"));

    click (categoryRow (Browser::favouritesRow));
    // The only starred preset is 64, the "Rap Drum Bus Punch" row that was starred.
    EXPECT_EQ (browser->visiblePresets(), juce::Array<int> (64));
    EXPECT_EQ (browser->hintText(), "1 starred");

    markReports();
    click (slotName (0));
    EXPECT_EQ (processor->tabPreset[2], 64);
    EXPECT_FLOAT_EQ (value ("busAttack"), 32.0f);
    EXPECT_EQ (reports(), juce::StringArray ("loaded:Rap Drum Bus Punch:factory"));

    // Unstarring from the favourites list removes the row at once, leaving the list empty.
    click (slotStar (0));
    EXPECT_FALSE (processor->userPresets.favourites.contains (key));
    EXPECT_TRUE (browser->visiblePresets().isEmpty());
}

TEST_F (Screen, TagChipsFilterOneTagAtATime)
{
    start();
    openScreen();
    const auto all = browser->visiblePresets().size();
    const auto chip = [this] (int i) { return browser->tagChip (i).getCentre(); };

    markReports();
    click (chip (0)); // punch
    // Chip 0 sets bit 1 and chip 1 sets bit 2 of tagFilter. Only one bit is set at a time.
    EXPECT_EQ (browser->tagFilter, 1u);
    for (auto id : browser->visiblePresets())
        EXPECT_NE (knurl::kPresets[id].tags & 1u, 0u) << knurl::kPresets[id].name;
    EXPECT_LT (browser->visiblePresets().size(), all);
    EXPECT_EQ (reports(), juce::StringArray ("preset_tag:punch"));

    click (chip (1));
    EXPECT_EQ (browser->tagFilter, 2u) << "another chip replaces the filter";
    click (chip (1));
    EXPECT_EQ (browser->tagFilter, 0u) << "the same chip twice clears it";
    EXPECT_EQ (browser->visiblePresets().size(), all);

    // No Kick-category preset is tagged room: an empty list, and the hint says why.
    click (categoryRow (0));
    click (chip (5));
    EXPECT_TRUE (browser->visiblePresets().isEmpty());
    EXPECT_EQ (browser->hintText(), juce::String::fromUTF8 ("0 in kick \xc2\xb7 room"));
}

TEST_F (Screen, DeleteNeedsTwoClicksOnTheSameCross)
{
    // On YOURS, A, B and C fill slots 0 to 2, the save slot is 3, and slot 4 is empty.
    writeStore ({ preset ("A", 2), preset ("B", 2), preset ("C", 2) }, { "U:2:B" });
    start();
    openScreen();
    showYours();

    click (slotCross (1));
    EXPECT_EQ (browser->pendingDeleteSlot, 1);
    EXPECT_EQ (processor->userPresets.presets.size(), 3);

    // The armed row is remembered as a single slot index, so arming another row replaces it.
    click (slotCross (2));
    EXPECT_EQ (browser->pendingDeleteSlot, 2) << "a cross of another row arms that row instead";
    click (slotName (0));
    EXPECT_EQ (browser->pendingDeleteSlot, -1) << "a click elsewhere disarms";
    click (slotCross (1));
    click (slotName (4)); // an empty slot
    EXPECT_EQ (browser->pendingDeleteSlot, -1);
    EXPECT_EQ (processor->userPresets.presets.size(), 3);

    markReports();
    click (slotCross (1));
    // The second click on the armed cross deletes B. Its favourite "U:2:B" is removed with it, and
    // C moves up to store position 1.
    click (slotCross (1));
    EXPECT_EQ (browser->pendingDeleteSlot, -1);
    const auto disk = onDisk();
    ASSERT_EQ (disk.presets.size(), 2);
    EXPECT_EQ (disk.presets[1].name, "C");
    EXPECT_FALSE (disk.favourites.contains ("U:2:B"));
    EXPECT_EQ (reports(), juce::StringArray ("preset_deleted:BUS"));
}

TEST_F (Screen, RenameConflictKeepsTheOldName)
{
    // The Kick tab is listed first, so Alpha on tab 0 is slot 0, Alpha on tab 2 is slot 1, and
    // Beta is slot 2, which is store position 1 (id 1001).
    writeStore ({ preset ("Alpha", 2), preset ("Beta", 2), preset ("Alpha", 0) });
    start();
    openScreen();
    showYours();
    ASSERT_EQ (slots()[1], "Alpha");
    ASSERT_EQ (slots()[2], "Beta");

    doubleClick (slotName (2));
    ASSERT_TRUE (browser->naming);
    EXPECT_EQ (browser->renameTarget, 1001);
    EXPECT_EQ (browser->nameText, "Beta");

    markReports();
    backspace (4);
    type ("Alpha");
    // "Alpha" already exists on the Bus tab, so the rename is refused and Beta keeps its name in
    // memory and on disk.
    enter();
    EXPECT_EQ (browser->statusMessage, "that tab already has a sound called that");
    EXPECT_EQ (browser->hintText(), "that tab already has a sound called that");
    shot ("browser-rename-refused.png");
    EXPECT_EQ (processor->presetNameFor (1001), "Beta");
    EXPECT_EQ (onDisk().presets[1].name, "Beta");
    EXPECT_EQ (reports(), juce::StringArray ("preset_renamed:"));

    // Empty names are refused the same way; the preset's own name is accepted silently.
    doubleClick (slotName (2));
    backspace (10);
    // A name of only spaces counts as empty and is refused with the same message.
    type ("   ");
    enter();
    EXPECT_EQ (browser->statusMessage, "that tab already has a sound called that");
    doubleClick (slotName (2));
    // Confirming the unchanged name is accepted without any message, because the preset's own name
    // does not conflict.
    enter();
    EXPECT_EQ (browser->statusMessage, "");
    EXPECT_EQ (processor->presetNameFor (1001), "Beta");

    // Another tab may hold the name.
    doubleClick (slotName (0));
    EXPECT_EQ (browser->nameText, "Alpha");
    backspace (5);
    type ("Beta");
    enter();
    EXPECT_EQ (browser->statusMessage, "");
    EXPECT_EQ (onDisk().presets[2].name, "Beta");
}

TEST_F (Screen, RenamedStarredPresetStaysStarred)
{
    writeStore ({ preset ("Alpha", 2), preset ("Beta", 2) });
    start();
    openScreen();
    showYours();

    click (slotStar (0));
    ASSERT_TRUE (browser->isStarred (1000));

    doubleClick (slotName (0));
    backspace (5);
    type ("Gamma");
    enter();
    EXPECT_EQ (processor->presetNameFor (1000), "Gamma");
    EXPECT_TRUE (browser->isStarred (1000));
    const auto disk = onDisk();
    // The favourite key is "U:", the tab, and the name, so renaming must rewrite the key for the
    // star to stay on the preset.
    EXPECT_EQ (disk.favourites, juce::StringArray ("U:2:Gamma"));
    EXPECT_EQ (disk.presets[0].name, "Gamma");
}

TEST_F (Screen, DoubleClickOnStarOrCrossDoesNotRenameAndEscapeCancels)
{
    writeStore ({ preset ("Alpha", 2) });
    start();
    openScreen();
    showYours();

    // (A double-click on the cross is its two clicks: it deletes.)
    EXPECT_FALSE (browser->startRename (0, slotCross (0)));
    // A double-click on the star is two toggles, so the preset ends up unstarred and no rename
    // starts.
    doubleClick (slotStar (0));
    EXPECT_FALSE (browser->naming);
    EXPECT_FALSE (browser->isStarred (1000)) << "starred and unstarred again";

    doubleClick (slotName (0));
    ASSERT_TRUE (browser->naming);
    type ("x");
    shot ("browser-renaming.png");
    EXPECT_TRUE (key (juce::KeyPress::escapeKey, 27));
    EXPECT_FALSE (browser->naming);
    EXPECT_EQ (processor->presetNameFor (1000), "Alpha");

    // A release that hits nothing of the screen ends the entry too.
    doubleClick (slotName (0));
    ASSERT_TRUE (browser->naming);
    // x 200, y 100 on the list header hits no zone, and releasing there ends the name entry.
    click (200.0f, 100.0f); // the list header, away from its zones
    EXPECT_FALSE (browser->naming);
}

TEST_F (Screen, PresetSavedByAnotherInstanceAppearsWhenTheScreenReopens)
{
    writeStore ({ preset ("Early", 2), preset ("Mine", 2, 40.0f) });
    start();
    processor->applyPreset (1001);
    openScreen();
    EXPECT_EQ (browser->category, Browser::yours) << "the tab shows a user preset";
    EXPECT_EQ (slots()[1], "Mine");

    {
        KnurlProcessor other;
        // The other instance removes "Early" and adds "From Two" on tab 0, then saves. This screen
        // keeps its old list until it is reopened.
        other.deleteUserPreset (1000);
        other.userPresets.presets.add (preset ("From Two", 0));
        ASSERT_TRUE (other.userPresets.save());
    }
    EXPECT_EQ (browser->visiblePresets().size(), 2) << "not before the screen reopens";

    click (520.0f, Screen::stripY);
    openScreen();
    EXPECT_EQ (slots()[0], "From Two");
    EXPECT_EQ (slots()[1], "Mine");
    // Removing "Early" moves "Mine" from position 1 to 0, so the Bus tab's preset id changes from
    // 1001 to 1000.
    EXPECT_EQ (processor->tabPreset[2], 1000) << "the tab follows its preset to its new place";
}

TEST_F (Screen, SavingMergesWithDiskAndKeepsEveryTabOnItsPreset)
{
    writeStore ({ preset ("Kicky", 0), preset ("Snappy", 1) });
    start();
    processor->applyPreset (1001); // the Snare tab on Snappy
    setTab (2);

    // Another instance deletes Kicky meanwhile.
    {
        KnurlProcessor other;
        other.deleteUserPreset (1000);
    }

    // Opening the screen reloads the store. Kicky is gone, so Snappy moves to position 0 and the
    // Snare tab follows it to 1000.
    openScreen();
    // The screen reloaded: Snappy is now at position 0.
    EXPECT_EQ (processor->tabPreset[1], 1000);
    showYours();

    // A third instance adds one while this one is naming.
    click (slotName (1));
    ASSERT_TRUE (browser->naming);
    {
        KnurlProcessor third;
        third.userPresets.presets.add (preset ("Theirs", 2));
        ASSERT_TRUE (third.userPresets.save());
    }
    // The save merges with the store as written by the third instance: "Theirs" is kept, and the
    // new "Bus 1" is appended after it at 1002.
    enter();

    const auto disk = onDisk();
    ASSERT_EQ (disk.presets.size(), 3);
    EXPECT_EQ (disk.presets[0].name, "Snappy");
    EXPECT_EQ (disk.presets[1].name, "Theirs");
    EXPECT_EQ (disk.presets[2].name, "Bus 1");
    EXPECT_EQ (processor->tabPreset[2], 1002);
    EXPECT_EQ (processor->presetNameFor (processor->tabPreset[1]), "Snappy");
}

TEST_F (Screen, AuditionPlaysStepsAndStops)
{
    start();
    openScreen();
    markReports();

    // x 450 on the header plays or stops the audition, and x 541 steps to the next clip. The clip
    // starts at 20.
    click (450.0f, Screen::headerY);
    EXPECT_EQ (processor->auditionPlayer.index(), 20);
    click (541.0f, Screen::headerY);
    EXPECT_EQ (browser->auditionClip, 21);
    // While the audition is playing, stepping to the next clip switches the player immediately.
    EXPECT_EQ (processor->auditionPlayer.index(), 21) << "a playing audition switches at once";
    click (450.0f, Screen::headerY);
    EXPECT_EQ (processor->auditionPlayer.index(), -1);
    EXPECT_EQ (reports(), juce::StringArray (juce::String ("audition:") + knurl::audition::kClips[20].name, juce::String ("audition:stop")));

    click (367.0f, Screen::headerY);
    EXPECT_EQ (browser->auditionClip, 20);
    EXPECT_EQ (processor->auditionPlayer.index(), -1) << "stepping does not start it";

    // Next from 39 wraps to 0, and previous from 0 wraps back to 39.
    browser->auditionClip = 39;
    click (541.0f, Screen::headerY);
    EXPECT_EQ (browser->auditionClip, 0);
    click (367.0f, Screen::headerY);
    EXPECT_EQ (browser->auditionClip, 39);
}

TEST_F (Screen, MixLockFlipsTheSessionFlag)
{
    start();
    openScreen();
    markReports();
    // x 460 on the strip toggles the MIX lock. Each click flips it and sends a report with its new
    // state.
    click (460.0f, Screen::stripY);
    EXPECT_TRUE (processor->mixGainLocked());
    click (460.0f, Screen::stripY);
    EXPECT_FALSE (processor->mixGainLocked());
    EXPECT_EQ (reports(), juce::StringArray ({ "lock_mix_gain:on", "lock_mix_gain:off" }));
}

TEST_F (Screen, LoadingAUserPresetReportsYourOwn)
{
    writeStore ({ preset ("Alpha", 0, 70.0f) });
    start();
    openScreen();
    showYours();
    markReports();
    click (slotName (0));
    EXPECT_EQ (processor->tabPreset[0], 1000);
    EXPECT_FLOAT_EQ (value ("kickAttack"), 70.0f);
    // The preset is on tab 0, so loading it switches the mode parameter to the Kick tab (index 0).
    EXPECT_EQ (value ("mode"), 0.0f) << "the preset's tab is shown";
    EXPECT_EQ (reports(), juce::StringArray ("loaded:(your own):user"));
}
