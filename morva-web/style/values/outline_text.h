// The overflow, outline, scroll-margin-block, container, text-decoration and text-wrap shorthands. `container`
// and `text-wrap` fill in fixed values for what the text leaves out; the others set only what it names.
#pragma once

#include <optional>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

// One or two overflow keywords (x, then y).
[[nodiscard]] std::optional<LonghandValues> expand_overflow(std::string_view value);
// Style, width and colour words in any order; style is tried first, then width, then colour, and a word that
// is no colour still fills the colour slot as text ("currentcolor", 'invert').
[[nodiscard]] std::optional<LonghandValues> expand_outline(std::string_view value);
// One or two lengths (start, then end).
[[nodiscard]] std::optional<LonghandValues> expand_scroll_margin_block(std::string_view value);
// "none", 'name / type', a type alone, or a name alone (type "normal").
[[nodiscard]] std::optional<LonghandValues> expand_container(std::string_view value);
// `text-decoration`, `-webkit-text-decoration`: a line keyword and a style keyword only; a colour or thickness
// rejects the value.
[[nodiscard]] std::optional<LonghandValues> expand_text_decoration(std::string_view value);
// A mode word and a style word, each at most once; both longhands are always set ("wrap", "auto" by default).
[[nodiscard]] std::optional<LonghandValues> expand_text_wrap(std::string_view value);

}  // namespace morva::web
