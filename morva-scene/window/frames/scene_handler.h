// The interface through which the runner drives what it shows around and over the page (the developer-tools host
// implements it), and the stateless factory that start-up uses once to build it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <optional>

#include "morva-base/geometry.h"
#include "morva-js/dom_shim/events/event_records.h"
#include "morva-scene/page/tick/native_menus.h"
#include "morva-scene/window/frames/scene_output.h"
#include "morva-scene/page/navigation/shell_state.h"

namespace zog::draw {
class Painter;
}

namespace morva::scene {

using base::Rect;

// The layers the frame pass lets the handler paint: after the page background, after the page content, and last.
enum class OverlayLayer : uint8_t { Background = 0, Panel = 1, Picker = 2 };

// What overlay painting knows of the frame: the page viewport in the window, the page's scroll offset and the z
// from which overlays stack above the page.
struct OverlayFrame {
  float viewport_x = 0;
  float viewport_y = 0;
  float viewport_width = 0;
  float viewport_height = 0;
  float scroll_x = 0;
  float scroll_y = 0;
  std::int32_t z_base = 0;
};

// Where the page and the handler's own zones sit in the window.
struct ZoneLayout {
  Rect viewport;  // the page viewport
};

// What the runner tells the handler between frames.
struct HostNotification {
  enum class Kind : uint8_t { Resumed = 0, PageChanged = 1, Console = 2, Mutation = 3 };
  Kind kind = Kind::Resumed;
  std::string url;        // page changed
  uint32_t value = 0;     // page changed: 0 after a page load
  uint8_t level = 0;      // console
  std::string source;     // console
  std::string text;       // console message; mutation label
  std::string detail;     // mutation detail
  uint64_t elapsed_ms = 0;  // mutation: since the page started
};

// A window event handed to the scene before the page sees it.
struct SceneEvent {
  enum class Kind : uint8_t {
    ImePreedit = 0,        // text
    ImePreeditCursor = 1,  // text, cursor
    ImeEnabled = 2,
    Navigation = 3,  // text (the URL), installed (a new document was installed)
    ImeCommit = 4,  // text
    ImeDisabled = 5,
    Pointer = 6,  // position, pointer_action, modifiers; a button: button, click_count, released; a wheel: wheel
    Key = 7,      // text (the key's text, when it has one), key, modifiers, released, repeat
    Focus = 10,   // focused
    ShellCommand = 11,  // text (the command name, "shell:focus-addressbar"), argument
    FileDialogAnswer = 12,  // chosen path (none when cancelled), token
    Intent = 13,  // text (a view click's intent), argument (its arguments, when it has them)
  };
  static constexpr uint8_t kPointerLeft = 4;
  // pointer_action of a Pointer event.
  static constexpr uint8_t kPointerButton = 0;
  static constexpr uint8_t kPointerMoved = 1;
  static constexpr uint8_t kPointerWheel = 2;
  using Modifiers = js::Modifiers;

  Kind kind = Kind::Focus;
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;
  std::optional<std::pair<float, float>> position;
  uint8_t pointer_action = 0;
  uint8_t key = 0;
  Modifiers modifiers;
  bool released = false;
  bool repeat = false;
  bool focused = false;
  uint8_t button = 0;  // 0 primary, 1 middle, 2 secondary, 3 and up others
  uint8_t click_count = 0;
  // Wheel deltas in logical pixels (x, y); a positive y scrolls up.
  std::pair<float, float> wheel{0.0f, 0.0f};
  // The last frame's topmost hit region under the pointer, when it has an id.
  std::optional<uint32_t> hit_region;
  std::optional<std::string> argument;
  std::optional<std::string> chosen_path;
  uint64_t token = 0;
  bool installed = false;
};

// What the scene reaches of the window during one call (morva-scene/page/navigation/runtime_host.h).
class RuntimeHost;

class SceneHandler {
 public:
  virtual ~SceneHandler() = default;
  [[nodiscard]] virtual ZoneLayout zone_layout() const = 0;
  // A window event; an answer without `pass_on` keeps it from the page. By default every event goes on.
  virtual SceneOutput handle_event(const SceneEvent&, RuntimeHost&) { return SceneOutput{.pass_on = true}; }
  // Paints one overlay layer into the frame's painter, in window logical pixels (no transform pushed).
  virtual void paint_layer(OverlayLayer, zog::draw::Painter&, const OverlayFrame&, RuntimeHost&) {}
  // A changed shell state; the answer carries shell commands.
  virtual SceneOutput apply_shell_state(const ShellStateSnapshot&) { return {}; }
  virtual SceneOutput on_host_notification(const HostNotification&) { return {}; }
  // Once per loop pass, with the time since the runner started.
  virtual SceneOutput loop_pass(std::chrono::nanoseconds) { return {}; }
  // The window's new surface size in logical pixels.
  virtual void resize_surface(uint32_t, uint32_t) {}
  virtual void focus_changed(bool) {}
  // Whether the handler's own zones hold the keyboard focus (a caret of theirs blinks).
  [[nodiscard]] virtual bool has_keyboard_focus() const { return false; }
  // Where the input method's candidate window goes (logical pixels), while the scene edits text.
  [[nodiscard]] virtual std::optional<Rect> ime_cursor_area() const { return std::nullopt; }
  // The window's menu bar for the shown page; none where the platform has no menu bar.
  [[nodiscard]] virtual std::shared_ptr<NativeMenuHost> native_menu_host() { return nullptr; }
  // Whether the handler reads the live page's element snapshot through its runtime host; while it does, the
  // runner makes the snapshot again after each change of the page.
  [[nodiscard]] virtual bool reads_page_snapshot() const { return false; }
};

class SceneHandlerFactory {
 public:
  virtual ~SceneHandlerFactory() = default;
  // Takes the window's logical size and whether the theme is light.
  [[nodiscard]] virtual std::unique_ptr<SceneHandler> create_scene_handler(uint32_t logical_width,
                                                                           uint32_t logical_height,
                                                                           bool light) const = 0;
};

}  // namespace morva::scene
