#pragma once

#include "editor/browser/Browser.h"
#include "editor/panel/Layout.h"
#include "editor/Theme.h"

#include <kit/Bound.h>
#include <kit/Text.h>
#include <kwcore/colour/TransientEngine.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class KnurlProcessor;

namespace knurl::ui
{
/** The tabs and the characters as the usage reports name them. */
inline constexpr const char* kTabNames[3] = { "KICK", "SNARE", "BUS" };
inline constexpr const char* kModeNames[3] = { "CLASSIC", "NATURAL", "SMOOTH" };

/** Strokes a circular arc; angles in degrees, clockwise, 0 at twelve o'clock. Draws nothing
    when the angles are less than 0.01° apart. */
void arc (juce::Graphics&, float centreX, float centreY, float radius, float startDeg, float endDeg, float thickness, juce::Colour);

/** One decimal with its sign: "0.0", "+3.5", "−1.5" (with the minus sign U+2212). */
juce::String signedTenths (float value);

/** A frequency in a few characters: "250 Hz", "2.5 k", "12 k", "12.345 k". */
juce::String hzShort (float hz);

/**
    The one custom-drawn component that is the whole interface, on a 560 × 475 canvas that the
    editor scales as a whole. Every control is a drawn rectangle: painting and the hit test read
    the same named rectangles (Layout.h). Its code is split by role: Face.cpp (bindings and the
    periodic update), FacePaint.cpp, FacePointer.cpp and FaceCommands.cpp.
*/
class Face : public juce::Component
{
public:
    /** The zones of the panel and of the preset screen's strip (Layout.h). */
    using Hot = knurl::ui::Hot;

    /** Asks the editor to show the About box. */
    std::function<void()> onAbout;

    explicit Face (KnurlProcessor&);
    /** Switches Listen off and stops any audition: neither may outlive the window. */
    ~Face() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The zone at a point of the design canvas. */
    Hot hotAt (juce::Point<float>) const;

    /** Every 33 ms from the editor: copies the engine's scope history, decays the meters, and
        repaints the strip and the scope (or everything when the tab's preset changed). */
    void tick();

    /** The command of a zone, as a completed click performs it. */
    void click (Hot);

    /** The zone under the pointer, and the one being dragged (none when idle). */
    Hot hovered() const noexcept { return hot; }
    Hot dragged() const noexcept { return dragHot; }
    /** Whether the preset screen covers the panel below the header. */
    bool isBrowserOpen() const noexcept { return browser.browserOpen; }
    /** The preset screen's state and commands. */
    Browser& getBrowser() noexcept { return browser; }
    const Browser& getBrowser() const noexcept { return browser; }

    /** The scope keeps one entry per entry of the engine's history, which it copies as it is. */
    static constexpr int historySize = kwcore::colour::TransientEngine::scopeSize;

private:
    using Binding = std::unique_ptr<kw::kit::Bound>;

    Binding bind (const char* paramId);

    // Derived values every role reads.
    int currentTab() const;
    bool isBypassed() const;
    int currentCharacter() const;
    static bool isDragZone (Hot);
    /** The binding a drag zone (or AUTO, which drags the gain) changes; null for any other zone. */
    kw::kit::Bound* dragBinding (Hot) const;

    // Painting, top to bottom.
    void paintHeader (juce::Graphics&) const;
    void paintTabs (juce::Graphics&) const;
    void paintScope (juce::Graphics&) const;
    void paintCharacters (juce::Graphics&) const;
    void paintKnobs (juce::Graphics&) const;
    void paintBottomRow (juce::Graphics&) const;

    // Pointer.
    void dragTo (const juce::MouseEvent&);
    void resetDragToDefault (float pointerY);
    void endDrag();
    void setHot (Hot);

    // Commands.
    void toggleSwitch (kw::kit::Bound&, const char* feature);
    void stepPreset (int direction);
    void compareAB();

    KnurlProcessor& processor;
    juce::SharedResourcePointer<Resources> resources;
    juce::SharedResourcePointer<kw::kit::Faces> faces;

    Binding bypass, mode, algorithm, gain, presence, softClip, mix, autoGain, detectLow, detectHigh, sidechain,
        attackTime, sustainTime, stereo;
    std::array<std::array<Binding, 3>, 3> tabKnobs; // [tab][Attack, Sustain, Mojo]

    std::array<float, historySize> gainHistory {}, levelHistory {}; // dB
    int historyWrite = 0;
    std::uint64_t lastScopeCount = 0;
    bool historyReady = false;
    float meterIn = -90.0f, meterOut = -90.0f; // dB
    int clipHold = 0;                          // ticks the output clip light stays on
    int shownPreset = 0;

    Hot hot = Hot::none, dragHot = Hot::none;
    kw::kit::Bound* dragBound = nullptr; // what the drag changes, fixed at the press
    float dragStartY = 0.0f, dragStartValue = 0.0f;
    bool dragFine = false;
    bool pressedAutoGain = false;
    bool resetInThisPress = false; // a double click already reset the dragged value
    juce::Point<float> pressPoint;
    bool pointerMoved = false; // the pointer left the press point since the press

    // The preset screen: its state, painting and commands are its own. The panel hands it the
    // pointer over the band it covers, its keys and its ticks.
    Browser browser { processor, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Face)
};
} // namespace knurl::ui
