// A host restoring a session: every input goes to setStateInformation of one processor,
// which must then hold only usable values, save a state that restores to itself, and
// still produce finite audio.

#include "FuzzSupport.h"
#include "Invariants.h"

#include <cmath>
#include <cstdint>

namespace
{
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
KnurlProcessor* processor = nullptr;
juce::AudioBuffer<float>* audio = nullptr;
juce::MidiBuffer* midi = nullptr;

constexpr int blockSize = 64;

void checkAudio (KnurlProcessor& p)
{
    for (int channel = 0; channel < audio->getNumChannels(); ++channel)
    {
        auto* samples = audio->getWritePointer (channel);
        for (int i = 0; i < blockSize; ++i) // a short decaying burst: a hit to shape
            samples[i] = (float) (0.8 * std::exp (-i / 16.0) * std::sin (0.3 * i + channel));
    }
    p.processBlock (*audio, *midi);
    for (int channel = 0; channel < audio->getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            KNURL_FUZZ_CHECK (std::isfinite (audio->getSample (channel, i)),
                              "sample " + std::to_string (i) + " of channel " + std::to_string (channel));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    knurl::fuzz::useTemporaryHome();
    // Never shut down: the processor lives for the whole run, as in a host.
    framework = new juce::ScopedJuceInitialiser_GUI();
    KNURL_FUZZ_CHECK (knurl::fuzz::writeOnePresetPerTab(), "");
    processor = new KnurlProcessor();
    KNURL_FUZZ_CHECK (processor->userPresets.presets.size() == 3, "");
    processor->prepareToPlay (48000.0, blockSize);
    audio = new juce::AudioBuffer<float> (processor->getTotalNumInputChannels(), blockSize);
    midi = new juce::MidiBuffer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;
    processor->setStateInformation (data, (int) size);
    const auto problem = knurl::fuzz::stateProblem (*processor);
    KNURL_FUZZ_CHECK (problem.isEmpty(), problem.toStdString());
    checkAudio (*processor);
    return 0;
}
