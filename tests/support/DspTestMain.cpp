// The DSP tests run twice in CI: as they are (the wide build where the processor
// has it) and with --baseline, so that both builds of the hot loops are checked.
#include "kwcore/colour/WideBuild.h"

#include <gtest/gtest.h>

#include <cstring>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--baseline") == 0)
            kwcore::colour::allowWideBuild (false);
    return RUN_ALL_TESTS();
}
