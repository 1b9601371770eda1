#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <utility>

/** The editor's palette, ARGB with alpha in the top byte. Every painter takes its colours from here. */
namespace ShaperColours
{
inline constexpr juce::uint32 black = 0xFF000000;
inline constexpr juce::uint32 headerBg = 0xFF050505;
inline constexpr juce::uint32 panel = 0xFF131313;
inline constexpr juce::uint32 panelSelected = 0xFF1C1C1C;
inline constexpr juce::uint32 panelHover = 0xFF191919;
inline constexpr juce::uint32 gridMinor = 0xFF141414;
inline constexpr juce::uint32 waveBand = 0xFF1E1E1E;
inline constexpr juce::uint32 gridCentre = 0xFF1F1F1F;
inline constexpr juce::uint32 ledOff = 0xFF2C2C2C;
inline constexpr juce::uint32 arcDisabled = 0xFF3C3C3C;
inline constexpr juce::uint32 textDisabled = 0xFF5E5E5E;
inline constexpr juce::uint32 iconOff = 0xFF6A6A6A;
inline constexpr juce::uint32 textDim = 0xFF7A7A7A;
inline constexpr juce::uint32 textMuted = 0xFF8A8A8A;
inline constexpr juce::uint32 textSecondary = 0xFFB2B2B2;
inline constexpr juce::uint32 white = 0xFFFFFFFF;
inline constexpr juce::uint32 accent = 0xFFF2542D;
inline constexpr juce::uint32 accentHover = 0xFFF77D5C;
inline constexpr juce::uint32 warn = 0xFFF2C02D;
inline constexpr juce::uint32 chanKick = 0xFFF2932D;
inline constexpr juce::uint32 chanSnare = 0xFF5CB4E8;
inline constexpr juce::uint32 chanBus = 0xFFA49AE4;
inline constexpr juce::uint32 areaKick = 0x21F2932D;
inline constexpr juce::uint32 areaSnare = 0x215CB4E8;
inline constexpr juce::uint32 areaBus = 0x21A49AE4;
inline constexpr juce::uint32 areaBypass = 0x1A5E5E5E;
inline constexpr juce::uint32 playhead = 0x4DFFFFFF;
inline constexpr juce::uint32 iconKickOff = 0xFFB96E23;
inline constexpr juce::uint32 iconSnareOff = 0xFF4886AB;
inline constexpr juce::uint32 iconBusOff = 0xFF7D75A9;
} // namespace ShaperColours

namespace knurl::ui
{
/** The line icons; each is one embedded 24 × 24 drawing. */
enum class Icon
{
    channelKick = 0,
    channelSnare,
    channelBus,
    modeClassic,
    modeNatural,
    modeSmooth,
    presence,
    softClip,
    power,
    chevronLeft,
    chevronRight
};

/**
    Parsed drawings, recoloured, kept for as long as anyone holds the object through
    juce::SharedResourcePointer. Creating it installs the product typeface for the text kit.
*/
struct Resources
{
    Resources();
    ~Resources();

    /** Key: the Icon value (−1 for the wordmark) and the colour's ARGB value. */
    std::map<std::pair<int, juce::uint32>, std::unique_ptr<juce::Drawable>> drawables;

    JUCE_DECLARE_NON_COPYABLE (Resources)
};

/** The original file names of the embedded files and their bytes, looked up by file name. */
const char* embeddedFile (const char* fileName, int& size);

/** Points the text kit at the embedded typeface. */
void installFaces();

/** The wordmark, 12 units high with its top-left at the area's top-left; returns its width. */
float drawLogo (juce::Graphics&, juce::Rectangle<float> area, juce::Colour);

/** An icon stretched to fill the area. */
void drawIcon (juce::Graphics&, Icon, juce::Rectangle<float> area, juce::Colour);

/** The maker's bar mark, scaled uniformly to fit the area and centred in it. */
void drawKwMark (juce::Graphics&, juce::Rectangle<float> area);

/** A 7 × 9 padlock with its top-left at the area's top-left. */
void drawLock (juce::Graphics&, juce::Rectangle<float> area, juce::Colour);
} // namespace knurl::ui
