#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"
#include "processor/XmlText.h"

#include <ProductVersion.h>

#include <kit/telemetry/Service.h>

#include <cmath>

namespace
{
const char* const kProduct = "knurl";
constexpr int kTimerMs = 33;
// How long an LV2 host's resizing must rest before the editor asks for the canvas's shape: a user
// dragging the window sends a stream of sizes, and each answer would fight the drag.
constexpr int kShapeRequestTicks = 10;
const juce::Identifier kZoom { "zoom" };

/** The stored zoom in percent, clamped; 100 when missing or not a number. A session restored
    by the host brings it back as text, which counts when it reads as a number. */
double storedZoom (const juce::ValueTree& ui)
{
    const auto v = ui.getProperty (kZoom);
    double zoom = KnurlEditor::defaultZoom;

    if (v.isInt() || v.isInt64() || v.isDouble())
        zoom = (double) v;
    else if (v.isString())
        if (const auto text = v.toString().trim(); text.isNotEmpty() && text.containsOnly ("0123456789+-.eE"))
            zoom = knurl::decimalValue (text); // the framework's reading overflows on a long exponent

    if (! std::isfinite (zoom))
        zoom = KnurlEditor::defaultZoom;
    return juce::jlimit ((double) KnurlEditor::minZoom, (double) KnurlEditor::maxZoom, zoom);
}
} // namespace

KnurlEditor::KnurlEditor (KnurlProcessor& p) : juce::AudioProcessorEditor (p), processor (p), face (p)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    kw::kit::telemetry::Service::shared().startSession (kw::kit::telemetry::contextFor (processor, kProduct, knurl::kProductVersion));

    addAndMakeVisible (content);
    content.setBounds (0, 0, designWidth, designHeight);
    content.addAndMakeVisible (face);
    content.addChildComponent (about);
    face.setBounds (0, 0, designWidth, designHeight);
    about.setBounds (0, 0, designWidth, designHeight);

    face.onAbout = [this] { showAbout(); };
    about.onClose = [this] { hideAbout(); };

    {
        // Setting the limits resizes the editor once; that is not the user's zoom.
        const juce::ScopedValueSetter<bool> sizing (settingBounds, true);
        setResizable (true, false);
        // The limits and the aspect ratio reach VST3 hosts (checkSizeConstraint) and the standalone
        // window. JUCE 7.0.5's LV2 wrapper forces the host's window size through them instead, which
        // can make the editor larger than its window: there the editor takes the window as it comes
        // and asks the host for the canvas's shape afterwards (askHostForCanvasShape).
        if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        {
            const auto smallest = sizeAt (minZoom / 100.0), largest = sizeAt (maxZoom / 100.0);
            setResizeLimits (smallest.x, smallest.y, largest.x, largest.y);
            getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
        }
    }

    const auto scale = storedZoom (processor.uiState) / 100.0;
    {
        const juce::ScopedValueSetter<bool> sizing (settingBounds, true);
        const auto size = sizeAt (scale);
        setSize (size.x, size.y);
    }
    placeCanvas (scale);

    startTimer (kTimerMs);
}

KnurlEditor::~KnurlEditor()
{
    stopTimer();
    kw::kit::telemetry::Service::shared().endSession();
}

void KnurlEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (ShaperColours::black)); }

bool KnurlEditor::keyPressed (const juce::KeyPress& key)
{
    // The command modifier: Cmd on macOS, Ctrl elsewhere.
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    if (! mods.isCommandDown() || (code != 'Z' && code != 'z'))
        return false;

    if (mods.isShiftDown())
        processor.history.redo();
    else
        processor.history.undo();

    face.repaint();
    return true;
}

void KnurlEditor::resized()
{
    if (settingBounds || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Hosts do not always keep to the aspect ratio, so both dimensions decide. Below the smallest
    // zoom the canvas shrinks further rather than lose its edges; above the largest it stays at
    // 200 % in the middle of the window. The stored zoom keeps to its range.
    const auto fit = fittingScale();
    const auto zoom = juce::jlimit (minZoom / 100.0, maxZoom / 100.0, fit);
    if (processor.uiState.isValid())
        processor.uiState.setProperty (kZoom, (int) std::nearbyint (100.0 * zoom), nullptr); // ties to even
    placeCanvas (std::min (fit, maxZoom / 100.0));

    if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        shapeRequestTicks = kShapeRequestTicks;
}

void KnurlEditor::timerCallback()
{
    face.tick();
    if (shapeRequestTicks > 0 && --shapeRequestTicks == 0)
        askHostForCanvasShape();
}

double KnurlEditor::fittingScale() const
{
    return std::min (getWidth() / (double) designWidth, getHeight() / (double) designHeight);
}

void KnurlEditor::placeCanvas (double scale)
{
    // Whole pixels keep the canvas's edges sharp against the margin.
    const auto x = std::floor ((getWidth() - designWidth * scale) / 2.0);
    const auto y = std::floor ((getHeight() - designHeight * scale) / 2.0);
    content.setTransform (juce::AffineTransform::scale ((float) scale).translated ((float) x, (float) y));
}

void KnurlEditor::askHostForCanvasShape()
{
    // LV2 cannot declare an aspect ratio; it can only ask for a size. Resizing itself makes the
    // LV2 wrapper pass the new size on to the host (ui:resize).
    const auto scale = juce::jlimit (minZoom / 100.0, maxZoom / 100.0, fittingScale());
    const auto size = sizeAt (scale);
    if (std::abs (size.x - getWidth()) > 1 || std::abs (size.y - getHeight()) > 1)
        setSize (size.x, size.y);
}

juce::Point<int> KnurlEditor::sizeAt (double scale)
{
    return { (int) std::floor (designWidth * scale + 0.5), (int) std::floor (designHeight * scale + 0.5) };
}

void KnurlEditor::showAbout()
{
    about.setVisible (true);
    about.toFront (true);
    about.clearDoneHover();
    about.repaint();
    about.grabKeyboardFocus();
}

void KnurlEditor::hideAbout()
{
    about.setVisible (false);
    face.repaint();
    grabKeyboardFocus();
}
