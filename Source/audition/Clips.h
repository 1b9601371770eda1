#pragma once

#include <cstdint>

namespace knurl::audition
{
/** One audition clip. Only name, bpm and seed drive anything; kind and description
    travel with the table for the browser and the renderer's listing. */
struct Clip
{
    const char* name;
    int kind; // 0 a single instrument, 1 a kit or bus loop, 2 a clip with a fault for the shaper to correct
    const char* description;
    double bpm;
    std::uint32_t seed;
};

constexpr int kNumClips = 40;

/** Clips 0 … 19 are single instruments, 20 … 39 kits and drum buses. */
extern const Clip kClips[kNumClips];
} // namespace knurl::audition
