// Editing a precompiled view's input boxes from the keyboard: the keys a focused box answers to (caret moves by
// grapheme, word and line, selection, deletion, clipboard, undo and redo through the box's text layout), typed
// text with a number box's character filter, the validation message after each edit, the horizontal scroll
// that keeps the caret 10 px inside the box, and the font a box edits with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-scene/views/view_state.h"
#include "zog-text/fontdb/font_database.h"
#include "zog-text/layout/text_layout.h"
#include "zog-text/shaping/font_face.h"

namespace morva::scene {

// The keys an input box answers to.
enum class EditKey : std::uint8_t {
  A,
  C,
  V,
  X,
  Y,
  Z,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  ArrowDown,
  Home,
  End,
  Backspace,
  Delete,
  Enter,
  Other,
};

struct EditModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super = false;

  // Control or super: select all, the clipboard, undo and redo.
  [[nodiscard]] bool command() const { return ctrl || super; }
  // Control or alt: moves by words.
  [[nodiscard]] bool word() const { return ctrl || alt; }
};

// The box's validation message from its rules, the first that fails: required, minimum and maximum length (in
// Unicode scalar values), an e-mail address, a pattern found anywhere in the value; none when every rule passes.
void validate_input_box(InputBoxState& box);

// The family names a box's font is looked for under, in order: each entry of the CSS family list (quotes taken
// off) stands for itself, or a generic or system family for the list of families that stands for it.
[[nodiscard]] std::vector<zog::text::QueryFamily> input_box_font_families(std::string_view family_list);
// A CSS weight held to 100 … 900 and rounded.
[[nodiscard]] std::uint16_t input_box_font_weight(float weight);
// The face a box edits with: the first family of its list with a loadable face (an italic request that finds
// nothing asked again upright), else the system's user-interface families, else `fallback`.
[[nodiscard]] std::optional<zog::text::FontFace> resolve_input_box_font(
    const InputBoxState& box, const zog::text::FontDatabase& database,
    const std::optional<zog::text::FontFace>& fallback);

// The face text areas edit with: the system's user-interface font; none when it cannot be loaded.
[[nodiscard]] std::optional<zog::text::FontFace> text_area_font();

// Caret, anchor and focus held to the text (the layout's, when there is one).
void clamp_input_box_selection(InputBoxState& box);

// A key pressed in a focused, writable box; true when the box took it. `face` is the box's font: without it (or
// without a layout) the clipboard, undo and redo do nothing, and Backspace edits the value directly.
bool handle_input_box_key(InputBoxState& box, EditKey key, EditModifiers modifiers,
                          const std::optional<zog::text::FontFace>& face, zog::text::Clipboard& clipboard);

// Typed text for a focused, writable box, one character after another; true when something was taken. Nothing
// with control, alt or super held. A number box takes digits, one "." and a "-" at its start.
bool insert_input_box_text(InputBoxState& box, std::string_view text, EditModifiers modifiers,
                           const std::optional<zog::text::FontFace>& face);

// The caret to the start or end of the visual line holding the focus; the selecting forms keep the anchor.
void move_to_line_start(InputBoxState& box, bool select);
void move_to_line_end(InputBoxState& box, bool select);

// Re-applies the last undone edit through the layout; the value and the selection follow it. Nothing without a
// layout, without a face or with nothing to redo.
bool redo_input_box(InputBoxState& box, const std::optional<zog::text::FontFace>& face);

// The box's horizontal scroll, so that the caret stays 10 px inside both edges of the text area.
void scroll_to_caret(InputBoxState& box);

// A key pressed in a focused text area, edited through its layout with `face` (the system's default font): the
// input box's keys, lines up and down at the remembered column, line and text starts and ends, and Enter's line
// feed; the area then scrolls so that the caret's line stays 10 px inside it. True when the area took the key.
bool handle_text_area_key(TextAreaState& area, EditKey key, EditModifiers modifiers,
                          const std::optional<zog::text::FontFace>& face, zog::text::Clipboard& clipboard);
// Typed text for a focused text area: control characters other than line breaks are skipped, a carriage return
// is a line feed. Nothing with control, alt or super held.
bool insert_text_area_text(TextAreaState& area, std::string_view text, EditModifiers modifiers,
                           const std::optional<zog::text::FontFace>& face);

}  // namespace morva::scene
