/*
 * Builds the audition player's two hooks: render jobs on a new framework thread, hand-overs queued
 * to the message thread.
 */
#include "FrameworkThreads.h"

#include <juce_events/juce_events.h>

namespace knurl::audition
{
Player::Threads frameworkThreads()
{
    return { [] (std::function<void()> job) { return juce::Thread::launch (std::move (job)); },
             [] (std::function<void()> call) { return juce::MessageManager::callAsync (std::move (call)); } };
}
} // namespace knurl::audition
