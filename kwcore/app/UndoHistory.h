#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kwcore::app
{
/** Undo and redo over snapshots of a whole state. The owner reports user edits
    (gestures and single edits); tick() turns a finished run of edits into one
    step. Changes nobody reported (automation, a host restore) only move the
    baseline and never become steps. One thread only. */
class UndoHistory
{
public:
    using Snapshot = std::string;

    std::function<Snapshot()> capture;             // the present state
    std::function<void (const Snapshot&)> restore; // makes a snapshot the present state
    std::size_t limit = 100;                       // most snapshots kept on the undo side
    double coalesceSeconds = 0.3;                  // quiet time before pending edits commit
    std::vector<Snapshot> undoStack;               // older states, oldest first
    std::vector<Snapshot> redoStack;               // undone states, most recently undone last
    Snapshot current;                              // the state taken to be present
    bool hasCurrent = false;
    int gestureDepth = 0;
    int editCount = 0;
    int committedCount = 0;        // editCount at the last commit
    double lastEditTime = -1e9;    // seconds
    std::function<double()> clock; // seconds; a steady clock when not set

    /** A gesture (a drag) begins; gestures may nest. */
    void beginGesture();
    /** One edit happened or is about to happen. */
    void noteEdit();
    /** A gesture ends; the end of the outermost one lets the next tick commit at once. */
    void endGesture();

    bool hasPendingEdits() const { return editCount != committedCount; }

    /** Turns the pending edits into one step, unless they left the state as it was. */
    void commitPending();
    /** The periodic decision: commit when edits are pending and quiet, or silently adopt
        an unreported change as the baseline. */
    void tick();

    void undo();
    void redo();

    bool canUndo() const { return hasCurrent && ! undoStack.empty(); }
    bool canRedo() const { return hasCurrent && ! redoStack.empty(); }

private:
    double now() const;
};
} // namespace kwcore::app
