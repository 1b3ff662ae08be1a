/*
 * Resolves a box's sizes in a fixed order: borders, padding and gutters first, then the content
 * width, and last the margins, because auto margins can share only what the width leaves.
 * resolve_box_metrics fills a fresh BoxMetrics this way, calling scrollbar_gutters and
 * spread_auto_margins as it goes. clamp_width and clamp_height bound a size the caller already
 * has, through one shared helper. Nothing is kept between calls.
 */
#include "morva-web/layout/box_metrics.h"

#include <cmath>
#include <limits>

#include "morva-css/values/resolve_px.h"
#include "morva-web/layout/resolved_length.h"

namespace morva::web {

bool is_auto_size(const std::optional<css::LengthPercentageAuto>& value) {
  return !value || value->kind == css::LengthPercentageAuto::Kind::Auto;
}

Gutters scrollbar_gutters(const css::ComputedStyle& style) {
  if (style.scrollbar_width == css::ScrollbarWidth::None) return {};
  const css::OverflowKind y = style.overflow.y;
  // Overflow on the y axis alone decides; the x axis is not looked at, and visible overflow keeps
  // no gutter.
  if (y != css::OverflowKind::Hidden && y != css::OverflowKind::Scroll && y != css::OverflowKind::Auto) return {};
  switch (style.scrollbar_gutter) {
    case css::ScrollbarGutter::Stable: return {0.0f, kScrollbarGutterPx};
    case css::ScrollbarGutter::Both: return {kScrollbarGutterPx, kScrollbarGutterPx};
    case css::ScrollbarGutter::Auto: break;
  }
  return {};
}

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool border_box_sizing(const css::ComputedStyle& style) { return style.box_sizing == css::BoxSizing::BorderBox; }

// A bound of min- or max-size reduced by what the box-sizing model puts outside the content box.
float content_bound(std::optional<float> bound, float reduction, float otherwise) {
  if (!bound) return otherwise;
  // The bound stops at 0: a min-width of 30 with a reduction of 50 gives 0, not -20.
  return max_length(*bound - reduction, 0.0f);
}

}  // namespace

void spread_auto_margins(const css::ComputedStyle& style, float cb_width, float used_width, BoxMetrics& metrics) {
  const bool left_auto = style.margin.left.kind == css::LengthPercentageAuto::Kind::Auto;
  const bool right_auto = style.margin.right.kind == css::LengthPercentageAuto::Kind::Auto;
  // The fixed margins must already be in `metrics`. With a containing block of 500, a width of 300
  // and a frame of 20, 180 px are free: two auto margins get 90 each, and an auto right margin
  // beside a left one of 30 gets 150.
  const float free_space = cb_width - used_width - metrics.horizontal_frame();
  // A NaN `cb_width` makes this comparison false, so auto margins become 0.
  const bool room = free_space > 0.0f;
  if (left_auto && right_auto) {
    metrics.margin.left = metrics.margin.right = room ? free_space * 0.5f : 0.0f;
  } else if (right_auto) {
    metrics.margin.right = room ? max_length(free_space - metrics.margin.left, 0.0f) : 0.0f;
  } else if (left_auto) {
    metrics.margin.left = room ? max_length(free_space - metrics.margin.right, 0.0f) : 0.0f;
  }
}

BoxMetrics resolve_box_metrics(const css::ComputedStyle& style, float cb_width) {
  BoxMetrics m;
  const float font_size = style.font.size;
  m.border = {visible_border_width(style.border.top), visible_border_width(style.border.right),
              visible_border_width(style.border.bottom), visible_border_width(style.border.left)};
  m.padding = {side_px(style.padding.top, font_size, cb_width), side_px(style.padding.right, font_size, cb_width),
               side_px(style.padding.bottom, font_size, cb_width), side_px(style.padding.left, font_size, cb_width)};
  const Gutters gutter = scrollbar_gutters(style);
  const float gutters = gutter.left + gutter.right;
  // Summed before the gutters are added to the padding below; afterwards they would be counted
  // twice.
  const float edges = m.padding.horizontal() + gutters + m.border.horizontal();
  m.padding.left += gutter.left;
  m.padding.right += gutter.right;
  // Content-box sizing puts only the gutters inside the specified width; border-box sizing all the edges.
  const float reduction = border_box_sizing(style) ? edges : gutters;

  std::optional<float> specified;
  // A width of 200 with 10 px of padding and 1 px of border on each side and no gutter leaves 178
  // under border-box sizing and stays 200 under content-box sizing.
  if (auto width = definite_size(style.width, cb_width, font_size)) {
    specified = max_length(*width - reduction, 0.0f);
  } else if (is_auto_size(style.width) && style.aspect_ratio && *style.aspect_ratio > 0.0f && style.height) {
    using Kind = css::LengthPercentageAuto::Kind;
    std::optional<float> height;
    if (style.height->kind == Kind::Length) height = css::resolve_px(style.height->length, font_size);
    // No height basis is passed in, so a percentage counts as 0 and a calc by its `length_px`
    // alone.
    if (style.height->kind == Kind::Percentage) height = 0.0f;
    if (style.height->kind == Kind::Calc) height = style.height->length_px;
    if (height) specified = *height * *style.aspect_ratio - gutters;
  }
  const float min = content_bound(definite_size(style.min_width, cb_width, font_size), reduction, 0.0f);
  const float max = content_bound(definite_size(style.max_width, cb_width, font_size), reduction, kInfinity);
  const float fill = max_length(cb_width - edges, 0.0f);
  float used = 0.0f;
  if (specified) {
    used = max_length(min, min_length(max, *specified));  // min wins
    m.width = used;
  } else {
    used = min_length(max, max_length(min, fill));  // max wins over the fill width
    // `m.width` stays empty when the box simply fills its containing block, and the aspect-ratio
    // height below is then left unset too.
    if (std::fabs(used - fill) > kLayoutEpsilon) m.width = used;
  }

  // Top and bottom margins also take their percentages from the containing block's width, as CSS
  // requires.
  m.margin.top = side_px(style.margin.top, font_size, cb_width);
  m.margin.bottom = side_px(style.margin.bottom, font_size, cb_width);
  m.margin.left = side_px(style.margin.left, font_size, cb_width);
  m.margin.right = side_px(style.margin.right, font_size, cb_width);
  spread_auto_margins(style, cb_width, used, m);

  if (is_auto_size(style.height) && style.aspect_ratio && *style.aspect_ratio > 0.0f && m.width) {
    // The gutters count towards the ratio: a content width of 190 with a 10 px gutter and a ratio
    // of 2 gives 100.
    m.aspect_height = (gutters + *m.width) / *style.aspect_ratio;
  }
  return m;
}

namespace {

float clamp_size(const css::ComputedStyle& style, const std::optional<css::LengthPercentageAuto>& min_value,
                 const std::optional<css::LengthPercentageAuto>& max_value, float basis, float edges, float value) {
  const float reduction = border_box_sizing(style) ? edges : 0.0f;
  const float min = content_bound(definite_size(min_value, basis, style.font.size), reduction, 0.0f);
  const float max = content_bound(definite_size(max_value, basis, style.font.size), reduction, kInfinity);
  // Under border-box sizing with 20 px of edges, a minimum of 100 becomes 80, so a value of 50 is
  // raised to 80.
  return max_length(min_length(value, max), min);
}

}  // namespace

float clamp_width(const css::ComputedStyle& style, float basis, float edges, float value) {
  return clamp_size(style, style.min_width, style.max_width, basis, edges, value);
}

float clamp_height(const css::ComputedStyle& style, float basis, float edges, float value) {
  return clamp_size(style, style.min_height, style.max_height, basis, edges, value);
}

}  // namespace morva::web
