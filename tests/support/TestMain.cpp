// Runs the tests with JUCE initialised and HOME pointed at a fresh temporary
// folder, so nothing a test writes can reach the real user's files, and with
// usage events kept in memory, never sent.
#include <juce_events/juce_events.h>
#include <kit/telemetry/Service.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main (int argc, char** argv)
{
    char home[] = "/tmp/knurl-test-home-XXXXXX";
    if (mkdtemp (home) == nullptr)
        return 1;
    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME"); // it would move the per-user folder out of the temporary HOME
    unsetenv ("XDG_DATA_HOME");

    // Usage events stay in memory, for the tests to read: a test never sends one, whatever the build.
    kw::kit::telemetry::Service::configureShared (kw::kit::telemetry::Endpoint::recorder());

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::filesystem::remove_all (home);
    return result;
}
