// A real editor on a real processor, with the preset screen driven by synthesised pointer and
// key events, and the user store in the test HOME.
#pragma once

#include "EditorTestSupport.h"

#include "editor/browser/Browser.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include <kit/telemetry/Service.h>

namespace juce
{
// Readable failures for lists of reports and names.
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{ " << a.joinIntoString (" | ") << " }"; }
// Prints an int array as "{ 1, 2, 3 }", so that failure messages show the values themselves.
inline void PrintTo (const Array<int>& a, std::ostream* os)
{
    StringArray items;
    for (auto v : a)
        items.add (String (v));
    *os << "{ " << items.joinIntoString (", ") << " }";
}
} // namespace juce

namespace browsertest
{
using knurl::UserPreset;
using knurl::UserPresets;
using knurl::ui::Browser;

// Sets only the name, mode and attack; every other field keeps UserPreset's default.
inline UserPreset preset (const juce::String& name, int mode, float attack = 0.0f)
{
    UserPreset p;
    p.name = name;
    p.mode = mode;
    p.attack = attack;
    return p;
}

/** count presets named "<stem> 1" … of one tab. */
inline juce::Array<UserPreset> presets (const juce::String& stem, int mode, int count)
{
    // For example, presets ("Bass", 1, 3) gives "Bass 1", "Bass 2" and "Bass 3", all with mode 1
    // and attack 0; a count of zero or less gives an empty list.
    juce::Array<UserPreset> list;
    for (int i = 1; i <= count; ++i)
        list.add (preset (stem + " " + juce::String (i), mode));
    return list;
}

// Each event is a var with an "event" name and a "properties" object, as reportsAfter reads them.
inline juce::Array<juce::var> allEvents() { return kw::kit::telemetry::Service::shared().impl().pendingEvents(); }

/** The usage reports queued after the marker event (the last one when the mark was taken),
    as "feature:choice", "view:name" or "loaded:bank:factory". */
inline juce::StringArray reportsAfter (const juce::var& marker)
{
    const auto events = allEvents();
    auto start = 0;
    // Searches from newest to oldest and matches the marker by object identity, not by content. If
    // the marker is void or is no longer queued, start stays 0 and every queued event is reported.
    for (int i = events.size(); --i >= 0;)
        if (! marker.isVoid() && events[i].getDynamicObject() == marker.getDynamicObject())
        {
            start = i + 1;
            break;
        }

    juce::StringArray out;
    for (int i = start; i < events.size(); ++i)
    {
        const auto& e = events.getReference (i);
        const auto name = e.getProperty ("event", {}).toString();
        const auto props = e.getProperty ("properties", {});
        // Events with other names are skipped. For example, preset_loaded with bank "Bass" and
        // is_factory false becomes "loaded:Bass:user".
        if (name == "feature_used")
            out.add (props.getProperty ("feature", {}).toString() + ":" + props.getProperty ("choice", {}).toString());
        else if (name == "view_opened")
            out.add ("view:" + props.getProperty ("view", {}).toString());
        else if (name == "preset_loaded")
            out.add ("loaded:" + props.getProperty ("bank", {}).toString() + ":"
                     + (props.getProperty ("is_factory", {}) ? "factory" : "user"));
    }
    return out;
}

// A test writes the store, then calls start, then drives the Face. face and browser point into
// editor, so they are only valid between start and TearDown.
struct Screen : ::testing::Test
{
    std::unique_ptr<KnurlProcessor> processor;
    std::unique_ptr<KnurlEditor> editor;
    knurl::ui::Face* face = nullptr;
    Browser* browser = nullptr;
    juce::var marker;

    // Clears the store's directory so that no preset from an earlier test is loaded.
    void SetUp() override { UserPresets::file().getParentDirectory().deleteRecursively(); }

    void TearDown() override
    {
        // The editor was built on a reference to the processor, so it must go first.
        editor.reset();
        processor.reset();
        // Other suites expect no user presets in the shared test HOME.
        UserPresets::file().getParentDirectory().deleteRecursively();
    }

    static void writeStore (const juce::Array<UserPreset>& list, const juce::StringArray& favourites = {})
    {
        // A failed ASSERT here returns only from this helper, and the calling test carries on.
        ASSERT_TRUE (UserPresets::writeFile (UserPresets::file(), list, favourites));
    }

    /** The processor (which loads the store) and its editor. */
    void start()
    {
        // Call writeStore before this, so that the new processor finds the presets.
        processor = std::make_unique<KnurlProcessor>();
        editor = std::make_unique<KnurlEditor> (*processor);
        face = &editor->getFace();
        browser = &face->getBrowser();
    }

    void markReports()
    {
        const auto events = allEvents();
        // With an empty queue the marker stays void, and reports() then lists everything queued
        // afterwards.
        marker = events.isEmpty() ? juce::var() : events.getLast();
    }
    juce::StringArray reports() const { return reportsAfter (marker); }

    juce::MouseEvent event (juce::Point<float> p, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // face is both the event component and the originator, so p is in the Face's own design
        // coordinates. Down and up positions are both p, and the click count defaults to 1.
        return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, face, face, now, p, now, clicks, false };
    }

    // The hover comes first so that the Face's hover state matches the point before the press.
    void move (juce::Point<float> p) { face->mouseMove (event (p)); }

    void click (juce::Point<float> p)
    {
        move (p);
        face->mouseDown (event (p));
        face->mouseUp (event (p));
    }
    void click (float x, float y) { click ({ x, y }); }

    /** As the framework delivers it: two clicks, then the double-click. */
    void doubleClick (juce::Point<float> p)
    {
        click (p);
        // The second press carries a click count of 2, as a real second press does.
        face->mouseDown (event (p, 2));
        face->mouseUp (event (p, 2));
        face->mouseDoubleClick (event (p, 2));
    }

    // Returns whether the Face handled the key.
    bool key (int code, juce::juce_wchar character = 0, juce::ModifierKeys mods = {})
    {
        return face->keyPressed (juce::KeyPress (code, mods, character));
    }
    void type (const juce::String& text)
    {
        // Each character goes in as both the key code and the text character, with no modifiers.
        for (auto c : text)
            key ((int) c, c);
    }
    void backspace (int times)
    {
        // Character 8 is the backspace control character.
        for (int i = 0; i < times; ++i)
            key (juce::KeyPress::backspaceKey, 8);
    }
    void enter() { key (juce::KeyPress::returnKey, '\r'); }

    // Where things are on the canvas.
    static juce::Point<float> slotName (int slot) { return Browser::slotBounds (slot).getTopLeft() + juce::Point<float> (60.0f, 9.0f); }
    // Measured from a slot's top-left and 9 px down: the star at 6 px, the name at 60 px, the
    // cross at 177 px.
    static juce::Point<float> slotStar (int slot) { return Browser::slotBounds (slot).getTopLeft() + juce::Point<float> (6.0f, 9.0f); }
    static juce::Point<float> slotCross (int slot) { return Browser::slotBounds (slot).getTopLeft() + juce::Point<float> (177.0f, 9.0f); }
    // Rows are 20 px apart from y 115; for example, row 2 is at (60, 155).
    static juce::Point<float> categoryRow (int row) { return { 60.0f, 115.0f + 20.0f * (float) row }; }
    static constexpr float stripY = 71.0f, headerY = 93.0f;

    void openScreen()
    {
        click (280.0f, 14.0f); // the preset name in the header
        ASSERT_TRUE (browser->browserOpen);
    }
    // Clicks the category row whose index is Browser::yours.
    void showYours() { click (categoryRow (Browser::yours)); }
    void setTab (int tab)
    {
        auto* p = processor->parameters.getParameter ("mode");
        // The tab index is turned into the parameter's 0 … 1 range, and listeners are notified as
        // if the host had set it.
        p->setValueNotifyingHost (p->convertTo0to1 ((float) tab));
    }
    // getRawParameterValue gives a null pointer for an unknown id, so only existing ids may be
    // passed.
    float value (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

    /** The names of the presets on the current page's slots, "+" for the save slot, "" for none. */
    juce::StringArray slots() const
    {
        juce::StringArray names;
        for (int s = 0; s < Browser::slotsPerPage; ++s)
        {
            const auto id = browser->presetAtSlot (s);
            // For example, a page with two presets and then the save slot gives "Bass 1", "Bass
            // 2", "+", "", and so on.
            names.add (id == Browser::saveSlot ? "+" : (id == Browser::nothing ? "" : processor->presetNameFor (id)));
        }
        return names;
    }

    static UserPresets onDisk()
    {
        // A fresh store read from the file shows what was written, independent of the processor's
        // copy.
        UserPresets store;
        store.load();
        return store;
    }

    juce::Image shot (const juce::String& name)
    {
        // Captures the whole editor with its children at twice the size, and keeps it under the
        // given name.
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
        editortest::keep (image, name);
        return image;
    }

    static int count (const juce::Image& image, juce::Rectangle<float> area, juce::uint32 colour)
    {
        return editortest::countColour (image, area, colour);
    }
};
} // namespace browsertest
