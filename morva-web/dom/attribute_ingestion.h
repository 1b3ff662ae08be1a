// Attribute ingestion: an element's tag and attributes become its `ElementData`, once when the document is
// built and again, from the whole attribute map, after every attribute write.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "morva-css/shared_style.h"
#include "morva-web/dom/attribute_map.h"
#include "morva-web/dom/element_data.h"
#include "morva-web/dom/element_tag.h"

namespace morva::web {

// The element's complete `ElementData`. Attribute names match without regard to ASCII case, and the first
// match in list order is the one read.
[[nodiscard]] ElementData parse_element(const ElementTag& tag, AttributeList attributes);

// The element data of an element whose attributes changed: its whole current attribute map ingested as the
// attributes of a parsed element are.
[[nodiscard]] ElementData element_data_from_attributes(const ElementTag& tag, const AttributeMap& attributes);

// Element data for the elements of one build, shared between elements whose tags and attribute lists (names,
// values and order) are the same: a page repeats a few shapes of element many times over, and elements
// without attributes are the commonest of all.
class ElementDataCache {
 public:
  // `element_data_from_attributes(tag, attributes)`, as a record shared with earlier equal elements.
  [[nodiscard]] css::SharedBox<ElementData> get(const ElementTag& tag, const AttributeMap& attributes);

 private:
  std::string key_;  // reused between lookups
  std::unordered_map<std::string, std::shared_ptr<const ElementData>> records_;
};

// The first attribute named `name`, parsed as a 32-bit float; none when absent or unparsable (a later
// attribute of the same name is never consulted).
[[nodiscard]] std::optional<float> attribute_number(AttributeList attributes, std::string_view name);

}  // namespace morva::web
