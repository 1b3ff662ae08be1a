// Text metrics over the drawing library's text provider: the run style of a computed style, the font line
// metrics of a style, advance widths, and the layout engine's text measurer built on them. Widths and
// metrics are CSS pixels rounded up to 1/64 px, so they stay stable from frame to frame. The metrics and the
// widths are kept in process-wide caches keyed by the provider's serial number and its font generation, so a
// later provider or a newly registered font never reads another's answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morva-css/computed_style.h"
#include "morva-web/layout/text_measurer.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// The style of one text run.
struct TextRunStyle {
  // The computed family text, trimmed; none when that is empty.
  std::optional<std::string> family;
  // CSS pixels, never below 1.
  float size = 16.0f;
  // As computed, not clamped.
  float weight = 400.0f;
  float letter_spacing = 0.0f;
  float word_spacing = 0.0f;
  // Device pixels per CSS pixel; callers set it.
  float scale = 1.0f;
  // 0 normal, 1 italic, 2 oblique.
  std::uint8_t style = 0;

  friend bool operator==(const TextRunStyle&, const TextRunStyle&) = default;
};

// A style's vertical metrics in CSS pixels, each a multiple of 1/64 and never negative.
struct FontLineMetrics {
  float ascent = 0.0f;
  float descent = 0.0f;
  // The part of the line height beyond ascent plus descent.
  float leading = 0.0f;
  float x_height = 0.0f;

  friend bool operator==(const FontLineMetrics&, const FontLineMetrics&) = default;
};

[[nodiscard]] TextRunStyle text_style_from_computed(const css::ComputedStyle& style);

// The used line height in CSS pixels: `normal` is 1.2 × the font size, a number n is n × the font size, a
// length is itself.
[[nodiscard]] float line_height_px(const css::ComputedStyle& style);

// The line metrics of the style at `scale` device pixels per CSS pixel (a scale that is not a positive
// finite number counts as 1).
[[nodiscard]] FontLineMetrics measure_styled_text(const zog::draw::TextProvider& provider,
                                                  const css::ComputedStyle& style, float scale);

// Whether a grapheme cluster is one of the spaces word spacing widens (space, tab, no-break space).
[[nodiscard]] bool is_spacing_cluster(std::string_view cluster);

// The advance width of `text` in the run style, with font fallback, letter and word spacing; 0 for "".
[[nodiscard]] float measure_text(const zog::draw::TextProvider& provider, std::string_view text,
                                 const TextRunStyle& style);

// How many entries the two process-wide caches hold (for diagnostics).
[[nodiscard]] std::size_t font_metrics_cache_size();
[[nodiscard]] std::size_t measure_text_cache_size();

// The layout engine's text measurer over a text provider it borrows for as long as layout runs.
class ProviderTextMeasurer final : public web::TextMeasurer {
 public:
  ProviderTextMeasurer(const zog::draw::TextProvider& provider, float scale) : provider_(provider), scale_(scale) {}

  [[nodiscard]] float measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const override;
  [[nodiscard]] float space_width(const css::ComputedStyle& style) const override;
  [[nodiscard]] web::LineMetrics line_metrics(const css::ComputedStyle& style) const override;
  [[nodiscard]] web::LineMetrics text_line_metrics(std::string_view text,
                                                   const css::ComputedStyle& style) const override;
  // The longest prefix of whole grapheme clusters that fits.
  [[nodiscard]] web::TextPrefixFit fit_text_prefix(std::string_view text, const css::ComputedStyle& style,
                                                   float max_width) const override;
  [[nodiscard]] float x_height(const css::ComputedStyle& style) const override;
  // Its caches are per thread or behind locks, and a text provider may be asked from any thread.
  [[nodiscard]] bool answers_from_any_thread() const override { return true; }

 private:
  const zog::draw::TextProvider& provider_;
  float scale_ = 1.0f;
};

}  // namespace morva::scene
