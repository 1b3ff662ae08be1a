/*
 * Maps tag names to replaced-element numbers and works out the natural size inline svg markup
 * states for itself. Width and height attributes come first; the view box text is parsed only when
 * at least one of them gives no value. No state is kept between calls.
 */
#include "morva-web/elements/replaced.h"

#include <array>
#include <vector>

#include "morva-web/pipeline/support/numbers.h"
#include "morva-web/pipeline/support/tags/embedded.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {

std::optional<std::uint8_t> replaced_kind(std::string_view tag_name) {
  if (equals_ignoring_ascii_case(tag_name, "svg")) return 1;
  // The index is the returned kind, so the order is fixed. "svg" is already answered above but
  // must keep slot 1, or "canvas" would no longer be 2. Matching here is case-sensitive: "IMG"
  // gives none.
  static constexpr std::array<std::string_view, 8> kNames{"img",    "svg",    "canvas", "video",
                                                          "audio",  "iframe", "object", "embed"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (tag_name == kNames[i]) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

namespace {

// The view box's width and height: its value split at white space and commas, pieces that are no number
// skipped, at least four numbers needed.
struct ViewBoxSize {
  float width = 0.0f;
  float height = 0.0f;
};

std::optional<ViewBoxSize> view_box_size(std::string_view value) {
  std::vector<float> numbers;
  std::size_t i = 0;
  while (i < value.size()) {
    auto separator = [](char c) { return is_ascii_white_space(c) || c == ','; };
    while (i < value.size() && separator(value[i])) ++i;
    const std::size_t start = i;
    while (i < value.size() && !separator(value[i])) ++i;
    if (i > start) {
      if (auto number = parse_f32(value.substr(start, i - start))) numbers.push_back(*number);
    }
  }
  // Skipped pieces do not hold a place: "0 x 0 24 12" still reads as 24 by 12. Numbers after the
  // fourth are ignored.
  if (numbers.size() < 4) return std::nullopt;
  return ViewBoxSize{numbers[2], numbers[3]};
}

}  // namespace

std::optional<IntrinsicSize> svg_markup_intrinsic_size(std::string_view markup) {
  const std::optional<float> width = svg_markup_dimension(markup, "width");
  const std::optional<float> height = svg_markup_dimension(markup, "height");
  std::optional<std::string_view> view_box_text = markup_attribute_value(markup, "viewBox");
  if (!view_box_text) view_box_text = markup_attribute_value(markup, "viewbox");
  std::optional<float> w;
  std::optional<float> h;
  if (width && height) {
    w = width;
    h = height;
  } else if (view_box_text) {
    const std::optional<ViewBoxSize> box = view_box_size(*view_box_text);
    // Written as !(x > 0) so that NaN is refused as well as zero and negatives, before either side
    // becomes a divisor below.
    if (!box || !(box->width > 0.0f) || !(box->height > 0.0f)) return std::nullopt;
    if (width) {
      w = width;
      // With width 48 and view box "0 0 24 12" the height is 48 * (12 / 24) = 24.
      h = *width * (box->height / box->width);
    } else if (height) {
      h = height;
      w = *height * (box->width / box->height);
    } else {
      w = box->width;
      h = box->height;
    }
  }
  // Also catches a lone width or height without a view box, and written sizes that are zero or
  // negative.
  if (!w || !h || !(*w > 0.0f) || !(*h > 0.0f)) return std::nullopt;
  return IntrinsicSize{w, h, *w / *h};
}

}  // namespace morva::web
