// A text measurer with fixed metrics for tests, tools and benchmarks: every Unicode scalar value is 8 px wide,
// ascent 12, descent 4, no line gap, x-height 8; a line may break after any space. Font sizes are ignored.
#pragma once

#include "morva-web/layout/text_measurer.h"

namespace morva::web::testing {

class FixedAdvanceTextMeasurer final : public TextMeasurer {
 public:
  static constexpr float kAdvance = 8.0f;
  static constexpr float kAscent = 12.0f;
  static constexpr float kDescent = 4.0f;
  static constexpr float kXHeight = 8.0f;

  [[nodiscard]] float measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const override;
  [[nodiscard]] float space_width(const css::ComputedStyle& style) const override;
  [[nodiscard]] LineMetrics line_metrics(const css::ComputedStyle& style) const override;
  // No fallback fonts: the style's metrics.
  [[nodiscard]] LineMetrics text_line_metrics(std::string_view, const css::ComputedStyle& style) const override {
    return line_metrics(style);
  }
  [[nodiscard]] TextPrefixFit fit_text_prefix(std::string_view text, const css::ComputedStyle& style,
                                              float max_width) const override;
  [[nodiscard]] float x_height(const css::ComputedStyle& style) const override;
  // Keeps no state.
  [[nodiscard]] bool answers_from_any_thread() const override { return true; }
};

}  // namespace morva::web::testing
