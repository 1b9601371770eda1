/*
 * Turns parameter values into display text: signedTenths rounds to tenths and then either drops a
 * whole number's decimal or keeps it, and the decibel, percent and frequency readings are built on
 * it or on integer.
 */
#include "processor/ValueText.h"

#include <cmath>

namespace knurl::text
{
namespace
{
    // Rounded to one decimal, half away from zero (std::round's rule); adding 0
    // turns a negative zero into a positive one, so -0.04 never reads "-0.0".
    double tenths (float value) { return std::round ((double) value * 10.0) / 10.0 + 0.0; }

    juce::String oneDecimal (double value) { return juce::String (value, 1); }

    // std::nearbyint follows the current rounding mode, by default to nearest with ties to even:
    // 2.5 gives "2", 3.5 gives "4".
    long long roundedHalfEven (float value) { return (long long) std::nearbyint ((double) value); }
} // namespace

juce::String signedTenths (float value, Whole whole)
{
    auto r = tenths (value);
    if (! std::isfinite (r))
        r = 0.0;
    // The 0.01 tolerance absorbs binary error left by dividing by ten; 55.0 reads "+55".
    if (whole == Whole::trimmed && std::abs (r - std::round (r)) <= 0.01)
    {
        const auto n = (long long) std::round (r);
        return n > 0 ? "+" + juce::String (n) : juce::String (n);
    }
    return (r > 0.0 ? "+" : "") + oneDecimal (r);
}

juce::String signedTenths (float value) { return signedTenths (value, Whole::trimmed); }

juce::String integer (float value) { return juce::String (roundedHalfEven (value)); }

juce::String signedDecibels (float value) { return signedTenths (value, Whole::withDecimal) + " dB"; }

juce::String integerPercent (float value) { return integer (value) + " %"; }

juce::String frequency (float value)
{
    // 1500 reads "1.5 kHz".
    if (value >= 1000.0f)
        return oneDecimal ((double) value / 1000.0) + " kHz";
    return integer (value) + " Hz";
}
} // namespace knurl::text
