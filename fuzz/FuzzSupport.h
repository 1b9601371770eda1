#pragma once

// What the fuzz targets share: a throw-away HOME, and invariant checks that stop the run
// (libFuzzer keeps the input that broke one, like a crash).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace knurl::fuzz
{
/** Points HOME at a fresh temporary folder (removed at a normal exit), so the per-user
    files the product reads and writes are never the real user's. Call before JUCE starts.
    In memory where the system offers it: the store syncs every file it writes to the disk,
    which would otherwise cost more than the rest of a run. */
inline void useTemporaryHome()
{
    std::error_code error;
    const auto base = std::filesystem::is_directory ("/dev/shm", error) ? std::filesystem::path ("/dev/shm")
                                                                        : std::filesystem::temp_directory_path();
    static std::string home = (base / "knurl-fuzz-home-XXXXXX").string();
    if (mkdtemp (home.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::abort();
    }
    setenv ("HOME", home.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME"); // it would move the per-user folder out of HOME
    unsetenv ("XDG_DATA_HOME");
    std::atexit ([] {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    });
}

[[noreturn]] inline void fail (const char* what, const std::string& detail, const char* file, int line)
{
    std::fprintf (stderr, "\n==== invariant broken at %s:%d: %s %s\n", file, line, what, detail.c_str());
    std::abort();
}
} // namespace knurl::fuzz

#define KNURL_FUZZ_CHECK(condition, detail)                                    \
 do                                                                            \
 {                                                                             \
  if (! (condition))                                                           \
   ::knurl::fuzz::fail (#condition, std::string (detail), __FILE__, __LINE__); \
 } while (false)
