#pragma once

#include <cstdint>
#include <vector>

namespace knurl::audition
{
/** What a loop is drawn on: a mono sum for the room and the stereo mix, plus the
    noise generator that every random draw of a rendering comes from. */
struct Canvas
{
    /** Zero-filled buffers of length samples; a seed of 0 becomes 1 (xorshift would stick at 0). */
    Canvas (double sampleRate, int length, std::uint32_t seed);

    double sampleRate;
    int length;
    std::vector<float> mono, left, right;
    std::uint32_t noiseState;

    /** One xorshift32 step (13, 17, 5). */
    std::uint32_t step() noexcept
    {
        std::uint32_t x = noiseState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return noiseState = x;
    }

    /** One noise sample in -1 … 1. */
    float noise() noexcept { return (float) (step() % 2000001u) * 0.000001f - 1.0f; }

    /** One uniform draw in 0 … 1. */
    float uniform() noexcept { return (float) (step() % 1000001u) * 0.000001f; }

    /** Consumes the draws of samples that are never heard, so later hits stay where they would be. */
    void skipNoise (int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            step();
    }

    /** Adds to the mono sum and both sides equally. */
    void add (int index, double sample) noexcept;

    /** Adds to the mono sum and to the sides with pan -1 … 1 (0.3 gives left 0.85, right 1.15). */
    void addPanned (int index, double sample, double pan) noexcept;
};

/** Exponential envelope that has fallen by 60 dB after decay seconds. */
double env (double t, double decay) noexcept;

/** Linear fade-in over seconds: t / seconds until it reaches 1. */
inline double attackRamp (double t, double seconds) noexcept { return t < seconds ? t / seconds : 1.0; }
} // namespace knurl::audition
