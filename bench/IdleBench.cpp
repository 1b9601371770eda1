// What idle instances cost the message thread, the thread that also draws the host: prepared
// instances with no editor and no audio, their timers running for a few seconds. Reported as
// message_thread_pct, the percentage of one core that thread spent. Target for 64: at most 1 %.
// IdleInstances holds the processors itself; IdleInstancesHostedVST3 loads the built VST3 that
// many times in JUCE's own host, whose own work on the thread is then counted too.
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace juce
{
// The blocking step of JUCE's own message loop (runDispatchLoop's): it sleeps until a message
// arrives. runDispatchLoopUntil instead polls every millisecond, which alone costs the thread
// about 3 % of a core and would bury what the instances cost.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int measuredMs = 3000;

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Percentages of one core spent while the message loop ran for ms milliseconds. */
struct Shares
{
    double messageThread = 0.0, process = 0.0;
};

Shares runMessageLoop (int ms)
{
    const auto thread = cpuSeconds (CLOCK_THREAD_CPUTIME_ID), process = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const auto wall = juce::Time::getMillisecondCounterHiRes();
    auto done = std::make_shared<bool> (false);
    juce::Timer::callAfterDelay (ms, [done] { *done = true; });
    while (! *done)
        juce::dispatchNextMessageOnSystemQueue (false);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - wall) * 0.001;
    return { 100.0 * (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - thread) / seconds,
             100.0 * (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process) / seconds };
}

void report (benchmark::State& state)
{
    Shares shares;
    for (auto _ : state)
        shares = runMessageLoop (measuredMs);
    state.counters["message_thread_pct"] = shares.messageThread;
    // Every thread of the process: a hosted plug-in may run its timers on a message thread of its own.
    state.counters["process_pct"] = shares.process;
}

template <typename Instance>
void measureIdle (benchmark::State& state, std::vector<std::unique_ptr<Instance>>& instances)
{
    for (auto& p : instances)
    {
        p->setRateAndBufferSizeDetails (rate, block);
        p->prepareToPlay (rate, block);
    }
    runMessageLoop (500); // the first ticks take each instance's baseline
    report (state);
}

void IdleInstances (benchmark::State& state)
{
    std::vector<std::unique_ptr<KnurlProcessor>> instances;
    for (int i = 0; i < state.range (0); ++i)
        instances.push_back (std::make_unique<KnurlProcessor>());
    measureIdle (state, instances);
}

void IdleInstancesHostedVST3 (benchmark::State& state)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, KNURL_VST3_PATH);
    if (found.isEmpty())
    {
        state.SkipWithError ("the built VST3 did not load");
        return;
    }
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < state.range (0); ++i)
    {
        juce::String error;
        instances.push_back (format.createInstanceFromDescription (*found[0], rate, block, error));
        if (instances.back() == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
    }
    measureIdle (state, instances);
}

/** The message loop alone, beneath any instance. */
void IdleMessageLoop (benchmark::State& state) { report (state); }
} // namespace

BENCHMARK (IdleInstances)->Arg (64)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (IdleInstancesHostedVST3)->Arg (1)->Arg (64)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (IdleMessageLoop)->Iterations (1)->Unit (benchmark::kMillisecond);
