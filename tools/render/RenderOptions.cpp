#include "RenderOptions.h"

namespace
{
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

juce::String renderUsage()
{
    return "usage: knurl-render (-i IN | --demo) -o OUT [--set ID=VALUE]... [--bits 16|24|32] [--block N]\n"
           "                    [--sidechain FILE] [--plot FILE.png] [--raw] [--quiet]\n"
           "       knurl-render --list-params\n"
           "Runs KNURL over an audio file (WAV, AIFF or FLAC) and writes a WAV file.\n"
           "  --demo          a built-in four-second drum pattern at 48 kHz as the input\n"
           "  --set ID=VALUE  a parameter in its own units; a choice by index or name, a switch as 0/1/on/off\n"
           "  --bits          16 or 24-bit integer, or 32-bit float (default)\n"
           "  --block         host block size in samples (default 512)\n"
           "  --sidechain     feeds the sidechain input (same sample rate, any length)\n"
           "  --plot          also draws the input, the output and the gain applied over time as a PNG\n"
           "  --raw           keep the plug-in's latency at the start instead of compensating it\n"
           "  --quiet         no progress bar\n";
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto value = [&] () -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };

        if (arg == "-h" || arg == "--help")
            options.help = true;
        else if (arg == "--list-params")
            options.listParams = true;
        else if (arg == "--demo")
            options.demo = true;
        else if (arg == "--raw")
            options.raw = true;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg == "-i" || arg == "-o" || arg == "--sidechain" || arg == "--plot")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            auto& file = arg == "-i" ? options.input : arg == "-o" ? options.output : arg == "--plot" ? options.plot : options.sidechain;
            file = fileArgument (*v);
        }
        else if (arg == "--set")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            if (! v->containsChar ('=') || v->upToFirstOccurrenceOf ("=", false, false).isEmpty())
            {
                error = "--set " + *v + ": expected ID=VALUE";
                return std::nullopt;
            }
            options.settings.emplace_back (v->upToFirstOccurrenceOf ("=", false, false).trim(),
                                           v->fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--bits")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            if (*v != "16" && *v != "24" && *v != "32")
            {
                error = "--bits " + *v + ": expected 16, 24 or 32";
                return std::nullopt;
            }
            options.bits = v->getIntValue();
        }
        else if (arg == "--block")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            if (! v->containsOnly ("0123456789") || v->getIntValue() < 1 || v->getIntValue() > 65536)
            {
                error = "--block " + *v + ": expected a whole number from 1 to 65536";
                return std::nullopt;
            }
            options.blockSize = v->getIntValue();
        }
        else
        {
            error = "unknown argument " + arg;
            return std::nullopt;
        }
    }

    if (! options.help && ! options.listParams)
    {
        if (options.input == juce::File() && ! options.demo)
            error = "-i IN or --demo is required";
        else if (options.input != juce::File() && options.demo)
            error = "-i and --demo exclude each other";
        else if (options.output == juce::File())
            error = "-o OUT is required";
        if (error.isNotEmpty())
            return std::nullopt;
    }
    return options;
}
