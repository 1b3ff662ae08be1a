// Painting a text run: selection-independent glyph drawing with shadows, decorations, ellipsis and
// background-clip:text gradients.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-css/computed_style.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// One placed piece of a run: its text, its offset from the box origin and its laid-out width.
struct TextFragment {
  std::string_view text;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
};

// Draws `text` (or, when `fragments` is given, each fragment instead) in `box` with the computed style.
// Shadows go at order value z + 1, the glyphs and their decorations at z + 2, both saturating.
void paint_text_run(zog::draw::Painter& painter, const css::ComputedStyle& style, std::string_view text,
                    const zog::draw::PaintRect& box, std::int32_t z, const zog::draw::TextProvider& provider,
                    std::optional<zog::draw::PaintRect> gradient_area,
                    std::optional<std::span<const TextFragment>> fragments, bool ellipsis, float ellipsis_width);

}  // namespace morva::scene
