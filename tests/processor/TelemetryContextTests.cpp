// What usage events say about the host and the machine.
#include "processor/PluginProcessor.h"
#include <kit/telemetry/Context.h>

#include <gtest/gtest.h>

#include <sys/utsname.h>

using namespace kw::kit::telemetry;

// knownHostName turns a host description into a short id. Unknown and empty descriptions both give
// "other". Because the first row that matches wins, a description that could match two rows takes
// the earlier row's id.
TEST (TelemetryContext, KnownHostNamesAndTheRealSystem)
{
    const struct
    {
        const char* description;
        const char* id;
    } cases[] = {
        { "Ableton Live 11", "ableton_live" }, { "Ableton", "ableton_live" }, { "Logic Pro X", "logic_pro" }, { "GarageBand", "garageband" }, { "Steinberg Cubase 13", "cubase" }, { "Nuendo", "nuendo" }, { "Studio One", "studio_one" }, { "REAPER", "reaper" }, { "Bitwig Studio", "bitwig" }, { "Pro Tools", "pro_tools" }, { "FL Studio", "fl_studio" }, { "MOTU Digital Performer", "digital_performer" }, { "Ardour", "ardour" }, { "Reason", "reason" }, { "Final Cut Pro", "final_cut" }, { "JUCE AudioPluginHost", "plugin_host" }, { "KNURL", "standalone" }, { "tidel", "standalone" }, { "Unknown", "other" }, { "", "other" }, { "Reason Live", "ableton_live" }, // the first row that matches wins
    };
    for (const auto& c : cases)
        EXPECT_EQ (knownHostName (c.description), c.id) << c.description;

    utsname name {};
    ASSERT_EQ (uname (&name), 0);
    // The OS text is uname's sysname and release joined by one space. The architecture is uname's
    // machine, except that aarch64 is reported as arm64.
    EXPECT_EQ (osVersionText(), juce::String (name.sysname) + " " + juce::String (name.release));
    const juce::String machine (name.machine);
    EXPECT_EQ (cpuArchitecture(), machine == "aarch64" ? juce::String ("arm64") : machine);
    EXPECT_FALSE (osVersionText().startsWith ("Mac OSX"));

    KnurlProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 256);
    // This processor is not inside any plug-in wrapper, so the format is "Undefined" and the host
    // version is empty. The sample rate and buffer size come from setRateAndBufferSizeDetails.
    const auto c = contextFor (processor, "knurl", "1.1.0");
    EXPECT_EQ (c.product, "knurl");
    EXPECT_EQ (c.productVersion, "1.1.0");
    EXPECT_EQ (c.pluginFormat, "Undefined") << "a processor created outside any plug-in wrapper";
    EXPECT_EQ (c.hostName, knownHostName (juce::PluginHostType().getHostDescription()));
    EXPECT_EQ (c.hostVersion, "");
    EXPECT_EQ (c.osVersion, osVersionText());
    EXPECT_EQ (c.cpuArch, cpuArchitecture());
    EXPECT_EQ (c.sampleRate, 44100.0);
    EXPECT_EQ (c.bufferSize, 256);
}
