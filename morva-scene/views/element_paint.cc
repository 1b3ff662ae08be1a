/*
 * Paints a view's nodes recursively from their laid-out boxes. For each visible node the resolved
 * style, with running animations laid over it, gives the size, stacking and effects; the box and
 * widget are drawn first, then the children inside the opacity, transforms, clip and scroll offset
 * pushed for the node. These are popped in reverse order, so a new push needs its matching pop.
 * Painting also writes to the scene: hit regions, scroll states and the painted extent are updated
 * along the way.
 */
#include "morva-scene/views/element_paint.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <numbers>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-scene/animation/style_values.h"
#include "morva-scene/paint/box_paint.h"
#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/scrollbar_geometry.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/views/state_store.h"
#include "morva-scene/views/widget_support.h"
#include "morva-scene/views/widgets.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

using zog::draw::PaintColor;
using zog::draw::PaintRect;
using zog::draw::Transform2D;

namespace {

constexpr float kSizeEpsilon = 1.1920929e-7f;

// paint_element draws no shadow, background or border for these kinds and leaves their whole look
// to paint_widget.
bool is_overlay(ir::ViewNodeKind kind) {
  return kind == ir::ViewNodeKind::Alert || kind == ir::ViewNodeKind::Modal || kind == ir::ViewNodeKind::Confirm;
}

// Either condition stops the whole subtree in paint_element, so a visible child of a hidden node
// is not painted.
bool hides(const css::ComputedStyle& style) {
  return style.visibility == css::Visibility::Hidden || style.display == css::Display::None;
}

bool clips(css::OverflowKind kind) { return kind == css::OverflowKind::Hidden || kind == css::OverflowKind::Clip; }
bool scrolls(css::OverflowKind kind) { return kind == css::OverflowKind::Scroll || kind == css::OverflowKind::Auto; }

bool is_transformed(const css::ComputedStyle& s) {
  return !s.transform.empty() || s.translate || s.rotate || s.scale;
}

// A padding in percent or in a unit other than px counts as 0 here, since there is no basis to
// resolve it against.
float px_padding(const css::LengthPercentage& value) {
  return value.kind == css::LengthPercentage::Kind::Length && value.length.unit == css::LengthUnit::Px
             ? value.length.value
             : 0.0f;
}

float radians(const css::AngleUnit& angle) {
  switch (angle.kind) {
    case css::AngleUnit::Kind::Deg: return angle.value * 0.017453292f;
    case css::AngleUnit::Kind::Turn: return angle.value * 6.2831855f;
    case css::AngleUnit::Kind::Rad: break;
  }
  return angle.value;
}

// Transforms are written as a, b, c, d, e, f with x' = a*x + c*y + e and y' = b*x + d*y + f. A
// quarter turn takes (1, 0) to (0, 1), which is clockwise on screen as y grows downwards.
Transform2D rotation(float a) { return {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0}; }

void push_element_transforms(zog::draw::Painter& painter, const css::ComputedStyle& s, const PaintRect& box) {
  // The origin is resolved against the box and moved to its corner: x = 100, width 200 and an
  // origin of 50% give ox = 200. The first push moves this point to zero and the last one moves it
  // back, so rotation and scaling turn about it.
  const float ox = resolve_length_percentage(s.transform_origin.x, box.width) + box.x;
  const float oy = resolve_length_percentage(s.transform_origin.y, box.height) + box.y;
  painter.push_transform({1, 0, 0, 1, ox, oy});
  // The separate properties go outside the transform list, in the order translate, rotate, scale.
  // Each one present makes one push, which pop_element_transforms counts again from the same
  // style.
  if (s.translate) {
    painter.push_transform({1, 0, 0, 1, resolve_length_percentage((*s.translate)[0], box.width),
                            resolve_length_percentage((*s.translate)[1], box.height)});
  }
  if (s.rotate) painter.push_transform(rotation(radians(*s.rotate)));
  if (s.scale) painter.push_transform({(*s.scale)[0], 0, 0, (*s.scale)[1], 0, 0});
  // Each function is one push, also when it changes nothing, because the pops are counted by the
  // length of the list. Pushing in list order lets the last function act on the content first.
  for (const css::TransformFunction& f : s.transform) {
    switch (f.kind) {
      case css::TransformFunction::Kind::Translate:
        painter.push_transform({1, 0, 0, 1, resolve_length_percentage(f.translate_x, box.width),
                                resolve_length_percentage(f.translate_y, box.height)});
        break;
      case css::TransformFunction::Kind::Scale: painter.push_transform({f.scale_x, 0, 0, f.scale_y, 0, 0}); break;
      case css::TransformFunction::Kind::Rotate: painter.push_transform(rotation(radians(f.angle))); break;
      case css::TransformFunction::Kind::SkewX:
        painter.push_transform({1, 0, std::tan(radians(f.angle)), 1, 0, 0});
        break;
      case css::TransformFunction::Kind::SkewY:
        painter.push_transform({1, std::tan(radians(f.angle)), 0, 1, 0, 0});
        break;
      case css::TransformFunction::Kind::Matrix: {
        const auto& m = f.matrix;
        painter.push_transform({m[0], m[1], m[2], m[3], m[4], m[5]});
        break;
      }
    }
  }
  painter.push_transform({1, 0, 0, 1, -ox, -oy});
}

// A width or height from the style, with content-box paddings and borders added, so that an animated size
// shows before the next layout.
float size_from_style(const std::optional<css::LengthPercentageAuto>& value, const css::ComputedStyle& s,
                      bool horizontal, float laid_out) {
  // Sizes that are automatic, in percent or in a relative unit keep the laid-out value.
  const auto px = definite_px(value);
  if (!px) return laid_out;
  float size = *px;
  // The laid-out box includes paddings and borders, so a content-box size has to be brought to the
  // same measure: width 100 with 10 px paddings and 2 px borders on both sides gives 124.
  if (s.box_sizing == css::BoxSizing::ContentBox) {
    size += horizontal ? px_padding(s.padding.left) + px_padding(s.padding.right) + s.border.left.width +
                             s.border.right.width
                       : px_padding(s.padding.top) + px_padding(s.padding.bottom) + s.border.top.width +
                             s.border.bottom.width;
  }
  size = std::max(size, 0.0f);
  if (laid_out > 0 && std::fabs(laid_out - size) <= kSizeEpsilon) return laid_out;
  return size;
}

bool debug_outlines_enabled() {
  // The variable is read once, at the first call, and the answer holds for the rest of the
  // process.
  static const bool enabled = [] {
    const auto value = base::env_raw("MORVA_DEBUG_OUTLINES");
    return value && (*value == "1" || base::equals_ignoring_ascii_case(*value, "true"));
  }();
  return enabled;
}

std::uint32_t outline_color(ir::ViewNodeKind kind) {
  using K = ir::ViewNodeKind;
  // Colours are packed with red in the lowest byte and alpha in the highest: containers get red at
  // alpha 180, the listed content and input kinds grey at alpha 50, the rest green at alpha 120.
  switch (kind) {
    case K::FlexContainer:
    case K::GridContainer:
    case K::FormContainer:
    case K::Box: return 0xff | (180u << 24);
    case K::Text:
    case K::Image:
    case K::InputBox:
    case K::TextArea:
    case K::Checkbox:
    case K::Radio:
    case K::Select:
    case K::FileInput:
    case K::DatePicker: return 0x808080 | (50u << 24);
    default: return (0xb4u << 8) | (120u << 24);
  }
}

zog::draw::Brush solid(PaintColor color) { return zog::draw::SolidBrush{color}; }

void paint_fieldset_border(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& box, std::int32_t z) {
  const css::Border& top = node.computed_style.border.top;
  // The top border stands for all four sides, in width and in colour. Without a top width nothing
  // is drawn, the legend included.
  if (top.width <= 0) return;
  const auto legend = attr_text(node, "legend_text");
  const float size = attr_number(node, "legend_font_size").value_or(16.0f);
  const float weight = attr_number(node, "legend_font_weight").value_or(700.0f);
  const bool has_legend = legend && !legend->empty();
  float legend_width = 0;
  if (has_legend) {
    // The legend is measured with the same size and weight that the text run below is drawn with.
    // If the two differed, the gap in the border would no longer fit the text.
    css::ComputedStyle legend_style;
    legend_style.font.size = size;
    legend_style.font.weight = css::FontWeight{weight};
    legend_style.font.family = std::nullopt;
    legend_width = measure_text(c.text, *legend, text_style_from_computed(legend_style));
  }
  const PaintColor color = rgba8_to_paint_color(top.color);
  for (const PaintRect& piece : fieldset_border_rects(box, top.width, legend_width, has_legend)) {
    c.painter.fill_rect_clipped(piece, solid(color), saturating_z(z, 1));
  }
  if (has_legend) {
    const PaintColor legend_color =
        zog::draw::srgba8_to_linear_premul(parse_legend_color(attr_text(node, "legend_color")));
    // The gap starts 10 px into the box and is 12 px wider than the legend, so text starting at 16
    // px has 6 px free on both sides. It goes one z above the border pieces.
    c.painter.draw_text_run_plain({box.x + 16, box.y + size * 0.25f}, *legend, size, weight, legend_color,
                                  saturating_z(z, 2));
  }
}

// The background layers over the box, the bottom (last) one first, tiled and clipped as a page's are: gradients
// through their brush, images from the files image source resolution hands out (the package's own files, data
// URIs); an image that is not available draws nothing this frame. Shorter size, position and repeat lists are not
// cycled.
void paint_background_layers(ElementPaintContext& c, const css::ComputedStyle& s, const PaintRect& box,
                             std::int32_t z) {
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones.
  if (!(box.width > 0) || !(box.height > 0)) return;
  const base::Rect area{box.x, box.y, box.width, box.height};
  const auto radii = resolve_border_radii(s.border_radius, box.width, box.height);
  const ImageResolver resolve = [&images = c.scene.images](std::string_view source) {
    return resolve_image_source(images, source);
  };
  // Counts from the last index down to 0. The test comes before the decrement, so an empty list
  // ends at once and the unsigned index is not used after wrapping.
  for (std::size_t i = s.background_image.size(); i-- > 0;) {
    const css::BackgroundImage& image = s.background_image[i];
    if (image.kind == css::BackgroundImage::Kind::None) continue;
    web::BackgroundImageLayerItem layer;
    // The style outlives the call: the layer borrows its image instead of copying a gradient's stops.
    layer.image = web::BackgroundLayerImage(web::BackgroundLayerImage(), &image);
    layer.size = i < s.background_size.size() ? s.background_size[i] : css::BackgroundSize{};
    layer.position = i < s.background_position.size() ? s.background_position[i] : css::BackgroundPosition{};
    layer.repeat = i < s.background_repeat.size() ? s.background_repeat[i] : css::BackgroundRepeat::Repeat;
    layer.layer_index = i;
    layer.painting_rect = area;
    layer.positioning_rect = area;
    layer.radii = radii;
    layer.clip_rect = area;
    paint_background_layer(c.painter, layer, z, c.text, resolve);
  }
}

void paint_own_box(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& s,
                   const PaintRect& box, std::int32_t z) {
  // Shadows, colour, images and border go from back to front with the same z, so z does not tell
  // them apart and the order of the calls has to stay. A fieldset's border is the exception, one z
  // higher.
  paint_box_shadows(c.painter, s.box_shadow, s.border_radius, box, z);
  if (s.background_clip != css::BackgroundClip::Text && s.background_color.a != 0) {
    const auto radii = resolve_border_radii(s.border_radius, box.width, box.height);
    const bool rounded = std::any_of(radii.begin(), radii.end(), [](float r) { return r > 0; });
    const auto brush = solid(rgba8_to_paint_color(s.background_color));
    if (rounded) {
      c.painter.fill_rounded_rect_clipped({box, radii}, brush, z);
    } else {
      c.painter.fill_rect_clipped(box, brush, z);
    }
  }
  if (s.background_clip != css::BackgroundClip::Text && !s.background_image.empty()) {
    paint_background_layers(c, s, box, z);
  }
  // The attribute's presence is what counts: with an empty legend the fieldset border is still
  // used, drawn without a gap.
  if (node.attrs.contains("legend_text")) {
    paint_fieldset_border(c, node, box, z);
  } else {
    paint_border(c.painter, s.border, s.border_radius, box, z);
  }
}

// Sets up the scroll container's state for this frame; gives its offset.
std::pair<float, float> update_scroll_container(ElementPaintContext& c, std::string_view id,
                                                const css::ComputedStyle& s, const ir::IrViewNode& node,
                                                const PaintRect& box) {
  // The entry is made on the first paint and kept between frames, which preserves the offset, the
  // hover flag and the time of the last scroll.
  ViewScrollState& state = c.scene.view_scroll_states[std::string(id)];
  // The viewport is the box inside its borders: a 200 px wide box with 2 px borders gives 196.
  // Borders wider than the box give 0 instead of a negative size.
  const PaintRect viewport{box.x + s.border.left.width, box.y + s.border.top.width,
                           std::max(box.width - s.border.left.width - s.border.right.width, 0.0f),
                           std::max(box.height - s.border.top.width - s.border.bottom.width, 0.0f)};
  const auto& index = c.nodes;
  float right = 0;
  float bottom = 0;
  for (const std::string& child : node.children) {
    const auto found = index.find(child);
    if (found == index.end()) continue;
    // The children are measured without a clip, because clipping to this container would hide the
    // very overflow that is being looked for.
    accumulate_content_extent(*found->second, index, std::nullopt, viewport.x, viewport.y, right, bottom,
                              c.scene.view_layout_boxes);
  }
  // Content is at least as large as the viewport: in a viewport 300 wide, a child reaching 450
  // from its left edge gives 450, and one reaching 120 gives 300.
  const float content_width = std::isnan(right) ? viewport.width : std::max(viewport.width, right);
  const float content_height = std::isnan(bottom) ? viewport.height : std::max(viewport.height, bottom);
  // The offset must be taken before the scroll state is replaced on the next line. It is then set
  // again on the state with the new sizes, and the caller paints with what the state holds
  // afterwards.
  const float x = state.scroll.offset_x;
  const float y = state.scroll.offset_y;
  state.scroll = ScrollState::make(viewport, viewport, viewport.width, viewport.height, content_width, content_height);
  state.scroll.set_offset(x, y);
  state.scroll.overflow_x = s.overflow.x;
  state.scroll.overflow_y = s.overflow.y;
  state.box = box;
  return {state.scroll.offset_x, state.scroll.offset_y};
}

void paint_view_scrollbars(ElementPaintContext& c, std::string_view id, std::int32_t z) {
  const auto found = c.scene.view_scroll_states.find(std::string(id));
  if (found == c.scene.view_scroll_states.end()) return;
  const ViewScrollState& state = found->second;
  // One flag serves both bars: a Scroll overflow on either axis, or the pointer over the
  // container, keeps them from fading.
  const bool always = state.scroll.overflow_x == css::OverflowKind::Scroll ||
                      state.scroll.overflow_y == css::OverflowKind::Scroll || state.hovered;
  const float fade = scrollbar_fade(always, c.scene.now_seconds - state.last_scroll_seconds);
  if (fade <= 0) return;
  // The fade scales each part's own alpha, so at half fade the track goes from 180 to 90 and the
  // thumb from 230 to 115. The clamp keeps the value within the one byte it is shifted into.
  const auto alpha = [&](float scale) {
    return static_cast<std::uint32_t>(std::min(std::max(scale * fade, 0.0f), 255.0f));
  };
  const PaintColor track = zog::draw::srgba8_to_linear_premul(15u | 23u << 8 | 42u << 16 | alpha(180) << 24);
  const PaintColor thumb = zog::draw::srgba8_to_linear_premul(148u | 163u << 8 | 184u << 16 | alpha(230) << 24);
  const ScrollContainerGeometry geometry{
      .scroll_left = state.scroll.offset_x, .scroll_top = state.scroll.offset_y,
      .viewport_width = state.scroll.viewport_width, .viewport_height = state.scroll.viewport_height,
      .content_width = state.scroll.content_width, .content_height = state.scroll.content_height,
      .overflow_x = state.scroll.overflow_x, .overflow_y = state.scroll.overflow_y};
  for (const ScrollbarGeometry& bar :
       {scrollbar_geometry_vertical(geometry), scrollbar_geometry_horizontal(geometry)}) {
    if (!bar.shown) continue;
    const auto offset = [&](PaintRect r) {
      r.x += state.box.x;
      r.y += state.box.y;
      return r;
    };
    // Half the thinner side gives round ends for a vertical and a horizontal bar alike. The thumb
    // takes its radius from the track.
    const float radius = std::min(bar.track.width, bar.track.height) / 2;
    const std::array<float, 4> radii{radius, radius, radius, radius};
    c.painter.fill_rounded_rect_clipped({offset(bar.track), radii}, solid(track), saturating_z(z, 500));
    c.painter.fill_rounded_rect_clipped({offset(bar.thumb), radii}, solid(thumb), saturating_z(z, 501));
  }
}

}  // namespace

ElementPaintContext::ElementPaintContext(ViewSceneState& scene, zog::draw::Painter& painter,
                                         const ir::DataDocument& data, const ir::IrViewDocument& view,
                                         const zog::draw::TextProvider& text, PaintRect cull)
    : scene(scene), painter(painter), data(data), view(view), text(text), cull(cull) {
  nodes.reserve(view.nodes.size());
  // For a repeated id emplace keeps the first node, as ViewNodeIndex does. The map holds pointers
  // into the view's list, which must not be changed while this context is in use.
  for (const ir::IrViewNode& node : view.nodes) nodes.emplace(node.id, &node);
}

const ir::IrViewNode* ElementPaintContext::find(std::string_view id) const {
  const auto found = nodes.find(std::string(id));
  return found == nodes.end() ? nullptr : found->second;
}

std::optional<float> definite_px(const std::optional<css::LengthPercentageAuto>& value) {
  if (!value || value->kind != css::LengthPercentageAuto::Kind::Length) return std::nullopt;
  if (value->length.unit == css::LengthUnit::Px) return value->length.value;
  if (value->length.unit == css::LengthUnit::Zero) return 0.0f;
  return std::nullopt;
}

// Takes four comma-separated whole numbers from 0 to 255, alpha included, with or without "rgba("
// and ")" around them. "rgba(10, 20, 30, 255)" gives 0xff1e140a, red in the lowest byte. A missing
// text or another number of parts gives opaque black.
std::uint32_t parse_legend_color(const std::optional<std::string>& text) {
  constexpr std::uint32_t kBlack = 0xff000000u;
  if (!text) return kBlack;
  std::string_view rest = *text;
  if (rest.starts_with("rgba(")) {
    rest.remove_prefix(5);
    if (rest.ends_with(')')) rest.remove_suffix(1);
  }
  const auto parts = base::split_at(rest, ',');
  if (parts.size() != 4) return kBlack;
  std::uint32_t channels[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string_view part = base::trim_ascii(parts[i]);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    const bool ok = error == std::errc{} && end == part.data() + part.size() && !part.empty() && value <= 255;
    // A part that is not wholly a number in range falls back by itself: a colour channel to 0 and
    // alpha to 255. An alpha written as "0.5" therefore reads as opaque.
    channels[i] = ok ? value : (i == 3 ? 255u : 0u);
  }
  return channels[0] | channels[1] << 8 | channels[2] << 16 | channels[3] << 24;
}

std::vector<PaintRect> fieldset_border_rects(const PaintRect& box, float bw, float legend_width, bool has_legend) {
  std::vector<PaintRect> pieces;
  if (has_legend) {
    pieces.push_back({box.x, box.y, 10, bw});
    // In a box at x = 0 that is 200 wide, a legend of 50 leaves the top line from 0 to 10 and from
    // 72 to 200. A legend that reaches the right edge leaves no second piece.
    const float after = box.x + 10 + legend_width + 12;
    const float rest = box.x + box.width - after;
    if (rest > 0) pieces.push_back({after, box.y, rest, bw});
  } else {
    pieces.push_back({box.x, box.y, box.width, bw});
  }
  pieces.push_back({box.x + box.width - bw, box.y, bw, box.height});
  pieces.push_back({box.x, box.y + box.height - bw, box.width, bw});
  pieces.push_back({box.x, box.y, bw, box.height});
  return pieces;
}

float scrollbar_fade(bool always_shown, double t) {
  if (always_shown || t < 1.5) return 1.0f;
  // Full strength lasts 1.5 seconds after the last scroll, then falls evenly to nothing over 0.3
  // seconds: t = 1.65 gives 0.5.
  if (t < 1.8) return static_cast<float>(1.0 - (t - 1.5) / 0.3);
  return 0.0f;
}

void paint_element_outline(zog::draw::Painter& painter, const css::ComputedStyle& style, const PaintRect& rect,
                           std::int32_t z) {
  paint_outline(painter, style.outline_width, style.outline_style, style.outline_color, style.outline_offset,
                style.border_radius, rect, z);
}

void pop_element_transforms(zog::draw::Painter& painter, const css::ComputedStyle& style) {
  // The 2 stands for the moves to the transform origin and back; the rest mirrors the pushes of
  // push_element_transforms. The style must be the one used for pushing, or the painter's stack is
  // left uneven.
  std::size_t n = 2 + style.transform.size() + (style.translate ? 1 : 0) + (style.rotate ? 1 : 0) +
                  (style.scale ? 1 : 0);
  while (n-- > 0) painter.pop_transform();
}

// No clip gives the rectangle back unchanged, while an empty result means that no part is left. A
// span from 0 to 100 clipped to 50 to 80 becomes 50 with width 30; rectangles that merely touch
// share nothing.
std::optional<PaintRect> clip_rect_to(const PaintRect& rect, const std::optional<PaintRect>& clip) {
  if (!clip) return rect;
  const float left = std::fmax(rect.x, clip->x);
  const float top = std::fmax(rect.y, clip->y);
  const float right = std::fmin(rect.x + rect.width, clip->x + clip->width);
  const float bottom = std::fmin(rect.y + rect.height, clip->y + clip->height);
  if (left >= right || top >= bottom) return std::nullopt;
  return PaintRect{left, top, right - left, bottom - top};
}

std::optional<PaintRect> explicit_rect(const ir::IrViewNode& node) {
  const auto& f = node.explicit_frame;
  // The frame counts as a whole: one missing or non-finite value drops it, and the content
  // measurement then uses the layout box.
  if (!f.x || !f.y || !f.width || !f.height) return std::nullopt;
  if (!std::isfinite(*f.x) || !std::isfinite(*f.y) || !std::isfinite(*f.width) || !std::isfinite(*f.height)) {
    return std::nullopt;
  }
  return PaintRect{*f.x, *f.y, *f.width, *f.height};
}

void accumulate_content_extent(const ir::IrViewNode& node,
                               const std::unordered_map<std::string, const ir::IrViewNode*>& index,
                               const std::optional<PaintRect>& clip, float origin_x, float origin_y,
                               float& max_right, float& max_bottom,
                               const std::unordered_map<std::string, ViewLayoutBox>& boxes) {
  const css::ComputedStyle& s = node.computed_style;
  // Leaves out the node with its whole subtree. This is stricter than hides, as any visibility
  // other than Visible is enough, and fixed nodes are left out because they do not belong to the
  // scrolled content.
  if (s.display == css::Display::None || s.visibility != css::Visibility::Visible ||
      s.position == css::PositionKind::Fixed) {
    return;
  }
  std::optional<PaintRect> rect = explicit_rect(node);
  if (!rect) {
    if (const auto box = boxes.find(node.id); box != boxes.end()) {
      rect = PaintRect{box->second.x, box->second.y, box->second.width, box->second.height};
    }
  }
  if (rect) {
    if (const auto visible = clip_rect_to(*rect, clip)) {
      // Extents are distances from the origin and can only grow: with the origin at 20, a box at
      // 50 that is 100 wide gives 130. Parts left of or above the origin add nothing.
      max_right = std::fmax(max_right, std::fmax(visible->x + visible->width - origin_x, 0.0f));
      max_bottom = std::fmax(max_bottom, std::fmax(visible->y + visible->height - origin_y, 0.0f));
    }
  }
  std::optional<PaintRect> child_clip = clip;
  if (s.overflow.x != css::OverflowKind::Visible || s.overflow.y != css::OverflowKind::Visible) {
    child_clip = rect ? clip_rect_to(*rect, clip) : std::nullopt;
  }
  for (const std::string& child : node.children) {
    const auto found = index.find(child);
    if (found != index.end()) {
      accumulate_content_extent(*found->second, index, child_clip, origin_x, origin_y, max_right, max_bottom, boxes);
    }
  }
}

base::Result<void> paint_element(ElementPaintContext& c, std::string_view id, std::uint32_t order) {
  const ir::IrViewNode* node = c.find(id);
  // An id without a node is skipped without an error, so a stale child entry does not stop the
  // frame.
  if (!node) return {};
  const std::string key(id);
  const auto resolved = c.scene.view_resolved_styles.find(key);
  const css::ComputedStyle& resolved_style =
      resolved != c.scene.view_resolved_styles.end() ? resolved->second : node->computed_style;
  PaintRect box;
  if (const auto found = c.scene.view_layout_boxes.find(key); found != c.scene.view_layout_boxes.end()) {
    box = {found->second.x, found->second.y, found->second.width, found->second.height};
  }
  // The frame's effective style: running animations and transitions laid over the resolved one.
  std::optional<css::ComputedStyle> animated;
  if (c.scene.scene_engine.animates(key)) {
    // The optional owns the blended style that s refers to, so it has to live until the end of the
    // call. The laid-out size is passed because the frame's own size is worked out from this style
    // further down.
    animated = apply_animated_style(resolved_style, key, c.scene.scene_engine, box.width, box.height);
  }
  const css::ComputedStyle& s = animated ? *animated : resolved_style;
  // The view is not changed while it is painted: its children are read in place.
  const std::span<const std::string> children = view_children(*node);

  if (hides(s)) return {};
  std::string walk = key;
  // Ancestors are tested by their computed style, which also covers a call that starts below a
  // hidden node. The step count is bounded by the number of nodes, so a loop in the parent links
  // cannot hang the frame.
  for (std::size_t steps = 0; steps < c.view.nodes.size(); ++steps) {
    const auto parent = c.scene.view_parent_ids.find(walk);
    if (parent == c.scene.view_parent_ids.end()) break;
    const ir::IrViewNode* parent_node = c.find(parent->second);
    if (!parent_node) break;
    if (hides(parent_node->computed_style)) return {};
    walk = parent->second;
  }

  // Only the size follows the frame's style; the position stays as laid out. Culling, transforms,
  // clip and hit region below all use this adjusted box.
  box.width = size_from_style(s.width, s, true, box.width);
  box.height = size_from_style(s.height, s, false, box.height);

  const bool transformed = is_transformed(s);
  bool outside = false;
  // A transformed node is not culled, since its laid-out box does not tell where it ends up.
  // Neither is one without any size, because its children may still be in sight.
  if (!transformed && !(box.width <= 0 && box.height <= 0)) {
    const PaintRect& cull = c.cull;
    outside = box.x + box.width < cull.x || box.x > cull.x + cull.width || box.y + box.height < cull.y ||
              box.y > cull.y + cull.height;
  }
  // Leaving here is possible because the node's clip keeps its children inside a box that is out
  // of sight. Without such a clip children may reach into the cull area, so the walk goes on and
  // just the node's own drawing is left out.
  if (outside && !children.empty() && (clips(s.overflow.x) || clips(s.overflow.y))) return {};

  // The order is capped before the cast so that a large value does not turn negative. Order 3 with
  // z-index 5 on a transformed node gives 108, and its children start from 109.
  const std::int32_t z = saturating_z(saturating_z(static_cast<std::int32_t>(std::min<std::uint32_t>(order, INT32_MAX)),
                                                   s.z_index.value_or(0)),
                                      transformed ? 100 : 0);
  const bool grouped = s.opacity < 1.0f;
  // The opacity group encloses the node and its children, so they fade as one picture. It is
  // pushed before the transforms and has to be popped after them, as unwind does.
  if (grouped) c.painter.push_opacity(std::max(s.opacity, 0.0f));
  if (transformed) push_element_transforms(c.painter, s, box);
  const auto unwind = [&] {
    if (transformed) pop_element_transforms(c.painter, s);
    if (grouped) c.painter.pop_opacity();
  };

  if (!outside) {
    if (!is_overlay(node->kind)) paint_own_box(c, *node, s, box, z);
    const WidgetPaintOutcome outcome = paint_widget(c, *node, s, box, box, z);
    if (outcome.failed) return std::unexpected(outcome.error.value_or(base::Error("widget painting failed")));
    // A widget that reports itself handled takes over the whole node: the hit region, painted
    // extent, clip and children below are skipped, so just the pushes made so far need undoing.
    if (outcome.handled) {
      unwind();
      return {};
    }
    if (box.width > 0 && box.height > 0) {
      // Index 0 holds the lowest bottom edge and index 1 the furthest right edge, both in layout
      // coordinates without the transforms.
      c.scene.painted_extent[0] = std::max(c.scene.painted_extent[0], box.y + box.height);
      c.scene.painted_extent[1] = std::max(c.scene.painted_extent[1], box.x + box.width);
    }
    c.scene.view_hit_regions.insert_or_assign(key, ViewHitRegion{box, z});
    if (debug_outlines_enabled() && box.width > 0 && box.height > 0) {
      const auto color = solid(zog::draw::srgba8_to_linear_premul(outline_color(node->kind)));
      for (const PaintRect& edge :
           {PaintRect{box.x, box.y, box.width, 1}, PaintRect{box.x, box.y + box.height - 1, box.width, 1},
            PaintRect{box.x, box.y, 1, box.height}, PaintRect{box.x + box.width - 1, box.y, 1, box.height}}) {
        c.painter.fill_rect_clipped(edge, color, 999999);
      }
    }
  }

  const bool clipped = s.overflow.x != css::OverflowKind::Visible || s.overflow.y != css::OverflowKind::Visible;
  // One axis that is not Visible is enough to clip both. The clip is pushed before the scroll
  // offset, so it stays in place while the content moves under it.
  if (clipped) {
    const auto radii = resolve_border_radii(s.border_radius, box.width, box.height);
    if (std::any_of(radii.begin(), radii.end(), [](float r) { return r > 0; })) {
      c.painter.push_clip_rounded_rect({box, radii});
    } else {
      c.painter.push_clip_rect(box);
    }
  }
  const bool scroll_container = id != c.view.root && (scrolls(s.overflow.x) || scrolls(s.overflow.y));
  bool translated = false;
  if (scroll_container) {
    const auto [ox, oy] = update_scroll_container(c, id, s, *node, box);
    if (ox != 0 || oy != 0) {
      // An offset of 40 down moves the content up by 40. The flag records the push, because at
      // offset 0 there is none to pop.
      c.painter.push_transform({1, 0, 0, 1, -ox, -oy});
      translated = true;
    }
  } else {
    // Dropping the state keeps a node that stops scrolling from holding on to an old offset; if it
    // scrolls again later, it starts with a new state.
    c.scene.view_scroll_states.erase(key);
  }

  for (const std::string& child : children) {
    // The order is unsigned, so a negative z must be raised to 0 before the cast or it would wrap
    // to a huge value. A node at z = -3 therefore hands 0 to its children, not -2.
    MORVA_TRY(paint_element(c, child, static_cast<std::uint32_t>(std::max(saturating_z(z, 1), 0))));
  }
  // The offset goes first so that the scrollbars stand still while the content moves. They are
  // drawn before the clip is popped and so stay within the container's box.
  if (translated) c.painter.pop_transform();
  if (scroll_container) paint_view_scrollbars(c, id, z);
  if (clipped) c.painter.pop_clip();
  unwind();
  return {};
}

}  // namespace morva::scene
