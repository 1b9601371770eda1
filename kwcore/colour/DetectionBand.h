#pragma once

#include "Biquad.h"

namespace kwcore::colour
{
/** One frequency band the transient detector listens to: its filter chain
    (coefficient templates only; each channel keeps its own running copy), how
    much it counts towards the attack and sustain detectors, and how long its
    peak is held. */
struct DetectionBand
{
    static constexpr int maxSections = 3;

    Biquad sections[maxSections];
    int numSections = 0;
    double attackWeight = 1.0;
    double sustainWeight = 1.0;
    int holdSamples = 0;

    void clear() noexcept
    {
        numSections = 0;
        attackWeight = sustainWeight = 1.0;
        holdSamples = 0;
    }

    Biquad& addSection() noexcept { return sections[numSections++]; }
};
} // namespace kwcore::colour
