/*
 * Keeps snapshot undo and redo. noteEdit counts edits against committedCount to mark them pending,
 * and tick, called periodically, turns them into one undo step once no gesture is open and
 * coalesceSeconds have passed since the last edit. commitPending captures the state and pushes the
 * old current onto undoStack; once hasCurrent is set, current holds the latest committed or
 * adopted snapshot. undo and redo commit pending edits first, swap current between the stacks and
 * call restore.
 */
#include "UndoHistory.h"

#include <chrono>

namespace kwcore::app
{
double UndoHistory::now() const
{
    if (clock)
        return clock();
    using namespace std::chrono;
    return duration<double> (steady_clock::now().time_since_epoch()).count();
}

void UndoHistory::beginGesture() { ++gestureDepth; }

void UndoHistory::noteEdit()
{
    ++editCount;
    lastEditTime = now();
}

void UndoHistory::endGesture()
{
    const bool outermost = gestureDepth <= 1;
    // Unmatched endGesture calls stop at zero instead of going negative.
    gestureDepth = gestureDepth >= 2 ? gestureDepth - 1 : 0;
    if (outermost)
        lastEditTime = -1e9; // the next tick commits without waiting
}

void UndoHistory::commitPending()
{
    auto s = capture();
    committedCount = editCount;
    if (! hasCurrent)
    {
        current = std::move (s);
        hasCurrent = true;
        return;
    }
    if (s == current)
        return; // edits that changed nothing make no step and keep what can be redone

    undoStack.push_back (std::move (current));
    if (undoStack.size() > limit)
        undoStack.erase (undoStack.begin());
    redoStack.clear();
    current = std::move (s);
}

void UndoHistory::tick()
{
    const double t = now();
    if (gestureDepth >= 1)
        return;
    if (! hasPendingEdits())
    {
        auto s = capture();
        if (! hasCurrent || s != current)
        {
            current = std::move (s);
            hasCurrent = true;
        }
        return;
    }
    // With coalesceSeconds 0.3, an edit at t = 10.0 commits on the first tick at or after 10.3.
    if (t - lastEditTime >= coalesceSeconds)
        commitPending();
}

void UndoHistory::undo()
{
    if (hasPendingEdits())
        commitPending(); // so the pending edit is the one undone
    if (! canUndo())
        return;
    redoStack.push_back (std::move (current));
    current = std::move (undoStack.back());
    undoStack.pop_back();
    restore (current);
    committedCount = editCount;
}

void UndoHistory::redo()
{
    if (hasPendingEdits())
        commitPending(); // a pending change clears what could be redone
    if (! canRedo())
        return;
    undoStack.push_back (std::move (current));
    current = std::move (redoStack.back());
    redoStack.pop_back();
    restore (current);
    committedCount = editCount;
}
} // namespace kwcore::app
