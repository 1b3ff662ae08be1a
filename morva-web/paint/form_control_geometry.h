// The form-control step of the render payloads: the render kind of an `input`, `textarea`, `select`, `button`,
// `meter` or `progress` and its widget record or shown text, from its attributes, element data and laid-out
// box. Layout never knows focus: no record built here carries a focus ring.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/paint/form_control_paint.h"
#include "morva-web/paint/render_payloads.h"

namespace morva::web {

// Fills the payload of a form control; other elements are left alone. `current` holds the node's last paint
// records (null when it has none): a text only an earlier rebuild supplied stays shown through them.
void form_control_geometry(const ViewDocument& document, const NodePaint* current, const ViewNode& node,
                           RenderPayload& payload);

// The live checkedness the element data carries; the "checked" attribute (the default) without element data.
[[nodiscard]] bool attribute_checked(const ViewNode& node);
// An attribute's text read as a float; none when absent or not a number.
[[nodiscard]] std::optional<float> numeric_attribute(const ViewNode& node, std::string_view name);
}  // namespace morva::web
