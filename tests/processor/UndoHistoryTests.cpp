#include "processor/PluginProcessor.h"
#include <kwcore/app/UndoHistory.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using kwcore::app::UndoHistory;

namespace
{
/** A history over a plain string, with a clock the test moves. */
struct Plain
{
    UndoHistory history;
    std::string state = "0";
    double now = 10.0;

    Plain()
    {
        history.capture = [this] { return state; };
        history.restore = [this] (const std::string& s) { state = s; };
        history.clock = [this] { return now; };
        history.tick(); // the baseline
    }

    /** One committed step: an edit, then quiet time. */
    void step (const std::string& next)
    {
        history.noteEdit();
        state = next;
        now += 1.0;
        history.tick();
    }
};

/** A processor whose undo clock the test moves; ticks as its timer would, through the
    processor's own tick, which skips the snapshot while nothing can have changed. */
struct Editing
{
    KnurlProcessor p;
    double now = 100.0;

    Editing()
    {
        p.history.clock = [this] { return now; };
        p.tickHistory(); // the baseline, as the first timer tick stores it
    }

    float value (const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

    void write (const char* id, float v)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    }

    /** A one-click edit: reported just before the value is written. */
    void click (const char* id, float v)
    {
        p.noteEdit();
        write (id, v);
    }

    /** Lets time pass with the timer ticking every 33 ms. */
    void pass (double seconds)
    {
        for (double t = 0.033; t <= seconds + 1e-9; t += 0.033)
        {
            now += 0.033;
            p.tickHistory();
        }
    }

    size_t steps() const { return p.history.undoStack.size(); }

    /** The snapshot of the state as it is now: the XML text of the state without the editor settings. */
    std::string snapshot() { return p.stateTree (false).createXml()->toString().toStdString(); }

    /** Counts the snapshots the history takes from now on. */
    int& countCaptures()
    {
        auto inner = p.history.capture;
        p.history.capture = [this, inner] { ++captures; return inner(); };
        return captures;
    }

    int captures = 0;
};

knurl::UserPreset userPreset (const char* name, int mode, float attack)
{
    knurl::UserPreset u;
    u.name = name;
    u.mode = mode;
    u.attack = attack;
    return u;
}
} // namespace

TEST (UndoHistory, StepsUndoAndRedo)
{
    Plain h;
    h.step ("1");
    h.step ("2");
    ASSERT_EQ (h.history.undoStack.size(), 2u);

    h.history.undo();
    EXPECT_EQ (h.state, "1");
    h.history.undo();
    EXPECT_EQ (h.state, "0");
    h.history.undo(); // nothing left: nothing changes
    EXPECT_EQ (h.state, "0");
    h.history.redo();
    h.history.redo();
    EXPECT_EQ (h.state, "2");
    h.history.redo();
    EXPECT_EQ (h.state, "2");

    // An edit that changes nothing keeps what can be redone; one that changes clears it.
    h.history.undo();
    h.step ("1");
    EXPECT_EQ (h.history.redoStack.size(), 1u);
    h.step ("3");
    EXPECT_TRUE (h.history.redoStack.empty());
    h.history.redo();
    EXPECT_EQ (h.state, "3");
}

TEST (UndoHistory, KeepsTheNewestHundredSteps)
{
    Plain h;
    for (int i = 1; i <= 101; ++i)
        h.step (std::to_string (i));
    EXPECT_EQ (h.history.undoStack.size(), 100u);
    for (int i = 0; i < 100; ++i)
        h.history.undo();
    EXPECT_EQ (h.state, "1"); // "0" went with the 101st step
    h.history.undo();
    EXPECT_EQ (h.state, "1");
    EXPECT_EQ (h.history.undoStack.size() + h.history.redoStack.size(), 100u);
}

TEST (UndoHistory, GesturesNestAndNeverGoNegative)
{
    Plain h;
    h.history.endGesture();
    EXPECT_EQ (h.history.gestureDepth, 0);

    h.history.beginGesture();
    h.history.beginGesture();
    h.history.noteEdit();
    h.state = "dragged";
    h.now += 5.0;
    h.history.endGesture(); // the inner one: still dragging
    h.history.tick();
    EXPECT_TRUE (h.history.undoStack.empty());
    h.history.endGesture();
    h.history.tick(); // no quiet time needed after the outermost gesture
    EXPECT_EQ (h.history.undoStack.size(), 1u);
    EXPECT_EQ (h.history.gestureDepth, 0);
}

TEST (UndoHistory, UnreportedChangesMoveTheBaselineOnly)
{
    Plain h;
    h.state = "automated";
    h.history.tick();
    EXPECT_TRUE (h.history.undoStack.empty());
    EXPECT_EQ (h.history.current, "automated");
}

TEST (Undo, ADragIsOneStep)
{
    Editing e;
    e.p.editBegan();
    for (int i = 1; i <= 50; ++i)
    {
        e.write ("busAttack", 34.0f + (float) i);
        e.p.noteEdit();
        e.pass (0.1); // a slow drag: far longer than the quiet time, still one step
    }
    EXPECT_EQ (e.steps(), 0u);
    e.p.editEnded();
    e.pass (0.033);
    EXPECT_EQ (e.steps(), 1u);

    e.p.history.undo();
    EXPECT_EQ (e.value ("busAttack"), 34.0f);
    e.p.history.redo();
    EXPECT_EQ (e.value ("busAttack"), 84.0f);
}

TEST (Undo, ClicksMergeWithinTheQuietTime)
{
    const struct
    {
        double apart;
        size_t steps;
    } cases[] = { { 0.2, 1 }, { 0.5, 2 } };
    for (const auto& c : cases)
    {
        Editing e;
        e.click ("softClip", 1.0f);
        e.pass (c.apart);
        e.click ("presence", 1.0f);
        e.pass (1.0);
        EXPECT_EQ (e.steps(), c.steps) << c.apart << " s apart";
    }

    // A lone click is committed between 0.3 and 0.333 s after it.
    Editing e;
    e.click ("presence", 1.0f);
    e.pass (0.264);
    EXPECT_EQ (e.steps(), 0u);
    e.pass (0.066);
    EXPECT_EQ (e.steps(), 1u);
}

TEST (Undo, UndoRightAfterAClickUndoesIt)
{
    Editing e;
    e.click ("mix", 20.0f);
    e.pass (0.1);
    e.p.history.undo();
    EXPECT_EQ (e.value ("mix"), 60.0f);
    EXPECT_EQ (e.p.history.redoStack.size(), 1u);
    e.pass (1.0); // nothing pending, nothing changed: no step appears
    EXPECT_EQ (e.steps(), 0u);
}

TEST (Undo, ADragBackToWhereItStartedLeavesNoStep)
{
    Editing e;
    e.click ("busMojo", 70.0f);
    e.pass (1.0);
    e.p.history.undo();
    ASSERT_EQ (e.p.history.redoStack.size(), 1u);

    e.p.editBegan();
    e.write ("busSustain", 10.0f);
    e.p.noteEdit();
    e.write ("busSustain", -14.0f);
    e.p.noteEdit();
    e.p.editEnded();
    e.pass (0.5);
    EXPECT_EQ (e.steps(), 0u);
    EXPECT_EQ (e.p.history.redoStack.size(), 1u);

    e.click ("busSustain", 0.0f); // a change after an undo: nothing left to redo
    e.pass (0.5);
    EXPECT_TRUE (e.p.history.redoStack.empty());
    EXPECT_EQ (e.steps(), 1u);
}

TEST (Undo, HostAutomationIsNeverAStep)
{
    Editing e;
    e.click ("gain", 3.0f);
    e.pass (0.5);
    ASSERT_EQ (e.steps(), 1u);

    e.write ("gain", -6.0f); // the host moves it, unreported
    e.write ("busAttack", 0.0f);
    e.pass (1.0);
    EXPECT_EQ (e.steps(), 1u);

    e.p.history.undo(); // back to before the click, which also drops the automated change
    EXPECT_EQ (e.value ("gain"), 0.0f);
    EXPECT_EQ (e.value ("busAttack"), 34.0f);
}

TEST (Undo, AnIdleInstanceTakesNoSnapshots)
{
    Editing e;
    e.write ("bypass", 0.0f); // the framework reports a parameter's first setting, changed or not
    e.pass (0.5);
    const auto& captures = e.countCaptures();
    e.pass (10.0);
    EXPECT_EQ (captures, 0);

    // A host that sets a parameter to the value it has, on the audio thread, every block (as
    // automation or a wrapper may) changes nothing.
    std::thread ([&e] {
        for (int i = 0; i < 100; ++i)
            e.write ("bypass", 0.0f);
    }).join();
    e.pass (1.0);
    EXPECT_EQ (captures, 0);

    e.write ("gain", 2.0f); // seen, adopted, and then quiet again
    e.pass (0.5);
    EXPECT_GE (captures, 1);
    EXPECT_EQ (e.p.history.current, e.snapshot());
    const auto after = captures;
    e.pass (10.0);
    EXPECT_EQ (captures, after);
}

TEST (Undo, EveryUnreportedChangeMovesTheBaselineAtTheNextTick)
{
    // Idle ticks skip the snapshot; none of these may then be missed or become a step.
    const struct
    {
        const char* what;
        std::function<void (Editing&)> change;
    } cases[] = {
        { "automation set on another thread", [] (Editing& e) { std::thread ([&e] { e.write ("gain", -4.0f); }).join(); } },
        { "a host state restore",
          [] (Editing& e) {
              Editing other;
              other.write ("busAttack", 12.0f);
              juce::MemoryBlock saved;
              other.p.getStateInformation (saved);
              e.p.setStateInformation (saved.getData(), (int) saved.getSize());
          } },
        { "a child added to the parameter tree",
          [] (Editing& e) { e.p.parameters.state.appendChild (juce::ValueTree ("EXTRA"), nullptr); } },
        { "the Bus tab's user preset renamed", [] (Editing& e) { e.p.userPresets.presets.getReference (0).name = "Yours Now"; } },
        { "the Bus tab's user preset gone", [] (Editing& e) { e.p.userPresets.presets.clear(); } },
        { "another user preset at the Bus tab's position",
          [] (Editing& e) { e.p.userPresets.presets.insert (0, userPreset ("Other", 2, 30.0f)); } },
        { "the Kick tab set to another preset", [] (Editing& e) { e.p.tabPreset[0] = 1; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Editing e;
        e.p.userPresets.presets.add (userPreset ("Mine", 2, 30.0f));
        e.click ("busMojo", 10.0f);
        e.pass (0.5);
        e.p.applyPreset (knurl::kUserPresetBase); // unreported: the Bus tab shows "Mine"
        e.pass (0.5);
        ASSERT_EQ (e.p.history.current, e.snapshot());
        ASSERT_EQ (e.steps(), 1u);

        c.change (e);
        const auto changed = e.snapshot();
        ASSERT_NE (changed, e.p.history.current);
        e.pass (0.033);
        EXPECT_EQ (e.p.history.current, changed);
        EXPECT_EQ (e.steps(), 1u);
        EXPECT_TRUE (e.p.history.redoStack.empty());
    }
}

TEST (Undo, AnUndoThatDoesNotReadBackAsItsSnapshotIsAdoptedAsItIs)
{
    // "Mine" sounds exactly like the start preset, so the steps below change only the name shown.
    Editing e;
    auto mine = knurl::UserPreset::from (knurl::kPresets[knurl::kTabStartPreset[2]]);
    mine.name = "Mine";
    e.p.userPresets.presets.add (mine);
    const auto start = e.snapshot();
    e.p.noteEdit();
    e.p.applyPreset (knurl::kUserPresetBase);
    e.pass (0.5);
    e.p.noteEdit();
    e.p.applyPreset (knurl::kTabStartPreset[2]);
    e.pass (0.5);
    ASSERT_EQ (e.steps(), 2u);

    // Undo brings back a snapshot naming "Mine", which is gone: restoring it changes nothing,
    // and what the instance now holds is the start state, not that snapshot.
    e.p.userPresets.presets.clear();
    e.p.history.undo();
    ASSERT_EQ (e.snapshot(), start);
    ASSERT_NE (e.p.history.current, start);
    e.pass (0.033);
    EXPECT_EQ (e.p.history.current, start);
    EXPECT_EQ (e.steps(), 1u);
    EXPECT_EQ (e.p.history.redoStack.size(), 1u);
}

TEST (Undo, AHostRestoreIsNeverAStep)
{
    Editing e;
    juce::MemoryBlock saved;
    e.p.getStateInformation (saved);

    e.click ("busAttack", 10.0f);
    e.pass (0.5);
    e.click ("busAttack", 20.0f);
    e.pass (0.5);
    ASSERT_EQ (e.steps(), 2u);

    e.p.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (e.value ("busAttack"), 34.0f);
    e.pass (0.1);
    EXPECT_EQ (e.steps(), 2u);

    e.p.history.undo(); // the snapshot before the last user step, not what the restore replaced
    EXPECT_EQ (e.value ("busAttack"), 10.0f);
    e.p.history.redo(); // the restored state
    EXPECT_EQ (e.value ("busAttack"), 34.0f);
}

TEST (Undo, PresetLoadsAreStepsThatRestoreTheTabsPreset)
{
    Editing e;
    e.p.noteEdit();
    e.p.applyPreset (42);
    e.pass (0.5);
    ASSERT_EQ (e.steps(), 1u);
    EXPECT_EQ (e.value ("mode"), 0.0f);

    e.p.history.undo();
    EXPECT_EQ (e.value ("mode"), 2.0f);
    EXPECT_EQ (e.value ("kickAttack"), 55.0f);
    EXPECT_EQ (e.p.tabPreset[0], 0);
    e.p.history.redo();
    EXPECT_EQ (e.p.tabPreset[0], 42);
    EXPECT_EQ (e.value ("kickAttack"), 50.0f);
}

TEST (Undo, NeverTouchesTheEditorSettings)
{
    Editing e;
    e.click ("mix", 30.0f);
    e.pass (0.5);
    e.p.uiState.setProperty ("zoom", 1.75, nullptr);
    e.p.uiState.setProperty ("lockMixGain", true, nullptr);
    e.pass (0.5);

    e.p.history.undo();
    EXPECT_EQ (e.value ("mix"), 60.0f);
    e.p.history.redo();
    EXPECT_EQ (e.value ("mix"), 30.0f);
    EXPECT_EQ ((double) e.p.uiState["zoom"], 1.75);
    EXPECT_TRUE (e.p.mixGainLocked());
}

TEST (Undo, TheProcessorsOwnTimerCommits)
{
    KnurlProcessor p;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the first tick stores the baseline
    p.noteEdit();
    auto* param = p.parameters.getParameter ("presence");
    param->setValueNotifyingHost (1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    ASSERT_EQ (p.history.undoStack.size(), 1u);
    p.history.undo();
    EXPECT_EQ (param->getValue(), 0.0f);
}
