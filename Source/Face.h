#pragma once

#include "Theme.h"

#include <kit/Bound.h>
#include <kit/Text.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class KnurlProcessor;

namespace knurl::ui
{
/**
    The one custom-drawn component that is the whole interface, on a 560 × 475 canvas that the
    editor scales as a whole.

    For now it holds every parameter binding and keeps the scope and meter copies fresh, but
    paints only the black canvas: the panel's layout, painting and controls build on these.
*/
class Face : public juce::Component
{
public:
    /** Asks the editor to show the About box. */
    std::function<void()> onAbout;

    explicit Face (KnurlProcessor&);
    /** Switches Listen off and stops any audition: neither may outlive the window. */
    ~Face() override;

    void paint (juce::Graphics&) override;

    /** Every 33 ms from the editor: copies the engine's scope history, decays the meters, and
        repaints the strip and the scope (or everything when the tab's preset changed). */
    void tick();

    static constexpr int historySize = 400;

private:
    using Binding = std::unique_ptr<kw::kit::Bound>;

    Binding bind (const char* paramId);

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Face)
};
} // namespace knurl::ui
