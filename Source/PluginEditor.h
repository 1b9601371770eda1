#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KnurlProcessor;

/** The plug-in window.

    NOT BUILT YET: a black 560 × 475 canvas. The panel, its zoom and its
    controls arrive with the editor; until then every setting is reached
    through the host's parameters. */
class KnurlEditor : public juce::AudioProcessorEditor
{
public:
    explicit KnurlEditor (KnurlProcessor&);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnurlEditor)
};
