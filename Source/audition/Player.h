#pragma once

#include "LoopRender.h"

#include <functional>
#include <memory>

namespace knurl::audition
{
class SpinLock;

/** Plays an audition clip in place of the input. A request renders its clip on a
    short-lived thread of its own; the result comes back through the message thread,
    which hands it to the audio thread under a spin lock that the audio thread only
    ever tries, so the audio thread never waits, allocates or frees. */
class Player
{
public:
    /** One rendered clip. */
    struct Rendered
    {
        StereoLoop audio;
        double sampleRate = 0.0;
        int clip = -1;
    };

    /** How the player reaches other threads: the processor passes the framework's, tests their own. */
    struct Threads
    {
        /** Runs a job on a new background thread; false when no thread could be started. */
        std::function<bool (std::function<void()>)> startThread;
        /** Queues a call on the message thread; false when there is none (the call is then dropped). */
        std::function<bool (std::function<void()>)> callOnMessageThread;
    };

    explicit Player (Threads);
    /** Stops, then waits for renders still running, so none outlives the player's code. */
    ~Player();

    // Message thread.

    /** Clip 0 … 39 starts or replaces the audition at sampleRate; any other value stops it.
        The loop playing now, if any, goes on until the new one arrives. */
    void play (int clip, double sampleRate);
    /** Drops the loop and any render in flight; the input plays again. */
    void stop();
    /** The clip selected, or -1. */
    int index() const noexcept;
    /** The clip of the loop that is in place for the audio thread, or -1. */
    int loadedClip() const noexcept;

    // Preparation.

    /** A new processing rate: a loop rendered for another rate is dropped, if the lock is
        free at once, and never replayed; nothing is rendered again until the next play. */
    void setSampleRate (double sampleRate);

    // Audio thread.

    /** While a clip is selected, replaces the numChannels channels with the loop, or with
        silence while the loop renders or the lock is busy; returns whether it replaced them. */
    bool substituteInput (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    friend struct PlayerTestAccess; // holds the lock, to show the audio thread never waits for it

    struct State;
    struct RenderTicket;
    static void render (std::shared_ptr<RenderTicket>, int clip, double sampleRate, int token);
    SpinLock& lock() const noexcept;

    // Shared with render threads and queued hand-overs, which may outlive the player.
    std::shared_ptr<State> state;

    Player (const Player&) = delete;
    Player& operator= (const Player&) = delete;
};
} // namespace knurl::audition
