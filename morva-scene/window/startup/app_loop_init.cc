#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/window/startup/window_reveal.h"

// Before the window system's headers, whose macros (None) clash with its names.
#include "morva-web/style/sheet/media_query.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <png.h>
#include <spdlog/logger.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine-config/config.h"
#include "morva-base/env.h"
#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-gpu-service/device_service.h"
#include "morva-gpu-service/native.h"
#include "morva-gpu-service/pipeline_cache.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-net/wake.h"
#include "morva-webgpu/page_device.h"
#include "morva-scene/database/cookie_table.h"
#include "morva-scene/page/services/page_storage.h"
#include "morva-scene/window/startup/first_document.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/startup/gpu_policy.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/text/system_text_provider.h"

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
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The window icon from an image file; any failure leaves the window without one.
void set_window_icon(SDL_Window* window, const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(image.width),
                                                            static_cast<int>(image.height), 32,
                                                            static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

// The monitors' rectangles in device pixels with their DPI scale.
std::vector<MonitorRect> list_monitors() {
  std::vector<MonitorRect> monitors;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    float dpi = 0;
    const double scale = SDL_GetDisplayDPI(i, nullptr, &dpi, nullptr) == 0 ? dpi / 96.0 : 1.0;
    monitors.push_back({bounds.x, bounds.y, bounds.w, bounds.h, scale});
  }
  return monitors;
}

Result<std::unique_ptr<SdlRunnerWindow>> create_window(const RunnerLaunch& launch, const WindowPreferences& saved,
                                                       EventLoop& loop) {
  const std::string title = resolve_window_title(launch.window_title);
  const InitialWindow initial = initial_window(window_size_from_env(), saved);
  auto to_pixels = [](double logical) { return static_cast<int>(std::clamp(std::lround(logical), 1L, 1L << 16)); };
  int x = SDL_WINDOWPOS_UNDEFINED;
  int y = SDL_WINDOWPOS_UNDEFINED;
  if (initial.position) {
    const double width = saved.size_present && saved.width > 0 && saved.height > 0 ? saved.width : kDefaultWidth;
    const double height = saved.size_present && saved.width > 0 && saved.height > 0 ? saved.height : kDefaultHeight;
    if (saved_position_visible(initial.position->first, initial.position->second, width, height, list_monitors())) {
      x = initial.position->first;
      y = initial.position->second;
    }
  }
  // An app launched in the background keeps its window hidden until it is asked to reveal it.
  uint32_t flags = (background_launch_mode() ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) | SDL_WINDOW_RESIZABLE;
  if (initial.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), x, y, to_pixels(initial.size.width), to_pixels(initial.size.height), flags);
  if (!window) return fail(Error(SDL_GetError()).context("failed to create the window"));
  auto handle = std::make_unique<SdlRunnerWindow>(window, &loop);
  if (launch.window_icon_path) set_window_icon(window, *launch.window_icon_path);
  return handle;
}

// Blocks the calling thread until `done` is set by a callback delivered through wgpuInstanceProcessEvents.
void wait_for(WGPUInstance instance, const bool& done) {
  while (!done) {
    wgpuInstanceProcessEvents(instance);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// An adapter or device request: its callback keeps the object on success and the message either way.
template <typename Handle, typename RequestStatus, RequestStatus kSuccess, typename CallbackInfo>
struct GpuRequest {
  bool done = false;
  Handle handle = nullptr;
  std::string message;

  // Delivers into this request through wgpuInstanceProcessEvents.
  [[nodiscard]] CallbackInfo callback_info() {
    return {.mode = WGPUCallbackMode_AllowProcessEvents, .callback = &on_done, .userdata1 = this};
  }

 private:
  static void on_done(RequestStatus status, Handle handle, WGPUStringView message, void* userdata, void*) {
    auto* request = static_cast<GpuRequest*>(userdata);
    if (status == kSuccess) request->handle = handle;
    request->message = gpu::text_of(message);
    request->done = true;
  }
};

using AdapterRequest =
    GpuRequest<WGPUAdapter, WGPURequestAdapterStatus, WGPURequestAdapterStatus_Success, WGPURequestAdapterCallbackInfo>;
using DeviceRequest =
    GpuRequest<WGPUDevice, WGPURequestDeviceStatus, WGPURequestDeviceStatus_Success, WGPURequestDeviceCallbackInfo>;

void on_uncaptured_error(WGPUDevice const*, WGPUErrorType type, WGPUStringView message, void*, void*) {
  base::logger(kLogTarget).error("uncaptured GPU error ({}): {}", static_cast<int>(type), gpu::text_of(message));
}

// What the GPU's bring-up needs of the window, read on the main thread (SDL's window calls belong to it).
struct GpuTarget {
  void* display = nullptr;
  uint64_t window = 0;
  int width = 0;  // in device pixels
  int height = 0;
};

Result<GpuTarget> gpu_target(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm)) {
    return fail(Error(SDL_GetError()).context("failed to create the window surface"));
  }
  if (wm.subsystem != SDL_SYSWM_X11) return fail("failed to create the window surface: the window is not an X11 window");
  GpuTarget target{.display = wm.info.x11.display, .window = static_cast<uint64_t>(wm.info.x11.window)};
  SDL_GetWindowSizeInPixels(window, &target.width, &target.height);
  return target;
}

// What the device-lost callback of a window device writes into; the GPU device service takes it over.
struct DeviceWatch {
  gpu::DeviceLostState lost = gpu::make_device_lost_state();
  std::shared_ptr<gpu::CompletionSignal> completion = std::make_shared<gpu::CompletionSignal>();
};

// The window device's pipeline cache: ".morva/gpu-cache" in the user's profile folder, written for this adapter and
// GPU library. None (with one line saying why) when it cannot be opened: the device then compiles every time.
std::shared_ptr<gpu::PipelineCache> open_pipeline_cache(WGPUAdapter adapter) {
  const std::optional<std::filesystem::path> profile = config::user_profile_folder();
  if (!profile) return nullptr;
  auto opened = gpu::PipelineCache::open(*profile / ".morva" / "gpu-cache",
                                         gpu::pipeline_cache_identity(adapter, gpu::gpu_library_version()));
  if (!opened) {
    base::diag("gpu-cache", "pipelines are not kept: " + opened.error().one_line());
    return nullptr;
  }
  return std::move(*opened);
}

// An adapter of `gpu`'s instance (one able to present to its surface when it has one) and the adapter's device
// with its queue, into `gpu`; its compiled pipelines are kept in the per-user pipeline cache. Pages draw on this device too: it has every WebGPU feature the adapter has and the
// adapter's own limits, and reports its loss into `watch`.
Result<void> bring_up_device(WindowGpu& gpu, DeviceWatch& watch) {
  WGPURequestAdapterOptions options{};
  options.powerPreference = WGPUPowerPreference_HighPerformance;
  options.forceFallbackAdapter = WGPU_FALSE;
  options.compatibleSurface = gpu.surface;
  AdapterRequest adapter_request;
  wgpuInstanceRequestAdapter(gpu.instance, &options, adapter_request.callback_info());
  wait_for(gpu.instance, adapter_request.done);
  if (!adapter_request.handle) return fail("No suitable GPU adapters found");
  gpu.adapter = adapter_request.handle;

  const std::vector<WGPUFeatureName> features = webgpu::page_device_features(gpu.adapter);
  const std::optional<WGPULimits> limits = webgpu::page_device_limits(gpu.adapter);
  watch = DeviceWatch{};
  WGPUDeviceDescriptor device_desc{};
  device_desc.label = WGPU_STRING_VIEW_INIT;
  device_desc.requiredFeatureCount = features.size();
  device_desc.requiredFeatures = features.data();
  device_desc.requiredLimits = limits ? &*limits : nullptr;
  device_desc.defaultQueue.label = WGPU_STRING_VIEW_INIT;
  device_desc.deviceLostCallbackInfo = gpu::device_lost_callback_info(watch.lost, watch.completion);
  device_desc.uncapturedErrorCallbackInfo.callback = &on_uncaptured_error;
  gpu.pipeline_cache = open_pipeline_cache(gpu.adapter);
  WGPUDawnCacheDeviceDescriptor cache_desc{};
  if (gpu.pipeline_cache) {
    cache_desc = gpu.pipeline_cache->device_descriptor();
    device_desc.nextInChain = &cache_desc.chain;
  }
  DeviceRequest device_request;
  wgpuAdapterRequestDevice(gpu.adapter, &device_desc, device_request.callback_info());
  wait_for(gpu.instance, device_request.done);
  if (!device_request.handle) {
    return fail(device_request.message.empty() ? "failed to request a GPU device" : device_request.message);
  }
  gpu.device = device_request.handle;
  gpu.queue = wgpuDeviceGetQueue(gpu.device);
  return {};
}

// The GPU device service over the window's device, in the process slot; completions wake the event loop.
void install_window_gpu_service(const WindowGpu& gpu, DeviceWatch watch) {
  wgpuInstanceAddRef(gpu.instance);
  wgpuDeviceAddRef(gpu.device);
  watch.completion->set_notifier([] { net::try_wake_event_loop(); });
  gpu::install_gpu_device_service(webgpu::make_page_gpu_service(
      gpu::adopt_native<gpu::NativeInstance>(gpu.instance), gpu.adapter,
      gpu::adopt_native<gpu::NativeDevice>(gpu.device), std::move(watch.lost), std::move(watch.completion)));
}

// The window's surface made from `gpu`'s instance; fails when it cannot be made.
Result<void> create_window_surface(WindowGpu& gpu, const GpuTarget& target) {
  WGPUSurfaceSourceXlibWindow source{};
  source.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
  source.display = target.display;
  source.window = target.window;
  WGPUSurfaceDescriptor surface_desc{};
  surface_desc.nextInChain = &source.chain;
  surface_desc.label = WGPU_STRING_VIEW_INIT;
  gpu.surface = wgpuInstanceCreateSurface(gpu.instance, &surface_desc);
  if (!gpu.surface) return fail("failed to create the window surface");
  return {};
}

// The surface configured for the device: its preferred format (listed first) in its first alpha mode, presented in
// step with the display. Fails when the surface offers the adapter no format.
Result<void> configure_window_surface(WindowGpu& gpu, const GpuTarget& target) {
  WGPUSurfaceCapabilities caps{};
  if (wgpuSurfaceGetCapabilities(gpu.surface, gpu.adapter, &caps) != WGPUStatus_Success || caps.formatCount == 0) {
    wgpuSurfaceCapabilitiesFreeMembers(caps);
    return fail("the window surface offers no format for this adapter");
  }
  WGPUSurfaceConfiguration& config = gpu.surface_config;
  config.device = gpu.device;
  config.format = caps.formats[0];
  // Frames are read back for snapshots and screenshots, and copied in from the renderer's target, when the surface
  // allows it.
  config.usage =
      WGPUTextureUsage_RenderAttachment | (caps.usages & (WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst));
  config.width = static_cast<uint32_t>(std::max(target.width, 1));
  config.height = static_cast<uint32_t>(std::max(target.height, 1));
  config.alphaMode = caps.alphaModeCount > 0 ? caps.alphaModes[0] : WGPUCompositeAlphaMode_Auto;
  config.presentMode = WGPUPresentMode_Fifo;
  wgpuSurfaceCapabilitiesFreeMembers(caps);
  wgpuSurfaceConfigure(gpu.surface, &config);
  return {};
}

// Runs on a worker: touches only the GPU library and the window's X connection (which SDL opens thread-safe).
// The adapter is asked for one that presents to the window's surface.
Result<std::unique_ptr<WindowGpu>> bring_up_gpu(const GpuTarget& target, DeviceWatch& watch) {
  auto gpu = std::make_unique<WindowGpu>();
  gpu->instance = wgpuCreateInstance(nullptr);
  if (!gpu->instance) return fail("failed to create the WebGPU instance");
  MORVA_TRY(create_window_surface(*gpu, target));
  MORVA_TRY(bring_up_device(*gpu, watch));
  MORVA_TRY(configure_window_surface(*gpu, target));
  return gpu;
}

// The window's handles for the GPU worker, handed over once the window exists; closed without them when start-up
// ends before that, so that the worker never waits for a window that will not come.
class WindowTargetHandoff {
 public:
  void give(std::optional<GpuTarget> target) {
    const std::lock_guard lock(mutex_);
    if (closed_) return;
    target_ = target;
    closed_ = true;
    given_.notify_all();
  }
  [[nodiscard]] std::optional<GpuTarget> wait() {
    std::unique_lock lock(mutex_);
    given_.wait(lock, [this] { return closed_; });
    return target_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable given_;
  std::optional<GpuTarget> target_;
  bool closed_ = false;
};

// What Vulkan surfaces on X11 offer first; a window whose surface prefers another format gets its 2D renderer
// made again for that one.
constexpr WGPUTextureFormat kLikelySurfaceFormat = WGPUTextureFormat_BGRA8Unorm;

// Runs on a worker, from before the window exists: the device and the 2D renderer (its pipelines) are made and
// warmed up while the window system and the window come up, then the window's surface is made and configured. An
// adapter that cannot present to the window is given up for the one `bring_up_gpu` asks for with the surface.
Result<std::unique_ptr<FrameRenderer>> bring_up_window_renderer(WindowTargetHandoff& handoff,
                                                                const zog::draw::RendererSettings& settings,
                                                                bool report_adapter) {
  auto gpu = std::make_unique<WindowGpu>();
  gpu->instance = wgpuCreateInstance(nullptr);
  if (!gpu->instance) return fail("failed to create the WebGPU instance");
  DeviceWatch watch;
  MORVA_TRY(bring_up_device(*gpu, watch));
  auto renderer = std::make_unique<zog::draw::Renderer>(gpu->device, gpu->queue, kLikelySurfaceFormat, settings);
  if (auto warmed = renderer->warm_up(); !warmed) {
    morva::base::diag("gpu", "start-up warm-up failed: " + warmed.error().one_line());
  }
  const std::optional<GpuTarget> target = handoff.wait();
  if (!target) return fail("failed to create the window surface: the window was not created");
  MORVA_TRY(create_window_surface(*gpu, *target));
  if (!configure_window_surface(*gpu, *target)) {
    renderer.reset();
    MORVA_TRY_ASSIGN(gpu, bring_up_gpu(*target, watch));
  }
  if (!renderer || renderer->surface_format() != gpu->surface_config.format) {
    renderer = std::make_unique<zog::draw::Renderer>(gpu->device, gpu->queue, gpu->surface_config.format, settings);
  }
  if (report_adapter) morva::base::write_stderr_line("[snapshot] adapter " + adapter_report_json(gpu->adapter));
  install_window_gpu_service(*gpu, std::move(watch));
  return make_web_frame_renderer(std::move(gpu), std::move(renderer));
}

// `work` started on a worker thread, or run here when no thread can be started; its result is taken with get().
template <typename T>
std::future<T> start_early(std::function<T()> work) {
  try {
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    std::promise<T> done;
    done.set_value(work());
    return done.get_future();
  }
}

// A logical size as the scene handler takes it: truncated, negative and NaN as 0, saturated at the top.
uint32_t logical_extent(float physical, float scale) {
  const float logical = physical / scale;
  if (!(logical > 0)) return 0;
  if (logical >= 4294967295.0f) return 4294967295u;
  return static_cast<uint32_t>(logical);
}

}  // namespace

std::string resolve_window_title(const std::optional<std::string>& launch_title) {
  std::optional<std::string> title = launch_title;
  if (!title) title = morva::base::env_raw("MORVA_WINDOW_TITLE");
  std::string_view trimmed = title ? morva::base::trim_ascii(*title) : std::string_view();
  return trimmed.empty() ? std::string(kDefaultWindowTitle) : std::string(trimmed);
}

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

InitialWindow initial_window(const std::optional<WindowSize>& env_size, const WindowPreferences& saved) {
  InitialWindow initial;
  if (env_size) {
    initial.size = *env_size;
    initial.from_env = true;
    return initial;
  }
  initial.size = saved.size_present && saved.width > 0 && saved.height > 0 ? WindowSize{saved.width, saved.height}
                                                                           : WindowSize{kDefaultWidth, kDefaultHeight};
  initial.maximized = saved.maximized.value_or(false);
  if (saved.position_present) initial.position = std::pair{saved.x, saved.y};
  return initial;
}

std::optional<std::string> choose_start_url(const std::optional<std::string>& launch,
                                            const std::optional<std::string>& env,
                                            const std::optional<std::string>& config) {
  for (const auto* candidate : {&launch, &env, &config}) {
    if (!*candidate) continue;
    const std::string_view trimmed = morva::base::trim_ascii(**candidate);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

Result<AppLoop> app_loop_init(RunnerLaunch launch, const SceneHandlerFactory& factory) {
  // A benchmark run that cannot read its script ends before a window exists.
  RunnerScriptLoad bench = launch.load_script ? launch.load_script(Clock::now()) : RunnerScriptLoad{};
  if (bench.exit_code) {
    std::fflush(nullptr);
    std::exit(*bench.exit_code);
  }
  // Until input shows real devices, media queries see one pointer that can hover and is fine.
  web::assume_pointer_devices({web::PointerDevice{web::HoverCapability::Hover, web::PointerAccuracy::Fine}});
  // Cookies persist in the page database; the first request of the run restores them from it.
  keep_cookies_in_page_database();
  // So does localStorage: an origin's first page finds its stored rows.
  keep_web_storage_in_page_database();
  // The engine's own scripts compile from the code the launch before kept, in the user's profile folder.
  if (const std::optional<std::filesystem::path> profile = config::user_profile_folder()) {
    const std::filesystem::path code_cache = *profile / ".morva" / "code-cache";
    if (!js::keep_builtin_code_in(code_cache)) {
      base::diag("code-cache", "the engine's own scripts are compiled at every launch: cannot make " +
                                   code_cache.string());
    }
  }
  morva::base::progress_line("startup", "IR rendering mode enabled (USE_IR=1)");
  // The environment is written first, before any worker starts: the workers below read it (the font configuration,
  // the theme query, the GPU library), and start-up writes it no more before its first frame.
  use_software_vulkan_when_unset();
  // The system fonts and the system theme take a while to read; they are read on workers while the window system
  // and the window come up, and taken where they are needed.
  auto fonts_loading = start_early<Result<std::shared_ptr<zog::draw::SystemTextProvider>>>(
      [] { return zog::draw::resolve_canvas_font_family(); });
  PendingSystemTheme system_theme = PendingSystemTheme::start();
  // The GPU comes up on a worker while the rest of start-up runs and the first page loads; frames wait for it. Its
  // device and pipelines need no window: they are made while the window is, and the window's handles follow.
  // What the worker's own code needs of the environment is read here: it reads none itself.
  const bool report_adapter = morva::base::env_present("MORVA_SNAPSHOT_OUT");
  const zog::draw::RendererSettings draw_settings = zog::draw::RendererSettings::from_environment();
  auto window_target = std::make_shared<WindowTargetHandoff>();
  auto renderer = make_deferred_frame_renderer(
      [window_target, report_adapter, draw_settings]() -> Result<std::unique_ptr<FrameRenderer>> {
        return bring_up_window_renderer(*window_target, draw_settings, report_adapter);
      },
      [] {
        if (const auto proxy = event_loop_proxy.get()) (void)proxy->send();
      });
  // Dropped before the renderer: a start-up that ends without a window lets the worker go before the renderer
  // waits for it.
  const struct CloseWindowTarget {
    WindowTargetHandoff& handoff;
    ~CloseWindowTarget() { handoff.give(std::nullopt); }
  } close_window_target{*window_target};

  const morva::config::MorvaConfig first_config = morva::config::load_config();
  std::optional<std::string> config_package;
  if (first_config.ir.package_path) config_package = first_config.ir.package_path->string();
  std::optional<LoadedView> first_view;
  const PackageLoader load_view = [&first_view](const std::string& source) -> Result<bool> {
    // An HTML app's folder holds no view package: the page loader opens it, with nothing to report here.
    if (!names_view_package(source)) return false;
    auto loaded = load_first_view(source);
    if (!loaded) return fail(std::move(loaded.error()));
    first_view = std::move(*loaded);
    return true;
  };
  const FirstDocument first_document =
      choose_first_document(command_line_package(process_arguments()), config_package, load_view);
  if (first_document.kind == FirstDocumentKind::LoadedPackage) {
    morva::base::progress_line("startup", "Loaded IR package:");
    morva::base::progress_line("startup", "  - Source: " + first_document.source);
    set_shell_mode(ShellMode::IRApp);
    morva::base::progress_line("startup", "  - Navigation mode set to IRApp");
  }
  morva::base::progress_line("startup", "\nInitializing rendering pipeline...");

  auto saved = load_window_preferences();
  if (!saved) return fail(std::move(saved.error()));

  morva::base::progress_line("startup", "Creating event loop...");
  auto event_loop = EventLoop::create();
  if (!event_loop) return fail(std::move(event_loop.error()));
  event_loop_proxy.set((*event_loop)->create_proxy());
  morva::base::progress_line("startup", "✓ Event loop created");

  auto window = create_window(launch, *saved, **event_loop);
  if (!window) return fail(std::move(window.error()));
  const auto [physical_width, physical_height] = (*window)->physical_size();
  const float ui = ui_scale();
  const float scale = sanitized_scale(static_cast<float>((*window)->scale_factor()) * ui);

  auto target = gpu_target((*window)->sdl_window());
  if (!target) return fail(std::move(target.error()));
  window_target->give(*target);

  const morva::config::MorvaConfig config = morva::config::load_config();
  if (config.ir.search_endpoint && !morva::base::trim_ascii(*config.ir.search_endpoint).empty()) {
    set_web_search_endpoint(std::string(morva::base::trim_ascii(*config.ir.search_endpoint)));
  }
  PageDatabaseHandle database;
  if (auto opened = page_database()) database = *opened;
  bool light = true;
  const SystemThemeQuery ask_system = [&system_theme](std::chrono::milliseconds wait) {
    return system_theme.answer(wait);
  };
  if (database) {
    auto connection = database->lock();
    light = resolve_light_theme(&*connection, config.appearance.theme, ask_system);
  } else {
    light = resolve_light_theme(nullptr, config.appearance.theme, ask_system);
  }
  const auto env_url = morva::base::env_raw("MORVA_INITIAL_URL");

  select_gpu_policy_from_env();

  auto fonts = fonts_loading.get();
  if (!fonts) return fail(std::move(fonts.error()).context("Failed to load system fonts"));

  auto scene_handler = factory.create_scene_handler(logical_extent(static_cast<float>(physical_width), scale),
                                                    logical_extent(static_cast<float>(physical_height), scale), light);
  const RefreshRate refresh = (*window)->refresh_rate();

  if (frame_timing_enabled()) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex((*window)->sdl_window());
    const bool reported = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
    morva::base::json::Json meta = morva::base::json::Json::object();
    meta["os"] = "linux";
    meta["arch"] = "x86_64";
    meta["scale_factor"] = scale;
    meta["window_w"] = physical_width;
    meta["window_h"] = physical_height;
    meta["refresh_mhz"] = reported ? morva::base::json::Json(mode.refresh_rate * 1000) : morva::base::json::Json();
    meta["pacing_mhz"] = refresh.mhz;
    meta["present_feedback"] =
        "unavailable: the GPU layer exposes no presentation timestamp; frame.submit_us is the queue submission plus "
        "the present call";
    meta["gpu_time"] = "unavailable: no timestamp queries in zog-surface";
    frame_timing_event("meta", std::move(meta));
  }

  RunnerParts parts;
  SDL_Window* const sdl_window = (*window)->sdl_window();
  parts.window = std::move(*window);
  parts.renderer = std::move(renderer);
  parts.scene_handler = std::move(scene_handler);
  parts.database = database;
  parts.text_provider = std::move(*fonts);
  parts.light = light;
  parts.ui_scale = ui;
  parts.spawn_page_load = spawn_page_load;
  parts.spawn_form_submission = [](const FormSubmissionRequest& request, const std::string& url,
                                   base::Sender<PageLoadMessage> results) {
    return spawn_form_submission(request, url, std::move(results));
  };
  if (first_document.kind == FirstDocumentKind::LoadedPackage) parts.view = std::move(first_view);
  auto second_read = load_window_preferences();
  if (!second_read) return fail(std::move(second_read.error()));
  parts.saved_geometry = *second_read;
  auto state = std::make_unique<RunnerState>(std::move(parts));

  morva::base::progress_line("startup", "✓ Rendering pipeline initialized");
  morva::base::progress_line("startup", "✓ Zone layout: viewport=" + state->zone_layout.viewport.debug_form());

  const auto start_url = choose_start_url(launch.start_url, env_url, config.ir.default_url);
  if (first_document.kind == FirstDocumentKind::BlankHostDocument && start_url) {
    morva::base::progress_line("startup", "Navigating to startup URL: " + *start_url);
    morva::base::progress("navigation", "Navigating to startup URL: " + *start_url);
    state->console_log().with([&](std::vector<ConsoleLogEntry>& log) {
      log.push_back({"navigation", "Navigating to startup URL: " + *start_url, 0});
    });
    if (is_web_url(*start_url)) {
      state->start_web_load(*start_url);
      request_shell_navigation_as_web(*start_url);
      clear_pending_shell_navigation();
    } else {
      request_shell_navigation_classified(*start_url);
    }
  }
  state->sync_shell_state();
  state->zone_layout = state->scene_handler().zone_layout();
  // Drops and touchpad gestures come in through the event loop, which runs once start-up is over; their setup
  // (a connection of its own to the window system) waits until the first page is loading.
  state->install_native_input(sdl_window);

  // A built app opens its entry page from its folder: the folder app-scheme URLs and local links stay inside.
  if (launch.start_url && launch.start_url->starts_with("file://")) state->app.entry_url = launch.start_url;
  // The launch record carries the app's own URL scheme as its sign-in origin.
  if (launch.post_login_origin && !launch.post_login_origin->empty()) state->app.native_scheme = launch.post_login_origin;
  state->start_url = std::move(launch.start_url);
  state->post_login_url = std::move(launch.post_login_url);
  state->post_login_origin = std::move(launch.post_login_origin);
  state->refresh = refresh;
  if (bench.script) {
    bench.script->start(Clock::now());
    state->bench = std::move(bench.script);
  }
  (*event_loop)->request_redraw();
  return AppLoop{std::move(*event_loop), std::move(state)};
}

void use_software_vulkan_when_unset() { gpu::use_software_vulkan_when_unset(); }

}  // namespace morva::scene
