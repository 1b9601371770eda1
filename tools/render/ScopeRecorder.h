#pragma once

#include "GainPlot.h"

#include "processor/PluginProcessor.h"

/** Collects the gain the processor's engine applied, block by block, from the
    engine's scope history (the same history the editor draws). */
class ScopeRecorder
{
public:
    explicit ScopeRecorder (KnurlProcessor& p) : processor (p) {}

    /** Call after every processed block: the history holds the last 400 entries only. */
    void collect();

    GainTrace trace;

private:
    KnurlProcessor& processor;
    std::int64_t seen[2] {}; // per engine: main, first split
};
