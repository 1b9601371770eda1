// knurl-render: runs KNURL over audio files from the command line.
#include "AudioFiles.h"
#include "ClipInput.h"
#include "OfflineRender.h"
#include "ParameterSettings.h"
#include "PresetChoice.h"
#include "RenderOptions.h"
#include "ScopeRecorder.h"
#include "StateFiles.h"

#include "processor/PluginProcessor.h"
#include <kwcore/colour/WideBuild.h>

#include <iostream>
#include <unistd.h>

namespace
{
// Exit statuses: 2 for a bad command line, preset name or setting, and 1 for failures while
// reading, rendering or writing.
constexpr int usageError = 2, failure = 1;

// Prints the message with the tool's prefix on standard error and returns the code unchanged, so
// callers can write return fail(...).
int fail (int code, const juce::String& message)
{
    std::cerr << "knurl-render: " << message << std::endl;
    return code;
}

/** A bar on standard error, only for jobs long enough to be worth watching. */
std::function<void (double)> progressBar (bool wanted, double seconds)
{
    // An empty function means no bar, which is what --quiet, inputs under 20 seconds and a
    // standard error that is not a terminal all get.
    if (! wanted || seconds < 20.0 || ! isatty (STDERR_FILENO))
        return {};
    // last holds the percent drawn last, so the bar is redrawn only when the whole percent
    // changes, not on every block.
    return [last = -1] (double fraction) mutable {
        const int percent = (int) (fraction * 100.0);
        if (percent == last)
            return;
        last = percent;
        // The bar has 25 cells, one per 4 percent. At a fraction of 0.5 the percent is 50, giving
        // 12 '#' and 13 spaces; a newline follows only at 100.
        const int filled = percent / 4;
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (25 - filled), ' ') << "] "
                  << percent << "%" << (percent == 100 ? "\n" : "") << std::flush;
    };
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    juce::String error;
    const auto options = parseRenderOptions (args, error);
    if (! options)
        return fail (usageError, error + " (see --help)");
    if (options->help)
    {
        std::cout << renderUsage();
        return 0;
    }

    if (options->listClips)
    {
        std::cout << describeClips();
        return 0;
    }
    // Chosen before the processor is constructed, ahead of any processing.
    if (options->baseline)
        kwcore::colour::limitLoopBuild (kwcore::colour::LoopBuild::baseline);

    KnurlProcessor processor;
    if (options->listParams)
    {
        std::cout << describeParameters (processor);
        return 0;
    }

    if (options->listPresets)
    {
        std::cout << describePresets (processor);
        return 0;
    }

    // State, then preset, then single settings, all before preparation, so the
    // output starts at them without a ramp.
    if (options->stateIn != juce::File())
        if (const auto message = restoreStateFile (processor, options->stateIn); message.isNotEmpty())
            return fail (failure, message);
    // The preset is applied after the state, so it overrides what the state file held; an unknown
    // name counts as a usage error.
    if (options->preset.isNotEmpty())
    {
        const auto index = findPreset (processor, options->preset, error);
        if (! index)
            return fail (usageError, error);
        processor.applyPreset (*index);
    }
    // Settings come last and override both. The first one that fails ends the run before any file
    // is opened.
    for (const auto& [paramId, value] : options->settings)
        if (const auto message = setParameterFromText (processor, paramId, value); message.isNotEmpty())
            return fail (usageError, message);

    std::unique_ptr<BlockReader> input, sidechain;
    juce::String inputName = options->input.getFullPathName();
    // A clip needs no file: its reader is built from the clip index, rate and length, and messages
    // then name it "clip N".
    if (options->clip >= 0)
    {
        input = std::make_unique<ClipReader> (options->clip, options->rate, options->seconds);
        inputName = "clip " + juce::String (options->clip);
    }
    else if (! (input = AudioFileReader::open (options->input, error)))
        return fail (failure, error);
    // Mono and stereo only, checked once the reader reports its channel count, whichever source it
    // came from.
    if (input->numChannels() < 1 || input->numChannels() > 2)
        return fail (failure, inputName + ": only mono and stereo files are supported");

    if (options->sidechain != juce::File())
    {
        const auto name = options->sidechain.getFullPathName();
        if (! (sidechain = AudioFileReader::open (options->sidechain, error)))
            return fail (failure, error);
        if (sidechain->numChannels() < 1 || sidechain->numChannels() > 2)
            return fail (failure, name + ": only mono and stereo sidechains are supported");
        // Rates within half a hertz count as equal, so 44100 against 48000 fails; the two lengths
        // may still differ.
        if (std::abs (sidechain->sampleRate() - input->sampleRate()) > 0.5)
            return fail (failure, name + ": sample rate differs from the input's");
    }

    // The output takes the input's rate and channel count; only the sample format comes from
    // --bits.
    const auto output = WavFileWriter::open (options->output, input->sampleRate(), input->numChannels(), options->bits, error);
    if (output == nullptr)
        return fail (failure, error);

    RenderJob job;
    job.input = input.get();
    job.sidechain = sidechain.get();
    job.blockSize = options->blockSize;
    job.compensateLatency = ! options->raw;
    job.inputName = inputName;
    job.sidechainName = options->sidechain.getFullPathName();
    job.outputName = options->output.getFullPathName();
    // The bar's threshold applies to the input's duration: 1,440,000 samples at 48000 Hz is 30
    // seconds, which gets a bar.
    job.progress = progressBar (! options->quiet, (double) input->length() / input->sampleRate());
    // The plot keeps only its pixel columns and the engine's decimated gain.
    std::unique_ptr<GainPlot> plot;
    ScopeRecorder scope (processor);
    // The plot hooks are installed only with --plot; otherwise the scope recorder is never
    // collected and stays unused.
    if (options->plot != juce::File())
    {
        plot = std::make_unique<GainPlot> (input->length(), input->sampleRate());
        const int channels = input->numChannels();
        job.inputRead = [&plot, channels] (const juce::AudioBuffer<float>& block, int count) { plot->input.add (block, channels, 0, count); };
        job.afterBlock = [&scope] { scope.collect(); };
    }
    // Each written block also feeds the plot's output when there is one, and the writer's result
    // goes back unchanged to the render loop.
    job.write = [&] (const juce::AudioBuffer<float>& block, int from, int count) {
        if (plot != nullptr)
            plot->output.add (block, input->numChannels(), from, count);
        return output->write (block, from, count);
    };

    if (const auto message = renderOffline (processor, job); message.isNotEmpty())
        return fail (failure, message);
    // The output file is finalised only after the whole render has succeeded.
    if (const auto message = output->commit(); message.isNotEmpty())
        return fail (failure, message);
    // Saved after rendering, so the file holds the processor as the render left it.
    if (options->stateOut != juce::File())
        if (const auto message = saveStateFile (processor, options->stateOut); message.isNotEmpty())
            return fail (failure, message);
    if (plot != nullptr)
        if (const auto message = plot->write (options->plot, scope.trace); message.isNotEmpty())
            return fail (failure, message);
    return 0;
}
