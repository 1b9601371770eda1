/*
 * Finds embedded SVG files by name, parses each once per key and colour, and draws it scaled; two
 * small marks are drawn from plain shapes instead. drawLogo and drawIcon hold a shared Resources
 * for the call and ask recoloured for a drawing. recoloured checks the map keyed by (key, ARGB),
 * and on a miss turns the key into a file name, fetches the bytes through embeddedFile, parses the
 * XML, builds a Drawable and swaps white for the requested colour. Creating Resources also hands
 * embeddedFile to the text kit as the typeface source.
 */
#include "editor/Theme.h"

#include <KnurlBinary.h>
#include <kit/Text.h>

#include <cstring>

namespace knurl::ui
{
namespace
{
    // Negative so it can never clash with an Icon value, which starts at 0.
    constexpr int logoKey = -1;
    // The wordmark is drawn at 12/29 of its file size: scale ≈ 0.414, so the 205-unit width comes
    // out about 84.8.
    constexpr float logoWidth = 205.0f, logoHeight = 29.0f, logoShownHeight = 12.0f;

    const char* fileFor (int key)
    {
        switch (key)
        {
            case logoKey: return "logo_knurl.svg";
            case (int) Icon::channelKick: return "icon_channel_kick.svg";
            case (int) Icon::channelSnare: return "icon_channel_snare.svg";
            case (int) Icon::channelBus: return "icon_channel_bus.svg";
            case (int) Icon::modeClassic: return "icon_mode_classic.svg";
            case (int) Icon::modeNatural: return "icon_mode_natural.svg";
            case (int) Icon::modeSmooth: return "icon_mode_smooth.svg";
            case (int) Icon::presence: return "icon_presence.svg";
            case (int) Icon::softClip: return "icon_soft_clip.svg";
            case (int) Icon::power: return "icon_power.svg";
            case (int) Icon::chevronLeft: return "icon_chevron_left.svg";
            case (int) Icon::chevronRight: return "icon_chevron_right.svg";
            default: return nullptr;
        }
    }

    /** The drawing for a key in a colour, parsed and recoloured on first use; null when it cannot be had.
        It lives as long as the caller holds the resources. */
    juce::Drawable* recoloured (Resources& resources, int key, juce::Colour colour)
    {
        auto& cache = resources.drawables;
        // Each distinct colour gets its own parsed copy, so the map grows by one entry per new key
        // and colour pair used.
        const auto cacheKey = std::make_pair (key, colour.getARGB());

        // A cache hit returns a pointer owned by the map, and std::map keeps it stable while other
        // entries are added.
        if (auto found = cache.find (cacheKey); found != cache.end())
            return found->second.get();

        const auto* fileName = fileFor (key);
        if (fileName == nullptr)
            return nullptr;

        int size = 0;
        const auto* bytes = embeddedFile (fileName, size);
        if (bytes == nullptr)
            return nullptr;

        const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (bytes, size));
        if (xml == nullptr)
            return nullptr;

        auto drawable = juce::Drawable::createFromSVG (*xml);
        if (drawable == nullptr)
            return nullptr;

        // Only parts drawn in exactly white change colour; any other colour in the file is drawn
        // as it is.
        drawable->replaceColour (juce::Colours::white, colour);
        // The drawing is stored before its pointer is returned, so the cache always owns what
        // callers draw.
        return cache.emplace (cacheKey, std::move (drawable)).first->second.get();
    }
} // namespace

Resources::Resources() { installFaces(); }

Resources::~Resources() = default;

const char* embeddedFile (const char* fileName, int& size)
{
    // Cleared first so that every failed lookup leaves size at 0.
    size = 0;
    if (fileName == nullptr)
        return nullptr;

    // Linear search by exact file name over the generated resource list; the first match wins.
    for (int i = 0; i < KnurlBinary::namedResourceListSize; ++i)
        if (std::strcmp (KnurlBinary::originalFilenames[i], fileName) == 0)
            return KnurlBinary::getNamedResource (KnurlBinary::namedResourceList[i], size);

    return nullptr;
}

void installFaces()
{
    // The typeface embedded at build time is Debian's Inter, named after its file.
    kw::kit::setFaceSource (&embeddedFile, "Inter-Regular.otf", "");
}

float drawLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto scale = logoShownHeight / logoHeight;
    // Holding the pointer keeps the cache alive during the draw; if nothing else holds one, a
    // fresh Resources is built here (installing faces again) and is dropped, cache and all, on
    // return.
    const juce::SharedResourcePointer<Resources> resources;
    if (auto* d = recoloured (*resources, logoKey, colour))
        d->draw (g, 1.0f, juce::AffineTransform::scale (scale).translated (area.getX(), area.getY()));
    return logoWidth * scale;
}

void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, juce::Colour colour)
{
    const juce::SharedResourcePointer<Resources> resources;
    // The 24-unit canvas is scaled per axis, so the aspect is not kept: a 16 × 12 area gives 0.667
    // by 0.5.
    if (auto* d = recoloured (*resources, (int) icon, colour))
        d->draw (g, 1.0f,
                 juce::AffineTransform::scale (area.getWidth() / 24.0f, area.getHeight() / 24.0f)
                     .translated (area.getX(), area.getY()));
}

void drawKwMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    constexpr float boxWidth = 106.0f, boxHeight = 44.0f;
    // Top offsets of nine 10 × 24 bars. The lowest top, 20, plus 24 fills the 44-unit box, and the
    // tall bar at x 95 leaves a 5-unit gap after the last short bar, which ends at 90.
    constexpr float tops[] = { 0, 10, 20, 10, 0, 10, 20, 10, 0 };

    // Uniform fit, then centring: a 53 × 44 area gives s = min(0.5, 1) = 0.5, a 53 × 22 mark, and
    // y0 = y + 11.
    const auto s = juce::jmin (area.getWidth() / boxWidth, area.getHeight() / boxHeight);
    const auto x0 = area.getX() + (area.getWidth() - boxWidth * s) * 0.5f;
    const auto y0 = area.getY() + (area.getHeight() - boxHeight * s) * 0.5f;

    g.setColour (juce::Colour (0xFFF4F4F1));
    for (int k = 0; k < 9; ++k)
        g.fillRect (juce::Rectangle<float> (x0 + 10.0f * (float) k * s, y0 + tops[k] * s, 10.0f * s, 24.0f * s));

    g.setColour (juce::Colour (0xFF37E08A));
    g.fillRect (juce::Rectangle<float> (x0 + 95.0f * s, y0, 11.0f * s, 44.0f * s));
}

void drawLock (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto x = area.getX(), y = area.getY();
    g.setColour (colour);
    // The body runs from y + 4.05 down to y + 9.
    g.fillRect (juce::Rectangle<float> (x, y + 4.05f, 7.0f, 4.95f));

    juce::Path shackle;
    // JUCE measures angles clockwise from twelve o'clock, so −π/2 … π/2 sweeps over the top. This
    // gives an upper half-ellipse centred on the body's top edge that rises 3.6 units, to y +
    // 0.45.
    shackle.addCentredArc (x + 3.5f, y + 4.05f, 2.1f, 3.6f, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi, true);
    g.strokePath (shackle, juce::PathStrokeType (1.12f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace knurl::ui
