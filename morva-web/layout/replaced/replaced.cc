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
    if (i > start) {
      if (auto number = parse_f32(value.substr(start, i - start))) numbers.push_back(*number);
    }
  }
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
    if (!box || !(box->width > 0.0f) || !(box->height > 0.0f)) return std::nullopt;
    if (width) {
      w = width;
      h = *width * (box->height / box->width);
    } else if (height) {
      h = height;
      w = *height * (box->width / box->height);
    } else {
      w = box->width;
      h = box->height;
    }
  }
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
  if (text.find('.') != std::string::npos) {
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
  }
  return text;
}

// Whether a start tag writes `name` as " name=" followed by a quote.
bool tag_has_attribute(std::string_view tag, std::string_view name) {
  const std::string needle = " " + std::string(name) + "=";
  for (std::size_t at = tag.find(needle); at != std::string_view::npos; at = tag.find(needle, at + 1)) {
    const std::size_t quote = at + needle.size();
    if (quote < tag.size() && (tag[quote] == '"' || tag[quote] == '\'')) return true;
  }
  return false;
}

struct Size {
  float width = 0.0f;
  float height = 0.0f;
};

// An image's natural size, generous: what is missing is filled from the ratio or the default 300 × 150.
Size image_size(const std::optional<IntrinsicSize>& intrinsic) {
  if (!intrinsic) return {300.0f, 150.0f};
  const std::optional<float> ratio = intrinsic->aspect_ratio;
  const bool ratio_positive = ratio && *ratio > 0.0f;
  if (intrinsic->width && intrinsic->height) return {*intrinsic->width, *intrinsic->height};
  if (intrinsic->width) {
    const float w = *intrinsic->width;
    return ratio_positive && w > 0.0f ? Size{w, w / *ratio} : Size{w, 150.0f};
  }
  if (intrinsic->height) {
    const float h = *intrinsic->height;
    return ratio_positive && h > 0.0f ? Size{*ratio * h, h} : Size{300.0f, h};
  }
  return ratio_positive ? Size{*ratio, 1.0f} : Size{300.0f, 150.0f};
}

// A natural size read strictly: each case needs its sizes positive, and there is no default.
std::optional<Size> strict_size(const std::optional<IntrinsicSize>& intrinsic) {
  if (!intrinsic) return std::nullopt;
  const auto positive = [](float v) { return v > 0.0f; };
  const std::optional<float>& w = intrinsic->width;
  const std::optional<float>& h = intrinsic->height;
  const std::optional<float>& ratio = intrinsic->aspect_ratio;
  if (w && h) {
    if (positive(*w) && positive(*h)) return Size{*w, *h};
    return std::nullopt;
  }
  if (w) {
    if (!ratio) return std::nullopt;
    const Size size{*w, *w / *ratio};
    if (positive(size.width) && positive(size.height)) return size;
    return std::nullopt;
  }
  if (h) {
    if (!ratio) return std::nullopt;
    const Size size{*ratio * *h, *h};
    if (positive(size.width) && positive(size.height)) return size;
    return std::nullopt;
  }
  if (ratio && positive(*ratio)) return Size{*ratio, 1.0f};
  return std::nullopt;
}

// A canvas attribute as a whole number of pixels, surrounding white space ignored.
float canvas_dimension(const ViewNode& node, std::string_view name, float fallback) {
  const std::optional<std::string_view> text = node.attributes.get(name);
  if (!text) return fallback;
  const std::string_view digits = trim_ascii_white_space(*text);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return fallback;
  return static_cast<float>(value);
}

std::optional<Size> natural_size(const ViewNode& node) {
  if (!node.element_data) return std::nullopt;
  const ElementData& data = *node.element_data;
  const auto markup_size = [&]() -> std::optional<IntrinsicSize> {
    if (!node.svg) return std::nullopt;
    return svg_markup_intrinsic_size(node.svg->markup);
  };
  switch (node.tag.kind()) {
    case TagKind::Img: return image_size(data.intrinsic);
    case TagKind::Svg: return strict_size(data.intrinsic ? data.intrinsic : markup_size());
    case TagKind::Video:
      return strict_size(data.poster_intrinsic ? data.poster_intrinsic
                                               : (data.intrinsic ? data.intrinsic : markup_size()));
    case TagKind::Canvas:
      if (node.attributes.empty()) return Size{300.0f, 150.0f};
      return Size{canvas_dimension(node, "width", 300.0f), canvas_dimension(node, "height", 150.0f)};
    default: return std::nullopt;
  }
}

// Where the picture is drawn in the content box.
ReplacedPaintGeometry fit_into_content_box(const ViewNode& node) {
  Rect content{node.x, node.y, node.width, node.height};
  if (node.layout_fragment) {
    const Fragment& fragment = *node.layout_fragment;
    content = {node.x + (fragment.content_rect.x - fragment.border_rect.x),
               node.y + (fragment.content_rect.y - fragment.border_rect.y), fragment.content_rect.width,
               fragment.content_rect.height};
  }
  const float bw = content.width;
  const float bh = content.height;
  if (!(bw > 0.0f) || !(bh > 0.0f)) return {content, std::nullopt, ReplacedFitMode::Fill};
  const css::ObjectFit fit = node.computed_style->object_fit;
  const std::optional<Size> natural = natural_size(node);
  if (!natural || !(natural->width > 0.0f) || !(natural->height > 0.0f)) {
    const ReplacedFitMode mode = fit == css::ObjectFit::Fill    ? ReplacedFitMode::Fill
                                 : fit == css::ObjectFit::Cover ? ReplacedFitMode::Cover
                                                                : ReplacedFitMode::Contain;
    return {content, std::nullopt, mode};
  }
  const float iw = natural->width;
  const float ih = natural->height;
  const float ratio = iw / ih;
  const auto contain = [&] {
    const float w = bw / bh < ratio ? bw : bh * ratio;
    return Size{w, w / ratio};
  };
  Size drawn{bw, bh};
  std::optional<Rect> clip;
  ReplacedFitMode mode = ReplacedFitMode::Contain;
  switch (fit) {
    case css::ObjectFit::Fill: mode = ReplacedFitMode::Fill; break;
    case css::ObjectFit::Contain: drawn = contain(); break;
    case css::ObjectFit::Cover: {
      const float w = bw / bh < ratio ? bh * ratio : bw;
      drawn = {w, w / ratio};
      clip = content;
      mode = ReplacedFitMode::Cover;
      break;
    }
    case css::ObjectFit::None:
      drawn = {iw, ih};
      if (iw > bw || ih > bh) clip = content;
      break;
    case css::ObjectFit::ScaleDown: drawn = ih <= bh && iw <= bw ? Size{iw, ih} : contain(); break;
  }
  const Rect rect{content.x + (bw - drawn.width) / 2.0f, content.y + (bh - drawn.height) / 2.0f, drawn.width,
                  drawn.height};
  return {rect, clip, mode};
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
  if (before > start && markup[before - 1] == '/') at = before - 1;
  std::string sized(markup.substr(0, at));
  sized += inserted;
  sized += markup.substr(at);
  return sized;
}

void replaced_payload(const ViewNode& node, RenderPayload& payload) {
  const TagKind tag = node.tag.kind();
  if (tag != TagKind::Img && tag != TagKind::Svg && tag != TagKind::Canvas && tag != TagKind::Video) return;
  const ReplacedPaintGeometry geometry = fit_into_content_box(node);
  if (tag == TagKind::Canvas) {
    payload.replaced_paint = geometry;
    return;
  }
  std::optional<std::string> source;
  switch (tag) {
    case TagKind::Img:
      if (node.element_data && node.element_data->url) source = *node.element_data->url;
      break;
    case TagKind::Svg:
      if (node.svg) {
        source = "inline-svg:" + sized_inline_svg_markup(node.svg->markup, geometry.rect.width, geometry.rect.height);
      }
      break;
    default:  // video
      if (node.element_data && node.element_data->poster) {
        source = *node.element_data->poster;
      } else if (node.element_data && node.element_data->url) {
        source = *node.element_data->url;
      } else {
        source = "morva-live-video:" + std::to_string(node.node_id);
      }
      break;
  }
  if (!source) return;
  payload.replaced_paint = geometry;
  payload.replaced_paint_source = std::move(source);
  payload.render_kind = RenderKind::Image;
}

}  // namespace morva::web
