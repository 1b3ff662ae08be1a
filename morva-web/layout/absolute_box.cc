/*
 * Works out where an out-of-flow box sits inside its containing block, and tells whether a style
 * makes a box such a containing block. The resolver turns the style's edges, sizes, margins and
 * bounds into two independent axis records, all in border-box lengths. One placement routine
 * solves each record, so horizontal and vertical follow the same rules. It yields an offset from
 * the containing block's start edge, and the block's own origin is added only at the end.
 */
#include "morva-web/layout/absolute_box.h"

#include <cmath>
#include <limits>

#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/resolved_length.h"

namespace morva::web {
namespace {

using Kind = css::LengthPercentageAuto::Kind;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A length, percentage or calc value against `basis`; none for everything else.
std::optional<float> set_length(const std::optional<css::LengthPercentageAuto>& value, float basis,
                                float font_size) {
  if (!value || (value->kind != Kind::Length && value->kind != Kind::Percentage && value->kind != Kind::Calc)) {
    return std::nullopt;
  }
  return definite_size(value, basis, font_size);
}

// A size as a border-box length: content-box sizes get the frame added; min-content and max-content take the
// intrinsic width as it stands when there is one.
std::optional<float> border_box_size(const std::optional<css::LengthPercentageAuto>& value, float basis,
                                     float font_size, bool content_box, float frame,
                                     std::optional<float> intrinsic) {
  // The intrinsic width is returned without the frame, so it must already be a border-box width.
  // Where there is none, the size counts as not set, as it does for auto.
  if (value && (value->kind == Kind::MinContent || value->kind == Kind::MaxContent)) return intrinsic;
  const std::optional<float> size = set_length(value, basis, font_size);
  if (!size) return std::nullopt;
  return content_box ? *size + frame : *size;
}

// A min or max bound as a border-box length; `unset` for what gives no bound.
float bound(const std::optional<css::LengthPercentageAuto>& value, float basis, float font_size, bool content_box,
            float frame, std::optional<float> intrinsic, float unset) {
  if (value && (value->kind == Kind::MinContent || value->kind == Kind::MaxContent)) {
    return intrinsic.value_or(unset);
  }
  const std::optional<float> size = set_length(value, basis, font_size);
  if (!size) return unset;
  return content_box ? *size + frame : *size;
}

// Inputs of one axis. An empty optional means the style leaves that value open, which is what
// selects the case in place_axis.
struct Axis {
  std::optional<float> start;  // left or top
  std::optional<float> end;    // right or bottom
  std::optional<float> size;   // border box
  float margin_start = 0.0f;
  float margin_end = 0.0f;
  bool auto_start = false;
  bool auto_end = false;
  float cb_size = 0.0f;
  // Measured from the containing block's start edge, like the offset place_axis returns.
  float static_position = 0.0f;
  float content_size = 0.0f;  // the size the content gave
  float min = 0.0f;
  float max = kInfinity;
};

// Places one axis: returns the offset from the containing block's edge and the size.
std::pair<float, float> place_axis(const Axis& a) {
  float margin_start = a.margin_start;
  float margin_end = a.margin_end;
  // Auto margins take up free space only when both edges and the size are set; otherwise the
  // resolved margins stand.
  if (a.start && a.end && a.size) {
    // Margins are not subtracted here, so the single-auto cases below take off the other margin
    // themselves. With a block of 500, edges of 0 and a size of 200, 300 remains and two auto
    // margins get 150 each.
    const float remaining = a.cb_size - *a.start - *a.end - *a.size;
    if (a.auto_start && a.auto_end) {
      margin_start = margin_end = remaining * 0.5f;
    } else if (a.auto_start) {
      margin_start = remaining - margin_end;
    } else if (a.auto_end) {
      margin_end = remaining - margin_start;
    }
  }
  float offset = 0.0f;
  float size = 0.0f;
  if (a.start) {
    // Once start and size are both set, the end edge no longer affects the offset except through
    // the auto margins above.
    offset = *a.start + margin_start;
    if (a.size) {
      size = *a.size;
    } else if (a.end) {
      // Both edges without a size stretch the box: a block of 500 with edges 20 and 30 and a start
      // margin of 10 gives 440. The floor keeps edges that cross from producing a negative size.
      size = max_length(0.0f, a.cb_size - *a.start - *a.end - margin_start - margin_end);
    } else {
      size = a.content_size;
    }
  } else if (a.end) {
    size = a.size.value_or(a.content_size);
    offset = a.cb_size - *a.end - margin_end - size;
  } else {
    size = a.size.value_or(a.content_size);
    offset = a.static_position + margin_start;
  }
  // The minimum is applied after the maximum, so it wins when they conflict: size 300 with max 200
  // and min 250 becomes 250.
  const float clamped = max_length(max_length(min_length(size, a.max), a.min), 0.0f);
  if (std::fabs(clamped - size) > kLayoutEpsilon) {
    // A box anchored by its end edge alone keeps that edge where it is.
    if (a.end && !a.start) offset -= clamped - size;
    size = clamped;
  }
  return {offset, size};
}

}  // namespace

bool establishes_containing_block(const css::ComputedStyle& style) {
  if (style.position != css::PositionKind::Static) return true;
  if (!style.transform.empty() || !style.filter.empty() || !style.backdrop_filter.empty()) return true;
  if (style.perspective || style.rotate || style.scale || style.translate) return true;
  // Announcing one of these properties is enough, even while the property itself has no value.
  if (style.will_change.kind == css::WillChange::Kind::Properties) {
    for (const std::string& name : style.will_change.properties) {
      if (name == "filter" || name == "transform" || name == "perspective" || name == "backdrop-filter") return true;
    }
  }
  return false;
}

// The static position (sx, sy) must be relative to the origin of cb, because that origin is added
// to the result. The content size (w, h) is used as a border-box size, with no frame added.
Rect resolve_absolute_box(const css::ComputedStyle& style, float sx, float sy, float w, float h, const Rect& cb,
                          std::optional<float> intrinsic_width) {
  const float font_size = style.font.size;
  const ResolvedSides padding = resolved_padding(style);
  const float h_frame = visible_border_width(style.border.left) + visible_border_width(style.border.right) +
                        padding[3].resolve(cb.width) + padding[1].resolve(cb.width);
  // Vertical padding percentages also resolve against the containing block's width, as CSS
  // requires; the vertical margins below do the same.
  const float v_frame = visible_border_width(style.border.top) + visible_border_width(style.border.bottom) +
                        padding[0].resolve(cb.width) + padding[2].resolve(cb.width);
  const bool content_box = style.box_sizing == css::BoxSizing::ContentBox;
  const ResolvedSides margin = resolved_margin(style);

  Axis x;
  x.start = set_length(style.left, cb.width, font_size);
  x.end = set_length(style.right, cb.width, font_size);
  x.size = border_box_size(style.width, cb.width, font_size, content_box, h_frame, intrinsic_width);
  x.margin_start = margin[3].resolve(cb.width);
  x.margin_end = margin[1].resolve(cb.width);
  x.auto_start = margin[3].is_auto();
  x.auto_end = margin[1].is_auto();
  x.cb_size = cb.width;
  x.static_position = sx;
  x.content_size = w;
  x.min = bound(style.min_width, cb.width, font_size, content_box, h_frame, intrinsic_width, 0.0f);
  x.max = bound(style.max_width, cb.width, font_size, content_box, h_frame, intrinsic_width, kInfinity);

  Axis y;
  y.start = set_length(style.top, cb.height, font_size);
  y.end = set_length(style.bottom, cb.height, font_size);
  // No intrinsic height is passed, so min-content and max-content heights act as unset: the box
  // stretches between two set edges or takes the content height.
  y.size = border_box_size(style.height, cb.height, font_size, content_box, v_frame, std::nullopt);
  y.margin_start = margin[0].resolve(cb.width);
  y.margin_end = margin[2].resolve(cb.width);
  y.auto_start = margin[0].is_auto();
  y.auto_end = margin[2].is_auto();
  y.cb_size = cb.height;
  y.static_position = sy;
  y.content_size = h;
  y.min = bound(style.min_height, cb.height, font_size, content_box, v_frame, std::nullopt, 0.0f);
  y.max = bound(style.max_height, cb.height, font_size, content_box, v_frame, std::nullopt, kInfinity);

  const auto [left, width] = place_axis(x);
  const auto [top, height] = place_axis(y);
  return {cb.x + left, cb.y + top, width, height};
}

}  // namespace morva::web
