/*
 * Maps a caret position and a motion to a new byte offset in UTF-8 text. `caret_target` first
 * moves the position back to a character boundary, then hands it to a helper for characters, words
 * or lines. The helpers step with the boundary functions, so they stay on boundaries as long as
 * they start on one. Nothing is remembered between calls: a line move takes its column from the
 * current position each time, so passing through a short line loses the wider column.
 */
#include "morva-web/dom/form_controls/caret_motion.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace morva::web {
namespace {

// UTF-8 bytes after the first of a character have the bit pattern 10xxxxxx.
bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The code point that starts at `position` (a boundary before the end).
UChar32 code_point_at(std::string_view text, std::size_t position) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto i = static_cast<std::int32_t>(position);
  UChar32 c = 0;
  // The macro advances `i`, which is not needed here, and sets `c` to a negative value for
  // ill-formed bytes.
  U8_NEXT(bytes, i, static_cast<std::int32_t>(text.size()), c);
  return c;
}

bool white_space_at(std::string_view text, std::size_t position) {
  const UChar32 c = code_point_at(text, position);
  // Ill-formed bytes count as part of a word, and the sign test keeps them away from the ICU
  // property lookup.
  return c >= 0 && u_isUWhiteSpace(c);
}

// Characters from `from` to `to`, both boundaries with from <= to.
std::size_t characters_between(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t count = 0;
  for (std::size_t i = from; i < to; i = next_char_boundary(text, i)) ++count;
  return count;
}

// `start` advanced by `columns` characters, stopping at `end`.
std::size_t advance_characters(std::string_view text, std::size_t start, std::size_t end, std::size_t columns) {
  std::size_t at = start;
  for (; columns > 0 && at < end; --columns) at = next_char_boundary(text, at);
  return at < end ? at : end;
}

// White space before the caret, then the word before it: a one-letter word is a word too.
std::size_t word_left(std::string_view text, std::size_t p) {
  // In "ab cd " from 6, the first loop steps over the space to 5 and the second over "cd" to 3.
  std::size_t q = p;
  while (q > 0 && white_space_at(text, previous_char_boundary(text, q))) q = previous_char_boundary(text, q);
  while (q > 0 && !white_space_at(text, previous_char_boundary(text, q))) q = previous_char_boundary(text, q);
  return q;
}

// The rest of the word after the caret, then the white space after it.
std::size_t word_right(std::string_view text, std::size_t p) {
  // In "ab cd" from 0, the first loop stops at 2 and the second at 3, the start of the next word.
  std::size_t q = p;
  while (q < text.size() && !white_space_at(text, q)) q = next_char_boundary(text, q);
  while (q < text.size() && white_space_at(text, q)) q = next_char_boundary(text, q);
  return q;
}

std::size_t line_start(std::string_view text, std::size_t p) {
  if (p == 0) return 0;
  // The search begins one byte before the caret, so a caret standing on a line feed belongs to the
  // line which that feed ends. Position 0 is handled above because `p - 1` would wrap round.
  const std::size_t feed = text.rfind('\n', p - 1);
  return feed == std::string_view::npos ? 0 : feed + 1;
}

std::size_t line_end(std::string_view text, std::size_t p) {
  const std::size_t feed = text.find('\n', p);
  return feed == std::string_view::npos ? text.size() : feed;
}

std::size_t line_up(std::string_view text, std::size_t p) {
  const std::size_t start = line_start(text, p);
  if (start == 0) return p;  // already on the first line
  // This is the offset of the line feed that ends the previous line, so the caret can stop before
  // it but not pass it.
  const std::size_t previous_end = start - 1;
  const std::size_t previous_start = line_start(text, previous_end);
  // In "ab\ncdef" from 7 the column is 4, but the line above has two characters, so the caret
  // lands at 2.
  return advance_characters(text, previous_start, previous_end, characters_between(text, start, p));
}

std::size_t line_down(std::string_view text, std::size_t p) {
  const std::size_t end = line_end(text, p);
  if (end == text.size()) return p;  // already on the last line
  // When the text ends with a line feed this equals the text size, and the caret moves to the
  // empty last line.
  const std::size_t next_start = end + 1;
  return advance_characters(text, next_start, line_end(text, next_start),
                            characters_between(text, line_start(text, p), p));
}

}  // namespace

// The text size counts as a boundary, so the caret may stand after the last character.
std::size_t floor_char_boundary(std::string_view text, std::size_t position) {
  if (position >= text.size()) return text.size();
  while (position > 0 && is_continuation(text[position])) --position;
  return position;
}

std::size_t next_char_boundary(std::string_view text, std::size_t position) {
  position = floor_char_boundary(text, position);
  if (position >= text.size()) return text.size();
  ++position;
  while (position < text.size() && is_continuation(text[position])) ++position;
  return position;
}

// In "aé", whose "é" takes bytes 1 and 2, position 3 steps to byte 2 and is then moved back to 1.
std::size_t previous_char_boundary(std::string_view text, std::size_t position) {
  position = floor_char_boundary(text, position);
  if (position == 0) return 0;
  return floor_char_boundary(text, position - 1);
}

std::size_t caret_target(std::string_view text, std::size_t position, CaretMotion motion) {
  // Done once here because the helpers rely on starting at a boundary.
  const std::size_t p = floor_char_boundary(text, position);
  switch (motion) {
    case CaretMotion::Left:
      return previous_char_boundary(text, p);
    case CaretMotion::Right:
      return next_char_boundary(text, p);
    case CaretMotion::WordLeft:
      return word_left(text, p);
    case CaretMotion::WordRight:
      return word_right(text, p);
    case CaretMotion::LineStart:
      return line_start(text, p);
    case CaretMotion::LineEnd:
      return line_end(text, p);
    case CaretMotion::LineUp:
      return line_up(text, p);
    case CaretMotion::LineDown:
      return line_down(text, p);
    case CaretMotion::TextStart:
      return 0;
    case CaretMotion::TextEnd:
      return text.size();
  }
  return p;
}

}  // namespace morva::web
