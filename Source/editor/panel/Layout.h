#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <iterator>

/**
    Where things are on the 560 × 475 design canvas: the named rectangles that painting fills and
    the hot zones that the pointer finds. Painting, the hit test and the preset screen all read
    them from here, so a rectangle is typed once.
*/
namespace knurl::ui
{
/** A rectangle in design units. As a zone its left and top edges belong to it, its right and
    bottom edges do not. */
struct Area
{
    float x, y, w, h;

    constexpr float right() const noexcept { return x + w; }
    constexpr float bottom() const noexcept { return y + h; }
    constexpr Area grownBy (float dx, float dy) const noexcept { return { x - dx, y - dy, w + 2.0f * dx, h + 2.0f * dy }; }
    /** A box of the given size in the middle of this one. */
    constexpr Area centred (float width, float height) const noexcept
    {
        return { x + (w - width) / 2.0f, y + (h - height) / 2.0f, width, height };
    }
    bool contains (juce::Point<float> p) const noexcept { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    juce::Rectangle<float> rect() const noexcept { return { x, y, w, h }; }
};

namespace layout
{
    inline constexpr float width = 560.0f, height = 475.0f;

    inline constexpr Area header { 0, 0, width, 28 };
    inline constexpr Area bypassLight { 10, 10, 8, 8 };
    inline constexpr Area tabs[3] = { { 0, 29, 186, 32 }, { 187, 29, 186, 32 }, { 374, 29, 186, 32 } };
    /** The detection strip; the preset screen's strip covers it. */
    inline constexpr Area strip { 0, 62, width, 19 };
    inline constexpr Area scope { 0, 82, width, 172 };
    inline constexpr Area characters[3] = { { 0, 255, 142.3f, 28 }, { 143.3f, 255, 142.3f, 28 }, { 286.7f, 255, 142.3f, 28 } };
    inline constexpr Area air { 430, 255, 130, 26 };
    inline constexpr Area knobs[3] = { { 0, 284, 186, 142 }, { 187, 284, 186, 142 }, { 374, 284, 186, 142 } };
    inline constexpr Area gain { 0, 427, 187, 48 };
    inline constexpr Area mix { 188, 427, 112, 48 };
    inline constexpr Area softClip { 301, 427, 126, 48 };
    inline constexpr Area bypass { 428, 427, 132, 48 };
    /** What the preset screen covers while it is open: the strip down to the top of the bottom
        row. The header, the tabs and the bottom row stay visible and active. */
    inline constexpr Area presetScreen { 0, strip.y, width, 364 };
} // namespace layout

/** Knob centre x of Attack, Sustain and Mojo (93, 280, 467): the middle of their panels. */
inline constexpr float kKnobCentres[3] = { layout::knobs[0].x + layout::knobs[0].w / 2.0f,
                                           layout::knobs[1].x + layout::knobs[1].w / 2.0f,
                                           layout::knobs[2].x + layout::knobs[2].w / 2.0f };
/** Where the maker's mark sits in the header. */
inline constexpr Area kMarkArea { 511, 6, 39, 16 };

/** The zones of the panel and of the preset screen's strip; none is "no zone". Face::Hot. */
enum class Hot
{
    none = -1,
    bypassDot = 0,
    presetPrev,
    presetNext,
    makerMark,
    tabKick,
    tabSnare,
    tabBus,
    classic,
    natural,
    smooth,
    air,
    attack,
    sustain,
    mojo,
    gain,
    softClip,
    bypass,
    listen,
    autoGain,
    mix,
    detectLow,
    detectHigh,
    presetName,
    browserDone,
    browserPage,
    audition,
    clipPrevious,
    clipNext,
    sidechain,
    attackTime,
    sustainTime,
    stereoMode,
    abCompare,
    browserSearch,
    mixLock,
    presetImport,
    presetExport
};

struct HotZone
{
    Hot hot;
    Area area;
};

/** Every zone's rectangle: one row per Hot, in the order of its values. The hit test decides
    which of two overlapping zones wins. */
inline constexpr HotZone kHotZones[] = {
    { Hot::bypassDot, layout::bypassLight.grownBy (4, 4) },
    { Hot::presetPrev, { 174, 0, 24, 28 } },
    { Hot::presetNext, { 362, 0, 24, 28 } },
    { Hot::makerMark, kMarkArea.grownBy (4, 6) },
    { Hot::tabKick, layout::tabs[0] },
    { Hot::tabSnare, layout::tabs[1] },
    { Hot::tabBus, layout::tabs[2] },
    { Hot::classic, layout::characters[0] },
    { Hot::natural, layout::characters[1] },
    { Hot::smooth, layout::characters[2] },
    { Hot::air, layout::air },
    { Hot::attack, layout::knobs[0] },
    { Hot::sustain, layout::knobs[1] },
    { Hot::mojo, layout::knobs[2] },
    { Hot::gain, layout::gain },
    { Hot::softClip, layout::softClip },
    { Hot::bypass, layout::bypass },
    { Hot::listen, { 490, 288, 64, 18 } },
    { Hot::autoGain, { 92, 440, 52, 22 } },
    { Hot::mix, layout::mix },
    { Hot::detectLow, { 124, 62, 50, 19 } },
    { Hot::detectHigh, { 184, 62, 50, 19 } },
    { Hot::presetName, { 198, 0, 164, 28 } },
    { Hot::browserDone, { 494, 62, 66, 19 } },
    { Hot::browserPage, { 318, 82, 60, 23 } },
    { Hot::audition, { 380, 82, 148, 23 } },
    { Hot::clipPrevious, { 356, 82, 22, 23 } },
    { Hot::clipNext, { 530, 82, 22, 23 } },
    { Hot::sidechain, { 244, 62, 40, 19 } },
    { Hot::attackTime, { 102, 288, 78, 18 } },
    { Hot::sustainTime, { 289, 288, 78, 18 } },
    { Hot::stereoMode, { 296, 62, 60, 19 } },
    { Hot::abCompare, { 426, 0, 50, 28 } },
    { Hot::browserSearch, { 372, 62, 58, 19 } },
    { Hot::mixLock, { 434, 62, 58, 19 } },
    { Hot::presetImport, { 230, 82, 52, 23 } },
    { Hot::presetExport, { 284, 82, 52, 23 } },
};

namespace detail
{
    constexpr bool rowsFollowHot()
    {
        for (std::size_t i = 0; i < std::size (kHotZones); ++i)
            if (kHotZones[i].hot != static_cast<Hot> (i))
                return false;
        return true;
    }
} // namespace detail

// A zone added to Hot needs its row here, at its place: rows found by position must never
// answer for another zone.
static_assert (std::size (kHotZones) == static_cast<std::size_t> (Hot::presetExport) + 1, "one row per zone");
static_assert (detail::rowsFollowHot(), "the rows follow the order of Hot");

/** The rectangle of a zone (not of none). */
constexpr const Area& zoneArea (Hot h) { return kHotZones[static_cast<std::size_t> (h)].area; }
} // namespace knurl::ui
