#pragma once

#include "presets/PresetFields.h"

#include <cstdint>

/** The factory catalogue: one hundred complete sounds, each for one tab. */
namespace knurl
{
/** One factory sound: its values (PresetSound), and how the browser names and files it. A
    preset index 0 … 99 is a position in kPresets; 1000 + j is user preset j. */
struct FactoryPreset : PresetSound
{
    const char* name;   // unique in the catalogue
    int mode;           // the tab it is for, a knurl::Mode
    int category;       // index into kCategoryNames
    std::uint32_t tags; // bit i = kTagNames[i]
    const char* description;

    /** A row of kPresets, its values in the order of the catalogue's columns. */
    constexpr FactoryPreset (const char* presetName, int tab, int character, float attackAmount, float sustainAmount,
                             float mojoAmount, float mixPercent, float lowHz, float highHz, bool autoGainOn, float gainDb,
                             bool airOn, bool softClipOn, int categoryIndex, std::uint32_t tagBits, const char* oneLine,
                             float attackTimePercent, float sustainTimePercent)
        : name (presetName), mode (tab), category (categoryIndex), tags (tagBits), description (oneLine)
    {
        algorithm = character;
        attack = attackAmount;
        sustain = sustainAmount;
        mojo = mojoAmount;
        mix = mixPercent;
        detectLow = lowHz;
        detectHigh = highHz;
        autoGain = autoGainOn;
        gain = gainDb;
        air = airOn;
        softClip = softClipOn;
        attackTime = attackTimePercent;
        sustainTime = sustainTimePercent;
    }
};

inline constexpr int kNumPresets = 100;
extern const FactoryPreset kPresets[kNumPresets];

inline constexpr int kNumCategories = 12;
extern const char* const kCategoryNames[kNumCategories];

inline constexpr int kNumTags = 13;
extern const char* const kTagNames[kNumTags];

/** The category of each tab's own presets: KICK, SNARE and DRUM BUS. */
inline constexpr int kTabCategory[3] = { 0, 2, 8 };

/** The category a preset is listed under: its own, or its tab's when it has none (-1). */
int categoryOf (const FactoryPreset&);

/** The preset each tab shows at first, and falls back to when its own cannot be found. */
inline constexpr int kTabStartPreset[3] = { 0, 20, 73 };

/** The first preset index of the user store. */
inline constexpr int kUserPresetBase = 1000;
} // namespace knurl
