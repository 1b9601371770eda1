#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

/** What a command-line tool printed (stdout and stderr together) and how it ended. */
struct ProgramResult
{
    int exitCode;
    juce::String output;
};

/** Runs one of the built tools to the end, as a user would from a shell. */
inline ProgramResult runProgram (const juce::String& path, const juce::StringArray& args)
{
    juce::ChildProcess child;
    juce::StringArray command { path };
    command.addArray (args);
    EXPECT_TRUE (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto text = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), text };
}
