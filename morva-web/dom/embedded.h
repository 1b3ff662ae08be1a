// Attribute ingestion for embedded content: img, svg, canvas, video, audio, source, picture, iframe, object
// and embed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-web/dom/attribute_map.h"
#include "morva-web/dom/element_data.h"
#include "morva-web/dom/element_tag.h"

namespace morva::web {

[[nodiscard]] bool is_embedded_content(TagKind kind);

// Fills the source, alternative text, sizes, natural size and media flags of an embedded-content element.
void ingest_embedded_attributes(const ElementTag& tag, AttributeList attributes, ElementData& data);

// The value SVG markup gives an attribute, read without parsing the markup: the first occurrence of a space,
// tab or line feed (tried in that order) followed by `name`, "=" and a quote decides; the value runs to the
// next same quote. Nothing when no occurrence is quoted or the quote is not closed.
[[nodiscard]] std::optional<std::string_view> markup_attribute_value(std::string_view markup, std::string_view name);

// The number SVG markup gives for its "width" or "height" attribute: the run of digits and points at the
// start of `markup_attribute_value`, read as a float ("100px" is 100). Nothing when the run does not parse.
[[nodiscard]] std::optional<float> svg_markup_dimension(std::string_view markup, std::string_view name);

// The default candidate of a srcset (HTML's srcset attribute): candidates are separated by commas; in each the
// URL is the first ASCII-white-space-separated token and the descriptor the second. The first candidate with no
// descriptor or the descriptor "1x" wins, else the first candidate; empty candidates are skipped, as HTML's
// srcset parser skips them. Nothing when there is no candidate.
[[nodiscard]] std::optional<std::string> srcset_default_url(std::string_view srcset);

}  // namespace morva::web
