/*
 * Answers every colour text with nothing, without looking at it.
 */
#include "morva-web/pipeline/support/properties/color_declaration.h"

namespace morva::web {

std::optional<css::Color> parse_color_declaration(std::string_view) { return std::nullopt; }

}  // namespace morva::web
