#pragma once

#include "editor/AboutBox.h"
#include "editor/panel/Face.h"
#include "editor/Theme.h"

#include <kit/Text.h>

#include <juce_audio_processors/juce_audio_processors.h>

class KnurlProcessor;

/**
    The plug-in window: the Face and the About box on a 560 × 475 design canvas that is scaled
    as a whole with the window (75 to 200 %, the zoom saved with the session as "zoom"). Whatever
    size the host gives, the whole canvas shows: it fits both dimensions, centred, and the margin
    shows the background.
    Drives the Face every 33 ms, takes undo and redo keys, and opens and closes the usage session.
*/
class KnurlEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    // The panel's own size.
    static constexpr int designWidth = (int) knurl::ui::layout::width, designHeight = (int) knurl::ui::layout::height;
    static constexpr int minZoom = 75, maxZoom = 200, defaultZoom = 100;

    explicit KnurlEditor (KnurlProcessor&);
    ~KnurlEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    knurl::ui::Face& getFace() noexcept { return face; }
    knurl::ui::AboutBox& getAboutBox() noexcept { return about; }
    /** The zoom in use, as the scale of the design canvas. */
    float getScale() const noexcept { return content.getTransform().mat00; }

private:
    void timerCallback() override;
    void showAbout();
    void hideAbout();
    /** Scales the canvas and centres it in the window. */
    void placeCanvas (double scale);
    /** The largest scale at which the whole canvas fits the window. */
    double fittingScale() const;
    /** The window that holds the canvas at a scale, to the nearest pixel. */
    static juce::Point<int> sizeAt (double scale);
    void askHostForCanvasShape();

    KnurlProcessor& processor;
    juce::SharedResourcePointer<knurl::ui::Resources> resources; // first: it installs the typeface
    juce::SharedResourcePointer<kw::kit::Faces> faces;
    juce::Component content;
    knurl::ui::Face face;
    knurl::ui::AboutBox about;
    bool settingBounds = false; // set while the editor sizes itself, so resized() stores nothing
    int shapeRequestTicks = 0;  // LV2: timer ticks left until the host is asked for the canvas's shape

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnurlEditor)
};
