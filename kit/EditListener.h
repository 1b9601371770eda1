#pragma once

namespace kw::kit
{
/** Receives the user's edits as the controls make them, so that an undo history can
    group them: a drag is one gesture, a click one edit. */
class EditListener
{
public:
    virtual ~EditListener() = default;

    /** A gesture (a drag) begins. Gestures may nest. */
    virtual void editBegan() = 0;
    /** One edit happened or is about to happen. */
    virtual void noteEdit() = 0;
    /** A gesture ends. */
    virtual void editEnded() = 0;
};
} // namespace kw::kit
