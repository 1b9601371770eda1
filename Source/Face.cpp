/*
 * Binds each parameter at construction and lets the editor's timer drive `tick`, which copies new
 * entries from an engine's scope ring into a local history, decays the input and output meters and
 * repaints. Each binding repaints the whole face when its parameter changes. `shownPreset` lets
 * `tick` notice a preset change on the current tab. The destructor switches the processor's Listen
 * flag off and stops any audition.
 */
#include "Face.h"

#include "PluginProcessor.h"

#include <cmath>

namespace knurl::ui
{
namespace
{
    float peakDb (std::atomic<float>& peak)
    {
        // exchange reads and zeroes the peak together, so each reading covers only what arrived
        // since the last tick. A peak of 0.5 gives 20·log10(0.5) ≈ -6.02 dB; anything at or below
        // 0.00001 reads as -90.
        const auto p = peak.exchange (0.0f);
        return p > 0.00001f ? juce::jmax (-100.0f, 20.0f * std::log10 (p)) : -90.0f;
    }
} // namespace

Face::Face (KnurlProcessor& p) : processor (p)
{
    setOpaque (true);

    bypass = bind (knurl::id::bypass);
    mode = bind (knurl::id::mode);
    algorithm = bind (knurl::id::algorithm);
    gain = bind (knurl::id::gain);
    presence = bind (knurl::id::presence);
    softClip = bind (knurl::id::softClip);
    mix = bind (knurl::id::mix);
    autoGain = bind (knurl::id::autoGain);
    detectLow = bind (knurl::id::detectLow);
    detectHigh = bind (knurl::id::detectHigh);
    sidechain = bind (knurl::id::sidechain);
    stereo = bind (knurl::id::stereo);
    attackTime = bind (knurl::id::attackTime);
    sustainTime = bind (knurl::id::sustainTime);

    for (int tab = 0; tab < 3; ++tab)
        for (int knob = 0; knob < 3; ++knob)
            tabKnobs[(size_t) tab][(size_t) knob] = bind (knurl::kModeIds[tab][knob]);

    // The mode parameter's value, mapped to one of three choices by choiceIndex, picks the tab
    // whose preset is recorded.
    shownPreset = processor.tabPreset[knurl::choiceIndex (mode->value(), 3)];
}

Face::~Face()
{
    processor.listen = false;
    processor.playAudition (-1);
}

Face::Binding Face::bind (const char* paramId)
{
    return std::make_unique<kw::kit::Bound> (processor.parameters, processor, paramId, [this] { repaint(); });
}

void Face::paint (juce::Graphics& g)
{
    // The canvas; the main panel is drawn over it once its painting lands.
    g.fillAll (juce::Colour (ShaperColours::black));
}

void Face::tick()
{
    // In stereo mode the main engine feeds the scope; otherwise the first split engine does.
    const auto& source = processor.stereoModeInUse.load() == (int) knurl::StereoMode::stereo ? processor.mainEngine
                                                                                             : processor.splitEngines[0];
    const auto total = (std::uint64_t) juce::jmax<std::int64_t> (0, source.scopeCount.load());

    // The first tick starts from silence and adopts the engine's current count, so older entries
    // are never replayed.
    if (! historyReady)
    {
        gainHistory.fill (0.0f);
        levelHistory.fill (-90.0f);
        historyWrite = 0;
        historyReady = true;
        lastScopeCount = total;
    }
    else if (total < lastScopeCount)
    {
        lastScopeCount = total; // the engine was reset or the source switched
    }
    else if (total > lastScopeCount)
    {
        // Copies at most historySize entries: 1000 new ones keep only the last 400.
        const auto n = (int) juce::jmin<std::uint64_t> (total - lastScopeCount, historySize);
        const auto size = kwcore::colour::TransientEngine::scopeSize;
        // The start is scopeWrite minus n, wrapped into [0, size); the extra "+ size" handles a
        // negative difference. With scopeWrite 3 and n 5 it lands on size − 2.
        auto j = ((source.scopeWrite.load() - n) % size + size) % size;

        for (int i = 0; i < n; ++i, j = (j + 1) % size)
        {
            levelHistory[(size_t) historyWrite] = source.scopeLevelDb[j].load (std::memory_order_relaxed);
            gainHistory[(size_t) historyWrite] = source.scopeGainDb[j].load (std::memory_order_relaxed);
            historyWrite = (historyWrite + 1) % historySize;
        }
        lastScopeCount = total;
    }

    const auto inDb = peakDb (processor.inputPeak);
    const auto outDb = peakDb (processor.outputPeak);
    // A meter falls 0.8 dB per tick unless the new peak is higher.
    meterIn = juce::jmax (meterIn - 0.8f, inDb);
    meterOut = juce::jmax (meterOut - 0.8f, outDb);
    // An output within 0.01 dB of full scale lights the clip light for 60 ticks, then it counts
    // down by one per tick.
    clipHold = outDb > -0.01f ? 60 : juce::jmax (0, clipHold - 1);

    const auto preset = processor.tabPreset[knurl::choiceIndex (mode->value(), 3)];
    // A changed preset repaints everything and returns, since that repaint already covers the
    // strip.
    if (preset != shownPreset)
    {
        shownPreset = preset;
        repaint();
        return;
    }

    // Otherwise only the band from y 62 to 254 is repainted, capped at the 560-wide canvas.
    constexpr int stripTop = 62, scopeBottom = 254;
    if (getWidth() > 0 && getHeight() > stripTop)
        repaint (0, stripTop, juce::jmin (getWidth(), 560), juce::jmin (getHeight(), scopeBottom) - stripTop);
}
} // namespace knurl::ui
