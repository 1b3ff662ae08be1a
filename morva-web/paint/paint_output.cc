/*
 * Gathers what one frame needs from a laid-out document: the canvas colour, the paint stream and
 * the sticky offsets. The canvas colour comes in two steps, first finding the node that supplies
 * it, then blending that node's colour over the fallback. The overlay form of the build wraps the
 * plain one, so both produce their output by the same path. The iframe and background tile queries
 * stand apart from the build; the iframe one relies on fragments that layout has already stored.
 */
#include "morva-web/paint/paint_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/interaction_styles.h"
#include "morva-web/paint/paint_stream.h"

namespace morva::web {

namespace {

// Copying bytes instead of shifting keeps r at the lowest address on any byte order; on a
// little-endian machine {1, 2, 3, 4} reads as 0x04030201.
std::uint32_t pack(css::Color color) {
  const std::uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
  std::uint32_t out = 0;
  std::memcpy(&out, bytes, sizeof out);
  return out;
}

// A tile start `at` past `edge`, moved back by the fewest whole steps that bring it to `edge` or before it;
// counted by arithmetic, so a far-off position costs no more than a near one.
float step_back(float at, float edge, float step) {
  // Written as negations so that a NaN step or position also returns unchanged, as does a zero or
  // negative step, which would otherwise reach the division below. With at 25, edge 0 and step 10,
  // ceil(2.5) gives 3 steps and a start of -5.
  if (!(step > 0.0f) || !(at > edge)) return at;
  float moved = static_cast<float>(at - std::ceil((static_cast<double>(at) - edge) / step) * step);
  // Rounding can leave the tile a hair past the edge; one more step brings it to or before it.
  if (moved > edge) moved -= step;
  return moved;
}

const css::Color& background_of(const ViewNode& node) {
  const css::ComputedStyle& style = node.computed_style;
  return style.background_color;
}

}  // namespace

std::optional<NodeId> canvas_background_node(const ViewDocument& document) {
  const ViewNode* root = document.node(document.root);
  if (root == nullptr) return std::nullopt;
  if (background_of(*root).a != 0) return root->node_id;
  for (NodeId child : root->children) {
    const ViewNode* node = document.node(child);
    if (node != nullptr && node->tag == TagKind::Body && background_of(*node).a != 0) return child;
  }
  return std::nullopt;
}

std::uint32_t canvas_background_color(const ViewDocument& document, std::uint32_t none) {
  const std::optional<NodeId> id = canvas_background_node(document);
  const ViewNode* node = id ? document.node(*id) : nullptr;
  if (node == nullptr) return none;
  // A translucent background is laid over what the canvas shows without one, once: its node's own box paints
  // no second copy of it.
  const css::Color& top = background_of(*node);
  if (top.a == 255) return pack(top);
  std::uint8_t under[4];
  std::memcpy(under, &none, sizeof under);
  // Source-over blending with unpremultiplied channels, hence the division by the combined alpha.
  // Black at alpha 128 over opaque white gives a weight of 127/255 to the white, so each channel
  // becomes 127 and the alpha 255.
  const double a = top.a / 255.0;
  const double b = under[3] / 255.0 * (1.0 - a);
  const double out_a = a + b;
  if (!(out_a > 0.0)) return pack(top);
  const auto mix = [&](std::uint8_t c, std::uint8_t u) {
    return static_cast<std::uint8_t>(std::lround((c * a + u * b) / out_a));
  };
  return pack({mix(top.r, under[0]), mix(top.g, under[1]), mix(top.b, under[2]),
               static_cast<std::uint8_t>(std::lround(out_a * 255.0))});
}

std::optional<Rect> iframe_content_rect(const ViewDocument& document, NodeId node_id) {
  const ViewNode* node = document.node(node_id);
  const NodeGeometry& placed = geometry(document, node_id);
  if (node == nullptr || node->tag != TagKind::Iframe || !placed.layout_fragment) return std::nullopt;
  Rect rect = placed.layout_fragment->content_rect;
  // The negated tests reject NaN sizes along with zero and negative ones.
  if (!(rect.width > 0.0f) || !(rect.height > 0.0f)) return std::nullopt;
  // Layout rectangles exclude the sticky translation, so it is added here; the size stays as laid
  // out.
  rect.x += placed.sticky_translate_x;
  rect.y += placed.sticky_translate_y;
  return rect;
}

PaintOutput build_paint_output(const ViewDocument& document, const PaintTable& paint,
                               const FrameDocuments& frame_documents) {
  PaintOutput out;
  out.canvas_background = canvas_background_color(document);
  out.stream = build_paint_stream(document, paint, frame_documents);
  out.node_offsets = collect_node_offsets(document);
  return out;
}

PaintOutput build_paint_output(ViewDocument& document, const PaintTable& paint, PaintStyleOverlay& overlay,
                               const FrameDocuments& frame_documents) {
  if (overlay.empty()) return build_paint_output(std::as_const(document), paint, frame_documents);
  // Must live until the return value is complete: the canvas colour, too, is then computed from
  // the interaction styles, not just the stream.
  const StyleOverlayInPlace in_place(document, overlay);
  return build_paint_output(std::as_const(document), paint, frame_documents);
}

Rect background_tile_rect(const Rect& area, const css::BackgroundSize& size, const css::BackgroundPosition& position,
                          css::BackgroundRepeat repeat, std::optional<ImageSize> image) {
  // An image with an empty side counts as no image, which also protects the divisions by its width
  // and height below.
  if (image && !(image->width > 0.0f && image->height > 0.0f)) image.reset();
  float tw = area.width;
  float th = area.height;
  using Kind = css::BackgroundSize::Kind;
  switch (size.kind) {
    case Kind::Auto:
      if (image) {
        tw = image->width;
        th = image->height;
      }
      break;
    case Kind::Cover:
    case Kind::Contain:
      if (image) {
        const float sx = area.width / image->width;
        const float sy = area.height / image->height;
        // For a 200x100 area and a 50x50 image the scales are 4 and 2: Cover takes 4 for a 200x200
        // tile, Contain takes 2 for 100x100.
        const float s = size.kind == Kind::Cover ? std::max(sx, sy) : std::min(sx, sy);
        tw = image->width * s;
        th = image->height * s;
      }
      break;
    case Kind::Explicit: {
      const std::optional<float> w =
          size.width ? std::optional(resolve_paint_length(*size.width, area.width)) : std::nullopt;
      const std::optional<float> h =
          size.height ? std::optional(resolve_paint_length(*size.height, area.height)) : std::nullopt;
      if (w && h) {
        tw = *w;
        th = *h;
      } else if (w) {
        tw = *w;
        // The missing side follows the image's proportions: a 40x20 image given width 100 becomes
        // 50 high. Without an image it spans the area.
        th = image ? image->height * *w / image->width : area.height;
      } else if (h) {
        tw = image ? image->width * *h / image->height : area.width;
        th = *h;
      } else if (image) {
        tw = image->width;
        th = image->height;
      }
      break;
    }
  }
  // Offsets resolve against the space the tile leaves free, so this needs the final tile size. A
  // 50 wide tile in a 200 wide area has a base of 150; the base turns negative when the tile is
  // larger than the area.
  float x = area.x + resolve_paint_length(position.x, area.width - tw);
  float y = area.y + resolve_paint_length(position.y, area.height - th);
  // Each axis steps by its own tile size, and only backwards: a start already before the edge is
  // kept, however far off it lies.
  if (repeat == css::BackgroundRepeat::Repeat || repeat == css::BackgroundRepeat::RepeatX) x = step_back(x, area.x, tw);
  if (repeat == css::BackgroundRepeat::Repeat || repeat == css::BackgroundRepeat::RepeatY) y = step_back(y, area.y, th);
  return Rect{x, y, tw, th};
}

}  // namespace morva::web
