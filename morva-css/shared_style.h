// A computed-style record shared between nodes. Most nodes of a page end up with one of a few hundred
// distinct records, and a record is several kilobytes, so nodes hold a counted reference to an immutable
// record instead of a copy. Writing goes through `make_mut()`, which copies the record first when anyone
// else holds it: a write never reaches another node. Equality compares values, as for a plain record.
#pragma once

#include <memory>
#include <utility>

#include "morva-css/computed_style.h"

namespace morva::css {

class SharedStyle {
 public:
  // The default record, one instance for the whole process.
  SharedStyle() : record_(default_record()) {}
  SharedStyle(ComputedStyle style)  // NOLINT(google-explicit-constructor)
      : record_(std::make_shared<ComputedStyle>(std::move(style))) {}
  explicit SharedStyle(std::shared_ptr<const ComputedStyle> record)
      : record_(record ? std::move(record) : default_record()) {}

  [[nodiscard]] const ComputedStyle& operator*() const { return *record_; }
  [[nodiscard]] const ComputedStyle* operator->() const { return record_.get(); }
  [[nodiscard]] const ComputedStyle& get() const { return *record_; }
  operator const ComputedStyle&() const { return *record_; }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] const std::shared_ptr<const ComputedStyle>& pointer() const { return record_; }

  // The record for writing: this holder's own copy when the record is shared.
  ComputedStyle& make_mut();

  // True when both hold the very same record (not merely equal ones).
  [[nodiscard]] bool shares_record_with(const SharedStyle& other) const { return record_ == other.record_; }

  friend bool operator==(const SharedStyle& a, const SharedStyle& b) {
    return a.record_ == b.record_ || *a.record_ == *b.record_;
  }
  friend bool operator==(const SharedStyle& a, const ComputedStyle& b) { return *a.record_ == b; }

 private:
  static const std::shared_ptr<const ComputedStyle>& default_record();

  std::shared_ptr<const ComputedStyle> record_;
};

// An optional immutable value shared between holders and copied on write, for the per-node payloads that
// many nodes have alike (custom-property maps, marker styles). Its reading interface follows std::optional.
template <typename T>
class SharedBox {
 public:
  SharedBox() = default;
  SharedBox(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
  SharedBox(T value) : value_(std::make_shared<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  explicit SharedBox(std::shared_ptr<const T> value) : value_(std::move(value)) {}

  SharedBox& operator=(std::nullopt_t) {
    value_.reset();
    return *this;
  }
  template <typename... Args>
  T& emplace(Args&&... args) {
    auto fresh = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *fresh;
    value_ = std::move(fresh);
    return ref;
  }
  void reset() { value_.reset(); }

  [[nodiscard]] bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  [[nodiscard]] const T& operator*() const { return *value_; }
  [[nodiscard]] const T* operator->() const { return value_.get(); }
  // Null when empty.
  [[nodiscard]] const T* get() const { return value_.get(); }
  [[nodiscard]] const std::shared_ptr<const T>& pointer() const { return value_; }

  // The value for writing (which must be present): this holder's own copy when it is shared.
  T& make_mut() {
    if (value_.use_count() > 1) value_ = std::make_shared<T>(*value_);
    // Every value was created non-const by this class, so writing through it is sound.
    return const_cast<T&>(*value_);
  }

  friend bool operator==(const SharedBox& a, const SharedBox& b) {
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return a.value_ == b.value_ || *a.value_ == *b.value_;
  }
  friend bool operator==(const SharedBox& a, std::nullopt_t) { return !a.value_; }

 private:
  std::shared_ptr<const T> value_;
};

}  // namespace morva::css
