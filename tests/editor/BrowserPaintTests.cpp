// The preset screen as drawn: pictures of its states for a person to look at, and the pixels
// that show each state was drawn where it belongs.
#include "BrowserTests.h"

#include "editor/Theme.h"

using namespace browsertest;
using Browser = knurl::ui::Browser;
namespace C = ShaperColours;

TEST_F (Screen, PaintsAFactoryCategoryWithATagFilter)
{
    start();
    openScreen();
    click (browser->tagChip (0).getCentre()); // punch
    // The strip reads the list's size and the filter.
    EXPECT_EQ (browser->hintText(), juce::String (browser->visiblePresets().size()) + juce::String::fromUTF8 (" in drum bus \xc2\xb7 punch"));
    move (slotName (2));
    const auto image = shot ("browser-category-tag.png");

    // The selected category (DRUM BUS, row 8) has its bar in the Bus colour.
    EXPECT_EQ (editortest::argb (image, 2 * 6 + 1, 2 * (106 + 160) + 10), C::chanBus);
    EXPECT_EQ (editortest::argb (image, 2 * 20, 2 * (106 + 160) + 2), C::panelSelected);
    // The selected chip: a line in the tab colour along its top edge.
    const auto chip = browser->tagChip (0);
    EXPECT_GT (count (image, { chip.getX(), chip.getY(), chip.getWidth(), 1.0f }, C::chanBus), 20);
    // The hovered row is lit, and its star outline shows.
    const auto row = Browser::slotBounds (2);
    EXPECT_EQ (editortest::argb (image, (int) (2 * row.getX()) + 60, (int) (2 * row.getY()) + 2), C::panelHover);
    EXPECT_LT (count (image, { row.getX() + 3, row.getY() + 5, 8, 9 }, C::panelHover), 16 * 18 - 10);
    EXPECT_EQ (browser->hintText(), knurl::kPresets[browser->presetAtSlot (2)].description) << "a hovered preset's description";
}

TEST_F (Screen, PaintsYoursWithTheSaveSlotAndACurrentRow)
{
    auto store = presets ("Loop", 2, 5);
    store.add (preset ("Kick Thing", 0));
    store.getReference (1).mix = 40.0f;
    writeStore (store, { "U:2:Loop 3" });
    start();
    processor->applyPreset (1001);
    openScreen();
    move (slotName (6));
    const auto image = shot ("browser-yours-save-slot.png");

    ASSERT_EQ (browser->presetAtSlot (6), Browser::saveSlot);
    EXPECT_EQ (browser->hintText(), "Save what you are hearing, on the BUS tab");
    const auto save = Browser::slotBounds (6);
    EXPECT_EQ (editortest::argb (image, (int) (2 * save.getX()), (int) (2 * save.getY()) + 10), C::chanBus);
    EXPECT_EQ (editortest::argb (image, (int) (2 * save.getX()) + 100, (int) (2 * save.getY()) + 2), C::panelHover);

    // The current row: selected background and a bar; "40% · natural" in the Bus colour.
    const auto current = Browser::slotBounds (2);
    EXPECT_EQ (editortest::argb (image, (int) (2 * current.getX()) + 1, (int) (2 * current.getY()) + 10), C::chanBus);
    EXPECT_EQ (editortest::argb (image, (int) (2 * current.getX()) + 100, (int) (2 * current.getY()) + 2), C::panelSelected);
    EXPECT_GT (count (image, current.withTrimmedLeft (120.0f), C::chanBus), 30);
    // The starred row's star is filled in its tab's colour; the Kick preset reads "kick".
    EXPECT_GT (count (image, Browser::slotBounds (3).withWidth (14.0f), C::chanBus), 6);
    EXPECT_GT (count (image, Browser::slotBounds (0).withTrimmedLeft (150.0f), C::textDim), 4);
}

TEST_F (Screen, PaintsSearchWithItsBlinkingCaret)
{
    start();
    openScreen();
    click (400.0f, Screen::stripY);
    type ("kick");
    auto image = shot ("browser-search.png");

    // The caret follows "find: kick" in the strip, in the tab colour; 15 ticks later it is gone.
    const juce::Rectangle<float> caretBand (80.0f, 66.0f, 200.0f, 12.0f);
    EXPECT_GT (count (image, caretBand, C::chanBus), 10);
    for (int i = 0; i < 15; ++i)
        face->tick();
    EXPECT_EQ (browser->blinkTicks, 15);
    image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
    EXPECT_EQ (count (image, caretBand, C::chanBus), 0);
    EXPECT_EQ (count (image, { 0, 400, 560, 20 }, C::panel), 0) << "no chips while searching";
}

TEST_F (Screen, PaintsNameEntryInTheSaveSlot)
{
    writeStore ({ preset ("Bus 1", 2) });
    start();
    openScreen();
    showYours();
    click (slotName (1));
    type ("Heavy");
    const auto image = shot ("browser-naming.png");

    ASSERT_TRUE (browser->naming);
    EXPECT_EQ (browser->nameText, "Bus 2Heavy");
    const auto row = Browser::slotBounds (1);
    EXPECT_EQ (editortest::argb (image, (int) (2 * row.getX()) + 100, (int) (2 * row.getY()) + 2), C::panelSelected);
    EXPECT_GT (count (image, row.withTrimmedLeft (16.0f).withWidth (110.0f), C::white), 20);
    EXPECT_GT (count (image, row.withTrimmedLeft (14.0f).withWidth (110.0f), C::chanBus), 5) << "the caret";
}

TEST_F (Screen, PaintsARowArmedForDeletion)
{
    writeStore ({ preset ("Alpha", 2), preset ("Beta", 2) });
    start();
    openScreen();
    showYours();

    move (slotName (1));
    auto image = shot ("browser-hover-cross.png");
    const auto row = Browser::slotBounds (1);
    const auto right = row.withTrimmedLeft (150.0f);
    EXPECT_GT (count (image, right, C::textDim), 4) << "the cross";
    EXPECT_EQ (count (image, right, C::accent), 0);

    click (slotCross (1));
    move (slotName (0));
    image = shot ("browser-delete-armed.png");
    EXPECT_GT (count (image, right, C::accent), 20) << "DELETE? stays while the pointer is elsewhere";
}

TEST_F (Screen, PaintsTwoPages)
{
    auto store = presets ("Kick", 0, 16);
    store.addArray (presets ("Snare", 1, 12));
    writeStore (store);
    start();
    openScreen();
    showYours();
    auto image = shot ("browser-two-pages-1.png");
    EXPECT_GT (count (image, { 336, 86, 20, 14 }, C::textDim), 10) << "the page indicator, right of EXPORT";

    click (345.0f, Screen::headerY);
    move (slotName (0));
    image = shot ("browser-two-pages-2.png");
    EXPECT_EQ (browser->page, 1);
    const auto save = Browser::slotBounds (0);
    EXPECT_EQ (editortest::argb (image, (int) (2 * save.getX()), (int) (2 * save.getY()) + 10), C::chanBus);
    EXPECT_EQ (count (image, Browser::slotBounds (1), C::panel), 0) << "nothing after the save slot";
}

TEST (BrowserShot, ShotToolOpensThePresetScreen)
{
    const auto file = editortest::shotsFolder().getChildFile ("shot-browser.png");
    file.deleteFile();
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { KNURL_SHOT_PATH, "--browser", "--preset", "24", "-o", file.getFullPathName() },
                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    ASSERT_EQ (child.getExitCode(), 0u) << output;

    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_EQ (image.getWidth(), 560);
    // "Snare Body" is a SNARE preset: that row (2) of the category column is selected, with its bar.
    EXPECT_EQ (editortest::argb (image, 6, 146 + 9), C::chanSnare);
    EXPECT_EQ (editortest::argb (image, 100, 146 + 1), C::panelSelected);
    EXPECT_EQ (editortest::argb (image, 100, 107), C::panel) << "row 0, not selected";
}
