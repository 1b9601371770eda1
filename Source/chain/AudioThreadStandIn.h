#pragma once

#include "chain/SignalChain.h"

namespace knurl
{
/** Stands in for the audio thread where a test or a benchmark draws the editor, or
    inspects the engines, without running audio: it writes and reads what the chain
    otherwise keeps to itself. */
struct AudioThreadStandIn
{
    explicit AudioThreadStandIn (SignalChain& c) : chain (c) {}

    kwcore::colour::TransientEngine& mainEngine() { return chain.mainEngine; }
    kwcore::colour::TransientEngine& splitEngine (int index) { return chain.splitEngines[index]; }

    /** One scope entry of the main engine, written as the audio thread writes it. */
    void pushScope (float levelDb, float gainDb)
    {
        auto& engine = chain.mainEngine;
        const auto w = engine.scopeWrite.load();
        engine.scopeLevelDb[w] = levelDb;
        engine.scopeGainDb[w] = gainDb;
        engine.scopeWrite = (w + 1) % kwcore::colour::TransientEngine::scopeSize;
        engine.scopeCount = engine.scopeCount.load() + 1;
    }

    void setPeaks (float input, float output)
    {
        chain.inputPeak = input;
        chain.outputPeak = output;
    }
    void setAutoGainDb (float dB) { chain.autoGainReadout = dB; }

    SignalChain& chain;
};
} // namespace knurl
