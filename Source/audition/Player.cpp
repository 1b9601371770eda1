#include "Player.h"

#include "Clips.h"
#include "LoopPlayback.h"
#include "SpinLock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace knurl::audition
{
static_assert (std::atomic<double>::is_always_lock_free, "the audio thread reads the rate without a lock");

struct Player::State
{
    explicit State (Threads t) : threads (std::move (t)) {}

    Threads threads;
    std::atomic<int> index { -1 };
    std::atomic<int> generation { 0 }; // every request and every stop moves it on
    std::atomic<double> sampleRate { 0.0 };

    SpinLock lock; // guards current, previous and position
    std::unique_ptr<Rendered> current, previous;
    int position = 0;

    std::mutex renderMutex;
    std::condition_variable renderEnded;
    int rendersRunning = 0;

    /** Under the lock: current becomes previous, incoming (may be empty) becomes current, and
        the position restarts. Returns the older previous, to be freed outside the lock. */
    std::unique_ptr<Rendered> replaceLocked (std::unique_ptr<Rendered> incoming) noexcept
    {
        auto retired = std::move (previous);
        previous = std::move (current);
        current = std::move (incoming);
        position = 0;
        return retired;
    }

    void handOver (int token, std::unique_ptr<Rendered> incoming)
    {
        if (generation.load() != token)
            return; // a newer request or a stop came first
        lock.lock();
        auto retired = replaceLocked (std::move (incoming));
        lock.unlock();
    }
};

/** Held by a render job, however it ends (run, never started, or its result dropped), so the
    player's destruction can wait for every job to let go. */
struct Player::RenderTicket
{
    explicit RenderTicket (std::shared_ptr<State> s) : state (std::move (s))
    {
        const std::lock_guard<std::mutex> guard (state->renderMutex);
        ++state->rendersRunning;
    }

    ~RenderTicket()
    {
        {
            const std::lock_guard<std::mutex> guard (state->renderMutex);
            --state->rendersRunning;
        }
        state->renderEnded.notify_all();
    }

    std::shared_ptr<State> state;
};

Player::Player (Threads threads) : state (std::make_shared<State> (std::move (threads))) {}

Player::~Player()
{
    stop();
    std::unique_lock<std::mutex> guard (state->renderMutex);
    state->renderEnded.wait (guard, [this] { return state->rendersRunning == 0; });
}

void Player::play (int clip, double sampleRate)
{
    if (clip < 0 || clip >= kNumClips)
    {
        stop();
        return;
    }

    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    state->sampleRate.store (rate);
    state->index.store (clip);
    const int token = state->generation.fetch_add (1) + 1;

    auto ticket = std::make_shared<RenderTicket> (state);
    // If no thread starts, the job and its ticket are dropped here and the request with them.
    state->threads.startThread ([ticket, clip, rate, token] { render (ticket, clip, rate, token); });
}

void Player::render (std::shared_ptr<RenderTicket> ticket, int clip, double sampleRate, int token)
{
    const auto& state = ticket->state;
    if (state->generation.load() != token)
        return; // superseded before it began: not worth rendering

    auto rendered = std::make_shared<Rendered>();
    rendered->audio = renderClip (clip, sampleRate);
    rendered->sampleRate = sampleRate;
    rendered->clip = clip;

    state->threads.callOnMessageThread ([s = state, token, rendered] { s->handOver (token, std::make_unique<Rendered> (std::move (*rendered))); });
}

void Player::stop()
{
    state->generation.fetch_add (1);
    state->index.store (-1);
    state->lock.lock();
    auto retired = state->replaceLocked (nullptr);
    state->lock.unlock();
}

SpinLock& Player::lock() const noexcept { return state->lock; }

int Player::index() const noexcept { return state->index.load(); }

int Player::loadedClip() const noexcept
{
    state->lock.lock();
    const int clip = state->current != nullptr ? state->current->clip : -1;
    state->lock.unlock();
    return clip;
}

void Player::setSampleRate (double sampleRate)
{
    if (std::abs (sampleRate - state->sampleRate.load()) < 0.5)
        return;
    state->sampleRate.store (sampleRate);

    // One try only: if the audio thread holds the lock, the loop stays, and its rate no longer matches.
    if (! state->lock.tryLock())
        return;
    auto retired = state->replaceLocked (nullptr);
    state->lock.unlock();
}

bool Player::substituteInput (float* const* channels, int numChannels, int numSamples) noexcept
{
    State& s = *state;
    if (s.index.load (std::memory_order_relaxed) < 0)
        return false;

    if (s.lock.tryLock())
    {
        const Rendered* loop = s.current.get();
        if (loop != nullptr && loop->audio.frames() > 0
            && std::abs (loop->sampleRate - s.sampleRate.load (std::memory_order_relaxed)) <= 0.5)
        {
            const int length = loop->audio.frames();
            const float* source[2] = { loop->audio.left.data(), loop->audio.right.data() };
            playLoop (source, 2, length, crossfadeLength (length, loop->sampleRate), s.position, channels, numChannels,
                      numSamples);
            s.lock.unlock();
            return true;
        }
        s.lock.unlock();
    }

    // Silence while the loop renders, rather than the live input.
    for (int ch = 0; ch < numChannels; ++ch)
        std::fill (channels[ch], channels[ch] + numSamples, 0.0f);
    return true;
}
} // namespace knurl::audition
