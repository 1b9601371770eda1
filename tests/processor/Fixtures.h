#pragma once

#include <juce_core/juce_core.h>

/** A file under tests/fixtures, found from the test binary's folder upwards (the
    build folder sits inside the source tree) or from this source file's own path. */
inline juce::File fixtureFile (const juce::String& relativePath)
{
    for (auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
         ! folder.isRoot(); folder = folder.getParentDirectory())
        if (const auto fixtures = folder.getChildFile ("tests/fixtures"); fixtures.isDirectory())
            return fixtures.getChildFile (relativePath);
    if (juce::File::isAbsolutePath (__FILE__))
        return juce::File (__FILE__).getParentDirectory().getSiblingFile ("fixtures").getChildFile (relativePath);
    return {};
}
