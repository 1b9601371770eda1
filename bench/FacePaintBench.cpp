// The main panel on JUCE's software renderer: a full paint, and the 33 ms tick with the repaint
// of the strip and the scope it asks for. Targets at 100 %: full paint under 5 ms, tick under 2 ms.
#include "editor/panel/Face.h"
#include "chain/AudioThreadStandIn.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** A processor and its panel with a busy scope and moving meters, as in use. */
struct Scene
{
    KnurlProcessor processor;
    knurl::ui::Face face { processor };
    int step = 0;

    Scene()
    {
        face.setBounds (0, 0, 560, 475);
        face.tick();
        for (int i = 0; i < knurl::ui::Face::historySize; ++i)
            feed();
        face.tick();
    }

    /** One scope entry as the engine writes it: a hit every 40 entries and the gain it gets. */
    void feed()
    {
        const auto phase = step++ % 40;
        knurl::AudioThreadStandIn audio (processor.chain);
        audio.pushScope (phase < 2 ? -8.0f : -8.0f - 1.2f * (float) phase,
                         phase < 3 ? 6.0f - 2.0f * (float) phase : -3.0f * std::exp (-(float) phase / 12.0f));
        audio.setPeaks (0.4f + 0.01f * (float) phase, 0.5f);
    }
};

juce::Image canvasFor (float scale)
{
    return { juce::Image::ARGB, (int) std::lround (560 * scale), (int) std::lround (475 * scale), true };
}

void FacePaintFull (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    Scene scene;
    auto image = canvasFor (scale);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        scene.face.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}

void FaceTickRepaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    Scene scene;
    auto image = canvasFor (scale);

    for (auto _ : state)
    {
        // 33 ms of scope entries (the engine writes 200 a second), the tick, then the band it repaints.
        for (int i = 0; i < 8; ++i)
            scene.feed();
        scene.face.tick();

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (0, 62, 560, 192);
        scene.face.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (FacePaintFull)->Arg (100)->Arg (200)->ArgName ("zoom")->Unit (benchmark::kMillisecond);
BENCHMARK (FaceTickRepaint)->Arg (100)->Arg (200)->ArgName ("zoom")->Unit (benchmark::kMillisecond);
