#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Sets a parameter from text in its own units: a float by value, a choice by
    index or item name, a switch as 0/1/on/off. Returns an error message, or an
    empty string when the value was set. Out-of-range values are refused. */
juce::String setParameterFromText (juce::AudioProcessor&, const juce::String& paramId, const juce::String& text);

/** One tab-separated line per parameter: position, ID, name, minimum, maximum,
    default in real units, and the default's text as a host shows it. */
juce::String describeParameters (juce::AudioProcessor&);
