#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

/** What the command line asked the renderer to do. */
struct RenderOptions
{
    juce::File input, output, sidechain, plot, stateIn, stateOut;
    juce::String preset;                                         // a factory or user preset by exact name
    std::vector<std::pair<juce::String, juce::String>> settings; // --set ID=VALUE, in order
    int bits = 32;
    int blockSize = 512;
    bool raw = false;
    bool quiet = false;
    bool baseline = false; // the hot loops' baseline build even where a wider one could run
    bool listParams = false;
    bool listClips = false;
    bool listPresets = false;
    int clip = -1;         // an audition clip instead of -i
    double seconds = 0.0;  // of the looped clip; 0 for one loop
    double rate = 48000.0; // of the clip
    bool help = false;
};

/** Parses argv; on a usage error returns nothing and sets error to a one-line message. */
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

juce::String renderUsage();
