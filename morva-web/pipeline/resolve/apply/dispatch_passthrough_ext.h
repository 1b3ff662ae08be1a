// The pass-through applier: the longhands that apply_declaration does not apply itself (keyword properties of
// text, tables, columns, outlines, scrolling, interaction and painting, plus font, content, clip-path and
// will-change). What its own table does not know it offers to apply_new_property; what that declines is
// dropped, with a warning when the name is not one the engine accepts at all (kHandledProperties).
#pragma once

#include <array>
#include <string_view>

#include "morva-css/computed_style.h"
#include "morva-web/pipeline/resolve/lengths.h"
#include "morva-web/pipeline/support/properties/property_value.h"

namespace morva::web {

// The logger of the unknown-property warning.
inline constexpr std::string_view kPassthroughLogger = "morva_web::pipeline::resolve::apply::dispatch_passthrough_ext";

// Every property name the engine accepts. Membership only decides whether a name that no applier took is
// reported as unknown.
extern const std::array<std::string_view, 400> kHandledProperties;

// Applies `value` of `name` by the pass-through table, else by apply_new_property; an unknown name logs one
// warning (property=<name>) and changes nothing. No parent reaches this applier, so nothing here inherits.
void apply_value(css::ComputedStyle& style, std::string_view name, const PropertyValue& value, float font_size,
                 Viewport viewport);

// The list-style and object-fit appliers, called by apply_declaration. Keywords outside each property's list
// leave the field.
void apply_list_style_type(css::ComputedStyle& style, const PropertyValue& value);
void apply_list_style_position(css::ComputedStyle& style, const PropertyValue& value);
// The keyword text split at white space: list-style-type words and "inside"/"outside" are applied, other words
// (images, url() references) skipped.
void apply_list_style(css::ComputedStyle& style, const PropertyValue& value);
void apply_object_fit(css::ComputedStyle& style, const PropertyValue& value);

}  // namespace morva::web
