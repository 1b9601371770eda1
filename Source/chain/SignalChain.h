#pragma once

#include "chain/ChainSettings.h"
#include "dsp/AutoGain.h"
#include "dsp/BandDecay.h"
#include "dsp/KeyFilter.h"

#include <kwcore/colour/Biquad.h>
#include <kwcore/colour/SoftClip.h>
#include <kwcore/colour/StereoSection.h>
#include <kwcore/colour/TransientEngine.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace knurl
{
/** The audio of one block: the main channels, processed in place, and the
    sidechain's channels when the host gives any. */
struct ChainBuffers
{
    float* const* channels = nullptr;
    int numChannels = 0; // at most the chain's processed channels
    int numSamples = 0;
    const float* const* key = nullptr;
    int keyChannels = 0;
};

/** Everything between the input and the output, in place: metering, the engines'
    settings, the dry delay, the key filter, the stereo modes through the engines,
    the tab's Mojo, Air, Mix, auto gain and output gain, soft clip, Listen, bypass.
    It knows no plug-in framework beyond its smoothers, so it can be held and tested
    on its own. All of it runs on the audio thread but view(), which the editor reads. */
class SignalChain
{
public:
    SignalChain();

    /** Sizes and resets everything for the rate, the largest block and the channels
        processed (1 or 2); the smoothers start at the settings' values, without ramps. */
    void prepare (double sampleRate, int maximumBlockSize, int channels, const ChainSettings&);

    /** One block, in place. Allocates only when a host sends more samples than announced. */
    void process (const ChainBuffers&, const ChainSettings&) noexcept;

    /** The engines' lookahead: the latency the processor reports. */
    int latencySamples() const noexcept { return lookahead; }
    int processedChannels() const noexcept { return channelsProcessed.load (std::memory_order_relaxed); }

    /** What the editor shows of the chain, as the audio thread leaves it. */
    class View
    {
    public:
        explicit View (const SignalChain& c) : chain (c) {}

        /** The engine whose scope is drawn: the main one in Stereo, the first split one otherwise. */
        const kwcore::colour::TransientEngine& scopeEngine() const noexcept;
        /** The highest input and output levels since the last reading; reading clears them. */
        float takeInputPeak() const noexcept { return chain.inputPeak.exchange (0.0f); }
        float takeOutputPeak() const noexcept { return chain.outputPeak.exchange (0.0f); }
        float autoGainDb() const noexcept { return chain.autoGainReadout.load (std::memory_order_relaxed); }
        StereoMode stereoModeInUse() const noexcept { return (StereoMode) chain.stereoModeInUse.load (std::memory_order_relaxed); }
        bool sidechainPresent() const noexcept { return chain.sidechainPresent.load (std::memory_order_relaxed); }
        int processedChannels() const noexcept { return chain.processedChannels(); }

    private:
        const SignalChain& chain;
    };
    View view() const noexcept { return View (*this); }

private:
    friend struct AudioThreadStandIn;

    struct DryDelay
    {
        std::vector<float> history[2]; // the last lookahead input samples of each channel, oldest first
    };

    /** The Air shelf's latest inputs while Air is off: on its return the shelf
        runs over them first, which leaves it where running all along would have. */
    struct AirTail
    {
        static constexpr int length = 64;
        float samples[2][length] {};
        bool shelfCurrent = true;
    };

    struct SideDelay
    {
        std::vector<float> ring; // lookahead samples
        int position = 0;
    };

    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using SmoothedGain = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    static kwcore::colour::TransientEngine::Settings engineSettingsFor (const ChainSettings&);
    void updateEngines (const ChainSettings&);
    void setMojoInputs (const ChainSettings&);
    void updateSmootherTargets (const ChainSettings&);
    void ensureWorkBuffers (int numSamples);
    bool captureSidechain (const ChainBuffers&);
    void runDryDelay (float* const* channels, int n, int numSamples);
    const float* const* prepareKey (float* const* channels, int n, int numSamples, bool useSidechain, const ChainSettings&);
    void runStereoModes (float* const* channels, int n, int numSamples, const float* const* key, float stereo);
    void runMojo (float* const* channels, int n, int numSamples, const ChainSettings&);
    void designBusShelf (float gainDb);
    void runAir (float* const* channels, int n, int numSamples);
    void runMix (float* const* channels, int n, int numSamples);
    void runGains (float* const* channels, int n, int numSamples, bool autoGainOn);
    void runSoftClip (float* const* channels, int n, int numSamples);
    void runListen (float* const* channels, int n, int numSamples, int tab);
    void runBypass (float* const* channels, int n, int numSamples);

    double sampleRate = 48000.0;
    int lookahead = 48;

    kwcore::colour::TransientEngine mainEngine;
    kwcore::colour::TransientEngine splitEngines[2];
    knurl::dsp::BandDecay tightness, body;
    kwcore::colour::SoftClip softClip;

    // What the engines were last told: compared every block, so settings are pushed only on change.
    kwcore::colour::TransientEngine::Settings engineCache {};
    bool engineCacheValid = false;

    knurl::dsp::KeyFilter keyFilter;
    knurl::dsp::AutoGain autoGain;
    DryDelay dryDelay;
    SideDelay sideDelay;
    kwcore::colour::Biquad airShelf[2];
    kwcore::colour::StereoSection busShelf;
    AirTail airTail;
    float busShelfDesignedDb = 0.0f;
    int busShelfPhase = 0; // samples since preparation, modulo the shelf's 32-sample design grid
    kwcore::colour::Biquad listenHighPass[2], listenLowPass[2];
    int listenDesignedTab = -1;

    std::vector<float> sidechainBuffer[2], keyBuffer[2], midSideKey, autoGainFactor;
    std::vector<float> dryBuffer[2], preClip[2];
    const float* keyPointers[2] {};

    Smoothed airAmount, mixAmount, listenAmount, clipAmount, bypassAmount, busShelfDb;
    SmoothedGain outputGain;

    // Read by the editor through view(); written by the audio thread but for the
    // channel count, set at preparation. Reading a peak clears it.
    std::atomic<int> channelsProcessed { 2 };
    std::atomic<bool> sidechainPresent { false };
    mutable std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };
    std::atomic<float> autoGainReadout { 0.0f };
    std::atomic<int> stereoModeInUse { (int) StereoMode::stereo };
};
} // namespace knurl
