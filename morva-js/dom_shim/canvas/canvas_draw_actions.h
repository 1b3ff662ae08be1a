// The two actions of the path native that reach beyond paths: "text" (measureText, and the glyph outlines that
// fillText and strokeText draw) and "image" (drawImage), with the answer form every action of that native shares.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "morva-base/json/json.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "zog-draw/canvas2d/text/shape.h"

namespace morva::js {

// {"value": v} or {"error": name}.
struct CanvasActionAnswer {
  std::optional<base::json::Json> value;
  std::string_view error;
};

// The metrics and outlines of {text, style}: "TypeError" for a request that does not read, "QuotaExceededError" or
// "InvalidStateError" when the text cannot be shaped.
[[nodiscard]] std::expected<zog::draw::canvas2d::CanvasText, std::string_view> shape_canvas_text(
    CanvasRealmState& state, const base::json::Json& argument,
    zog::draw::canvas2d::TextOutput output = zog::draw::canvas2d::TextOutput::Outlines);
// The same of a text and its settings already read.
[[nodiscard]] std::expected<zog::draw::canvas2d::CanvasText, std::string_view> shape_canvas_text(
    CanvasRealmState& state, std::string_view text, const zog::draw::canvas2d::TextStyle& style,
    zog::draw::canvas2d::TextOutput output = zog::draw::canvas2d::TextOutput::Outlines);

// {"metrics": the twelve measureText numbers, "path": the outlines at the text's anchor} for {text, style}; with
// `outlines` false the metrics alone, as measureText needs them (the outlines are many numbers, and as text each
// costs a conversion both ways).
[[nodiscard]] CanvasActionAnswer canvas_text_action(CanvasRealmState& state, const base::json::Json& argument,
                                                    bool outlines = true);

// Draws the request's source, cropped and placed, into the target canvas; value null.
[[nodiscard]] CanvasActionAnswer canvas_image_action(CanvasRealmState& state, const base::json::Json& argument);

inline constexpr std::size_t kMaxImageDrawClips = 256;

// The same for a draw from a decoded image with no clips and the plain effects (source-over, no shadow, no
// filter), as numbers: the image's token, the target canvas's id, 1 when a crop follows (else 0), the crop's
// four, the destination's four, 1 when the image's own size replaces the destination's, the transform's six, the
// global alpha and 1 when smoothed. The node is the canvas element's, told to the change hook.
inline constexpr std::size_t kImageDrawNumbers = 20;
[[nodiscard]] CanvasActionAnswer canvas_image_numbers_action(CanvasRealmState& state, std::span<const double> numbers,
                                                             std::string_view node);

}  // namespace morva::js
