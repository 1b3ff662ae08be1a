// Gradient colour stops resolved to positions from 0 to 1, and the intrinsic size of an SVG image read from the
// width, height and viewBox attributes of its markup.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morva-css/values/background.h"
#include "zog-draw/paint_color.h"

namespace morva::scene {

struct ResolvedGradientStop {
  float position = 0.0f;
  zog::draw::PaintColor color;

  friend bool operator==(const ResolvedGradientStop&, const ResolvedGradientStop&) = default;
};

// One stop per input stop, in input order. A position in px becomes its share of `line_length`, the length of
// the gradient line (a line of no length places it like a stop without a position). A stop without a position
// is 0 when first, 1 when last, and like a negative position in between it is spread evenly between the
// positions around its run. Sorting and making the positions strictly increasing are the caller's.
[[nodiscard]] std::vector<ResolvedGradientStop> resolve_gradient_stops(std::span<const css::GradientStop> stops,
                                                                       float line_length = 0.0f);

// The value of the first `name="…"` (then `name='…'`) in the text, found by plain text search: an attribute
// whose name ends with `name` counts when it comes first. None without a closing quote.
[[nodiscard]] std::optional<std::string_view> find_attribute_text(std::string_view svg, std::string_view name);

// The attribute's leading digits and dots read as a number, when it reads and is above 0; units are ignored.
[[nodiscard]] std::optional<float> read_positive_number(std::string_view svg, std::string_view name);

// Walks the numbers of a list attribute split at whitespace and commas, skipping pieces that are not numbers.
class SvgNumberCursor {
 public:
  explicit SvgNumberCursor(std::string_view value) : rest_(value) {}
  [[nodiscard]] std::optional<float> next_svg_number();

 private:
  std::string_view rest_;
};

struct SvgSize {
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const SvgSize&, const SvgSize&) = default;
};

// Width and height when both are given; one of them with the viewBox's aspect ratio; the viewBox's size;
// otherwise none.
[[nodiscard]] std::optional<SvgSize> svg_intrinsic_size(std::string_view svg);

}  // namespace morva::scene
