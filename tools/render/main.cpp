// knurl-render: runs KNURL over audio files from the command line.
#include "AudioFiles.h"
#include "ClipInput.h"
#include "OfflineRender.h"
#include "ParameterSettings.h"
#include "PresetChoice.h"
#include "RenderOptions.h"
#include "ScopeRecorder.h"
#include "StateFiles.h"

#include <PluginProcessor.h>
#include <kwcore/colour/WideBuild.h>

#include <iostream>
#include <unistd.h>

namespace
{
constexpr int usageError = 2, failure = 1;

int fail (int code, const juce::String& message)
{
    std::cerr << "knurl-render: " << message << std::endl;
    return code;
}

/** A bar on standard error, only for jobs long enough to be worth watching. */
std::function<void (double)> progressBar (bool wanted, double seconds)
{
    if (! wanted || seconds < 20.0 || ! isatty (STDERR_FILENO))
        return {};
    return [last = -1] (double fraction) mutable
    {
        const int percent = (int) (fraction * 100.0);
        if (percent == last)
            return;
        last = percent;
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
    if (options->baseline)
        kwcore::colour::allowWideBuild (false);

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
    if (options->preset.isNotEmpty())
    {
        const auto index = findPreset (processor, options->preset, error);
        if (! index)
            return fail (usageError, error);
        processor.applyPreset (*index);
    }
    for (const auto& [paramId, value] : options->settings)
        if (const auto message = setParameterFromText (processor, paramId, value); message.isNotEmpty())
            return fail (usageError, message);

    LoadedAudio input, sidechain;
    if (options->clip >= 0)
    {
        input.sampleRate = options->rate;
        input.samples = clipInput (options->clip, options->rate, options->seconds);
    }
    else if (const auto message = readAudioFile (options->input, input); message.isNotEmpty())
        return fail (failure, message);
    if (input.samples.getNumChannels() < 1 || input.samples.getNumChannels() > 2)
        return fail (failure, options->input.getFullPathName() + ": only mono and stereo files are supported");

    RenderJob job;
    job.input = &input.samples;
    job.sampleRate = input.sampleRate;
    job.blockSize = options->blockSize;
    job.compensateLatency = ! options->raw;
    job.progress = progressBar (! options->quiet, input.samples.getNumSamples() / input.sampleRate);

    if (options->sidechain != juce::File())
    {
        if (const auto message = readAudioFile (options->sidechain, sidechain); message.isNotEmpty())
            return fail (failure, message);
        if (sidechain.samples.getNumChannels() < 1 || sidechain.samples.getNumChannels() > 2)
            return fail (failure, options->sidechain.getFullPathName() + ": only mono and stereo sidechains are supported");
        if (std::abs (sidechain.sampleRate - input.sampleRate) > 0.5)
            return fail (failure, options->sidechain.getFullPathName() + ": sample rate differs from the input's");
        job.sidechain = &sidechain.samples;
    }

    ScopeRecorder scope (processor);
    if (options->plot != juce::File())
        job.afterBlock = [&scope] { scope.collect(); };

    const auto output = renderOffline (processor, job);
    if (const auto message = writeWavFile (options->output, output, input.sampleRate, options->bits); message.isNotEmpty())
        return fail (failure, message);
    if (options->stateOut != juce::File())
        if (const auto message = saveStateFile (processor, options->stateOut); message.isNotEmpty())
            return fail (failure, message);
    if (options->plot != juce::File())
        if (const auto message = writeGainPlot (options->plot, input.samples, output, input.sampleRate, scope.trace); message.isNotEmpty())
            return fail (failure, message);
    return 0;
}
