// The cascade of one element: the winning declaration of each property among those that match it, and the
// element's attribute map as style resolution reads it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-web/dom/attribute_map.h"
#include "morva-web/style/cascade/element_adapters.h"
#include "morva-web/style/cascade/rule_matching.h"
#include "morva-web/style/values/var_resolve.h"

namespace morva::web {

// The winners of a cascade: one (property, value) pair per property, ordered by the position of the
// declaration that won, with an index by name.
struct CascadedDeclarations {
  std::vector<std::pair<std::string, std::string>> declarations;
  std::unordered_map<std::string, std::size_t, CustomPropertyNameHash, std::equal_to<>> index;

  // The value of `name` (compared byte for byte), or nothing.
  [[nodiscard]] std::optional<std::string_view> get(std::string_view name) const;
  [[nodiscard]] bool contains(std::string_view name) const { return index.find(name) != index.end(); }

  friend bool operator==(const CascadedDeclarations&, const CascadedDeclarations&) = default;
};

// Picks each property's winner from the matched declarations, read in order. Against the current winner a
// later declaration wins by importance first; then, at equal importance, a style-attribute declaration
// beats a rule's (CSS's element-attached level); then the larger layer rank for normal declarations and
// the smaller for important ones; then the larger specificity; on a tie the later one.
[[nodiscard]] CascadedDeclarations cascade(const std::vector<MatchedDeclaration>& matched);

// The direction the element's dir attribute sets: ltr or rtl as named, or for auto (HTML's rule) the direction
// of the first strongly directional character of its text, ltr when it has none. The text of bdi, script,
// style and textarea elements and of elements with a dir attribute of their own does not count. Nothing
// without a dir attribute or with a value that is none of these.
[[nodiscard]] std::optional<css::Direction> dir_attribute_of(const DomElement& element);
[[nodiscard]] std::optional<css::Direction> dir_attribute_of(const ViewDocElement& element);

// The element's attributes with ASCII-lower-cased names, values as written (a dir of auto as the direction it
// resolves to); a later name replaces an earlier one.
[[nodiscard]] AttributeMap element_attribute_map(const DomElement& element);
[[nodiscard]] AttributeMap element_attribute_map(const ViewDocElement& element);

}  // namespace morva::web
