#include "Bound.h"

namespace kw::kit
{
namespace
{
    juce::RangedAudioParameter& find (juce::AudioProcessorValueTreeState& state, const char* paramId)
    {
        auto* p = state.getParameter (paramId);
        // Every control names a parameter of the layout; a missing one is a programming error.
        jassert (p != nullptr);
        return *p;
    }
} // namespace

Bound::Bound (juce::AudioProcessorValueTreeState& state, EditListener& e, const char* paramId, std::function<void()> changed)
    : edits (e),
      param (&find (state, paramId)),
      attachment (
          *param, [this] (float) { if (onChange) onChange(); }, nullptr),
      onChange (std::move (changed))
{
    attachment.sendInitialUpdate();
}

float Bound::clamp (float v) const
{
    const auto& range = param->getNormalisableRange();
    return juce::jlimit (range.start, range.end, v);
}

float Bound::value() const { return param->convertFrom0to1 (param->getValue()); }

float Bound::defaultValue() const { return param->convertFrom0to1 (param->getDefaultValue()); }

bool Bound::holds (float v) const
{
    // The framework compares exactly; a value that only differs by rounding is no change.
    return juce::approximatelyEqual (param->getValue(), param->convertTo0to1 (v));
}

void Bound::writeInGesture (float v)
{
    if (! holds (v))
        attachment.setValueAsPartOfGesture (v);
}

void Bound::dragBegin()
{
    edits.editBegan();
    attachment.beginGesture();
}

void Bound::dragStep (float v)
{
    writeInGesture (clamp (v));
    // Noted even when nothing changed, so the history knows the drag is still alive.
    edits.noteEdit();
}

void Bound::dragToDefault()
{
    writeInGesture (clamp (defaultValue()));
    edits.noteEdit();
}

void Bound::dragEnd()
{
    attachment.endGesture();
    edits.editEnded();
}

void Bound::set (float v)
{
    edits.noteEdit();
    const auto c = clamp (v);
    if (! holds (c))
        attachment.setValueAsCompleteGesture (c);
}
} // namespace kw::kit
