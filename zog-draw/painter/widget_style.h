// The default look of the widgets frame painting draws for view documents: the style record's default values and
// the default colours of the widget-style interface, as 8-bit sRGB turned premultiplied linear.
#pragma once

#include <array>

#include "zog-draw/paint_color.h"

namespace zog::draw {

struct WidgetStyle {
  PaintColor colour_1;
  PaintColor colour_2;
  PaintColor colour_3;
  PaintColor colour_4;
  PaintColor colour_5;
  PaintColor colour_6;
  PaintColor colour_7;
  float length_1 = 14.0f;
  float length_2 = 6.0f;
  float length_3 = 8.0f;
  bool flag = true;

  [[nodiscard]] std::array<PaintColor, 7> colours() const {
    return {colour_1, colour_2, colour_3, colour_4, colour_5, colour_6, colour_7};
  }
};

[[nodiscard]] WidgetStyle default_widget_style();

// The widget-style interface. The operations with defaults are listed by their position in the interface
// (10th, 11th, ...); the implementing record supplies the others.
class WidgetStyleSource {
 public:
  virtual ~WidgetStyleSource() = default;
  [[nodiscard]] virtual PaintColor colour_10() const;
  [[nodiscard]] virtual PaintColor colour_11() const;
  [[nodiscard]] virtual PaintColor colour_12() const;
  [[nodiscard]] virtual PaintColor colour_13() const;
  [[nodiscard]] virtual PaintColor colour_22() const;
  [[nodiscard]] virtual PaintColor colour_32() const;
  [[nodiscard]] virtual PaintColor colour_35() const;
  // The 36th operation: the record's seven colours, in record order.
  [[nodiscard]] virtual std::array<PaintColor, 7> record_colours() const { return style().colours(); }
  [[nodiscard]] virtual WidgetStyle style() const { return default_widget_style(); }
};

}  // namespace zog::draw
