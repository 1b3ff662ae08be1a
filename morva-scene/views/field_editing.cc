/*
 * Applies keys, typed text and clipboard actions to input boxes and text areas, and also validates
 * values, picks fonts and scrolls to the caret. An edit normally clamps the selection to character
 * boundaries, changes the text through the layout, then copies the layout's text and new caret
 * back into the field with follow_layout or follow_history. Some edits fall back to writing
 * `value` directly. Shared templates serve both field types, with the params_for and edited
 * overloads holding the differences. A text area scrolls itself after handled input, while an
 * input box scrolls through a separate call to scroll_to_caret.
 */
#include "morva-scene/views/field_editing.h"

#include <re2/re2.h>

#include <algorithm>
#include <cmath>

#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::scene {

namespace {

using zog::text::GenericFontFamily;
using zog::text::QueryFamily;

// What the caret keeps from the box's edges while it scrolls.
constexpr float kCaretMargin = 10.0f;
// The wrap width a box lays out with when it sets none.
constexpr float kDefaultWrapWidth = 100.0f;

// Counts code points rather than bytes, so the length limits treat "é" (two bytes) as one
// character. The loop advances by the decoded length and ends only if that is never zero.
std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += base::decode_utf8_at(text, at).length) ++count;
  return count;
}

// What both kinds of field share: the text (the layout's when there is one), caret, anchor and focus as byte
// offsets, and a blink to restart.
template <class Field>
const std::string& box_text(const Field& box) {
  // While a layout exists its text is the one the offsets index, and `value` is a copy that
  // follows it. The result refers to the live text, so code that needs the old text after an edit
  // has to copy it first.
  return box.layout ? box.layout->text() : box.value;
}

template <class Field>
void set_collapsed(Field& box, std::size_t at) {
  // Equal anchor and focus mean that nothing is selected; moving all three together keeps an old
  // selection from surviving the move.
  box.caret = box.anchor = box.focus = at;
}
template <class Field>
void set_focus(Field& box, std::size_t at) {
  box.caret = box.focus = at;
}
template <class Field>
void caret_moved(Field& box) {
  box.caret_blink_restart = true;
}
// The caret to `to`; with `extend`, the selection's focus only, the anchor kept.
template <class Field>
void move_or_extend(Field& field, std::size_t to, bool extend) {
  if (extend) {
    set_focus(field, to);
  } else {
    set_collapsed(field, to);
  }
  caret_moved(field);
}

// The start and end of the visual line holding the focus; the whole text's without a layout.
template <class Field>
std::size_t line_start(const Field& field) {
  return field.layout ? field.layout->line_start_offset(field.focus) : 0;
}
template <class Field>
std::size_t line_end(const Field& field) {
  return field.layout ? field.layout->line_end_offset(field.focus) : box_text(field).size();
}

// An offset inside a multi-byte character would make a later erase or insert split it, so all
// three are floored to a boundary: in "é" an offset of 1 becomes 0.
template <class Field>
void clamp_field(Field& box) {
  const std::string& text = box_text(box);
  box.caret = base::floor_char_boundary(text, box.caret);
  box.anchor = base::floor_char_boundary(text, box.anchor);
  box.focus = base::floor_char_boundary(text, box.focus);
}

// The shared templates pick this overload or the next by field type, which lets one edit routine
// lay out both. An input box passes a fixed wrap width, whatever the width of its rectangle.
zog::text::LayoutParams params_for(const InputBoxState& box, const zog::text::FontFace& face) {
  return zog::text::LayoutParams{face, box.font_size, kDefaultWrapWidth, false};
}
// A text area wraps at its own width, else at its widest line (100 px at the least).
zog::text::LayoutParams params_for(const TextAreaState& area, const zog::text::FontFace& face) {
  const float widest = area.layout ? area.layout->max_line_width() : 0.0f;
  // With no wrap width set, the widest line is measured on the layout as it stands before the
  // edit: 240 px gives 240, 60 px gives 100.
  return zog::text::LayoutParams{face, area.font_size, area.wrap_width.value_or(std::max(widest, kDefaultWrapWidth)),
                                 true};
}

// What an edit leaves besides the text: a text area forgets its remembered column.
void edited(InputBoxState&) {}
// The column serves runs of vertical moves; once the text has changed, the next Up or Down passes
// none to the layout.
void edited(TextAreaState& area) { area.preferred_column.reset(); }

// After an edit through the layout the value and the caret follow it.
template <class Field>
void follow_layout(Field& box, std::size_t caret) {
  // The value is copied first because the caret is then limited to its new size. Nothing stays
  // selected after the edit.
  box.value = box.layout->text();
  set_collapsed(box, std::min(caret, box.value.size()));
  edited(box);
  caret_moved(box);
}

// After an undo or a redo the value and the selection come back from the history, held to the text.
template <class Field>
void follow_history(Field& box, const zog::text::UndoResult& result) {
  box.value = box.layout->text();
  const std::size_t length = box.value.size();
  // Only the first end of the stored selection is read, as the anchor; the stored caret supplies
  // both focus and caret. In a text of 5 bytes a stored offset of 8 becomes 5.
  box.anchor = std::min(result.selection.first, length);
  box.focus = box.caret = std::min(result.caret, length);
  edited(box);
  caret_moved(box);
}

template <class Field>
bool redo_field(Field& box, const std::optional<zog::text::FontFace>& face) {
  // Redo needs the layout, which holds the history, and a face to lay the text out again. False
  // means that one of them is absent or that there was nothing to redo; value and selection are
  // then untouched.
  if (!box.layout || !face) return false;
  const std::optional<zog::text::UndoResult> redone = box.layout->redo(params_for(box, *face));
  if (!redone) return false;
  follow_history(box, *redone);
  return true;
}

template <class Field>
std::pair<std::size_t, std::size_t> selected_range(const Field& box) {
  // A selection made leftwards has its anchor after its focus, so the ends are put in order:
  // anchor 7 and focus 3 give {3, 7}.
  return {std::min(box.anchor, box.focus), std::max(box.anchor, box.focus)};
}

// Deletes the selection if there is one, else one step from the caret, through the layout first;
// only Backspace goes on to edit the value directly. False means there was nothing to delete: an
// empty text, or Backspace at offset 0 without a selection.
bool delete_in_box(InputBoxState& box, bool backward, const std::optional<zog::text::FontFace>& face) {
  clamp_input_box_selection(box);
  const auto [start, end] = selected_range(box);
  if ((start == end && backward && box.caret == 0) || box_text(box).empty()) return false;
  // This has to be a copy, since follow_layout overwrites `value`; comparing the two afterwards
  // shows whether the layout path changed anything.
  const std::string before = box.value;
  if (face && box.layout) {
    const zog::text::LayoutParams params = params_for(box, *face);
    std::size_t caret = 0;
    if (start != end) {
      caret = box.layout->delete_range(start, end, params);
    } else {
      caret = backward ? box.layout->delete_at(box.caret, params) : box.layout->delete_forward(box.caret, params);
    }
    follow_layout(box, caret);
  }
  if (box.value == before && backward) {
    // No layout to edit through: the character before the caret, or the selected bytes, go from the value.
    std::size_t from = start;
    std::size_t to = end;
    if (from == to) {
      // For "aé" (3 bytes) with the caret at 3, `to` is 3, the character before it is 2 bytes long
      // and `from` is 1, so erasing 2 bytes leaves "a". At offset 0 no character precedes the
      // caret and the range stays empty.
      to = base::floor_char_boundary(box.value, box.caret);
      from = to == 0 ? 0 : to - base::decode_utf8_before(box.value, to).length;
    }
    box.value.erase(from, to - from);
    // The layout still holds the text from before the erase, and box_text would prefer it to the
    // value, so it is dropped.
    box.layout.reset();
    set_collapsed(box, from);
    caret_moved(box);
  }
  validate_input_box(box);
  return true;
}

// The position a horizontal move reaches: a grapheme, or a word with the word modifier.
template <class Field>
std::size_t step(const Field& box, bool right, bool word) {
  // Measures from the focus, not from an edge of the selection, and changes nothing itself.
  // Callers clamp the field first and then store the result.
  const std::string& text = box_text(box);
  if (right) return word ? zog::text::next_word_boundary(text, box.focus) : zog::text::next_grapheme_boundary(text, box.focus);
  return word ? zog::text::prev_word_boundary(text, box.focus) : zog::text::prev_grapheme_boundary(text, box.focus);
}

bool horizontal(InputBoxState& box, bool right, EditModifiers modifiers) {
  // Super outranks the word modifier and turns the arrow into a move to the line's edge, which
  // clamps for itself; Shift still extends the selection there.
  if (modifiers.super) {
    if (right) {
      move_to_line_end(box, modifiers.shift);
    } else {
      move_to_line_start(box, modifiers.shift);
    }
    return true;
  }
  clamp_input_box_selection(box);
  if (modifiers.shift) {
    set_focus(box, step(box, right, modifiers.word()));
  } else if (box.anchor != box.focus && !modifiers.word()) {
    // Without Shift an arrow only drops the selection and lands on the edge in its direction: with
    // 2 to 5 selected, Right gives 5 and Left gives 2, with no further step.
    const auto [start, end] = selected_range(box);
    set_collapsed(box, right ? end : start);
  } else if (right ? box.focus < box_text(box).size() : box.focus > 0) {
    set_collapsed(box, step(box, right, modifiers.word()));
  }
  // Runs even when the caret stood at the end of the text and could not move, so the blink
  // restarts on such a key press too.
  caret_moved(box);
  return true;
}

// True means that the key was consumed, not that the text changed: cutting without a selection, a
// failed paste and an empty history all return true.
template <class Field>
bool clipboard_key(Field& box, EditKey key, EditModifiers modifiers, const std::optional<zog::text::FontFace>& face,
                   zog::text::Clipboard& clipboard) {
  // Selecting everything needs neither layout nor face, so it comes before the check that ends the
  // other keys early.
  if (key == EditKey::A) {
    const std::size_t length = box_text(box).size();
    box.anchor = 0;
    box.focus = box.caret = length;
    return true;
  }
  if (!box.layout || !face) return true;  // handled, nothing to edit through
  clamp_field(box);
  const auto [start, end] = selected_range(box);
  const zog::text::LayoutParams params = params_for(box, *face);
  switch (key) {
    case EditKey::C:
      if (start != end) (void)zog::text::copy_range_to_clipboard(clipboard, box.layout->text(), start, end);
      return true;
    case EditKey::X:
      if (start == end) return true;
      // Only a successful cut gives a caret to follow; after a failure the value and the selection
      // stay as they were.
      if (const base::Result<std::size_t> caret = box.layout->cut_range(start, end, clipboard, params)) {
        follow_layout(box, *caret);
      }
      return true;
    case EditKey::V: {
      const base::Result<std::size_t> caret = start != end ? box.layout->paste_over_range(start, end, clipboard, params)
                                                           : box.layout->paste_at(box.caret, clipboard, params);
      if (caret) follow_layout(box, *caret);
      return true;
    }
    case EditKey::Y: (void)redo_field(box, face); return true;
    case EditKey::Z: {
      if (modifiers.shift) {
        (void)redo_field(box, face);
        return true;
      }
      // Undo goes through follow_history, because it brings back a selection and not just a caret.
      if (const std::optional<zog::text::UndoResult> undone = box.layout->undo(params)) follow_history(box, *undone);
      return true;
    }
    default: return false;
  }
}

// Judges one character against the text so far, so unfinished numbers such as "-" or "1." are
// accepted. In "12" a '-' is taken at caret 0, giving "-12", and refused at caret 1.
bool number_character_allowed(const InputBoxState& box, char32_t c) {
  if (c >= '0' && c <= '9') return true;
  const std::string& text = box_text(box);
  if (c == '.') return text.find('.') == std::string::npos;
  if (c == '-') return box.caret == 0 && text.find('-') == std::string::npos;
  return false;
}

void insert_character(InputBoxState& box, char32_t c, const std::optional<zog::text::FontFace>& face) {
  clamp_input_box_selection(box);
  std::string encoded;
  base::append_utf8(encoded, c);
  const auto [start, end] = selected_range(box);
  const std::string before = box.value;
  if (face && box.layout) {
    const zog::text::LayoutParams params = params_for(box, *face);
    const std::size_t caret = start != end ? box.layout->replace_range(start, end, encoded, params)
                                           : box.layout->insert_text(box.caret, encoded, params);
    follow_layout(box, caret);
  }
  if (box.value == before) {
    // With "ab", the caret at 1 and "é" typed, no bytes are replaced, the value becomes "aéb" and
    // the caret lands at 1 + 2 = 3, past both bytes of the new character.
    const std::size_t at = base::floor_char_boundary(box.value, start);
    box.value.replace(at, base::floor_char_boundary(box.value, end) - at, encoded);
    box.layout.reset();
    set_collapsed(box, at + encoded.size());
    caret_moved(box);
  }
  validate_input_box(box);
}

// The families that stand for one entry of a family list.
std::vector<QueryFamily> entry_families(const std::string& entry) {
  const auto named = [](std::initializer_list<QueryFamily> list) { return std::vector<QueryFamily>(list); };
  // The lower-case copy serves the comparisons only; a name that matches no generic family is
  // returned in its own spelling. Order within a list matters, as load_face takes the first family
  // it can load.
  const std::string lower = base::ascii_lowercase(entry);
  if (lower == "serif" || lower == "ui-serif") {
    return named({GenericFontFamily::Serif, "Georgia", "Times New Roman", "Times"});
  }
  if (lower == "sans-serif" || lower == "ui-sans-serif") {
    return named({"System Font", "SF Pro Text", "Segoe UI", GenericFontFamily::SansSerif, "Arial", "Helvetica Neue",
                  "Noto Sans", "DejaVu Sans", "Liberation Sans"});
  }
  if (lower == "monospace" || lower == "ui-monospace") {
    return named({"SF Mono", ".SF NS Mono", "Menlo", "Monaco", "Cascadia Code", "Consolas", "DejaVu Sans Mono",
                  GenericFontFamily::Monospace});
  }
  if (lower == "system-ui" || lower == "-apple-system" || lower == "blinkmacsystemfont") {
    return named({"System Font", "Segoe UI", "system-ui", "-apple-system", "BlinkMacSystemFont",
                  GenericFontFamily::SansSerif, "SF Pro Text", "SF Pro Display", ".SF NS Text", ".SF NS Display",
                  ".AppleSystemUIFont", "Arial", "Helvetica Neue", "Noto Sans", "DejaVu Sans", "Liberation Sans"});
  }
  if (lower == "cursive") return named({GenericFontFamily::Cursive, "Snell Roundhand", "Comic Sans MS"});
  if (lower == "fantasy") return named({GenericFontFamily::Fantasy, "Papyrus", "Impact"});
  return named({entry});
}

std::optional<zog::text::FontFace> load_face(const zog::text::FontDatabase& database,
                                             const std::vector<QueryFamily>& families, std::uint16_t weight,
                                             bool italic) {
  // Querying one family at a time keeps the list's order in charge, and a family whose data cannot
  // be read or made into a face gives way to the next instead of ending the search.
  for (const QueryFamily& family : families) {
    const std::span<const QueryFamily> one(&family, 1);
    std::optional<zog::text::FaceInfo> info = database.query(
        {one, weight, 100, italic ? zog::text::FontStyle::Italic : zog::text::FontStyle::Normal});
    // An upright face of this family is preferred to an italic one of a later family.
    if (!info && italic) info = database.query({one, weight, 100, zog::text::FontStyle::Normal});
    if (!info) continue;
    const base::Result<std::shared_ptr<const zog::text::FontData>> data = database.face_data(*info);
    if (!data) continue;  // an unreadable file counts as not found
    if (base::Result<zog::text::FontFace> face = zog::text::FontFace::create(*data, info->index)) return *face;
  }
  return std::nullopt;
}

}  // namespace

// The first broken rule sets the message and ends the check, so an empty required field reports
// that and not its minimum length. The value itself is neither cut nor refused, and an old message
// is cleared only once all rules have passed.
void validate_input_box(InputBoxState& box) {
  const std::string& value = box.value;
  // A message set on the box replaces the built-in text, whichever rule fails.
  const auto fail = [&](std::string message) { box.validation_message = box.error_message.value_or(message); };
  const std::size_t length = scalar_count(value);
  // White space alone does not satisfy a required field, though it counts towards the lengths
  // below.
  if (box.required && base::trim_white_space(value).empty()) return fail("This field is required");
  if (box.min_length && (length < *box.min_length || value.empty())) {
    return fail("Minimum " + std::to_string(*box.min_length) + " characters required");
  }
  if (box.max_length && length > *box.max_length) {
    return fail("Maximum " + std::to_string(*box.max_length) + " characters allowed");
  }
  // Looks only for an '@' and a '.' anywhere: "a@b" fails and "a.b@c" passes. An empty value is
  // left to the `required` rule.
  if (box.input_type == "email" && !value.empty() &&
      (value.find('@') == std::string::npos || value.find('.') == std::string::npos)) {
    return fail("Please enter a valid email address");
  }
  if (box.pattern) {
    // Quiet keeps RE2 from logging a pattern it cannot compile. A partial match is enough, so
    // "[0-9]+" accepts "ab1"; a pattern needs ^ and $ to cover the whole value.
    const RE2 pattern(*box.pattern, RE2::Quiet);
    // A pattern that does not compile checks nothing.
    if (pattern.ok() && !RE2::PartialMatch(value, pattern)) return fail("Invalid format");
  }
  box.validation_message.reset();
}

// Flattens the list into candidates in order of preference: "Inter, serif" becomes Inter, the
// generic serif, Georgia, Times New Roman and Times. Empty entries are skipped.
std::vector<QueryFamily> input_box_font_families(std::string_view family_list) {
  std::vector<QueryFamily> out;
  for (const std::string_view part : base::split_at(family_list, ',')) {
    std::string_view entry = base::trim_white_space(part);
    // The size check keeps a lone quote from counting as both of its ends, which would make size -
    // 2 wrap around.
    if (entry.size() >= 2 && (entry.front() == '"' || entry.front() == '\'') && entry.back() == entry.front()) {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (entry.empty()) continue;
    for (QueryFamily& family : entry_families(std::string(entry))) out.push_back(std::move(family));
  }
  return out;
}

std::uint16_t input_box_font_weight(float weight) {
  // This must come before the clamp, which lets NaN through to lround, where the result is
  // unspecified. Infinity gives 400 as well, not a limit; finite weights are clamped and rounded,
  // so 950 gives 900 and 449.6 gives 450.
  if (!std::isfinite(weight)) return 400;
  return static_cast<std::uint16_t>(std::lround(std::clamp(weight, 100.0f, 900.0f)));
}

std::optional<zog::text::FontFace> resolve_input_box_font(const InputBoxState& box,
                                                          const zog::text::FontDatabase& database,
                                                          const std::optional<zog::text::FontFace>& fallback) {
  const std::uint16_t weight = input_box_font_weight(box.font_weight);
  if (std::optional<zog::text::FontFace> face =
          load_face(database, input_box_font_families(box.font_family), weight, box.italic)) {
    return face;
  }
  // Tried only when no family from the box's own list loads, still with the box's weight and
  // slant. The caller's fallback comes last and is returned without regard to either.
  const std::vector<QueryFamily> system = {"System Font", ".AppleSystemUIFont", "SF Pro Text", ".SF NS Text",
                                           "Segoe UI", GenericFontFamily::SansSerif, "Arial", "Helvetica Neue",
                                           "Noto Sans", "DejaVu Sans", "Liberation Sans"};
  if (std::optional<zog::text::FontFace> face = load_face(database, system, weight, box.italic)) return face;
  return fallback;
}

// A load failure becomes an empty optional. Without a face a text area still takes typed text, but
// Backspace and Delete change nothing.
std::optional<zog::text::FontFace> text_area_font() {
  base::Result<zog::text::FontFace> face = zog::text::load_system_ui_font();
  return face ? std::optional<zog::text::FontFace>(std::move(*face)) : std::nullopt;
}

void clamp_input_box_selection(InputBoxState& box) { clamp_field(box); }

bool handle_input_box_key(InputBoxState& box, EditKey key, EditModifiers modifiers,
                          const std::optional<zog::text::FontFace>& face, zog::text::Clipboard& clipboard) {
  // An unfocused or read-only box takes no key at all, not even arrows or copy, and false tells
  // the caller so.
  if (!box.focused || box.read_only) return false;
  switch (key) {
    case EditKey::A:
    case EditKey::C:
    case EditKey::V:
    case EditKey::X:
    case EditKey::Y:
    case EditKey::Z:
      // Letters without the command modifier arrive as typed text.
      return modifiers.command() && clipboard_key(box, key, modifiers, face, clipboard);
    case EditKey::ArrowLeft: return horizontal(box, false, modifiers);
    case EditKey::ArrowRight: return horizontal(box, true, modifiers);
    case EditKey::Home:
      clamp_input_box_selection(box);
      move_or_extend(box, 0, modifiers.shift);
      if (!modifiers.shift) box.scroll_offset = 0;
      return true;
    case EditKey::End:
      clamp_input_box_selection(box);
      move_or_extend(box, box_text(box).size(), modifiers.shift);
      return true;
    // The result is dropped because the key counts as handled even when there was nothing to
    // delete.
    case EditKey::Backspace: (void)delete_in_box(box, true, face); return true;
    case EditKey::Delete: (void)delete_in_box(box, false, face); return true;
    case EditKey::ArrowUp:
    case EditKey::ArrowDown:
    case EditKey::Enter:
    case EditKey::Other: return false;
  }
  return false;
}

bool insert_input_box_text(InputBoxState& box, std::string_view text, EditModifiers modifiers,
                           const std::optional<zog::text::FontFace>& face) {
  if (modifiers.ctrl || modifiers.alt || modifiers.super || text.empty()) return false;
  if (!box.focused || box.read_only) return false;
  bool taken = false;
  // Characters go in one at a time, so each number check sees those before it: "1.2.3" typed into
  // an empty number box becomes "1.23". The first insertion replaces the selection and the rest
  // follow at the caret.
  for (std::size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, at);
    at += c.length;
    const char32_t cp = c.code_point;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;  // line breaks and control characters
    if (box.input_type == "number" && !number_character_allowed(box, cp)) continue;
    insert_character(box, cp, face);
    taken = true;
  }
  return taken;
}

void move_to_line_start(InputBoxState& box, bool select) {
  // The line is looked up from the focus, so the focus has to be valid before line_start runs.
  clamp_input_box_selection(box);
  move_or_extend(box, line_start(box), select);
}

void move_to_line_end(InputBoxState& box, bool select) {
  clamp_input_box_selection(box);
  move_or_extend(box, line_end(box), select);
}

bool redo_input_box(InputBoxState& box, const std::optional<zog::text::FontFace>& face) {
  return redo_field(box, face);
}

void scroll_to_caret(InputBoxState& box) {
  if (!box.layout) return;
  const float available = box.rect.width - box.padding_left - box.padding_right;
  // Written as a negation so that a NaN width ends here too. With no room for text, the offset
  // returns to 0.
  if (!(available > 0)) {
    box.scroll_offset = 0;
    return;
  }
  const std::vector<zog::text::LayoutLine>& lines = box.layout->lines();
  const float text_width = lines.empty() ? 0.0f : lines.back().width;
  // Room for the margin after the text's end, so that a caret there stays inside the box too.
  const float maximum = std::max(text_width + kCaretMargin - available, 0.0f);
  const std::size_t caret = std::min(box.caret, box.layout->text().size());
  const std::optional<std::size_t> line = box.layout->text().empty() ? std::optional<std::size_t>(0)
                                                                     : box.layout->line_index_for_offset(caret);
  if (!line || *line >= lines.size()) return;
  const float caret_x = box.layout->x_at_offset(lines[*line], caret);
  float scroll = box.scroll_offset;
  // With 100 px available and a text 180 px wide, the maximum is 180 + 10 - 100 = 90. A caret at
  // 150 scrolls from 0 to 60; moving it back to 65 then scrolls to 55, the smallest shift that
  // restores the margin.
  if (caret_x + kCaretMargin > available + scroll) {
    scroll = std::min(caret_x + kCaretMargin - available, maximum);
  } else if (scroll > caret_x - kCaretMargin) {
    scroll = std::max(caret_x - kCaretMargin, 0.0f);
  }
  // Also pulls back an offset left from a longer text: at scroll 60 with the text now 95 px wide
  // and the caret at its end, neither branch applies, and the maximum of 5 takes over.
  box.scroll_offset = std::clamp(scroll, 0.0f, maximum);
}

namespace {

// The caret's line kept inside the area, 10 px from its top and bottom edges.
void scroll_text_area_to_caret(TextAreaState& area) {
  if (!area.layout) return;
  const std::vector<zog::text::LayoutLine>& lines = area.layout->lines();
  const std::optional<std::size_t> index = area.layout->line_index_for_offset(area.caret);
  if (!index || *index >= lines.size()) return;
  const zog::text::LayoutLine& line = lines[*index];
  const float visible = area.rect.height - 2 * area.padding_y;
  if (!(visible > 0)) return;
  // With 90 px visible and scroll 0, a line at y 120 that is 20 px high scrolls to 120 + 20 + 10 -
  // 90 = 60. The first line would give -10, which the last step raises to 0.
  if (line.y - kCaretMargin < area.scroll_y) {
    area.scroll_y = line.y - kCaretMargin;
  } else if (line.y + line.height + kCaretMargin > area.scroll_y + visible) {
    area.scroll_y = line.y + line.height + kCaretMargin - visible;
  }
  area.scroll_y = std::max(area.scroll_y, 0.0f);
}

void text_area_insert(TextAreaState& area, std::string_view text, const std::optional<zog::text::FontFace>& face) {
  clamp_field(area);
  const auto [start, end] = selected_range(area);
  if (face && area.layout) {
    const zog::text::LayoutParams params = params_for(area, *face);
    follow_layout(area, start != end ? area.layout->replace_range(start, end, text, params)
                                     : area.layout->insert_text(area.caret, text, params));
    return;
  }
  // Without a layout the text goes straight into the value.
  area.value.replace(start, end - start, text);
  // Replacing bytes 1 to 3 of "abcd" with "X" leaves "aXd" and puts the caret at 2, just after the
  // new text.
  set_collapsed(area, start + text.size());
  edited(area);
  caret_moved(area);
}

}  // namespace

bool handle_text_area_key(TextAreaState& area, EditKey key, EditModifiers modifiers,
                          const std::optional<zog::text::FontFace>& face, zog::text::Clipboard& clipboard) {
  if (!area.focused) return false;
  clamp_field(area);
  // Keys count as handled unless a case says otherwise, so Up without a layout or Backspace
  // without a face is consumed with no effect.
  bool handled = true;
  switch (key) {
    case EditKey::A:
    case EditKey::C:
    case EditKey::V:
    case EditKey::X:
    case EditKey::Y:
    case EditKey::Z: handled = modifiers.command() && clipboard_key(area, key, modifiers, face, clipboard); break;
    case EditKey::ArrowUp:
    case EditKey::ArrowDown: {
      if (!area.layout) break;
      // The layout returns the target offset together with the column it used. Storing that column
      // and passing it back on the next vertical move lets a run of Up and Down share one
      // horizontal position.
      const auto [offset, x] = key == EditKey::ArrowUp
                                   ? area.layout->offset_on_previous_line(area.focus, area.preferred_column)
                                   : area.layout->offset_on_next_line(area.focus, area.preferred_column);
      move_or_extend(area, offset, modifiers.shift);
      area.preferred_column = x;
      break;
    }
    case EditKey::ArrowLeft:
    case EditKey::ArrowRight: {
      const bool right = key == EditKey::ArrowRight;
      // Extending by words leaves the remembered column alone; the other horizontal moves forget
      // it.
      const bool keep_column = modifiers.shift && modifiers.word();
      if (modifiers.super) {
        move_or_extend(area, right ? line_end(area) : line_start(area), modifiers.shift);
      } else if (modifiers.shift) {
        move_or_extend(area, step(area, right, modifiers.word()), true);
      } else if (area.anchor != area.focus && !modifiers.word()) {
        const auto [start, end] = selected_range(area);
        move_or_extend(area, right ? end : start, false);
      } else if (right ? area.focus < box_text(area).size() : area.focus > 0) {
        move_or_extend(area, step(area, right, modifiers.word()), false);
      }
      if (!keep_column) area.preferred_column.reset();
      break;
    }
    case EditKey::Home:
    case EditKey::End: {
      const bool home = key == EditKey::Home;
      // With the command modifier the target is an end of the whole text, otherwise an end of the
      // visual line holding the focus.
      if (modifiers.command()) {
        move_or_extend(area, home ? 0 : box_text(area).size(), modifiers.shift);
        if (home && !modifiers.shift) area.scroll_y = 0;
      } else {
        move_or_extend(area, home ? line_start(area) : line_end(area), modifiers.shift);
      }
      break;
    }
    case EditKey::Backspace:
    case EditKey::Delete: {
      // Only through the layout: a text area has no direct fallback.
      if (!area.layout || !face) break;
      const bool backward = key == EditKey::Backspace;
      const auto [start, end] = selected_range(area);
      const zog::text::LayoutParams params = params_for(area, *face);
      if (start != end) {
        follow_layout(area, area.layout->delete_range(start, end, params));
      } else if (backward ? area.caret > 0 : area.caret < box_text(area).size()) {
        follow_layout(area, backward ? area.layout->delete_at(area.caret, params)
                                     : area.layout->delete_forward(area.caret, params));
      }
      break;
    }
    case EditKey::Enter: text_area_insert(area, "\n", face); break;
    case EditKey::Other: handled = false; break;
  }
  // Unhandled keys leave the scroll position as it was, so a user's own scrolling is not undone by
  // them.
  if (handled) scroll_text_area_to_caret(area);
  return handled;
}

bool insert_text_area_text(TextAreaState& area, std::string_view text, EditModifiers modifiers,
                           const std::optional<zog::text::FontFace>& face) {
  if (modifiers.ctrl || modifiers.alt || modifiers.super || text.empty() || !area.focused) return false;
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, at);
    const char32_t cp = c.code_point;
    // Line breaks are kept, unlike in an input box, while tabs and other control characters are
    // dropped.
    if (cp == '\r' || cp == '\n') {
      kept += '\n';
    } else if (!(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))) {
      kept.append(text.substr(at, c.length));
    }
    at += c.length;
  }
  // Stopping here keeps input made only of control characters from deleting the selection.
  if (kept.empty()) return false;
  // The kept text goes in with a single call, not character by character as in an input box, so it
  // is laid out and scrolled to once.
  text_area_insert(area, kept, face);
  scroll_text_area_to_caret(area);
  return true;
}

}  // namespace morva::scene
