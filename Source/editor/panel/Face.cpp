/*
 * Binds the processor's parameters to the panel and keeps the panel's live display fed. The
 * constructor creates one Bound per parameter, each repainting the face on change, plus a 3 × 3
 * grid of per-tab knob bindings; dragBinding reads the current tab's row of that grid. tick copies
 * new entries from the scope engine's ring into the face's own level and gain history, decays the
 * meters, holds the clip light and chooses what to repaint. The destructor stops listening and
 * stops any audition.
 */
#include "editor/panel/Face.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace knurl::ui
{
namespace
{
    // Converts a linear peak to dB, floored at -100; 0.5 gives about -6.02. Peaks at or below
    // 0.00001 read -90, the value the level history starts with.
    float peakDb (float p)
    {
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

    levelHistory.fill (-90.0f); // silence until the first tick brings the engine's history
    shownPreset = processor.tabPreset[currentTab()];
}

Face::~Face()
{
    processor.listen = false;
    processor.playAudition (-1); // any index outside the clips stops the audition
}

Face::Binding Face::bind (const char* paramId)
{
    return std::make_unique<kw::kit::Bound> (processor.parameters, processor, paramId, [this] { repaint(); });
}

int Face::currentTab() const { return knurl::choiceIndex (mode->value(), 3); }

bool Face::isBypassed() const { return bypass->value() > 0.5f; }

int Face::currentCharacter() const { return knurl::choiceIndex (algorithm->value(), 3); }

bool Face::isDragZone (Hot h)
{
    return h == Hot::attack || h == Hot::sustain || h == Hot::mojo || h == Hot::gain || h == Hot::mix || h == Hot::detectLow
           || h == Hot::detectHigh || h == Hot::attackTime || h == Hot::sustainTime;
}

kw::kit::Bound* Face::dragBinding (Hot h) const
{
    const auto& knobs = tabKnobs[(size_t) currentTab()];
    if (h == Hot::attack || h == Hot::sustain || h == Hot::mojo)
        return knobs[(size_t) ((int) h - (int) Hot::attack)].get();
    if (h == Hot::gain || h == Hot::autoGain)
        return gain.get();
    if (h == Hot::mix)
        return mix.get();
    if (h == Hot::detectLow)
        return detectLow.get();
    if (h == Hot::detectHigh)
        return detectHigh.get();
    if (h == Hot::attackTime)
        return attackTime.get();
    if (h == Hot::sustainTime)
        return sustainTime.get();
    return nullptr;
}

void Face::tick()
{
    const auto chain = processor.chain.view();
    const auto& source = chain.scopeEngine();
    const auto total = (std::uint64_t) juce::jmax<std::int64_t> (0, source.scopeCount.load());

    if (! historyReady)
    {
        // On the first tick, both histories are cleared and the engine's count is adopted without
        // copying, so entries written before the face existed are not replayed.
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
        // Copies only the entries added since the last tick, at most historySize of them. The
        // added historySize and second modulo fold a negative start back into the ring.
        const auto n = (int) juce::jmin<std::uint64_t> (total - lastScopeCount, historySize);
        auto j = ((source.scopeWrite.load() - n) % historySize + historySize) % historySize;

        for (int i = 0; i < n; ++i, j = (j + 1) % historySize)
        {
            levelHistory[(size_t) historyWrite] = source.scopeLevelDb[j].load (std::memory_order_relaxed);
            gainHistory[(size_t) historyWrite] = source.scopeGainDb[j].load (std::memory_order_relaxed);
            historyWrite = (historyWrite + 1) % historySize;
        }
        lastScopeCount = total;
    }

    const auto inDb = peakDb (chain.takeInputPeak());
    const auto outDb = peakDb (chain.takeOutputPeak());
    // The meters fall 0.8 dB per tick but jump straight up to any louder peak.
    meterIn = juce::jmax (meterIn - 0.8f, inDb);
    meterOut = juce::jmax (meterOut - 0.8f, outDb);
    // An output peak within 0.01 dB of full scale holds the clip light for 60 ticks, after which
    // it counts down to 0.
    clipHold = outDb > -0.01f ? 60 : juce::jmax (0, clipHold - 1);

    const auto preset = processor.tabPreset[currentTab()];
    if (preset != shownPreset)
    {
        shownPreset = preset;
        repaint();
        // A changed preset repaints the whole face and returns early, skipping the partial repaint
        // and the browser's caret tick that time.
        return;
    }

    // Only the strip and the scope move on their own; the preset screen's caret needs its band too.
    constexpr auto top = (int) layout::strip.y;
    // browser.tick advances the caret blink. When the caret needs redrawing, the band reaches the
    // preset screen's bottom instead of the scope's.
    const auto bottom = (int) (browser.tick() ? layout::presetScreen.bottom() : layout::scope.bottom());
    // The band is clipped to the component's size and skipped while the face is not yet tall
    // enough to reach the strip.
    if (getWidth() > 0 && getHeight() > top)
        repaint (0, top, juce::jmin (getWidth(), (int) layout::width), juce::jmin (getHeight(), bottom) - top);
}
} // namespace knurl::ui
