/*
 * Reads a natural size out of inline svg markup and, the other way, writes a given size into it.
 * Reading prefers the written width and height and turns to the view box for what is missing.
 * Writing edits only the first svg start tag and copies the rest through. The two directions share
 * no state, so calls may come in any order.
 */
#include "morva-web/layout/replaced/replaced.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "morva-web/dom/embedded.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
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
    // White space or commas at the end of the value leave an empty piece here, which is passed
    // over.
    if (i > start) {
      if (auto number = parse_f32(value.substr(start, i - start))) numbers.push_back(*number);
    }
  }
  if (numbers.size() < 4) return std::nullopt;
  // Indexes count parsed numbers, not pieces of text: "0 0 300 150" gives 300 by 150, and a
  // skipped piece moves the later numbers down.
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
  // With both sizes written the view box is not read, so a malformed one cannot spoil the result.
  if (width && height) {
    w = width;
    h = height;
  } else if (view_box_text) {
    const std::optional<ViewBoxSize> box = view_box_size(*view_box_text);
    // The negated tests turn away NaN as well as zero and negative sizes, which keeps the
    // divisions below sound.
    if (!box || !(box->width > 0.0f) || !(box->height > 0.0f)) return std::nullopt;
    if (width) {
      w = width;
      // A width of 100 with a 300 by 150 view box gives a height of 100 * (150 / 300) = 50.
      h = *width * (box->height / box->width);
    } else if (height) {
      h = height;
      w = *height * (box->width / box->height);
    } else {
      w = box->width;
      h = box->height;
    }
  }
  // One size alone without a view box arrives here with both unset, and so gives none.
  if (!w || !h || !(*w > 0.0f) || !(*h > 0.0f)) return std::nullopt;
  return IntrinsicSize{w, h, *w / *h};
}

namespace {

// A size written into markup: whole when within 0.001 of a whole number, else the shortest decimal.
std::string markup_number(float value) {
  const float whole = std::round(value);
  if (std::fabs(value - whole) <= 0.001f) return std::to_string(static_cast<long long>(whole));
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
  // Zeros are dropped only after a decimal point; those of a whole number such as 100 count.
  if (text.find('.') != std::string::npos) {
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
  }
  return text;
}

// Whether a start tag writes `name` as " name=" followed by a quote.
bool tag_has_attribute(std::string_view tag, std::string_view name) {
  // The leading space keeps "stroke-width=" from passing for "width=".
  const std::string needle = " " + std::string(name) + "=";
  for (std::size_t at = tag.find(needle); at != std::string_view::npos; at = tag.find(needle, at + 1)) {
    const std::size_t quote = at + needle.size();
    if (quote < tag.size() && (tag[quote] == '"' || tag[quote] == '\'')) return true;
  }
  return false;
}

}  // namespace

std::string sized_inline_svg_markup(std::string_view markup, float width, float height) {
  const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
  const std::size_t start = markup.find("<svg");
  if (!usable(width) || !usable(height) || start == std::string_view::npos) return std::string(markup);
  const std::size_t close = markup.find('>', start);
  if (close == std::string_view::npos) return std::string(markup);
  const std::string_view tag = markup.substr(start, close - start);
  const bool has_width = tag_has_attribute(tag, "width");
  const bool has_height = tag_has_attribute(tag, "height");
  if (has_width && has_height) return std::string(markup);
  std::string inserted;
  if (!has_width) inserted += " width=\"" + markup_number(width) + "\"";
  if (!has_height) inserted += " height=\"" + markup_number(height) + "\"";
  std::size_t at = close;
  std::size_t before = close;
  while (before > start && is_ascii_white_space(markup[before - 1])) --before;
  // White space between the slash and the closing bracket is stepped over, so the attributes land
  // before the slash; without a slash they go right before the bracket.
  if (before > start && markup[before - 1] == '/') at = before - 1;
  std::string sized(markup.substr(0, at));
  sized += inserted;
  sized += markup.substr(at);
  return sized;
}

}  // namespace morva::web
