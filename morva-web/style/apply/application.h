// One declaration being applied, as every applier of style resolution sees it, the name -> applier table type,
// and the keyword rules the appliers share.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-css/computed_style.h"
#include "morva-web/style/apply/keyword_match.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/property_value.h"
#include "morva-web/style/values/registry.h"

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

// Appliers by property name. A lookup hashes the name's length and four of its bytes into an open-addressed
// table (at most half full) and compares the candidates whole, so it neither allocates nor reads the whole
// name more than once per candidate; most names find their slot at the first probe. Keys are views of static
// storage.
class ApplyTable {
 public:
  explicit ApplyTable(std::vector<NamedApplier> entries) : entries_(std::move(entries)) {
    if (entries_.size() >= kSlots / 2) base::invariant_failed("too many appliers for the applier table");
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::uint32_t slot = slot_of(entries_[i].name);
      while (slots_[slot] != 0) slot = (slot + 1) & (kSlots - 1);
      slots_[slot] = static_cast<std::uint16_t>(i + 1);
    }
  }

  // The handler of `name`, or null.
  [[nodiscard]] ApplyHandler find(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (std::uint32_t slot = slot_of(name);; slot = (slot + 1) & (kSlots - 1)) {
      const std::uint16_t index = slots_[slot];
      if (index == 0) return nullptr;
      const NamedApplier& entry = entries_[index - 1];
      if (entry.name == name) return entry.apply;
    }
  }

  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  static constexpr std::uint32_t kSlotBits = 10;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;

  // The length and the first, middle, last and third-last bytes, mixed; `name` is not empty.
  [[nodiscard]] static std::uint32_t slot_of(std::string_view name) {
    const std::size_t n = name.size();
    const auto byte = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(name[i]));
    };
    std::uint32_t h = static_cast<std::uint32_t>(n);
    h = h * 131 + byte(0);
    h = h * 131 + byte(n / 2);
    h = h * 131 + byte(n - 1);
    h = h * 131 + byte(n > 3 ? n - 3 : 0);
    return (h * 0x9E3779B1u) >> (32 - kSlotBits);
  }

  std::vector<NamedApplier> entries_;
  std::array<std::uint16_t, kSlots> slots_{};  // index + 1 into entries_, 0 for an empty slot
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
