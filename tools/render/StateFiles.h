#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Restores a host state blob saved by KNURL; an error message when the file is
    missing or is not such a state (the processor is then left as it was). */
juce::String restoreStateFile (juce::AudioProcessor&, const juce::File&);

/** Saves the processor's host state blob, through a temporary file beside the target. */
juce::String saveStateFile (juce::AudioProcessor&, const juce::File&);
