// Small services every widget of a precompiled view shares: typed readers of a node's attributes, the text a
// node shows, the parsers of colour and vector attributes, the time text of the players, the fitting of a
// picture into a box, the popup rectangle of an open select and the media source of a view node.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-ir/data_document.h"
#include "morva-ir/view_document.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/paint_color.h"

namespace zog::draw {
class Painter;
}

namespace morva::scene {

struct DatePicker;
struct SelectState;
struct ViewSceneState;

// Attribute readers: none of them converts between the four kinds of value except where said.
[[nodiscard]] std::optional<std::string> attr_text(const ir::IrViewNode& node, std::string_view name);
[[nodiscard]] bool attr_flag(const ir::IrViewNode& node, std::string_view name);
[[nodiscard]] bool attr_flag_or_true(const ir::IrViewNode& node, std::string_view name);
// A number with a fraction; an integer is not taken.
[[nodiscard]] std::optional<double> attr_fraction(const ir::IrViewNode& node, std::string_view name);
[[nodiscard]] std::optional<std::int64_t> attr_integer(const ir::IrViewNode& node, std::string_view name);
// An integer or a number with a fraction, as f32.
[[nodiscard]] std::optional<float> attr_number(const ir::IrViewNode& node, std::string_view name);
[[nodiscard]] std::optional<ir::AttrValue> attr_value(const ir::IrViewNode& node, std::string_view name);

// "x, y, z": the first three pieces that read as numbers; (0, 0, 0) with fewer.
[[nodiscard]] std::array<float, 3> parse_vec3(std::string_view text);

// The node's `text` attribute, else the text or action label of the data node it is bound to.
[[nodiscard]] std::optional<std::string> resolve_text(const std::vector<ir::DataNode>& data_nodes,
                                                      const ir::IrViewNode& node);

// The bound label of a widget: the text of the `text` data node the node is bound to.
[[nodiscard]] std::optional<std::string> bound_label(const std::vector<ir::DataNode>& data_nodes,
                                                     const ir::IrViewNode& node);

// Replaces the action a click on `key` runs.
void register_control_action(ViewSceneState& scene, const std::string& key, std::string action);

// The open list below a select: (x, y + height + 4, width, options × 36 + 8); none while closed or empty.
[[nodiscard]] std::optional<zog::draw::PaintRect> select_list_rect(const SelectState& select);

// The open panel of a date picker: 280 wide and 334, 280 or 240 tall in the day, month and year views, below the
// control unless it fits only above; none while closed.
[[nodiscard]] std::optional<zog::draw::PaintRect> control_popup_rect(const DatePicker& picker);

// Fit modes of `media_fit_rect`.
inline constexpr std::uint8_t kFitCover = 0;
inline constexpr std::uint8_t kFitContain = 1;
inline constexpr std::uint8_t kFitFill = 2;

// A source of sw × sh fitted into the box and centred: cover fills it, contain shows all of it, fill (and any
// empty size) gives the box unchanged.
[[nodiscard]] zog::draw::PaintRect media_fit_rect(const zog::draw::PaintRect& box, float source_width,
                                                  float source_height, std::uint8_t mode);

// A colour attribute: "transparent", "#rrggbb", "#rrggbbaa", "rgb(…)", "rgba(…)" or one of ten names. A text
// that cannot be read is opaque black; only a missing text gives none.
[[nodiscard]] std::optional<zog::draw::PaintColor> parse_color_attr(const std::optional<std::string>& text);
// The same as 8-bit sRGB with straight alpha, red in the low byte.
[[nodiscard]] std::optional<std::uint32_t> parse_color_attr_rgba8(std::string_view text);

// "m:ss", or "h:mm:ss" from an hour on; negative and NaN seconds count as 0.
[[nodiscard]] std::string format_player_time(double seconds);

// A white play triangle centred on (cx, cy).
void paint_play_triangle(zog::draw::Painter& painter, float cx, float cy, float size, std::int32_t z);

// What an image or video without a picture shows: a dark box with a small framed square in its middle.
void paint_image_placeholder(zog::draw::Painter& painter, const zog::draw::PaintRect& rect, std::int32_t z);
// What an audio element without a player shows: a dark box with two bars.
void paint_audio_placeholder(zog::draw::Painter& painter, const zog::draw::PaintRect& rect, std::int32_t z);

// The media source of a view node: a video or audio node bound to a data node that carries a source.
[[nodiscard]] std::optional<std::string> ir_media_source(const ir::IrViewDocument& view,
                                                         const ir::DataDocument& data, std::string_view id);

}  // namespace morva::scene
