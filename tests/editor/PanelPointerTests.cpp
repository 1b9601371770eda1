// The main panel under the pointer and the keyboard: the zones, hover and cursors, drags, clicks,
// the double-click reset and where keys go.
#include "PanelTestSupport.h"

#include <set>

using namespace paneltest;

namespace
{
// Fixture with one helper: move the pointer, then read the zone the face reports as hovered.
struct PanelPointer : Panel
{
    // Goes through the mouse-move path, so it checks the hover state the face keeps, not just the
    // hit test.
    Hot hotAfterMove (float x, float y)
    {
        move (x, y);
        return face().hovered();
    }
};
} // namespace

// Probes every zone at chosen points, edges included. A zone owns its left and top edges but not
// its right and bottom (x 174 is in the previous arrow, 198 is not). A control nested in a panel
// wins over the panel, and gaps, labels and the scope answer none.
TEST_F (PanelPointer, EveryZoneAndItsPrecedence)
{
    struct Case
    {
        float x, y;
        Hot expected;
        const char* what;
    };
    const Case cases[] = {
        { 14, 14, Hot::bypassDot, "header light" },
        { 174, 14, Hot::presetPrev, "left edge belongs to the zone" },
        { 197.9f, 14, Hot::presetPrev, "" },
        { 198, 14, Hot::presetName, "right edge does not" },
        { 361.9f, 27.9f, Hot::presetName, "" },
        { 370, 14, Hot::presetNext, "" },
        { 430, 14, Hot::abCompare, "" },
        { 530, 3, Hot::makerMark, "mark grown up and down" },
        { 500, 14, Hot::none, "between A/B and the mark" },
        { 90, 45, Hot::tabKick, "" },
        { 186.5f, 45, Hot::none, "the gap between tabs" },
        { 187, 45, Hot::tabSnare, "" },
        { 470, 60.9f, Hot::tabBus, "" },
        { 50, 70, Hot::none, "ENVELOPE is no control" },
        { 150, 70, Hot::detectLow, "" },
        { 200, 70, Hot::detectHigh, "" },
        { 260, 70, Hot::sidechain, "" },
        { 320, 70, Hot::stereoMode, "two channels" },
        { 280, 150, Hot::none, "the scope" },
        { 70, 268, Hot::classic, "" },
        { 200, 268, Hot::natural, "" },
        { 350, 268, Hot::smooth, "" },
        { 495, 268, Hot::air, "" },
        { 495, 282, Hot::none, "under AIR, which is 26 high" },
        { 40, 350, Hot::attack, "" },
        { 250, 350, Hot::sustain, "" },
        { 420, 350, Hot::mojo, "" },
        { 140, 297, Hot::attackTime, "wins inside the Attack panel" },
        { 320, 297, Hot::sustainTime, "wins inside the Sustain panel" },
        { 520, 297, Hot::listen, "wins inside the Mojo panel" },
        { 40, 450, Hot::gain, "" },
        { 110, 450, Hot::autoGain, "wins inside the gain panel" },
        { 144, 450, Hot::gain, "right of AUTO" },
        { 250, 450, Hot::mix, "" },
        { 350, 450, Hot::softClip, "" },
        { 480, 450, Hot::bypass, "" },
        { 187.5f, 450, Hot::none, "gap between gain and mix" },
        { -1, 14, Hot::none, "outside the canvas" },
    };

    // First pass: each answer as hover reports it after a real move.
    for (const auto& c : cases)
        EXPECT_EQ (hotAfterMove (c.x, c.y), c.expected) << c.x << ", " << c.y << " " << c.what;

    // The same answers from the hit test itself, which painting and clicks share.
    for (const auto& c : cases)
        EXPECT_EQ (face().hotAt ({ c.x, c.y }), c.expected) << c.x << ", " << c.y;
}

TEST_F (PanelPointer, EveryZoneAnswersOnlyInsideItsOwnRectangle)
{
    // Painting and the hit test read one table of rectangles, a row per zone. A zone answered
    // outside its own rectangle would be a row read for the wrong zone: a misrouted click.
    std::set<Hot> answered;
    // An ASSERT inside the lambda returns from the lambda only. A failure ends that sweep, but the
    // test goes on to its later checks.
    const auto sweep = [&] {
        // Probes every 2 units on half-unit coordinates, starting 1.5 units outside the canvas. No
        // probe lands exactly on a whole-unit edge.
        for (float y = -1.5f; y < 477.0f; y += 2.0f)
            for (float x = -1.5f; x < 562.0f; x += 2.0f)
                if (const auto h = face().hotAt ({ x, y }); h != Hot::none)
                {
                    // Collects every zone seen, so the final count can show that each one was
                    // reachable.
                    answered.insert (h);
                    ASSERT_TRUE (knurl::ui::zoneArea (h).contains ({ x, y })) << "zone " << (int) h << " at " << x << ", " << y;
                }
    };
    // This first sweep covers the main panel with the preset screen closed.
    sweep();

    // The preset screen's own zones, all at once: YOURS with two pages (28 presets and the save
    // slot) shows IMPORT, EXPORT and the page indicator.
    for (int i = 0; i < 28; ++i)
    {
        // Only the name and tab are set. Modes 0, 1 and 2 rotate, so the presets spread over all
        // three tabs.
        knurl::UserPreset p;
        p.name = "Mine " + juce::String (i);
        p.mode = i % 3;
        processor.userPresets.presets.add (p);
    }
    // Clicking the preset name opens the preset screen.
    click (280, 14);
    auto& browser = face().getBrowser();
    ASSERT_TRUE (browser.browserOpen);
    browser.selectCategory (knurl::ui::Browser::yours);
    ASSERT_EQ (browser.pageCount(), 2);
    sweep();

    // Hot::none never enters the set, so the size reaches presetExport + 1 only when that many
    // distinct zones answered somewhere.
    EXPECT_EQ (answered.size(), (size_t) Hot::presetExport + 1) << "every zone answers somewhere";
}

// When the processor handles one channel, the stereo-mode zone is gone. A click there changes
// nothing, and the sidechain zone beside it is unchanged.
TEST_F (PanelPointer, AMonoProcessorHasNoStereoZone)
{
    // The editor is destroyed before the processor is prepared for one channel. open() then builds
    // a new one for mono.
    editor.reset();
    harness.prepare (48000.0, 256, 1);
    ASSERT_EQ (processor.chain.processedChannels(), 1);
    open();

    EXPECT_EQ (hotAfterMove (320, 70), Hot::none);
    const auto before = value ("stereo");
    click (320, 70);
    EXPECT_EQ (value ("stereo"), before) << "a click there hits nothing";
    EXPECT_EQ (hotAfterMove (260, 70), Hot::sidechain) << "the rest of the strip is unchanged";
}

// The open preset screen covers the middle of the panel. Its own zones answer there, while the
// header, the tabs and the bottom row stay live.
TEST_F (PanelPointer, OverThePresetScreenOnlyItsZonesAnswer)
{
    click (280, 14); // the preset name opens the screen
    ASSERT_TRUE (face().isBrowserOpen());

    EXPECT_EQ (hotAfterMove (40, 350), Hot::none) << "the knob below is covered";
    EXPECT_EQ (hotAfterMove (150, 70), Hot::none) << "so is the detection strip";
    EXPECT_EQ (hotAfterMove (520, 70), Hot::browserDone);
    EXPECT_EQ (hotAfterMove (400, 70), Hot::browserSearch);
    EXPECT_EQ (hotAfterMove (450, 70), Hot::mixLock);
    EXPECT_EQ (hotAfterMove (450, 90), Hot::audition);
    EXPECT_EQ (hotAfterMove (540, 90), Hot::clipNext);
    EXPECT_EQ (hotAfterMove (280, 14), Hot::presetName) << "the header stays active";
    EXPECT_EQ (hotAfterMove (40, 450), Hot::gain) << "so does the bottom row";
    EXPECT_EQ (hotAfterMove (90, 45), Hot::tabKick) << "and the tabs";

    click (520, 70); // DONE
    EXPECT_FALSE (face().isBrowserOpen());
    EXPECT_EQ (hotAfterMove (40, 350), Hot::attack);
}

// Value controls show the up-down cursor, switches and tabs the pointing hand, and the scope the
// normal cursor.
TEST_F (PanelPointer, HoverSetsTheCursorAndLeavingClearsIt)
{
    using C = juce::MouseCursor;
    struct Case
    {
        float x, y;
        C::StandardCursorType cursor;
    };
    const Case cases[] = {
        { 40, 350, C::UpDownResizeCursor },
        { 140, 297, C::UpDownResizeCursor },
        { 150, 70, C::UpDownResizeCursor },
        { 250, 450, C::UpDownResizeCursor },
        { 110, 450, C::PointingHandCursor },
        { 90, 45, C::PointingHandCursor },
        { 480, 450, C::PointingHandCursor },
        { 280, 150, C::NormalCursor },
        { 40, 450, C::UpDownResizeCursor },
    };
    for (const auto& c : cases)
    {
        move (c.x, c.y);
        EXPECT_TRUE (face().getMouseCursor() == C (c.cursor)) << c.x << ", " << c.y;
    }

    move (90, 45);
    // An exit at x 600, outside the 560-unit canvas, with no button down clears the hover.
    face().mouseExit (event ({ 600, 45 }, {}, false));
    EXPECT_EQ (face().hovered(), Hot::none);

    // During a drag the dragged zone stays lit when the pointer leaves the window.
    move (40, 350);
    press (40, 350);
    dragTo (40, 500);
    // The exit comes with a button held, so hover and drag both stay on Attack until the release.
    face().mouseExit (event ({ 40, 500 }, button(), true));
    EXPECT_EQ (face().hovered(), Hot::attack);
    EXPECT_EQ (face().dragged(), Hot::attack);
    release (40, 500);
    EXPECT_EQ (face().dragged(), Hot::none);
}

TEST_F (PanelPointer, DragArithmetic)
{
    // The Bus tab is shown at first: its knobs are the ones dragged.
    struct Case
    {
        const char* what;
        const char* paramId;
        float start;
        float x, y, travelUp;
        bool shift;
        float expected, tolerance;
    };
    // travelUp is positive for upward movement. The worked rates are: knobs 0.6 a unit (10 + 100 ×
    // 0.6 = 70), with Shift a tenth of that (10 + 6 = 16); gain 0.09 a unit; mix 0.5 a unit.
    // Detection frequencies double or halve over 40 units and times over 60, and clamps hold at
    // each range's end.
    const Case cases[] = {
        { "attack, 100 up", "busAttack", 10, 40, 350, 100, false, 70, 0.0f },
        { "attack, Shift from the start", "busAttack", 10, 40, 350, 100, true, 16, 0.0f },
        { "sustain, 50 down", "busSustain", 0, 250, 350, -50, false, -30, 0.0f },
        { "mojo, clamped at 100", "busMojo", 90, 420, 350, 100, false, 100, 0.0f },
        { "gain, 300 down from 0 dB", "gain", 0, 40, 450, -300, false, -12, 0.0f },
        { "gain, 10 up", "gain", 0, 40, 450, 10, false, 0.9f, 0.001f },
        { "mix, 20 up", "mix", 60, 250, 450, 20, false, 70, 0.0f },
        { "detect low doubles over 40", "detectLow", 100, 150, 70, 40, false, 200, 0.05f },
        { "detect high halves over 40 down", "detectHigh", 8000, 200, 70, -40, false, 4000, 1.0f },
        { "attack time doubles over 60", "attackTime", 100, 140, 297, 60, false, 200, 0.0f },
        { "sustain time halves over 60 down", "sustainTime", 100, 320, 297, -60, false, 50, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (c.paramId, c.start);
        press (c.x, c.y, c.shift);
        // The value is checked before and after the release, so the release itself must not move
        // it.
        dragInSteps (c.x, c.y, c.y - c.travelUp, c.shift);
        EXPECT_NEAR (value (c.paramId), c.expected, c.tolerance + 1e-4f);
        release (c.x, c.y - c.travelUp, c.shift);
        EXPECT_NEAR (value (c.paramId), c.expected, c.tolerance + 1e-4f);
    }
}

// Pressing Shift mid-drag rescales from the current value and position, with no jump. From 10, 50
// up gives 40 at 0.6 a unit. With Shift, 50 more adds 3 at 0.06 a unit, giving 43. Released again,
// 10 more adds 6, giving 49.
TEST_F (PanelPointer, ShiftDuringADragContinuesWithoutAJump)
{
    set ("busAttack", 10);
    press (40, 350);
    dragInSteps (40, 350, 300);
    EXPECT_FLOAT_EQ (value ("busAttack"), 40);

    dragTo (40, 300, true); // Shift pressed, pointer still
    EXPECT_FLOAT_EQ (value ("busAttack"), 40);
    dragInSteps (40, 300, 250, true);
    EXPECT_NEAR (value ("busAttack"), 43, 1e-4);

    dragTo (40, 250, false); // and let go again
    EXPECT_NEAR (value ("busAttack"), 43, 1e-4);
    dragInSteps (40, 250, 240);
    EXPECT_NEAR (value ("busAttack"), 49, 1e-4);
    release (40, 240);
}

TEST_F (PanelPointer, ADragIsOneUndoStepAndOneReport)
{
    // From 10, 100 units up gives 70 at 0.6 a unit.
    set ("busAttack", 10);
    settle();
    const auto steps = undoSteps();
    const auto marker = mark();

    press (40, 350);
    dragInSteps (40, 350, 250);
    release (40, 250);
    settle();

    EXPECT_EQ (undoSteps(), steps + 1);
    const auto reports = eventsAfter (marker);
    // Exactly one report: the intermediate drag steps send none of their own.
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (reports[0]["event"].toString(), "parameter_interaction");
    EXPECT_EQ (property (reports[0], "parameter"), "attack");
    EXPECT_EQ (property (reports[0], "tab"), "BUS");
    EXPECT_EQ (property (reports[0], "value_band"), "80-90%"); // +70 of -100 … 100

    processor.history.undo();
    EXPECT_FLOAT_EQ (value ("busAttack"), 10);
}

// The second press of a double click resets to the default, and the drag continues from there: 10
// units up adds 6. The reset and the drag make one undo step, and the framework's later
// double-click call is ignored.
TEST_F (PanelPointer, DoubleClickResetsAndTheFollowingMovementIsTheSameStep)
{
    set ("busSustain", 30);
    settle();
    const auto steps = undoSteps();
    // Index 2 is the Bus tab; index 1 matches busSustain.
    const auto defaultValue = knurl::kModeDefaults[2][1]; // -14

    click (250, 350);
    // The last argument gives this press a click count of 2, the second press of a double click.
    press (250, 350, false, 2);
    EXPECT_FLOAT_EQ (value ("busSustain"), defaultValue) << "the second press resets";
    dragInSteps (250, 350, 340);
    EXPECT_FLOAT_EQ (value ("busSustain"), defaultValue + 6) << "and the drag goes on from the default";
    release (250, 340);
    face().mouseDoubleClick (event ({ 250, 340 }, {}, false)); // the framework's call after the release
    EXPECT_FLOAT_EQ (value ("busSustain"), defaultValue + 6) << "the late double-click call changes nothing";

    settle();
    // Reset plus drag commit as one step, so a single undo goes back to 30.
    EXPECT_EQ (undoSteps(), steps + 1);
    processor.history.undo();
    EXPECT_FLOAT_EQ (value ("busSustain"), 30);

    // A plain double click with no movement resets too.
    set ("gain", 5);
    doubleClick (40, 450);
    EXPECT_FLOAT_EQ (value ("gain"), 0);
}

// AUTO sits inside the gain panel. A press that moves drags the gain (50 units up × 0.09 = 4.5),
// while a click toggles autoGain.
TEST_F (PanelPointer, AutoIsASwitchWhenClickedAndDragsTheGainWhenMoved)
{
    set ("gain", 0);
    set ("autoGain", 0);
    const auto marker = mark();

    press (110, 450);
    dragInSteps (110, 450, 400);
    release (110, 400);
    EXPECT_NEAR (value ("gain"), 4.5f, 1e-4);
    EXPECT_EQ (value ("autoGain"), 0.0f) << "a press that moves does not switch";

    click (110, 450);
    EXPECT_EQ (value ("autoGain"), 1.0f);
    EXPECT_NEAR (value ("gain"), 4.5f, 1e-4) << "a click does not nudge the gain";

    // A pointer that trembles by a unit is still a click.
    press (110, 450);
    // A one-unit movement stays within what still counts as a click.
    dragTo (111, 449);
    release (111, 449);
    EXPECT_EQ (value ("autoGain"), 0.0f);
    EXPECT_NEAR (value ("gain"), 4.5f, 1e-4);

    // Two quick clicks on AUTO are two switches, not a gain reset.
    doubleClick (110, 450);
    // It was off after the trembling click. Two toggles leave it off again, and the gain is not
    // reset.
    EXPECT_EQ (value ("autoGain"), 0.0f);
    EXPECT_NEAR (value ("gain"), 4.5f, 1e-4);

    int gainReports = 0, autoReports = 0;
    for (const auto& e : eventsAfter (marker))
    {
        // The comparisons add as 0 or 1.
        gainReports += e["event"].toString() == "parameter_interaction" && property (e, "parameter") == "gain";
        autoReports += e["event"].toString() == "feature_used" && property (e, "feature") == "auto_gain";
    }
    EXPECT_EQ (autoReports, 4); // click, trembling click, and the double click's two
    EXPECT_GE (gainReports, 1) << "the moved press reports the gain";
}

// A click needs the press and release in the same zone, and the pointer must not leave that zone
// in between.
TEST_F (PanelPointer, AClickNeedsPressAndReleaseOnTheSameZone)
{
    ASSERT_EQ (value ("mode"), 2.0f);
    press (90, 45); // KICK
    dragTo (280, 45);
    release (280, 45); // SNARE
    EXPECT_EQ (value ("mode"), 2.0f) << "nothing is selected";

    press (480, 450); // BYPASS, moved away and back
    dragTo (480, 470);
    dragTo (480, 450);
    release (480, 450);
    EXPECT_EQ (value ("bypass"), 0.0f) << "a press that wandered is no click";

    click (90, 45);
    EXPECT_EQ (value ("mode"), 0.0f);
}

// keyPressed returns false for keys the face does not use, so they travel on to the editor. With
// the search field active it consumes them.
TEST_F (PanelPointer, KeysGoToTheEditorUnlessTextIsBeingTyped)
{
    const juce::KeyPress undo ('z', juce::ModifierKeys::commandModifier, 'z');
    EXPECT_FALSE (face().keyPressed (undo)) << "undo travels on to the editor";
    EXPECT_FALSE (face().keyPressed (juce::KeyPress ('a', {}, 'a')));

    click (280, 14); // open the preset screen
    click (400, 70); // SEARCH
    ASSERT_TRUE (face().getBrowser().searchActive);

    // Gain is set to 3 so an undo that reached the history would visibly change it.
    set ("gain", 3);
    EXPECT_TRUE (face().keyPressed (undo)) << "typing swallows undo";
    EXPECT_FLOAT_EQ (value ("gain"), 3);
    EXPECT_TRUE (face().keyPressed (juce::KeyPress ('k', {}, 'k')));
    EXPECT_TRUE (face().getBrowser().searchText.endsWith ("k")) << "and the typing goes to the search";
}
