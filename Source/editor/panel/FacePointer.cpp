// The main panel's pointer and keyboard: the hit test, hover and cursors, knob drags, clicks
// and the double-click reset.
#include "editor/panel/Face.h"

#include "processor/PluginProcessor.h"

#include <kit/telemetry/Service.h>

#include <cmath>
#include <utility>

namespace knurl::ui
{
namespace
{
    /** How far the pointer may wander, in design units, before a press stops being a click:
        a hand on a trackpad never holds perfectly still. */
    constexpr float kClickSlop = 2.0f;

    using H = Face::Hot;

    // The order of the hit test after the header's two zones: the small zones inside the
    // panels first, then the panels and the rest of the header in the order of their values.
    constexpr H kHeaderZones[] = { H::presetName, H::abCompare };
    constexpr H kInsetZones[] = { H::sidechain, H::attackTime, H::sustainTime, H::stereoMode, H::listen,
                                  H::autoGain, H::mix, H::detectLow, H::detectHigh };
    constexpr H kFirstPanelZone = H::bypassDot, kLastPanelZone = H::bypass;

    /** Rounded to the nearest step, halves away from zero. */
    float roundTo (float v, float step) { return (float) (std::round ((double) v / step) * step); }

    /** The control's name in the usage reports; AUTO drags the gain. */
    const char* reportName (H h)
    {
        const std::pair<H, const char*> names[] = {
            { H::attack, "attack" },
            { H::sustain, "sustain" },
            { H::mojo, "mojo" },
            { H::gain, "gain" },
            { H::autoGain, "gain" },
            { H::mix, "mix" },
            { H::detectLow, "detect_low" },
            { H::detectHigh, "detect_high" },
            { H::attackTime, "attack_time" },
            { H::sustainTime, "sustain_time" },
        };
        for (const auto& [zone, name] : names)
            if (zone == h)
                return name;
        return "";
    }
} // namespace

Face::Hot Face::hotAt (juce::Point<float> p) const
{
    for (const auto h : kHeaderZones)
        if (zoneArea (h).contains (p))
            return h;

    // Over the preset screen only its own strip and list header answer; its list, category
    // column and chips are found by the screen itself.
    if (browser.covers (p))
        return browser.zoneAt (p);

    for (const auto h : kInsetZones)
        if (zoneArea (h).contains (p) && (h != Hot::stereoMode || processor.chain.view().processedChannels() == 2))
            return h;

    for (auto i = (int) kFirstPanelZone; i <= (int) kLastPanelZone; ++i)
        if (zoneArea ((Hot) i).contains (p))
            return (Hot) i;

    return Hot::none;
}

void Face::setHot (Hot h)
{
    hot = h;
    setMouseCursor (h == Hot::none   ? juce::MouseCursor::NormalCursor
                    : isDragZone (h) ? juce::MouseCursor::UpDownResizeCursor
                                     : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void Face::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto h = hotAt (p);

    if (browser.browserOpen)
    {
        if (browser.hover (p))
        {
            setMouseCursor (browser.overTarget() || h != Hot::none ? juce::MouseCursor::PointingHandCursor
                                                                   : juce::MouseCursor::NormalCursor);
            repaint();
        }
        if (browser.covers (p) && h == hot)
            return;
        if (h != hot)
        {
            setHot (h);
            if (h == Hot::none && browser.overTarget())
                setMouseCursor (juce::MouseCursor::PointingHandCursor); // a row of the list under the pointer
        }
        return;
    }

    if (h != hot)
        setHot (h);
}

void Face::mouseExit (const juce::MouseEvent&)
{
    // During a drag the pointer may leave the window; the dragged control stays lit.
    if (dragHot != Hot::none)
        return;
    hot = Hot::none;
    repaint();
}

void Face::mouseDown (const juce::MouseEvent& e)
{
    // A second button pressed during a drag: the first gesture ends before another begins.
    if (dragBound != nullptr)
        endDrag();

    pressPoint = e.position;
    pointerMoved = false;
    resetInThisPress = false;

    auto h = hotAt (e.position);
    pressedAutoGain = h == Hot::autoGain;
    if (pressedAutoGain)
        h = Hot::gain;

    if (! isDragZone (h))
        return; // clicks act on release

    dragBound = dragBinding (h);
    dragHot = h;
    dragStartY = e.position.y;
    dragStartValue = dragBound->value();
    dragFine = e.mods.isShiftDown();
    dragBound->dragBegin();

    // The second press of a double click resets the control, inside the gesture it has just
    // begun: the reset and whatever movement follows before the release are one undo step.
    // (AUTO is exempt: two quick clicks on it are two switches, not a gain reset.)
    if (e.getNumberOfClicks() >= 2 && ! pressedAutoGain)
        resetDragToDefault (e.position.y);

    repaint();
}

void Face::resetDragToDefault (float pointerY)
{
    dragBound->dragToDefault();
    dragStartValue = dragBound->clamp (dragBound->defaultValue());
    dragStartY = pointerY;
    resetInThisPress = true;
}

void Face::mouseDrag (const juce::MouseEvent& e)
{
    if (e.position.getDistanceFrom (pressPoint) > kClickSlop)
        pointerMoved = true;

    if (dragHot == Hot::none || dragBound == nullptr)
        return;
    // Until the pointer really moves, a press on AUTO is still a click on the switch.
    if (pressedAutoGain && ! pointerMoved)
        return;

    dragTo (e);
}

void Face::dragTo (const juce::MouseEvent& e)
{
    const auto fine = e.mods.isShiftDown();
    if (fine != dragFine)
    {
        // Shift pressed or let go: carry on from where the value is, never jump.
        dragFine = fine;
        dragStartY = e.position.y;
        dragStartValue = dragBound->value();
    }

    const auto d = (dragStartY - e.position.y) * (dragFine ? 0.1f : 1.0f);
    float v = 0.0f;
    if (dragHot == Hot::attack || dragHot == Hot::sustain)
        v = roundTo (dragStartValue + 0.6f * d, dragFine ? 0.1f : 1.0f);
    else if (dragHot == Hot::mojo)
        v = roundTo (dragStartValue + 0.6f * d, 1.0f);
    else if (dragHot == Hot::gain)
        v = roundTo (dragStartValue + 0.09f * d, 0.1f);
    else if (dragHot == Hot::mix)
        v = roundTo (dragStartValue + 0.5f * d, 1.0f);
    // The detection edges and the times move by ratios: equal travel, equal musical step.
    else if (dragHot == Hot::detectLow || dragHot == Hot::detectHigh)
        v = dragStartValue * std::exp2 (d / 40.0f);
    else if (dragHot == Hot::attackTime || dragHot == Hot::sustainTime)
        v = roundTo (dragStartValue * std::exp2 (d / 60.0f), 1.0f);
    else
        return;

    dragBound->dragStep (v);
}

void Face::endDrag()
{
    dragBound->dragEnd();

    const auto& range = dragBound->parameter().getNormalisableRange();
    kw::kit::telemetry::Service::shared().impl().capture (
        "parameter_interaction",
        { { "parameter", reportName (dragHot) },
          { "tab", kTabNames[currentTab()] },
          { "value_band", kw::kit::telemetry::valueBand (dragBound->value(), range.start, range.end) } });

    dragBound = nullptr;
    dragHot = Hot::none;
}

void Face::mouseUp (const juce::MouseEvent& e)
{
    const auto moved = pointerMoved || e.position.getDistanceFrom (pressPoint) > kClickSlop;
    const auto h = hotAt (e.position);

    if (dragHot != Hot::none)
    {
        endDrag();
        const auto clickedAuto = pressedAutoGain && ! moved && h == Hot::autoGain;
        pressedAutoGain = false;
        if (clickedAuto)
            click (Hot::autoGain);
        else
            repaint();
        return;
    }

    pressedAutoGain = false;

    // A click is a press and a release on the same zone with the pointer kept still.
    if (h != Hot::none && ! moved && hotAt (pressPoint) == h)
    {
        click (h);
        return;
    }

    if (browser.browserOpen && ! moved && browser.release (pressPoint, e.position))
        repaint();
}

void Face::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (browser.covers (e.position))
    {
        browser.doubleClick (e.position);
        return;
    }

    // The reset is normally made by the second press itself (mouseDown); this covers a double
    // click that is reported while that press is still held.
    if (dragHot != Hot::none && dragBound != nullptr && ! resetInThisPress && ! pressedAutoGain)
    {
        resetDragToDefault (e.position.y);
        repaint();
    }
}

bool Face::keyPressed (const juce::KeyPress& key)
{
    // Typing into the preset screen takes every key, undo and redo included; otherwise keys
    // travel on to the editor.
    return browser.keyPressed (key);
}
} // namespace knurl::ui
