#pragma once

#include "EditListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace kw::kit
{
/**
    One parameter tied to a custom-drawn control. Tells the control whenever the value changes,
    from any source, and writes the control's changes as host gestures paired with the edit
    listener's notifications, so that an undo history makes one step of a drag or a click.
    Values are in the parameter's own units. Message thread only.
*/
class Bound
{
public:
    Bound (juce::AudioProcessorValueTreeState& state, EditListener& edits, const char* paramId, std::function<void()> onChange);
    ~Bound() = default;

    /** The value limited to the parameter's range. */
    float clamp (float value) const;

    float value() const;
    float defaultValue() const;
    juce::RangedAudioParameter& parameter() const { return *param; }

    // A drag: begin, any number of steps (and resets to the default), end.
    void dragBegin();
    void dragStep (float value);
    void dragToDefault();
    void dragEnd();

    /** A one-click change: a switch, a tab, a character. */
    void set (float value);

private:
    /** Writes as part of the open gesture, unless the parameter already holds the value. */
    void writeInGesture (float value);
    bool holds (float value) const;

    EditListener& edits;
    juce::RangedAudioParameter* param;
    juce::ParameterAttachment attachment;
    std::function<void()> onChange;

    JUCE_DECLARE_NON_COPYABLE (Bound)
};
} // namespace kw::kit
