/*
 * Draws and drives the About overlay: it dims the whole component, draws a 320 × 252 panel centred
 * in it, and places the marks, version, credit lines, usage-data row and DONE button at fixed
 * offsets from the panel's top-left corner. panelArea, switchArea and doneArea are recomputed from
 * the current size on every call, so paint and the mouse handlers always agree on where things
 * are. mouseMove keeps two hover flags that set colours and the cursor. mouseUp toggles sharing
 * over the row, ignores any other click inside the panel, and calls onClose for DONE or a click
 * outside; an unmodified Return or Escape also closes.
 */
#include "editor/AboutBox.h"

#include "editor/Theme.h"
#include "editor/Type.h"

#include <ProductVersion.h>

#include <kit/telemetry/PrivacyStore.h>

#include <cmath>

namespace knurl::ui
{
namespace
{
    using kw::kit::Align;
    namespace privacy = kw::kit::telemetry;

    /** The baseline that centres a 10-unit caption vertically in a 26-unit row. */
    float captionBaseline (float rowTop) { return std::round (rowTop + 13.0f + 3.633f); }

    // Any setting other than sharingOff reads as on.
    bool sharingOn() { return privacy::store::settings().share != privacy::Settings::sharingOff; }
} // namespace

AboutBox::AboutBox()
{
    setWantsKeyboardFocus (true);
}

AboutBox::~AboutBox() = default;

juce::Rectangle<float> AboutBox::panelArea() const
{
    // Example: in an 800 × 600 box the panel starts at (240, 174); odd sizes leave half-pixel
    // origins.
    return { (float) getWidth() * 0.5f - 160.0f, (float) getHeight() * 0.5f - 126.0f, 320.0f, 252.0f };
}

juce::Rectangle<float> AboutBox::doneArea() const
{
    const auto p = panelArea();
    // The button is as wide as its caption rounded up plus 24, and its right edge sits 16 in from
    // the panel's right edge, level with the version text.
    const auto w = std::ceil (kw::kit::measure ("DONE", kButton)) + 24.0f;
    return { p.getX() + 304.0f - w, p.getY() + 210.0f, w, 26.0f };
}

juce::Rectangle<float> AboutBox::switchArea() const
{
    const auto p = panelArea();
    return { p.getX() + 16.0f, p.getY() + 176.0f, 288.0f, 26.0f };
}

void AboutBox::paint (juce::Graphics& g)
{
    // Covers the entire component, not just the panel, so the overlay spans the editor behind it.
    g.fillAll (juce::Colour (0xB2000000));

    const auto panel = panelArea();
    const auto x0 = panel.getX(), y0 = panel.getY();
    g.setColour (juce::Colour (ShaperColours::panel));
    g.fillRect (panel);
    g.setColour (juce::Colour (ShaperColours::ledOff));
    g.drawRect (panel, 1.0f);

    drawKwMark (g, { x0 + 16.0f, y0 + 14.0f, 39.0f, 16.0f });
    drawLogo (g, { x0 + 67.0f, y0 + 16.0f, 0.0f, 0.0f }, juce::Colour (ShaperColours::white));
    kw::kit::text (g, juce::String ("Version ") + kProductVersion, x0 + 304.0f, y0 + 28.0f,
                   juce::Colour (ShaperColours::textMuted), type::small, Align::right);

    const juce::String lines[] = {
        "Transient shaper by Korvel Works.",
        "",
        "Sound engine: KWCore, shared with KW PIGMO.",
        "Built with JUCE.",
        juce::String ("Inter typeface ") + juce::String::charToString ((juce::juce_wchar) 0x2014) + " Rasmus Andersson, SIL OFL.",
    };
    // An empty entry in lines adds an 8-unit gap instead of a 16-unit text row.
    auto baseline = y0 + 56.0f;
    for (const auto& line : lines)
    {
        if (line.isEmpty())
        {
            baseline += 8.0f;
            continue;
        }
        // Each credit line is limited to 288, the panel's width less 16 on each side.
        kw::kit::text (g, line, x0 + 16.0f, baseline, juce::Colour (ShaperColours::textSecondary), kBody, Align::left, 288.0f);
        baseline += 16.0f;
    }

    const auto row = switchArea();
    g.setColour (juce::Colour (ShaperColours::panel));
    g.fillRect (row);
    const auto rowBaseline = captionBaseline (row.getY());
    kw::kit::text (g, "ANONYMOUS USAGE DATA", x0 + 26.0f, rowBaseline,
                   juce::Colour (hoverSwitch ? ShaperColours::white : ShaperColours::textMuted), kButton, Align::left);
    if (sharingOn())
        kw::kit::text (g, juce::String ("ON ") + juce::String::charToString ((juce::juce_wchar) 0x00B7) + " click to turn off",
                       x0 + 294.0f, rowBaseline, juce::Colour (ShaperColours::accent), kBody, Align::right);
    else
        kw::kit::text (g, "OFF", x0 + 294.0f, rowBaseline, juce::Colour (ShaperColours::textDim), kBody, Align::right);

    const auto done = doneArea();
    g.setColour (hoverDone ? juce::Colour (ShaperColours::panelHover).brighter (0.2f) : juce::Colour (ShaperColours::panelSelected));
    g.fillRect (done);
    // The 0.5 shifts the centred caption half a unit to the right of the button's midpoint.
    kw::kit::text (g, "DONE", done.getX() + done.getWidth() * 0.5f + 0.5f, captionBaseline (done.getY()),
                   juce::Colour (ShaperColours::white), kButton, Align::centre);
}

void AboutBox::mouseMove (const juce::MouseEvent& e)
{
    const auto overDone = doneArea().contains (e.position);
    const auto overSwitch = switchArea().contains (e.position);
    // Repaints and cursor changes happen only when a hover flag actually changes, not on every
    // move.
    if (overDone == hoverDone && overSwitch == hoverSwitch)
        return;

    hoverDone = overDone;
    hoverSwitch = overSwitch;
    setMouseCursor (hoverDone || hoverSwitch ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void AboutBox::mouseExit (const juce::MouseEvent&)
{
    // Only the DONE hover is cleared here; hoverSwitch keeps its value until the next mouseMove.
    hoverDone = false;
    repaint();
}

void AboutBox::mouseUp (const juce::MouseEvent& e)
{
    // The row lies inside the panel, so it is tested before the inside-panel check below, which
    // would otherwise swallow the click.
    if (switchArea().contains (e.position))
    {
        // Never chosen counts as on, so the first click turns sharing off. No usage event for it.
        privacy::store::toggleSharing();
        // Any toggle also records that the disclosure was seen.
        privacy::store::markDisclosureSeen();
        repaint();
        return;
    }

    // A click inside the panel that hits neither the row nor DONE does nothing.
    if (panelArea().contains (e.position) && ! doneArea().contains (e.position))
        return;

    // onClose may be empty, so the call is guarded; DONE and clicks outside the panel both reach
    // it.
    if (onClose)
        onClose();
}

bool AboutBox::keyPressed (const juce::KeyPress& key)
{
    // With any modifier held, for example Cmd+Escape, the key is not consumed and false passes it
    // on.
    const auto plain = ! key.getModifiers().isAnyModifierKeyDown();
    if (plain && (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::escapeKey))
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}
} // namespace knurl::ui
