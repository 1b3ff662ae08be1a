// The text measurer of the windowless programs: the real one, over the process's system text provider. It is a
// library of its own, so the engine library never depends on the drawing library's text system.
#include "morva-scene/text/layout_tool_measurer.h"

#include <memory>
#include <utility>

#include "morva-base/error.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-web/layout/text_measurer.h"
#include "zog-draw/text/system_text_provider.h"

namespace {

// Keeps the provider alive for as long as the measurer that borrows it.
class SystemTextMeasurer final : public morva::web::TextMeasurer {
 public:
  explicit SystemTextMeasurer(std::shared_ptr<const zog::draw::SystemTextProvider> provider)
      : provider_(std::move(provider)), measurer_(*provider_, 1.0f) {}

  [[nodiscard]] float measure_text_for_layout(std::string_view text,
                                              const morva::css::ComputedStyle& style) const override {
    return measurer_.measure_text_for_layout(text, style);
  }
  [[nodiscard]] float space_width(const morva::css::ComputedStyle& style) const override {
    return measurer_.space_width(style);
  }
  [[nodiscard]] morva::web::LineMetrics line_metrics(const morva::css::ComputedStyle& style) const override {
    return measurer_.line_metrics(style);
  }
  [[nodiscard]] morva::web::LineMetrics text_line_metrics(std::string_view text,
                                                          const morva::css::ComputedStyle& style) const override {
    return measurer_.text_line_metrics(text, style);
  }
  [[nodiscard]] morva::web::TextPrefixFit fit_text_prefix(std::string_view text,
                                                          const morva::css::ComputedStyle& style,
                                                          float max_width) const override {
    return measurer_.fit_text_prefix(text, style, max_width);
  }
  [[nodiscard]] float x_height(const morva::css::ComputedStyle& style) const override {
    return measurer_.x_height(style);
  }
  [[nodiscard]] bool answers_from_any_thread() const override { return measurer_.answers_from_any_thread(); }

 private:
  std::shared_ptr<const zog::draw::SystemTextProvider> provider_;
  morva::scene::ProviderTextMeasurer measurer_;
};

}  // namespace

morva::base::Result<std::unique_ptr<morva::web::TextMeasurer>> make_text_measurer() {
  MORVA_TRY_ASSIGN(std::shared_ptr<zog::draw::SystemTextProvider> provider, zog::draw::resolve_canvas_font_family());
  return std::make_unique<SystemTextMeasurer>(std::move(provider));
}
