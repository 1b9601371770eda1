#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>

namespace kw::kit
{
/** How a piece of single-line text looks. Sizes are in the caller's drawing units. */
struct TextStyle
{
    float size = 12.0f;
    float tracking = 0.0f; // extra space after each character, as a fraction of size
    bool tabular = false;  // figures share one width, so changing numbers do not jitter
    bool strong = false;   // the second installed face, when there is one
};

/** Which point of the text the given x denotes. */
enum class Align
{
    left = 0,
    centre = 1,
    right = 2
};

/** Where the kit's typefaces come from: a loader of font files by name, and the two names. */
struct FaceSource
{
    std::function<const char*(const char* fileName, int& size)> load;
    std::string regularFile;
    std::string strongFile; // empty: no second face
};

/** The source every new Faces object reads; empty until the product installs one. */
FaceSource& faceSource();

/** Replaces the face source. Faces objects that already exist keep their typefaces. */
void setFaceSource (std::function<const char*(const char*, int&)> load, std::string regularFile, std::string strongFile);

/** The loaded typefaces, shared through juce::SharedResourcePointer; either may be null. */
struct Faces
{
    Faces();

    juce::Typeface::Ptr regular, strong;
};

/** The font of a style: the installed face, or the default sans-serif face when none loaded. */
juce::Font font (const TextStyle&);

/** Width of the text on one line in the style, trailing whitespace included; 0 when empty. */
float measure (const juce::String&, const TextStyle&);

/** The glyphs that text() draws: one line at the baseline y, the left end, centre or right end
    at x, shortened with an ellipsis to maxWidth when that is above 0, origin rounded to whole units. */
juce::GlyphArrangement arrange (const juce::String&, float x, float y, const TextStyle&, Align, float maxWidth);

/** Draws one line of text with its baseline at y. A maxWidth of 0 or less means no limit. */
void text (juce::Graphics&, const juce::String&, float x, float y, juce::Colour, const TextStyle&, Align, float maxWidth = 0.0f);

/** The text with every hyphen-minus replaced by the minus sign U+2212. */
juce::String withMinus (juce::String);
} // namespace kw::kit
