// An optional text in one pointer. Node and element records carry many optional texts that most nodes leave
// absent (an element's id, class, width attribute, a marker's text ...); `std::optional<std::string>` spends
// 40 bytes on each absent one, this 8. A present text lives on the heap. Copies are deep; comparison is by
// value. Its interface follows std::optional<std::string>, and it converts to one (or to an optional view)
// where a caller wants that type.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "morva-web/util/boxed.h"

namespace morva::web {

// The copying, moving and storage are Boxed's; this adds the string conversions, const-correct access and the
// comparisons with texts.
class OptionalString : public Boxed<std::string> {
 public:
  using Boxed::Boxed;  // empty, from std::nullopt, from a std::string
  OptionalString(const char* value) : Boxed(std::string(value)) {}  // NOLINT(google-explicit-constructor)
  OptionalString(const std::optional<std::string>& value)           // NOLINT(google-explicit-constructor)
      : Boxed(value ? Boxed(*value) : Boxed()) {}
  OptionalString(std::optional<std::string>&& value)  // NOLINT(google-explicit-constructor)
      : Boxed(value ? Boxed(std::move(*value)) : Boxed()) {}
  OptionalString& operator=(std::nullopt_t) {
    reset();
    return *this;
  }

  [[nodiscard]] const std::string& operator*() const { return *get(); }
  [[nodiscard]] std::string& operator*() { return *get(); }
  [[nodiscard]] const std::string* operator->() const { return get(); }
  [[nodiscard]] std::string* operator->() { return get(); }
  [[nodiscard]] const std::string& value() const;
  [[nodiscard]] std::string value_or(std::string_view fallback) const {
    return has_value() ? **this : std::string(fallback);
  }
  // The text as a borrowed view; none when absent.
  [[nodiscard]] std::optional<std::string_view> view() const {
    if (!has_value()) return std::nullopt;
    return std::string_view(**this);
  }

  operator std::optional<std::string>() const {  // NOLINT(google-explicit-constructor)
    if (!has_value()) return std::nullopt;
    return **this;
  }
  operator std::optional<std::string_view>() const { return view(); }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const OptionalString& a, const OptionalString& b) {
    return static_cast<const Boxed&>(a) == static_cast<const Boxed&>(b);
  }
  friend bool operator==(const OptionalString& a, std::nullopt_t) { return !a.has_value(); }
  friend bool operator==(const OptionalString& a, std::string_view b) { return a.has_value() && *a == b; }
  friend bool operator==(const OptionalString& a, const std::string& b) { return a.has_value() && *a == b; }
  friend bool operator==(const OptionalString& a, const char* b) { return a.has_value() && *a == b; }
  friend bool operator==(const OptionalString& a, const std::optional<std::string>& b) {
    if (!a.has_value() || !b) return !a.has_value() && !b;
    return *a == *b;
  }
  friend bool operator==(const OptionalString& a, const std::optional<std::string_view>& b) {
    if (!a.has_value() || !b) return !a.has_value() && !b;
    return *a == *b;
  }

  // For test failure messages: the quoted text, or "nullopt".
  friend void PrintTo(const OptionalString& value, std::ostream* out);
};

static_assert(sizeof(OptionalString) == sizeof(void*));

}  // namespace morva::web
