// The window runner's state: everything of the window for the whole run, owned by the event loop on the UI thread.
// Dropping it is the orderly shutdown.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "morva-scene/ir_renderer/runner/event_loop.h"
#include "morva-scene/ir_renderer/runner/scene_handler.h"
#include "platform/webgpu/webgpu.h"

struct SDL_Window;

namespace morva::scene {

// The GPU objects of the window; each is released only after everything made from it.
struct WindowGpu {
  WGPUInstance instance = nullptr;
  WGPUSurface surface = nullptr;
  WGPUAdapter adapter = nullptr;
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
  WGPUSurfaceConfiguration surface_config{};

  WindowGpu() = default;
  WindowGpu(const WindowGpu&) = delete;
  WindowGpu& operator=(const WindowGpu&) = delete;
  ~WindowGpu();
};

// Owns an SDL window.
struct WindowHandle {
  SDL_Window* window = nullptr;
  WindowHandle() = default;
  explicit WindowHandle(SDL_Window* w) : window(w) {}
  WindowHandle(const WindowHandle&) = delete;
  WindowHandle& operator=(const WindowHandle&) = delete;
  ~WindowHandle();
};

class RunnerState final : public EventLoopHandler {
 public:
  RunnerState(std::unique_ptr<WindowHandle> window, std::unique_ptr<WindowGpu> gpu,
              std::unique_ptr<SceneHandler> scene_handler);

  void event(EventLoop& loop, const SDL_Event& event) override;
  void woken(EventLoop& loop) override;
  void redraw(EventLoop& loop) override;
  ControlFlow about_to_wait(EventLoop& loop) override;
  void exiting(EventLoop& loop) override;

  // Kept from the launch record for the page loader and the in-window sign-in.
  std::optional<std::string> start_url;
  std::optional<std::string> post_login_url;
  std::optional<std::string> post_login_origin;

  ZoneLayout zone_layout;
  bool is_light_theme = true;

 private:
  // Matches the surface to the window's current size in physical pixels.
  void configure_surface_to_window();

  // Declared in creation order so that they are dropped in reverse: handler, GPU objects, window.
  std::unique_ptr<WindowHandle> window_;
  std::unique_ptr<WindowGpu> gpu_;
  std::unique_ptr<SceneHandler> scene_handler_;
};

}  // namespace morva::scene
