// The text measurement layout is handed with its context. Every text width, space width and font metric of
// layout comes from it; frame painting implements it over the drawing library's text system, and tests and
// tools use a fixed-advance measurer.
#pragma once

#include <cstddef>
#include <string_view>

#include "morva-css/computed_style.h"

namespace morva::web {

// A font's vertical metrics in px.
struct LineMetrics {
  float ascent = 0.0f;
  float descent = 0.0f;
  float line_gap = 0.0f;

  friend bool operator==(const LineMetrics&, const LineMetrics&) = default;
};

// The longest prefix of a text that fits a width: its length in bytes and its width.
struct TextPrefixFit {
  std::size_t bytes = 0;
  float width = 0.0f;

  friend bool operator==(const TextPrefixFit&, const TextPrefixFit&) = default;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The width of `text` in the style's font. Under white-space normal, nowrap and pre-line a text of several
  // words (split at white space) is the sum of its words plus one space width between each two.
  [[nodiscard]] virtual float measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const = 0;
  // The width of one space: "x x" less twice "x", not below 0, rounded up to a multiple of 1/64 px.
  [[nodiscard]] virtual float space_width(const css::ComputedStyle& style) const = 0;
  [[nodiscard]] virtual LineMetrics line_metrics(const css::ComputedStyle& style) const = 0;
  // The metrics of the fonts `text` is drawn with, for a line height of normal: the style's font's metrics, or,
  // when the text takes fallback fonts for characters the style's font lacks, the style's line gap with an
  // ascent and a descent grown so that, with half the line gap above and half below, they reach as far as
  // each fallback font's own ascent and descent with half its line gap. A measurer that knows no fallback
  // fonts answers the style's font's metrics.
  [[nodiscard]] virtual LineMetrics text_line_metrics(std::string_view text,
                                                      const css::ComputedStyle& style) const = 0;
  // The longest prefix ending at a break opportunity whose width is at most `max_width`; the whole text when
  // it fits; 0 and 0 for an empty text or a width of 0 or less.
  [[nodiscard]] virtual TextPrefixFit fit_text_prefix(std::string_view text, const css::ComputedStyle& style,
                                                      float max_width) const = 0;
  // The font's x-height, rounded up to a multiple of 1/64 px, not below 0.
  [[nodiscard]] virtual float x_height(const css::ComputedStyle& style) const = 0;
  // Whether layout may ask this measurer from several threads at once: it keeps no state a second caller could
  // see half written. A measurer that does not say so is only ever asked from the thread that runs layout.
  [[nodiscard]] virtual bool answers_from_any_thread() const { return false; }
};

}  // namespace morva::web
