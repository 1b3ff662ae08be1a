// Editing a laid-out text: typing, deleting, replacing, the clipboard, and undo and redo over the edit history.
#include <SDL.h>

#include <algorithm>

#include "morva-base/utf8.h"
#include "zog-text/layout/text_layout.h"

namespace zog::text {
namespace {

// Offsets from callers may be stale or point inside a character: clamp them to the text and move them back to
// the start of the character, so no edit ever splits a UTF-8 sequence.
std::size_t snap(std::string_view text, std::size_t offset) { return morva::base::floor_char_boundary(text, offset); }

// Holds no state of its own. Both methods check the video subsystem before calling SDL's clipboard
// functions, and SDL's error text becomes the message of the failed result.
class SdlClipboard final : public Clipboard {
 public:
  morva::base::Result<std::string> read_text() override {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return morva::base::fail("the video subsystem is not running");
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return morva::base::fail(SDL_GetError());
    // SDL allocates the returned buffer and the caller owns it, so the text is copied out before
    // SDL_free releases it.
    std::string result(text);
    SDL_free(text);
    // SDL reports a failed read as an empty text with an error set.
    if (result.empty() && SDL_HasClipboardText() == SDL_FALSE && *SDL_GetError() != '\0') {
      return morva::base::fail(SDL_GetError());
    }
    return result;
  }

  morva::base::Result<void> write_text(std::string_view text) override {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return morva::base::fail("the video subsystem is not running");
    // SDL expects a zero-terminated string, which a string_view does not promise, hence the
    // temporary copy.
    if (SDL_SetClipboardText(std::string(text).c_str()) != 0) return morva::base::fail(SDL_GetError());
    return {};
  }
};

// Used to replay history. The clamping keeps std::string::erase from throwing when an offset lies
// past the end; nothing is removed then.
void erase(std::string& text, std::size_t offset, std::size_t length) {
  offset = std::min(offset, text.size());
  text.erase(offset, std::min(length, text.size() - offset));
}

// Counterpart of `erase` for replaying history: an offset past the end appends instead of
// throwing.
void insert(std::string& text, std::size_t offset, std::string_view s) {
  text.insert(std::min(offset, text.size()), s);
}

}  // namespace

// The one instance is built on the first call and lives until the program ends, so callers may
// keep the reference.
Clipboard& system_clipboard() {
  static SdlClipboard clipboard;
  return clipboard;
}

// Works in a single pass: "a\r\nb\rc" becomes "a\nb\nc". The output is never longer than the
// input, so the reserved space suffices.
std::string normalize_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out.push_back(text[i]);
      continue;
    }
    out.push_back('\n');
    // Steps over the feed of a pair, which would otherwise give a second line feed.
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

morva::base::Result<void> copy_range_to_clipboard(Clipboard& clipboard, std::string_view text, std::size_t a,
                                                  std::size_t b) {
  if (a == b) return {};
  // The two ends may come in either order, since a selection can run backwards.
  const std::size_t lo = snap(text, std::min(a, b));
  const std::size_t hi = snap(text, std::max(a, b));
  if (auto written = clipboard.write_text(text.substr(lo, hi - lo)); !written) {
    return morva::base::fail("Failed to copy to clipboard: " + written.error().message());
  }
  return {};
}

void UndoStack::record(TextEdit edit, std::chrono::steady_clock::time_point now) {
  // Undone groups hold offsets for the text as it was before this edit, so they can no longer be
  // replayed.
  redo.clear();
  // The window runs from the creation of the group, which merging does not renew: for a group
  // created at 0 ms, an edit at 400 ms may merge, while one at 600 ms opens a new group.
  if (merge && !undo.empty() && now - undo.back().created <= kMergeWindow && !undo.back().edits.empty()) {
    TextEdit& newest = undo.back().edits.back();
    using Kind = TextEdit::Kind;
    // Typing on: "ab" inserted at 3 followed by "c" at 5 becomes "abc" at 3. The `before`
    // selection stays that of the first insertion, so one undo goes back to where the typing
    // began.
    if (newest.kind == Kind::Insert && edit.kind == Kind::Insert &&
        newest.offset + newest.text.size() == edit.offset) {
      newest.text += edit.text;
      newest.after = edit.after;
      return;
    }
    // Backspacing on: "c" removed at 2, then "b" at 1, becomes "bc" removed at 1. Repeated forward
    // deletion stays at one offset and fails this test, so each such step gets its own group.
    if (newest.kind == Kind::Delete && edit.kind == Kind::Delete && edit.offset + edit.text.size() == newest.offset) {
      newest.text = edit.text + newest.text;
      newest.offset = edit.offset;
      newest.after = edit.after;
      return;
    }
  }
  undo.push_back({{std::move(edit)}, now});
  if (undo.size() > limit) undo.erase(undo.begin());
}

std::size_t TextLayout::insert_text(std::size_t offset, std::string_view s, const LayoutParams& params) {
  return insert_text(offset, s, {offset, offset}, params);
}

// `before` is what undo will select again, and it is stored as given; only the insertion point is
// snapped to a character start.
std::size_t TextLayout::insert_text(std::size_t offset, std::string_view s, Selection before,
                                    const LayoutParams& params) {
  const std::size_t at = snap(text_, offset);
  const std::size_t caret = at + s.size();
  undo_.record({TextEdit::Kind::Insert, std::string(s), {}, at, before, {caret, caret}});
  text_.insert(at, s);
  relayout(params);
  return caret;
}

// The caret moves by the encoded length, not by one: U+00E9 takes two bytes in UTF-8.
std::size_t TextLayout::insert_char(std::size_t offset, char32_t c, const LayoutParams& params) {
  std::string encoded;
  morva::base::append_utf8(encoded, c);
  return insert_text(offset, encoded, params);
}

std::size_t TextLayout::delete_at(std::size_t offset, const LayoutParams& params) {
  const std::size_t o = snap(text_, offset);
  if (o == 0 || text_.empty()) return 0;
  // A whole grapheme goes at once: after "a", an "e" with the combining accent U+0301 takes 3
  // bytes, so backspace at 4 removes bytes 1 to 4.
  const std::size_t p = prev_grapheme_boundary(text_, o);
  if (p == o) return o;
  // Recorded before the erase, while the removed bytes can still be read from the text.
  undo_.record({TextEdit::Kind::Delete, text_.substr(p, o - p), {}, p, {o, o}, {p, p}});
  text_.erase(p, o - p);
  relayout(params);
  return p;
}

// The caret stays in place, so the selections before and after are the same. At or past the end of
// the text nothing is recorded.
std::size_t TextLayout::delete_forward(std::size_t offset, const LayoutParams& params) {
  if (offset >= text_.size()) return offset;
  const std::size_t o = snap(text_, offset);
  const std::size_t n = std::min(next_grapheme_boundary(text_, o), text_.size());
  if (n <= o) return o;
  undo_.record({TextEdit::Kind::Delete, text_.substr(o, n - o), {}, o, {o, o}, {o, o}});
  text_.erase(o, n - o);
  relayout(params);
  return o;
}

std::size_t TextLayout::delete_range(std::size_t a, std::size_t b, const LayoutParams& params) {
  if (a == b) return a;
  const std::size_t lo = snap(text_, std::min(a, b));
  const std::size_t hi = snap(text_, std::max(a, b));
  // The selection is stored in its original direction, so undo restores anchor and caret: deleting
  // with a = 8 and b = 3 leaves the caret at 3, and undo selects (8, 3) again.
  undo_.record({TextEdit::Kind::Delete, text_.substr(lo, hi - lo), {}, lo, {a, b}, {lo, lo}});
  text_.erase(lo, hi - lo);
  relayout(params);
  return lo;
}

std::size_t TextLayout::replace_range(std::size_t a, std::size_t b, std::string_view s, const LayoutParams& params) {
  // With nothing to remove this is a plain insertion, which can merge with the typing before it; a
  // Replace edit never merges.
  if (a == b) return insert_text(a, s, {a, a}, params);
  const std::size_t lo = snap(text_, std::min(a, b));
  const std::size_t hi = snap(text_, std::max(a, b));
  const std::size_t caret = lo + s.size();
  // Removal and insertion share one edit, so a single undo reverts both. Replacing 2 to 5 with
  // "xy" puts the caret at 4.
  undo_.record({TextEdit::Kind::Replace, text_.substr(lo, hi - lo), std::string(s), lo, {a, b}, {caret, caret}});
  text_.replace(lo, hi - lo, s);
  relayout(params);
  return caret;
}

morva::base::Result<std::size_t> TextLayout::cut_range(std::size_t a, std::size_t b, Clipboard& clipboard,
                                                       const LayoutParams& params) {
  if (a == b) return a;
  // Copying comes before deleting, so that text is removed only once the clipboard has it.
  MORVA_TRY(copy_range_to_clipboard(clipboard, text_, a, b));
  return delete_range(a, b, params);
}

morva::base::Result<std::size_t> TextLayout::paste_at(std::size_t offset, Clipboard& clipboard,
                                                      const LayoutParams& params) {
  auto text = clipboard.read_text();
  if (!text) return morva::base::fail("Failed to read from clipboard: " + text.error().message());
  // The layout breaks paragraphs at line feeds only, so other line endings are converted before
  // the text goes in.
  return insert_text(offset, normalize_newlines(*text), params);
}

morva::base::Result<std::size_t> TextLayout::paste_over_range(std::size_t a, std::size_t b, Clipboard& clipboard,
                                                              const LayoutParams& params) {
  auto text = clipboard.read_text();
  if (!text) return morva::base::fail("Failed to read from clipboard: " + text.error().message());
  return replace_range(a, b, normalize_newlines(*text), params);
}

// Takes the newest group, reverts it in the text and moves it to the redo list. Returns nothing,
// without a new layout, when there is no group.
std::optional<UndoResult> TextLayout::undo(const LayoutParams& params) {
  if (undo_.undo.empty()) return std::nullopt;
  UndoGroup group = std::move(undo_.undo.back());
  undo_.undo.pop_back();
  // Goes backwards because each offset refers to the text as it stood when that edit was made.
  for (auto it = group.edits.rbegin(); it != group.edits.rend(); ++it) {
    switch (it->kind) {
      case TextEdit::Kind::Insert: erase(text_, it->offset, it->text.size()); break;
      case TextEdit::Kind::Delete: insert(text_, it->offset, it->text); break;
      case TextEdit::Kind::Replace:
        erase(text_, it->offset, it->inserted.size());
        insert(text_, it->offset, it->text);
        break;
    }
  }
  relayout(params);
  // Copied out before the group is moved away on the next line.
  const Selection before = group.edits.front().before;
  undo_.redo.push_back(std::move(group));
  return UndoResult{before.second, before};
}

std::optional<UndoResult> TextLayout::redo(const LayoutParams& params) {
  if (undo_.redo.empty()) return std::nullopt;
  UndoGroup group = std::move(undo_.redo.back());
  undo_.redo.pop_back();
  // Replays forwards, in the order the edits were made; the caret then comes from the last edit's
  // `after`.
  for (const TextEdit& edit : group.edits) {
    switch (edit.kind) {
      case TextEdit::Kind::Insert: insert(text_, edit.offset, edit.text); break;
      case TextEdit::Kind::Delete: erase(text_, edit.offset, edit.text.size()); break;
      case TextEdit::Kind::Replace:
        erase(text_, edit.offset, edit.text.size());
        insert(text_, edit.offset, edit.inserted);
        break;
    }
  }
  relayout(params);
  const Selection after = group.edits.back().after;
  // Pushed directly and not through `record`, which would clear the groups still waiting to be
  // redone.
  undo_.undo.push_back(std::move(group));
  return UndoResult{after.second, after};
}

}  // namespace zog::text
