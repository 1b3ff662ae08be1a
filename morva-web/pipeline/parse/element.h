// Attribute ingestion: an element's tag and attributes become its `ElementData`, once when the document is
// built and again, from the whole attribute map, after every attribute write.
#pragma once

#include <optional>
#include <string_view>

#include "morva-web/model/view_document/attribute_map.h"
#include "morva-web/model/view_document/element_data.h"
#include "morva-web/model/view_document/element_tag.h"

namespace morva::web {

// The element's complete `ElementData`. Attribute names match without regard to ASCII case, and the first
// match in list order is the one read.
[[nodiscard]] ElementData parse_element(const ElementTag& tag, AttributeList attributes);

// The element data of an element whose attributes changed: its whole current attribute map ingested as the
// attributes of a parsed element are.
[[nodiscard]] ElementData element_data_from_attributes(const ElementTag& tag, const AttributeMap& attributes);

// The first attribute named `name`, parsed as a 32-bit float; none when absent or unparsable (a later
// attribute of the same name is never consulted).
[[nodiscard]] std::optional<float> attribute_number(AttributeList attributes, std::string_view name);

}  // namespace morva::web
