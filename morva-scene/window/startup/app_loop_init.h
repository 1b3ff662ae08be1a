// Stage window/startup: a launch turned into a running window, its event loop, GPU and first document.
// Runner start-up: turns a launch into a running window with its event loop, window and GPU.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "morva-base/error.h"
#include "morva-scene/window/loop/event_loop.h"
#include "morva-scene/window/runner/runner_script.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/window/frames/scene_handler.h"
#include "morva-scene/window/runner/window_preferences.h"

namespace morva::scene {

// The launch record the shell hands to start-up; start-up consumes it.
struct RunnerLaunch {
  std::optional<std::string> start_url;          // opened once the window exists
  std::optional<std::string> post_login_url;     // kept for an in-window sign-in that completes
  std::optional<std::string> post_login_origin;  // compared with URL origins when that sign-in completes
  std::optional<std::string> window_title;       // wins over MORVA_WINDOW_TITLE
  std::optional<std::filesystem::path> window_icon_path;
  // Loads the script that drives the window without a user (the program's benchmark script), first of all, before
  // a window exists; none: no script runs.
  RunnerScriptLoader load_script;
};

// The event loop together with the state it drives. The state is declared last so that it is dropped first:
// the window and GPU objects go before the window system shuts down.
struct AppLoop {
  std::unique_ptr<EventLoop> event_loop;
  std::unique_ptr<RunnerState> state;
};

// Creates the event loop (its proxy goes into `event_loop_proxy`), the window, and the GPU instance, surface,
// adapter and device with the surface configured; builds the scene handler through the factory.
// Called once, on the main thread. Never runs the loop.
[[nodiscard]] morva::base::Result<AppLoop> app_loop_init(RunnerLaunch launch, const SceneHandlerFactory& factory);

// Dawn finds no GPU driver on a machine without a GPU; SwiftShader (shipped with Chromium) is a Vulkan driver that
// runs on the CPU. Points the Vulkan loader at it unless the environment already names a driver. Call before the
// first GPU instance is made.
void use_software_vulkan_when_unset();

inline constexpr const char* kDefaultWindowTitle = "Morva Scene — IR Renderer";

// The window title: the launch's title, else MORVA_WINDOW_TITLE; trimmed, and the default when empty or absent.
[[nodiscard]] std::string resolve_window_title(const std::optional<std::string>& launch_title);

// The initial inner size in logical pixels from MORVA_WINDOW_WIDTH and MORVA_WINDOW_HEIGHT, when both parse as
// numbers above 0; nothing otherwise (both fall back together).
struct WindowSize {
  double width = 0;
  double height = 0;
};
[[nodiscard]] std::optional<WindowSize> window_size_from_env();

// The window's initial inner size and state: the environment's size (never maximized), else the saved size when
// both sides are above 0, else 1280 × 720; maximized as saved; the saved position only when the size did not come
// from the environment and the position is stored.
struct InitialWindow {
  WindowSize size;
  bool from_env = false;
  bool maximized = false;
  std::optional<std::pair<int32_t, int32_t>> position;
};
[[nodiscard]] InitialWindow initial_window(const std::optional<WindowSize>& env_size, const WindowPreferences& saved);

// The start URL: the launch's, else MORVA_INITIAL_URL, else the configuration's; each trimmed, empty as absent.
[[nodiscard]] std::optional<std::string> choose_start_url(const std::optional<std::string>& launch,
                                                          const std::optional<std::string>& env,
                                                          const std::optional<std::string>& config);

}  // namespace morva::scene
