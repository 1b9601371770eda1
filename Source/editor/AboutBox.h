#pragma once

#include <kit/Text.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace knurl::ui
{
/**
    The About panel, drawn over the whole editor: the marks, the version, the credits and the
    switch for anonymous usage data. Closes with DONE, a click outside the panel, Return or Escape.
*/
class AboutBox : public juce::Component
{
public:
    static constexpr kw::kit::TextStyle kButton { 10.0f, 0.09f, false, false };
    static constexpr kw::kit::TextStyle kBody { 10.0f, 0.0f, false, false };

    /** Set by the editor: hides the box. */
    std::function<void()> onClose;

    AboutBox();
    ~AboutBox() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The panel, 320 × 252, centred in the box without rounding. */
    juce::Rectangle<float> panelArea() const;
    /** The DONE button. */
    juce::Rectangle<float> doneArea() const;
    /** The usage-data row. */
    juce::Rectangle<float> switchArea() const;

    /** Forgets the pointer over DONE; the editor calls it each time it shows the box. */
    void clearDoneHover() { hoverDone = false; }

private:
    bool hoverDone = false;
    bool hoverSwitch = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutBox)
};
} // namespace knurl::ui
