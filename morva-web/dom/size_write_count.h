// A count, for the whole process, of the writes that may change an element's width or height as its attributes
// give it, which script may watch in place.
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

// A member of a document that moves the count whenever the document is copied or moved, in or out: a document
// put in another's place changes every node's attributes at once.
struct SizeWriteWatch {
  SizeWriteWatch() = default;
  SizeWriteWatch(const SizeWriteWatch&) { advance_size_write_count(); }
  SizeWriteWatch(SizeWriteWatch&&) noexcept { advance_size_write_count(); }
  SizeWriteWatch& operator=(const SizeWriteWatch&) {
    advance_size_write_count();
    return *this;
  }
  SizeWriteWatch& operator=(SizeWriteWatch&&) noexcept {
    advance_size_write_count();
    return *this;
  }
  ~SizeWriteWatch() = default;
};

}  // namespace morva::web
