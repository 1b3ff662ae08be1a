// Inline text prepared once before it is broken into lines or measured: transformed by text-transform, its
// white space collapsed, its line metrics and space width taken from the text measurer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/dom/node_id.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// The text is the node's own, borrowed, wherever transforming or collapsing leaves it as it is: a long text that
// needs neither is not copied. Like the style, it must outlive the prepared text.
struct PreparedText {
  std::vector<NodeId> context_ids;  // the caller's ids, unchanged
  std::string_view source_text;
  std::optional<std::string> transformed;  // when text-transform changed the text
  std::optional<std::string> collapsed;    // when collapsing its white space changed the transformed text

  [[nodiscard]] std::string_view transformed_text() const { return transformed ? *transformed : source_text; }
  [[nodiscard]] std::string_view collapsed_text() const { return collapsed ? *collapsed : transformed_text(); }
  // The node's style, borrowed from the layout host rather than copied per text run: a prepared text lives
  // within one size pass, while the host does.
  const css::ComputedStyle* style = nullptr;
  float ascent = 0.0f;
  float descent = 0.0f;
  float line_gap = 0.0f;
  float space_width = 0.0f;
  bool all_whitespace = false;
  bool starts_with_whitespace = false;
  bool ends_with_whitespace = false;
  bool preserve_spaces = false;  // white-space pre, pre-wrap or break-spaces
  bool no_wrap = false;          // white-space nowrap, or text-wrap-mode nowrap
  // Under line-height normal, whether some of the text is drawn with fallback fonts whose ascent or descent
  // reach beyond the style's font: its pieces then take the metrics of their own fonts.
  bool fallback_metrics = false;
  NodeId node_id = 0;
};

// White space as inline layout knows it: tab, line feed, form feed, carriage return and space.
[[nodiscard]] constexpr bool is_layout_white_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Whether white-space keeps spaces as they are (pre, pre-wrap, break-spaces).
[[nodiscard]] bool preserves_spaces(css::WhiteSpace mode);

// Upper- and lower-case use the full Unicode case mappings (sharp s becomes "SS"); capitalize upper-cases the
// first letter of each word, a word starting only after Unicode White_Space.
[[nodiscard]] std::string apply_text_transform(std::string_view text, css::TextTransform transform);

// Each run of white space becomes one space; a leading run is dropped, a trailing run kept as one space.
[[nodiscard]] std::string collapse_whitespace(std::string_view text);
// Whether collapsing changes the text: it starts with white space, or holds white space other than single spaces.
[[nodiscard]] bool collapses(std::string_view text);

// The metrics of the style's font itself, whatever its line height: a measurer's line gap grows with a taller
// line-height, which the font's own line gap does not.
[[nodiscard]] LineMetrics font_line_metrics(const css::ComputedStyle& style, const TextMeasurer& measurer);

// The line metrics of a style: the font's, or with a line height L other than normal, ascent
// floor((L − (ascent + descent)) / 2 + ascent), descent L − ascent and no line gap.
[[nodiscard]] LineMetrics used_line_metrics(const css::ComputedStyle& style, const TextMeasurer& measurer);

// How far `vertical-align` raises the element's baseline when given as a length, or as a percentage of the
// element's own used line height (CSS 2, "vertical-align"); none for a keyword.
[[nodiscard]] std::optional<float> vertical_align_shift(const css::ComputedStyle& style, const TextMeasurer& measurer);

// The line metrics of one piece of a prepared text: the text's own, or those of the fonts the piece is drawn
// with when the text takes fallback fonts.
[[nodiscard]] LineMetrics piece_line_metrics(const PreparedText& text, std::string_view piece,
                                             const TextMeasurer& measurer);

[[nodiscard]] PreparedText prepare_text_run(std::vector<NodeId> context_ids, NodeId node_id, std::string_view text,
                                            const css::ComputedStyle& style,
                                            const TextMeasurer& measurer);
// The same without the line metrics (ascent, descent, line gap and fallback_metrics stay 0 and false): what
// measuring widths needs, which never sets a line.
[[nodiscard]] PreparedText prepare_text_widths(NodeId node_id, std::string_view text, const css::ComputedStyle& style,
                                               const TextMeasurer& measurer);

}  // namespace morva::web
