#include "WideBuild.h"

#include <atomic>

namespace kwcore::colour
{
namespace
{
    bool detect() noexcept
    {
#if KWCORE_WIDE_BUILD
        __builtin_cpu_init(); // this may run among other static initialisers
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
        return false;
#endif
    }

    // Found once at start-up, so that the audio thread only ever reads it.
    const bool available = detect();
    std::atomic<bool> wideAllowed { true };
} // namespace

bool wideBuildAvailable() noexcept
{
    return available;
}

bool wideBuildInUse() noexcept
{
    return wideBuildAvailable() && wideAllowed.load (std::memory_order_relaxed);
}

void allowWideBuild (bool allowed) noexcept
{
    wideAllowed.store (allowed, std::memory_order_relaxed);
}
} // namespace kwcore::colour
