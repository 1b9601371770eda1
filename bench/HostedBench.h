#pragma once

#include <string>
#include <vector>

/** Registers HostedLV2 benchmarks: the built KNURL bundle, then each LV2 plug-in URI
    in `others`, all inside JUCE's own LV2 host on the same material. */
void registerHostedBenchmarks (const std::vector<std::string>& others);
