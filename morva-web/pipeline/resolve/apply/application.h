// One declaration being applied, as every applier of style resolution sees it, the name -> applier table type,
// and the keyword rules the appliers share.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/pipeline/resolve/keyword_match.h"
#include "morva-web/pipeline/resolve/lengths.h"
#include "morva-web/pipeline/support/properties/property_value.h"
#include "morva-web/pipeline/support/properties/registry.h"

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

// One row of a property family's appliers.
struct NamedApplier {
  std::string_view name;
  ApplyHandler apply;
};

// Appliers by property name, looked up by length first and then by binary search among the names of that
// length, so a lookup neither hashes nor allocates. Keys are views of static storage.
class ApplyTable {
 public:
  explicit ApplyTable(std::vector<NamedApplier> entries) : entries_(std::move(entries)) {
    std::ranges::sort(entries_, [](const NamedApplier& a, const NamedApplier& b) {
      return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    for (std::size_t length = 0, i = 0; length <= kMaxLength; ++length) {
      first_of_length_[length] = i;
      while (i < entries_.size() && entries_[i].name.size() == length) ++i;
    }
    first_of_length_[kMaxLength + 1] = entries_.size();
  }

  // The handler of `name`, or null.
  [[nodiscard]] ApplyHandler find(std::string_view name) const {
    if (name.size() > kMaxLength) return nullptr;
    const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(first_of_length_[name.size()]);
    const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(first_of_length_[name.size() + 1]);
    const auto it = std::lower_bound(first, last, name, [](const NamedApplier& entry, std::string_view key) {
      return entry.name < key;
    });
    return it != last && it->name == name ? it->apply : nullptr;
  }

  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  static constexpr std::size_t kMaxLength = 63;  // no property name is longer
  std::vector<NamedApplier> entries_;
  std::array<std::size_t, kMaxLength + 2> first_of_length_{};
};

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
