// --baseline and --wide (AVX2 and FMA at most) measure the hot loops' narrower builds
// on a processor that would otherwise take a wider one. --compare-lv2=URI (repeatable) times
// another LV2 plug-in beside the built one in the same host.
#include "HostedBench.h"
#include "kit/telemetry/Service.h"
#include "kwcore/colour/WideBuild.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    const char* const compare = "--compare-lv2=";
    std::vector<std::string> others;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--baseline") == 0)
            kwcore::colour::limitLoopBuild (kwcore::colour::LoopBuild::baseline);
        else if (std::strcmp (argv[i], "--wide") == 0)
            kwcore::colour::limitLoopBuild (kwcore::colour::LoopBuild::wide);
        else if (std::strncmp (argv[i], compare, std::strlen (compare)) == 0)
            others.emplace_back (argv[i] + std::strlen (compare));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    std::printf ("hot loops: %s build\n", kwcore::colour::describe (kwcore::colour::loopBuildInUse()));

    // The message thread and graphics for the whole run, shut down before the program's
    // statics go (a function-local initialiser would shut JUCE down after them, and crash).
    juce::ScopedJuceInitialiser_GUI juce;
    kw::kit::telemetry::Service::configureShared ({}); // measuring sends no usage events
    registerHostedBenchmarks (others);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
