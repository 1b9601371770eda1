/*
 * Checks that the processor's audio callback neither allocates nor locks. The first test proves
 * the guard does see such calls, so the later zero counts mean something. The second calls
 * `processBlock` after each of many parameter edits. The third plays an audition clip through its
 * crossfade and wrap.
 */
#include "AudioThreadGuard.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <mutex>

TEST (RealtimeSafety, TheGuardSeesAllocationsAndLocks)
{
    std::mutex mutex;
    audiothread::Guard guard;
    {
        int* volatile p = new int[100]; // volatile: the compiler may not elide the pair
        delete[] p;
        std::lock_guard<std::mutex> lock (mutex);
    }
    // At least one rather than exactly one, because the library may add its own calls.
    EXPECT_GE (guard.counts().allocations, 1);
    EXPECT_GE (guard.counts().frees, 1);
    EXPECT_GE (guard.counts().locks, 1);
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksAcrossEdits)
{
    ProcessorHarness h;
    h.prepare (48000.0, 512, 2, 2);
    const auto input = testsignals::drumHits (4, 512, 48000.0);
    juce::AudioBuffer<float> block (4, 512);
    juce::MidiBuffer midi;

    // Each edit is made between blocks, as a host's message thread would; only the block is guarded.
    const std::vector<std::function<void()>> edits = {
        [] {},
        [&] { h.set ("stereo", 1.0f); },
        [&] { h.set ("stereo", 2.0f); },
        [&] { h.set ("stereo", 3.0f); },
        [&] { h.set ("stereo", 0.0f); },
        [&] { h.set ("bypass", 1.0f); },
        [&] { h.set ("bypass", 0.0f); },
        [&] { h.set ("presence", 1.0f); },
        [&] { h.set ("softClip", 0.0f); },
        [&] { h.set ("autoGain", 1.0f); },
        [&] { h.set ("sidechain", 1.0f); },
        [&] { h.set ("sidechain", 0.0f); },
        [&] { h.set ("detectLow", 200.0f); },
        [&] { h.set ("detectHigh", 5000.0f); },
        [&] { h.set ("detectLow", 20.0f); },
        [&] { h.set ("detectHigh", 20000.0f); },
        [&] { h.processor.listen = true; },
        [&] { h.set ("mode", 0.0f); },
        [&] { h.set ("mode", 1.0f); },
        [&] { h.processor.listen = false; },
        [&] { h.set ("algorithm", 0.0f); },
        [&] { h.set ("algorithm", 2.0f); },
        [&] { h.set ("attackTime", 300.0f); },
        [&] { h.set ("sustainTime", 40.0f); },
        [&] { h.set ("kickMojo", 100.0f); },
        [&] { h.set ("snareMojo", 0.0f); },
        [&] { h.set ("mode", 2.0f); },
        [&] { h.set ("busMojo", 90.0f); },
        [&] { h.set ("gain", 9.0f); },
        [&] { h.set ("mix", 40.0f); },
    };

    // Each edit is followed by three guarded blocks, so blocks after the first one that follows a
    // change are checked too.
    for (const auto& edit : edits)
        for (int repeat = 0; repeat < 3; ++repeat)
        {
            edit();
            // Refilled every time because `processBlock` overwrites the block in place.
            for (int ch = 0; ch < 4; ++ch)
                block.copyFrom (ch, 0, input, ch, 0, 512);
            audiothread::Counts counts;
            {
                audiothread::Guard guard;
                h.processor.processBlock (block, midi);
                // Read inside the scope, while the thread is still armed and the guard is alive.
                counts = guard.counts();
            }
            // `ASSERT` stops the test at the first block that allocates or locks.
            ASSERT_EQ (counts.allocations, 0);
            ASSERT_EQ (counts.frees, 0);
            ASSERT_EQ (counts.locks, 0);
        }
}

TEST (RealtimeSafety, AuditionPlaybackNeitherAllocatesNorLocks)
{
    ProcessorHarness h;
    h.prepare (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // A failing `ASSERT` inside this lambda returns from the lambda only, and the failure message
    // carries the block index.
    auto guardedBlocks = [&] (int count) {
        for (int i = 0; i < count; ++i)
        {
            // Cleared each time so the only audio present is the audition's.
            block.clear();
            audiothread::Guard guard;
            h.processor.processBlock (block, midi);
            const auto counts = guard.counts();
            ASSERT_EQ (counts.allocations + counts.frees + counts.locks, 0) << "block " << i;
        }
    };

    // Loading happens off the audio path. The loop below pumps the message thread at most 200 × 20
    // ms = 4 s until clip 0 is reported loaded.
    h.processor.playAudition (0);
    guardedBlocks (4); // silence while the loop renders
    for (int i = 0; i < 200 && h.processor.auditionPlayer.loadedClip() != 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (h.processor.auditionPlayer.loadedClip(), 0);

    // 1000 blocks of 512 samples at 48 kHz is about 10.7 s of playback.
    guardedBlocks (1000); // more than one loop, so the crossfade and the wrap are crossed
    // Only the last block is checked, to show the audition actually produced sound.
    EXPECT_GT (block.getMagnitude (0, 512), 0.0f);

    // Passing -1 is followed by four more guarded blocks.
    h.processor.playAudition (-1);
    guardedBlocks (4);
}
