#pragma once

#include <juce_core/juce_core.h>

/** How parameter values read as text, in the host and in the editor. */
namespace knurl::text
{
/** Whether a whole number keeps its decimal: "+55" or "+55.0", "0" or "0.0". */
enum class Whole
{
    trimmed,
    withDecimal
};

/** The one signed-tenths rule: the value rounded to one decimal, halves away from zero, with "+"
    above 0 and "-" below ("+12.5", "-0.3"); 0 has no sign. A value that is not a number reads as
    0. The editor shows the minus as U+2212 (kw::kit::withMinus). */
juce::String signedTenths (float value, Whole);
/** Attack and Sustain: "+55", "-8", "0", "+12.5", "-0.3". */
juce::String signedTenths (float value);
/** Mojo: the value rounded half to even, "55". */
juce::String integer (float value);
/** Output gain: "0.0 dB", "+1.5 dB", "-12.0 dB". */
juce::String signedDecibels (float value);
/** Mix and the time scales: "100 %". */
juce::String integerPercent (float value);
/** Detection band edges: "20 Hz", "999 Hz", "1.0 kHz", "20.0 kHz". */
juce::String frequency (float value);
} // namespace knurl::text
