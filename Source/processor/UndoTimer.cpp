// The undo timer and the edit gestures the editor reports: what becomes an undo step.
#include "processor/PluginProcessor.h"

void KnurlProcessor::Tick::timerCallback() { owner->tickHistory(); }

void KnurlProcessor::tickHistory()
{
    // With nothing pending, a tick captures only to adopt a change nobody reported (automation,
    // a host restore). Idle, that capture would serialise the whole state 30 times a second in
    // every instance of a project, on the thread that draws the host.
    if (! history.hasPendingEdits() && history.hasCurrent && snapshotUnchanged())
        return;
    history.tick();
}

void KnurlProcessor::noteCapture()
{
    // Read before the state is serialised: a change made meanwhile is seen by the next tick.
    const auto changes = changeCount.value.load();
    captured.settled = changes == captured.changes;
    captured.changes = changes;
    for (int tab = 0; tab < 3; ++tab)
    {
        const auto* shown = shownUserPreset (tab);
        captured.preset[tab] = tabPreset[tab];
        captured.userPresetFound[tab] = shown != nullptr;
        captured.userPresetName[tab] = shown != nullptr ? shown->name : juce::String();
    }
}

bool KnurlProcessor::snapshotUnchanged() const
{
    // A value set on the audio thread reaches the parameter tree a moment after its listeners
    // run, so a capture that followed a change is trusted only once the next one saw no other.
    if (! captured.settled || changeCount.value.load() != captured.changes)
        return false;

    // The presets are compared rather than counted: tabPreset and the store are plain members
    // that the browser, the import and the state code all change.
    for (int tab = 0; tab < 3; ++tab)
    {
        if (tabPreset[tab] != captured.preset[tab])
            return false;
        const auto* shown = shownUserPreset (tab);
        if ((shown != nullptr) != captured.userPresetFound[tab] || (shown != nullptr && shown->name != captured.userPresetName[tab]))
            return false;
    }
    return true;
}

void KnurlProcessor::editBegan() { history.beginGesture(); }
void KnurlProcessor::noteEdit() { history.noteEdit(); }
void KnurlProcessor::editEnded() { history.endGesture(); }
