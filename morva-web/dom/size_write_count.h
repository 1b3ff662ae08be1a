// Counts, for the whole process, of the writes that may change an element's width or height as its attributes
// give it, of those that may change an element's language, and of the changes that may make a kept computed value
// stale, which script may watch in place.
#pragma once

#include <atomic>
#include <cstdint>

namespace morva::web {

// Moves with every write or removal of a "width" or "height" attribute (any ASCII case) on any node, live or
// detached, of any document. Code that keeps its own state of such sizes (a canvas's revision and context mode)
// moves it too when that state changes, so a watcher that sees the count unmoved knows none of it changed.
void advance_size_write_count();
// The count. Its storage lasts as long as the process and never moves; it is a plain 64-bit value in memory.
[[nodiscard]] const std::atomic<std::uint64_t>& size_write_count();

// Moves with every write or removal of a "lang" attribute (any ASCII case) on any node, live or detached, of any
// document, and whenever a document is put in another's place (its root, whose language text falls back to, is
// then another element). A document's root element is never moved or removed otherwise.
void advance_language_write_count();

// Moves whenever a computed value a page keeps for its script may no longer hold: a write that makes layout or
// style stale, a flush, the kept values dropped, a focus move (focus rules match other nodes). A watcher that saw
// it unmoved since it read a computed value may keep that value.
void advance_computed_style_count();

// The counts side by side, the size count first, then the language and computed-style counts, as plain 64-bit
// values: script reads them in place from one block. Its storage lasts as long as the process and never moves.
struct WatchedWriteCounts {
  std::atomic<std::uint64_t> size{0};
  std::atomic<std::uint64_t> language{0};
  std::atomic<std::uint64_t> computed_style{0};
};
[[nodiscard]] const WatchedWriteCounts& watched_write_counts();

// A member of a document that moves every count whenever the document is copied or moved, in or out: a document
// put in another's place changes every node's attributes, and so its styles, at once.
struct SizeWriteWatch {
  SizeWriteWatch() = default;
  SizeWriteWatch(const SizeWriteWatch&) { advance_all(); }
  SizeWriteWatch(SizeWriteWatch&&) noexcept { advance_all(); }
  SizeWriteWatch& operator=(const SizeWriteWatch&) {
    advance_all();
    return *this;
  }
  SizeWriteWatch& operator=(SizeWriteWatch&&) noexcept {
    advance_all();
    return *this;
  }
  ~SizeWriteWatch() = default;

 private:
  static void advance_all() {
    advance_size_write_count();
    advance_language_write_count();
    advance_computed_style_count();
  }
};

}  // namespace morva::web
