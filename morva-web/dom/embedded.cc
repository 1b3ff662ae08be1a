/*
 * Fills an embedded element's data from its attribute list: source and alternative text first,
 * then sizes, then the natural size worked out from them, then media flags, with canvas sizes
 * last. The natural size may need a ratio from SVG text, either a `viewBox` attribute or the
 * markup inside a data URL, which is searched as plain text and not parsed. An img with no usable
 * `src` takes its URL from `srcset` before the natural size is worked out.
 */
#include "morva-web/dom/embedded.h"

#include <string>
#include <vector>

#include "morva-web/dom/attribute_ingestion.h"
#include "morva-web/dom/form_controls/descriptors.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// The aspect ratio of an svg viewBox: its third and fourth numbers, when four were read and both are positive.
// Pieces are separated by ASCII white space and commas; reading stops at the first piece that is no number.
std::optional<float> view_box_ratio(std::string_view view_box) {
  // "0 0 200 100" reads four numbers and gives 200 / 100 = 2. Numbers after the fourth are not
  // read.
  std::vector<float> numbers;
  std::size_t i = 0;
  while (i < view_box.size() && numbers.size() < 4) {
    auto separator = [](char c) { return is_ascii_white_space(c) || c == ','; };
    while (i < view_box.size() && separator(view_box[i])) ++i;
    const std::size_t start = i;
    while (i < view_box.size() && !separator(view_box[i])) ++i;
    // No piece was found, so only separators were left before the end of the text.
    if (i == start) break;
    const std::optional<float> number = parse_f32(view_box.substr(start, i - start));
    if (!number) break;
    numbers.push_back(*number);
  }
  // The negated comparisons reject NaN as well as zero and negative numbers.
  if (numbers.size() < 4 || !(numbers[2] > 0.0f) || !(numbers[3] > 0.0f)) return std::nullopt;
  return numbers[2] / numbers[3];
}

// Sources are tried from strongest to weakest: both size attributes, SVG markup in a data URL, the
// `viewBox` of an svg element, then a single size attribute with no ratio. Only the ratio comes
// from markup or `viewBox`; width and height stay those of the attributes. With no size attributes
// and markup of 40 by 20, the result has no width or height but a ratio of 2.
std::optional<IntrinsicSize> intrinsic_size(const ElementTag& tag, AttributeList attributes,
                                            const ElementData& data) {
  const std::optional<float> width = data.attr_width;
  const std::optional<float> height = data.attr_height;
  if (width && height && *height > 0.0f) return IntrinsicSize{width, height, *width / *height};
  constexpr std::string_view kSvgDataUrl = "data:image/svg+xml";
  if (data.url && data.url->starts_with(kSvgDataUrl)) {
    const auto markup_width = svg_markup_dimension(*data.url, "width");
    const auto markup_height = svg_markup_dimension(*data.url, "height");
    if (markup_width && markup_height && *markup_height > 0.0f) {
      return IntrinsicSize{width, height, *markup_width / *markup_height};
    }
  }
  if (tag == TagKind::Svg) {
    if (auto view_box = find_attribute(attributes, "viewBox")) {
      if (auto ratio = view_box_ratio(*view_box)) return IntrinsicSize{width, height, ratio};
    }
  }
  if (width || height) return IntrinsicSize{width, height, std::nullopt};
  return std::nullopt;
}

}  // namespace

bool is_embedded_content(TagKind kind) {
  switch (kind) {
    case TagKind::Img:
    case TagKind::Svg:
    case TagKind::Canvas:
    case TagKind::Video:
    case TagKind::Audio:
    case TagKind::Source:
    case TagKind::Picture:
    case TagKind::Iframe:
    case TagKind::Object:
    case TagKind::Embed:
      return true;
    default:
      return false;
  }
}

// The order of steps matters: `intrinsic_size` reads the URL and both size fields from `data`, so
// they must be set before it runs.
void ingest_embedded_attributes(const ElementTag& tag, AttributeList attributes, ElementData& data) {
  data.url = owned(find_attribute(attributes, "src"));
  data.alt = owned(find_attribute(attributes, "alt"));
  data.attr_width = attribute_number(attributes, "width");
  data.attr_height = attribute_number(attributes, "height");
  // An empty `src` counts as absent here. When `srcset` is present but has no candidate, the URL
  // ends up as none.
  if (tag == TagKind::Img && (!data.url || data.url->empty())) {
    if (auto srcset = find_attribute(attributes, "srcset")) data.url = srcset_default_url(*srcset);
  }
  data.intrinsic = intrinsic_size(tag, attributes, data);
  if (tag == TagKind::Video || tag == TagKind::Audio) {
    data.autoplay = has_attribute(attributes, "autoplay");
    data.loop_ = has_attribute(attributes, "loop");
    data.muted = has_attribute(attributes, "muted");
    data.controls = has_attribute(attributes, "controls");
    data.poster = owned(find_attribute(attributes, "poster"));
  }
  if (tag == TagKind::Canvas) {
    // A canvas always has a size: the HTML defaults of 300 by 150 stand in for absent or invalid values.
    const auto width_text = find_attribute(attributes, "width");
    const auto height_text = find_attribute(attributes, "height");
    // The raw texts are kept beside the numbers, so what the markup said is still known after a
    // default has replaced it.
    data.attr_width_str = owned(width_text);
    data.attr_height_str = owned(height_text);
    const auto width = static_cast<float>(parse_non_negative_integer(width_text, 300));
    const auto height = static_cast<float>(parse_non_negative_integer(height_text, 150));
    data.attr_width = width;
    data.attr_height = height;
    // This overwrites the general result from above. A height of "0" is valid and kept, but then
    // there is no ratio, which avoids dividing by zero.
    data.intrinsic = IntrinsicSize{width, height, height != 0.0f ? std::optional<float>(width / height) : std::nullopt};
  }
}

// The leading separator in the needle keeps a search for "width" from matching inside
// "stroke-width=". The result is a view into `markup`, so it lives no longer than that text.
std::optional<std::string_view> markup_attribute_value(std::string_view markup, std::string_view name) {
  for (const char separator : {' ', '\t', '\n'}) {
    std::string needle(1, separator);
    needle.append(name);
    needle.push_back('=');
    const std::size_t at = markup.find(needle);
    // Moving on means trying the next separator. A later occurrence behind the same separator is
    // not looked at, even when the first one is unquoted.
    if (at == std::string_view::npos) continue;
    const std::size_t quote_at = at + needle.size();
    if (quote_at >= markup.size() || (markup[quote_at] != '"' && markup[quote_at] != '\'')) continue;
    const char quote = markup[quote_at];
    const std::size_t close = markup.find(quote, quote_at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return markup.substr(quote_at + 1, close - quote_at - 1);
  }
  return std::nullopt;
}

std::optional<float> svg_markup_dimension(std::string_view markup, std::string_view name) {
  const std::optional<std::string_view> quoted = markup_attribute_value(markup, name);
  if (!quoted) return std::nullopt;
  std::size_t run = 0;
  while (run < quoted->size() && (is_ascii_digit((*quoted)[run]) || (*quoted)[run] == '.')) ++run;
  // A value that starts with anything but a digit or a point, such as "auto" or "-5", gives
  // nothing.
  if (run == 0) return std::nullopt;
  return parse_f32(quoted->substr(0, run));
}

// "a.png 2x, b.png 1x" gives "b.png", because "1x" ends the search at once. "a.png 2x, b.png 3x"
// has no such candidate and falls back to the first, "a.png".
std::optional<std::string> srcset_default_url(std::string_view srcset) {
  std::optional<std::string_view> first;
  std::size_t start = 0;
  // The last piece sets `start` to one past the size, which ends the loop. An empty text or a
  // trailing comma yields one empty piece, which is skipped below.
  while (start <= srcset.size()) {
    std::size_t comma = srcset.find(',', start);
    if (comma == std::string_view::npos) comma = srcset.size();
    std::string_view candidate = trim_white_space(srcset.substr(start, comma - start));
    start = comma + 1;
    std::string_view tokens[2];
    std::size_t count = 0;
    // Takes the URL and one descriptor at most; further tokens of the candidate are ignored.
    while (count < 2) {
      std::size_t at = 0;
      while (at < candidate.size() && is_ascii_white_space(candidate[at])) ++at;
      candidate.remove_prefix(at);
      if (candidate.empty()) break;
      std::size_t end = 0;
      while (end < candidate.size() && !is_ascii_white_space(candidate[end])) ++end;
      tokens[count++] = candidate.substr(0, end);
      candidate.remove_prefix(end);
    }
    if (count == 0) continue;
    if (count == 1 || tokens[1] == "1x") return std::string(tokens[0]);
    if (!first) first = tokens[0];
  }
  if (!first) return std::nullopt;
  return std::string(*first);
}

}  // namespace morva::web
