// One declaration being applied, as every applier table of style resolution sees it, and the keyword rules
// those tables share.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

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

// An applier's properties by name. Keys are literals, so lookups never allocate.
using ApplyTable = std::unordered_map<std::string_view, ApplyHandler>;

// Applies `application` by the handler `table` holds for `name`; whether it held one.
inline bool apply_from(const ApplyTable& table, std::string_view name, Application application) {
  const auto found = table.find(name);
  if (found == table.end()) return false;
  found->second(application);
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
