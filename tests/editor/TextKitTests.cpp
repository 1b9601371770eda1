// Text styles: fonts, measuring, alignment, ellipsis, tabular figures and minus signs.
#include "EditorTestSupport.h"

#include "editor/Theme.h"
#include "editor/Type.h"
#include <kit/Text.h>

#include <cmath>

using kw::kit::Align;
using kw::kit::TextStyle;

namespace
{
/** The product's typeface installed, held for the test. */
struct TextKit : ::testing::Test
{
    // Holding both shared objects for the test keeps the product typeface installed in the shared
    // faces while the styles are measured.
    juce::SharedResourcePointer<knurl::ui::Resources> resources;
    juce::SharedResourcePointer<kw::kit::Faces> faces;
};

// Rebuilds the string actually laid out, so a shortened arrangement can be compared with its
// source text, ellipsis included.
juce::String glyphText (const juce::GlyphArrangement& glyphs)
{
    juce::String s;
    for (const auto& g : glyphs)
        s << juce::String::charToString (g.getCharacter());
    return s;
}
} // namespace

TEST_F (TextKit, EmptyTextMeasuresNothingAndDrawsNothing)
{
    // Both an empty measurement and an empty arrangement are exact zeroes, not a small width from
    // spacing.
    EXPECT_EQ (kw::kit::measure ({}, knurl::ui::type::knobValue), 0.0f);
    EXPECT_EQ (kw::kit::arrange ({}, 10, 10, knurl::ui::type::knobValue, Align::left, 0).getNumGlyphs(), 0);

    editortest::Canvas canvas (50, 20, 1.0f);
    kw::kit::text (canvas.g, {}, 10, 15, juce::Colours::white, knurl::ui::type::knobValue, Align::left);
    // An empty ink rectangle means not a single pixel on the canvas was touched.
    EXPECT_TRUE (canvas.ink (0).isEmpty());
}

TEST_F (TextKit, AlignmentPlacesTheRoundedLeftEndAndBaseline)
{
    const juce::String s ("Sustain");
    const auto& style = knurl::ui::type::knobName;
    const auto w = kw::kit::measure (s, style);
    ASSERT_GT (w, 20.0f);

    struct Case
    {
        Align align;
        float x, y, left, baseline;
    };
    // Position and baseline are rounded to whole units: x 100.4 becomes 100 and 100.5 becomes 101,
    // y 50.5 becomes 51 and 50.49 becomes 50. Centre and right alignment round the computed left
    // end, so y −0.5 goes to −1.
    const Case cases[] = {
        { Align::left, 100.4f, 50.5f, 100.0f, 51.0f },
        { Align::left, 100.5f, 50.49f, 101.0f, 50.0f },
        { Align::centre, 100.0f, 18.0f, std::round (100.0f - w / 2.0f), 18.0f },
        { Align::right, 100.0f, -0.5f, std::round (100.0f - w), -1.0f }, // halves away from zero
    };
    for (const auto& c : cases)
    {
        auto glyphs = kw::kit::arrange (s, c.x, c.y, style, c.align, 0);
        // With a limit of 0 nothing is shortened, so there is exactly one glyph per character.
        ASSERT_EQ (glyphs.getNumGlyphs(), s.length());
        EXPECT_EQ (glyphs.getGlyph (0).getLeft(), c.left) << (int) c.align;
        EXPECT_EQ (glyphs.getGlyph (0).getBaselineY(), c.baseline) << (int) c.align;
        // Rounding moves the whole line; its width stays the measured width.
        EXPECT_NEAR (glyphs.getBoundingBox (0, -1, true).getWidth(), w, 1e-3f);
    }
}

TEST_F (TextKit, RightAlignedTextEndsAtXWithinRounding)
{
    // A string 30.4 units wide, right-aligned at 100, starts at 70: the left end is rounded.
    for (const auto* s : { "12.5 dB", "ABC", "Mojo", "-0.1", "KICK" })
    {
        auto glyphs = kw::kit::arrange (s, 100.0f, 20.0f, knurl::ui::type::tab, Align::right, 0);
        const auto w = kw::kit::measure (s, knurl::ui::type::tab);
        // Only the left end is rounded, so the right end may miss x by at most half a unit.
        EXPECT_EQ (glyphs.getGlyph (0).getLeft(), std::round (100.0f - w)) << s;
        EXPECT_LE (std::abs (glyphs.getBoundingBox (0, -1, true).getRight() - 100.0f), 0.5f) << s;
    }
}

TEST_F (TextKit, TooLongTextEndsInAnEllipsisThatFits)
{
    const juce::String s ("Crushed Room Snare Deluxe");
    const auto& style = knurl::ui::type::rowName;
    // Wider than 55 units, so the 40-unit limit below has to shorten it.
    ASSERT_GT (kw::kit::measure (s, style), 55.0f);

    const auto left = kw::kit::arrange (s, 10.0f, 20.0f, style, Align::left, 40.0f);
    const auto shown = glyphText (left);
    EXPECT_TRUE (shown.endsWith ("...")) << shown;
    // What precedes the ellipsis, with trailing spaces dropped, must be a prefix of the original
    // text.
    EXPECT_TRUE (s.startsWith (shown.dropLastCharacters (3).trimEnd())) << shown;
    EXPECT_LE (left.getBoundingBox (0, -1, true).getWidth(), 40.0f);
    // The upper bound checks the limit is kept; the lower bound checks the text was not cut much
    // further than needed.
    EXPECT_GT (left.getBoundingBox (0, -1, true).getWidth(), 30.0f);

    // Centred, the shortened text is what is centred.
    const auto centred = kw::kit::arrange (s, 200.0f, 20.0f, style, Align::centre, 40.0f);
    // Centring works on the shortened text, so it is cut the same way as the left-aligned one.
    EXPECT_EQ (glyphText (centred), shown);
    EXPECT_LE (std::abs (centred.getBoundingBox (0, -1, true).getCentreX() - 200.0f), 0.5f);

    // No limit, or a limit the text fits in, never shortens.
    EXPECT_EQ (glyphText (kw::kit::arrange (s, 0, 20, style, Align::left, 0)), s);
    // A negative limit acts like no limit, and a limit exactly equal to the measured width still
    // fits.
    EXPECT_EQ (glyphText (kw::kit::arrange (s, 0, 20, style, Align::left, -5)), s);
    EXPECT_EQ (glyphText (kw::kit::arrange (s, 0, 20, style, Align::left, kw::kit::measure (s, style))), s);
}

TEST_F (TextKit, TrackingAddsSpaceAfterEachCharacter)
{
    // A style of the same 12-unit size with no tracking and neither flag set, to isolate what
    // tracking adds.
    const TextStyle plain { 12.0f, 0.0f, false, false };
    for (const auto* s : { "K", "KICK", "SNARE" })
    {
        const auto n = (float) juce::String (s).length();
        // 1.32 is the tab style's extra kerning factor, 0.11, times 12. It is added after every
        // character including the last: "KICK" grows by 4 × 1.32 = 5.28.
        EXPECT_NEAR (kw::kit::measure (s, knurl::ui::type::tab) - kw::kit::measure (s, plain), 1.32f * n, 1e-3f) << s;
    }
}

TEST_F (TextKit, TabularFiguresShareOneWidth)
{
    // Inter's own figures are proportional: a one is narrower than an eight.
    EXPECT_LT (kw::kit::measure ("111", knurl::ui::type::small), kw::kit::measure ("888", knurl::ui::type::small));

    // In each numeric style, strings made of different digits have to measure the same as "+0.0".
    for (const auto* style : { &knurl::ui::type::knobValue, &knurl::ui::type::smallNum, &knurl::ui::type::gainValue })
    {
        const auto reference = kw::kit::measure ("+0.0", *style);
        for (const auto* s : { "+1.1", "+8.8", "+4.7", "+9.0" })
            EXPECT_NEAR (kw::kit::measure (s, *style), reference, 1e-3f) << s << " at " << style->size;
    }

    // Each digit sits in the middle of its place.
    auto glyphs = kw::kit::arrange ("18", 0, 20, knurl::ui::type::knobValue, Align::left, 0);
    // The width of one digit is the width of one place.
    const auto cell = kw::kit::measure ("8", knurl::ui::type::knobValue);
    EXPECT_NEAR (glyphs.getGlyph (0).getBounds().getCentreX(), 0.5f * cell, 1e-3f);
    // The first digit's centre sits at half a place and the second's at one and a half, so a
    // narrow one is centred, not pushed left.
    EXPECT_NEAR (glyphs.getGlyph (1).getBounds().getCentreX(), 1.5f * cell, 1e-3f);
}

TEST_F (TextKit, FontUsesTheInstalledFaceAtTheStyleSize)
{
    // knobValue is 16 units high with no extra kerning; tab carries 0.11.
    const auto f = kw::kit::font (knurl::ui::type::knobValue);
    EXPECT_EQ (f.getTypefaceName(), "Inter");
    EXPECT_FLOAT_EQ (f.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (kw::kit::font (knurl::ui::type::tab).getExtraKerningFactor(), 0.11f);

    // No style sets strong, and with no second face it falls back to the regular one.
    EXPECT_EQ (kw::kit::font ({ 10.0f, 0.0f, false, true }).getTypefaceName(), "Inter");
}

TEST (TextKitFallback, WithoutAFaceSourceTheDefaultSansSerifFaceServes)
{
    {
        // An empty face source. The reference count of 1 proves these Faces were built just now
        // under it; any other holder would keep the product face.
        kw::kit::setFaceSource ({}, {}, {});
        const juce::SharedResourcePointer<kw::kit::Faces> faces;
        ASSERT_EQ (faces.getReferenceCount(), 1) << "an older Faces with the product face is still held";
        EXPECT_EQ (faces->regular, nullptr);

        const auto f = kw::kit::font (knurl::ui::type::knobValue);
        // The fallback still honours the style's size and still measures text.
        EXPECT_EQ (f.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (f.getHeight(), 16.0f);
        EXPECT_GT (kw::kit::measure ("12.5", knurl::ui::type::knobValue), 0.0f);
    }
    {
        // A loader that finds nothing leaves the face empty too.
        kw::kit::setFaceSource ([] (const char*, int& size) -> const char* { size = 0; return nullptr; }, "Missing.otf", "");
        const juce::SharedResourcePointer<kw::kit::Faces> faces;
        EXPECT_EQ (faces->regular, nullptr);
    }
    // Puts the product face back, since the face source is set for the whole process and later
    // tests expect it.
    knurl::ui::installFaces();
}

TEST (TextKitMinus, HyphenMinusBecomesTheMinusSign)
{
    // U+2212, the typographic minus sign.
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    struct Case
    {
        juce::String in, out;
    };
    // Every hyphen becomes a minus, including one between numbers; text with a plus sign or no
    // hyphen passes unchanged, and empty stays empty.
    const Case cases[] = {
        { "-12.5 dB", minus + "12.5 dB" },
        { "-3-4", minus + "3" + minus + "4" },
        { "+3.5", "+3.5" },
        { "12 k", "12 k" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kw::kit::withMinus (c.in), c.out) << c.in;
}
