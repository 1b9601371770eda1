#pragma once

/** The choices the tabs, the character and the stereo modes offer, by their
    parameter values: one vocabulary for the chain, the presets and the editor. */
namespace knurl
{
enum class Mode
{
    kick = 0,
    snare = 1,
    bus = 2
};
enum class Algorithm
{
    classic = 0,
    natural = 1,
    smooth = 2
};
enum class StereoMode
{
    stereo = 0,
    mid = 1,
    side = 2,
    dual = 3
};
} // namespace knurl
