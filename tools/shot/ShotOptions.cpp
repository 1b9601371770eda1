/*
 * Turns knurl-shot's arguments into a ShotOptions in one left-to-right pass, stopping at the first
 * bad option with a one-line error; shotUsage is the matching help text. Only the output file is
 * required, and not even that with --help. --set values pile up in order, while any other repeated
 * option keeps its last value.
 */
#include "ShotOptions.h"

#include "../common/CommandLine.h"

std::optional<ShotOptions> parseShotOptions (const juce::StringArray& args, juce::String& error)
{
    ShotOptions options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto value = [&] { return cli::optionValue (args, i, error); };

        if (arg == "-h" || arg == "--help")
            options.help = true;
        else if (arg == "--about")
            options.about = true;
        else if (arg == "--browser")
            options.browser = true;
        else if (arg == "--sheet")
            options.sheet = true;
        else if (arg == "-o")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            // Resolved against the working directory at parse time.
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (arg == "--set")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            const auto parsed = cli::setting (*v, error);
            if (! parsed)
                return std::nullopt;
            options.settings.push_back (*parsed);
        }
        else if (arg == "--preset")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            // The value must be digits only after trimming, with at least one digit. The range is
            // not checked here, so "7", "150" and "1003" all pass, while "-1" and "seven" fail.
            if (! v->trim().containsOnly ("0123456789") || v->trim().isEmpty())
            {
                error = "--preset takes a preset index (0 to 99, or 1000 and up for user presets), not " + v->quoted();
                return std::nullopt;
            }
            options.preset = v->trim().getIntValue();
        }
        else if (arg == "--zoom")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            // Kept as trimmed text, unchecked, for the session's zoom property.
            options.zoom = v->trim();
        }
        else if (arg == "--scale")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            // getFloatValue gives 0 for text that is not a number, which the range refuses. The
            // negated test also refuses NaN, since every comparison with NaN is false.
            options.scale = v->getFloatValue();
            if (! (options.scale >= 0.25f && options.scale <= 8.0f))
            {
                error = "--scale takes a factor from 0.25 to 8, not " + v->quoted();
                return std::nullopt;
            }
        }
        else
        {
            // The argument is quoted so that an empty or spaced argument stays visible in the
            // message.
            error = "unknown option " + arg.quoted();
            return std::nullopt;
        }
    }

    // --help skips the output check so it can be used alone.
    if (! options.help && options.output == juce::File())
    {
        error = "no output file: give -o FILE.png";
        return std::nullopt;
    }
    return options;
}

juce::String shotUsage()
{
    return "knurl-shot: draws the KNURL editor, headless, to a PNG file.\n"
           "\n"
           "usage: knurl-shot -o FILE.png [options]\n"
           "\n"
           "  -o FILE.png        where to write the picture\n"
           "  --set ID=VALUE     sets a parameter first, as knurl-render does (repeatable; see knurl-render --list-params)\n"
           "  --preset INDEX     applies a preset first (0 to 99 factory, 1000 + n user); --set values follow it\n"
           "  --zoom PERCENT     the window's zoom as the session stores it (75 to 200; others are clamped)\n"
           "  --about            opens the About box\n"
           "  --browser          opens the preset screen (on the category of the tab's preset)\n"
           "  --sheet            draws the theme instead: icons, marks, lock and every text style\n"
           "  --scale FACTOR     pixels per window unit (default 1)\n"
           "  -h, --help         this text\n"
           "\n"
           "It runs with a fresh temporary home folder, so the user's presets and settings neither show nor change.\n";
}
