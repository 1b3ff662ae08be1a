// Unicode text segmentation over UTF-8, in byte offsets: extended grapheme clusters and words (UAX #29) and
// line-break opportunities (UAX #14). One break iterator of each kind is kept per thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace morva::base {

// The end offset of every extended grapheme cluster, in order; empty for an empty text.
[[nodiscard]] std::vector<std::size_t> grapheme_cluster_ends(std::string_view text);

// The start offset of the first grapheme cluster that starts after `offset`, or the text's length.
[[nodiscard]] std::size_t next_grapheme_start(std::string_view text, std::size_t offset);

// Every line-break opportunity after the text's start, mandatory and optional alike, in order; the list always
// ends with the text's length (empty for an empty text).
[[nodiscard]] std::vector<std::size_t> line_break_opportunities(std::string_view text);

// One segment between two word boundaries. `no_word` is set when it holds no letter and no digit of any script
// (the Unicode Alphabetic and Numeric_Type properties): spaces and punctuation.
struct WordSegment {
  std::size_t start = 0;
  std::size_t end = 0;
  bool no_word = false;

  friend bool operator==(const WordSegment&, const WordSegment&) = default;
};

// The word-boundary segments of the text, in order, covering it without gaps.
[[nodiscard]] std::vector<WordSegment> word_segments(std::string_view text);

}  // namespace morva::base
