#pragma once

#include "processor/FrameworkThreads.h"
#include "chain/SignalChain.h"
#include "presets/FactoryPresets.h"
#include "presets/UserPresets.h"
#include "processor/Parameters.h"

#include <kit/EditListener.h>
#include <kwcore/app/UndoHistory.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>

class KnurlProcessor : public juce::AudioProcessor, public kw::kit::EditListener
{
public:
    KnurlProcessor();
    ~KnurlProcessor() override;

    const juce::String getName() const override { return "KNURL"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    /** "bypass", except in the LV2 build: JUCE 7.0.5's LV2 wrapper would write the host's enable
        port into that parameter on every block, which overrides the user's own bypass and sends
        the host a change message per block. There the host bypasses through processBlockBypassed. */
    juce::AudioProcessorParameter* getBypassParameter() const override;
    /** The host's own bypass: the chain keeps running and fades to the dry signal, delayed by the
        same latency, just as the "bypass" parameter does. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** One nameless program; none in the LV2 build, whose bundle would list it in the host's preset
        menu as an entry without a name (the presets live in the editor's browser). */
    int getNumPrograms() override { return wrapperType == wrapperType_LV2 ? 0 : 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    /** The session state: parameters, each tab's preset by name, and the editor settings when withUi. */
    juce::ValueTree stateTree (bool withUi);
    /** Applies a state made by stateTree; fromHost is false for undo and redo, which
        leave the editor settings alone. */
    void applyTree (const juce::ValueTree& tree, bool fromHost);

    /** Sets the parameters from a factory preset (0 … 99, clamped) or a user preset
        (1000 + position; nothing happens when there is none) and shows its tab. Each
        changed parameter is its own host gesture; unchanged ones stay silent. */
    void applyPreset (int index);
    /** The display name of a preset index; "—" for a user position that holds nothing. */
    juce::String presetNameFor (int index) const;
    /** Removes user preset index (1000 + position) and its favourite key, saves the
        store, and keeps every tab on the preset it showed (or its start preset). False
        only when the store could not be written; the preset is gone from it all the same. */
    bool deleteUserPreset (int index);
    /** Saves the user preset store (merged with what other instances wrote) and keeps each
        tab on the user preset it showed, found again by name. False when it could not be written. */
    bool saveUserPresets();
    /** Reads the user preset file again, keeping this instance's unwritten changes, and keeps
        each tab on the user preset it showed, found again by name. */
    void reloadUserPresets();
    /** The editor's "lockMixGain": presets then leave mix, auto gain and gain alone. */
    bool mixGainLocked() const;

    // User edits, reported by the editor's controls; they become undo steps.
    void editBegan() override;
    void noteEdit() override;
    void editEnded() override;

    juce::AudioProcessorValueTreeState parameters;
    juce::ValueTree uiState { "UI" };

    int tabPreset[3] { knurl::kTabStartPreset[0], knurl::kTabStartPreset[1], knurl::kTabStartPreset[2] };

    /** The comparison slots A and B and the active one; the editor's alone, never saved. */
    juce::ValueTree abStates[2];
    int abIndex = 0;

    knurl::UserPresets userPresets;
    kwcore::app::UndoHistory history;
    /** The undo timer's work: history.tick(), except that a tick with nothing pending is
        skipped while nothing the last snapshot holds can have changed. */
    void tickHistory();

    /** The signal chain; the editor reads it through chain.view() only. */
    knurl::SignalChain chain;
    std::atomic<bool> listen { false }; // written by the editor

    /** Plays clip 0 … 39 in place of the input, looped, from when its render arrives;
        any other index stops the audition (message thread). */
    void playAudition (int index);
    knurl::audition::Player auditionPlayer { knurl::audition::frameworkThreads() };

private:
    /** Drives the undo history every 33 ms on the message thread. */
    struct Tick : juce::Timer
    {
        explicit Tick (KnurlProcessor& p) : owner (&p) {}
        void timerCallback() override;
        KnurlProcessor* owner;
    };

    /** Counts every change that can reach an undo snapshot's parameters: a parameter's value
        (on whichever thread it is set) and any change to the parameter state's tree. Only a
        value that differs counts: a host may set a parameter to the value it already has,
        as automation or a wrapper may on every block. */
    struct ChangeCount : juce::AudioProcessorValueTreeState::Listener, juce::ValueTree::Listener
    {
        std::atomic<std::uint32_t> value { 0 };
        void bump() { ++value; }
        void parameterChanged (const juce::String&, float) override { bump(); }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { bump(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { bump(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { bump(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { bump(); }
        void valueTreeRedirected (juce::ValueTree&) override { bump(); }
    };

    /** What the last undo snapshot was taken from. */
    struct Captured
    {
        std::uint32_t changes = 0;
        bool settled = false; // the capture before it saw the same count
        int preset[3] { -1, -1, -1 };
        bool userPresetFound[3] {};
        juce::String userPresetName[3];
    };

    static BusesProperties busLayout();
    /** Runs a change of the user store that can move its positions and keeps each tab that
        showed a user preset on it, found again by name, or on its start preset when it is gone
        (or the tab's index named none). Returns what the change returns. */
    bool changeUserPresets (const std::function<bool()>& change);
    /** The user preset a tab shows, or nullptr when it shows a factory preset or an empty position. */
    const knurl::UserPreset* shownUserPreset (int tab) const;
    void noteCapture();
    /** True when a snapshot taken now would equal the last one. */
    bool snapshotUnchanged() const;
    /** Sets one parameter in its own units as its own host gesture, when it changes. */
    void setForPreset (const char* paramId, float value);

    struct Raw
    {
        std::atomic<float>* tab[3][3] {};
        std::atomic<float>*bypass {}, *mode {}, *algorithm {}, *gain {}, *presence {}, *softClip {}, *mix {},
            *autoGain {}, *detectLow {}, *detectHigh {}, *attackTime {}, *sustainTime {}, *sidechain {}, *stereo {};
    };

    /** The chain's settings for the next block, from the parameters as they stand. */
    knurl::ChainSettings chainSettings() const;

    Raw raw;
    double sampleRate = 48000.0;
    bool hostBypassed = false; // audio thread: set while processBlockBypassed runs the chain

    ChangeCount changeCount;
    Captured captured;

    Tick tick { *this }; // last, so it is the first thing destroyed; stopped before that anyway

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnurlProcessor)
};
