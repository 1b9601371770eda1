// The embedded files, the drawable cache and the four drawing operations, checked from pixels.
#include "EditorTestSupport.h"

#include <KnurlBinary.h>
#include "editor/Theme.h"
#include <kit/Text.h>

#include <cstring>

using namespace knurl::ui;
using editortest::Canvas;

namespace
{
// Looks a drawing up by its file name through the same lookup the theme uses.
const char* svgText (const char* fileName, int& size) { return embeddedFile (fileName, size); }
} // namespace

TEST (EmbeddedFiles, NamedLookupsAnswerOnlyForKnownNames)
{
    // Size is set to 99 before each lookup so the test can see a failed lookup reset it to 0.
    int size = 99;
    EXPECT_EQ (KnurlBinary::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    size = 99;
    EXPECT_EQ (KnurlBinary::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);
    size = 99;
    // Resource names include the file extension as a suffix, so the bare stem is not found.
    EXPECT_EQ (KnurlBinary::getNamedResource ("logo_knurl", size), nullptr);
    EXPECT_EQ (size, 0);

    const auto* font = KnurlBinary::getNamedResource ("InterRegular_otf", size);
    ASSERT_NE (font, nullptr);
    // Compared against the system's installed copy of the font, which therefore has to exist on
    // the test machine.
    EXPECT_EQ (size, (int) juce::File ("/usr/share/fonts/opentype/inter/Inter-Regular.otf").getSize());
    EXPECT_EQ (std::memcmp (font, "OTTO", 4), 0); // an OpenType font with CFF outlines

    EXPECT_STREQ (KnurlBinary::getNamedResourceOriginalFilename ("logo_knurl_svg"), "logo_knurl.svg");
    EXPECT_STREQ (KnurlBinary::getNamedResourceOriginalFilename ("InterRegular_otf"), "Inter-Regular.otf");
    // The lookup is case sensitive.
    EXPECT_EQ (KnurlBinary::getNamedResourceOriginalFilename ("Logo_knurl_svg"), nullptr);
    EXPECT_EQ (KnurlBinary::getNamedResourceOriginalFilename ("nothing"), nullptr);
}

TEST (EmbeddedFiles, TypefaceFirstThenTheDrawingsInNameOrder)
{
    // One typeface plus the 23 drawings listed below. The loop starts at 2, so index 0 is left out
    // of the ordering. Strict ascending order of entries 1 to 23 also rules out duplicates.
    ASSERT_EQ (KnurlBinary::namedResourceListSize, 24);
    EXPECT_STREQ (KnurlBinary::originalFilenames[0], "Inter-Regular.otf");
    for (int i = 2; i < KnurlBinary::namedResourceListSize; ++i)
        EXPECT_LT (std::strcmp (KnurlBinary::originalFilenames[i - 1], KnurlBinary::originalFilenames[i]), 0) << i;

    int size = 0;
    // Looking up by file name returns the generated array itself, not a copy.
    EXPECT_EQ (embeddedFile ("Inter-Regular.otf", size), KnurlBinary::InterRegular_otf);
    EXPECT_EQ (size, KnurlBinary::InterRegular_otfSize);
    EXPECT_EQ (embeddedFile ("missing.svg", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedFiles, EveryDrawingParsesWithItsViewBox)
{
    struct Case
    {
        const char* file;
        const char* viewBox;
        bool icon;
    };
    const Case cases[] = {
        { "gain_ring_fill_0db.svg", "0 0 100 100", false },
        { "gain_ring_track.svg", "0 0 100 100", false },
        { "icon_channel_bus.svg", "0 0 24 24", true },
        { "icon_channel_kick.svg", "0 0 24 24", true },
        { "icon_channel_snare.svg", "0 0 24 24", true },
        { "icon_chevron_left.svg", "0 0 24 24", true },
        { "icon_chevron_right.svg", "0 0 24 24", true },
        { "icon_mode_classic.svg", "0 0 24 24", true },
        { "icon_mode_natural.svg", "0 0 24 24", true },
        { "icon_mode_smooth.svg", "0 0 24 24", true },
        { "icon_power.svg", "0 0 24 24", true },
        { "icon_presence.svg", "0 0 24 24", true },
        { "icon_soft_clip.svg", "0 0 24 24", true },
        { "knob_arc_full.svg", "0 0 100 100", false },
        { "knob_assembly_bipolar_plus30.svg", "0 0 100 100", false },
        { "knob_assembly_unipolar_66.svg", "0 0 100 100", false },
        { "knob_pointer.svg", "0 0 100 100", false },
        { "knob_track.svg", "0 0 100 100", false },
        { "led_dot.svg", "0 0 6 6", false },
        { "logo_accent_square.svg", "0 0 3 3", false },
        { "logo_knurl.svg", "0 0 205 29", false },
        { "power_dot.svg", "0 0 8 8", false },
        { "tab_underline.svg", "0 0 186 2", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        int size = 0;
        const auto* bytes = svgText (c.file, size);
        ASSERT_NE (bytes, nullptr);
        // The embedded size bounds the text read, so the bytes do not have to end in a terminator.
        const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (bytes, size));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), c.viewBox);
        EXPECT_NE (juce::Drawable::createFromSVG (*xml), nullptr);

        // Icons alone are drawn on a 24-unit grid and recoloured.
        if (c.icon)
        {
            // Recolouring relies on pure white, stroked and round-ended, with nothing filled.
            auto* group = xml->getChildByName ("g");
            ASSERT_NE (group, nullptr);
            EXPECT_EQ (group->getStringAttribute ("stroke"), "#ffffff");
            EXPECT_EQ (group->getStringAttribute ("fill"), "none");
            EXPECT_EQ (group->getStringAttribute ("stroke-linecap"), "round");
            EXPECT_EQ (group->getStringAttribute ("stroke-linejoin"), "round");
        }
    }
}

TEST (Theme, ResourcesInstallTheEmbeddedTypeface)
{
    // Constructing Resources installs the regular face only; strong stays empty, and the face
    // source records which embedded file was used.
    const juce::SharedResourcePointer<Resources> resources;
    const juce::SharedResourcePointer<kw::kit::Faces> faces;
    ASSERT_NE (faces->regular, nullptr);
    EXPECT_EQ (faces->regular->getName(), "Inter");
    EXPECT_EQ (faces->strong, nullptr);
    EXPECT_EQ (kw::kit::faceSource().regularFile, "Inter-Regular.otf");
}

TEST (Theme, DrawableCacheKeepsOneEntryPerDrawingAndColour)
{
    const juce::SharedResourcePointer<Resources> resources;
    // The cache is empty at the start only if this is the sole holder; otherwise an older cache
    // and its entries are still alive.
    ASSERT_EQ (resources.getReferenceCount(), 1) << "another holder keeps an older cache alive";
    ASSERT_TRUE (resources->drawables.empty());

    Canvas canvas (24, 24, 1.0f);
    const juce::Colour white (ShaperColours::white), accent (ShaperColours::accent);

    drawIcon (canvas.g, Icon::power, { 0, 0, 24, 24 }, white);
    drawIcon (canvas.g, Icon::power, { 0, 0, 24, 24 }, accent);
    EXPECT_EQ (resources->drawables.size(), 2u);
    // The cache is keyed by drawing index and ARGB colour, so one icon in two colours takes two
    // entries.
    auto* first = resources->drawables.at ({ (int) Icon::power, white.getARGB() }).get();

    drawIcon (canvas.g, Icon::power, { 0, 0, 24, 24 }, white);
    EXPECT_EQ (resources->drawables.size(), 2u);
    // Drawing again in a colour already cached reuses the same drawable, not a new one.
    EXPECT_EQ (resources->drawables.at ({ (int) Icon::power, white.getARGB() }).get(), first);

    drawLogo (canvas.g, { 0, 0, 0, 0 }, white);
    EXPECT_EQ (resources->drawables.size(), 3u);
    // The logo is stored under index −1, and even a zero-sized area fills its entry.
    EXPECT_EQ (resources->drawables.count ({ -1, white.getARGB() }), 1u);
}

TEST (Theme, IconsFillTheirAreaAndTakeTheColour)
{
    // Eleven icons at a 32-unit pitch, drawn at four pixels per unit; the loop casts 0 to 10 to
    // Icon.
    Canvas sheet (11 * 32, 32, 4.0f);
    Canvas square (24, 24, 4.0f), squashed (24, 24, 4.0f);

    for (int i = 0; i < 11; ++i)
        drawIcon (sheet.g, (Icon) i, { 4.0f + 32.0f * (float) i, 4.0f, 24.0f, 24.0f }, juce::Colour (ShaperColours::accent));
    editortest::keep (sheet.image, "icons.png");

    // The left chevron runs from (15, 5) through (8, 12) to (15, 19), stroked 2.6 wide.
    drawIcon (square.g, Icon::chevronLeft, { 0, 0, 24, 24 }, juce::Colour (ShaperColours::white));
    const auto full = square.ink();
    // Each ink edge is the path's extreme extended by half the 2.6 stroke, 1.3.
    EXPECT_NEAR (full.getX(), 8.0f - 1.3f, 0.5f);
    EXPECT_NEAR (full.getRight(), 15.0f + 1.3f, 0.5f);
    EXPECT_NEAR (full.getY(), 5.0f - 1.3f, 0.5f);
    EXPECT_NEAR (full.getBottom(), 19.0f + 1.3f, 0.5f);

    // A 24 × 12 area: full width, half height.
    drawIcon (squashed.g, Icon::chevronLeft, { 0, 0, 24, 12 }, juce::Colour (ShaperColours::white));
    const auto half = squashed.ink();
    EXPECT_NEAR (half.getX(), full.getX(), 0.3f);
    EXPECT_NEAR (half.getWidth(), full.getWidth(), 0.5f);
    // Squashing scales each axis on its own: x is unchanged while y halves, so the top at 3.7
    // moves to about 1.85.
    EXPECT_NEAR (half.getY(), full.getY() / 2.0f, 0.3f);
    EXPECT_NEAR (half.getHeight(), full.getHeight() / 2.0f, 0.3f);

    // Recoloured: the stroke's solid middle is the requested colour.
    Canvas coloured (24, 24, 4.0f);
    drawIcon (coloured.g, Icon::chevronLeft, { 0, 0, 24, 24 }, juce::Colour (ShaperColours::chanSnare));
    // Design point (8, 12), the chevron's tip, lands at pixel (32, 48) at 4× and must be exactly
    // the requested colour, not a blend.
    EXPECT_EQ (coloured.image.getPixelAt (8 * 4, 12 * 4).getARGB(), ShaperColours::chanSnare);
}

TEST (Theme, WordmarkIsTwelveUnitsHighAtTheAreasCorner)
{
    Canvas canvas (120, 40, 4.0f);
    // A zero-sized area only anchors the top-left corner. Scaled to 12 units high, the 205 × 29
    // view box is 205 × 12 / 29 = 84.8276 wide, which is the width returned.
    const auto width = drawLogo (canvas.g, { 10.0f, 20.0f, 0.0f, 0.0f }, juce::Colour (ShaperColours::white));
    editortest::keep (canvas.image, "wordmark.png");

    EXPECT_NEAR (width, 84.827583f, 1e-4f);
    const auto ink = canvas.ink (127);
    EXPECT_NEAR (ink.getX(), 10.0f, 0.25f);
    EXPECT_NEAR (ink.getY(), 20.0f, 0.25f);
    EXPECT_NEAR (ink.getRight(), 10.0f + 84.827583f, 0.25f);
    // Twelve units high: from 20 down to 32.
    EXPECT_NEAR (ink.getBottom(), 32.0f, 0.25f);
}

TEST (Theme, LockBodyAndShackle)
{
    // Eight pixels per unit for finer edges. The lock keeps its own size, 7 units wide, at the
    // corner of the much larger 50-unit area.
    Canvas canvas (30, 30, 8.0f);
    drawLock (canvas.g, { 10.0f, 10.0f, 50.0f, 50.0f }, juce::Colour (ShaperColours::textMuted));
    editortest::keep (canvas.image, "lock.png");

    const auto ink = canvas.ink (127);
    EXPECT_NEAR (ink.getX(), 10.0f, 0.15f);
    EXPECT_NEAR (ink.getRight(), 17.0f, 0.15f);
    // The body reaches 19, that is 10 + 4.05 + 4.95.
    EXPECT_NEAR (ink.getBottom(), 10.0f + 4.05f + 4.95f, 0.15f);
    EXPECT_NEAR (ink.getY(), 10.0f + 4.05f - 3.6f - 0.56f, 0.15f); // the shackle's top, half a stroke above its centre line

    // Converts design units to pixels at the 8× scale.
    auto at = [&] (float x, float y) { return canvas.image.getPixelAt ((int) (x * 8.0f), (int) (y * 8.0f)).getARGB(); };
    EXPECT_EQ (at (13.5f, 16.5f), ShaperColours::textMuted);               // body
    // An alpha of 0 shows the arch is left open.
    EXPECT_EQ (at (13.5f, 11.2f) >> 24, 0u);                               // inside the shackle's arch
    EXPECT_EQ (at (10.0f + 3.5f - 2.1f, 13.0f), ShaperColours::textMuted); // left leg of the shackle
}

TEST (Theme, BarMarkIsCentredAtItsLargestScale)
{
    Canvas canvas (212, 44, 1.0f);
    // The mark's 106 × 44 box fits the full height at scale 1 and sits at (212 − 106) / 2 = 53.
    drawKwMark (canvas.g, { 0.0f, 0.0f, 212.0f, 44.0f });
    editortest::keep (canvas.image, "bar-mark.png");

    EXPECT_EQ (canvas.ink(), juce::Rectangle<float> (53.0f, 0.0f, 106.0f, 44.0f));

    auto at = [&] (int x, int y) { return canvas.image.getPixelAt (x, y).getARGB(); };
    const juce::uint32 bar = 0xFFF4F4F1, green = 0xFF37E08A;
    // Nine bars at a 10-unit pitch, sampled at their middles. Each is 24 units tall from its top,
    // so tops + 23 is its last painted row and tops + 24 the first empty one.
    const int tops[] = { 0, 10, 20, 10, 0, 10, 20, 10, 0 };
    for (int k = 0; k < 9; ++k)
    {
        const auto x = 53 + 10 * k + 5;
        EXPECT_EQ (at (x, tops[k]), bar) << k;
        EXPECT_EQ (at (x, tops[k] + 23), bar) << k;
        if (tops[k] > 0)
        {
            EXPECT_EQ (at (x, tops[k] - 1) >> 24, 0u) << k;
        }
        if (tops[k] + 24 < 44)
        {
            EXPECT_EQ (at (x, tops[k] + 24) >> 24, 0u) << k;
        }
    }
    // Past the ninth bar, which ends at 143, green runs from the top row to the bottom row.
    EXPECT_EQ (at (53 + 95, 0), green);
    EXPECT_EQ (at (53 + 105, 43), green);

    // In the About box's 39 × 16 area the height decides: s = 16 / 44.
    Canvas small (39, 16, 1.0f);
    drawKwMark (small.g, { 0.0f, 0.0f, 39.0f, 16.0f });
    const auto ink = small.ink (0);
    // 106 × 16 / 44 ≈ 38.5 fits within 39, centred on 19.5.
    EXPECT_NEAR (ink.getWidth(), 106.0f * 16.0f / 44.0f, 1.0f);
    EXPECT_NEAR (ink.getCentreX(), 19.5f, 0.5f);
}
