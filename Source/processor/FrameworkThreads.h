#pragma once

#include "audition/Player.h"

namespace knurl::audition
{
/** Render jobs on the framework's one-shot threads, hand-overs through its message queue. */
Player::Threads frameworkThreads();
} // namespace knurl::audition
