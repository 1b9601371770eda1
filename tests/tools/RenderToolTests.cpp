// Drives the knurl-render binary as a user would, on real files.
#include "support/ProgramRun.h"
#include "support/TestSignals.h"

#include <audition/LoopPlayback.h>
#include <audition/LoopRender.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
// KNURL_RENDER_PATH names the built tool; every test starts it as a separate process.
ProgramResult render (const juce::StringArray& args) { return runProgram (KNURL_RENDER_PATH, args); }

class RenderTool : public testing::Test
{
protected:
    // createTempFile gives an unused name; SetUp makes a folder there and TearDown deletes it with
    // everything the test wrote.
    juce::File folder = juce::File::createTempFile ("knurl-render-test");

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate, int bits = 24)
    {
        auto file = folder.getChildFile (name);
        auto stream = file.createOutputStream();
        // The writer takes over the released stream; the WAV is finished only when the writer is
        // destroyed as write returns, so a file is read only after write has returned.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.release(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        // true hands the stream to the reader, which deletes it.
        return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    }

    static juce::AudioBuffer<float> read (const juce::File& file)
    {
        auto reader = open (file);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Both true flags read left and right channels as written, for files with one or two
        // channels.
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }
};
} // namespace

TEST_F (RenderTool, ListsTheParameters)
{
    const auto result = render ({ "--list-params" });
    EXPECT_EQ (result.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    // One line per parameter, in order, tab-separated: number, id, name, minimum, maximum, default
    // and the default as displayed.
    ASSERT_EQ (lines.size(), 23);
    EXPECT_EQ (lines[0], "1\tbypass\tBypass\t0\t1\t0\tOff");
    EXPECT_EQ (lines[3], "4\tkickAttack\tKick Attack\t-100\t100\t55\t+55");
    EXPECT_EQ (lines[17], "18\tdetectLow\tDetect Low\t20\t2000\t20\t20 Hz");
    EXPECT_EQ (lines[22], "23\tstereo\tStereo Mode\t0\t3\t0\tStereo");
}

TEST_F (RenderTool, OutputKeepsFormatAndIsAlignedWithTheInput)
{
    const auto input = testsignals::drumHits (1, 30000, 44100.0);
    const auto in = write ("in.wav", input, 44100.0, 32);
    const auto out = folder.getChildFile ("out.wav");
    // With mix at 0 and soft clipping off, the test expects the input back sample for sample; odd
    // 300-sample blocks show that the block size changes nothing, and 32-bit input shows the
    // format is kept.
    const auto result = render ({ "-i", in.getFullPathName(), "-o", out.getFullPathName(), "--set", "mix=0", "--set",
                                  "softClip=off", "--block", "300" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto reader = open (out);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    const auto output = read (out);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    EXPECT_EQ (testsignals::maxDifference (output, input), 0.0f);

    const auto raw = folder.getChildFile ("raw.wav");
    // --raw leaves the processor's delay in the file, so output[i + 44] is compared with input[i];
    // writing 16 bits allows one 16-bit step of rounding. softClip accepts 0 as well as off.
    ASSERT_EQ (render ({ "-i", in.getFullPathName(), "-o", raw.getFullPathName(), "--set", "mix=0", "--set", "softClip=0",
                         "--raw", "--bits", "16" })
                   .exitCode,
               0);
    const auto delayed = read (raw);
    EXPECT_EQ (open (raw)->bitsPerSample, 16u);
    ASSERT_EQ (delayed.getNumSamples(), input.getNumSamples());
    EXPECT_LE (testsignals::maxDifference (delayed, input, 44), 1.0f / 32768.0f); // one 16-bit step
}

TEST_F (RenderTool, SettingsApplyFromTheFirstSample)
{
    const auto input = testsignals::noise (2, 9600, 0.1f);
    const auto in = write ("in.wav", input, 48000.0);
    const auto out = folder.getChildFile ("out.wav");
    // -6 dB gives a factor of 10^(-6/20), about 0.501, which the first 100 samples must show
    // exactly, with no glide up from 0 dB.
    ASSERT_EQ (render ({ "-i", in.getFullPathName(), "-o", out.getFullPathName(), "--set", "mix=0", "--set", "softClip=0",
                         "--set", "gain=-6", "--set", "mode=Kick", "--set", "stereo=3" })
                   .exitCode,
               0);
    const auto output = read (out);
    EXPECT_EQ (output.getNumChannels(), 2);
    const float half = juce::Decibels::decibelsToGain (-6.0f);
    for (int i = 0; i < 100; ++i) // no ramp from 0 dB at the start
        EXPECT_NEAR (output.getSample (0, i), input.getSample (0, i) * half, 1e-5f) << i;
}

TEST_F (RenderTool, RefusesBadInputWithOneLineNamingIt)
{
    const auto in = write ("in.wav", testsignals::noise (2, 1000, 0.1f), 48000.0);
    const auto out = folder.getChildFile ("out.wav");
    // The key is written at 44100 Hz against a 48000 Hz input; the case using it expects exit code
    // 1 naming key.wav.
    const auto key = write ("key.wav", testsignals::noise (1, 1000, 0.1f), 44100.0);
    folder.getChildFile ("text.wav").replaceWithText ("not audio");
    const juce::String i = in.getFullPathName(), o = out.getFullPathName();

    // Each case gives the arguments, the expected exit code (2 for bad usage, 1 for files that
    // can't be read or written) and text that the single error line must contain.
    const struct
    {
        juce::StringArray args;
        int exitCode;
        const char* named;
    } cases[] = {
        { { "-i", i, "-o", o, "--set", "mix=150" }, 2, "mix=150" },
        { { "-i", i, "-o", o, "--set", "volume=1" }, 2, "volume" },
        { { "-i", i, "-o", o, "--set", "stereo=Wide" }, 2, "stereo=Wide" },
        { { "-i", i, "-o", o, "--set", "softClip=maybe" }, 2, "softClip=maybe" },
        { { "-i", i, "-o", o, "--bits", "8" }, 2, "--bits" },
        { { "-i", i, "-o", o, "--block", "0" }, 2, "--block" },
        { { "-i", i, "-o", o, "--frobnicate" }, 2, "--frobnicate" },
        { { "-o", o }, 2, "-i" },
        { { "-i", i, "--clip", "0", "-o", o }, 2, "--clip" },
        { { "--clip", "Cowbell", "-o", o }, 2, "Cowbell" },
        { { "--clip", "40", "-o", o }, 2, "--clip 40" },
        { { "--clip", "0", "--seconds", "0", "-o", o }, 2, "--seconds" },
        { { "--clip", "0", "--rate", "1000", "-o", o }, 2, "--rate" },
        { { "-i", i, "--seconds", "2", "-o", o }, 2, "--seconds" },
        { { "-i", i, "-o" }, 2, "-o" },
        { { "-i", folder.getChildFile ("missing.wav").getFullPathName(), "-o", o }, 1, "missing.wav" },
        { { "-i", folder.getChildFile ("text.wav").getFullPathName(), "-o", o }, 1, "text.wav" },
        { { "-i", i, "-o", o, "--sidechain", key.getFullPathName() }, 1, "key.wav" },
        { { "-i", i, "-o", folder.getChildFile ("no/such/dir/out.wav").getFullPathName() }, 1, "out.wav" },
    };
    for (const auto& c : cases)
    {
        const auto result = render (c.args);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.args.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.named)) << result.output;
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trimEnd()).size(), 1) << result.output;
        // Every case fails, so out.wav must never appear; a file left by one case would also fail
        // every later case.
        EXPECT_FALSE (out.exists()) << "no partial output for " << c.args.joinIntoString (" ");
    }
}

TEST_F (RenderTool, FeedsTheSidechainWhateverItsLength)
{
    const auto in = write ("in.wav", testsignals::drumHits (2, 24000, 48000.0), 48000.0);
    // A 5000-sample key under a 24000-sample input: the output still runs the input's full length.
    const auto key = write ("key.wav", testsignals::noise (1, 5000, 0.3f), 48000.0);
    const auto out = folder.getChildFile ("out.wav");
    const auto result = render ({ "-i", in.getFullPathName(), "-o", out.getFullPathName(), "--sidechain",
                                  key.getFullPathName(), "--set", "sidechain=on", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (read (out).getNumSamples(), 24000);
}

TEST_F (RenderTool, ListsTheAuditionClips)
{
    const auto result = render ({ "--list-clips" });
    EXPECT_EQ (result.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    // Forty clips, one per line: index, name, a number and a description.
    ASSERT_EQ (lines.size(), 40);
    EXPECT_EQ (lines[0], "0\tKick Tight\t100\tA short, modern kick.");
    EXPECT_EQ (lines[25], "25\tR&B Bus\t75\tSoft kit under a vocal.");
    EXPECT_EQ (lines[39], "39\tDrum Bus Weak\t96\tWeak transients across the whole bus.");
}

TEST_F (RenderTool, RendersAClipThroughKnurlTheSameInEveryRun)
{
    const auto out = folder.getChildFile ("clip.wav"), again = folder.getChildFile ("again.wav");
    const auto result = render ({ "--clip", "0", "-o", out.getFullPathName(), "--set", "mode=Kick" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    auto reader = open (out);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    // Two bars of four beats at 100 BPM are 8 × 0.6 s = 4.8 s, and 4.8 × 48000 = 230400 frames.
    EXPECT_EQ (reader->lengthInSamples, 230400); // one loop: two bars at 100 BPM
    const auto audio = read (out);
    EXPECT_GT (testsignals::rms (audio, 0, 0, audio.getNumSamples()), 0.02);
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 1.0f);

    // Another process, the clip by name: the same file to the byte.
    ASSERT_EQ (render ({ "--clip", "kick tight", "-o", again.getFullPathName(), "--set", "mode=Kick" }).exitCode, 0);
    EXPECT_TRUE (out.hasIdenticalContentTo (again));
}

// --baseline, and a maths library told that the processor has no AVX or FMA (so it
// takes its own baseline paths too): a machine without them renders the same file.
TEST_F (RenderTool, RendersTheSameOnAProcessorWithoutTheWideInstructions)
{
    EXPECT_TRUE (render ({ "--help" }).output.contains ("--baseline"));
    const juce::StringArray sounds[] { { "mode=Kick", "kickMojo=100", "algorithm=Smooth" },
                                       { "mode=Snare", "snareMojo=20", "algorithm=Classic", "stereo=Dual" },
                                       { "mode=Bus", "busAttack=80", "autoGain=on", "gain=6" } };
    for (const auto& sound : sounds)
    {
        const auto wide = folder.getChildFile ("wide.wav"), baseline = folder.getChildFile ("baseline.wav");
        juce::StringArray args { "--clip", "7", "--seconds", "3", "--quiet" };
        for (const auto& setting : sound)
            args.addArray ({ "--set", setting });
        auto wideArgs = args, baselineArgs = args;
        wideArgs.addArray ({ "-o", wide.getFullPathName() });
        baselineArgs.addArray ({ "-o", baseline.getFullPathName(), "--baseline" });
        baselineArgs.insert (0, KNURL_RENDER_PATH);
        // The two inserts at 0 make the command `env GLIBC_TUNABLES=… <tool> args`, so the
        // variable applies only to the tool's process.
        baselineArgs.insert (0, "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,-AVX2,-FMA,-FMA4,-AVX");
        ASSERT_EQ (render (wideArgs).exitCode, 0);
        const auto result = runProgram ("/usr/bin/env", baselineArgs);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // The three settings cover different modes, algorithms and stereo options; each must give
        // the same bytes both ways.
        EXPECT_TRUE (wide.hasIdenticalContentTo (baseline)) << sound.joinIntoString (" ");
    }
}

// Read, processed and written a block at a time: three minutes of stereo float
// (69 MB), as input and as sidechain, with a plot, in far less memory than the files.
TEST_F (RenderTool, RendersALongFileInFlatMemory)
{
    const double rate = 48000.0;
    // 180 one-second chunks of stereo 32-bit float: 180 × 48000 × 2 × 4 = 69,120,000 bytes.
    const int seconds = 180, chunk = 48000;
    const auto in = folder.getChildFile ("long.wav");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            in.createOutputStream().release(), rate, 2, 32, {}, 0));
        const auto second = testsignals::drumHits (2, chunk, rate);
        for (int s = 0; s < seconds; ++s)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (second, 0, chunk));
    }
    const auto out = folder.getChildFile ("out.wav"), plot = folder.getChildFile ("plot.png");
    const auto run = runProgramMeasuringMemory (KNURL_RENDER_PATH, { "-i", in.getFullPathName(), "--sidechain", in.getFullPathName(),
                                                                     "--set", "sidechain=on", "--plot", plot.getFullPathName(),
                                                                     "-o", out.getFullPathName(), "--quiet" });
    ASSERT_EQ (run.exitCode, 0);
    // 4 << 20 is 4 MiB; a reading above it shows the sampling loop caught the tool while it ran.
    EXPECT_GT (run.peakResidentBytes, 4LL << 20); // it was measured at all
    // 64 MiB is less than one 69 MB file, and input plus sidechain come to twice that, so the tool
    // cannot hold either in memory.
    EXPECT_LT (run.peakResidentBytes, 64LL << 20);
    EXPECT_EQ (open (out)->lengthInSamples, (juce::int64) seconds * chunk);
    EXPECT_TRUE (plot.existsAsFile());
}

TEST_F (RenderTool, LoopsAClipAsAnAuditionPlaysIt)
{
    using namespace knurl::audition;
    const double rate = 44100.0;
    const auto loop = renderClip (27, rate);
    // 9.5 × 44100 = 418950 frames, a little over two and a half loops.
    const int frames = (int) (9.5 * rate); // a little more than two and a half loops
    juce::AudioBuffer<float> expected (2, frames);
    const float* source[2] = { loop.left.data(), loop.right.data() };
    int position = 0;
    // The expected audio is built by the same loop player, crossfade and start position an
    // audition uses.
    playLoop (source, 2, loop.frames(), crossfadeLength (loop.frames(), rate), position, expected.getArrayOfWritePointers(), 2, frames);

    const auto out = folder.getChildFile ("house.wav");
    // The clip named House Bus must match clip 27 at 44100 Hz; with mix, soft clipping, auto gain
    // and gain all neutral, the file must equal the looped clip exactly.
    const auto result = render ({ "--clip", "House Bus", "--seconds", "9.5", "--rate", "44100", "-o", out.getFullPathName(),
                                  "--set", "mix=0", "--set", "softClip=off", "--set", "autoGain=off", "--set", "gain=0" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (open (out)->sampleRate, rate);
    const auto audio = read (out);
    ASSERT_EQ (audio.getNumSamples(), frames);
    EXPECT_EQ (testsignals::maxDifference (audio, expected), 0.0f);
}

TEST_F (RenderTool, PlotsTheGainItApplied)
{
    const auto in = write ("in.wav", testsignals::drumHits (2, 48000, 48000.0), 48000.0);
    const auto out = folder.getChildFile ("out.wav"), plot = folder.getChildFile ("gain.png");
    const auto result = render ({ "-i", in.getFullPathName(), "-o", out.getFullPathName(), "--plot", plot.getFullPathName(),
                                  "--set", "mode=Kick", "--set", "kickAttack=100" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto image = juce::ImageFileFormat::loadFrom (plot);
    ASSERT_TRUE (image.isValid());
    // The plot is a 1600 × 900 image.
    EXPECT_EQ (image.getWidth(), 1600);
    EXPECT_EQ (image.getHeight(), 900);
    EXPECT_TRUE (out.existsAsFile());

    const auto unwritable = folder.getChildFile ("missing/dir/gain.png");
    // A plot path whose folder does not exist fails the whole render with exit code 1.
    EXPECT_EQ (render ({ "-i", in.getFullPathName(), "-o", out.getFullPathName(), "--plot", unwritable.getFullPathName() }).exitCode, 1);
}

TEST_F (RenderTool, ListsAndChoosesPresets)
{
    const auto listing = render ({ "--list-presets" });
    ASSERT_EQ (listing.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (listing.output.trimEnd());
    // Exactly 100 presets are expected, because the temporary HOME holds none of the user's.
    ASSERT_EQ (lines.size(), 100); // no user presets in the test's HOME
    const auto first = juce::StringArray::fromTokens (lines[0], "\t", "");
    // Each preset line has five tab-separated fields; field 1 is the tab (Kick for the first) and
    // field 3 is the name --preset takes.
    ASSERT_EQ (first.size(), 5);
    EXPECT_EQ (first[0], "0");
    EXPECT_EQ (first[1], "Kick");

    const auto in = write ("in.wav", testsignals::drumHits (2, 9600, 48000.0), 48000.0);
    const auto out = folder.getChildFile ("out.wav"), state = folder.getChildFile ("state.bin");
    const auto name = first[3];
    ASSERT_EQ (render ({ "-i", in.getFullPathName(), "-o", out.getFullPathName(), "--preset", name, "--state-out",
                         state.getFullPathName() })
                   .exitCode,
               0);

    // The saved state names the preset on its tab and brings it back as the start of another render.
    juce::MemoryBlock blob;
    ASSERT_TRUE (state.loadFileAsData (blob));
    // The first 8 bytes of the state are skipped and the rest read as UTF-8 text, which must
    // contain the preset's name.
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 8).contains (name));
    const auto again = folder.getChildFile ("again.bin");
    ASSERT_EQ (render ({ "-i", in.getFullPathName(), "-o", out.getFullPathName(), "--state-in", state.getFullPathName(),
                         "--state-out", again.getFullPathName() })
                   .exitCode,
               0);
    juce::MemoryBlock blobAgain;
    ASSERT_TRUE (again.loadFileAsData (blobAgain));
    // Loading a state and saving it straight back must give the same bytes.
    EXPECT_EQ (blob, blobAgain);

    // Dropping the name's last character makes it unknown: a usage error, exit code 2, that
    // suggests the full name.
    const auto unknown = render ({ "-i", in.getFullPathName(), "-o", out.getFullPathName(), "--preset", name.dropLastCharacters (1) });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.output.contains ("closest: " + name)) << unknown.output;

    // A WAV file given as a state is refused with exit code 1.
    const auto notState = render ({ "-i", in.getFullPathName(), "-o", out.getFullPathName(), "--state-in", in.getFullPathName() });
    EXPECT_EQ (notState.exitCode, 1);
    EXPECT_TRUE (notState.output.contains ("not a KNURL state")) << notState.output;
}
