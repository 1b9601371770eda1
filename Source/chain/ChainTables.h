#pragma once

/** Per-tab and per-character constants of the signal chain. */
namespace knurl
{
/** Attack strength, sustain strength, depth, per tab. */
inline constexpr double kStrength[3][3] = { { 1.8, 3.6, 1.0 }, { 2.2, 1.2, 1.0 }, { 1.8, 1.6, 2.0 } };
/** Attack-time and sustain-time bases, per character. */
inline constexpr double kTimeBase[3][2] = { { 1.0, 0.5 }, { 1.0, 0.5 }, { 0.35, 0.5 } };
inline constexpr double kSustainHoldoffMs[3] = { 8.0, 6.0, 7.0 };
} // namespace knurl
