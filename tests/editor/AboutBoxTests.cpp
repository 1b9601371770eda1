// The About box: its geometry from pixels, its pointer and keys, and the usage-data switch.
#include "EditorTestSupport.h"

#include "editor/AboutBox.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "editor/Theme.h"
#include <kit/telemetry/PrivacyStore.h>

using knurl::ui::AboutBox;
namespace store = kw::kit::telemetry::store;
using Settings = kw::kit::telemetry::Settings;

namespace
{
// Fixture shared by the box tests: each test gets a fresh AboutBox laid out at 560 by 475 units,
// with `closes` counting how many times the box calls its close action.
struct About : ::testing::Test
{
    // Declared before `box`, so the shared resources are created before the box and outlive it.
    juce::SharedResourcePointer<knurl::ui::Resources> resources;
    AboutBox box;
    int closes = 0;

    // Deleting the settings file and reloading makes each test start with no recorded sharing
    // choice, which the usage-switch test checks as neverChosen.
    void SetUp() override
    {
        // No choice recorded yet.
        store::settingsFile().deleteFile();
        store::reload();
        box.setBounds (0, 0, 560, 475);
        box.onClose = [this] { ++closes; };
    }

    // Builds a single-click event at (x, y) in the box's own coordinates, with the box as both
    // event and originating component, the press position equal to the current one, and no drag.
    juce::MouseEvent at (float x, float y)
    {
        const juce::Point<float> p (x, y);
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &box, &box, now, p, now, 1, false };
    }

    // Only mouseUp is sent, with no preceding mouseDown, so these tests rely on the box acting on
    // release alone.
    void click (float x, float y) { box.mouseUp (at (x, y)); }

    // At the default scale of 2, one unit covers two pixels, so half-unit edges such as 111.5 fall
    // on the whole pixel 223.
    juce::Image render (float scale = 2.0f) { return box.createComponentSnapshot (box.getLocalBounds(), true, scale); }

    static int count (const juce::Image& image, juce::Rectangle<float> area, juce::uint32 colour)
    {
        return editortest::countColour (image, area, colour);
    }
};

/** The first pixel along a line whose alpha is full, or -1. */
int firstOpaque (const juce::Image& image, juce::Point<int> start, juce::Point<int> step)
{
    // Walks from `start` by `step` until it leaves the image and reports the coordinate along the
    // direction of travel: x for a horizontal step, y for a vertical one.
    for (auto p = start; image.getBounds().contains (p); p += step)
        if (image.getPixelAt (p.x, p.y).getAlpha() == 255)
            return step.x != 0 ? p.x : p.y;
    return -1;
}
} // namespace

TEST_F (About, PanelAndDoneSitWhereTheDesignPutsThem)
{
    const auto image = render (2.0f);
    editortest::keep (image, "about-box.png");

    // The dimming layer is translucent black; the panel is opaque, its corner at (120, 111.5).
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xB2000000u);
    // Left edge 120 units times 2 gives pixel 240.
    EXPECT_EQ (firstOpaque (image, { 0, 600 }, { 1, 0 }), 240);
    EXPECT_EQ (firstOpaque (image, { 800, 0 }, { 0, 1 }), 223);
    // The right edge at 440 units ends at pixel 880 exclusive, so scanning leftwards the first
    // opaque pixel is 879.
    EXPECT_EQ (firstOpaque (image, { image.getWidth() - 1, 600 }, { -1, 0 }), 2 * 440 - 1);
    EXPECT_EQ (firstOpaque (image, { 800, image.getHeight() - 1 }, { 0, -1 }), 726); // bottom edge at 363.5
    // The outermost opaque pixel is the ledOff outline; two pixels further in is the panel fill.
    EXPECT_EQ (editortest::argb (image, 240, 223), ShaperColours::ledOff);
    EXPECT_EQ (editortest::argb (image, 242, 225), ShaperColours::panel);

    // DONE: its top edge at 321.5, its right edge at x0 + 304 = 424, 26 high.
    const auto done = box.doneArea();
    EXPECT_FLOAT_EQ (done.getY(), 321.5f);
    EXPECT_FLOAT_EQ (done.getRight(), 424.0f);
    // Three pixels inside DONE's left edge, away from any blending along that edge.
    const auto column = (int) (done.getX() * 2.0f) + 3;
    int top = -1, bottom = -1;
    // Pixels 600 to 759 cover DONE's span, which starts at 321.5 times 2, pixel 643.
    for (int y = 600; y < 760; ++y)
        if (editortest::argb (image, column, y) == ShaperColours::panelSelected)
        {
            top = top < 0 ? y : top;
            bottom = y;
        }
    EXPECT_EQ (top, 643);
    // A height of 26 units is 52 pixels, so the last filled row is 694.
    EXPECT_EQ (bottom, 643 + 52 - 1);
    // Right edge 424 units: pixel 847 is the last inside DONE, and 848 is already panel.
    EXPECT_EQ (editortest::argb (image, 2 * 424 - 1, 660), ShaperColours::panelSelected);
    EXPECT_EQ (editortest::argb (image, 2 * 424, 660), ShaperColours::panel);

    // The marks: the bar mark's green bar, the wordmark in white.
    EXPECT_GT (count (image, { 136, 125.5f, 39, 16 }, 0xFF37E08A), 20);
    EXPECT_GT (count (image, { 187, 127.5f, 86, 12 }, ShaperColours::white), 200);
}

TEST_F (About, UsageSwitchTurnsSharingOffAndOn)
{
    const auto row = box.switchArea();
    // The ON/OFF label lies past the first 180 units of the row.
    const auto onOffText = row.withTrimmedLeft (180.0f);

    auto image = render();
    EXPECT_GT (count (image, onOffText, ShaperColours::accent), 30) << "undecided reads ON, in the accent colour";
    EXPECT_EQ (count (image, onOffText, ShaperColours::textDim), 0);
    EXPECT_EQ (store::settings().share, Settings::neverChosen);

    // A click near the row's left edge flips an undecided choice to off, marks the disclosure as
    // seen, and persists it; reload rereads the file to prove that.
    click (row.getX() + 5.0f, row.getCentreY());
    EXPECT_EQ (closes, 0);
    EXPECT_EQ (store::settings().share, Settings::sharingOff);
    EXPECT_EQ (store::settings().disclosureSeen, 1);
    EXPECT_EQ (store::reload().share, Settings::sharingOff) << "written to the file";

    image = render();
    editortest::keep (image, "about-box-sharing-off.png");
    EXPECT_EQ (count (image, onOffText, ShaperColours::accent), 0);
    EXPECT_GT (count (image, onOffText, ShaperColours::textDim), 10);

    // A click just inside the bottom-right corner still toggles, so the whole row is the target.
    click (row.getRight() - 1.0f, row.getBottom() - 1.0f);
    EXPECT_EQ (store::settings().share, Settings::sharingOn);
    EXPECT_EQ (closes, 0);
}

TEST_F (About, ClicksCloseOnDoneAndOutsideThePanelOnly)
{
    const auto panel = box.panelArea();
    const auto done = box.doneArea();

    struct Case
    {
        juce::Point<float> p;
        bool closes;
    };
    // Points on the panel's edge count as inside; one unit beyond it closes.
    const Case cases[] = {
        { { panel.getX() + 20.0f, panel.getY() + 60.0f }, false },  // body text
        { { panel.getX(), panel.getY() }, false },                  // the corner belongs to the panel
        { { panel.getX() + 20.0f, panel.getY() + 236.0f }, false }, // left of DONE, inside the panel
        { done.getCentre(), true },
        { { panel.getX() - 1.0f, panel.getCentreY() }, true }, // one unit outside
        { { panel.getCentreX(), panel.getBottom() + 1.0f }, true },
        { { 5.0f, 5.0f }, true },
    };
    for (const auto& c : cases)
    {
        // Reset per case so each expectation sees only its own click.
        closes = 0;
        click (c.p.x, c.p.y);
        EXPECT_EQ (closes, c.closes ? 1 : 0) << c.p.toString();
    }

    // Without a close action nothing happens, and nothing breaks.
    box.onClose = nullptr;
    click (5.0f, 5.0f);
}

TEST_F (About, HoverLightsDoneAndTheSwitchRow)
{
    const auto done = box.doneArea();
    box.mouseMove (at (done.getX() + 1.0f, done.getY() + 1.0f));
    auto image = render();
    // Pinning the brightened hover colour makes a theme change show up here rather than as a
    // puzzling pixel mismatch.
    const auto lit = juce::Colour (ShaperColours::panelHover).brighter (0.2f).getARGB();
    EXPECT_EQ (lit, 0xFF3F3F3Fu);
    EXPECT_EQ (editortest::argb (image, (int) (done.getX() * 2.0f) + 3, (int) (done.getY() * 2.0f) + 3), lit);

    // Leaving the box drops the hover, so DONE returns to panelSelected.
    box.mouseExit (at (0, 0));
    image = render();
    EXPECT_EQ (editortest::argb (image, (int) (done.getX() * 2.0f) + 3, (int) (done.getY() * 2.0f) + 3), ShaperColours::panelSelected);

    // The row's caption turns white under the pointer.
    const auto row = box.switchArea();
    // The first 150 units of the row hold the caption, clear of the ON/OFF label at 180.
    const auto caption = row.withWidth (150.0f);
    EXPECT_EQ (count (render(), caption, ShaperColours::white), 0);
    box.mouseMove (at (row.getX() + 2.0f, row.getY() + 2.0f));
    EXPECT_GT (count (render(), caption, ShaperColours::white), 10);
}

TEST_F (About, ReturnAndEscapeCloseOnlyWithoutModifiers)
{
    struct Case
    {
        juce::KeyPress key;
        bool handled;
    };
    // Only bare Return and Escape are handled; a modifier, a letter or space returns false and
    // must not close.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::returnKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0), false },
        { juce::KeyPress ('a'), false },
        { juce::KeyPress (juce::KeyPress::spaceKey), false },
    };
    for (const auto& c : cases)
    {
        closes = 0;
        EXPECT_EQ (box.keyPressed (c.key), c.handled) << c.key.getTextDescription();
        EXPECT_EQ (closes, c.handled ? 1 : 0) << c.key.getTextDescription();
    }
}

TEST (AboutInEditor, ShownOverTheFaceAtEveryZoom)
{
    KnurlProcessor processor;
    // Zoom is set before the editor is built, and at 150 the box is drawn at 1.5 times; the
    // snapshot at scale 1 makes one pixel 1/1.5 units.
    processor.uiState.setProperty ("zoom", 150, nullptr);
    KnurlEditor editor (processor);
    editor.getFace().onAbout();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    editortest::keep (image, "editor-about-150.png");
    // 840 pixels at 1.5 means 560 units across.
    ASSERT_EQ (image.getWidth(), 840);
    // The panel's left edge, scaled: 120 × 1.5 = 180, its outline 1.5 pixels wide.
    EXPECT_EQ (editortest::argb (image, 179, 300) >> 24, 0xFFu);
    EXPECT_NE (editortest::argb (image, 179, 300), ShaperColours::ledOff);
    EXPECT_EQ (editortest::argb (image, 180, 300), ShaperColours::ledOff);
    EXPECT_EQ (editortest::argb (image, 184, 300), ShaperColours::panel);
}
