#pragma once

#include <atomic>
#include <thread>

namespace knurl::audition
{
/** An atomic int, 0 free and 1 held. The audio thread only ever tries it once; the
    message thread spins, since the audio thread holds it for one block's copy at most. */
class SpinLock
{
public:
    bool tryLock() noexcept
    {
        int expected = 0;
        return held.compare_exchange_strong (expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void lock() noexcept
    {
        while (! tryLock())
            std::this_thread::yield();
    }

    void unlock() noexcept { held.store (0, std::memory_order_release); }

private:
    std::atomic<int> held { 0 };
};
} // namespace knurl::audition
