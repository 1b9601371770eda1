#include "ScopeRecorder.h"

void ScopeRecorder::collect()
{
    // The editor's rule: the main engine in Stereo, the first split engine otherwise.
    const auto chain = processor.chain.view();
    const bool stereo = chain.stereoModeInUse() == knurl::StereoMode::stereo;
    const auto& engine = chain.scopeEngine();
    auto& done = seen[stereo ? 0 : 1];

    const auto count = engine.scopeCount.load();
    if (count < done) // the engine was reset
        done = 0;
    const int fresh = (int) std::min<std::int64_t> (count - done, kwcore::colour::TransientEngine::scopeSize);
    const int write = engine.scopeWrite.load();
    for (int i = fresh; i > 0; --i)
    {
        const int slot = (write - i + kwcore::colour::TransientEngine::scopeSize) % kwcore::colour::TransientEngine::scopeSize;
        trace.gainDb.push_back (engine.scopeGainDb[slot].load());
    }
    done = count;
    trace.secondsPerEntry = engine.scopeDecimation / engine.sampleRate;
}
