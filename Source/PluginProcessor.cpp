#include "PluginProcessor.h"

#include "PluginEditor.h"

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

juce::AudioProcessor::BusesProperties KnurlProcessor::busLayout()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

KnurlProcessor::KnurlProcessor()
    : juce::AudioProcessor (busLayout()),
      parameters (*this, nullptr, "PARAMS", knurl::createLayout())
{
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

    // The one curve every instance clips with; built here, never on the audio thread.
    softClip.build (0.22);
}

KnurlProcessor::~KnurlProcessor() = default;

juce::AudioProcessorParameter* KnurlProcessor::getBypassParameter() const
{
    return parameters.getParameter (knurl::id::bypass);
}

juce::AudioProcessorEditor* KnurlProcessor::createEditor() { return new KnurlEditor (*this); }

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

juce::ValueTree KnurlProcessor::stateTree (bool withUi)
{
    juce::ValueTree root ("KNURL");
    root.setProperty ("version", 1, nullptr);
    root.appendChild (parameters.copyState(), nullptr);
    if (withUi)
        root.appendChild (uiState.createCopy(), nullptr);
    return root;
}

void KnurlProcessor::applyTree (const juce::ValueTree& tree, bool fromHost)
{
    if (! tree.hasType ("KNURL"))
        return;

    const auto params = tree.getChildWithName (parameters.state.getType());
    if (params.isValid())
        parameters.replaceState (params.createCopy());

    const auto ui = tree.getChildWithName ("UI");
    if (fromHost && ui.isValid())
    {
        for (int i = uiState.getNumProperties(); --i >= 0;)
        {
            const auto name = uiState.getPropertyName (i);
            if (! ui.hasProperty (name))
                uiState.removeProperty (name, nullptr);
        }
        for (int i = 0; i < ui.getNumProperties(); ++i)
        {
            const auto name = ui.getPropertyName (i);
            uiState.setProperty (name, ui.getProperty (name), nullptr);
        }
    }
}

void KnurlProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = stateTree (true).createXml())
        copyXmlToBinary (*xml, destData);
}

void KnurlProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
        applyTree (juce::ValueTree::fromXml (*xml), true);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new KnurlProcessor(); }
