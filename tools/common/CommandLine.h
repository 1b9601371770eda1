#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

/** Pieces of argument parsing that the command-line tools share. */
namespace cli
{
/** The value after the option at args[i] (advancing i); nothing and an error when it is missing. */
inline std::optional<juce::String> optionValue (const juce::StringArray& args, int& i, juce::String& error)
{
    if (i + 1 >= args.size())
    {
        error = args[i] + " needs a value";
        return std::nullopt;
    }
    return args[++i];
}

/** "ID=VALUE" of a --set option, trimmed; nothing and an error when it is not of that form. */
inline std::optional<std::pair<juce::String, juce::String>> setting (const juce::String& text, juce::String& error)
{
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    if (! text.containsChar ('=') || id.isEmpty())
    {
        error = "--set " + text + ": expected ID=VALUE";
        return std::nullopt;
    }
    return std::pair { id, text.fromFirstOccurrenceOf ("=", false, false).trim() };
}
} // namespace cli
