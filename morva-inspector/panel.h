// The developer tools panel, docked along the bottom of the window: a tab bar with the Elements, Console, Data and
// Mutations tabs, the picker and close buttons, and the active tab's content; and the panel's own input handling.
// Everything is drawn in panel coordinates through the painter, every frame while the panel is open.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-inspector/devtools_state.h"
#include "morva-inspector/elements_view.h"
#include "morva-inspector/scene_interface.h"
#include "morva-ir/data_document.h"
#include "morva-ir/view_document.h"
#include "zog-draw/painter/painter.h"

namespace zog::text {
class Clipboard;
}

namespace morva::inspector {

// The painter hit regions of the panel.
namespace regions {
inline constexpr std::uint32_t kClose = 1200;
inline constexpr std::uint32_t kElementsTab = 1201;  // the four tabs in order, 1201 to 1204
inline constexpr std::uint32_t kMutationsTab = 1204;
inline constexpr std::uint32_t kPicker = 1205;
inline constexpr std::uint32_t kFirstFilterChip = 1206;  // the five console filter chips in order, 1206 to 1210
inline constexpr std::uint32_t kLastFilterChip = 1210;
}  // namespace regions

// The console categories a filter chip stands for, in chip order.
inline constexpr std::string_view kConsoleCategories[] = {"navigation", "layout", "js", "ir", "zaze"};

// Panel input, positions relative to the panel's top-left corner.
struct PanelClick {
  ButtonState state = ButtonState::Pressed;
  std::optional<std::uint32_t> hit_region;
  float x = 0;
  float y = 0;
};
struct PanelMove {
  float x = 0;
  float y = 0;
};
struct PanelScroll {
  float dx = 0;
  float dy = 0;  // logical pixels; positive scrolls up, towards the start
  float x = 0;
  float y = 0;
};
struct PanelKey {
  ButtonState state = ButtonState::Pressed;
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
  std::uint32_t key_code = 0;
};
using PanelEvent = std::variant<PanelClick, PanelMove, PanelScroll, PanelKey>;

// What the panel sees of the shown scene and of itself while it handles an event.
struct PanelInput {
  const ir::IrViewDocument* view_document = nullptr;
  // The tree of the Elements tab when it is not the view document's (the live page's elements).
  const ElementTree* element_tree = nullptr;
  std::size_t data_node_count = 0;
  std::size_t binding_count = 0;
  float width = 0;   // the panel's size
  float height = 0;
  zog::text::Clipboard* clipboard = nullptr;  // where a copied node also goes, when set
  // The shown scene's host, for a selected node of the live web page rather than of the view document.
  const RuntimeHost* runtime = nullptr;
};

// Draws the whole panel, width W and height H, z base b; leaves the painter's clip stack as it found it. The
// Elements tab shows `element_tree` when one is given, else the view document.
void build_devtools_panel(const DevtoolsState& state, const ir::IrViewDocument* view_document,
                          const ir::DataDocument* data_document, const NodeBoxes& boxes, zog::draw::Painter& painter,
                          float width, float height, std::int32_t z_base, const ElementTree* element_tree = nullptr);

// True when the event was not used by the panel (the host may pass it on).
[[nodiscard]] bool handle_panel_event(DevtoolsState& state, const PanelEvent& event, const PanelInput& input);

// One row of the Data tab: skipped when it lies outside the content rectangle.
void draw_data_row(zog::draw::Painter& painter, const zog::draw::PaintRect& content, float scroll, std::size_t row,
                   float x, std::string_view text, zog::draw::PaintColor color, std::int32_t z, bool heading);

[[nodiscard]] std::string_view describe_binding_mode(ir::DataBindingMode mode);
[[nodiscard]] std::string_view describe_channel_kind(ir::DataChannelKind kind);
// The lines whose category the filter holds, or every line when the filter is empty.
[[nodiscard]] std::vector<const ConsoleLine*> filter_console_lines(const std::vector<ConsoleLine>& lines,
                                                                   const std::set<std::string>& filter);

}  // namespace morva::inspector
