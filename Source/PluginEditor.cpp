#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "XmlText.h"

#include <ProductVersion.h>

#include <kit/telemetry/Service.h>

#include <cmath>

namespace
{
const char* const kProduct = "knurl";
constexpr int kTimerMs = 33;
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
        setResizeLimits (420, 356, 1120, 950);
        getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    }

    const auto scale = storedZoom (processor.uiState) / 100.0;
    applyScale (scale);
    {
        const juce::ScopedValueSetter<bool> sizing (settingBounds, true);
        setSize ((int) std::floor (designWidth * scale + 0.5), (int) std::floor (designHeight * scale + 0.5));
    }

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
    if (settingBounds || getWidth() <= 0)
        return;

    // The width decides; the constrainer keeps the height to the aspect ratio.
    const auto scale = juce::jlimit (minZoom / 100.0, maxZoom / 100.0, getWidth() / (double) designWidth);
    if (processor.uiState.isValid())
        processor.uiState.setProperty (kZoom, (int) std::nearbyint (100.0 * scale), nullptr); // ties to even
    applyScale (scale);
}

void KnurlEditor::timerCallback() { face.tick(); }

void KnurlEditor::applyScale (double scale) { content.setTransform (juce::AffineTransform::scale ((float) scale)); }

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
