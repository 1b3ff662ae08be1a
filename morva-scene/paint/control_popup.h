// The popups of open form controls, drawn by the engine above the page: for now the open list of a select.
#pragma once

#include <cstdint>

#include "morva-web/paint/stream_items.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// Draws the open popup of the control at order values z to z + 3: nothing for a closed control, a control
// without a popup, or a box that is empty. Without a text provider the option labels are left out.
void paint_control_popup(const web::FormControlItem& item, zog::draw::Painter& painter, std::int32_t z,
                         const zog::draw::TextProvider* text);

// Whether the control's paint record carries an open popup.
[[nodiscard]] bool has_open_popup(const web::FormControlPaint& paint);

}  // namespace morva::scene
