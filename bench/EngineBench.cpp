/*
 * Times TransientEngine's process on stereo 512-sample blocks at 48 kHz, for each of the nine
 * profile and character pairs. DrumLoop builds two seconds of test material once, and drumLoop
 * shares it between all runs. configure sets the engine's fields and then prepares it.
 * engineProcess copies the loop into work buffers block by block and reports the cost per frame.
 */
#include "kwcore/colour/TransientEngine.h"

#include "Quickest.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using kwcore::colour::Character;
using kwcore::colour::Profile;
using kwcore::colour::TransientEngine;

constexpr double benchRate = 48000.0;
constexpr double twoPi = 6.283185307179586;
constexpr int blockSize = 512;

/** Two seconds of stereo drum-like material: a hit every 250 ms, each a pitched
    body falling in frequency under a decaying noise burst, alternating between a
    low and a higher voice so both detection bands see transients. */
struct DrumLoop
{
    std::vector<float> left, right;

    DrumLoop()
    {
        const int length = (int) (2.0 * benchRate);
        const int spacing = (int) (0.25 * benchRate);
        left.resize ((size_t) length);
        right.resize ((size_t) length);

        // A fixed seed makes the noise, and so the material, the same on every run.
        std::uint32_t noise = 0x12345678u;
        const auto nextNoise = [&noise] {
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits, divided by 2^23, give 0 up to 2; subtracting 1 maps them to [-1,
            // 1).
            return (double) (noise >> 8) / 8388608.0 - 1.0;
        };

        // The phase is never reset at a hit, so each new body starts where the last one's sine
        // left off.
        double phase = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const int hit = i / spacing;
            // t counts seconds since the current hit began; hits 0, 2, 4 and 6 use the low voice.
            const double t = (double) (i % spacing) / benchRate;
            const bool low = hit % 2 == 0;
            const double pitch = low ? 50.0 + 120.0 * std::exp (-t * 40.0) : 180.0 + 60.0 * std::exp (-t * 60.0);
            phase += twoPi * pitch / benchRate;
            const double body = std::sin (phase) * std::exp (-t * (low ? 9.0 : 18.0));
            const double burst = nextNoise() * std::exp (-t * (low ? 60.0 : 25.0)) * (low ? 0.3 : 0.6);
            const double spread = nextNoise() * std::exp (-t * 25.0) * 0.05;
            left[(size_t) i] = (float) (0.5 * (body + burst + spread));
            // spread is added on the left and subtracted on the right, so it is the only
            // difference between the channels.
            right[(size_t) i] = (float) (0.5 * (body + burst - spread));
        }
    }
};

const DrumLoop& drumLoop()
{
    static const DrumLoop loop;
    return loop;
}

void configure (TransientEngine& engine, Profile profile, Character character)
{
    // The processor's per-tab strengths, time bases and hold-offs at default times.
    static constexpr double strength[3][3] { { 1.8, 3.6, 1.0 }, { 2.2, 1.2, 1.0 }, { 1.8, 1.6, 2.0 } };
    static constexpr double holdoffMs[3] { 8.0, 6.0, 7.0 };
    // tab indexes the three-row tables here, so profile must cast to 0, 1 or 2.
    const int tab = (int) profile;
    engine.profile = profile;
    engine.character = character;
    engine.attack = 0.5;
    engine.sustain = 0.4;
    engine.attackStrength = strength[tab][0];
    engine.sustainStrength = strength[tab][1];
    engine.depth = strength[tab][2];
    engine.attackTimeScale = character == Character::smooth ? 0.35 : 1.0;
    engine.sustainTimeScale = 0.5;
    engine.sustainHoldoffMs = holdoffMs[tab];
    engine.prepare (benchRate, 2);
}

void engineProcess (benchmark::State& state)
{
    const auto profile = (Profile) state.range (0);
    const auto character = (Character) state.range (1);

    // The one engine serves every argument pair; configure sets its fields and prepares it again
    // at the start of each run.
    static TransientEngine engine; // large (delay rings, scope): keep it off the stack
    configure (engine, profile, character);

    const auto& loop = drumLoop();
    const int length = (int) loop.left.size();
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    float* channels[2] { left.data(), right.data() };

    int position = 0;
    for (auto _ : state)
    {
        // Fresh input each block so the engine never feeds on its own output.
        std::memcpy (left.data(), loop.left.data() + position, sizeof (float) * blockSize);
        std::memcpy (right.data(), loop.right.data() + position, sizeof (float) * blockSize);
        engine.process (channels, blockSize, nullptr);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
        position += blockSize;
        // With 96000 samples the last block starts at 95232; the next start, 95744, would end past
        // 96000, so the final 256 samples are never played.
        if (position + blockSize > length)
            position = 0;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    // blockSize times the iterations over the measured seconds, inverted, gives seconds per frame.
    state.counters["time/frame"] = benchmark::Counter ((double) blockSize,
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    static const char* const profileNames[] { "kick", "snare", "bus" };
    static const char* const characterNames[] { "classic", "natural", "smooth" };
    state.SetLabel (std::string (profileNames[(int) profile]) + "/" + characterNames[(int) character]);
}
} // namespace

// Three profiles times three characters make nine runs, each also reporting the quickest of its
// repetitions.
BENCHMARK (engineProcess)
    ->ArgNames ({ "profile", "character" })
    ->ArgsProduct ({ { (int) Profile::kick, (int) Profile::snare, (int) Profile::bus },
                     { (int) Character::classic, (int) Character::natural, (int) Character::smooth } })
    ->ComputeStatistics ("min", quickest);
