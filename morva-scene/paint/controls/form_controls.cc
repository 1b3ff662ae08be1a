/*
 * Draws form controls from their paint records. The entry point builds a short-lived painter
 * object for one item; it visits the record's kind, runs the matching draw overload and then adds
 * the focus ring. Record rectangles belong to the item's node box, so they are shifted to where
 * the control is now before anything is painted. Parts stack by small offsets from one base order
 * value, each addition saturating. Colours are fixed except where the computed style supplies
 * them, as for the bars' accent, the file input's box and the labels. The chevron and the swatch
 * parser at the end keep no state.
 */
#include "morva-scene/paint/controls/form_controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "morva-scene/paint/controls/control_popup.h"
#include "morva-scene/paint/controls/date_picker.h"
#include "morva-scene/paint/controls/fixed_colors.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/text/text_metrics.h"

namespace morva::scene {
namespace {

using zog::draw::PaintColor;
using zog::draw::PaintPath;
using zog::draw::PaintRect;
using zog::draw::Painter;
using zog::draw::RoundedRect;
using zog::draw::SolidBrush;
using zog::draw::Vec2;
namespace kind = web;

// Written 0xRRGGBB for hex_color and hex_brush. They must not go straight to
// srgba8_to_linear_premul, which takes red in the lowest byte.
constexpr std::uint32_t kWhite = 0xffffff;
constexpr std::uint32_t kCheckableBorder = 0x767676;
constexpr std::uint32_t kAccent = 0x1f6feb;
constexpr std::uint32_t kRangeTrack = 0xd1d5db;
constexpr std::uint32_t kBarTrack = 0xe5e7eb;
constexpr std::uint32_t kColorBorder = 0x8b99a7;

// Also false when either size is NaN, as comparisons with NaN fail, so callers that return on a
// non-positive size skip those too.
bool positive(float w, float h) { return w > 0.0f && h > 0.0f; }

// Zero, negative, infinite and NaN scales all become 1, so text is measured with a usable factor.
float usable_scale(float scale) { return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f; }

// A circle's stroke as a fully rounded rectangle, any other ellipse as a closed polyline.
void stroke_ellipse(Painter& painter, Vec2 center, Vec2 radii, float width, const PaintColor& color, std::int32_t z) {
  // Radii within 1e-6 of each other count as a circle: a square of side 2r with corner radius r
  // has the circle itself as its outline.
  if (std::fabs(radii.x - radii.y) <= 1e-6f) {
    const float r = radii.x;
    painter.stroke_rounded_rect_clipped(RoundedRect{{center.x - r, center.y - r, 2 * r, 2 * r}, {r, r, r, r}}, width,
                                        SolidBrush{color}, z);
    return;
  }
  PaintPath path;
  constexpr int kSteps = 64;
  // Runs to 64 inclusive, so the last point is back at the starting angle and the outline closes
  // without a separate call. The steps are 5.625 degrees each.
  for (int i = 0; i <= kSteps; ++i) {
    const float theta = static_cast<float>(i) / kSteps * 2.0f * std::numbers::pi_v<float>;
    const float px = center.x + radii.x * std::cos(theta);
    const float py = center.y + radii.y * std::sin(theta);
    if (i == 0) {
      path.move_to(px, py);
    } else {
      path.line_to(px, py);
    }
  }
  painter.stroke_path_clipped(std::move(path), width, color, z);
}

// Paints a single control. It holds references to the painter, the item and the style, so these
// must outlive it. It dereferences the item's style on construction and its paint record in
// paint(), so a caller has to check both beforehand.
class ControlPainter {
 public:
  // dx_ and dy_ are how far the control has moved from the box its record was made for. With
  // node_box.x 10 and rect.x 30, dx_ is 20, and a track recorded at x 12 is painted at 32.
  ControlPainter(Painter& painter, const web::FormControlItem& item, std::int32_t z, const zog::draw::TextProvider* text)
      : painter_(painter), item_(item), style_(*item.style), z_(z), text_(text),
        box_{item.rect.x, item.rect.y, item.rect.width, item.rect.height},
        dx_(item.rect.x - item.node_box.x), dy_(item.rect.y - item.node_box.y) {}

  void paint() {
    // Overload resolution picks the draw method for the kind held, so a kind added to the variant
    // needs its own overload here before this compiles.
    std::visit([&](const auto& k) { draw(k); }, item_.paint->kind.value);
    focus_ring();
  }

 private:
  // Offsets go through here so that a base near the 32-bit limit does not wrap round and drop a
  // part below the page.
  [[nodiscard]] std::int32_t z(std::int64_t offset) const { return saturating_z(z_, offset); }
  [[nodiscard]] PaintRect moved(const web::Rect& r) const { return {r.x + dx_, r.y + dy_, r.width, r.height}; }

  void draw(const kind::FormControlPaintKind::Checkbox& k) {
    const web::CheckableControlPaint& p = k.paint;
    const float w = p.rect.width;
    const float h = p.rect.height;
    if (!positive(w, h)) return;
    // The square sits at the current box with the record's size; the mark follows it.
    const float x = box_.x;
    const float y = box_.y;
    painter_.fill_rect_clipped({x, y, w, h}, hex_brush(kWhite), z_);
    stroke_rect_outline(painter_, {x, y, w, h}, 1.5f, hex_color(kCheckableBorder), z(1));
    if (!p.checked) return;
    // The inset is 12% of the shorter side, but at least 2: a 13 by 13 box gives 1.56, raised to
    // 2, and leaves a 9 by 9 fill. Boxes under 4 wide or high would get a negative size without
    // the max below.
    const float inset = std::max(0.12f * std::min(w, h), 2.0f);
    painter_.fill_rect_clipped({x + inset, y + inset, std::max(w - 2 * inset, 0.0f), std::max(h - 2 * inset, 0.0f)},
                               hex_brush(kAccent), z(2));
    if (p.mark) {
      if (const auto* check = std::get_if<web::CheckMarkCheck>(&*p.mark)) {
        // The tick's points use the same coordinates as p.rect, so the shift that brings the
        // recorded corner to the painted one keeps the tick in its place within the square.
        const float mx = x - p.rect.x;
        const float my = y - p.rect.y;
        PaintPath path;
        path.move_to(check->points[0].first + mx, check->points[0].second + my);
        path.line_to(check->points[1].first + mx, check->points[1].second + my);
        path.line_to(check->points[2].first + mx, check->points[2].second + my);
        painter_.stroke_path_clipped(std::move(path), std::max(check->width, 2.0f), hex_color(kWhite), z(3));
      }
    }
  }

  void draw(const kind::FormControlPaintKind::Radio& k) {
    const web::CheckableControlPaint& p = k.paint;
    const float w = p.rect.width;
    const float h = p.rect.height;
    if (!positive(w, h)) return;
    const float x = box_.x;
    const float y = box_.y;
    const Vec2 center{x + w / 2, y + h / 2};
    // Half the shorter side, so the circle stays round and centred in a rectangle that is not
    // square: 20 by 14 gives a radius of 7.
    const float r = std::min(w, h) / 2;
    painter_.fill_circle_clipped(center, r, hex_brush(kWhite), z_);
    stroke_ellipse(painter_, center, {r, r}, 1.5f, hex_color(kCheckableBorder), z(1));
    if (!p.checked) return;
    // A checked radio whose record has no dot still gets one, at 45% of the outer radius: 3.6 for
    // a radius of 8.
    const web::CheckMarkDot* dot = p.mark ? std::get_if<web::CheckMarkDot>(&*p.mark) : nullptr;
    if (dot != nullptr) {
      const float mx = x - p.rect.x;
      const float my = y - p.rect.y;
      const web::Rect& d = dot->rect;
      painter_.fill_ellipse_clipped({d.x + mx + d.width / 2, d.y + my + d.height / 2}, {d.width / 2, d.height / 2},
                                    hex_brush(kAccent), z(2));
    } else {
      painter_.fill_circle_clipped(center, 0.45f * r, hex_brush(kAccent), z(2));
    }
  }

  void draw(const kind::FormControlPaintKind::Select& k) {
    const web::SelectControlPaint& p = k.paint;
    if (!positive(box_.width, box_.height)) return;
    const PaintRect chevron = moved(p.chevron_rect);
    // The label never runs under the chevron.
    const float clip_width = std::min(std::max(chevron.x - 4.0f, box_.x), box_.x + box_.width) - box_.x;
    // The clip ends 4 before the chevron and is held within the box. For a box at x 10, 100 wide,
    // a chevron at 90 gives a width of 76; one at 14 or further left gives 0, not a negative
    // width.
    painter_.push_clip_rect({box_.x, box_.y, clip_width, box_.height});
    if (text_ != nullptr) paint_option_label(painter_, p.label, style_, box_, z(2), *text_);
    painter_.pop_clip();
    paint_select_chevron(painter_, chevron, z(2));
    // Painted after the clip is popped, as the list extends outside the box. It gets dx_ and dy_
    // because its rectangles are still in the record's coordinates.
    if (p.popup) paint_select_popup(painter_, *p.popup, style_, dx_, dy_, z(1000), text_);
  }

  void draw(const kind::FormControlPaintKind::Range& k) {
    const web::RangeControlPaint& p = k.paint;
    painter_.fill_rect_clipped(moved(p.track_rect), hex_brush(kRangeTrack), z_);
    painter_.fill_rect_clipped(moved(p.filled_rect), hex_brush(kAccent), z(1));
    const PaintRect thumb = moved(p.thumb_rect);
    const Vec2 center{thumb.x + thumb.width / 2, thumb.y + thumb.height / 2};
    const Vec2 radii{thumb.width / 2, thumb.height / 2};
    painter_.fill_ellipse_clipped(center, radii, hex_brush(kWhite), z(2));
    stroke_ellipse(painter_, center, radii, 1.0f, hex_color(kCheckableBorder), z(3));
  }

  void bar(const web::BarControlPaint& p) {
    // The fill takes its top and thickness from the track and only its x and width from its own
    // rectangle, so the two always line up. A track lower than 1 is painted 1 thick.
    const float thickness = std::max(p.track_rect.height, 1.0f);
    const float top = dy_ + p.track_rect.y;
    painter_.fill_rect_clipped({dx_ + p.track_rect.x, top, p.track_rect.width, thickness}, hex_brush(kBarTrack), z_);
    // The page's accent-color is used only when it names a colour; any other kind falls back to
    // the fixed accent.
    const PaintColor fill = style_.accent_color.kind == css::AccentColor::Kind::Color
                                ? rgba8_to_paint_color(style_.accent_color.color)
                                : hex_color(kAccent);
    painter_.fill_rect_clipped({dx_ + p.fill_rect.x, top, p.fill_rect.width, thickness}, SolidBrush{fill}, z(1));
  }
  void draw(const kind::FormControlPaintKind::Progress& k) { bar(k.paint); }
  void draw(const kind::FormControlPaintKind::Meter& k) { bar(k.paint); }

  void draw(const kind::FormControlPaintKind::File& k) {
    const web::FileControlPaint& p = k.paint;
    if (!positive(box_.width, box_.height)) return;
    const std::array<float, 4> radii = resolve_border_radii(style_.border_radius, box_.width, box_.height);
    // Alpha 0 is treated as no background set and gives white; any alpha from 1 up is painted as
    // it is.
    const PaintColor background =
        style_.background_color.a != 0 ? rgba8_to_paint_color(style_.background_color) : hex_color(kWhite);
    // The top border stands for all four sides, as the stroke has one width and one colour.
    // Without a top border the box still gets a grey stroke 1 wide.
    const css::Border& top = style_.border.top;
    const PaintColor border = top.width > 0.0f ? rgba8_to_paint_color(top.color) : hex_color(kBarTrack);
    const float border_width = std::max(top.width, 1.0f);
    if (std::ranges::any_of(radii, [](float r) { return r > 0.0f; })) {
      painter_.fill_rounded_rect_clipped(RoundedRect{box_, radii}, SolidBrush{background}, z(1));
      painter_.stroke_rounded_rect_clipped(RoundedRect{box_, radii}, border_width, SolidBrush{border}, z(2));
    } else {
      painter_.fill_rect_clipped(box_, SolidBrush{background}, z(1));
      stroke_rect_outline(painter_, box_, border_width, border, z(2));
    }
    if (text_ == nullptr) return;
    // Labels are drawn at 85% of the font size while the metrics come from the full-size style, so
    // ratio scales ascent and descent down to match: at 16 the size is 13.6 and the ratio 0.85.
    // The floor of 1 prevents a division by zero.
    const float size = 0.85f * style_.font.size;
    const float ratio = size / std::max(style_.font.size, 1.0f);
    const FontLineMetrics metrics = measure_styled_text(*text_, style_, usable_scale(painter_.scale_factor));
    TextRunStyle run = text_style_from_computed(style_);
    run.size = std::max(size, 1.0f);
    // Centres the ascent and descent together in r. For a height of 20, scaled ascent 10 and
    // scaled descent 4, the baseline is 13 below the top.
    const auto baseline = [&](const PaintRect& r) {
      return r.y + (r.height + ratio * metrics.ascent - ratio * metrics.descent) / 2;
    };
    const PaintColor color = rgba8_to_paint_color(style_.color);
    if (!p.button_label.empty()) {
      const PaintRect r = moved(p.button_rect);
      const float width = measure_text(*text_, p.button_label, run);
      // A label wider than the button starts at the button's left edge and runs out to the right,
      // since the max stops the centring offset from going negative.
      painter_.draw_text_run({r.x + std::max(r.width - width, 0.0f) / 2, baseline(r)}, p.button_label, size,
                             run.weight, run.style, run.family, color, z(3));
    }
    if (!p.filename_label.empty()) {
      const PaintRect r = moved(p.filename_rect);
      painter_.draw_text_run({r.x, baseline(r)}, p.filename_label, size, run.weight, run.style, run.family, color,
                             z(3));
    }
  }

  void draw(const kind::FormControlPaintKind::DateTime& k) {
    DatePicker picker = date_picker_for(k.paint, style_, {box_.x, box_.y, box_.width, box_.height},
                                        item_.paint->focus_ring.has_value());
    picker.open = k.paint.popup.has_value();
    // Worked out from the box alone, not from the window: 340 past the control's bottom edge, but
    // at least 800. A box ending at 300 gives 800, one ending at 700 gives 1040.
    picker.viewport_height = std::max(box_.y + box_.height + 340.0f, 800.0f);
    paint_date_input(picker, painter_, z_);
  }

  void draw(const kind::FormControlPaintKind::Color& k) {
    const web::ColorControlPaint& p = k.paint;
    if (!positive(box_.width, box_.height)) return;
    painter_.fill_rect_clipped(box_, hex_brush(kWhite), z_);
    stroke_rect_outline(painter_, box_, 1.0f, hex_color(kColorBorder), z(1));
    painter_.fill_rect_clipped(moved(p.swatch_rect), hex_brush(parse_swatch_color(p.color).value_or(0x000000)), z(2));
    paint_select_chevron(painter_, moved(p.chevron_rect), z(2));
  }

  void focus_ring() {
    const std::optional<web::FormControlFocusRingPaint>& ring = item_.paint->focus_ring;
    // Written as a negated comparison so that a NaN width is turned away as well.
    if (!ring || !(ring->width > 0.0f) || !positive(box_.width, box_.height)) return;
    const float b = ring->width;
    const float o = ring->offset;
    // This is the ring's outer edge; the bars of width b lie inward from it. With offset 4 and
    // width 2 they cover the band from 2 to 4 outside the box, so the ring clears the control only
    // if the offset is at least the width.
    const PaintRect r{box_.x - o, box_.y - o, box_.width + 2 * o, box_.height + 2 * o};
    const SolidBrush brush = hex_brush(0x2563eb, 150);
    // The side bars leave out the corners, which the top and bottom bars already cover: the brush
    // is translucent, and painting a corner twice would make it darker.
    const float side = std::max(r.height - 2 * b, 0.0f);
    // At the control's own key, which no other node has: an offset from it could meet the next node's key. The
    // ring lies outside the box, so the control's own parts above that key do not cover it.
    painter_.fill_rect_clipped({r.x, r.y, r.width, b}, brush, z_);
    painter_.fill_rect_clipped({r.x, r.y + r.height - b, r.width, b}, brush, z_);
    painter_.fill_rect_clipped({r.x, r.y + b, b, side}, brush, z_);
    painter_.fill_rect_clipped({r.x + r.width - b, r.y + b, b, side}, brush, z_);
  }

  Painter& painter_;
  const web::FormControlItem& item_;
  const css::ComputedStyle& style_;
  const std::int32_t z_;
  const zog::draw::TextProvider* text_;
  const PaintRect box_;
  const float dx_;
  const float dy_;
};

}  // namespace

std::optional<std::uint32_t> parse_swatch_color(std::string_view text) {
  // Only one '#' is removed; a second one then fails as a digit.
  if (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Six digits of four bits fill 24 bits, so this cannot overflow. The digits "a1" go from 10 to
    // 10 * 16 + 1 = 161.
    value = value * 16 + digit;
  }
  return value;
}

void paint_select_chevron(Painter& painter, const PaintRect& r, std::int32_t z) {
  if (!positive(r.width, r.height)) return;
  // The points are fractions of the rectangle, so the shape scales with it while the stroke width
  // stays fixed. In a 10 by 10 rectangle at the origin they are (2.5, 4), (5, 5.8) and (7.5, 4).
  PaintPath path;
  path.move_to(r.x + 0.25f * r.width, r.y + 0.4f * r.height);
  path.line_to(r.x + 0.5f * r.width, r.y + 0.58f * r.height);
  path.line_to(r.x + 0.75f * r.width, r.y + 0.4f * r.height);
  painter.stroke_path_clipped(std::move(path), 1.8f, hex_color(0x1f2933), z);
}

void paint_extra_form_control(Painter& painter, const web::FormControlItem& item, std::int32_t z,
                              const zog::draw::TextProvider* text) {
  // ControlPainter dereferences both without checking, so this test has to come before it is
  // built.
  if (!item.paint || !item.style) return;
  ControlPainter(painter, item, z, text).paint();
}

}  // namespace morva::scene
