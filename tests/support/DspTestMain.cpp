// The DSP tests run three times in CI: as they are (the widest build of the hot
// loops that the processor has), with --wide (AVX2 and FMA at most) and with
// --baseline, so that every build is checked.
#include "kwcore/colour/WideBuild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    using kwcore::colour::LoopBuild;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--baseline") == 0)
            kwcore::colour::limitLoopBuild (LoopBuild::baseline);
        else if (std::strcmp (argv[i], "--wide") == 0)
            kwcore::colour::limitLoopBuild (LoopBuild::wide);
    }
    std::printf ("hot loops: %s build\n", kwcore::colour::describe (kwcore::colour::loopBuildInUse()));
    return RUN_ALL_TESTS();
}
