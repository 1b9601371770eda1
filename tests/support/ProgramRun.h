#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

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

/** Runs a tool with its output discarded and returns its exit code and its peak
    resident memory in bytes. The peak is the kernel's high-water mark of the
    tool's own address space (VmHWM), read while it runs: the child's resource
    usage would also count the test process it was spawned from. */
struct ProgramFootprint
{
    int exitCode;
    long long peakResidentBytes;
};

inline ProgramFootprint runProgramMeasuringMemory (const juce::String& path, const juce::StringArray& args)
{
    std::vector<std::string> words { path.toStdString() };
    for (const auto& a : args)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    EXPECT_EQ (spawned, 0) << path;
    if (spawned != 0)
        return { -1, 0 };

    const std::string status = "/proc/" + std::to_string (pid) + "/status";
    long long peak = 0;
    int result = 0;
    while (waitpid (pid, &result, WNOHANG) == 0)
    {
        // The high-water mark only grows, so the last reading before the exit is the peak but for its last moments.
        std::ifstream in (status);
        for (std::string line; std::getline (in, line);)
            if (line.rfind ("VmHWM:", 0) == 0)
                peak = std::max (peak, std::stoll (line.substr (6)) * 1024);
        juce::Thread::sleep (2);
    }
    return { WIFEXITED (result) ? WEXITSTATUS (result) : -1, peak };
}
