#include "Text.h"

#include <cmath>

namespace kw::kit
{
FaceSource& faceSource()
{
    static FaceSource source;
    return source;
}

void setFaceSource (std::function<const char*(const char*, int&)> load, std::string regularFile, std::string strongFile)
{
    auto& source = faceSource();
    source.load = std::move (load);
    source.regularFile = std::move (regularFile);
    source.strongFile = std::move (strongFile);
}

namespace
{
    juce::Typeface::Ptr loadFace (const FaceSource& source, const std::string& fileName)
    {
        int size = 0;
        const auto* bytes = source.load (fileName.c_str(), size);
        if (bytes == nullptr || size <= 0)
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor (bytes, (size_t) size);
    }

    /** One glyph of a line laid out at the origin. */
    struct Slot
    {
        juce::juce_wchar character;
        int glyph;
        float pen, cell;     // where its place on the line starts, and how wide the place is
        float left, advance; // the glyph's own origin and advance
    };

    struct Line
    {
        std::vector<Slot> slots;
        float width = 0.0f; // sum of the advances (or tabular cells), trailing whitespace included
    };

    float digitCell (const juce::Font& f)
    {
        juce::Array<int> glyphs;
        juce::Array<float> xs;
        f.getGlyphPositions ("0123456789", glyphs, xs);
        float widest = 0.0f;
        for (int i = 0; i + 1 < xs.size(); ++i)
            widest = juce::jmax (widest, xs[i + 1] - xs[i]);
        return widest;
    }

    /** JUCE 7 cannot switch the font's tabular figures on, so every digit gets the advance of the
        widest one and sits centred in it: numbers of equal length then have equal widths. */
    Line layLine (const juce::String& s, const juce::Font& f, bool tabular)
    {
        Line line;
        juce::Array<int> glyphs;
        juce::Array<float> xs;
        f.getGlyphPositions (s, glyphs, xs);

        const auto cell = tabular ? digitCell (f) : 0.0f;
        auto chars = s.getCharPointer();
        float pen = 0.0f;

        for (int i = 0; i < glyphs.size() && ! chars.isEmpty(); ++i)
        {
            const auto c = chars.getAndAdvance();
            const auto advance = xs[i + 1] - xs[i];

            if (tabular && c >= '0' && c <= '9')
            {
                line.slots.push_back ({ c, glyphs[i], pen, cell, pen + (cell - advance) * 0.5f, advance });
                pen += cell;
            }
            else
            {
                line.slots.push_back ({ c, glyphs[i], pen, advance, pen, advance });
                pen += advance;
            }
        }

        line.width = pen;
        return line;
    }

    bool isSpace (juce::juce_wchar c) { return juce::CharacterFunctions::isWhitespace (c) || c == 0xa0; }

    /** Where the first count places of the line end. */
    float endOf (const Line& line, size_t count)
    {
        return count == 0 ? 0.0f : line.slots[count - 1].pen + line.slots[count - 1].cell;
    }

    /** Keeps the glyphs that leave room for three dots within maxWidth, then appends the dots. */
    void curtail (Line& line, const juce::Font& f, float maxWidth)
    {
        juce::Array<int> dotGlyphs;
        juce::Array<float> dotXs;
        f.getGlyphPositions ("..", dotGlyphs, dotXs);
        const auto dot = dotXs[1];

        auto keep = line.slots.size();
        while (keep > 0 && endOf (line, keep) + 3.0f * dot > maxWidth)
            --keep;
        while (keep > 0 && isSpace (line.slots[keep - 1].character))
            --keep;

        auto pen = endOf (line, keep);
        line.slots.resize (keep);

        for (int i = 0; i < 3 && pen + dot <= maxWidth; ++i)
        {
            line.slots.push_back ({ '.', dotGlyphs.getFirst(), pen, dot, pen, dot });
            pen += dot;
        }
        line.width = pen;
    }
} // namespace

Faces::Faces()
{
    const auto& source = faceSource();
    if (! source.load)
        return;

    regular = loadFace (source, source.regularFile);
    if (! source.strongFile.empty())
        strong = loadFace (source, source.strongFile);
}

juce::Font font (const TextStyle& style)
{
    const juce::SharedResourcePointer<Faces> faces;
    const auto face = style.strong && faces->strong != nullptr ? faces->strong : faces->regular;

    auto f = face != nullptr ? juce::Font (face) : juce::Font (juce::Font::getDefaultSansSerifFontName(), style.size, juce::Font::plain);
    f.setHeight (style.size);

    if (style.tracking != 0.0f)
        f.setExtraKerningFactor (style.tracking * style.size / juce::jmax (f.getHeight(), 1.0f));

    return f;
}

float measure (const juce::String& s, const TextStyle& style)
{
    if (s.isEmpty())
        return 0.0f;
    return layLine (s, font (style), style.tabular).width;
}

juce::GlyphArrangement arrange (const juce::String& s, float x, float y, const TextStyle& style, Align align, float maxWidth)
{
    juce::GlyphArrangement glyphs;
    if (s.isEmpty())
        return glyphs;

    const auto f = font (style);
    auto line = layLine (s, f, style.tabular);
    if (maxWidth > 0.0f && line.width > maxWidth)
        curtail (line, f, maxWidth);

    const auto w = line.width;
    const auto left = align == Align::left ? x : (align == Align::centre ? x - w * 0.5f : x - w);
    // Whole units keep the text crisp at 100 % and steady while values change.
    const auto dx = std::round (left), dy = std::round (y);

    for (const auto& slot : line.slots)
        glyphs.addGlyph ({ f, slot.character, slot.glyph, dx + slot.left, dy, slot.advance, isSpace (slot.character) });
    return glyphs;
}

void text (juce::Graphics& g, const juce::String& s, float x, float y, juce::Colour colour, const TextStyle& style, Align align, float maxWidth)
{
    if (s.isEmpty())
        return;
    g.setColour (colour);
    arrange (s, x, y, style, align, maxWidth).draw (g, {});
}

juce::String withMinus (juce::String s)
{
    return s.replaceCharacter ('-', (juce::juce_wchar) 0x2212);
}
} // namespace kw::kit
