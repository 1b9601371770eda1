#pragma once

#include "EditorTestSupport.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include <kit/telemetry/Service.h>

#include <support/ProcessorHarness.h>

namespace knurl::ui
{
/** Zones print as their numbers in failures. */
inline void PrintTo (Face::Hot h, std::ostream* os) { *os << "Hot " << (int) h; }
} // namespace knurl::ui

/** A real editor on a real processor, driven by synthesised mouse and key events in design units. */
namespace paneltest
{
using Hot = knurl::ui::Face::Hot;

struct Panel : ::testing::Test
{
    ProcessorHarness harness;
    KnurlProcessor& processor = harness.processor;
    std::unique_ptr<KnurlEditor> editor;

    void SetUp() override { open(); }

    void open() { editor = std::make_unique<KnurlEditor> (processor); }
    knurl::ui::Face& face() { return editor->getFace(); }

    float value (const char* paramId) const { return processor.parameters.getParameter (paramId)->convertFrom0to1 (processor.parameters.getParameter (paramId)->getValue()); }
    void set (const char* paramId, float v) { harness.set (paramId, v); }

    //==========================================================================
    // The pointer. Positions are in the Face's own units, which are design units at any zoom.

    juce::Point<float> downAt;
    juce::Time downTime;
    int clicks = 1;

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods, bool dragged)
    {
        auto& f = face();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 p,
                 mods,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &f,
                 &f,
                 juce::Time::getCurrentTime(),
                 downAt,
                 downTime,
                 clicks,
                 dragged };
    }

    static juce::ModifierKeys button (bool shift = false)
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
    }

    void move (float x, float y) { face().mouseMove (event ({ x, y }, {}, false)); }

    void press (float x, float y, bool shift = false, int numberOfClicks = 1)
    {
        downAt = { x, y };
        downTime = juce::Time::getCurrentTime();
        clicks = numberOfClicks;
        face().mouseDown (event (downAt, button (shift), false));
    }

    /** Moves the held pointer to y in steps, as a hand would. */
    void dragTo (float x, float y, bool shift = false)
    {
        face().mouseDrag (event ({ x, y }, button (shift), true));
    }

    void dragInSteps (float x, float fromY, float toY, bool shift = false, int steps = 10)
    {
        for (int i = 1; i <= steps; ++i)
            dragTo (x, fromY + (toY - fromY) * (float) i / (float) steps, shift);
    }

    void release (float x, float y, bool shift = false)
    {
        const auto moved = juce::Point<float> (x, y) != downAt;
        face().mouseUp (event ({ x, y }, juce::ModifierKeys (shift ? juce::ModifierKeys::shiftModifier : 0), moved));
    }

    void click (float x, float y)
    {
        press (x, y);
        release (x, y);
    }

    /** A double click as the framework delivers it: press, release, press (two clicks),
        release, then the double-click call. */
    void doubleClick (float x, float y)
    {
        click (x, y);
        press (x, y, false, 2);
        release (x, y);
        face().mouseDoubleClick (event ({ x, y }, {}, false));
    }

    //==========================================================================
    // Usage reports and undo steps.

    /** Puts a marker into the usage queue; eventsAfter returns what was queued after it. The
        queue is shared by every test and drops its oldest events when full, so positions
        cannot be trusted, a marker can. */
    static juce::String mark()
    {
        const auto token = juce::Uuid().toString();
        kw::kit::telemetry::Service::shared().impl().capture ("test_marker", { { "token", token } });
        return token;
    }

    static juce::Array<juce::var> eventsAfter (const juce::String& token)
    {
        const auto all = kw::kit::telemetry::Service::shared().impl().pendingEvents();
        juce::Array<juce::var> newer;
        bool found = false;
        for (const auto& e : all)
        {
            if (found)
                newer.add (e);
            else
                found = e["event"].toString() == "test_marker" && e["properties"]["token"].toString() == token;
        }
        return newer;
    }

    static juce::String property (const juce::var& e, const char* name) { return e["properties"][name].toString(); }

    int undoSteps() const { return (int) processor.history.undoStack.size(); }
    /** Lets the history take the present state as its baseline, as its timer would. */
    void settle() { processor.history.tick(); }
};

/** Channels of a colour, so a failure prints something readable. */
inline juce::String describe (juce::Colour c) { return c.toDisplayString (true); }

/** Whether two colours match within a tolerance per channel (anti-aliasing, blending). */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace paneltest
