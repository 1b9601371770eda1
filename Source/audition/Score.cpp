/*
 * Holds the score of every clip and renders it. A score is a list of tracks, each a voice with its
 * settings, a level and a step pattern, plus whether the clip jitters and swings like a kit and
 * which room it sits in. grooveFor turns the tempo into a step length, placeHits turns a pattern
 * into hit times and velocities, and strike sends each hit to its voice. renderScore runs the
 * tracks in table order, then adds the room.
 */
#include "Score.h"

#include "Clips.h"
#include "Voices.h"

#include <array>
#include <cstring>

namespace knurl::audition
{
namespace
{
    // Rooms of the single instruments.
    constexpr Room roomA { 0.55, 4200.0, 0.01, 0.8f };
    // A longer and wider room than roomA: a 1.1 s decay, 6 kHz damping and full width.
    constexpr Room roomB { 1.1, 6000.0, 0.012, 1.0f };
    constexpr float wetA = 0.18f, wetB = 0.22f;

    // A single instrument plays on the straight grid with no room: the kit flag, jitter and swing
    // are all off.
    Score single (Track track) { return { false, 0.0, 0.0, false, {}, 0.0f, { track } }; }
    // The same, with a room; the field order is kit, jitter, swing, room flag, room, wet, tracks.
    Score single (Track track, Room room, float wet) { return { false, 0.0, 0.0, true, room, wet, { track } }; }

    // A kit with no room: jitter in milliseconds and no swing.
    Score dry (double jitterMs, std::vector<Track> tracks) { return { true, jitterMs, 0.0, false, {}, 0.0f, std::move (tracks) }; }

    // A kit with swing, a room and the room's wet level.
    Score roomy (double jitterMs, double swingSeconds, Room room, float wet, std::vector<Track> tracks)
    {
        return { true, jitterMs, swingSeconds, true, room, wet, std::move (tracks) };
    }

    // Scores that several clips share.
    constexpr const char* boomBapKick = "9---------9-----";
    // Each character of a pattern is one step: a digit 1 … 9 is a hit of that strength, anything
    // else is a rest, and the pattern repeats for as long as the loop runs.
    constexpr const char* backbeat = "----9-------9---";
    constexpr const char* boomBapHat = "6-5-6-5-6-5-65-5";
    constexpr const char* boomBapGhost = "--3---3---3---3-";
    constexpr const char* edmKick = "9---9---9---9---";
    constexpr const char* edmSnare = "--------9-------";
    constexpr const char* edmHat = "--6---6---6---6-";
    constexpr const char* funkKick = "9---------9-7---";
    constexpr const char* funkGhost = "--3-2--33-2-3-2-";
    constexpr const char* funkHat = "6-5665-56-5665-5";
    constexpr const char* liveKick = "9-------9---8---";
    constexpr const char* liveGhost = "--3---3-2---3---";
    constexpr const char* liveHat = "7-6-7-6-7-6-7-65";
    // One hit at the start of every sixteen steps.
    constexpr const char* liveCrash = "9---------------";

    // The seconds added to every odd step of a kit.
    constexpr double boomBapSwing = 0.03, funkSwing = 0.01764705882352941, liveSwing = 0.009375;

    // The live kits differ only in room, wet level and the five track levels; the patterns and
    // voice settings are shared.
    Score liveKit (Room room, float wet, double kickLevel, double snareLevel, double ghostLevel, double hatLevel,
                   double cymbalLevel)
    {
        // 8 ms of jitter and the live swing, over five tracks: kick, backbeat snare, a ghost snare
        // with the same first setting, hat, and crash.
        return roomy (8, liveSwing, room, wet,
                      { { Voice::kick, { 54, 0.3, 2.8, 15, 0.35, 0, 1.3, 0.8 }, kickLevel, liveKick },
                        { Voice::snare, { 197, 0.1, 0.9, 0.18, 1.1, 0.25, 1.0, 0.4 }, snareLevel, backbeat },
                        { Voice::snare, { 197, 0.05, 0.7, 0.08, 1.0, 0, 1.0, 0.4 }, ghostLevel, liveGhost },
                        { Voice::hat, { 0.06, 0.22 }, hatLevel, liveHat },
                        { Voice::cymbal, { 1.6, 211, -0.35, 0 }, cymbalLevel, liveCrash } });
    }

    // The array order is the clip order: entry n is the score of kClips[n], and scoreFor indexes
    // it directly, so inserting or moving an entry changes which clip it sounds for.
    std::array<Score, kNumClips> makeScores()
    {
        // Settings reach the voice in the order strike unpacks them: kick and snare take eight,
        // the 808 five, cymbal and conga four, hat and tom two, clap, shaker and tamb one, and rim
        // none.
        return { {
            // 0 … 19: single instruments.
            single ({ Voice::kick, { 52, 0.28, 3.2, 12, 0.55, 0, 1.3, 0.8 }, 1, "8---" }),
            single ({ Voice::kick, { 48, 0.5, 3.0, 16, 0.3, 0.9, 1.3, 0.8 }, 1, "8---" }),
            single ({ Voice::kick, { 45, 0.85, 2.6, 20, 0.25, 0.3, 1.3, 0.8 }, 1, "8---" }),
            single ({ Voice::kick, { 50, 0.34, 1.4, 30, 0.02, 0, 1.3, 14 }, 1, "8---" }),
            single ({ Voice::eight08, { 44, 0.95, 0.18, 0.6, 28 }, 1, "8---" }),
            single ({ Voice::eight08, { 44, 0.95, 0.95, 0.6, 28 }, 1, "8---" }),
            single ({ Voice::eight08, { 46, 0.28, 0.2, 0.6, 28 }, 1, "8-6-" }),
            single ({ Voice::snare, { 200, 0.085, 0.95, 0.14, 1.0, 0, 1.0, 0.4 }, 1, "8---" }),
            single ({ Voice::snare, { 205, 0.1, 0.8, 0.17, 1.0, 0.9, 1.0, 0.4 }, 1, "8---" }, roomA, wetA),
            single ({ Voice::snare, { 220, 0.05, 1.0, 0.1, 0.25, 0, 1.25, 0.4 }, 1, "8---" }),
            single ({ Voice::clap, { 1 }, 1, "8---" }),
            single ({ Voice::rim, {}, 1, "8---" }),
            single ({ Voice::hat, { 0.045, 0.15 }, 1, "7-5-6-5-" }),
            single ({ Voice::hat, { 0.4, 0.15 }, 1, "8---7---" }),
            single ({ Voice::cymbal, { 1.9, 211, -0.3, 0 }, 1, "9---------------" }, roomB, wetB),
            single ({ Voice::tom, { 190, -0.25 }, 1, "8---" }, roomA, wetA),
            single ({ Voice::tom, { 95, 0.3 }, 1, "8---" }, roomA, wetA),
            single ({ Voice::shaker, { 0.25 }, 1, "6-4-5-4-" }),
            single ({ Voice::conga, { 300, 190, 0.8, -0.2 }, 1, "8--6" }, roomA, wetA),
            single ({ Voice::tamb, { 0.3 }, 1, "7---6---" }),

            // 20 … 39: kits and drum buses.
            dry (1.5, { { Voice::kick, { 52, 0.22, 3.4, 11, 0.6, 0, 1.3, 0.8 }, 1, "9-------8-------" },
                        { Voice::clap, { 1 }, 0.9, "----9-------9---" },
                        { Voice::eight08, { 41, 1.1, 0.22, 0.6, 28 }, 0.9, "8-------" },
                        { Voice::hat, { 0.035, 0.12 }, 0.55, "6-56565-6-566565" } }),
            dry (1, { { Voice::hat, { 0.032, 0.12 }, 0.7, "6-56765-65667-56" },
                      { Voice::hat, { 0.02, -0.18 }, 0.5, "--------6-6-6-6-" },
                      { Voice::hat, { 0.28, 0 }, 0.6, "-------------9--" } }),
            dry (2, { { Voice::kick, { 50, 0.3, 3.2, 13, 0.5, 0, 1.3, 0.8 }, 1, "9-----8-9-------" },
                      { Voice::snare, { 196, 0.09, 0.95, 0.15, 1.0, 0, 1.0, 0.4 }, 1, backbeat },
                      { Voice::hat, { 0.04, 0.16 }, 0.5, "6-5-6-5-6-5-6-5-" } }),
            roomy (6, boomBapSwing, { 0.5, 3800, 0.014, 0.85f }, 0.2f,
                   { { Voice::kick, { 54, 0.3, 3.0, 14, 0.45, 0, 1.3, 0.8 }, 1, boomBapKick },
                     { Voice::snare, { 198, 0.1, 0.9, 0.16, 1.0, 0, 1.0, 0.4 }, 1, backbeat },
                     { Voice::hat, { 0.05, 0.18 }, 0.5, boomBapHat },
                     { Voice::snare, { 198, 0.05, 0.7, 0.07, 1.0, 0, 1.0, 0.4 }, 0.22, boomBapGhost } }),
            roomy (6, boomBapSwing, { 0.75, 3800, 0.014, 0.85f }, 0.3f,
                   { { Voice::kick, { 54, 0.42, 1.6, 26, 0.08, 0, 1.3, 11 }, 0.7, boomBapKick },
                     { Voice::snare, { 198, 0.1, 0.9, 0.22, 1.0, 0.3, 1.0, 7 }, 0.75, backbeat },
                     { Voice::hat, { 0.05, 0.18 }, 0.5, boomBapHat },
                     { Voice::snare, { 198, 0.05, 0.7, 0.07, 1.0, 0, 1.0, 0.4 }, 0.22, boomBapGhost } }),
            roomy (5, 0.016, { 0.65, 4000, 0.012, 0.9f }, 0.16f,
                   { { Voice::kick, { 50, 0.34, 2.4, 18, 0.2, 0, 1.3, 0.8 }, 0.85, "9-------8-------" },
                     { Voice::snare, { 190, 0.11, 0.75, 0.19, 1.2, 0, 1.0, 0.4 }, 0.8, "----8-------8---" },
                     { Voice::hat, { 0.05, 0.2 }, 0.42, "5-4-5-4-5-4-5-4-" } }),
            roomy (9, 0.04024390243902439, { 0.7, 3600, 0.013, 0.95f }, 0.2f,
                   { { Voice::kick, { 52, 0.32, 2.6, 17, 0.22, 0, 1.3, 0.8 }, 0.9, "9-----7-8---6---" },
                     { Voice::snare, { 192, 0.1, 0.8, 0.2, 1.3, 0, 1.0, 0.4 }, 0.85, "----8-------8---" },
                     { Voice::snare, { 192, 0.05, 0.6, 0.08, 1.0, 0, 1.0, 0.4 }, 0.2, "--3-2-3---3-2-3-" },
                     { Voice::hat, { 0.06, 0.22 }, 0.45, "6-4-5-4-6-4-5-43" } }),
            dry (1, { { Voice::kick, { 51, 0.24, 3.0, 12, 0.4, 0, 1.3, 0.8 }, 1, "9---9---9---9---" },
                      { Voice::clap, { 0.7 }, 0.8, "----8-------8---" },
                      { Voice::hat, { 0.09, 0.15 }, 0.5, "--6---6---6---6-" } }),
            dry (1, { { Voice::kick, { 53, 0.2, 3.2, 10, 0.45, 0, 1.3, 0.8 }, 1, "9---9---9---9---" },
                      { Voice::eight08, { 62, 0.2, 0.1, 0.3, 18 }, 0.55, "--7---7---7---7-" },
                      { Voice::clap, { 0.6 }, 0.75, "----8-------8---" },
                      { Voice::hat, { 0.035, 0.18 }, 0.45, "6-5-6-5-6-5-6-5-" } }),
            dry (0.5, { { Voice::kick, { 50, 0.26, 3.4, 12, 0.5, 0, 1.3, 0.8 }, 1, edmKick },
                        { Voice::snare, { 205, 0.09, 0.95, 0.16, 1.0, 0, 1.0, 0.4 }, 1, edmSnare },
                        { Voice::hat, { 0.06, 0.15 }, 0.5, edmHat } }),
            dry (0.5, { { Voice::kick, { 50, 0.14, 3.4, 7, 1.1, 0, 2.4, 0.8 }, 1, edmKick },
                        { Voice::snare, { 205, 0.05, 1.2, 0.08, 1.0, 0, 1.35, 0.4 }, 1, edmSnare },
                        { Voice::hat, { 0.03, 0.15 }, 0.75, edmHat } }),
            roomy (7, funkSwing, { 0.5, 3800, 0.012, 0.9f }, 0.14f,
                   { { Voice::kick, { 55, 0.28, 3.0, 13, 0.4, 0, 1.3, 0.8 }, 1, funkKick },
                     { Voice::snare, { 200, 0.09, 1.0, 0.13, 1.0, 0, 1.0, 0.4 }, 1, backbeat },
                     { Voice::snare, { 200, 0.05, 0.7, 0.07, 1.0, 0, 1.0, 0.4 }, 0.26, funkGhost },
                     { Voice::hat, { 0.04, 0.2 }, 0.5, funkHat } }),
            roomy (2, funkSwing, { 0.5, 3800, 0.012, 0.9f }, 0.24f,
                   { { Voice::kick, { 55, 0.4, 1.5, 28, 0.05, 0, 1.3, 12 }, 0.8, funkKick },
                     { Voice::snare, { 200, 0.12, 0.7, 0.24, 1.0, 0, 1.0, 6.5 }, 0.8, backbeat },
                     { Voice::snare, { 200, 0.05, 0.7, 0.07, 1.0, 0, 1.0, 0.4 }, 0.14, funkGhost },
                     { Voice::hat, { 0.07, 0.2 }, 0.5, funkHat } }),
            liveKit ({ 0.55, 4200, 0.011, 0.85f }, 0.2f, 1, 1, 0.22, 0.5, 0.35),
            liveKit ({ 1.5, 3400, 0.02, 1.0f }, 0.75f, 1, 1, 0.22, 0.5, 0.35),
            liveKit ({ 1.0, 5000, 0.014, 1.0f }, 0.5f, 0.45 * 0.5, 0.45, 0.22 * 0.45, 0.8, 0.7),
            liveKit ({ 0.22, 3000, 0.006, 0.5f }, 0.06f, 1, 1, 0.22, 0.5, 0.35),
            roomy (10, 0.03515625, { 0.85, 4500, 0.013, 0.95f }, 0.26f,
                   { { Voice::cymbal, { 0.5, 263, -0.2, 1150 }, 0.45, "6---4---6---4---" },
                     { Voice::snare, { 190, 0.08, 0.8, 0.14, 1.1, 0, 1.0, 0.4 }, 0.4, "----4-------4---" },
                     { Voice::snare, { 190, 0.04, 0.6, 0.06, 1.0, 0, 1.0, 0.4 }, 0.16, "--2---2---2---2-" },
                     { Voice::kick, { 58, 0.24, 2.2, 18, 0.1, 0, 1.3, 0.8 }, 0.5, "5-------5-------" } }),
            roomy (5, 0.014423076923076922, { 0.45, 4500, 0.01, 0.9f }, 0.14f,
                   { { Voice::conga, { 300, 190, 0.7, -0.25 }, 0.8, "8--6-7--8--6-7-5" },
                     { Voice::shaker, { 0.3 }, 0.6, "6-4-5-4-6-4-5-4-" },
                     { Voice::tamb, { 0.15 }, 0.5, "----7-------7---" } }),
            roomy (4, 0.0078125, { 0.6, 3200, 0.014, 0.9f }, 0.22f,
                   { { Voice::kick, { 50, 0.4, 1.4, 30, 0.02, 0, 1.3, 13 }, 0.8, "8-------8---7---" },
                     { Voice::snare, { 195, 0.13, 0.7, 0.24, 1.0, 0, 1.0, 8 }, 0.8, "----8-------8---" },
                     { Voice::hat, { 0.08, 0.18 }, 0.4, "5-4-5-4-5-4-5-4-" } }),
        } };
    }
} // namespace

// This expects 0 … kNumClips − 1 and does not check it; renderClip refuses other indices before
// the render gets here.
const Score& scoreFor (int clip)
{
    // The table is built on first use; C++ runs the initialisation of a function-local static only
    // once, even when several threads call.
    static const std::array<Score, kNumClips> scores = makeScores();
    return scores[(std::size_t) clip];
}

// The loop length comes from the caller, so the steps are counted against the same length that
// sized the canvas.
Groove grooveFor (int clip, double loopLength)
{
    const auto& score = scoreFor (clip);
    // A step is a quarter of a beat: 60 / (120 × 4) = 0.125 s at 120 bpm, so a 4 s loop holds 32
    // steps and a sixteen-step pattern plays twice.
    return { 60.0 / (kClips[clip].bpm * 4.0), loopLength, score.kit, score.jitterMs, score.swingSeconds };
}

void placeHits (Canvas& c, const Groove& groove, const char* pattern, const std::function<void (int, double, float)>& hit)
{
    // An empty pattern would make the modulo below divide by zero, so it places nothing.
    const int patternLength = (int) std::strlen (pattern);
    if (patternLength == 0)
        return;

    // Only steps that start inside the loop sound; a hit near the end rings on into the tail,
    // which foldTail later brings back to the start.
    for (int n = 0; n * groove.step < groove.loopLength; ++n)
    {
        const char symbol = pattern[n % patternLength];
        // Rests draw nothing from the generator, so only steps that sound move it on.
        if (symbol < '1' || symbol > '9')
            continue;
        // '9' is full strength, 1.0, and '3' is one third.
        const float v = (float) (symbol - '0') / 9.0f;

        double time = n * groove.step;
        float u = 0.0f;
        if (groove.kit)
        {
            const float j = (float) groove.jitterMs;
            // The offset is uniform in −jitter … +jitter ms: with 8 ms of jitter, a draw of 0.25
            // gives −4 ms.
            const float offsetMs = c.uniform() * 2.0f * j - j;
            // Kit hits draw twice, offset then velocity, and single instruments draw once;
            // changing either the count or the order shifts the draws of every later hit.
            u = c.uniform();
            // Swing delays odd steps only: with a swing of 0.03 s at 120 bpm, step 1 moves from
            // 0.125 s to 0.155 s before jitter.
            time += (n % 2 == 1 ? groove.swingSeconds : 0.0) + offsetMs * 0.001;
            // A first step pulled early by jitter would start before the canvas, so it is held at
            // zero.
            if (time < 0.0)
                time = 0.0;
        }
        else
        {
            u = c.uniform();
        }
        // Velocity falls up to 8% below the digit's value: a '9' with a draw of 0.5 gives 0.96.
        hit (n, time, v * (0.92f + 0.08f * u));
    }
}

// Sends one hit to the voice the track names, unpacking the track's settings as that voice's
// parameters.
void strike (Canvas& c, const Track& track, double time, float velocity)
{
    // Velocity times level, so a '9' on a track at level 0.5 gives at most 0.5.
    const double gain = velocity * (float) track.level;
    const double* s = track.settings;
    switch (track.voice)
    {
        case Voice::kick: kick (c, time, gain, { s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7] }); break;
        case Voice::eight08: eight08 (c, time, gain, { s[0], s[1], s[2], s[3], s[4] }); break;
        case Voice::snare: snare (c, time, gain, { s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7] }); break;
        case Voice::clap: clap (c, time, gain, s[0]); break;
        case Voice::hat: hat (c, time, gain, s[0], s[1]); break;
        case Voice::cymbal: cymbal (c, time, gain, s[0], s[1], s[2], s[3]); break;
        case Voice::tom: tom (c, time, gain, s[0], s[1]); break;
        case Voice::shaker: shaker (c, time, gain, s[0]); break;
        // The conga takes its first setting when the velocity beats the third setting, and its
        // second otherwise. With a threshold of 0.8, an '8' gives at least 0.889 × 0.92 ≈ 0.818
        // and takes the first. A '6' gives at most 0.667 and takes the second.
        case Voice::conga: conga (c, time, gain, velocity > s[2] ? s[0] : s[1], s[3]); break;
        case Voice::tamb: tamb (c, time, gain, s[0]); break;
        case Voice::rim: rimStroke (c, time, gain); break;
    }
}

// Every track is placed before the room, so the room answers the mono sum of the whole clip.
void renderScore (Canvas& c, int clip, double loopLength)
{
    const auto& score = scoreFor (clip);
    const auto groove = grooveFor (clip, loopLength);
    // Tracks one after another, each over the whole loop: their order is part of the sound,
    // because every hit draws from the one generator.
    for (const auto& track : score.tracks)
        placeHits (c, groove, track.pattern, [&] (int, double time, float velocity) { strike (c, track, time, velocity); });
    // A clip without a room ends here with its dry canvas.
    if (score.hasRoom)
        applyRoom (c, score.room, score.wet);
}

// Renders only the kits and drum buses, clips 20 … 39; any other index leaves the canvas as it
// was.
void buildLoop (Canvas& c, int clip, double loopLength)
{
    if (clip >= 20 && clip < kNumClips)
        renderScore (c, clip, loopLength);
}
} // namespace knurl::audition
