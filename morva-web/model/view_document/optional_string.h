// An optional text in one pointer. Node and element records carry many optional texts that most nodes leave
// absent (an element's id, class, width attribute, a marker's text ...); `std::optional<std::string>` spends
// 40 bytes on each absent one, this 8. A present text lives on the heap. Copies are deep; comparison is by
// value. Its interface follows std::optional<std::string>, and it converts to one (or to an optional view)
// where a caller wants that type.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace morva::web {

class OptionalString {
 public:
  OptionalString() = default;
  OptionalString(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
  OptionalString(std::string value)  // NOLINT(google-explicit-constructor)
      : value_(std::make_unique<std::string>(std::move(value))) {}
  OptionalString(const char* value)  // NOLINT(google-explicit-constructor)
      : value_(std::make_unique<std::string>(value)) {}
  OptionalString(const std::optional<std::string>& value)  // NOLINT(google-explicit-constructor)
      : value_(value ? std::make_unique<std::string>(*value) : nullptr) {}
  OptionalString(std::optional<std::string>&& value)  // NOLINT(google-explicit-constructor)
      : value_(value ? std::make_unique<std::string>(std::move(*value)) : nullptr) {}
  OptionalString(const OptionalString& other)
      : value_(other.value_ ? std::make_unique<std::string>(*other.value_) : nullptr) {}
  OptionalString(OptionalString&&) noexcept = default;
  OptionalString& operator=(const OptionalString& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<std::string>(*other.value_) : nullptr;
    return *this;
  }
  OptionalString& operator=(OptionalString&&) noexcept = default;
  OptionalString& operator=(std::nullopt_t) {
    value_.reset();
    return *this;
  }
  ~OptionalString() = default;

  template <typename... Args>
  std::string& emplace(Args&&... args) {
    value_ = std::make_unique<std::string>(std::forward<Args>(args)...);
    return *value_;
  }
  void reset() { value_.reset(); }

  [[nodiscard]] bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  [[nodiscard]] const std::string& operator*() const { return *value_; }
  [[nodiscard]] std::string& operator*() { return *value_; }
  [[nodiscard]] const std::string* operator->() const { return value_.get(); }
  [[nodiscard]] std::string* operator->() { return value_.get(); }
  [[nodiscard]] const std::string& value() const;
  [[nodiscard]] std::string value_or(std::string_view fallback) const {
    return value_ ? *value_ : std::string(fallback);
  }
  // The text as a borrowed view; none when absent.
  [[nodiscard]] std::optional<std::string_view> view() const {
    if (!value_) return std::nullopt;
    return std::string_view(*value_);
  }

  operator std::optional<std::string>() const {  // NOLINT(google-explicit-constructor)
    if (!value_) return std::nullopt;
    return *value_;
  }
  operator std::optional<std::string_view>() const { return view(); }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const OptionalString& a, const OptionalString& b) {
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return *a.value_ == *b.value_;
  }
  friend bool operator==(const OptionalString& a, std::nullopt_t) { return !a.value_; }
  friend bool operator==(const OptionalString& a, std::string_view b) { return a.value_ && *a.value_ == b; }
  friend bool operator==(const OptionalString& a, const std::string& b) { return a.value_ && *a.value_ == b; }
  friend bool operator==(const OptionalString& a, const char* b) { return a.value_ && *a.value_ == b; }
  friend bool operator==(const OptionalString& a, const std::optional<std::string>& b) {
    if (!a.value_ || !b) return !a.value_ && !b;
    return *a.value_ == *b;
  }
  friend bool operator==(const OptionalString& a, const std::optional<std::string_view>& b) {
    if (!a.value_ || !b) return !a.value_ && !b;
    return *a.value_ == *b;
  }

  // For test failure messages: the quoted text, or "nullopt".
  friend void PrintTo(const OptionalString& value, std::ostream* out);

 private:
  std::unique_ptr<std::string> value_;
};

static_assert(sizeof(OptionalString) == sizeof(void*));

}  // namespace morva::web
