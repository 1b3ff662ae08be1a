// Declarations on their way to the cascade: a block's declarations with their !important flags, one
// declaration expanded to the longhand (name, value) texts the cascade compares, parsed registry values
// written back as CSS text, and, at cascade time, one declaration expanded to parsed longhand values after
// var() and env() substitution.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-web/style/values/property_value.h"
#include "morva-web/style/values/registry.h"
#include "morva-web/style/values/var_resolve.h"

namespace morva::web {

struct Declaration {
  std::string name;   // ASCII lower-cased, except a custom property ("--x"), which keeps its case
  std::string value;  // trimmed, without the "!important" marker
  bool important = false;

  friend bool operator==(const Declaration&, const Declaration&) = default;
};

// (longhand name, value text).
using LonghandPair = std::pair<std::string, std::string>;

// The declarations of a block, in written order. A value is important when its last ten bytes are
// "!important" in any letter case (no blank after "!"); every repetition of the marker is then removed. Each
// value is then brought to lower case where case carries no meaning (lower_keyword_case). Pieces without a
// name and a ":" are skipped. Never fails.
[[nodiscard]] std::vector<Declaration> split_important(std::string_view block);

// Whether a sheet or a style attribute keeps the declaration: a custom property always; otherwise a value that is
// not blank and either holds var() or env() (read once substituted), is a CSS-wide keyword, belongs to a property
// applied from its text (content and the grid placement and template properties, or a name without a parser), or
// parses as the property's value, the logical border properties and scroll-margin-block longhand by longhand. A
// refused declaration is dropped, so an earlier one of the same property still holds.
[[nodiscard]] bool accepts_declaration(const PropertyRegistry& registry, std::string_view name,
                                       std::string_view value);

// Content and the grid placement and template properties: the cascade reads them from their substituted text.
[[nodiscard]] bool is_text_applied_property(std::string_view name);

// Whether a value holds var() or env() (in any case): it is only known once they are substituted.
[[nodiscard]] bool holds_substitution(std::string_view value);

// inherit, initial, unset, revert and revert-layer, in any case.
[[nodiscard]] bool is_css_wide_keyword(std::string_view value);

// One declaration as the longhand pairs the cascade compares; never empty. Custom properties, names the
// registry parses directly, and animation, transition and background values holding var() stay one pair;
// the logical border properties and scroll-margin-block are spread by fixed tables; every other shorthand
// the registry knows gives its longhands with their values written back as text. What cannot be expanded
// comes back unchanged as the single pair (name, value).
[[nodiscard]] std::vector<LonghandPair> expand_shorthand(const PropertyRegistry& registry, std::string_view name,
                                                         std::string_view value);

// The logical border properties of a horizontal left-to-right writing mode as the physical ones:
// border-block and border-inline give the whole value to both sides; their -width, -style and -color forms
// split one or two values over the two sides; the -start/-end longhands and the four logical corner radii
// map to one physical name. Nothing for any other name, or for a value with no word.
[[nodiscard]] std::optional<std::vector<LonghandPair>> expand_border_shorthand(std::string_view name,
                                                                               std::string_view value);

// A value split at runs of white space (parentheses are not considered): one word goes to both names, two
// words one each, three or more the whole value to both. Nothing for a value with no word.
[[nodiscard]] std::optional<std::vector<LonghandPair>> expand_start_end_pair(std::string_view start_name,
                                                                             std::string_view end_name,
                                                                             std::string_view value);

// A parsed registry value as CSS text: lengths with their unit ("0px" for the unit-less zero), percentages
// with "%", colours as "#rrggbbaa" in lower case, calc() and clamp() written out, keywords as they are.
// Numbers take their shortest form that reads back as the same 32-bit float, without exponent; an infinite
// number is written as the largest finite float of its sign and NaN as 0, so the text always reads back.
[[nodiscard]] std::string serialize_property_value(const PropertyValue& value);

// A calc() tree without the surrounding "calc(" and ")". A sum or difference is parenthesised where it
// stands under a product or quotient or right of a difference, so the text reads back as the same tree.
[[nodiscard]] std::string serialize_calc_expression(const CalcNode& node);

// One declaration as parsed longhand values at cascade time: var() and env() references substituted from
// `custom_properties`, then the logical border properties and scroll-margin-block spread by their tables and
// each longhand parsed by the registry, or the whole declaration expanded by the registry. Empty when
// nothing parses.
[[nodiscard]] LonghandValues expand_declaration(const PropertyRegistry& registry, std::string_view name,
                                                std::string_view value, const CustomPropertyMap& custom_properties);

}  // namespace morva::web
