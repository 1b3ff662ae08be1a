// Where text may be cut: the pieces between line-break opportunities (UAX #14), the word segments that line
// building places one by one, and the character-level wrapping used for text that must be cut anywhere.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// The text cut at every line-break opportunity strictly inside it, in order; the pieces cover the text and
// a space stays at the end of the piece before the break. An empty text, and any text under keep-all, is one
// piece. Mandatory and allowed opportunities count alike; word-break values other than keep-all change none.
[[nodiscard]] std::vector<std::string_view> find_line_breaks(std::string_view text, css::WordBreak word_break);
// The same pieces, added to the end of `pieces`: a caller cutting word after word keeps one list.
void append_line_breaks(std::string_view text, css::WordBreak word_break, std::vector<std::string_view>& pieces);

// Whether a line-break opportunity lies between two texts set one after the other with nothing between them
// (the end of one inline element's text and the start of the next): UAX #14 over the two joined, so that a word
// and the punctuation after it stay together. Either text empty gives an opportunity.
[[nodiscard]] bool break_opportunity_between(std::string_view before, std::string_view after);

// One piece of a collapsed text as line building places it.
struct WordSegment {
  std::string_view text;
  bool ends_word = false;  // the last piece of a word
};

// Walks the words of a collapsed text (split at U+0020; empty words yield nothing), each cut by
// `find_line_breaks`.
class WordSegmentIterator {
 public:
  WordSegmentIterator(std::string_view collapsed_text, css::WordBreak word_break);

  // The next segment, or nothing at the end.
  [[nodiscard]] std::optional<WordSegment> next_word_segment();
  // Whether another segment follows the last one returned.
  [[nodiscard]] bool has_next();

 private:
  void load_next_word();

  std::string_view rest_;
  css::WordBreak word_break_;
  std::vector<std::string_view> pieces_;
  std::size_t piece_ = 0;
  bool done_ = false;
};

// A piece of text placed by `measure_text_run`: its slice and width (`extra` is always 0).
struct WrappedPiece {
  std::string_view text;
  float width = 0.0f;
  float extra = 0.0f;
};

// The caller-owned state of character-level wrapping, kept from one call to the next.
struct TextRunWrap {
  std::vector<std::vector<WrappedPiece>> lines;
  std::vector<WrappedPiece> current;
  float x = 0.0f;  // the width already used on the current line
  bool has_content = false;
};

// Fills lines `line_width` wide with pieces of `text` cut at grapheme boundaries; every line holds at least one
// character, so a width of 0 puts one character on each line. The current line stays open at the end.
void measure_text_run(std::string_view text, const css::ComputedStyle& style, const TextMeasurer& measurer,
                      float line_width, TextRunWrap& state);

}  // namespace morva::web
