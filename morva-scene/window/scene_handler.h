// The interface through which the runner drives what it shows around and over the page (the developer-tools host
// implements it), and the stateless factory that start-up uses once to build it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/geometry.h"
#include "morva-scene/page/navigation/shell_state.h"

namespace morva::scene {

using base::Rect;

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

// The handler's answer: what it changed, and the shell commands (native menus, external links) it asks for.
struct HostAnswer {
  bool scene_changed = false;
  bool document_replaced = false;
  std::vector<std::string> shell_commands;
};

class SceneHandler {
 public:
  virtual ~SceneHandler() = default;
  [[nodiscard]] virtual ZoneLayout zone_layout() const = 0;
  // A changed shell state; the answer carries shell commands.
  virtual HostAnswer apply_shell_state(const ShellStateSnapshot&) { return {}; }
  virtual HostAnswer on_host_notification(const HostNotification&) { return {}; }
  // Once per loop pass, with the time since the runner started.
  virtual HostAnswer loop_pass(std::chrono::nanoseconds) { return {}; }
  // The window's new surface size in logical pixels.
  virtual void resize_surface(uint32_t, uint32_t) {}
  virtual void focus_changed(bool) {}
  // Whether the handler's own zones hold the keyboard focus (a caret of theirs blinks).
  [[nodiscard]] virtual bool has_keyboard_focus() const { return false; }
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
