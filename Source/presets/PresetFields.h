#pragma once

#include "processor/Parameters.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace knurl
{
/**
    The values of one sound: what a factory preset, a user preset and an element of the preset
    file carry besides their name and tab, and what applyPreset sets. The defaults are what an
    element of the file reads as when it leaves a value out, and what a missing parameter counts
    as when the current sound is saved.

    Every member has its row in kPresetFields below, which drives the catalogue's conversion to a
    user preset, the file's reader and writer, applyPreset and the saving of the current sound:
    a value that presets carry is a member here and a row there (besides its parameter in the
    layout). The build fails when the two disagree.
*/
struct PresetSound
{
    int algorithm = (int) Algorithm::natural;
    float attack = 0.0f, sustain = 0.0f, mojo = 50.0f; // the tab's own three controls
    float mix = 100.0f;
    float detectLow = 20.0f, detectHigh = 20000.0f;
    bool autoGain = false;
    float gain = 0.0f;
    bool air = false; // the "presence" parameter
    bool softClip = false;
    float attackTime = 100.0f, sustainTime = 100.0f;
};

/** One value of a sound: its member, its attribute in the preset file, the parameter it sets,
    the range a file's value is kept in, and its place among the values applyPreset sets. */
struct PresetField
{
    const char* attribute;
    /** The parameter it sets; null for one of the tab's own controls. */
    const char* parameter;
    /** The column of kModeIds (0 Attack, 1 Sustain, 2 Mojo) when parameter is null. */
    int tabControl;
    float low, high;
    /** 0 for the first value applyPreset sets. */
    int applyStep;
    /** Left alone by applyPreset while the editor's "lockMixGain" is on. */
    bool keptByMixLock;
    // Exactly one of these names the member: a choice (an index), a number or a switch.
    int PresetSound::*choice;
    float PresetSound::*number;
    bool PresetSound::*flag;

    const char* parameterFor (int tab) const noexcept { return parameter != nullptr ? parameter : kModeIds[tab][tabControl]; }
    /** The value in its parameter's own units: a choice's index, a switch's 0 or 1. */
    float valueIn (const PresetSound&) const noexcept;
    /** Sets the member from a value in its parameter's own units. */
    void setFrom (PresetSound&, float value) const noexcept;
};

namespace field
{
    inline constexpr bool keptByMixLock = true;

    constexpr PresetField choice (int PresetSound::*member, const char* attribute, const char* parameter, int low, int high,
                                  int applyStep)
    {
        return { attribute, parameter, -1, (float) low, (float) high, applyStep, false, member, nullptr, nullptr };
    }

    constexpr PresetField number (float PresetSound::*member, const char* attribute, const char* parameter, float low, float high,
                                  int applyStep, bool kept = false)
    {
        return { attribute, parameter, -1, low, high, applyStep, kept, nullptr, member, nullptr };
    }

    constexpr PresetField tabControl (float PresetSound::*member, const char* attribute, int control, float low, float high,
                                      int applyStep)
    {
        return { attribute, nullptr, control, low, high, applyStep, false, nullptr, member, nullptr };
    }

    constexpr PresetField flag (bool PresetSound::*member, const char* attribute, const char* parameter, int applyStep, bool kept = false)
    {
        return { attribute, parameter, -1, 0.0f, 1.0f, applyStep, kept, nullptr, nullptr, member };
    }
} // namespace field

/** The values of a sound in the order the preset file writes them. The ranges are the
    parameters' own; applyPreset sets the blend first and the times last. */
inline constexpr PresetField kPresetFields[] = {
    //             member                      attribute      parameter        kept in      applied
    field::choice (&PresetSound::algorithm, "algorithm", id::algorithm, 0, 2, 1),
    field::tabControl (&PresetSound::attack, "attack", 0, -100, 100, 2),
    field::tabControl (&PresetSound::sustain, "sustain", 1, -100, 100, 3),
    field::tabControl (&PresetSound::mojo, "mojo", 2, 0, 100, 4),
    field::number (&PresetSound::mix, "mix", id::mix, 0, 100, 0, field::keptByMixLock),
    field::number (&PresetSound::detectLow, "detectLow", id::detectLow, 20, 2000, 5),
    field::number (&PresetSound::detectHigh, "detectHigh", id::detectHigh, 1000, 20000, 6),
    field::number (&PresetSound::gain, "gain", id::gain, -12, 12, 8, field::keptByMixLock),
    field::flag (&PresetSound::autoGain, "autoGain", id::autoGain, 7, field::keptByMixLock),
    field::flag (&PresetSound::air, "air", id::presence, 9),
    field::flag (&PresetSound::softClip, "softClip", id::softClip, 10),
    field::number (&PresetSound::attackTime, "attackTime", id::attackTime, 25, 400, 11),
    field::number (&PresetSound::sustainTime, "sustainTime", id::sustainTime, 25, 400, 12),
};

inline constexpr std::size_t kNumPresetFields = std::size (kPresetFields);

namespace detail
{
    /** Converts to any member's type: an aggregate's members are counted by how many of these
        its braces accept. */
    struct AnyMember
    {
        template <typename T>
        constexpr operator T() const noexcept
        {
            return T {};
        }
    };

    template <typename T, typename... Members>
    constexpr auto acceptsMembers (int) -> decltype (T { Members {}... }, true)
    {
        return true;
    }

    template <typename T, typename...>
    constexpr bool acceptsMembers (long)
    {
        return false;
    }

    template <typename T, typename... Members>
    constexpr std::size_t memberCount()
    {
        if constexpr (acceptsMembers<T, Members..., AnyMember> (0))
            return memberCount<T, Members..., AnyMember>();
        else
            return sizeof...(Members);
    }

    constexpr bool eachRowNamesOneMember()
    {
        for (std::size_t i = 0; i < kNumPresetFields; ++i)
        {
            const auto& f = kPresetFields[i];
            if ((f.choice != nullptr) + (f.number != nullptr) + (f.flag != nullptr) != 1)
                return false;
            for (std::size_t j = 0; j < i; ++j)
            {
                const auto& g = kPresetFields[j];
                if ((f.choice != nullptr && f.choice == g.choice) || (f.number != nullptr && f.number == g.number)
                    || (f.flag != nullptr && f.flag == g.flag))
                    return false;
            }
        }
        return true;
    }

    constexpr std::array<std::size_t, kNumPresetFields> applyOrder()
    {
        std::array<std::size_t, kNumPresetFields> order {};
        for (std::size_t i = 0; i < kNumPresetFields; ++i)
            order[(std::size_t) kPresetFields[i].applyStep] = i;
        return order;
    }

    constexpr bool applyStepsAreAnOrder()
    {
        for (std::size_t step = 0; step < kNumPresetFields; ++step)
        {
            int rows = 0;
            for (const auto& f : kPresetFields)
                rows += f.applyStep == (int) step ? 1 : 0;
            if (rows != 1)
                return false;
        }
        return true;
    }
} // namespace detail

static_assert (detail::memberCount<PresetSound>() == kNumPresetFields, "every value of a sound has its row in kPresetFields");
static_assert (detail::eachRowNamesOneMember(), "each row of kPresetFields names one member of its own");
static_assert (detail::applyStepsAreAnOrder(), "applyPreset sets each value once, in steps 0, 1, 2 …");

/** The rows of kPresetFields in the order applyPreset sets them. */
inline constexpr auto kPresetApplyOrder = detail::applyOrder();

/** Two sounds with every value equal. */
bool sameSound (const PresetSound&, const PresetSound&) noexcept;

/** The sound the parameters hold now, with the tab's own controls of tab; a parameter that is
    missing leaves its value at the default. */
PresetSound soundFromParameters (const juce::AudioProcessorValueTreeState&, int tab);
} // namespace knurl
