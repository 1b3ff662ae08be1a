/*
 * Turns one replaced element's style and placement into the geometry and source its picture is
 * painted with. `replaced_payload` picks the tags it handles and hands the node to
 * `fit_into_content_box`, which finds the content box, asks `natural_size` for the picture's own
 * size and applies `object-fit`. `natural_size` reads images leniently and svg and video strictly,
 * so an image of unknown size still gets 300 × 150 while the others get no size at all. The
 * geometry comes before the source because an inline svg's markup is written out at the drawn
 * size.
 */
#include "morva-web/paint/replaced_paint.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "morva-web/dom/element_data.h"
#include "morva-web/layout/replaced/replaced.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

struct Size {
  float width = 0.0f;
  float height = 0.0f;
};

// An image's natural size, generous: what is missing is filled from the ratio or the default 300 × 150.
Size image_size(const std::optional<IntrinsicSize>& intrinsic) {
  if (!intrinsic) return {300.0f, 150.0f};
  const std::optional<float> ratio = intrinsic->aspect_ratio;
  const bool ratio_positive = ratio && *ratio > 0.0f;
  // Returned as given, even when zero or negative; `fit_into_content_box` tests the size again
  // before it divides by it.
  if (intrinsic->width && intrinsic->height) return {*intrinsic->width, *intrinsic->height};
  if (intrinsic->width) {
    const float w = *intrinsic->width;
    // With a width of 200 and a ratio of 2 the height is 100; without a usable ratio it is the
    // default 150.
    return ratio_positive && w > 0.0f ? Size{w, w / *ratio} : Size{w, 150.0f};
  }
  if (intrinsic->height) {
    const float h = *intrinsic->height;
    return ratio_positive && h > 0.0f ? Size{*ratio * h, h} : Size{300.0f, h};
  }
  // With a ratio alone the size is one unit high: a ratio of 1.5 gives 1.5 × 1, which has the
  // right proportions for contain and cover.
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
  // The whole trimmed text must be digits that fit 32 bits: " 640 " gives 640, while "640px", "-5"
  // and "" give the fallback. "0" is accepted and leaves the canvas without a usable natural size.
  if (error != std::errc{} || end != digits.data() + digits.size()) return fallback;
  return static_cast<float>(value);
}

// The size `object-fit` works from; nothing when the node has no element data or its tag has no
// picture. Recorded sizes come first, and a node's svg markup is parsed only when they are
// missing. For a video the poster's size goes before the video's own.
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
ReplacedPaintGeometry fit_into_content_box(const ViewNode& node, const NodeGeometry& placed) {
  Rect content{placed.x, placed.y, placed.width, placed.height};
  if (placed.layout_fragment) {
    const Fragment& fragment = *placed.layout_fragment;
    // The fragment serves only for the distance between its border and content edges, which is
    // added to the placed position: placed at x 100, with a border edge at 0 and a content edge at
    // 10, the content starts at 110.
    content = {placed.x + (fragment.content_rect.x - fragment.border_rect.x),
               placed.y + (fragment.content_rect.y - fragment.border_rect.y), fragment.content_rect.width,
               fragment.content_rect.height};
  }
  const float bw = content.width;
  const float bh = content.height;
  // Written as negated comparisons so that a NaN size also leaves here, before any division by the
  // height.
  if (!(bw > 0.0f) || !(bh > 0.0f)) return {content, std::nullopt, ReplacedFitMode::Fill};
  const css::ObjectFit fit = node.computed_style->object_fit;
  const std::optional<Size> natural = natural_size(node);
  if (!natural || !(natural->width > 0.0f) || !(natural->height > 0.0f)) {
    const ReplacedFitMode mode = fit == css::ObjectFit::Fill    ? ReplacedFitMode::Fill
                                 : fit == css::ObjectFit::Cover ? ReplacedFitMode::Cover
                                                                : ReplacedFitMode::Contain;
    // Without a natural size there are no proportions to fit, so the whole content box is given
    // with the mode alone; `none` and `scale-down` become `Contain`.
    return {content, std::nullopt, mode};
  }
  const float iw = natural->width;
  const float ih = natural->height;
  const float ratio = iw / ih;
  const auto contain = [&] {
    // The largest size of the picture's ratio inside the box: a 100 × 100 picture in a 200 × 100
    // box is drawn 100 × 100.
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
      // The opposite choice from `contain`: the same picture is drawn 200 × 200, overflows the box
      // by 50 above and below, and needs the clip.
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
  // Centred on both axes; the offset is negative where the picture is larger than the box.
  const Rect rect{content.x + (bw - drawn.width) / 2.0f, content.y + (bh - drawn.height) / 2.0f, drawn.width,
                  drawn.height};
  return {rect, clip, mode};
}

}  // namespace

// Nothing is written to `payload` until the source is known, so an image or svg without one keeps
// the render kind it came with.
void replaced_payload(const ViewNode& node, const NodeGeometry& placed, RenderPayload& payload) {
  const TagKind tag = node.tag.kind();
  if (tag != TagKind::Img && tag != TagKind::Svg && tag != TagKind::Canvas && tag != TagKind::Video) return;
  const ReplacedPaintGeometry geometry = fit_into_content_box(node, placed);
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
      // The poster wins over the video's url. With neither, the node id names the source, so a
      // video always ends up with one.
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
