// The few painter calls the panel draws with: solid fills culled against the clip, and plain text runs. Text is
// never measured: where one text follows another, its x comes from the first one's byte length times a fixed
// advance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zog-draw/painter/painter.h"

namespace morva::inspector {

inline void fill(zog::draw::Painter& painter, float x, float y, float width, float height,
                 zog::draw::PaintColor color, std::int32_t z) {
  painter.fill_rect_clipped(zog::draw::PaintRect{x, y, width, height}, zog::draw::SolidBrush{color}, z);
}

// A text run with its baseline origin at (x, y).
inline void text(zog::draw::Painter& painter, float x, float y, std::string_view run, float size,
                 zog::draw::PaintColor color, std::int32_t z) {
  painter.draw_text_run_plain(zog::draw::Vec2{x, y}, std::string(run), size, 400, color, z);
}

// x after a text of `run` bytes at a fixed advance per byte.
[[nodiscard]] inline float after(float x, std::string_view run, float advance) {
  return x + advance * static_cast<float>(run.size());
}

// The longest prefix of at most `n` bytes that ends on a character boundary.
[[nodiscard]] std::string_view truncate_at_char_boundary(std::string_view text, std::size_t n);
// "..." and the last `n` bytes, starting at the first character boundary at or after that point; the text itself
// when it is at most `n` bytes long.
[[nodiscard]] std::string shorten_from_end(std::string_view text, std::size_t n);

}  // namespace morva::inspector
