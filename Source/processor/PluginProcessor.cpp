// The processor shell: buses, construction, preparation and the block, which the chain does.
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/XmlText.h"

#include <cmath>

namespace
{
// Only plain mono or stereo sets pass; the main buses and an enabled sidechain are each held to
// this.
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

// Main input and output start stereo and active; the sidechain is a second stereo input that
// starts inactive until the host enables it.
juce::AudioProcessor::BusesProperties KnurlProcessor::busLayout()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

// Order matters: the value pointers are fetched before applyPreset uses the parameters, and the
// change listeners are added only after the start preset is applied, so applying it does not bump
// the change count.
KnurlProcessor::KnurlProcessor()
    : juce::AudioProcessor (busLayout()),
      parameters (*this, nullptr, "PARAMS", knurl::createLayout())
{
    // raw.tab[tab][column] follows kModeIds, so chainSettings can read a tab's Attack, Sustain and
    // Mojo by index without a lookup.
    for (int tab = 0; tab < 3; ++tab)
        for (int column = 0; column < 3; ++column)
            raw.tab[tab][column] = parameters.getRawParameterValue (knurl::kModeIds[tab][column]);

    namespace id = knurl::id;
    raw.bypass = parameters.getRawParameterValue (id::bypass);
    raw.mode = parameters.getRawParameterValue (id::mode);
    raw.algorithm = parameters.getRawParameterValue (id::algorithm);
    raw.gain = parameters.getRawParameterValue (id::gain);
    raw.presence = parameters.getRawParameterValue (id::presence);
    raw.softClip = parameters.getRawParameterValue (id::softClip);
    raw.mix = parameters.getRawParameterValue (id::mix);
    raw.autoGain = parameters.getRawParameterValue (id::autoGain);
    raw.detectLow = parameters.getRawParameterValue (id::detectLow);
    raw.detectHigh = parameters.getRawParameterValue (id::detectHigh);
    raw.attackTime = parameters.getRawParameterValue (id::attackTime);
    raw.sustainTime = parameters.getRawParameterValue (id::sustainTime);
    raw.sidechain = parameters.getRawParameterValue (id::sidechain);
    raw.stereo = parameters.getRawParameterValue (id::stereo);

    // Reading only: a missing or unreadable file is an empty store, so this also works
    // where nothing may be written (plug-in scans, the LV2 build step).
    userPresets.load();
    // Starts on the Bus tab's start preset, matching the mode parameter's default of Bus.
    applyPreset (knurl::kTabStartPreset[(int) knurl::Mode::bus]);

    // Every parameter that has an ID reports value changes to changeCount; with the state tree
    // listener below, this is the count the undo tick compares.
    for (auto* param : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
            parameters.addParameterListener (withId->getParameterID(), &changeCount);
    parameters.state.addListener (&changeCount);

    // A capture first records what it was taken from, then returns the state without editor
    // settings as XML text, or an empty string when no XML could be made.
    history.capture = [this] {
        noteCapture();
        const auto xml = stateTree (false).createXml();
        return xml != nullptr ? xml->toString().toStdString() : std::string();
    };
    // Text that does not parse becomes an empty tree; fromHost is false, so the editor settings
    // stay as they are.
    history.restore = [this] (const std::string& snapshot) {
        const auto xml = knurl::parseXml (knurl::textFromUtf8 (snapshot.data(), snapshot.size()));
        applyTree (xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree(), false);
    };
    // Seconds, from the high-resolution millisecond counter.
    history.clock = [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; };
    // About 30 undo ticks a second.
    tick.startTimer (33);
}

KnurlProcessor::~KnurlProcessor()
{
    // Before any member goes: a tick must never run on a half-destroyed processor.
    tick.stopTimer();
    // changeCount is declared after parameters and so destroyed before it; it must come off every
    // parameter and the tree here.
    for (auto* param : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
            parameters.removeParameterListener (withId->getParameterID(), &changeCount);
    parameters.state.removeListener (&changeCount);
}

juce::AudioProcessorParameter* KnurlProcessor::getBypassParameter() const
{
    return wrapperType == wrapperType_LV2 ? nullptr : parameters.getParameter (knurl::id::bypass);
}

//==============================================================================
knurl::ChainSettings KnurlProcessor::chainSettings() const
{
    // Only the current tab's row drives the chain: a raw mode of 0.6 rounds to 1, so Snare's
    // Attack, Sustain and Mojo are read.
    knurl::ChainSettings s;
    s.tab = knurl::choiceIndex (raw.mode->load(), 3);
    s.algorithm = knurl::choiceIndex (raw.algorithm->load(), 3);
    s.attack = raw.tab[s.tab][0]->load();
    s.sustain = raw.tab[s.tab][1]->load();
    s.mojo = raw.tab[s.tab][2]->load();
    s.attackTime = raw.attackTime->load();
    s.sustainTime = raw.sustainTime->load();
    s.detectLow = raw.detectLow->load();
    s.detectHigh = raw.detectHigh->load();
    s.stereo = raw.stereo->load();
    s.mix = raw.mix->load();
    s.gainDb = raw.gain->load();
    s.air = knurl::isOn (raw.presence->load());
    s.softClip = knurl::isOn (raw.softClip->load());
    s.autoGain = knurl::isOn (raw.autoGain->load());
    // The host's bypass, set by processBlockBypassed, goes through the same bypass flag as the
    // parameter.
    s.bypass = knurl::isOn (raw.bypass->load()) || hostBypassed;
    s.sidechain = knurl::isOn (raw.sidechain->load());
    s.listen = listen.load (std::memory_order_relaxed);
    return s;
}

void KnurlProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // A host that reports no rate falls back to 48 kHz, the value sampleRate starts with.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    auditionPlayer.setSampleRate (sampleRate);
    chain.prepare (sampleRate, maximumBlockSize, getTotalNumOutputChannels(), chainSettings());
    // The latency is set only when it differs from what the processor last reported.
    if (chain.latencySamples() != getLatencySamples())
        setLatencySamples (chain.latencySamples());
}

void KnurlProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    // Only the channels the chain was prepared for are processed; a block with none or with no
    // samples returns untouched.
    const int n = std::min (buffer.getNumChannels(), chain.processedChannels());
    if (n <= 0 || numSamples <= 0)
        return;

    // The sidechain as the host delivers it, read by the chain before anything else.
    const float* key[2] {};
    int keyChannels = 0;
    // Bus 1 is the sidechain input; at most its first two channels become the key.
    if (getBusCount (true) > 1)
    {
        const auto bus = getBusBuffer (buffer, true, 1);
        keyChannels = std::min (bus.getNumChannels(), 2);
        for (int ch = 0; ch < keyChannels; ++ch)
            key[ch] = bus.getReadPointer (ch);
    }

    // The audition replaces the main channels, then the chain runs on them; whatever the
    // buffer holds beyond them (the sidechain's channels among them) leaves as silence.
    float* const* channels = buffer.getArrayOfWritePointers();
    auditionPlayer.substituteInput (channels, n, numSamples);
    // With no key channels the chain receives nullptr instead of the key array.
    chain.process ({ channels, n, numSamples, keyChannels > 0 ? key : nullptr, keyChannels }, chainSettings());
    for (int ch = n; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

void KnurlProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // hostBypassed is true only for this call and is restored afterwards, so chainSettings reports
    // bypass while the chain keeps running.
    const juce::ScopedValueSetter<bool> bypassed (hostBypassed, true);
    processBlock (buffer, midi);
}

juce::AudioProcessorEditor* KnurlProcessor::createEditor() { return new KnurlEditor (*this); }

// Input and output must be the same mono or stereo set, so stereo in with mono out fails; a
// sidechain, when the layout has one, may be disabled, mono or stereo.
bool KnurlProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (out) || layouts.getMainInputChannelSet() != out)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& key = layouts.getChannelSet (true, 1);
        return key.isDisabled() || isMonoOrStereo (key);
    }
    return true;
}

// Rendered at the rate the chain runs at; before any preparation that is the chain's 48 kHz default.
void KnurlProcessor::playAudition (int index) { auditionPlayer.play (index, sampleRate); }

// The framework's factory: each plug-in instance the host opens is created here.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new KnurlProcessor(); }
