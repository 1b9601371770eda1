// The audition player's hand-over between threads: a message thread, render threads and
// an audio thread of their own, as in a host. Built again under ThreadSanitizer.
#include "Source/audition/LoopPlayback.h"
#include "Source/audition/LoopRender.h"
#include "Source/audition/Player.h"
#include "Source/audition/SpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace knurl::audition
{
struct PlayerTestAccess
{
    static SpinLock& lock (Player& p) { return p.lock(); }
};
} // namespace knurl::audition

using namespace knurl::audition;
using namespace std::chrono_literals;

namespace
{
// Low enough that a render takes a few milliseconds, even under a sanitizer.
constexpr double rate = 8000.0;

/** A thread that runs queued calls in order, like a message thread or an audio callback. */
class Worker
{
public:
    /** afterEachCall runs on the thread after every call, before a waiting sync returns. */
    explicit Worker (std::function<void()> afterEachCall = {}) : after (std::move (afterEachCall)), thread ([this] { run(); }) {}

    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            quitting = true;
        }
        wake.notify_all();
        thread.join();
    }

    bool post (std::function<void()> call) { return enqueue (std::move (call), nullptr); }

    /** Runs call on this thread and waits for it; every call queued before it has run too. */
    void sync (const std::function<void()>& call)
    {
        std::promise<void> done;
        auto finished = done.get_future();
        enqueue (call, &done);
        finished.wait();
    }

    /** Queues call; the future is ready once it has run. */
    std::future<void> async (std::function<void()> call)
    {
        auto done = std::make_shared<std::promise<void>>();
        auto result = done->get_future();
        post ([call = std::move (call), done] { call(); done->set_value(); });
        return result;
    }

private:
    struct Task
    {
        std::function<void()> call;
        std::promise<void>* done;
    };

    bool enqueue (std::function<void()> call, std::promise<void>* done)
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            if (quitting)
                return false;
            queue.push_back ({ std::move (call), done });
        }
        wake.notify_all();
        return true;
    }

    void run()
    {
        for (;;)
        {
            Task task;
            {
                std::unique_lock<std::mutex> guard (mutex);
                wake.wait (guard, [this] { return quitting || ! queue.empty(); });
                if (queue.empty())
                    return;
                task = std::move (queue.front());
                queue.pop_front();
            }
            task.call();
            task.call = nullptr;
            if (after)
                after();
            if (task.done != nullptr)
                task.done->set_value();
        }
    }

    std::function<void()> after;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> queue;
    bool quitting = false;
    std::thread thread;
};

/** Render threads that start only when a test lets them, so any order of finishing can be staged. */
class GatedThreads
{
public:
    ~GatedThreads() { finishAll(); }

    bool start (std::function<void()> job)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        held.push_back (std::move (job));
        return true;
    }

    int started() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return (int) held.size();
    }

    /** Runs the i-th job started on a thread of its own and waits until it has ended. */
    void finish (int i)
    {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> guard (mutex);
            job = std::move (held[(size_t) i]);
        }
        if (job)
            std::thread (std::move (job)).join();
    }

    void finishAll()
    {
        for (int i = 0; i < started(); ++i)
            finish (i);
    }

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> held;
};

class AuditionPlayer : public testing::Test
{
protected:
    void SetUp() override
    {
        messages.sync ([this] {
            player = std::make_unique<Player> (Player::Threads {
                [this] (std::function<void()> job) { return gate.start (std::move (job)); },
                [this] (std::function<void()> call) { return messages.post (std::move (call)); } });
        });
    }

    void TearDown() override
    {
        gate.finishAll();
        messages.sync ([this] { player.reset(); }); // a message-thread object
    }

    void onMessageThread (const std::function<void()>& call) { messages.sync (call); }

    /** Lets the i-th render run to its end, then lets the message thread take its result. */
    void deliver (int i)
    {
        gate.finish (i);
        messages.sync ([] {});
    }

    /** Lets the i-th render run to its end while the message thread is held up, with
        `meanwhile` queued there first: the render starts before `meanwhile` happens and its
        result reaches the message thread after it. */
    void deliverAfter (int i, std::function<void()> meanwhile)
    {
        std::promise<void> hold;
        auto held = hold.get_future().share();
        messages.post ([held] { held.wait(); });
        messages.post (std::move (meanwhile));
        gate.finish (i);
        hold.set_value();
        messages.sync ([] {});
    }

    /** One block on the audio thread: the input is filled with `input`, returns channel 0 and 1. */
    std::vector<std::vector<float>> block (int samples, float input = 0.25f)
    {
        std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) samples, input));
        audio.sync ([&] {
            float* channels[2] = { out[0].data(), out[1].data() };
            player->substituteInput (channels, 2, samples);
        });
        return out;
    }

    int loadedClip()
    {
        int clip = -2;
        onMessageThread ([&] { clip = player->loadedClip(); });
        return clip;
    }

    /** What the loop of clip, played from position 0, gives for the frames from..to. */
    static std::vector<float> expectedLoop (const StereoLoop& loop, int from, int to)
    {
        std::vector<float> played ((size_t) to, 0.0f), unused ((size_t) to, 0.0f);
        const float* source[2] = { loop.left.data(), loop.right.data() };
        float* out[2] = { played.data(), unused.data() };
        int position = 0;
        playLoop (source, 2, loop.frames(), crossfadeLength (loop.frames(), rate), position, out, 2, to);
        return { played.begin() + from, played.end() };
    }

    // While watching, the loaded clip after every message-thread call, whenever it changed.
    std::atomic<bool> watching { false };
    std::vector<int> handedOver;
    Worker messages { [this] {
        if (! watching || player == nullptr)
            return;
        const int clip = player->loadedClip();
        if (handedOver.empty() || handedOver.back() != clip)
            handedOver.push_back (clip);
    } };
    Worker audio;
    GatedThreads gate;
    std::unique_ptr<Player> player;
};

bool allEqual (const std::vector<float>& x, float value)
{
    for (const float s : x)
        if (s != value)
            return false;
    return true;
}
} // namespace

TEST_F (AuditionPlayer, SilenceWhileTheLoopRendersThenTheLoop)
{
    EXPECT_FALSE (allEqual (block (64)[0], 0.0f)); // nothing selected: the input passes
    onMessageThread ([this] { player->play (4, rate); });
    EXPECT_TRUE (allEqual (block (256)[0], 0.0f));
    EXPECT_TRUE (allEqual (block (256)[1], 0.0f));

    deliver (0);
    EXPECT_EQ (loadedClip(), 4);
    const auto loop = renderClip (4, rate);
    EXPECT_EQ (block (300)[0], expectedLoop (loop, 0, 300));
    EXPECT_EQ (block (300)[0], expectedLoop (loop, 300, 600));
}

TEST_F (AuditionPlayer, TwoQuickRequestsHandOverOnlyTheSecond)
{
    enum class Order
    {
        firstRendersWhileTheSecondIsAsked,
        secondArrivesFirst,
        inTurn
    };
    watching = true;
    for (const auto order : { Order::firstRendersWhileTheSecondIsAsked, Order::secondArrivesFirst, Order::inTurn })
    {
        handedOver.clear();
        const int first = gate.started();
        onMessageThread ([this] { player->play (3, rate); });
        if (order == Order::firstRendersWhileTheSecondIsAsked)
        {
            deliverAfter (first, [this] { player->play (7, rate); });
            deliver (first + 1);
        }
        else
        {
            onMessageThread ([this] { player->play (7, rate); });
            deliver (order == Order::secondArrivesFirst ? first + 1 : first);
            deliver (order == Order::secondArrivesFirst ? first : first + 1);
        }
        ASSERT_EQ (gate.started(), first + 2);
        for (const int clip : handedOver)
            EXPECT_NE (clip, 3) << "the superseded clip was handed over, order " << (int) order;
        EXPECT_EQ (loadedClip(), 7);
        EXPECT_EQ (block (100)[1].back(), expectedLoop (renderClip (7, rate), 0, 100).back());
        onMessageThread ([this] { player->stop(); });
    }
}

TEST_F (AuditionPlayer, AStopDuringARenderDropsIt)
{
    watching = true;
    onMessageThread ([this] { player->play (12, rate); });
    deliverAfter (0, [this] { player->stop(); });
    EXPECT_EQ (loadedClip(), -1);
    for (const int clip : handedOver)
        EXPECT_EQ (clip, -1);
    const auto out = block (128, 0.5f);
    EXPECT_TRUE (allEqual (out[0], 0.5f)); // the live input again, not silence
    EXPECT_TRUE (allEqual (out[1], 0.5f));

    // A stop before the render has begun, and a stop while a loop plays.
    onMessageThread ([this] { player->play (12, rate); player->stop(); });
    deliver (1);
    EXPECT_EQ (loadedClip(), -1);
    onMessageThread ([this] { player->play (12, rate); });
    deliver (2);
    EXPECT_EQ (loadedClip(), 12);
    onMessageThread ([this] { player->stop(); });
    EXPECT_EQ (loadedClip(), -1);
    EXPECT_TRUE (allEqual (block (64, 0.5f)[0], 0.5f));
}

TEST_F (AuditionPlayer, ARepeatedRequestRestartsAtZeroWhenItArrives)
{
    const auto loop = renderClip (0, rate);
    onMessageThread ([this] { player->play (0, rate); });
    deliver (0);
    EXPECT_EQ (block (1000)[0], expectedLoop (loop, 0, 1000));

    onMessageThread ([this] { player->play (0, rate); });
    EXPECT_EQ (gate.started(), 2);                               // rendered again
    EXPECT_EQ (block (500)[0], expectedLoop (loop, 1000, 1500)); // the old one plays on meanwhile

    deliver (1);
    EXPECT_EQ (block (300)[0], expectedLoop (loop, 0, 300));
}

TEST_F (AuditionPlayer, TheLoopWrapsWithItsCrossfadeAcrossBlocks)
{
    const auto loop = renderClip (27, rate);
    onMessageThread ([this] { player->play (27, rate); });
    deliver (0);
    const int total = 3 * loop.frames() + 77;
    std::vector<float> played;
    for (int done = 0; done < total; done += 509)
    {
        const auto out = block (std::min (509, total - done));
        played.insert (played.end(), out[0].begin(), out[0].end());
    }
    EXPECT_EQ (played, expectedLoop (loop, 0, total));

    // The wrap from L - X back to X: the output just before it crossfades towards the start.
    const int L = loop.frames(), X = crossfadeLength (L, rate);
    EXPECT_EQ (X, 40); // 5 ms at 8 kHz
    EXPECT_EQ (played[(size_t) (L - X)], loop.left[(size_t) X]);
    EXPECT_EQ (played[(size_t) (L - 2 * X)], loop.left[(size_t) (L - 2 * X)]);
}

TEST_F (AuditionPlayer, PlayWithAnIndexOutsideTheTableStops)
{
    for (const int outside : { 40, -1, 1000 })
    {
        onMessageThread ([this] { player->play (9, rate); });
        deliver (gate.started() - 1);
        ASSERT_EQ (loadedClip(), 9);
        int index = 0;
        onMessageThread ([&] { player->play (outside, rate); index = player->index(); });
        EXPECT_EQ (index, -1) << outside;
        EXPECT_EQ (loadedClip(), -1) << outside;
        EXPECT_TRUE (allEqual (block (32, 0.1f)[0], 0.1f)) << outside;
    }
}

TEST_F (AuditionPlayer, TheAudioThreadNeverWaitsForTheLock)
{
    onMessageThread ([this] { player->play (20, rate); });
    deliver (0);

    auto& lock = PlayerTestAccess::lock (*player);
    lock.lock(); // as the message thread would during a hand-over
    std::vector<float> out (256, 0.3f);
    auto done = audio.async ([&] {
        float* channels[1] = { out.data() };
        player->substituteInput (channels, 1, 256);
    });
    const bool returned = done.wait_for (5s) == std::future_status::ready;
    lock.unlock();
    done.wait();
    ASSERT_TRUE (returned) << "the audio thread waited for the lock";
    EXPECT_TRUE (allEqual (out, 0.0f)); // a busy lock plays silence for that block
    EXPECT_FALSE (allEqual (block (256)[0], 0.0f));
}

TEST_F (AuditionPlayer, ARateChangeSilencesTheLoopUntilTheNextRequest)
{
    const auto loop = renderClip (2, rate);
    onMessageThread ([this] { player->play (2, rate); });
    deliver (0);

    onMessageThread ([this] { player->setSampleRate (rate + 0.3); }); // not a change
    EXPECT_EQ (loadedClip(), 2);
    EXPECT_EQ (block (100)[0], expectedLoop (loop, 0, 100));

    onMessageThread ([this] { player->setSampleRate (2 * rate); });
    EXPECT_EQ (loadedClip(), -1);
    int index = -1;
    onMessageThread ([&] { index = player->index(); });
    EXPECT_EQ (index, 2);                          // still selected…
    EXPECT_TRUE (allEqual (block (100)[0], 0.0f)); // …so it plays silence, not the input
    EXPECT_EQ (gate.started(), 1);                 // and nothing renders again on its own

    onMessageThread ([this] { player->play (2, 2 * rate); });
    deliver (1);
    EXPECT_EQ (block (100)[0], expectedLoop (renderClip (2, 2 * rate), 0, 100));
}

TEST_F (AuditionPlayer, ARateChangeWhileTheAudioThreadHoldsTheLockKeepsTheLoopButMutesIt)
{
    onMessageThread ([this] { player->play (2, rate); });
    deliver (0);
    auto& lock = PlayerTestAccess::lock (*player);
    lock.lock(); // as the audio thread would, mid-block
    onMessageThread ([this] { player->setSampleRate (44100.0); });
    lock.unlock();
    EXPECT_EQ (loadedClip(), 2);                  // not discarded…
    EXPECT_TRUE (allEqual (block (64)[0], 0.0f)); // …but its rate no longer matches
}

TEST_F (AuditionPlayer, ARenderThatCannotStartIsDroppedQuietly)
{
    Worker ownMessages;
    std::unique_ptr<Player> refused;
    ownMessages.sync ([&] {
        refused = std::make_unique<Player> (Player::Threads { [] (std::function<void()>) { return false; },
                                                              [] (std::function<void()>) { return false; } });
        refused->play (5, rate);
        EXPECT_EQ (refused->loadedClip(), -1);
        refused.reset(); // must not wait for a render that never began
    });
}

TEST_F (AuditionPlayer, DestructionWaitsForRunningRenders)
{
    onMessageThread ([this] { player->play (1, rate); player->play (6, rate); });
    std::atomic<bool> destroyed { false };
    auto destruction = std::async (std::launch::async, [&] {
        messages.sync ([this] { player.reset(); });
        destroyed = true;
    });
    std::this_thread::sleep_for (50ms);
    EXPECT_FALSE (destroyed.load()); // the renders it started are still held at the gate
    gate.finishAll();
    destruction.wait();
    EXPECT_TRUE (destroyed.load());
}

TEST_F (AuditionPlayer, AHandOverQueuedBehindTheDestructionFindsThePlayerGone)
{
    onMessageThread ([this] { player->play (10, rate); });
    std::promise<void> release;
    auto busy = release.get_future().share();
    messages.post ([busy] { busy.wait(); });    // the message thread is busy…
    messages.post ([this] { player.reset(); }); // …the player's destruction is queued…
    gate.finish (0);                            // …and the render's hand-over after it
    release.set_value();
    messages.sync ([] {});
    EXPECT_EQ (player, nullptr);
}

TEST_F (AuditionPlayer, RequestsStopsAndRateChangesRaceTheAudioThread)
{
    // Real render threads and a free-running audio thread; under ThreadSanitizer this is the race check.
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> bad { false };
    onMessageThread ([this] {
        player = std::make_unique<Player> (Player::Threads {
            [] (std::function<void()> job) { std::thread (std::move (job)).detach(); return true; },
            [this] (std::function<void()> call) { return messages.post (std::move (call)); } });
    });

    std::thread audioThread ([&] {
        float left[64], right[64];
        float* channels[2] = { left, right };
        while (running.load())
        {
            std::fill (left, left + 64, 0.0f);
            std::fill (right, right + 64, 0.0f);
            player->substituteInput (channels, 2, 64);
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (left[i]) || std::abs (left[i]) > 0.85f || std::abs (right[i]) > 0.85f)
                    bad = true;
            ++blocks;
        }
    });

    std::mt19937 random (7);
    for (int op = 0; op < 60; ++op)
    {
        const int what = (int) (random() % 10);
        onMessageThread ([&] {
            if (what < 6)
                player->play ((int) (random() % 40), rate);
            else if (what < 8)
                player->stop();
            else
                player->setSampleRate (what == 8 ? rate : 2 * rate);
        });
        std::this_thread::sleep_for (std::chrono::milliseconds (random() % 4));
    }
    onMessageThread ([this] { player->play (21, rate); player->setSampleRate (rate); });

    // The last request lands within a few seconds however the renders interleave.
    for (int wait = 0; wait < 500 && loadedClip() != 21; ++wait)
        std::this_thread::sleep_for (10ms);
    EXPECT_EQ (loadedClip(), 21);

    running = false;
    audioThread.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (bad.load());
    messages.sync ([this] { player.reset(); }); // waits for renders still running
}
