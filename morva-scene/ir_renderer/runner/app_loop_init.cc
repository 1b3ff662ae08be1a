/*
 * Brings the runner up to the point where its loop can start: event loop, window, GPU and scene
 * handler, in that order. app_loop_init drives the sequence; create_window takes the title and
 * size from the launch options and the environment, and bring_up_gpu ties a WebGPU device and a
 * configured surface to that window. WebGPU answers its requests through callbacks, which
 * GpuRequest and wait_for turn into blocking calls on this thread. A failed event loop, window or
 * GPU step ends the start-up with its error, while an unreadable icon or an unusable size does
 * not.
 */
#include "morva-scene/ir_renderer/runner/app_loop_init.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <png.h>
#include <spdlog/logger.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/log.h"

namespace morva::scene {

using morva::base::Error;
using morva::base::fail;
using morva::base::Result;

namespace {

constexpr const char* kLogTarget = "morva_scene::ir_renderer::runner::app_loop_init";
constexpr double kDefaultWidth = 1280;
constexpr double kDefaultHeight = 720;

// A float as the environment gives it: the whole text must be a number (a leading "+" is allowed).
std::optional<double> parse_f64(std::string_view text) {
  // std::from_chars accepts a minus sign but no plus, so the plus is taken off first.
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left over makes the value invalid: "800px" yields 800 but stops at the "p". Leading
  // blanks are not skipped either, so " 800" fails.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Copies a WebGPU string out. Null data is an absent string and gives an empty one; the length
// WGPU_STRLEN means the text ends at its null byte, and any other length counts bytes that need no
// terminator.
std::string view_text(WGPUStringView view) {
  if (!view.data) return {};
  return view.length == WGPU_STRLEN ? std::string(view.data) : std::string(view.data, view.length);
}

// The window icon from an image file; any failure leaves the window without one.
void set_window_icon(SDL_Window* window, const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks libpng for tightly packed rows, which matches the pitch of width * 4
  // given to SDL below.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return;
  }
  // The surface borrows the pixel buffer, so `pixels` has to outlive it. SDL keeps a copy of its
  // own for the window, which lets both go when the function returns.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(image.width),
                                                            static_cast<int>(image.height), 32,
                                                            static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

Result<std::unique_ptr<WindowHandle>> create_window(const RunnerLaunch& launch) {
  const std::string title = resolve_window_title(launch.window_title);
  // Without both size variables the window opens at the default size.
  const WindowSize size = window_size_from_env().value_or(WindowSize{kDefaultWidth, kDefaultHeight});
  // Rounds to whole pixels with a floor of 1: 800.5 opens as 801, and 0.2, which
  // window_size_from_env accepts, as 1 instead of 0.
  auto to_pixels = [](double logical) { return static_cast<int>(std::clamp(std::lround(logical), 1L, 1L << 16)); };
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        to_pixels(size.width), to_pixels(size.height),
                                        SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!window) return fail(Error(SDL_GetError()).context("failed to create the window"));
  auto handle = std::make_unique<WindowHandle>(window);
  if (launch.window_icon_path) set_window_icon(window, *launch.window_icon_path);
  return handle;
}

// Dawn finds no GPU driver on a machine without a GPU; SwiftShader (shipped with Chromium) is a Vulkan driver
// that runs on the CPU. An explicit choice in the environment is kept.
void use_software_vulkan_when_unset() {
  constexpr const char* kSwiftShaderIcd = "/usr/lib/chromium/vk_swiftshader_icd.json";
  // The variable must be in place before wgpuCreateInstance, because the Vulkan loader reads it
  // when it looks for drivers.
  if (morva::base::env_present("VK_ICD_FILENAMES")) return;
  // With an error code the check does not throw; a path that cannot be examined counts as absent
  // and leaves the variable unset.
  std::error_code ec;
  if (std::filesystem::is_regular_file(kSwiftShaderIcd, ec)) morva::base::env_set("VK_ICD_FILENAMES", kSwiftShaderIcd);
}

// Blocks the calling thread until `done` is set by a callback delivered through wgpuInstanceProcessEvents.
void wait_for(WGPUInstance instance, const bool& done) {
  // There is no time limit: the loop ends only once the callback has run. A plain bool is enough
  // because the callback runs on this thread, inside wgpuInstanceProcessEvents. The second test
  // skips the sleep when that call has just delivered the answer.
  while (!done) {
    wgpuInstanceProcessEvents(instance);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// An adapter or device request: its callback keeps the object on success and the message either way.
template <typename Handle, typename RequestStatus, RequestStatus kSuccess, typename CallbackInfo>
struct GpuRequest {
  bool done = false;
  // Stays null when the request fails, which is how bring_up_gpu tells failure. The request does
  // not release it; bring_up_gpu passes it on to WindowGpu.
  Handle handle = nullptr;
  std::string message;

  // Delivers into this request through wgpuInstanceProcessEvents.
  [[nodiscard]] CallbackInfo callback_info() {
    // The callback gets the address of this object, so the request must neither move nor be
    // destroyed before `done` is set. bring_up_gpu keeps it on the stack and blocks in wait_for.
    return {.mode = WGPUCallbackMode_AllowProcessEvents, .callback = &on_done, .userdata1 = this};
  }

 private:
  static void on_done(RequestStatus status, Handle handle, WGPUStringView message, void* userdata, void*) {
    auto* request = static_cast<GpuRequest*>(userdata);
    if (status == kSuccess) request->handle = handle;
    // The text belongs to WebGPU and is valid only during the callback, so it is copied here.
    request->message = view_text(message);
    // Set last, since wait_for returns on it and its caller then reads the handle and the message.
    request->done = true;
  }
};

using AdapterRequest =
    GpuRequest<WGPUAdapter, WGPURequestAdapterStatus, WGPURequestAdapterStatus_Success, WGPURequestAdapterCallbackInfo>;
using DeviceRequest =
    GpuRequest<WGPUDevice, WGPURequestDeviceStatus, WGPURequestDeviceStatus_Success, WGPURequestDeviceCallbackInfo>;

// Receives GPU errors that no error scope caught. They are only logged, so a call that failed
// validation shows up here and not at the place that made it.
void on_uncaptured_error(WGPUDevice const*, WGPUErrorType type, WGPUStringView message, void*, void*) {
  base::logger(kLogTarget).error("uncaptured GPU error ({}): {}", static_cast<int>(type), view_text(message));
}

Result<std::unique_ptr<WindowGpu>> bring_up_gpu(SDL_Window* window) {
  // Each object is stored in WindowGpu as soon as it exists, so an early return below releases
  // what was made so far through its destructor, while the caller still holds the window.
  auto gpu = std::make_unique<WindowGpu>();
  use_software_vulkan_when_unset();
  gpu->instance = wgpuCreateInstance(nullptr);
  if (!gpu->instance) return fail("failed to create the WebGPU instance");

  SDL_SysWMinfo wm;
  // SDL compares this version with its own before it fills the structure, so it must be set before
  // the query.
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm)) {
    return fail(Error(SDL_GetError()).context("failed to create the window surface"));
  }
  if (wm.subsystem != SDL_SYSWM_X11) return fail("failed to create the window surface: the window is not an X11 window");
  WGPUSurfaceSourceXlibWindow source{};
  source.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
  source.display = wm.info.x11.display;
  source.window = wm.info.x11.window;
  WGPUSurfaceDescriptor surface_desc{};
  // The X11 window travels as a chained structure; `source` has to stay alive until the surface is
  // created.
  surface_desc.nextInChain = &source.chain;
  surface_desc.label = WGPU_STRING_VIEW_INIT;
  gpu->surface = wgpuInstanceCreateSurface(gpu->instance, &surface_desc);
  if (!gpu->surface) return fail("failed to create the window surface");

  WGPURequestAdapterOptions options{};
  options.powerPreference = WGPUPowerPreference_HighPerformance;
  options.forceFallbackAdapter = WGPU_FALSE;
  // The adapter must be able to present to this window, which is why the surface is made before
  // the adapter is requested.
  options.compatibleSurface = gpu->surface;
  AdapterRequest adapter_request;
  wgpuInstanceRequestAdapter(gpu->instance, &options, adapter_request.callback_info());
  wait_for(gpu->instance, adapter_request.done);
  if (!adapter_request.handle) return fail("No suitable GPU adapters found");
  gpu->adapter = adapter_request.handle;

  // The texture compression families the adapter has; everything else stays at the WebGPU defaults.
  std::vector<WGPUFeatureName> features;
  for (WGPUFeatureName feature : {WGPUFeatureName_TextureCompressionBC, WGPUFeatureName_TextureCompressionETC2,
                                  WGPUFeatureName_TextureCompressionASTC}) {
    // Requiring a feature the adapter lacks would make the device request fail, so each one is
    // asked for only after this check.
    if (wgpuAdapterHasFeature(gpu->adapter, feature)) features.push_back(feature);
  }
  WGPUDeviceDescriptor device_desc{};
  device_desc.label = WGPU_STRING_VIEW_INIT;
  device_desc.requiredFeatureCount = features.size();
  device_desc.requiredFeatures = features.data();
  device_desc.defaultQueue.label = WGPU_STRING_VIEW_INIT;
  device_desc.uncapturedErrorCallbackInfo.callback = &on_uncaptured_error;
  DeviceRequest device_request;
  wgpuAdapterRequestDevice(gpu->adapter, &device_desc, device_request.callback_info());
  wait_for(gpu->instance, device_request.done);
  if (!device_request.handle) {
    return fail(device_request.message.empty() ? "failed to request a GPU device" : device_request.message);
  }
  gpu->device = device_request.handle;
  gpu->queue = wgpuDeviceGetQueue(gpu->device);

  // The surface's preferred format (listed first) in its first alpha mode, presented in step with the display.
  WGPUSurfaceCapabilities caps{};
  // The capability lists are allocated by WebGPU and must be freed on both paths; the format and
  // alpha mode are copied out before that.
  if (wgpuSurfaceGetCapabilities(gpu->surface, gpu->adapter, &caps) != WGPUStatus_Success || caps.formatCount == 0) {
    wgpuSurfaceCapabilitiesFreeMembers(caps);
    return fail("the window surface offers no format for this adapter");
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  // A reference into WindowGpu, not a local copy: the renderer later changes the size in it and
  // configures again, reads the format and usage from it, and the destructor looks at its device.
  WGPUSurfaceConfiguration& config = gpu->surface_config;
  config.device = gpu->device;
  config.format = caps.formats[0];
  config.usage = WGPUTextureUsage_RenderAttachment;
  // A surface cannot be configured with a zero extent, so a window reporting 0 pixels gets 1.
  config.width = static_cast<uint32_t>(std::max(width, 1));
  config.height = static_cast<uint32_t>(std::max(height, 1));
  config.alphaMode = caps.alphaModeCount > 0 ? caps.alphaModes[0] : WGPUCompositeAlphaMode_Auto;
  config.presentMode = WGPUPresentMode_Fifo;
  wgpuSurfaceCapabilitiesFreeMembers(caps);
  wgpuSurfaceConfigure(gpu->surface, &config);
  return gpu;
}

// A logical size as the scene handler takes it: truncated, negative and NaN as 0, saturated at the top.
uint32_t logical_extent(float physical, float scale) {
  const float logical = physical / scale;
  // Written as a negated comparison so that NaN, which compares false with everything, also gives
  // 0.
  if (!(logical > 0)) return 0;
  // As a float the constant rounds up to 4294967296, so any value that passes this test fits in 32
  // bits and the cast below is defined.
  if (logical >= 4294967295.0f) return 4294967295u;
  return static_cast<uint32_t>(logical);
}

}  // namespace

std::string resolve_window_title(const std::optional<std::string>& launch_title) {
  // The launch title wins over the environment even when it is blank: a launch title of "  " gives
  // the default title and MORVA_WINDOW_TITLE is not read.
  std::optional<std::string> title = launch_title;
  if (!title) title = morva::base::env_raw("MORVA_WINDOW_TITLE");
  std::string_view trimmed = title ? morva::base::trim_ascii(*title) : std::string_view();
  return trimmed.empty() ? std::string(kDefaultWindowTitle) : std::string(trimmed);
}

// Takes both variables or neither: a width of "800" with a height of "inf" gives no size at all.
// from_chars does parse "inf" and "nan", hence the finite check; NaN already fails the test for
// above 0.
std::optional<WindowSize> window_size_from_env() {
  auto width = morva::base::env_raw("MORVA_WINDOW_WIDTH");
  auto height = morva::base::env_raw("MORVA_WINDOW_HEIGHT");
  if (!width || !height) return std::nullopt;
  auto w = parse_f64(*width);
  auto h = parse_f64(*height);
  // An infinite size cannot be opened; it counts as invalid like any other unusable value.
  if (!w || !h || !(*w > 0) || !(*h > 0) || !std::isfinite(*w) || !std::isfinite(*h)) return std::nullopt;
  return WindowSize{*w, *h};
}

Result<AppLoop> app_loop_init(RunnerLaunch launch, const SceneHandlerFactory& factory) {
  morva::base::write_stderr_line("IR rendering mode enabled (USE_IR=1)");
  morva::base::write_stderr_line("\nInitializing rendering pipeline...");

  morva::base::write_stderr_line("Creating event loop...");
  auto event_loop = EventLoop::create();
  if (!event_loop) return fail(std::move(event_loop.error()));
  event_loop_proxy.set((*event_loop)->create_proxy());
  morva::base::write_stderr_line("✓ Event loop created");

  auto window = create_window(launch);
  if (!window) return fail(std::move(window.error()));

  int physical_width = 0;
  int physical_height = 0;
  SDL_GetWindowSizeInPixels((*window)->window, &physical_width, &physical_height);
  const float scale = 1.0f;  // X11 windows are sized in physical pixels

  auto gpu = bring_up_gpu((*window)->window);
  if (!gpu) return fail(std::move(gpu.error()));

  const bool light = true;
  auto scene_handler = factory.create_scene_handler(logical_extent(static_cast<float>(physical_width), scale),
                                                    logical_extent(static_cast<float>(physical_height), scale), light);
  // Read before the handler is moved into the state below; the layout is stored there beside it.
  const ZoneLayout zone_layout = scene_handler->zone_layout();

  morva::base::write_stderr_line("✓ Rendering pipeline initialized");
  morva::base::write_stderr_line("✓ Zone layout: viewport=" + zone_layout.viewport.debug_form());

  auto state = std::make_unique<RunnerState>(std::move(*window), std::move(*gpu), std::move(scene_handler));
  // The launch strings are moved out only now, after create_window has read the title and icon
  // from the same object.
  state->start_url = std::move(launch.start_url);
  state->post_login_url = std::move(launch.post_login_url);
  state->post_login_origin = std::move(launch.post_login_origin);
  state->zone_layout = zone_layout;
  state->is_light_theme = light;
  (*event_loop)->request_redraw();
  return AppLoop{std::move(*event_loop), std::move(state)};
}

}  // namespace morva::scene
