#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

/** Helpers for the editor tests: pictures from pixels, and a folder to keep them in for a person. */
namespace editortest
{
/** The folder the editor tests leave their pictures in. */
inline juce::File shotsFolder()
{
    const juce::File folder (KNURL_EDITOR_SHOTS);
    folder.createDirectory();
    return folder;
}

inline void keep (const juce::Image& image, const juce::String& name)
{
    const auto file = shotsFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A transparent image of w × h design units at the given pixels per unit, and its context. */
struct Canvas
{
    Canvas (int w, int h, float pixelsPerUnit)
        : image (juce::Image::ARGB, juce::roundToInt ((float) w * pixelsPerUnit), juce::roundToInt ((float) h * pixelsPerUnit), true),
          g (image), scale (pixelsPerUnit)
    {
        g.addTransform (juce::AffineTransform::scale (pixelsPerUnit));
    }

    /** The smallest rectangle, in design units, holding every pixel with alpha above the threshold. */
    juce::Rectangle<float> ink (int alphaThreshold = 40) const
    {
        int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > alphaThreshold)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        if (right < 0)
            return {};
        return juce::Rectangle<float> ((float) left, (float) top, (float) (right + 1 - left), (float) (bottom + 1 - top)) / scale;
    }

    juce::Image image;
    juce::Graphics g;
    float scale;
};

/** The ARGB value of a pixel, opaque images only. */
inline juce::uint32 argb (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

inline juce::String hex (juce::uint32 v) { return juce::String::toHexString ((juce::int64) v); }
/** Pixels of exactly that colour inside a rectangle of design units, in an image drawn at 2 pixels per unit. */
inline int countColour (const juce::Image& image, juce::Rectangle<float> area, juce::uint32 colour)
{
    int n = 0;
    const auto r = (area * 2.0f).getSmallestIntegerContainer();
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            n += image.getPixelAt (x, y).getARGB() == colour ? 1 : 0;
    return n;
}
} // namespace editortest
