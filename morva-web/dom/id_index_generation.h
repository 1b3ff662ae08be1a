// The id index generation of a document, drawn from one count for the whole process that script may watch in
// place.
#pragma once

#include <atomic>
#include <cstdint>

namespace morva::web {

// A document's id index generation: a value drawn from one count for the whole process whenever the document's
// id index or holder counts change, and also whenever the document is made, copied, moved or moved from, so a
// document put in another's place never shows a value the other was seen at. The count can be watched in place:
// while it has not moved, no document's id lookups (nor anything else drawing from it) can have changed.
class IdIndexGeneration {
 public:
  IdIndexGeneration() : value_(draw()) {}
  IdIndexGeneration(const IdIndexGeneration&) : value_(draw()) {}
  IdIndexGeneration(IdIndexGeneration&& other) noexcept : value_(draw()) { other.value_ = draw(); }
  IdIndexGeneration& operator=(const IdIndexGeneration&) {
    value_ = draw();
    return *this;
  }
  IdIndexGeneration& operator=(IdIndexGeneration&& other) noexcept {
    value_ = draw();
    other.value_ = draw();
    return *this;
  }
  ~IdIndexGeneration() = default;

  void advance() { value_ = draw(); }
  [[nodiscard]] std::uint64_t value() const { return value_; }

  // A new value of the process-wide count.
  static std::uint64_t draw();
  // The count: the last value drawn. Its storage lasts as long as the process and never moves.
  [[nodiscard]] static const std::atomic<std::uint64_t>& count();

 private:
  std::uint64_t value_;
};

}  // namespace morva::web
