// --baseline measures the hot loops' baseline build on a processor that would
// otherwise take the wide one (AVX2 and FMA).
#include "kwcore/colour/WideBuild.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--baseline") == 0)
            kwcore::colour::allowWideBuild (false);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    std::printf ("hot loops: %s build\n", kwcore::colour::wideBuildInUse() ? "wide (AVX2, FMA)" : "baseline (SSE2)");

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
