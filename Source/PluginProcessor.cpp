#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "XmlText.h"

#include <cmath>

namespace
{
// Per-tab property names of the "PRESET" child of a saved state.
const char* const kKeys[3] = { "kick", "snare", "bus" };
const char* const kOwn[3] = { "kickOwn", "snareOwn", "busOwn" };

juce::String emDash() { return juce::String::fromUTF8 ("\xe2\x80\x94"); }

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

    // Reading only: a missing or unreadable file is an empty store, so this also works
    // where nothing may be written (plug-in scans, the LV2 build step).
    userPresets.load();
    applyPreset (knurl::kTabStartPreset[(int) knurl::Mode::bus]);

    for (auto* param : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
            parameters.addParameterListener (withId->getParameterID(), &changeCount);
    parameters.state.addListener (&changeCount);

    history.capture = [this]
    {
        noteCapture();
        const auto xml = stateTree (false).createXml();
        return xml != nullptr ? xml->toString().toStdString() : std::string();
    };
    history.restore = [this] (const std::string& snapshot)
    {
        const auto xml = knurl::parseXml (knurl::textFromUtf8 (snapshot.data(), snapshot.size()));
        applyTree (xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree(), false);
    };
    history.clock = [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; };
    tick.startTimer (33);
}

KnurlProcessor::~KnurlProcessor()
{
    // Before any member goes: a tick must never run on a half-destroyed processor.
    tick.stopTimer();
    for (auto* param : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
            parameters.removeParameterListener (withId->getParameterID(), &changeCount);
    parameters.state.removeListener (&changeCount);
}

void KnurlProcessor::Tick::timerCallback() { owner->tickHistory(); }

void KnurlProcessor::tickHistory()
{
    // With nothing pending, a tick captures only to adopt a change nobody reported (automation,
    // a host restore). Idle, that capture would serialise the whole state 30 times a second in
    // every instance of a project, on the thread that draws the host.
    if (! history.hasPendingEdits() && history.hasCurrent && snapshotUnchanged())
        return;
    history.tick();
}

void KnurlProcessor::noteCapture()
{
    // Read before the state is serialised: a change made meanwhile is seen by the next tick.
    const auto changes = changeCount.value.load();
    captured.settled = changes == captured.changes;
    captured.changes = changes;
    for (int tab = 0; tab < 3; ++tab)
    {
        const int j = tabPreset[tab] - knurl::kUserPresetBase;
        captured.preset[tab] = tabPreset[tab];
        captured.userPresetFound[tab] = juce::isPositiveAndBelow (j, userPresets.presets.size());
        captured.userPresetName[tab] = captured.userPresetFound[tab] ? userPresets.presets.getReference (j).name : juce::String();
    }
}

bool KnurlProcessor::snapshotUnchanged() const
{
    // A value set on the audio thread reaches the parameter tree a moment after its listeners
    // run, so a capture that followed a change is trusted only once the next one saw no other.
    if (! captured.settled || changeCount.value.load() != captured.changes)
        return false;

    // The presets are compared rather than counted: tabPreset and the store are plain members
    // that the browser, the import and the state code all change.
    for (int tab = 0; tab < 3; ++tab)
    {
        if (tabPreset[tab] != captured.preset[tab])
            return false;
        const int j = tabPreset[tab] - knurl::kUserPresetBase;
        if (j < 0)
            continue;
        const bool found = juce::isPositiveAndBelow (j, userPresets.presets.size());
        if (found != captured.userPresetFound[tab] || (found && userPresets.presets.getReference (j).name != captured.userPresetName[tab]))
            return false;
    }
    return true;
}

void KnurlProcessor::editBegan() { history.beginGesture(); }
void KnurlProcessor::noteEdit() { history.noteEdit(); }
void KnurlProcessor::editEnded() { history.endGesture(); }

juce::AudioProcessorParameter* KnurlProcessor::getBypassParameter() const
{
    return wrapperType == wrapperType_LV2 ? nullptr : parameters.getParameter (knurl::id::bypass);
}

void KnurlProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedValueSetter<bool> bypassed (hostBypassed, true);
    processBlock (buffer, midi);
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

    juce::ValueTree preset ("PRESET");
    for (int tab = 0; tab < 3; ++tab)
    {
        preset.setProperty (kKeys[tab], presetNameFor (tabPreset[tab]), nullptr);
        if (tabPreset[tab] >= knurl::kUserPresetBase)
            preset.setProperty (kOwn[tab], 1, nullptr);
    }
    root.appendChild (preset, nullptr);

    if (withUi)
        root.appendChild (uiState.createCopy(), nullptr);
    return root;
}

void KnurlProcessor::applyTree (const juce::ValueTree& tree, bool fromHost)
{
    if (! tree.hasType ("KNURL"))
        return;

    if (const auto saved = tree.getChildWithName (parameters.state.getType()); saved.isValid())
    {
        // The framework leaves a parameter without a "PARAM" child as it was, and would
        // store a value that is not a number: a missing one takes its default, and every
        // value is kept inside its range. Values given as text are stored as numbers, read
        // by decimalValue: the framework's own reading overflows on a long exponent.
        auto params = saved.createCopy();
        for (auto* p : getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (ranged == nullptr)
                continue;
            const auto& range = ranged->getNormalisableRange();
            const double fallback = range.convertFrom0to1 (ranged->getDefaultValue());
            bool found = false;
            for (auto child : params)
            {
                if (child.getProperty ("id").toString() != ranged->getParameterID())
                    continue;
                found = true;
                if (! child.hasProperty ("value"))
                    continue;
                const auto& given = child.getProperty ("value");
                const double value = given.isString() ? knurl::decimalValue (given.toString()) : (double) given;
                const double kept = std::isfinite (value) ? juce::jlimit ((double) range.start, (double) range.end, value) : fallback;
                if (kept != value || given.isString())
                    child.setProperty ("value", kept, nullptr);
            }
            if (! found)
                params.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->getParameterID() }, { "value", fallback } }), nullptr);
        }
        parameters.replaceState (params);
    }

    if (const auto preset = tree.getChildWithName ("PRESET"); preset.isValid())
    {
        for (int tab = 0; tab < 3; ++tab)
        {
            const auto& ownFlag = preset.getProperty (kOwn[tab], 0);
            const int own = ownFlag.isString() ? knurl::integerValue (ownFlag.toString()) : (int) ownFlag;
            const auto name = preset.getProperty (kKeys[tab]).toString();
            int found = -1;
            if (own == 1)
            {
                if (const int position = userPresets.find (tab, name); position >= 0)
                    found = knurl::kUserPresetBase + position;
            }
            else
            {
                for (int i = 0; i < knurl::kNumPresets && found < 0; ++i)
                    if (name == knurl::kPresets[i].name)
                        found = knurl::kPresets[i].mode == tab ? i : knurl::kTabStartPreset[tab];
            }
            tabPreset[tab] = found >= 0 ? found : knurl::kTabStartPreset[tab];
        }
    }

    // An applied state need not read back as the snapshot it came from (a user preset it names
    // may be gone): the next undo tick takes a fresh one.
    changeCount.bump();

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
    // The framework's XML blob: magic, little-endian text length, the text, a zero byte.
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8)
        return;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return;
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0)
        return;
    // The text is read through a decoder that tolerates broken UTF-8 and a parser guard,
    // so a damaged blob is simply ignored.
    const auto text = knurl::textFromUtf8 (bytes + 8, std::min ((size_t) length, (size_t) sizeInBytes - 8));
    if (const auto xml = knurl::parseXml (text))
        applyTree (juce::ValueTree::fromXml (*xml), true);
}

bool KnurlProcessor::mixGainLocked() const
{
    // A restored session brings the flag back as text; read it as the framework would
    // ("true", "yes" or a non-zero number), without its integer overflow.
    const auto& flag = uiState.getProperty ("lockMixGain", false);
    if (! flag.isString())
        return (bool) flag;
    const auto text = flag.toString().trim();
    return knurl::integerValue (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}

juce::String KnurlProcessor::presetNameFor (int index) const
{
    if (index < knurl::kUserPresetBase)
        return knurl::kPresets[juce::jlimit (0, knurl::kNumPresets - 1, index)].name;
    const int position = index - knurl::kUserPresetBase;
    return juce::isPositiveAndBelow (position, userPresets.presets.size()) ? userPresets.presets.getReference (position).name
                                                                            : emDash();
}

void KnurlProcessor::setForPreset (const char* paramId, float value)
{
    auto* param = parameters.getParameter (paramId);
    const float normalised = param->convertTo0to1 (value);
    if (std::abs (normalised - param->getValue()) <= 0.0000001f)
        return;
    param->beginChangeGesture();
    param->setValueNotifyingHost (normalised);
    param->endChangeGesture();
}

void KnurlProcessor::applyPreset (int index)
{
    knurl::UserPreset record;
    if (index < knurl::kUserPresetBase)
        record = knurl::UserPreset::from (knurl::kPresets[juce::jlimit (0, knurl::kNumPresets - 1, index)]);
    else if (const int position = index - knurl::kUserPresetBase; juce::isPositiveAndBelow (position, userPresets.presets.size()))
        record = userPresets.presets.getReference (position);
    else
        return;

    const int tab = juce::jlimit (0, 2, record.mode);
    tabPreset[tab] = index;

    namespace id = knurl::id;
    if (tab != knurl::choiceIndex (raw.mode->load(), 3))
        setForPreset (id::mode, (float) tab);

    const bool locked = mixGainLocked();
    if (! locked)
        setForPreset (id::mix, record.mix);
    setForPreset (id::algorithm, (float) record.algorithm);
    setForPreset (knurl::kModeIds[tab][0], record.attack);
    setForPreset (knurl::kModeIds[tab][1], record.sustain);
    setForPreset (knurl::kModeIds[tab][2], record.mojo);
    setForPreset (id::detectLow, record.detectLow);
    setForPreset (id::detectHigh, record.detectHigh);
    if (! locked)
    {
        setForPreset (id::autoGain, record.autoGain ? 1.0f : 0.0f);
        setForPreset (id::gain, record.gain);
    }
    setForPreset (id::presence, record.air ? 1.0f : 0.0f);
    setForPreset (id::softClip, record.softClip ? 1.0f : 0.0f);
    setForPreset (id::attackTime, record.attackTime);
    setForPreset (id::sustainTime, record.sustainTime);
}

bool KnurlProcessor::deleteUserPreset (int index)
{
    auto& store = userPresets;
    const int position = index - knurl::kUserPresetBase;
    if (! juce::isPositiveAndBelow (position, store.presets.size()))
        return true;

    juce::String shown[3];
    userPresetsShown (shown);
    store.favourites.removeString (knurl::UserPresets::keyForUser (store.presets.getReference (position)));
    store.presets.remove (position);
    const bool saved = store.save();
    findUserPresetsAgain (shown);
    return saved;
}

bool KnurlProcessor::saveUserPresets()
{
    // Saving merges what other instances wrote, which can move every position.
    juce::String shown[3];
    userPresetsShown (shown);
    const bool saved = userPresets.save();
    findUserPresetsAgain (shown);
    return saved;
}

void KnurlProcessor::reloadUserPresets()
{
    juce::String shown[3];
    userPresetsShown (shown);
    userPresets.reload();
    findUserPresetsAgain (shown);
}

void KnurlProcessor::userPresetsShown (juce::String (&shown)[3]) const
{
    for (int tab = 0; tab < 3; ++tab)
        if (const int j = tabPreset[tab] - knurl::kUserPresetBase; juce::isPositiveAndBelow (j, userPresets.presets.size()))
            shown[tab] = userPresets.presets.getReference (j).name;
}

void KnurlProcessor::findUserPresetsAgain (const juce::String (&shown)[3])
{
    for (int tab = 0; tab < 3; ++tab)
        if (shown[tab].isNotEmpty())
        {
            const int j = userPresets.find (tab, shown[tab]);
            tabPreset[tab] = j >= 0 ? knurl::kUserPresetBase + j : knurl::kTabStartPreset[tab];
        }
}

// Rendered at the rate the chain runs at; before any preparation that is the chain's 48 kHz default.
void KnurlProcessor::playAudition (int index) { auditionPlayer.play (index, sampleRate); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new KnurlProcessor(); }
