// Document-order walks over a parsed page, the selector queries of the sub-resource gatherers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/html/parsed_html.h"

namespace morva::scene {

// Calls `visit` for every HTML element of the tree in document order.
void for_each_element(const web::ParsedNode& root, const std::function<void(const web::ParsedNode&)>& visit);

// The concatenated text of every descendant text node.
[[nodiscard]] std::string descendant_text(const web::ParsedNode& node);

// The tokens of a text split on ASCII white space.
[[nodiscard]] std::vector<std::string_view> split_ascii_whitespace(std::string_view text);

// The attribute split on ASCII white space holds `token` (ASCII case ignored).
[[nodiscard]] bool has_token_ignoring_case(std::string_view value, std::string_view token);

}  // namespace morva::scene
