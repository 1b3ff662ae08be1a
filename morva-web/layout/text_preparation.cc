/*
 * Turns a node's text and style into a PreparedText for line breaking and width measuring. The
 * text is first transformed, then its white space collapsed, and each result is stored only when
 * that step is needed, so otherwise the views fall back to the borrowed source. prepare_text_run
 * builds on prepare_text_widths and adds line metrics, which piece_line_metrics later reads or
 * replaces for text drawn with fallback fonts. The functions keep no state between calls; fonts
 * are reached only through the TextMeasurer passed in.
 */
#include "morva-web/layout/text_preparation.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "morva-base/utf8.h"

namespace morva::web {

bool preserves_spaces(css::WhiteSpace mode) {
  return mode == css::WhiteSpace::Pre || mode == css::WhiteSpace::PreWrap || mode == css::WhiteSpace::BreakSpaces;
}

namespace {

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The full upper-case mapping of one character (one to three characters).
void append_upper(std::string& out, char32_t c) {
  icu::UnicodeString one(static_cast<UChar32>(c));
  one.toUpper(icu::Locale::getRoot());
  one.toUTF8String(out);
}

// Only white space opens a word, so "don't stop" becomes "Don't Stop": the apostrophe does not
// make the t a word start. Characters that are not upper-cased are copied as their source bytes.
std::string capitalize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool word_start = true;
  for (std::size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, at);
    const bool letter = (c.code_point < 0x80 && std::isalpha(static_cast<int>(c.code_point)) != 0) ||
                        (c.code_point >= 0xAA && u_isUAlphabetic(static_cast<UChar32>(c.code_point)));
    if (word_start && letter) {
      append_upper(out, c.code_point);
    } else {
      out.append(text.substr(at, c.length));
    }
    word_start = u_isUWhiteSpace(static_cast<UChar32>(c.code_point));
    at += c.length;
  }
  return out;
}

}  // namespace

std::string apply_text_transform(std::string_view text, css::TextTransform transform) {
  switch (transform) {
    case css::TextTransform::Uppercase:
      // The root locale keeps the result independent of the machine's language; under a Turkish
      // default, "i" would become a dotted capital.
      return to_utf8(icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()));
    case css::TextTransform::Lowercase:
      return to_utf8(icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()));
    case css::TextTransform::Capitalize:
      return capitalize(text);
    case css::TextTransform::None:
      break;
  }
  return std::string(text);
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (char c : text) {
    if (is_layout_white_space(c)) {
      // A leading run leaves nothing pending because the output is still empty, so "  a \n b "
      // gives "a b " and a text of white space alone gives an empty string.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += c;
  }
  if (pending_space) out += ' ';
  return out;
}

// Must agree with collapse_whitespace, since prepare_text_widths skips the collapsed copy on
// false. "a b " gives false, its single trailing space being kept; "a\tb" gives true, because the
// tab would become a space.
bool collapses(std::string_view text) {
  // One test per byte above the space, which most bytes of a text are.
  bool after_space = true;  // a space at the start collapses as one after another space does
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > ' ') {
      after_space = false;
    } else if (c == ' ') {
      if (after_space) return true;
      after_space = true;
    } else if (is_layout_white_space(ch)) {
      return true;
    } else {
      after_space = false;
    }
  }
  return false;
}

LineMetrics font_line_metrics(const css::ComputedStyle& style, const TextMeasurer& measurer) {
  if (style.line_height.kind == css::LineHeight::Kind::Normal) return measurer.line_metrics(style);
  // The style is copied only when its line height has to be reset, as the measurer reads the line
  // height from the style.
  css::ComputedStyle normal = style;
  normal.line_height = css::LineHeight{};
  return measurer.line_metrics(normal);
}

LineMetrics used_line_metrics(const css::ComputedStyle& style, const TextMeasurer& measurer) {
  LineMetrics metrics = measurer.line_metrics(style);
  float line_height = 0.0f;
  switch (style.line_height.kind) {
    case css::LineHeight::Kind::Normal: return metrics;
    case css::LineHeight::Kind::Number: line_height = style.font.size * style.line_height.value; break;
    case css::LineHeight::Kind::Length: line_height = style.line_height.value; break;
  }
  line_height = std::fmax(line_height, 0.0f);
  // With ascent 12, descent 4 and a line height of 21, the ascent is floor(2.5 + 12) = 14 and the
  // descent 7. Taking the descent as the remainder keeps the sum at the line height despite the
  // rounding; it turns negative when the line height is small enough.
  const float ascent = std::floor((line_height - (metrics.ascent + metrics.descent)) * 0.5f + metrics.ascent);
  return LineMetrics{ascent, line_height - ascent, 0.0f};
}

std::optional<float> vertical_align_shift(const css::ComputedStyle& style, const TextMeasurer& measurer) {
  switch (style.vertical_align.kind) {
    case css::VerticalAlign::Kind::Length: return style.vertical_align.px();
    case css::VerticalAlign::Kind::Percentage: {
      // For a fixed line height the three parts add up to that height, so 50% of 20px shifts by
      // 10px; under normal the font's line gap counts too.
      const LineMetrics own = used_line_metrics(style, measurer);
      return (own.ascent + own.descent + own.line_gap) * style.vertical_align.percentage / 100.0f;
    }
    default: return std::nullopt;
  }
}

LineMetrics piece_line_metrics(const PreparedText& text, std::string_view piece, const TextMeasurer& measurer) {
  if (!text.fallback_metrics) return LineMetrics{text.ascent, text.descent, text.line_gap};
  return measurer.text_line_metrics(piece, *text.style);
}

PreparedText prepare_text_widths(NodeId node_id, std::string_view text, const css::ComputedStyle& style,
                                 const TextMeasurer& measurer) {
  PreparedText prepared;
  prepared.source_text = text;
  if (style.text.transform != css::TextTransform::None) {
    prepared.transformed = apply_text_transform(text, style.text.transform);
  }
  // Done whatever white-space says; a caller that honours preserve_spaces still finds the
  // uncollapsed text in transformed_text().
  if (collapses(prepared.transformed_text())) prepared.collapsed = collapse_whitespace(prepared.transformed_text());
  prepared.style = &style;
  prepared.space_width = measurer.space_width(style);
  // These flags read the original text, since collapsing drops a leading space that
  // starts_with_whitespace must still report. The empty check matters: all_of is true for an empty
  // range, and front() and back() need a character.
  prepared.all_whitespace = !text.empty() && std::ranges::all_of(text, is_layout_white_space);
  prepared.starts_with_whitespace = !text.empty() && is_layout_white_space(text.front());
  prepared.ends_with_whitespace = !text.empty() && is_layout_white_space(text.back());
  prepared.preserve_spaces = preserves_spaces(style.text.white_space);
  prepared.no_wrap =
      style.text.white_space == css::WhiteSpace::Nowrap || style.text_wrap_mode == css::TextWrapMode::Nowrap;
  prepared.node_id = node_id;
  return prepared;
}

PreparedText prepare_text_run(std::vector<NodeId> context_ids, NodeId node_id, std::string_view text,
                              const css::ComputedStyle& style, const TextMeasurer& measurer) {
  PreparedText prepared = prepare_text_widths(node_id, text, style, measurer);
  prepared.context_ids = std::move(context_ids);
  const LineMetrics metrics = used_line_metrics(style, measurer);
  prepared.ascent = metrics.ascent;
  prepared.descent = metrics.descent;
  prepared.line_gap = metrics.line_gap;
  // Only under normal are the stored metrics the measurer's own and so comparable with
  // text_line_metrics; a fixed line height has already reshaped them.
  if (style.line_height.kind == css::LineHeight::Kind::Normal && !prepared.all_whitespace) {
    prepared.fallback_metrics = measurer.text_line_metrics(prepared.collapsed_text(), style) != metrics;
  }
  return prepared;
}

}  // namespace morva::web
