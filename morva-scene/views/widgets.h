// What each kind of view element shows on top of its box: the on/off controls, the select, the file input,
// dialogs over a scrim, the node graph, texts and hit regions. Widgets keep their state records in the scene
// state under the element id; the geometry of each is a pure function here so that it can be checked alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-css/computed_style.h"
#include "morva-ir/view_node.h"
#include "morva-scene/paint/canvas3d_pass.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

struct ElementPaintContext;
struct ViewSceneState;

struct WidgetPaintOutcome {
  bool failed = false;   // a dialog's child failed to paint: `error` says why
  bool handled = false;  // the widget ended the element: no hit region, no children
  std::optional<base::Error> error;
};

// Paints what the element's kind shows, at order values relative to z.
[[nodiscard]] WidgetPaintOutcome paint_widget(ElementPaintContext& context, const ir::IrViewNode& node,
                                              const css::ComputedStyle& style, const zog::draw::PaintRect& rect,
                                              const zog::draw::PaintRect& layout_rect, std::int32_t z);

// What a 3D canvas element asks of this frame, read from its attributes: absent attributes, and attributes of
// another kind, take their defaults; the JSON texts are passed on unread. `rect` is the element's paint rectangle.
[[nodiscard]] Canvas3dRequest canvas3d_request(const ir::IrViewNode& node, const zog::draw::PaintRect& rect);

// ---- Geometry.

// A checkbox's box is a square of the element's height at its left; the checked mark fills it less 2 px a side.
[[nodiscard]] zog::draw::PaintRect checkbox_box(const zog::draw::PaintRect& rect);
[[nodiscard]] zog::draw::PaintRect checkbox_inner_square(const zog::draw::PaintRect& box);

// A toggle's track is at most twice as wide as high; its knob sits 2 px inside the left (off) or right (on) end.
[[nodiscard]] zog::draw::PaintRect toggle_track(const zog::draw::PaintRect& rect);
[[nodiscard]] zog::draw::PaintRect toggle_knob(const zog::draw::PaintRect& track, bool checked);

// The left edge of a select's 20 px chevron: inside the right padding, or centred when the box is too narrow.
[[nodiscard]] float select_chevron_x(const zog::draw::PaintRect& rect, float padding_left, float padding_right);

// A file input's button: (x, y + label room, text bytes × 7.5 + 24 held to 100 … width / 2, height less label
// room held to 24 … 40). A control narrower than 200 takes the width / 2.
[[nodiscard]] zog::draw::PaintRect file_button_rect(const zog::draw::PaintRect& rect, std::string_view button_text,
                                                    bool has_label, float font_size);
// The names shown beside the button, cut with "..." to what `room` pixels hold at 7 px a character.
[[nodiscard]] std::string fit_file_names(std::string_view names, float room);
// The last path component of each file (at "/" or "\"), joined with ", ".
[[nodiscard]] std::string file_names_text(const std::vector<std::string>& files, bool multiple);
// The file extensions of an accept attribute (".png, .jpg, image/*"), in order, without dots; media types name
// none.
[[nodiscard]] std::vector<std::string> accept_extensions(std::string_view accept);

// A dialog card in the viewport (x, y, width, height of the visible view): as wide as the element but no wider
// than the viewport less 32, as high as its children reach plus the bottom padding (at least 120 without
// children), centred.
[[nodiscard]] zog::draw::PaintRect modal_card_rect(const zog::draw::PaintRect& viewport,
                                                   const zog::draw::PaintRect& rect,
                                                   std::optional<float> children_reach, float bottom_padding);

// The fixed order values of dialogs.
inline constexpr std::int32_t kScrimOrder = 9500;
inline constexpr std::int32_t kModalShadowOrder = 9501;
inline constexpr std::int32_t kModalCardOrder = 9502;
inline constexpr std::int32_t kModalHitOrder = 9503;
inline constexpr std::int32_t kModalChildrenOrder = 9504;

}  // namespace morva::scene
