// Rendering an audition clip: what the user waits for between asking and hearing.
#include "Source/audition/Clips.h"
#include "Source/audition/LoopRender.h"

#include <benchmark/benchmark.h>

namespace
{
void auditionClipRender (benchmark::State& state)
{
    const int clip = (int) state.range (0);
    for (auto _ : state)
    {
        auto loop = knurl::audition::renderClip (clip, 48000.0);
        benchmark::DoNotOptimize (loop.left.data());
    }
    state.SetLabel (knurl::audition::kClips[clip].name);
}
BENCHMARK (auditionClipRender)->DenseRange (0, knurl::audition::kNumClips - 1)->Unit (benchmark::kMillisecond);
} // namespace
