/*
 * Measures text by counting Unicode scalar values and multiplying by one advance, so expected
 * widths can be worked out by hand. The layout measurement collapses white space as the style
 * asks, while the prefix fit counts what is there and ignores the style.
 */
#include "morva-web/testing/fixed_advance_text_measurer.h"

#include "morva-base/utf8.h"

namespace morva::web::testing {
namespace {

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

float scalar_width(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += base::decode_utf8_at(text, at).length) ++count;
  return static_cast<float>(count) * FixedAdvanceTextMeasurer::kAdvance;
}

bool collapses_spaces(const css::ComputedStyle& style) {
  const css::WhiteSpace mode = style.text.white_space;
  return mode == css::WhiteSpace::Normal || mode == css::WhiteSpace::Nowrap || mode == css::WhiteSpace::PreLine;
}

}  // namespace

float FixedAdvanceTextMeasurer::measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const {
  // Modes that preserve spaces count each scalar, white space included.
  if (!collapses_spaces(style)) return scalar_width(text);
  float words_width = 0.0f;
  std::size_t words = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_white_space(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !is_white_space(text[at])) ++at;
    if (at == start) break;
    words_width += scalar_width(text.substr(start, at - start));
    ++words;
  }
  // With at most one word the edge spaces count: " a" is 16 px wide. With more words they don't: "
  // a  b " is 8 + 8 for the words plus 8 for one gap, 24 px.
  if (words <= 1) return scalar_width(text);
  return words_width + static_cast<float>(words - 1) * space_width(style);
}

float FixedAdvanceTextMeasurer::space_width(const css::ComputedStyle&) const { return kAdvance; }

LineMetrics FixedAdvanceTextMeasurer::line_metrics(const css::ComputedStyle&) const {
  return LineMetrics{kAscent, kDescent, 0.0f};
}

TextPrefixFit FixedAdvanceTextMeasurer::fit_text_prefix(std::string_view text, const css::ComputedStyle&,
                                                        float max_width) const {
  // Written as a negated comparison so that a NaN width is refused too.
  if (text.empty() || !(max_width > 0.0f)) return {};
  const float whole = scalar_width(text);
  if (whole <= max_width) return {text.size(), whole};
  // Break opportunities lie after each space; keep the last one whose prefix fits.
  TextPrefixFit best;
  float width = 0.0f;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = base::decode_utf8_at(text, at).length;
    width += kAdvance;
    if (width > max_width) break;
    at += length;
    // For "ab cd" in 30 px the prefix "ab " is kept at 24 px, since the next letter would reach
    // 32. If no space fits, the result stays empty.
    if (text[at - 1] == ' ') best = {at, width};
  }
  return best;
}

float FixedAdvanceTextMeasurer::x_height(const css::ComputedStyle&) const { return kXHeight; }

}  // namespace morva::web::testing
