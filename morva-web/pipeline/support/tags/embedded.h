// Attribute ingestion for embedded content: img, svg, canvas, video, audio, source, picture, iframe, object
// and embed.
#pragma once

#include <optional>
#include <string_view>

#include "morva-web/model/view_document/attribute_map.h"
#include "morva-web/model/view_document/element_data.h"
#include "morva-web/model/view_document/element_tag.h"

namespace morva::web {

[[nodiscard]] bool is_embedded_content(TagKind kind);

// Fills the source, alternative text, sizes, natural size and media flags of an embedded-content element.
void ingest_embedded_attributes(const ElementTag& tag, AttributeList attributes, ElementData& data);

// The number that SVG markup gives for its "width" or "height" attribute: the first occurrence of a space,
// tab or line feed (tried in that order) followed by `name` and "=" and a quote decides; the run of digits and
// points at the start of the quoted value is read as a float. Nothing when no occurrence is quoted, the
// quote is not closed or the run does not parse.
[[nodiscard]] std::optional<float> svg_markup_dimension(std::string_view markup, std::string_view name);

}  // namespace morva::web
