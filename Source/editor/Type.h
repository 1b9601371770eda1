/*
 * Fixed text styles shared by the editor's painters, one per kind of label. Each value lists its
 * fields in the order given by the namespace comment.
 */
#pragma once

#include <kit/Text.h>

/** The product's text styles: size, tracking, tabular figures, strong face. */
namespace knurl::ui::type
{
inline constexpr kw::kit::TextStyle preset { 11.0f, 0.0f, false, false };
inline constexpr kw::kit::TextStyle tab { 12.0f, 0.11f, false, false };
// smallNum, knobValue and gainValue are the only styles that set tabular figures, so digits in
// these keep equal widths as values change. None of the styles sets the strong face.
inline constexpr kw::kit::TextStyle smallNum { 9.0f, 0.0f, true, false };
inline constexpr kw::kit::TextStyle zeroDb { 9.0f, 0.09f, false, false };
inline constexpr kw::kit::TextStyle mode { 11.0f, 0.09f, false, false };
inline constexpr kw::kit::TextStyle knobValue { 16.0f, 0.0f, true, false };
inline constexpr kw::kit::TextStyle knobName { 10.0f, 0.09f, false, false };
inline constexpr kw::kit::TextStyle rowTag { 9.0f, 0.0f, false, false };
inline constexpr kw::kit::TextStyle rowName { 10.0f, 0.02f, false, false };
inline constexpr kw::kit::TextStyle gainValue { 12.0f, 0.0f, true, false };
inline constexpr kw::kit::TextStyle caps { 9.0f, 0.1f, false, false };
inline constexpr kw::kit::TextStyle small { 9.0f, 0.0f, false, false };
} // namespace knurl::ui::type
