#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class AudioProcessor;
}

namespace kw::kit::telemetry
{
/** What every usage event says about the product and the machine it runs on. */
struct Context
{
    juce::String product, productVersion, pluginFormat, hostName, hostVersion, osVersion, cpuArch;
    double sampleRate = 0.0;
    int bufferSize = 0;
};

/** A short id for a host application's description ("ableton_live", "reaper", ...), or "other". */
juce::String knownHostName (const juce::String& description);

/** The operating system's own name and version, e.g. "Linux 6.1.0-18-amd64" or "Mac OSX 14.2". */
juce::String osVersionText();

/** The processor architecture the program runs on: "x86_64", "arm64", or the system's own name for others. */
juce::String cpuArchitecture();

/** The context of a processor in its current wrapper and host, on this machine. */
Context contextFor (const juce::AudioProcessor& processor, const juce::String& product, const juce::String& productVersion);
} // namespace kw::kit::telemetry
