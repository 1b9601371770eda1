/*
 * Runs each block of audio through a fixed sequence of stages: input metering, engine settings, a
 * lookahead-delayed dry copy, transient shaping in one of four stereo modes with its own or the
 * sidechain's key, the mojo units and bus shelf, air, dry/wet mix, output and auto gain, soft
 * clip, listen filter and bypass, and then output metering. prepare must run before process: it
 * sizes every work buffer and resets the filters, delays and smoothers. Smoothers carry each
 * switch and amount across blocks so that changes ramp, and most stages check whether their
 * smoother is still in order to skip work or take a cheaper path. Peaks, the auto-gain readout,
 * the stereo mode and sidechain presence are published through atomics.
 */
#include "chain/SignalChain.h"

#include "chain/ChainTables.h"

#include "kwcore/colour/Float4.h"

#include <cmath>
#include <cstring>

namespace knurl
{
using kwcore::colour::Biquad;

namespace
{
    // The sidechain, mid/side key and auto-gain buffers get at least this many samples, whatever
    // block size the host announces.
    constexpr int minWorkSize = 4096;

    // Re-targeting a smoother with the value it already heads for would restart its ramp.
    template <typename SV>
    void retarget (SV& smoother, float target)
    {
        // juce::approximatelyEqual tolerates float rounding, so a target recomputed to the same
        // value leaves the ramp alone.
        if (! juce::approximatelyEqual (smoother.getTargetValue(), target))
            smoother.setTargetValue (target);
    }

    template <typename SV>
    void snapTo (SV& smoother, double sampleRate, double seconds, float target)
    {
        // reset sets the ramp length; setting current and target together then leaves nothing to
        // ramp.
        smoother.reset (sampleRate, seconds);
        smoother.setCurrentAndTargetValue (target);
    }

    void growTo (std::vector<float>& buffer, int size)
    {
        if ((int) buffer.size() < size)
            buffer.resize ((size_t) size);
    }

    // Returns the largest magnitude over n channels. Each full group of 16 samples goes through
    // four Float4 lanes, and the rest are taken one at a time: 100 samples give six groups (96)
    // and 4 single samples.
    float peakOf (float* const* channels, int n, int numSamples)
    {
        using kwcore::colour::Float4;
        using kwcore::colour::splat4;

        // Sixteen running peaks, four to a register, so that no maximum waits on the
        // one before; a NaN sample is passed over, as by std::max.
        constexpr int ways = 4;
        Float4 peaks[ways] { splat4 (0.0f), splat4 (0.0f), splat4 (0.0f), splat4 (0.0f) };
        float peak = 0.0f;
        for (int ch = 0; ch < n; ++ch)
        {
            const float* x = channels[ch];
            int i = 0;
            for (; i + 4 * ways <= numSamples; i += 4 * ways)
                for (int k = 0; k < ways; ++k)
                {
                    Float4 v;
                    // memcpy loads four floats whatever the pointer's alignment.
                    std::memcpy (&v, x + i + 4 * k, sizeof (v));
                    // max (v, −v) is the per-lane magnitude.
                    const Float4 magnitude = kwcore::colour::maxOf (v, splat4 (0.0f) - v);
                    peaks[k] = kwcore::colour::maxOf (magnitude, peaks[k]);
                }
            for (; i < numSamples; ++i)
                peak = std::max (peak, std::abs (x[i]));
        }
        for (const Float4& p : peaks)
            for (int k = 0; k < 4; ++k)
                peak = std::max (peak, p[k]);
        return peak;
    }

    /** Whether a smoother sits still at a value for the whole block. */
    template <typename SV>
    bool holds (const SV& smoother, float value)
    {
        // The comparison is exact, so a smoother resting at any other value, or still ramping,
        // does not hold.
        return ! smoother.isSmoothing() && smoother.getCurrentValue() == value;
    }

    void raisePeak (std::atomic<float>& meter, float peak)
    {
        // Load, max, store: the editor's exchange in between only keeps a peak one read longer.
        if (peak > meter.load (std::memory_order_relaxed))
            meter.store (peak, std::memory_order_relaxed);
    }

    // About 0.7071, used for both listen filters.
    constexpr double listenQ = 1.4142 / 2.0;

    struct ListenBand
    {
        double low, high;
    };
} // namespace

SignalChain::SignalChain()
{
    // The one curve every instance clips with; built here, never on the audio thread.
    softClip.build (0.22);
}

kwcore::colour::TransientEngine::Settings SignalChain::engineSettingsFor (const ChainSettings& settings)
{
    const int t = settings.tab;
    const int a = settings.algorithm;
    kwcore::colour::TransientEngine::Settings s;
    // Percent maps to −1 … 1 and is clamped: an attack of 50 gives 0.5, and 150 gives 1.
    s.attack = juce::jlimit (-1.0, 1.0, (double) settings.attack / 100.0);
    s.sustain = juce::jlimit (-1.0, 1.0, (double) settings.sustain / 100.0);
    s.profile = (kwcore::colour::Profile) t;
    // Algorithm 0 is classic, 1 is natural, and any other value is smooth.
    s.character = a == 0   ? kwcore::colour::Character::classic
                  : a == 1 ? kwcore::colour::Character::natural
                           : kwcore::colour::Character::smooth;
    s.attackStrength = juce::jlimit (0.25, 4.0, kStrength[t][0]);
    s.sustainStrength = juce::jlimit (0.25, 4.0, kStrength[t][1]);
    s.depth = juce::jlimit (0.25, 2.0, kStrength[t][2]);
    // Percent times the character's base: an attackTime of 100 with algorithm 2 gives 0.35.
    s.attackTimeScale = (double) settings.attackTime * kTimeBase[a][0] / 100.0;
    s.sustainTimeScale = (double) settings.sustainTime * kTimeBase[a][1] / 100.0;
    s.sustainHoldoffMs = kSustainHoldoffMs[t];
    return s;
}

void SignalChain::updateEngines (const ChainSettings& settings)
{
    const auto s = engineSettingsFor (settings);
    // Skips setSettings when nothing has changed. prepare clears engineCacheValid, so the first
    // block after it always pushes.
    if (engineCacheValid && s == engineCache)
        return;

    // All three engines get the same settings whatever the stereo mode, so a change of mode needs
    // no push.
    for (auto* engine : { &mainEngine, &splitEngines[0], &splitEngines[1] })
        engine->setSettings (s);
    engineCache = s;
    engineCacheValid = true;
}

void SignalChain::setMojoInputs (const ChainSettings& settings)
{
    const int t = settings.tab;
    // Maps mojo 0 … 100 to −1 … 1: a mojo of 75 gives 0.5, and 25 gives −0.5.
    const double x = juce::jlimit (-1.0, 1.0, ((double) settings.mojo - 50.0) / 50.0);

    // On the kick tab, 75 gives a tightness of 0.5 and 25 gives −0.3.
    tightness.amount = t == (int) Mode::kick ? (x > 0.0 ? x : 0.6 * x) : 0.0;
    tightness.offsetDb = 0.0;
    // On the snare tab, 75 gives a body amount of −0.3 with a 1.5 dB offset, and 25 gives 0.75
    // with −1.5 dB.
    body.amount = t == (int) Mode::snare ? (x > 0.0 ? x * -0.6 : x * -1.5) : 0.0;
    body.offsetDb = t == (int) Mode::snare ? 3.0 * x : 0.0;

    // On the bus tab the shelf targets 4 × x dB, so 75 gives 2 dB; on the other tabs it heads for
    // 0 dB.
    retarget (busShelfDb, t == (int) Mode::bus ? (float) (4.0 * x) : 0.0f);
}

void SignalChain::updateSmootherTargets (const ChainSettings& settings)
{
    retarget (airAmount, settings.air ? 1.0f : 0.0f);
    // A mix of 50 gives 0.5.
    retarget (mixAmount, settings.mix / 100.0f);
    retarget (outputGain, juce::Decibels::decibelsToGain (settings.gainDb));
    retarget (listenAmount, settings.listen ? 1.0f : 0.0f);
    retarget (clipAmount, settings.softClip ? 1.0f : 0.0f);
    retarget (bypassAmount, settings.bypass ? 1.0f : 0.0f);
}

//==============================================================================
void SignalChain::prepare (double newSampleRate, int maximumBlockSize, int channels, const ChainSettings& settings)
{
    // Only one or two channels are ever processed.
    channelsProcessed.store (channels >= 2 ? 2 : 1, std::memory_order_relaxed);
    // A sample rate of 0 or below falls back to 48000 Hz.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    for (auto& b : sidechainBuffer)
        b.assign ((size_t) std::max (maximumBlockSize, minWorkSize), 0.0f);
    midSideKey.assign ((size_t) std::max (maximumBlockSize, minWorkSize), 0.0f);
    autoGainFactor.assign ((size_t) std::max (maximumBlockSize, minWorkSize), 1.0f);
    for (auto& b : keyBuffer)
        b.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    for (auto& b : dryBuffer)
        b.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    for (auto& b : preClip)
        b.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);

    mainEngine.prepare (sampleRate, processedChannels());
    for (auto& engine : splitEngines)
        engine.prepare (sampleRate, 1);
    // Forces the next updateEngines to push its settings to the freshly prepared engines.
    engineCacheValid = false;

    for (auto& shelf : airShelf)
    {
        // Built the same way as designBusShelf, which passes 10^(gainDb / 40): this is its 2 dB
        // design at 6 kHz.
        shelf.setHighShelf (sampleRate, 6000.0, std::pow (10.0, 2.0 / 40.0), 1.0);
        shelf.clear();
    }
    // The ramp time must be set before setMojoInputs retargets the smoother; the next line then
    // snaps it to that target, so the shelf starts at the tab's setting.
    busShelfDb.reset (sampleRate, 0.05);
    setMojoInputs (settings);
    busShelfDb.setCurrentAndTargetValue (busShelfDb.getTargetValue());
    tightness.prepare (sampleRate, knurl::dsp::BandDecay::Role::tightness);
    body.prepare (sampleRate, knurl::dsp::BandDecay::Role::body);
    // The first design uses the snapped value, and phase 0 starts the 32-sample grid.
    busShelfDesignedDb = busShelfDb.getCurrentValue();
    designBusShelf (busShelfDesignedDb);
    busShelfPhase = 0;

    // Read after mainEngine.prepare, which sets it. The side delay gets at least one slot, while
    // the dry history is exactly lookahead long.
    lookahead = mainEngine.lookahead;
    sideDelay.ring.assign ((size_t) std::max (lookahead, 1), 0.0f);
    sideDelay.position = 0;
    for (auto& delayed : dryDelay.history)
        delayed.assign ((size_t) lookahead, 0.0f);
    airTail = {};
    busShelf.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (auto* f : { &listenHighPass[ch], &listenLowPass[ch] })
            f->clear();
    softClip.reset();

    keyFilter.prepare (sampleRate);
    // No tab is −1, so the listen filters are designed on first use.
    listenDesignedTab = -1;

    // Each smoother starts at the current settings, so the first block does not ramp from a
    // default.
    snapTo (airAmount, sampleRate, 0.01, settings.air ? 1.0f : 0.0f);
    snapTo (mixAmount, sampleRate, 0.015, settings.mix / 100.0f);
    snapTo (outputGain, sampleRate, 0.015, juce::Decibels::decibelsToGain (settings.gainDb));
    snapTo (listenAmount, sampleRate, 0.01, settings.listen ? 1.0f : 0.0f);
    snapTo (clipAmount, sampleRate, 0.01, settings.softClip ? 1.0f : 0.0f);
    snapTo (bypassAmount, sampleRate, 0.01, settings.bypass ? 1.0f : 0.0f);
    autoGain.prepare (sampleRate);
    // Clears the auto-gain readout for the editor.
    autoGainReadout.exchange (0.0f);
}

//==============================================================================
void SignalChain::process (const ChainBuffers& audio, const ChainSettings& settings) noexcept
{
    const int numSamples = audio.numSamples;
    // n is capped at the channels prepared for.
    const int n = std::min (audio.numChannels, processedChannels());
    if (n <= 0 || numSamples <= 0)
        return;

    // Must come before any stage writes to the work buffers.
    ensureWorkBuffers (numSamples);
    const bool hasSidechain = captureSidechain (audio);
    float* const* channels = audio.channels;
    // Metered before any stage changes the audio.
    raisePeak (inputPeak, peakOf (channels, n, numSamples));

    updateEngines (settings);
    updateSmootherTargets (settings);
    // Copies the unprocessed input into dryBuffer before shaping; mix, auto gain and bypass read
    // that copy later in the block.
    runDryDelay (channels, n, numSamples);

    // The sidechain is used only when the host sent one and the switch is on.
    const bool useSidechain = hasSidechain && settings.sidechain;
    // The stages that follow run in this order, each on the output of the one before.
    runStereoModes (channels, n, numSamples, prepareKey (channels, n, numSamples, useSidechain, settings), settings.stereo);
    runMojo (channels, n, numSamples, settings);
    runAir (channels, n, numSamples);
    runMix (channels, n, numSamples);
    runGains (channels, n, numSamples, settings.autoGain);
    runSoftClip (channels, n, numSamples);
    runListen (channels, n, numSamples, settings.tab);
    runBypass (channels, n, numSamples);

    raisePeak (outputPeak, peakOf (channels, n, numSamples));
}

void SignalChain::ensureWorkBuffers (int numSamples)
{
    // Only when a host delivers more than it announced: the one allocation the audio thread may make.
    for (auto* b : { &sidechainBuffer[0], &sidechainBuffer[1], &midSideKey, &autoGainFactor, &keyBuffer[0],
                     &keyBuffer[1], &dryBuffer[0], &dryBuffer[1], &preClip[0], &preClip[1] })
        growTo (*b, numSamples);
}

bool SignalChain::captureSidechain (const ChainBuffers& audio)
{
    const bool present = audio.key != nullptr && audio.keyChannels > 0;
    if (present)
    {
        std::copy_n (audio.key[0], audio.numSamples, sidechainBuffer[0].data());
        // A one-channel key fills both buffers from channel 0, since min (1, 0) is 0.
        std::copy_n (audio.key[std::min (1, audio.keyChannels - 1)], audio.numSamples, sidechainBuffer[1].data());
    }
    sidechainPresent.store (present, std::memory_order_relaxed);
    return present;
}

// With a delay of 64 and 256 samples, dry gets the 64 history samples and then in[0 … 191], and
// the history becomes in[192 … 255]. With only 16 samples, dry gets history[0 … 15], the history
// shifts down by 16, and in[0 … 15] is appended.
void SignalChain::runDryDelay (float* const* channels, int n, int numSamples)
{
    // The dry signal is the input lookahead samples late: the history first, then the block's own start.
    const int delay = lookahead;
    for (int ch = 0; ch < n; ++ch)
    {
        float* past = dryDelay.history[ch].data();
        float* dry = dryBuffer[ch].data();
        const float* in = channels[ch];
        if (numSamples >= delay)
        {
            std::copy_n (past, delay, dry);
            std::copy_n (in, numSamples - delay, dry + delay);
            std::copy_n (in + numSamples - delay, delay, past);
        }
        else
        {
            std::copy_n (past, numSamples, dry);
            std::memmove (past, past + numSamples, sizeof (float) * (size_t) (delay - numSamples));
            std::copy_n (in, numSamples, past + delay - numSamples);
        }
    }
}

const float* const* SignalChain::prepareKey (float* const* channels, int n, int numSamples, bool useSidechain,
                                             const ChainSettings& settings)
{
    // Mono input uses channel 0 for both key sides.
    const float* source[2] = { channels[0], channels[std::min (n - 1, 1)] };
    if (useSidechain)
    {
        source[0] = sidechainBuffer[0].data();
        source[1] = sidechainBuffer[1].data();
    }

    float* const filtered[2] = { keyBuffer[0].data(), keyBuffer[1].data() };
    // When keyFilter reports that it filtered, the filtered key is used. keyPointers is a member,
    // so the returned array outlives this call.
    if (keyFilter.process (source, filtered, numSamples, settings.detectLow, settings.detectHigh))
    {
        keyPointers[0] = filtered[0];
        keyPointers[1] = filtered[1];
        return keyPointers;
    }
    if (! useSidechain)
        return nullptr; // the engines detect on the audio they process

    keyPointers[0] = source[0];
    keyPointers[1] = source[1];
    return keyPointers;
}

void SignalChain::runStereoModes (float* const* channels, int n, int numSamples, const float* const* key, float stereo)
{
    // The raw choice is rounded (1.4 gives dual) and clamped to 0 … 3. Mono input always runs the
    // main engine.
    const auto mode = n >= 2 ? (StereoMode) juce::jlimit (0, 3, (int) (stereo + 0.5f)) : StereoMode::stereo;
    if ((int) mode != stereoModeInUse.load (std::memory_order_relaxed))
    {
        // On a change of mode, the split engines and the side delay lose the previous mode's
        // history.
        for (auto& engine : splitEngines)
            engine.reset();
        std::fill (sideDelay.ring.begin(), sideDelay.ring.end(), 0.0f);
        stereoModeInUse.store ((int) mode, std::memory_order_relaxed);
    }

    switch (mode)
    {
        case StereoMode::stereo:
            mainEngine.process (channels, numSamples, key);
            return;

        case StereoMode::dual:
            for (int ch = 0; ch < 2; ++ch)
            {
                // In dual mode each engine gets its own key channel, or detects on its own channel
                // when there is no key.
                const float* keyChannel = key != nullptr ? key[ch] : nullptr;
                splitEngines[ch].process (&channels[ch], numSamples, key != nullptr ? &keyChannel : nullptr);
            }
            return;

        case StereoMode::mid:
        case StereoMode::side:
            break;
    }

    float* left = channels[0];
    float* right = channels[1];
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        // Encodes mid and side: l = 1, r = 0.2 gives 0.6 and 0.4, and the decode after shaping
        // gives back 1 and 0.2.
        left[i] = (l + r) * 0.5f;
        right[i] = (l - r) * 0.5f;
    }

    const bool mid = mode == StereoMode::mid;
    const float* keyChannel = nullptr;
    if (key != nullptr)
    {
        float* k = midSideKey.data();
        // The key is encoded the same way, as the mid or the side of its two channels.
        const float sign = mid ? 1.0f : -1.0f;
        for (int i = 0; i < numSamples; ++i)
            k[i] = (key[0][i] + sign * key[1][i]) * 0.5f;
        keyChannel = k;
    }

    float* shaped = mid ? left : right;
    float* delayed = mid ? right : left;
    splitEngines[0].process (&shaped, numSamples, keyChannel != nullptr ? &keyChannel : nullptr);

    // The untouched half waits as long as the engine's lookahead, so mid and side stay aligned.
    float* ring = sideDelay.ring.data();
    const int size = (int) sideDelay.ring.size();
    int p = sideDelay.position;
    for (int i = 0; i < numSamples; ++i)
    {
        // Swapping through the ring delays the unshaped half by the ring's size, which prepare set
        // from the lookahead.
        std::swap (delayed[i], ring[p]);
        p = p + 1 == size ? 0 : p + 1;
    }
    sideDelay.position = p;

    for (int i = 0; i < numSamples; ++i)
    {
        const float m = left[i], d = right[i];
        left[i] = m + d;
        right[i] = m - d;
    }
}

void SignalChain::runMojo (float* const* channels, int n, int numSamples, const ChainSettings& settings)
{
    setMojoInputs (settings);
    // A unit at rest passes the audio unchanged: its detector runs beside the other unit's.
    knurl::dsp::BandDecay::processPair (tightness, body, channels, n, numSamples);

    // The shelf follows its smoother on a 32-sample grid counted from preparation, not
    // from each block's start, so that every host block size gives the same designs.
    for (int start = 0, length = 0; start < numSamples; start += length)
    {
        // With the phase at 20 and a block of 100 samples, the chunks are 12, 32, 32 and 24, and
        // the phase ends at 24.
        length = std::min (32 - busShelfPhase, numSamples - start);
        const float v = busShelfDb.getCurrentValue();
        // A redesign happens only at a grid point, and only when the value has moved by more than
        // 0.0001 dB.
        if (busShelfPhase == 0 && std::abs (v - busShelfDesignedDb) > 0.0001f)
        {
            designBusShelf (v);
            busShelfDesignedDb = v;
        }
        busShelfPhase = (busShelfPhase + length) & 31;
        // Both channels at once (one channel runs as both lanes).
        float* left = channels[0] + start;
        // With one channel, both pointers name it.
        float* right = channels[n > 1 ? 1 : 0] + start;
        if (busShelfDesignedDb == 0.0f && busShelf.rungOut())
            busShelf.pushIdentity (left, right, length); // the 0 dB design passes the audio as it is
        else
            busShelf.process (left, right, length);
        // Advances the smoother by the chunk so that its value is read at the next grid point.
        busShelfDb.skip (length);
    }
}

void SignalChain::designBusShelf (float gainDb)
{
    Biquad design;
    // The shelf is at 4 kHz with Q 0.8, and its gain is passed as 10^(gainDb / 40).
    design.setHighShelf (sampleRate, 4000.0, std::pow (10.0, gainDb / 40.0), 0.8);
    busShelf.setCoefficients (design);
}

void SignalChain::runAir (float* const* channels, int n, int numSamples)
{
    if (holds (airAmount, 0.0f))
    {
        // Off, the shelf's output is not needed: keep its latest inputs instead.
        constexpr int length = AirTail::length;
        // A block shorter than the tail shifts it down by the block's length and appends the
        // block; a longer block refills it from its last samples.
        const int fresh = std::min (numSamples, length);
        for (int ch = 0; ch < n; ++ch)
        {
            float* tail = airTail.samples[ch];
            std::memmove (tail, tail + fresh, sizeof (float) * (size_t) (length - fresh));
            std::copy_n (channels[ch] + numSamples - fresh, fresh, tail + length - fresh);
        }
        airTail.shelfCurrent = false;
        return;
    }

    // On switching on, the shelf is cleared and fed the kept inputs, so it starts from the state
    // the recent audio would have left it in.
    if (! airTail.shelfCurrent)
    {
        // Within 64 samples the shelf's response to anything earlier has died away below rounding.
        for (int ch = 0; ch < n; ++ch)
        {
            airShelf[ch].clear();
            for (const float x : airTail.samples[ch])
                airShelf[ch].process (x);
        }
        airTail.shelfCurrent = true;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = airAmount.getNextValue();
        for (int ch = 0; ch < n; ++ch)
        {
            const float x = channels[ch][i];
            const float y = (float) airShelf[ch].process (x);
            // Crossfades from the input to the shelf's output by the smoothed amount.
            channels[ch][i] = x + (y - x) * g;
        }
    }
}

void SignalChain::runMix (float* const* channels, int n, int numSamples)
{
    // At a steady 100% the processed signal passes unchanged.
    if (holds (mixAmount, 1.0f))
        return;

    if (! mixAmount.isSmoothing())
    {
        const float g = mixAmount.getCurrentValue();
        for (int ch = 0; ch < n; ++ch)
        {
            const float* dry = dryBuffer[ch].data();
            float* x = channels[ch];
            for (int i = 0; i < numSamples; ++i)
                x[i] = dry[i] + (x[i] - dry[i]) * g;
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = mixAmount.getNextValue();
        for (int ch = 0; ch < n; ++ch)
        {
            const float dry = dryBuffer[ch][(size_t) i];
            channels[ch][i] = dry + (channels[ch][i] - dry) * g;
        }
    }
}

void SignalChain::runGains (float* const* channels, int n, int numSamples, bool autoGainOn)
{
    const float* dry[2] = { dryBuffer[0].data(), dryBuffer[1].data() };
    float* factor = autoGainFactor.data();
    const bool steadyFactor = autoGain.process (dry, channels, n, numSamples, autoGainOn, factor);
    // The readout is the target in dB, floored at 0.000001, which is −120 dB.
    autoGainReadout.store (20.0f * std::log10 (std::max (0.000001f, autoGain.target())), std::memory_order_relaxed);

    if (! outputGain.isSmoothing())
    {
        const float out = outputGain.getCurrentValue();
        // The multiply is skipped only when the factor is steady and its product with the output
        // gain is exactly 1.
        if (steadyFactor && out * factor[0] == 1.0f)
            return;
        for (int ch = 0; ch < n; ++ch)
        {
            float* x = channels[ch];
            for (int i = 0; i < numSamples; ++i)
                x[i] *= out * factor[i];
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = outputGain.getNextValue() * factor[i];
        for (int ch = 0; ch < n; ++ch)
            channels[ch][i] *= g;
    }
}

void SignalChain::runSoftClip (float* const* channels, int n, int numSamples)
{
    if (holds (clipAmount, 0.0f))
    {
        // While clipping is off, the clipper still gets follow on the block.
        softClip.follow (channels, std::min (n, 2), numSamples);
        return;
    }
    if (holds (clipAmount, 1.0f))
    {
        softClip.process (channels, std::min (n, 2), numSamples);
        return;
    }

    // While the amount ramps, a copy is clipped and each sample is blended between the unclipped
    // and clipped signals.
    float* copies[2] = { preClip[0].data(), preClip[1].data() };
    for (int ch = 0; ch < n; ++ch)
        std::copy_n (channels[ch], numSamples, copies[ch]);
    softClip.process (copies, std::min (n, 2), numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = clipAmount.getNextValue();
        for (int ch = 0; ch < n; ++ch)
            channels[ch][i] += (copies[ch][i] - channels[ch][i]) * g;
    }
}

void SignalChain::runListen (float* const* channels, int n, int numSamples, int tab)
{
    // Skipped only once the amount has settled at 0 or below.
    if (! listenAmount.isSmoothing() && listenAmount.getCurrentValue() <= 0.0f)
        return;

    const int t = tab;
    if (t != listenDesignedTab)
    {
        // One band per tab: tab 1 spans 120–700 Hz, and tab 2 runs from 3 kHz up to 0.45 × the
        // rate, 21600 Hz at 48 kHz.
        const ListenBand bands[3] = { { 35.0, 220.0 }, { 120.0, 700.0 }, { 3000.0, 0.45 * sampleRate } };
        // Both channels' filters are designed whatever n is.
        for (int ch = 0; ch < 2; ++ch)
        {
            listenHighPass[ch].setHighPass (sampleRate, bands[t].low, listenQ);
            listenLowPass[ch].setLowPass (sampleRate, bands[t].high, listenQ);
        }
        // The design is redone only when the tab changes.
        listenDesignedTab = t;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = listenAmount.getNextValue();
        for (int ch = 0; ch < n; ++ch)
        {
            const float x = channels[ch][i];
            const float band = (float) listenLowPass[ch].process (listenHighPass[ch].process (x));
            channels[ch][i] = x + (band - x) * g;
        }
    }
}

void SignalChain::runBypass (float* const* channels, int n, int numSamples)
{
    if (holds (bypassAmount, 0.0f))
        return;
    // Fully bypassed, the output is the dry copy, which is delayed by the lookahead, so the
    // latency stays the same as when processing.
    if (holds (bypassAmount, 1.0f))
    {
        for (int ch = 0; ch < n; ++ch)
            std::copy_n (dryBuffer[ch].data(), numSamples, channels[ch]);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = bypassAmount.getNextValue();
        for (int ch = 0; ch < n; ++ch)
        {
            const float dry = dryBuffer[ch][(size_t) i];
            channels[ch][i] += (dry - channels[ch][i]) * g;
        }
    }
}

const kwcore::colour::TransientEngine& SignalChain::View::scopeEngine() const noexcept
{
    // In dual, mid and side modes the scope shows splitEngines[0]: in mid and side it is the one
    // engine that runs, and in dual it shapes channel 0.
    return stereoModeInUse() == StereoMode::stereo ? chain.mainEngine : chain.splitEngines[0];
}
} // namespace knurl
