// The main panel's commands, clicked for real: switches, tabs, characters, stereo mode, preset
// stepping, the A/B comparison, Listen, the About box, and what the window leaves behind.
#include "PanelTestSupport.h"

#include <vector>

using namespace paneltest;

namespace
{
// Fixture for the panel's commands. It swaps the undo history's clock for one the test drives, and
// adds helpers for reading every parameter, filtering reported events by name, listing factory
// presets per tab and category, adding user presets and clicking the preset arrows.
struct PanelCommands : Panel
{
    // Seconds reported to the history's clock. Only settleFully advances it, so time stands still
    // between calls and changes merge until a test settles.
    double fakeNow = 0.0;

    void SetUp() override
    {
        Panel::SetUp();
        // The history commits after 0.3 s of quiet; a clock of our own makes that instant.
        processor.history.clock = [this] { return fakeNow; };
        // Commits anything left pending by the base setup, so a test's first undoSteps() baseline
        // does not include it.
        settleFully();
    }

    // One second is well past the 0.3 s of quiet the history waits for, so the tick commits any
    // pending change at once. Call it between actions that must count as separate undo steps.
    void settleFully()
    {
        fakeNow += 1.0;
        processor.history.tick();
    }

    /** Every parameter's value, to show that something changed none of them. */
    std::vector<float> allValues() const
    {
        std::vector<float> values;
        // The values come back in getParameters order, so comparing two vectors with == checks
        // every parameter one for one.
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    // Keeps the matching events in their original order and returns an empty array when none
    // match. The tests rely on that order when they read reports[0] and reports[1].
    static juce::Array<juce::var> named (const juce::Array<juce::var>& events, const char* name)
    {
        juce::Array<juce::var> found;
        for (const auto& e : events)
            if (e["event"].toString() == name)
                found.add (e);
        return found;
    }

    /** The factory presets a tab steps through from a preset of the given category. */
    static std::vector<int> factoryList (int tab, int category)
    {
        // Ascending preset indices that match both the tab (mode) and the category. The tests
        // predict stepping from a preset's position in this list: for a list {a, b, c}, next from
        // c wraps to a and previous from a wraps to c.
        std::vector<int> list;
        for (int i = 0; i < knurl::kNumPresets; ++i)
            if (knurl::kPresets[i].mode == tab && knurl::kPresets[i].category == category)
                list.push_back (i);
        return list;
    }

    // Sets only the name, tab and attack; every other field keeps the UserPreset defaults.
    void addUserPreset (const char* name, int tab, float attack)
    {
        knurl::UserPreset p;
        p.name = name;
        p.mode = tab;
        p.attack = attack;
        processor.userPresets.presets.add (p);
    }

    // The header's right and left preset arrows, in design units.
    void next() { click (370, 14); }
    void previous() { click (180, 14); }
};
} // namespace

// Each switch is clicked twice from off. It must go on and then off, report feature_used with on
// and then off, and leave exactly two undo steps. Bypass is tried both at the header light and at
// the bottom-row switch.
TEST_F (PanelCommands, SwitchesToggleReportAndMakeOneUndoStepEach)
{
    struct Case
    {
        float x, y;
        const char* paramId;
        const char* feature;
    };
    const Case cases[] = {
        { 14, 14, "bypass", "bypass" },
        { 480, 450, "bypass", "bypass" },
        { 495, 268, "presence", "air" },
        { 350, 450, "softClip", "soft_clip" },
        { 110, 450, "autoGain", "auto_gain" },
        { 260, 70, "sidechain", "sidechain" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.feature);
        // Each case starts from off and commits that first, so the reset is not counted in the
        // baseline.
        set (c.paramId, 0);
        settleFully();
        const auto steps = undoSteps();
        const auto marker = mark();

        click (c.x, c.y);
        EXPECT_EQ (value (c.paramId), 1.0f);
        // Settling between the two clicks keeps them as two undo steps instead of one merged
        // change.
        settleFully();
        click (c.x, c.y);
        EXPECT_EQ (value (c.paramId), 0.0f);
        settleFully();

        EXPECT_EQ (undoSteps(), steps + 2);
        const auto reports = named (eventsAfter (marker), "feature_used");
        ASSERT_EQ (reports.size(), 2);
        EXPECT_EQ (property (reports[0], "feature"), c.feature);
        EXPECT_EQ (property (reports[0], "choice"), "on");
        EXPECT_EQ (property (reports[1], "choice"), "off");
    }
}

// Tab clicks set mode (KICK 0, BUS 2) and report tab_opened. The character buttons set algorithm
// to 0, 1 and 2. The stereo button cycles through its four values.
TEST_F (PanelCommands, TabsCharactersAndStereoMode)
{
    auto marker = mark();
    click (90, 45);
    EXPECT_EQ (value ("mode"), 0.0f);
    click (90, 45); // the tab already shown still counts as a visit
    EXPECT_EQ (value ("mode"), 0.0f);
    click (470, 45);
    EXPECT_EQ (value ("mode"), 2.0f);

    auto tabs = named (eventsAfter (marker), "tab_opened");
    ASSERT_EQ (tabs.size(), 3);
    EXPECT_EQ (property (tabs[0], "tab"), "KICK");
    EXPECT_EQ (property (tabs[1], "tab"), "KICK");
    EXPECT_EQ (property (tabs[2], "tab"), "BUS");
    // The tab visit also leaves a "tab:KICK" breadcrumb in the shared telemetry service.
    EXPECT_TRUE (kw::kit::telemetry::Service::shared().impl().recentCrumbs().contains ("tab:KICK"));

    marker = mark();
    const float characters[][2] = { { 70, 268 }, { 200, 268 }, { 350, 268 } };
    for (int i = 0; i < 3; ++i)
    {
        click (characters[i][0], characters[i][1]);
        EXPECT_EQ (value ("algorithm"), (float) i);
    }
    const auto features = named (eventsAfter (marker), "feature_used");
    ASSERT_EQ (features.size(), 3);
    EXPECT_EQ (property (features[0], "choice"), "CLASSIC");
    EXPECT_EQ (property (features[2], "choice"), "SMOOTH");

    set ("stereo", 0);
    marker = mark();
    // Starting from stereo 0, four clicks step through 1, 2, 3 and back to 0 ((i + 1) % 4). They
    // are reported as mid, side, dual and stereo, in that order.
    const char* expected[] = { "mid", "side", "dual", "stereo" };
    for (int i = 0; i < 4; ++i)
    {
        click (320, 70);
        EXPECT_EQ (value ("stereo"), (float) ((i + 1) % 4));
    }
    const auto modes = named (eventsAfter (marker), "feature_used");
    ASSERT_EQ (modes.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (property (modes[i], "feature"), "stereo_mode");
        EXPECT_EQ (property (modes[i], "choice"), expected[i]);
    }
}

TEST_F (PanelCommands, PresetSteppingWrapsThroughTheCategory)
{
    // The first Bus preset is a drum bus sound: stepping cycles through that category's Bus presets.
    ASSERT_EQ (processor.tabPreset[2], 73);
    // Tab 2 is Bus, so this is the list of Bus presets that share preset 73's category.
    const auto list = factoryList (2, knurl::kPresets[73].category);
    // Position of 73 in the list. With n entries, next lands on list[(at + 1) % n] and previous on
    // list[(at + n - 1) % n]. For example, at 0 with n 4 gives 1 and 3.
    const auto at = (int) (std::find (list.begin(), list.end(), 73) - list.begin());
    const auto n = (int) list.size();

    const auto marker = mark();
    next();
    EXPECT_EQ (processor.tabPreset[2], list[(size_t) ((at + 1) % n)]);
    const auto loads = named (eventsAfter (marker), "preset_loaded");
    ASSERT_EQ (loads.size(), 1);
    EXPECT_EQ (property (loads[0], "bank"), knurl::kPresets[list[(size_t) ((at + 1) % n)]].name);
    // The factory flag is reported as the string "1".
    EXPECT_EQ (property (loads[0], "is_factory"), "1");

    // The first step plus n - 1 more makes n steps, one full cycle back to 73.
    for (int i = 1; i < n; ++i)
        next();
    EXPECT_EQ (processor.tabPreset[2], 73) << "a full round comes back";
    for (int i = 0; i < n; ++i)
        previous();
    EXPECT_EQ (processor.tabPreset[2], 73);
    // After n steps back undo the round, this one extra step wraps behind 73 to the last entry.
    previous();
    EXPECT_EQ (processor.tabPreset[2], list[(size_t) ((at + n - 1) % n)]);
    EXPECT_EQ (value ("mode"), 2.0f);

    // Every step is an undo step of its own.
    settleFully();
    const auto steps = undoSteps();
    const auto attack = value ("busAttack");
    next();
    settleFully();
    EXPECT_EQ (undoSteps(), steps + 1);
    // Undoing the single step restores the attack that was there before it.
    processor.history.undo();
    EXPECT_FLOAT_EQ (value ("busAttack"), attack);
}

// A tab's own user presets join its stepping list after the factory presets and before the wrap. A
// user preset saved for another tab never appears.
TEST_F (PanelCommands, PresetSteppingIncludesTheTabsOwnPresets)
{
    // Added in this order they are numbered 1000, 1001 and 1002, as applyPreset (1001) and the
    // expected 1002 below show.
    addUserPreset ("Bus Mine", 2, 11);
    addUserPreset ("Snare One", 1, 21);
    addUserPreset ("Snare Two", 1, 22);

    processor.applyPreset (1001); // Snare One: shows the Snare tab
    ASSERT_EQ (value ("mode"), 1.0f);
    // The Snare factory presets in category 2, which the list wraps to after its last user preset.
    const auto snareFactory = factoryList (1, 2);

    const auto marker = mark();
    next();
    EXPECT_EQ (processor.tabPreset[1], 1002) << "the next user preset of the tab";
    EXPECT_FLOAT_EQ (value ("snareAttack"), 22);
    const auto loads = named (eventsAfter (marker), "preset_loaded");
    ASSERT_EQ (loads.size(), 1);
    // A user preset reports its bank as "(your own)" and its factory flag as "0".
    EXPECT_EQ (property (loads[0], "bank"), "(your own)");
    EXPECT_EQ (property (loads[0], "is_factory"), "0");

    next();
    EXPECT_EQ (processor.tabPreset[1], snareFactory.front()) << "from the last entry to the first snare preset";
    previous();
    EXPECT_EQ (processor.tabPreset[1], 1002);
    EXPECT_EQ (value ("mode"), 1.0f) << "the Bus user preset never comes up on the Snare tab";

    // A current preset that is not in the list: back loads the last entry, forward the first.
    processor.tabPreset[1] = 1009;
    previous();
    EXPECT_EQ (processor.tabPreset[1], 1002);
    processor.tabPreset[1] = 1009;
    next();
    EXPECT_EQ (processor.tabPreset[1], snareFactory.front());
}

TEST_F (PanelCommands, PresetSteppingNeverLeavesTheTab)
{
    // Some categories hold presets of two tabs; stepping keeps to the tab shown.
    int snarePercussion = -1;
    // Finds the first factory Snare preset in category 6.
    for (int i = 0; i < knurl::kNumPresets && snarePercussion < 0; ++i)
        if (knurl::kPresets[i].mode == 1 && knurl::kPresets[i].category == 6)
            snarePercussion = i;
    ASSERT_GE (snarePercussion, 0);

    processor.applyPreset (snarePercussion);
    const auto list = factoryList (1, 6);
    // One step more than the list's length, so the walk wraps at least once. Every step must stay
    // on tab 1 and in category 6.
    for (size_t i = 0; i < list.size() + 1; ++i)
    {
        next();
        EXPECT_EQ (value ("mode"), 1.0f);
        EXPECT_EQ (knurl::kPresets[processor.tabPreset[1]].category, 6);
    }
}

// The A/B button toggles abIndex. The first switch to B copies A's values, and each later switch
// restores the values of the slot it shows. The reports read b, a, b, and the slots are left out
// of the saved state.
TEST_F (PanelCommands, ABComparisonRoundTrip)
{
    const auto original = value ("busAttack");
    const auto marker = mark();

    click (450, 14);
    EXPECT_EQ (processor.abIndex, 1);
    EXPECT_FLOAT_EQ (value ("busAttack"), original) << "B starts as a copy of A";

    set ("busAttack", 80);
    click (450, 14);
    EXPECT_EQ (processor.abIndex, 0);
    EXPECT_FLOAT_EQ (value ("busAttack"), original) << "A's sound comes back";

    click (450, 14);
    EXPECT_EQ (processor.abIndex, 1);
    EXPECT_FLOAT_EQ (value ("busAttack"), 80) << "and so does B's";

    const auto reports = named (eventsAfter (marker), "feature_used");
    ASSERT_EQ (reports.size(), 3);
    EXPECT_EQ (property (reports[0], "choice"), "b");
    EXPECT_EQ (property (reports[1], "choice"), "a");
    EXPECT_EQ (property (reports[2], "choice"), "b");

    juce::MemoryBlock session;
    processor.getStateInformation (session);
    // The check is a text search of the saved state for the key "abStates".
    EXPECT_FALSE (session.toString().contains ("abStates")) << "the slots are not saved";
}

TEST_F (PanelCommands, ListenChangesNoParameterAndMakesNoUndoStep)
{
    // Baselines of every parameter and of the undo count, taken before the two Listen clicks.
    const auto before = allValues();
    const auto steps = undoSteps();
    const auto marker = mark();

    click (520, 297);
    EXPECT_TRUE (processor.listen.load());
    settleFully();
    click (520, 297);
    EXPECT_FALSE (processor.listen.load());
    settleFully();

    EXPECT_EQ (allValues(), before);
    EXPECT_EQ (undoSteps(), steps);
    const auto reports = named (eventsAfter (marker), "feature_used");
    ASSERT_EQ (reports.size(), 2);
    EXPECT_EQ (property (reports[0], "feature"), "listen");
    EXPECT_EQ (property (reports[0], "choice"), "on");
    EXPECT_EQ (property (reports[1], "choice"), "off");
}

TEST_F (PanelCommands, TheMakersMarkOpensTheAboutBox)
{
    ASSERT_FALSE (editor->getAboutBox().isVisible());
    // This point is the maker's mark in the header.
    click (530, 14);
    EXPECT_TRUE (editor->getAboutBox().isVisible());
}

// Destroying the editor must turn Listen off and stop the audition; an index of -1 means nothing
// is playing.
TEST_F (PanelCommands, ClosingTheWindowStopsListenAndTheAudition)
{
    click (520, 297);
    ASSERT_TRUE (processor.listen.load());
    // The audition is started directly on the processor, not through a click.
    processor.playAudition (3);
    ASSERT_EQ (processor.auditionPlayer.index(), 3);

    // Resetting the editor pointer destroys the window.
    editor.reset();
    EXPECT_FALSE (processor.listen.load());
    EXPECT_EQ (processor.auditionPlayer.index(), -1);
}
