/*
 * Keeps the window's surface in step with the window, paints it white, and tears down the window
 * and its GPU objects. Window events either end the loop or lead to a redraw request; a size
 * change first reconfigures the surface, so that the next redraw acquires a texture of the new
 * size. A redraw acquires, clears, submits and presents one texture, or gives up the frame when
 * none can be used. Both paths share the surface configuration kept with the GPU objects, whose
 * device must be set beforehand.
 */
#include "morva-scene/ir_renderer/runner/runner_state.h"

#include <SDL.h>
#include <spdlog/logger.h>

#include "morva-base/log.h"

namespace morva::scene {

namespace {
constexpr const char* kLogTarget = "morva_scene::ir_renderer::runner";
}

// Null members are skipped, so a partly filled object can be destroyed too. The instance goes
// last, since the other objects stem from it.
WindowGpu::~WindowGpu() {
  // The configured surface holds a swap chain made on the device: it goes before the device does.
  if (surface) {
    if (surface_config.device) wgpuSurfaceUnconfigure(surface);
    wgpuSurfaceRelease(surface);
  }
  if (queue) wgpuQueueRelease(queue);
  if (device) wgpuDeviceRelease(device);
  if (adapter) wgpuAdapterRelease(adapter);
  if (instance) wgpuInstanceRelease(instance);
}

WindowHandle::~WindowHandle() {
  if (window) SDL_DestroyWindow(window);
}

// Takes ownership of all three. The window and the GPU objects must not be null: the event and
// redraw handlers use them without a check.
RunnerState::RunnerState(std::unique_ptr<WindowHandle> window, std::unique_ptr<WindowGpu> gpu,
                         std::unique_ptr<SceneHandler> scene_handler)
    : window_(std::move(window)), gpu_(std::move(gpu)), scene_handler_(std::move(scene_handler)) {}

void RunnerState::event(EventLoop& loop, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      loop.exit(0);
      break;
    case SDL_WINDOWEVENT:
      // Events of other windows are ignored; they must not resize or close this one.
      if (event.window.windowID != SDL_GetWindowID(window_->window)) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          loop.exit(0);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          configure_surface_to_window();
          loop.request_redraw();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
          loop.request_redraw();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void RunnerState::woken(EventLoop&) {
  // Worker results are drained in the about-to-wait step; the wake-up only ends the wait.
}

void RunnerState::configure_surface_to_window() {
  int width = 0;
  int height = 0;
  // The surface is sized in pixels, not window units: at a scale of 2, an 800 by 600 window gives
  // 1600 by 1200.
  SDL_GetWindowSizeInPixels(window_->window, &width, &height);
  if (width <= 0 || height <= 0) return;  // minimised: nothing to present into
  gpu_->surface_config.width = static_cast<uint32_t>(width);
  gpu_->surface_config.height = static_cast<uint32_t>(height);
  wgpuSurfaceConfigure(gpu_->surface, &gpu_->surface_config);
}

void RunnerState::redraw(EventLoop& loop) {
  WGPUSurfaceTexture frame{};
  wgpuSurfaceGetCurrentTexture(gpu_->surface, &frame);
  switch (frame.status) {
    case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal:
    case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal:
      break;
    // No new redraw is requested here, so this frame is dropped until something else asks for one.
    case WGPUSurfaceGetCurrentTextureStatus_Timeout:
      base::logger(kLogTarget).debug("surface acquire timed out; skipping frame");
      if (frame.texture) wgpuTextureRelease(frame.texture);
      return;
    case WGPUSurfaceGetCurrentTextureStatus_Outdated:
    case WGPUSurfaceGetCurrentTextureStatus_Lost:
      // The acquired texture must be let go before its surface is configured again. The frame is
      // then retried through a new redraw request, not in this call.
      if (frame.texture) wgpuTextureRelease(frame.texture);
      configure_surface_to_window();
      loop.request_redraw();
      base::logger(kLogTarget).debug("surface lost/outdated; reconfigured swapchain");
      return;
    default:
      if (frame.texture) wgpuTextureRelease(frame.texture);
      base::logger(kLogTarget).error("surface acquire failed (status {})", static_cast<int>(frame.status));
      return;
  }

  // Until the page is painted, every frame is the blank white page.
  WGPUTextureView view = wgpuTextureCreateView(frame.texture, nullptr);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu_->device, nullptr);
  WGPURenderPassColorAttachment color{};
  color.view = view;
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  color.loadOp = WGPULoadOp_Clear;
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = WGPUColor{1.0, 1.0, 1.0, 1.0};
  WGPURenderPassDescriptor pass_desc{};
  pass_desc.label = WGPU_STRING_VIEW_INIT;
  pass_desc.colorAttachmentCount = 1;
  pass_desc.colorAttachments = &color;
  WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
  // The pass holds no draw call: beginning and ending it still runs the load and store operations,
  // which fill the texture with the clear colour.
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  wgpuQueueSubmit(gpu_->queue, 1, &commands);
  wgpuSurfacePresent(gpu_->surface);
  wgpuCommandBufferRelease(commands);
  wgpuCommandEncoderRelease(encoder);
  wgpuTextureViewRelease(view);
  wgpuTextureRelease(frame.texture);
}

ControlFlow RunnerState::about_to_wait(EventLoop&) { return ControlFlow::wait(); }

void RunnerState::exiting(EventLoop&) {}

}  // namespace morva::scene
