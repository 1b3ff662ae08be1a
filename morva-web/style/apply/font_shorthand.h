// The `font` shorthand when it reaches style resolution as one declaration: an optional style, an optional
// weight, a size with an optional line height, and a family list. Only the parts the text names are written;
// nothing is reset to its initial value.
#pragma once

#include <optional>
#include <string_view>

#include "morva-css/computed_style.h"

namespace morva::web {

// Writes font.style, font.weight, font.size, line_height and font.family as far as `text` names them. The
// system-font keywords (caption, icon, menu, message-box, small-caption, status-bar) and the empty text
// change nothing.
void apply_font_shorthand(css::ComputedStyle& style, std::string_view text, float viewport_width,
                          float viewport_height);

// A font size token in px: px, rem and em (both against 16 px, not the element's size), pt, vw, vh, and "%" of
// 16 px. Keywords and unitless numbers give nothing.
[[nodiscard]] std::optional<float> font_size_token(std::string_view token, float viewport_width,
                                                   float viewport_height);

}  // namespace morva::web
