/*
 * Turns knurl-render's argument list into a RenderOptions, or into nothing plus a one-line error.
 * parseRenderOptions walks the arguments once, left to right, and stops at the first bad one. A
 * repeated single-valued option keeps its last value, while --set values pile up in order. Only
 * after the loop does it check how the options combine: the input against the clip, the clip-only
 * timing options, and the output file. Those checks are skipped when help or a list mode was asked
 * for, and renderUsage is the matching help text.
 */
#include "RenderOptions.h"

#include "../common/CommandLine.h"

#include "ClipInput.h"

namespace
{
// Relative paths are resolved against the working directory at parse time, not when the file is
// later opened.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Accepts digits with at most one point and at least one digit. "48000", "1.5" and ".5" pass,
// while "", ".", "1.2.3", "-1" and "1e3" fail, so no sign or exponent ever reaches getDoubleValue.
bool isDecimal (const juce::String& text)
{
    return text.containsOnly ("0123456789.") && text.containsAnyOf ("0123456789") && text.indexOfChar ('.') == text.lastIndexOfChar ('.');
}
} // namespace

juce::String renderUsage()
{
    return "usage: knurl-render (-i IN | --clip NAME|INDEX [--seconds S] [--rate R]) -o OUT [--set ID=VALUE]...\n"
           "                    [--bits 16|24|32] [--block N] [--sidechain FILE] [--plot FILE.png] [--raw] [--quiet]\n"
           "                    [--baseline]\n"
           "       knurl-render --list-params | --list-clips | --list-presets\n"
           "Runs KNURL over an audio file (WAV, AIFF or FLAC), or one of its audition clips, and writes a WAV file.\n"
           "  --clip          a built-in drum clip as the input, looped as an audition plays it (see --list-clips)\n"
           "  --seconds       length of the looped clip (default one loop)\n"
           "  --rate          sample rate of the clip, 8000 to 384000 (default 48000)\n"
           "  --set ID=VALUE  a parameter in its own units; a choice by index or name, a switch as 0/1/on/off\n"
           "  --bits          16 or 24-bit integer, or 32-bit float (default)\n"
           "  --block         host block size in samples (default 512)\n"
           "  --sidechain     feeds the sidechain input (same sample rate, any length)\n"
           "  --preset NAME   starts from a factory or user preset (else the sound of a new instance)\n"
           "  --state-in F    starts from a host state saved by KNURL; --state-out F saves the state\n"
           "  --plot          also draws the input, the output and the gain applied over time as a PNG\n"
           "  --raw           keep the plug-in's latency at the start instead of compensating it\n"
           "  --quiet         no progress bar\n"
           "  --baseline      render with the baseline build of the hot loops, to check that every\n"
           "                  processor renders the same\n";
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    // These record whether --seconds or --rate appeared at all, because their fields start at
    // defaults that cannot tell a given value from none.
    bool secondsGiven = false, rateGiven = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Wraps cli::optionValue with this loop's index taken by reference. When it yields
        // nothing, the branch returns at once and error keeps whatever the helper set.
        auto value = [&] { return cli::optionValue (args, i, error); };

        if (arg == "-h" || arg == "--help")
            options.help = true;
        else if (arg == "--list-params")
            options.listParams = true;
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--preset")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            options.preset = *v;
        }
        else if (arg == "--list-clips")
            options.listClips = true;
        else if (arg == "--clip")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            options.clip = findClip (*v);
            if (options.clip < 0)
            {
                error = "--clip " + *v + ": no such clip (see --list-clips)";
                return std::nullopt;
            }
        }
        else if (arg == "--seconds" || arg == "--rate")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            // Malformed text becomes -1, which both range checks reject, so one message covers bad
            // text and a bad range. "--rate 44k" and "--rate 4000" both fail here.
            const double x = isDecimal (*v) ? v->getDoubleValue() : -1.0;
            if (arg == "--seconds" && (x <= 0.0 || x > 3600.0))
                error = "--seconds " + *v + ": expected a number of seconds above 0, at most 3600";
            else if (arg == "--rate" && (x < 8000.0 || x > 384000.0))
                error = "--rate " + *v + ": expected a sample rate from 8000 to 384000";
            if (error.isNotEmpty())
                return std::nullopt;
            (arg == "--seconds" ? options.seconds : options.rate) = x;
            (arg == "--seconds" ? secondsGiven : rateGiven) = true;
        }
        else if (arg == "--raw")
            options.raw = true;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg == "--baseline")
            options.baseline = true;
        else if (arg == "-i" || arg == "-o" || arg == "--sidechain" || arg == "--plot" || arg == "--state-in" || arg == "--state-out")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            // Every branch of the conditional is a juce::File member, so file binds to the chosen
            // field; --sidechain is the only option left for the last branch.
            auto& file = arg == "-i" ? options.input : arg == "-o"        ? options.output
                                                   : arg == "--plot"      ? options.plot
                                                   : arg == "--state-in"  ? options.stateIn
                                                   : arg == "--state-out" ? options.stateOut
                                                                          : options.sidechain;
            file = fileArgument (*v);
        }
        else if (arg == "--set")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            const auto parsed = cli::setting (*v, error);
            if (! parsed)
                return std::nullopt;
            // Settings stay as text in command-line order and are resolved against the processor
            // only in main. An unknown parameter id therefore passes the parser.
            options.settings.push_back (*parsed);
        }
        else if (arg == "--bits")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            // Compared as exact text, so "024" and "16.0" are refused even though they would parse
            // to a valid width.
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
            // An empty value passes containsOnly but parses to 0 and fails the lower bound. "512"
            // passes; "0" and "-512" do not.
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

    // Help and the list modes never open input or output, so these checks apply only to a real
    // render.
    if (! options.help && ! options.listParams && ! options.listClips && ! options.listPresets)
    {
        const bool clip = options.clip >= 0;
        // Only the first failing check reports. With -i, --seconds and --rate all given, the
        // message names --seconds.
        if (options.input == juce::File() && ! clip)
            error = "-i IN or --clip NAME|INDEX is required";
        else if (options.input != juce::File() && clip)
            error = "-i and --clip exclude each other";
        else if (! clip && (secondsGiven || rateGiven))
            error = juce::String (secondsGiven ? "--seconds" : "--rate") + " applies to --clip only";
        else if (options.output == juce::File())
            error = "-o OUT is required";
        if (error.isNotEmpty())
            return std::nullopt;
    }
    return options;
}
