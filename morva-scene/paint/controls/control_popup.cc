/*
 * Draws the open list of a select or the picker of a date control from the control's paint record.
 * Lists replay rectangles from that record, shifted to the control's present place, whereas a date
 * panel is computed afresh from the present box by the date picker. Layers are stacked by offsets
 * from the given z: panel, row fills, labels, outline.
 */
#include "morva-scene/paint/controls/control_popup.h"

#include <algorithm>
#include <cmath>

#include "morva-scene/paint/controls/date_picker.h"
#include "morva-scene/paint/controls/fixed_colors.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/text/text_metrics.h"

namespace morva::scene {
namespace {

using zog::draw::PaintRect;
using zog::draw::Painter;

PaintRect moved(const web::Rect& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }

// Zero, negative, infinite and NaN scales fall back to 1, so text is never measured at a
// meaningless size.
float usable_scale(float scale) { return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f; }

}  // namespace

void stroke_rect_outline(Painter& painter, const PaintRect& r, float width, const zog::draw::PaintColor& color,
                         std::int32_t z) {
  // Half the smaller side caps the thickness, so opposite bands meet at most in the middle: a 1 px
  // wide rectangle gets t = 0.5 even though the floor is 1.
  const float t = std::min({std::max(width, 1.0f), r.width / 2, r.height / 2});
  const zog::draw::SolidBrush brush{color};
  painter.fill_rect_clipped({r.x, r.y, r.width, t}, brush, z);
  painter.fill_rect_clipped({r.x, r.y + r.height - t, r.width, t}, brush, z);
  painter.fill_rect_clipped({r.x, r.y, t, r.height}, brush, z);
  painter.fill_rect_clipped({r.x + r.width - t, r.y, t, r.height}, brush, z);
}

void paint_option_label(Painter& painter, const std::string& label, const css::ComputedStyle& style,
                        const PaintRect& row, std::int32_t z, const zog::draw::TextProvider& text) {
  if (label.empty()) return;
  const FontLineMetrics metrics = measure_styled_text(text, style, usable_scale(painter.scale_factor));
  const float line = metrics.ascent + metrics.descent + metrics.leading;
  // A 30 px row with a 20 px line and a 15 px ascent puts the baseline at row.y + 5 + 15. A line
  // taller than its row starts at the row's top and runs over the bottom.
  const float baseline = row.y + std::max(row.height - line, 0.0f) / 2 + metrics.ascent;
  const TextRunStyle run = text_style_from_computed(style);
  painter.draw_text_run({row.x + 10.0f, baseline}, label, run.size, run.weight, run.style, run.family,
                        rgba8_to_paint_color(style.color), z);
}

void paint_select_popup(Painter& painter, const web::SelectPopupPaint& popup, const css::ComputedStyle& style,
                        float dx, float dy, std::int32_t z, const zog::draw::TextProvider* text) {
  const PaintRect panel = moved(popup.rect, dx, dy);
  // Written as negated comparisons so that a NaN size is turned away as well.
  if (!(panel.width > 0.0f) || !(panel.height > 0.0f)) return;
  painter.fill_rect_clipped(panel, hex_brush(0xffffff), z);
  const std::int32_t rows_z = saturating_z(z, 1);
  for (const web::SelectOptionPaint& option : popup.options) {
    const PaintRect row = moved(option.rect, dx, dy);
    // A row that is both highlighted and selected takes the highlight fill.
    if (option.highlighted) {
      painter.fill_rect_clipped(row, hex_brush(0xdce9ff), rows_z);
    } else if (option.selected) {
      painter.fill_rect_clipped(row, hex_brush(0xf5f7fa), rows_z);
    }
    if (text != nullptr) paint_option_label(painter, option.label, style, row, saturating_z(z, 2), *text);
  }
  // Rows may reach the panel's edge, so the outline goes above their fills and labels.
  stroke_rect_outline(painter, panel, 1.0f, hex_color(0x8b99a7), saturating_z(z, 3));
}

bool has_open_popup(const web::FormControlPaint& paint) {
  if (const auto* select = std::get_if<web::FormControlPaintKind::Select>(&paint.kind.value)) {
    return select->paint.popup.has_value();
  }
  if (const auto* date = std::get_if<web::FormControlPaintKind::DateTime>(&paint.kind.value)) {
    return date->paint.popup.has_value();
  }
  return false;
}

void paint_control_popup(const web::FormControlItem& item, Painter& painter, std::int32_t z,
                         const zog::draw::TextProvider* text) {
  if (!item.paint || !item.style) return;
  if (!(item.rect.width > 0.0f) || !(item.rect.height > 0.0f)) return;
  if (const auto* date = std::get_if<web::FormControlPaintKind::DateTime>(&item.paint->kind.value)) {
    if (!date->paint.popup) return;
    // The picker is laid out from the present rectangle and so needs none of the shift that lists
    // get below.
    DatePicker picker = date_picker_for(date->paint, *item.style,
                                        {item.rect.x, item.rect.y, item.rect.width, item.rect.height},
                                        item.paint->focus_ring.has_value());
    picker.open = true;
    // Replaces the default of 800, since popup_top compares against this height when it picks a
    // side.
    picker.viewport_height = static_cast<float>(painter.target_height);
    paint_date_picker(picker, painter, z);
    return;
  }
  // The record's rectangles were laid out against the stored box; the control may since have moved (sticky).
  const float dx = item.rect.x - item.node_box.x;
  // A box stored at y 300 and now at 340 gives dy = 40, so a row recorded at 330 is painted at
  // 370.
  const float dy = item.rect.y - item.node_box.y;
  if (const auto* select = std::get_if<web::FormControlPaintKind::Select>(&item.paint->kind.value)) {
    if (select->paint.popup) paint_select_popup(painter, *select->paint.popup, *item.style, dx, dy, z, text);
  }
}

}  // namespace morva::scene
