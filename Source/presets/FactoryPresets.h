#pragma once

#include <cstdint>

/** The factory catalogue: one hundred complete sounds, each for one tab. */
namespace knurl
{
/** One factory sound. A preset index 0 … 99 is a position in kPresets; 1000 + j is user preset j. */
struct FactoryPreset
{
    const char* name; // unique in the catalogue
    int mode;         // the tab it is for, a knurl::Mode
    int algorithm;    // a knurl::Algorithm
    float attack, sustain, mojo; // the tab's own three controls
    float mix;
    float detectLow, detectHigh;
    bool autoGain;
    float gain;
    bool air; // the "presence" parameter
    bool softClip;
    int category;       // index into kCategoryNames
    std::uint32_t tags; // bit i = kTagNames[i]
    const char* description;
    float attackTime, sustainTime;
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
