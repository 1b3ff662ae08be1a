// The developer tools' host object, which the runner drives as its scene handler, and the stateless factory the
// shell hands to start-up to build it. It carries the panel, the element picker and the console and mutation
// feeds behind the handler's operations.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "morva-inspector/devtools_state.h"
#include "morva-inspector/panel.h"
#include "morva-inspector/scene_interface.h"
#include "morva-js/engine_runtime/shell_launch_flags.h"
#include "morva-scene/window/frames/scene_handler.h"
#include "zog-draw/painter/painter.h"

namespace zog::text {
class Clipboard;
}

namespace morva::inspector {

// The shown view's boxes in the developer tools' forms, built from the runner's table of one layout and kept until
// the table changes.
struct SceneTables {
  using Key = std::pair<const void*, std::uint64_t>;  // the runner's table and its generation
  std::optional<Key> key;
  std::unordered_map<std::string, Rect> rects;
  NodeBoxes boxes;
};

class DevtoolsHost final : public morva::scene::SceneHandler {
 public:
  DevtoolsHost(uint32_t logical_width, uint32_t logical_height, bool light);

  // The page keeps its whole viewport (less the insets) while the panel is open; the panel covers its bottom.
  [[nodiscard]] ViewportLayout viewport_layout() const;
  [[nodiscard]] morva::scene::ZoneLayout zone_layout() const override;
  // Navigations clear the hovered and selected nodes; console lines queue for the next loop pass; applied
  // mutations go to the mutation log unless it is paused.
  morva::scene::SceneOutput on_host_notification(const morva::scene::HostNotification& notification) override;
  // Moves the queued console lines into the console, keeping its newest lines.
  morva::scene::SceneOutput loop_pass(std::chrono::nanoseconds since_start) override;
  void resize_surface(uint32_t width, uint32_t height) override;
  void focus_changed(bool focused) override;
  [[nodiscard]] bool has_keyboard_focus() const override { return keyboard_focus_ && state_.open; }
  // The panel and the picker read the live page's elements from the runner's snapshot.
  [[nodiscard]] bool reads_page_snapshot() const override { return state_.open || state_.picking; }

  // The runner's window events and frame, read through the forms below.
  morva::scene::SceneOutput handle_event(const morva::scene::SceneEvent& event,
                                         morva::scene::RuntimeHost& runtime) override;
  void paint_layer(OverlayLayer layer, zog::draw::Painter& painter, const FrameContext& frame,
                   morva::scene::RuntimeHost& runtime) override;
  // A window event: the toggle shortcut, the picker's pick, and the panel's own input.
  [[nodiscard]] SceneAnswer handle_event(const SceneEvent& event, const RuntimeHost& runtime);
  // Paints the panel (layer Panel, while open) or the picker's highlight and label (layer Picker, while picking).
  void paint_layer(OverlayLayer layer, zog::draw::Painter& painter, const FrameContext& frame,
                   const RuntimeHost& runtime) const;
  // The node under the pointer, as the runner hit-tests it, while picking.
  SceneAnswer node_under_pointer(const std::optional<NodeRef>& node);

  // While open, the rectangle the panel covers.
  [[nodiscard]] std::optional<Rect> panel_region() const;
  void set_insets(float top, float bottom, float left, float right);
  void set_bottom_inset(float value);
  void set_theme(bool light);
  // Where a copied node goes besides standard error; none leaves the clipboard alone.
  void set_clipboard(zog::text::Clipboard* clipboard) { clipboard_ = clipboard; }

  [[nodiscard]] const morva::js::ShellLaunchFlags& launch_flags() const { return launch_flags_; }
  [[nodiscard]] bool light() const { return light_; }
  [[nodiscard]] const DevtoolsState& state() const { return state_; }
  [[nodiscard]] DevtoolsState& state() { return state_; }

 private:
  [[nodiscard]] float panel_height() const;
  [[nodiscard]] float panel_top() const;
  [[nodiscard]] SceneAnswer handle_pointer(const PointerEvent& event, const RuntimeHost& runtime);
  [[nodiscard]] SceneAnswer handle_key(const KeyEvent& event, const RuntimeHost& runtime);
  [[nodiscard]] bool is_toggle_shortcut(const KeyEvent& event) const;
  // The panel's answer: true when it did not use the event.
  bool panel_event(const PanelEvent& event, const RuntimeHost& runtime);
  void paint_picker(zog::draw::Painter& painter, const FrameContext& frame, const RuntimeHost& runtime) const;
  void paint_panel(zog::draw::Painter& painter, const FrameContext& frame, const RuntimeHost& runtime) const;

  DevtoolsState state_;
  uint32_t window_width_;
  uint32_t window_height_;
  bool light_;
  float inset_top_ = 0;
  float inset_bottom_ = 0;
  float inset_left_ = 0;
  float inset_right_ = 0;
  float extra_bottom_inset_ = 0;
  float pointer_x_ = 0;
  float pointer_y_ = 0;
  bool keyboard_focus_ = false;
  // A copy of the launch switches as they were when the host was built.
  morva::js::ShellLaunchFlags launch_flags_;
  zog::text::Clipboard* clipboard_;
  SceneTables scene_tables_;
};

class DevtoolsHostFactory final : public morva::scene::SceneHandlerFactory {
 public:
  [[nodiscard]] std::unique_ptr<morva::scene::SceneHandler> create_scene_handler(uint32_t logical_width,
                                                                                 uint32_t logical_height,
                                                                                 bool light) const override;
};

// The factory object the shell hands to the runner.
[[nodiscard]] inline DevtoolsHostFactory devtools_host_factory() { return {}; }

}  // namespace morva::inspector
