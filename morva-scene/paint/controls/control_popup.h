// The popups of open form controls, drawn by the engine above the page: the open list of a select and the
// picker of a date control.
#pragma once

#include <cstdint>
#include <string>

#include "morva-css/computed_style.h"
#include "morva-web/paint/stream_items.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// Draws the open popup of the control at order values z and above: nothing for a closed control, a control
// without a popup, or a box that is empty. Without a text provider the option labels are left out.
void paint_control_popup(const web::FormControlItem& item, zog::draw::Painter& painter, std::int32_t z,
                         const zog::draw::TextProvider* text);

// Whether the control's paint record carries an open popup.
[[nodiscard]] bool has_open_popup(const web::FormControlPaint& paint);

// The open list: a white panel, the highlighted or selected rows filled, the labels, then a grey outline, at z to
// z + 3. The record's rectangles move by (dx, dy) onto the control's current box.
void paint_select_popup(zog::draw::Painter& painter, const web::SelectPopupPaint& popup,
                        const css::ComputedStyle& style, float dx, float dy, std::int32_t z,
                        const zog::draw::TextProvider* text);

// The label 10 px in from the row's left edge, centred on the row's height by the font's line metrics.
void paint_option_label(zog::draw::Painter& painter, const std::string& label, const css::ComputedStyle& style,
                        const zog::draw::PaintRect& row, std::int32_t z, const zog::draw::TextProvider& text);

// An axis-aligned outline of four filled bands, at least 1 px and at most half the rectangle thick.
void stroke_rect_outline(zog::draw::Painter& painter, const zog::draw::PaintRect& rect, float width,
                         const zog::draw::PaintColor& color, std::int32_t z);

}  // namespace morva::scene
