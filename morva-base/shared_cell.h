// A shared, single-threaded cell with borrow checks at run time.
//
// The UI thread's document world (a page's document, its form-control states, its dirty set) is shared by
// several owners (the runner, the page runtime, the commit pipeline). Each owner holds a copy of the same
// `SharedCell` handle and borrows the value for the span of one operation: any number of readers at once, or
// exactly one writer. A borrow that conflicts with one still outstanding is a programming error, not a
// recoverable condition, so it stops the program with a fixed message instead of handing out aliasing
// references.
//
// The checks are kept on purpose, although a borrow conflict is never an expected outcome: one that can arise is a
// callback that re-enters the document world (a script event handler that writes the document while the commit
// pipeline still reads it). Without the check that write would go through a reference another owner is reading
// from and corrupt the state far from its cause; with it, the program stops at the second borrow, where the
// fault is. A counter per borrow is all it costs.
//
// Not thread-safe: the borrow counter is a plain integer. Values that other threads touch sit behind a mutex.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "morva-base/error.h"

namespace morva::base {

template <typename T>
class SharedCell {
  struct Slot {
    template <typename... Args>
    explicit Slot(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
    // > 0: that many shared borrows; -1: one exclusive borrow; 0: free.
    long borrows = 0;
  };

 public:
  // A shared borrow: read access until it is destroyed.
  class Ref {
   public:
    Ref(Ref&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref& operator=(Ref&&) = delete;
    ~Ref() {
      if (slot_ != nullptr) --slot_->borrows;
    }
    [[nodiscard]] const T& operator*() const { return slot_->value; }
    [[nodiscard]] const T* operator->() const { return &slot_->value; }

   private:
    friend class SharedCell;
    explicit Ref(Slot* slot) : slot_(slot) { ++slot_->borrows; }
    Slot* slot_;
  };

  // An exclusive borrow: write access until it is destroyed.
  class RefMut {
   public:
    RefMut(RefMut&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
    RefMut(const RefMut&) = delete;
    RefMut& operator=(const RefMut&) = delete;
    RefMut& operator=(RefMut&&) = delete;
    ~RefMut() {
      if (slot_ != nullptr) slot_->borrows = 0;
    }
    [[nodiscard]] T& operator*() const { return slot_->value; }
    [[nodiscard]] T* operator->() const { return &slot_->value; }

   private:
    friend class SharedCell;
    explicit RefMut(Slot* slot) : slot_(slot) { slot_->borrows = -1; }
    Slot* slot_;
  };

  // A new cell owning `value`; copies of the returned handle share it.
  explicit SharedCell(T value) : slot_(std::make_shared<Slot>(std::move(value))) {}

  template <typename... Args>
  [[nodiscard]] static SharedCell make(Args&&... args) {
    return SharedCell(std::make_shared<Slot>(std::forward<Args>(args)...));
  }

  // Stops the program when the value is exclusively borrowed.
  [[nodiscard]] Ref borrow() const {
    if (slot_->borrows < 0) invariant_failed("SharedCell: already mutably borrowed");
    return Ref(slot_.get());
  }

  // Stops the program when the value is borrowed at all.
  [[nodiscard]] RefMut borrow_mut() const {
    if (slot_->borrows != 0) invariant_failed("SharedCell: already borrowed");
    return RefMut(slot_.get());
  }

  [[nodiscard]] bool is_borrowed() const { return slot_->borrows != 0; }
  [[nodiscard]] bool is_mutably_borrowed() const { return slot_->borrows < 0; }

  // Number of handles sharing the value.
  [[nodiscard]] long handle_count() const { return slot_.use_count(); }

  // Whether two handles share one value.
  [[nodiscard]] bool same_cell(const SharedCell& other) const { return slot_ == other.slot_; }

  // A handle that does not keep the value alive: for back-links that would otherwise make a ring of owners.
  class Weak {
   public:
    Weak() = default;
    // The value's handle while some handle still holds it.
    [[nodiscard]] std::optional<SharedCell> upgrade() const {
      std::shared_ptr<Slot> slot = slot_.lock();
      if (!slot) return std::nullopt;
      return SharedCell(std::move(slot));
    }

   private:
    friend class SharedCell;
    explicit Weak(const std::shared_ptr<Slot>& slot) : slot_(slot) {}
    std::weak_ptr<Slot> slot_;
  };
  [[nodiscard]] Weak downgrade() const { return Weak(slot_); }

 private:
  explicit SharedCell(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
  std::shared_ptr<Slot> slot_;
};

}  // namespace morva::base
