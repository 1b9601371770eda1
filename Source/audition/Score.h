#pragma once

#include "Canvas.h"
#include "Room.h"

#include <functional>
#include <vector>

namespace knurl::audition
{
enum class Voice
{
    kick,
    eight08,
    snare,
    clap,
    hat,
    cymbal,
    tom,
    shaker,
    conga,
    tamb,
    rim
};

/** One voice with fixed settings, a level and a pattern of sixteenths ("-" or "0" a
    rest, a digit d a hit of velocity d / 9), repeated over the loop. */
struct Track
{
    Voice voice;
    /** In the order of the voice's settings record (kick, eight08, snare) or arguments:
        clap {spread}; hat {decay, pan}; cymbal {decay, base, pan, bell}; tom {frequency, pan};
        shaker and tamb {pan}; conga {high, low, velocity above which it plays high, pan}. */
    double settings[8];
    double level;
    const char* pattern;
};

/** What a clip plays: its tracks in rendering order, its feel and its room. */
struct Score
{
    bool kit;            // two draws per hit (timing, velocity) instead of one (velocity)
    double jitterMs;     // timing spread of a kit's hits, ± milliseconds
    double swingSeconds; // added to the odd sixteenths of a kit
    bool hasRoom;
    Room room;
    float wet;
    std::vector<Track> tracks;
};

/** The score of clip 0 … 39. */
const Score& scoreFor (int clip);

/** Timing of one clip: the sixteenth step, the loop and the kit's feel. */
struct Groove
{
    double step;
    double loopLength;
    bool kit;
    double jitterMs;
    double swingSeconds;
};

Groove grooveFor (int clip, double loopLength);

/** Walks a pattern over the loop. For every hit it makes that hit's random draws from
    the canvas's generator and then calls hit (step n, time in seconds, velocity), where
    velocity is v × (0.92 + 0.08 u) before the track's level. Rests draw nothing. */
void placeHits (Canvas&, const Groove&, const char* pattern, const std::function<void (int, double, float)>& hit);

/** Plays one hit of a track at time with the given velocity (the level is applied here). */
void strike (Canvas&, const Track&, double time, float velocity);

/** Renders every track of a clip over the loop in order, then its room if it has one. */
void renderScore (Canvas&, int clip, double loopLength);

/** Renders a kit or bus clip (20 … 39) with its room; other clips are left alone.
    With loopLength ≤ 0 no hit is placed. */
void buildLoop (Canvas&, int clip, double loopLength);
} // namespace knurl::audition
