/*
 * Decides where text may be cut and hands out the pieces as views into the caller's text, which
 * must therefore outlive them. The word iterator splits at spaces and passes each word to the
 * break-opportunity cutter, while the seam test asks the same question of two neighbouring texts.
 * Character-level wrapping is separate: it fills lines by measured width and keeps its state with
 * the caller.
 */
#include "morva-web/layout/inline/line_breaking.h"

#include <algorithm>
#include <string>

#include "morva-base/segment.h"
#include "morva-base/utf8.h"

namespace morva::web {
namespace {

// Letters and digits of ASCII only: UAX #14 never breaks between two of them (AL and NU pairs), so such a
// word is one piece without asking the break iterator.
bool is_unbreakable_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

std::vector<std::string_view> find_line_breaks(std::string_view text, css::WordBreak word_break) {
  std::vector<std::string_view> pieces;
  append_line_breaks(text, word_break, pieces);
  return pieces;
}

void append_line_breaks(std::string_view text, css::WordBreak word_break, std::vector<std::string_view>& pieces) {
  if (text.empty() || word_break == css::WordBreak::KeepAll || is_unbreakable_ascii(text)) {
    pieces.push_back(text);
    return;
  }
  std::size_t start = 0;
  for (const std::size_t at : base::line_break_opportunities(text)) {
    // Skipping offsets at the start or the end keeps empty pieces out: for a 6-byte text with
    // offsets 3 and 6, the loop adds bytes 0 to 3 and the tail after it adds the rest.
    if (at <= start || at >= text.size()) continue;
    pieces.push_back(text.substr(start, at - start));
    start = at;
  }
  pieces.push_back(text.substr(start));
}

bool break_opportunity_between(std::string_view before, std::string_view after) {
  if (before.empty() || after.empty()) return true;
  // The pair rules look back over a few characters at most (a quotation mark or a closing bracket and the
  // spaces after it), so a short tail of a long text decides as the whole would.
  constexpr std::size_t kContext = 32;
  // With 40 bytes before the seam, start is 8, then walks back over UTF-8 continuation bytes so
  // that the slice opens on a whole character; end walks forward likewise.
  std::size_t start = before.size() > kContext ? before.size() - kContext : 0;
  while (start > 0 && (static_cast<unsigned char>(before[start]) & 0xC0) == 0x80) --start;
  before.remove_prefix(start);
  std::size_t end = std::min(after.size(), kContext);
  while (end < after.size() && (static_cast<unsigned char>(after[end]) & 0xC0) == 0x80) ++end;
  after = after.substr(0, end);
  if (is_unbreakable_ascii(before.substr(before.size() - 1)) && is_unbreakable_ascii(after.substr(0, 1))) {
    return false;
  }
  std::string joined;
  joined.reserve(before.size() + after.size());
  joined.append(before).append(after);
  // Offsets count from the trimmed `before`, so its new size is the seam.
  const std::vector<std::size_t> breaks = base::line_break_opportunities(joined);
  return std::ranges::find(breaks, before.size()) != breaks.end();
}

WordSegmentIterator::WordSegmentIterator(std::string_view collapsed_text, css::WordBreak word_break)
    : rest_(collapsed_text), word_break_(word_break) {}

void WordSegmentIterator::load_next_word() {
  pieces_.clear();
  piece_ = 0;
  // Consecutive spaces give empty words, so the loop goes on until a word yields pieces or the
  // text ends.
  while (pieces_.empty() && !done_) {
    const std::size_t space = rest_.find(' ');
    const std::string_view word = rest_.substr(0, space);
    if (space == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(space + 1);
    }
    if (!word.empty()) append_line_breaks(word, word_break_, pieces_);
  }
}

bool WordSegmentIterator::has_next() {
  // Loading clears only the list; segments already returned view the text and stay valid.
  if (piece_ >= pieces_.size()) load_next_word();
  return piece_ < pieces_.size();
}

std::optional<WordSegment> WordSegmentIterator::next_word_segment() {
  if (!has_next()) return std::nullopt;
  const std::string_view text = pieces_[piece_++];
  return WordSegment{text, piece_ == pieces_.size()};
}

void measure_text_run(std::string_view text, const css::ComputedStyle& style, const TextMeasurer& measurer,
                      float line_width, TextRunWrap& state) {
  const auto end_line = [&] {
    if (!state.current.empty()) state.lines.push_back(std::move(state.current));
    // A moved-from vector has an unspecified state, so it is cleared before reuse.
    state.current.clear();
    state.x = 0.0f;
    state.has_content = false;
  };
  while (!text.empty()) {
    const float room = std::max(line_width - state.x, 0.0f);
    const TextPrefixFit fit = measurer.fit_text_prefix(text, style, room);
    if (fit.bytes > 0) {
      state.current.push_back({text.substr(0, fit.bytes), fit.width, 0.0f});
      state.x += fit.width;
      state.has_content = true;
      text.remove_prefix(std::min(fit.bytes, text.size()));
      // Returning without ending the line lets the next call continue at x.
      if (text.empty()) return;
      end_line();
      continue;
    }
    // The same text is tried again on an empty line with the full width.
    if (state.has_content) {
      end_line();
      continue;
    }
    // Nothing fits on an empty line: one character goes on it alone.
    const std::size_t length = base::decode_utf8_at(text, 0).length;
    const std::string_view first = text.substr(0, length);
    state.current.push_back({first, measurer.measure_text_for_layout(first, style), 0.0f});
    text.remove_prefix(length);
    end_line();
  }
}

}  // namespace morva::web
