#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

/** What the command line asked knurl-shot to draw. */
struct ShotOptions
{
    juce::File output;
    std::vector<std::pair<juce::String, juce::String>> settings; // --set ID=VALUE, in order
    std::optional<int> preset;                                   // --preset INDEX
    std::optional<juce::String> zoom;                            // --zoom PERCENT, stored as the session would
    float scale = 1.0f;                                          // pixels per window unit
    bool about = false;
    bool browser = false; // the preset screen open
    bool sheet = false;
    bool help = false;
};

/** Parses argv; on a usage error returns nothing and sets error to a one-line message. */
std::optional<ShotOptions> parseShotOptions (const juce::StringArray& args, juce::String& error);

juce::String shotUsage();
