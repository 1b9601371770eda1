#pragma once

/** Counts heap calls and blocking lock calls made by the current thread while a
    guard is armed. The allocator and the pthread lock entry points are replaced
    in this test binary, so JUCE's and the standard library's own calls are seen. */
namespace audiothread
{
struct Counts
{
    int allocations = 0, frees = 0, locks = 0;
};

class Guard
{
public:
    Guard();
    ~Guard();
    Counts counts() const;
};
} // namespace audiothread
