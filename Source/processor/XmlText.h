#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** Reading XML that came from outside: a host's saved state, a preset file. */
namespace knurl
{
/** The bytes as text, up to the first zero byte. A byte that does not belong to a
    valid UTF-8 sequence reads as U+FFFD, so nothing downstream meets broken UTF-8. */
juce::String textFromUtf8 (const char* data, std::size_t size);

/** Parses a document, or returns nullptr. Refuses documents the product never writes
    and the framework's parser handles badly: a DTD or entity declaration, nesting
    deeper than maxDepth, a character reference to no character (zero, a surrogate,
    beyond U+10FFFF), a processing instruction after the declaration, a start tag looser
    than name="value" pairs or with a name twice. What the framework writes reads back. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, int maxDepth = 16);

/** The leading decimal number of a text, read as juce::String::getDoubleValue reads it but
    without the overflow that reader has on an exponent of ten or more digits: such an
    exponent reads as infinity or zero. */
double decimalValue (const juce::String& text);

/** Optional white space and sign, then the digits up to the first other character; no
    digits read as 0. Saturates instead of overflowing. */
int integerValue (const juce::String& text);
} // namespace knurl
