// The colours the engine's own controls share: the outline of a plain control, the focus ring, and the colour of
// a control in error. Both the page's form controls and the widgets of precompiled views read them from here.
#pragma once

#include "morva-scene/paint/controls/fixed_colors.h"
#include "zog-draw/paint_color.h"

namespace morva::scene {

struct ControlTheme {
  zog::draw::PaintColor border = hex_color(0xcbd5e1);
  zog::draw::PaintColor focus_ring = hex_color(0x3f82f6);
  zog::draw::PaintColor error = hex_color(0xdc2626);
};

// The one theme of this build.
[[nodiscard]] inline const ControlTheme& control_theme() {
  static const ControlTheme theme;
  return theme;
}

}  // namespace morva::scene
