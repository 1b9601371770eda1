/*
 * Builds the telemetry Context for a plugin processor from the product names passed in, the
 * wrapper's format name, a short host id matched from JUCE's host description, an OS text, a CPU
 * architecture, and the processor's current sample rate and block size. On Linux, BSD and macOS,
 * uname supplies the kernel release and the machine name. Other platforms fall back on JUCE's
 * SystemStats and compile-time flags. contextFor never sets hostVersion, so it stays empty.
 */
#include "Context.h"

#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <sys/utsname.h>
#endif

namespace kw::kit::telemetry
{
namespace
{
    // One table row: key is a substring looked for, ignoring case, anywhere in the host
    // description, and id is the short name reported for it.
    struct KnownHost
    {
        const char* key;
        const char* id;
    };

    // First match wins, so the order matters ("Live" before anything that might contain it).
    constexpr KnownHost known[] = {
        { "Live", "ableton_live" },
        { "Ableton", "ableton_live" },
        { "Logic", "logic_pro" },
        { "GarageBand", "garageband" },
        { "Cubase", "cubase" },
        { "Nuendo", "nuendo" },
        { "Studio One", "studio_one" },
        { "Reaper", "reaper" },
        { "Bitwig", "bitwig" },
        { "Pro Tools", "pro_tools" },
        { "FL Studio", "fl_studio" },
        { "Digital Performer", "digital_performer" },
        { "Ardour", "ardour" },
        { "Reason", "reason" },
        { "Final Cut", "final_cut" },
        { "AudioPluginHost", "plugin_host" },
        { "KNURL", "standalone" },
        { "TIDEL", "standalone" },
    };

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // When uname fails, the struct is zeroed again, so callers see empty strings rather than
    // whatever uname left behind.
    utsname systemName()
    {
        utsname name {};
        if (uname (&name) != 0)
            name = {};
        return name;
    }
#endif
} // namespace

// Scans the table in order and returns the id of the first key found in description. For example,
// a description holding "reaper" in lower case matches the "Reaper" row and gives "reaper". An
// empty or unmatched description gives "other".
juce::String knownHostName (const juce::String& description)
{
    for (const auto& host : known)
        if (description.containsIgnoreCase (host.key))
            return host.id;
    return "other";
}

juce::String osVersionText()
{
#if JUCE_LINUX || JUCE_BSD
    const auto name = systemName();
    const juce::String kernel (name.sysname), release (name.release);
    // An empty kernel name means uname failed and the struct was zeroed.
    if (kernel.isEmpty())
        return juce::SystemStats::getOperatingSystemName();
    // The trim drops the trailing space when the release field is empty.
    return (kernel + " " + release).trim();
#else
    // JUCE already gives name and version on macOS ("Mac OSX 14.2") and Windows ("Windows 11").
    return juce::SystemStats::getOperatingSystemName();
#endif
}

juce::String cpuArchitecture()
{
#if JUCE_MAC
    // Apple's own chips name themselves in the vendor string.
    if (juce::SystemStats::getCpuVendor().containsIgnoreCase ("apple"))
        return "arm64";
#endif

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // Two spellings of each common architecture are folded into one id, so a report does not
    // depend on whether the kernel says aarch64 or arm64.
    const juce::String machine (systemName().machine);
    if (machine == "aarch64" || machine == "arm64")
        return "arm64";
    if (machine == "x86_64" || machine == "amd64")
        return "x86_64";
    // Any other machine name is passed through unchanged, e.g. "riscv64".
    if (machine.isNotEmpty())
        return machine;
#endif

#if JUCE_ARM && JUCE_64BIT
    // Compile-time fallback: the architecture the binary was built for, reached on Windows or when
    // uname gave no machine name.
    return "arm64";
#elif JUCE_ARM
    return "arm";
#elif JUCE_64BIT
    return "x86_64";
#else
    return "x86";
#endif
}

Context contextFor (const juce::AudioProcessor& processor, const juce::String& product, const juce::String& productVersion)
{
    Context c;
    c.product = product;
    c.productVersion = productVersion;
    c.pluginFormat = juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType);
    c.hostName = knownHostName (juce::PluginHostType().getHostDescription());
    c.osVersion = osVersionText();
    c.cpuArch = cpuArchitecture();
    // Sample rate and block size are read once, as the processor holds them now. Later changes
    // reach telemetry only if contextFor is called again.
    c.sampleRate = processor.getSampleRate();
    c.bufferSize = processor.getBlockSize();
    return c;
}
} // namespace kw::kit::telemetry
