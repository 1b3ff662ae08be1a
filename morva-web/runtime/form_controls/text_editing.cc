/*
 * Computes the result of caret movement and text replacement without touching any control: both
 * functions take the value and selection and return new ones for the caller to store. Offsets are
 * bytes, rounded down to character boundaries before they are returned.
 */
#include "morva-web/runtime/form_controls/text_editing.h"

#include <algorithm>

namespace morva::web {

SelectionUpdate move_selection(std::string_view value, std::size_t anchor, std::size_t focus, CaretMotion motion,
                               bool extend) {
  if (extend) {
    const std::size_t target = caret_target(value, focus, motion);
    const SelectionDirection direction = target < anchor   ? SelectionDirection::Backward
                                         : target > anchor ? SelectionDirection::Forward
                                                           : SelectionDirection::None;
    // The anchor stays put while the focus moves, so the first offset may be greater than the
    // second; the direction records which way it went.
    return {floor_char_boundary(value, anchor), floor_char_boundary(value, target), direction};
  }
  std::size_t target = 0;
  if (anchor == focus) {
    target = caret_target(value, focus, motion);
  } else {
    switch (motion) {
      case CaretMotion::Left:
      case CaretMotion::WordLeft:
      case CaretMotion::LineStart:
      case CaretMotion::TextStart:
        // A sideways motion collapses a selection to its edge without moving further: Left on 2 to
        // 5 gives 2, and Right gives 5.
        target = std::min(anchor, focus);
        break;
      case CaretMotion::Right:
      case CaretMotion::WordRight:
      case CaretMotion::LineEnd:
      case CaretMotion::TextEnd:
        target = std::max(anchor, focus);
        break;
      case CaretMotion::LineUp:
      case CaretMotion::LineDown:
        target = caret_target(value, focus, motion);
        break;
    }
  }
  target = floor_char_boundary(value, target);
  return {target, target, SelectionDirection::None};
}

SplicedText splice_selection(std::string_view value, std::size_t anchor, std::size_t focus, std::string_view text,
                             bool single_line) {
  const std::size_t lo = floor_char_boundary(value, std::min(anchor, focus));
  const std::size_t hi = floor_char_boundary(value, std::max(anchor, focus));
  SplicedText out;
  out.value.reserve(value.size() - (hi - lo) + text.size());
  out.value.append(value.substr(0, lo)).append(text).append(value.substr(hi));
  if (single_line) strip_line_breaks(out.value);
  // The text after the selection keeps its length, so the caret sits just before it.
  const std::size_t tail = value.size() - hi;
  // Inserting "x\ny" at 2 in "abcd" gives "abxycd" on a single line; the tail is 2, so the caret
  // is 4. Stripping covers the whole value, which may end up shorter than the tail, and the test
  // stops the unsigned subtraction from wrapping.
  const std::size_t after_insert = out.value.size() >= tail ? out.value.size() - tail : 0;
  out.caret = floor_char_boundary(out.value, std::max(lo, after_insert));
  return out;
}

}  // namespace morva::web
