// One declaration being applied, as every applier table of style resolution sees it, and the keyword rules
// those tables share.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/pipeline/resolve/keyword_match.h"
#include "morva-web/pipeline/resolve/lengths.h"
#include "morva-web/pipeline/support/properties/property_value.h"

namespace morva::web {

struct Application {
  css::ComputedStyle& style;
  const PropertyValue& value;
  const css::ComputedStyle* parent;  // null at the root, and for appliers that never inherit
  float font_size;
  Viewport viewport;

  // The keyword text, or null for any other kind of value.
  [[nodiscard]] const std::string* keyword() const {
    const auto* keyword = value.get_if<PropertyValue::Keyword>();
    return keyword ? &keyword->text : nullptr;
  }
  [[nodiscard]] bool is(PropertyValue::Kind kind) const { return value.kind() == kind; }
  // Inherit with a parent: the parent to copy from; null otherwise (at the root Inherit does nothing).
  [[nodiscard]] const css::ComputedStyle* inherit_from() const {
    return is(PropertyValue::Kind::Inherit) ? parent : nullptr;
  }
  // A Length by the unit rule, in px (a zero length is 0).
  [[nodiscard]] float length_in_px(const css::Length& length) const {
    return length_px(length.unit, length.value, font_size, viewport);
  }
};

using ApplyHandler = void (*)(Application&);

// An applier's properties by name, looked up by length first and then byte for byte, so a lookup neither hashes
// nor allocates: names of one length are few, and they mostly differ in their first bytes. Keys are literals.
class ApplyTable {
 public:
  ApplyTable(std::initializer_list<std::pair<std::string_view, ApplyHandler>> entries)
      : entries_(entries.begin(), entries.end()) {
    std::ranges::sort(entries_, [](const auto& a, const auto& b) {
      return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
    });
    for (std::size_t length = 0, i = 0; length <= kMaxLength; ++length) {
      first_of_length_[length] = i;
      while (i < entries_.size() && entries_[i].first.size() == length) ++i;
    }
    first_of_length_[kMaxLength + 1] = entries_.size();
  }

  // The handler of `name`, or null.
  [[nodiscard]] ApplyHandler find(std::string_view name) const {
    if (name.size() > kMaxLength) return nullptr;
    for (std::size_t i = first_of_length_[name.size()]; i < first_of_length_[name.size() + 1]; ++i) {
      if (entries_[i].first == name) return entries_[i].second;
    }
    return nullptr;
  }

 private:
  static constexpr std::size_t kMaxLength = 63;  // no property name is longer
  std::vector<std::pair<std::string_view, ApplyHandler>> entries_;
  std::array<std::size_t, kMaxLength + 2> first_of_length_{};
};

// Applies `application` by the handler `table` holds for `name`; whether it held one.
inline bool apply_from(const ApplyTable& table, std::string_view name, Application application) {
  const ApplyHandler handler = table.find(name);
  if (handler == nullptr) return false;
  handler(application);
  return true;
}

// A keyword that spells a variant of the field's enumeration sets it; any other keyword sets `fallback`; other
// values leave the field.
template <css::Keyword E>
void keyword_or(const Application& a, E& field, E fallback) {
  if (const std::string* text = a.keyword()) field = css_keyword_or<E>(*text, fallback);
}

// A keyword that spells a variant sets it; any other value, other keywords included, leaves the field.
template <css::Keyword E>
void keyword_only(const Application& a, E& field) {
  if (const std::string* text = a.keyword()) {
    if (const auto variant = css_keyword<E>(*text)) field = *variant;
  }
}

}  // namespace morva::web
