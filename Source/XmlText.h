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
    deeper than maxDepth, a character reference to no valid character. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, int maxDepth = 16);
} // namespace knurl
