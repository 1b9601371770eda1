// The audition inside the processor: the clip replaces the input, the chain runs on it.
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <audition/LoopPlayback.h>
#include <audition/LoopRender.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** Runs the message loop until the player has the loop of clip in place. */
bool waitForLoop (KnurlProcessor& p, int clip)
{
    // Each pass pumps the message loop for up to 5 ms, so the wait gives up after about 1000 × 5
    // ms, roughly five seconds, and returns false.
    for (int i = 0; i < 1000; ++i)
    {
        // Checked before pumping, so a clip already in place returns true at once without running
        // the message loop.
        if (p.auditionPlayer.loadedClip() == clip)
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return false;
}

/** The clip looped from its start, as the processor plays it. */
juce::AudioBuffer<float> loopedClip (int clip, double rate, int frames)
{
    using namespace knurl::audition;
    const auto loop = renderClip (clip, rate);
    juce::AudioBuffer<float> out (2, frames);
    const float* source[2] = { loop.left.data(), loop.right.data() };
    int position = 0;
    // Playback starts at position 0 with the crossfade length from crossfadeLength, so the wrap is
    // rendered here the way the processor plays it; the test compares against this sample for
    // sample.
    playLoop (source, 2, loop.frames(), crossfadeLength (loop.frames(), rate), position, out.getArrayOfWritePointers(), 2, frames);
    return out;
}

// Gives queued messages up to 100 ms to be delivered.
void settleMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (100); }
} // namespace

TEST (AuditionProcessor, TheChainProcessesTheLoopInsteadOfTheInput)
{
    const struct
    {
        // The cases vary channel count, clip, block size and rate; 333 at 44100 makes block edges
        // fall at uneven points in the loop.
        int channels, clip, block;
        double rate;
    } cases[] = { { 2, 23, 512, 48000.0 }, { 2, 38, 333, 44100.0 }, { 1, 12, 256, 48000.0 } };

    for (const auto& c : cases)
    {
        ProcessorHarness auditioned, reference;
        // Both harnesses get identical settings, so the outputs can differ only in what the chain
        // is fed.
        for (auto* h : { &auditioned, &reference })
        {
            h->set ("mode", 1.0f);
            h->set ("snareAttack", 80.0f);
            h->prepare (c.rate, c.block, c.channels);
        }
        auditioned.processor.playAudition (c.clip);
        ASSERT_TRUE (waitForLoop (auditioned.processor, c.clip));

        // Longer than the loop, so the wrap and its crossfade are in it. Mono hears the left side.
        const int frames = (int) (7.0 * c.rate);
        const auto live = testsignals::noise (c.channels, frames, 0.5f);
        auto clip = loopedClip (c.clip, c.rate, frames);
        // Keeping existing content while shrinking to one channel leaves only the left side for
        // the mono case.
        clip.setSize (c.channels, frames, true);

        const auto heard = auditioned.run (live, c.block);
        const auto expected = reference.run (clip, c.block);
        // Exact equality: the audition must hand the chain the clip's samples unchanged, with no
        // gain or offset of its own.
        EXPECT_EQ (testsignals::maxDifference (heard, expected), 0.0f) << c.clip << " at " << c.rate;
        EXPECT_GT (testsignals::rms (heard, 0, 0, frames), 0.01) << c.clip;
    }
}

TEST (AuditionProcessor, SilenceWhileTheLoopRendersThenTheInputAgainAfterAStop)
{
    ProcessorHarness h;
    h.prepare (48000.0, 512);
    const auto live = testsignals::noise (2, 4096, 0.5f);

    h.processor.playAudition (5);
    EXPECT_EQ (h.processor.auditionPlayer.index(), 5);
    // Read and discarded so the next reading covers only the blocks that follow.
    h.processor.chain.view().takeInputPeak();
    const auto quiet = h.run (live, 512); // no message has been handled: the loop cannot be here yet
    EXPECT_EQ (quiet.getMagnitude (0, quiet.getNumSamples()), 0.0f);
    EXPECT_EQ (h.processor.chain.view().takeInputPeak(), 0.0f);

    ASSERT_TRUE (waitForLoop (h.processor, 5));
    h.run (live, 512);
    const float clipPeak = h.processor.chain.view().takeInputPeak();
    EXPECT_GT (clipPeak, 0.3f);
    // The bound 0.8414 is 10^(-1.5/20), the -1.5 dB peak as a linear gain.
    EXPECT_LE (clipPeak, 0.8414f); // the clip, normalised to -1.5 dB peak at most

    // Both 40 and -1 stop the audition: index and loadedClip fall back to -1, and the chain must
    // again see exactly the live input's peak.
    for (const int outside : { 40, -1 })
    {
        h.processor.playAudition (7);
        ASSERT_TRUE (waitForLoop (h.processor, 7));
        h.processor.playAudition (outside);
        EXPECT_EQ (h.processor.auditionPlayer.index(), -1);
        EXPECT_EQ (h.processor.auditionPlayer.loadedClip(), -1);
        h.run (live, 512);
        EXPECT_EQ (h.processor.chain.view().takeInputPeak(), live.getMagnitude (0, 4096)) << outside;
    }
}

TEST (AuditionProcessor, ANewSampleRateSilencesTheAuditionUntilItIsAskedForAgain)
{
    ProcessorHarness h;
    h.prepare (48000.0, 512);
    h.processor.playAudition (20);
    ASSERT_TRUE (waitForLoop (h.processor, 20));

    // A new block size at the same rate leaves the rendered loop in place.
    h.prepare (48000.0, 256); // the same rate keeps the loop
    EXPECT_EQ (h.processor.auditionPlayer.loadedClip(), 20);

    // A new rate drops the loop but keeps the index, and output stays silent until playAudition
    // asks for the clip again.
    h.prepare (44100.0, 512);
    EXPECT_EQ (h.processor.auditionPlayer.loadedClip(), -1);
    EXPECT_EQ (h.processor.auditionPlayer.index(), 20);
    settleMessages();
    EXPECT_EQ (h.processor.auditionPlayer.loadedClip(), -1); // nothing renders on its own
    const auto live = testsignals::noise (2, 2048, 0.5f);
    const auto out = h.run (live, 512);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);

    h.processor.playAudition (20);
    ASSERT_TRUE (waitForLoop (h.processor, 20));
    h.run (live, 512);
    EXPECT_GT (h.processor.chain.view().takeInputPeak(), 0.1f);
}

TEST (AuditionProcessor, RequestsFromTheMessageThreadWhileTheAudioThreadRuns)
{
    ProcessorHarness h;
    h.prepare (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<float> lastPeak { 0.0f };
    // The blocks are cleared before processing, so any non-zero peak can only come from the
    // audition.
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        while (running)
        {
            block.clear();
            h.processor.processBlock (block, midi);
            lastPeak = block.getMagnitude (0, 0, 256);
        }
    });

    // Requests arrive in quick succession, with repeats and a stop, only 3 ms of message handling
    // apart; the last two ask for 26.
    for (const int clip : { 3, 31, 3, 17, 39, -1, 26, 26 })
    {
        h.processor.playAudition (clip);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3);
    }
    EXPECT_TRUE (waitForLoop (h.processor, 26));
    // The extra 300 ms lets any late hand-over from an earlier render arrive, and clip 26 must
    // still be the one loaded.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (h.processor.auditionPlayer.loadedClip(), 26);

    float heard = 0.0f;
    // Polls up to 200 times at 2 ms, about 400 ms, for the audio thread to report a block that is
    // not silent.
    for (int i = 0; i < 200 && heard == 0.0f; ++i)
    {
        heard = std::max (heard, lastPeak.load());
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    // The thread is stopped and joined before the check, so it never touches h after the test
    // returns.
    running = false;
    audio.join();
    EXPECT_GT (heard, 0.0f);
}

TEST (AuditionProcessor, DestroyingTheProcessorDuringARenderIsSafe)
{
    for (const int clip : { 14, 34 })
    {
        auto p = std::make_unique<ProcessorHarness>();
        p->prepare (48000.0, 512);
        p->processor.playAudition (clip);
        p.reset(); // waits for the render; its hand-over is still queued
        // Delivers the hand-over queued before destruction; the test passes if nothing crashes.
        settleMessages();
    }
}
