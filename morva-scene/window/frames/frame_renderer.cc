/*
 * Draws a window's frames onto its GPU surface, keeps a CPU copy of a frame when a capture is
 * asked for, and takes the window's GPU handles down in order. A frame goes from acquiring the
 * surface texture through recording the page, the 3D canvases and the 2D draw to the present; a
 * capture is copied out before the present and read back after it, and crops are cut from it
 * later. A second renderer builds the first on a worker thread and forwards to it. Until that one
 * is ready it refuses frames with a timeout error and remembers the last surface size asked for.
 */
#include "morva-scene/window/frames/frame_renderer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "morva-base/log.h"
#include "morva-gpu-service/device_service.h"
#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/window/loop/diagnostic_switches.h"
#include "zog-draw/gpu/renderer.h"

namespace morva::scene {

using Clock = std::chrono::steady_clock;

namespace {

// Waits (2 s at the most) for the work submitted to the queue, then ticks the device: a released surface's swap
// chain is freed by the device only once the GPU is done with its images, on a later tick. Freeing it detaches
// its images from the window's display, so it must happen while the display is open: a page runtime that still
// holds the device after the window has closed would otherwise free them on a closed display and crash.
void finish_swap_chain_release(WGPUInstance instance, WGPUQueue queue, WGPUDevice device) {
  // The destructor below passes its handles as they are, so any of them may be null; there is then
  // nothing to wait for.
  if (!instance || !queue || !device) return;
  // Shared with the callback, which may come after the wait has given up (at the device's end at the latest).
  auto* done = new std::shared_ptr<std::atomic<bool>>(std::make_shared<std::atomic<bool>>(false));
  // A second owner of the flag: the callback deletes the heap-held pointer, and the loop below
  // still reads the flag afterwards.
  const std::shared_ptr<std::atomic<bool>> flag = *done;
  WGPUQueueWorkDoneCallbackInfo info{};
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  // The status is not looked at: work that ended in an error ends the wait as well.
  info.callback = [](WGPUQueueWorkDoneStatus, WGPUStringView, void* held, void*) {
    auto* shared = static_cast<std::shared_ptr<std::atomic<bool>>*>(held);
    **shared = true;
    delete shared;
  };
  info.userdata1 = done;
  // The device ticks its deferred frees only while it has submitted work to watch: an empty command buffer gives it
  // some, behind the swap chain's last use.
  if (WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device, nullptr)) {
    // Finishing may give no command buffer; the encoder is released either way.
    if (WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr)) {
      wgpuQueueSubmit(queue, 1, &commands);
      wgpuCommandBufferRelease(commands);
    }
    wgpuCommandEncoderRelease(encoder);
  }
  (void)wgpuQueueOnSubmittedWorkDone(queue, info);
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  // The callback is delivered from within wgpuInstanceProcessEvents, so sleeping alone would never
  // see the flag change.
  while (!*flag && Clock::now() < deadline) {
    wgpuInstanceProcessEvents(instance);
    if (!*flag) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Ticked after a timed-out wait too, so whatever the device can free by then is freed.
  wgpuDeviceTick(device);
}

}  // namespace

// Each handle is tested by itself, so a partly filled WindowGpu can be destroyed. The surface goes
// first because waiting for its swap chain still needs the instance, queue and device, which are
// released only after it.
WindowGpu::~WindowGpu() {
  // The GPU device service shares this device with pages; it ends with the window, not at process exit, when the
  // window's display is gone and the device's swap chain can no longer be detached from it.
  if (device) gpu::release_gpu_device_service_of(device);
  // The configured surface holds a swap chain made on the device: it goes before the device does.
  if (surface) {
    // Without a device in its configuration there is nothing to unconfigure, and the surface is
    // just released.
    if (surface_config.device) wgpuSurfaceUnconfigure(surface);
    wgpuSurfaceRelease(surface);
    finish_swap_chain_release(instance, queue, device);
  }
  if (queue) wgpuQueueRelease(queue);
  if (device) wgpuDeviceRelease(device);
  if (adapter) wgpuAdapterRelease(adapter);
  if (instance) wgpuInstanceRelease(instance);
}

namespace {

// Rust-style float text: the shortest form that reads back as the same float, without a trailing ".0".
std::string float_text(float value) {
  char buffer[64];
  // With no format given, to_chars writes the shortest text that reads back the same: 2.0f gives
  // "2", 0.1f gives "0.1".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

// v rounded half away from zero, as unsigned 32-bit with saturation (negative and NaN give 0).
uint32_t rounded_u32(float v) {
  // Widened to double because 4294967295 is exact there, while as a float it would become
  // 4294967296.
  const double r = std::round(static_cast<double>(v));
  // Written as a negated test so that NaN, which fails every comparison, ends here too.
  if (!(r > 0)) return 0;
  // The limit is tested before the cast, as converting an out-of-range floating value to an
  // integer is undefined.
  return r >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(r);
}

}  // namespace

// Cuts a rectangle out of a tightly packed RGBA frame. The request is multiplied by its scale to
// get frame pixels; its origin must lie inside the frame, while its size is cut to fit. In a frame
// 400 pixels wide, x 150 and width 80 at scale 2 give x0 = 300 and w = min(160, 100) = 100.
std::expected<RgbaImage, std::string> crop_frame(const RgbaImage& frame, const CropRequest& crop) {
  const uint32_t x0 = rounded_u32(crop.x * crop.scale);
  const uint32_t y0 = rounded_u32(crop.y * crop.scale);
  // A negative origin has already become 0. Past this test at least one column and one row remain,
  // so the subtractions below cannot wrap; an empty frame is refused here as well.
  if (x0 >= frame.width || y0 >= frame.height) {
    return std::unexpected("crop rect (" + float_text(crop.x) + "," + float_text(crop.y) + " " +
                           float_text(crop.width) + "x" + float_text(crop.height) + " @scale " +
                           float_text(crop.scale) + ") outside surface (" + std::to_string(frame.width) + "x" +
                           std::to_string(frame.height) + ")");
  }
  // Raised to 1 first, so that an empty or tiny request still gives one pixel, then limited to
  // what is left of the frame.
  const uint32_t w = std::min(std::max(rounded_u32(crop.width * crop.scale), 1u), frame.width - x0);
  const uint32_t h = std::min(std::max(rounded_u32(crop.height * crop.scale), 1u), frame.height - y0);
  RgbaImage out{w, h, std::vector<uint8_t>(size_t{w} * h * 4)};
  for (uint32_t row = 0; row < h; ++row) {
    // The source steps by the whole frame's width and the output by the crop's, hence one copy per
    // row.
    std::memcpy(out.pixels.data() + size_t{row} * w * 4, frame.pixels.data() + (size_t{y0 + row} * frame.width + x0) * 4,
                size_t{w} * 4);
  }
  return out;
}

namespace {

uint64_t micros_since(Clock::time_point start) { return whole_micros(Clock::now() - start); }

// The renderer for a device that is already up. It owns the window's GPU handles and holds at most
// one captured frame, for later crops.
class WebFrameRenderer final : public FrameRenderer {
 public:
  WebFrameRenderer(std::unique_ptr<WindowGpu> gpu, std::unique_ptr<zog::draw::Renderer> renderer)
      : gpu_(std::move(gpu)), renderer_(std::move(renderer)), shaper_(std::make_shared<GlyphRunShaper>()) {}

  // Draws and presents one frame. The acquired texture is released on each way out. Of the three
  // times reported, the walk covers the 2D canvas step and the recording, and the submit runs from
  // the 3D canvases to the present; the wait for a capture's read-back is in none of them.
  std::expected<FrameSummary, FrameError> render_frame(const FrameRequest& request) override {
    const auto start = Clock::now();
    WGPUSurfaceTexture frame{};
    wgpuSurfaceGetCurrentTexture(gpu_->surface, &frame);
    switch (frame.status) {
      case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal:
      case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal:
        // A success status without a texture leaves nothing to draw on: it falls through to the
        // error path and is reported as Lost.
        if (frame.texture) break;
        [[fallthrough]];
      default: {
        if (frame.texture) wgpuTextureRelease(frame.texture);
        FrameError error;
        error.surface = frame.status == WGPUSurfaceGetCurrentTextureStatus_Timeout    ? SurfaceError::Timeout
                        : frame.status == WGPUSurfaceGetCurrentTextureStatus_Outdated ? SurfaceError::Outdated
                        : frame.status == WGPUSurfaceGetCurrentTextureStatus_Lost ||
                                frame.status == WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal ||
                                frame.status == WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal
                            ? SurfaceError::Lost
                            : SurfaceError::Other;
        error.message = "surface acquire failed (status " + std::to_string(static_cast<int>(frame.status)) + ")";
        return std::unexpected(std::move(error));
      }
    }
    const uint64_t acquire_us = micros_since(start);
    const auto walk_start = Clock::now();

    // The size comes from the texture really acquired, so recording, drawing and read-back all
    // agree on it.
    const uint32_t width = wgpuTextureGetWidth(frame.texture);
    const uint32_t height = wgpuTextureGetHeight(frame.texture);
    WebFrameInputs inputs = request.web;
    inputs.surface_width = width;
    inputs.surface_height = height;
    // Runs before the recording, which reads the result through a pointer; the local therefore has
    // to outlive that call.
    const CanvasImages canvas_images = request.canvas2d ? request.canvas2d(*renderer_) : CanvasImages{};
    inputs.canvas_images = &canvas_images;
    // Stand in when the request brings no state or scroll position; they end with this call, so
    // nothing carries over to the next frame.
    WebFrameState fallback_state;
    ScrollPosition fallback_scroll;
    RecordedWebFrame recorded = record_web_frame(request.state ? *request.state : fallback_state,
                                                 request.scroll ? *request.scroll : fallback_scroll, inputs);
    const uint64_t walk_us = micros_since(walk_start);

    const auto submit_start = Clock::now();
    // The 3D canvases first: the 2D frame shows their pictures under their image ids.
    run_canvas3d_pass(request.canvas3d,
                      {gpu_->device, gpu_->queue, &renderer_->pass_manager(), gpu_->surface_config.format,
                       inputs.scale_factor},
                      std::move(recorded.canvas3d_requests));
    // Refers into `recorded`, which must stay alive until drawing is done; just its 3D requests
    // have been moved out so far.
    const zog::draw::Painter& painter = recorded.painter;
    GpuFrameInput input = gpu_frame_input(painter, *shaper_);
    const zog::draw::DisplayList list{std::move(input.commands), width, height};
    renderer_->set_scale_factor(inputs.scale_factor);
    // Video and camera pictures are the painter's side list, drawn over the commands.
    if (auto drawn = renderer_->render_frame(frame.texture, list, painter.clear_color, input.text, input.layer_text(),
                                            painter.webview_frames);
        !drawn) {
      // A failed draw gives the texture back without presenting it.
      wgpuTextureRelease(frame.texture);
      FrameError error;
      error.message = drawn.error().one_line();
      return std::unexpected(std::move(error));
    }

    WGPUBuffer readback = nullptr;
    // WebGPU wants the rows of a texture-to-buffer copy to start at multiples of 256 bytes. A
    // width of 100 needs 400 bytes, and (400 + 255) / 256 * 256 gives 512.
    const uint32_t row_bytes = (width * 4 + 255) / 256 * 256;
    // Copying out of the surface texture is allowed only when the surface was configured with
    // CopySrc.
    const bool capture = request.capture && (gpu_->surface_config.usage & WGPUTextureUsage_CopySrc);
    if (capture) {
      WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu_->device, nullptr);
      WGPUBufferDescriptor buffer_desc{};
      buffer_desc.label = WGPU_STRING_VIEW_INIT;
      buffer_desc.usage = WGPUBufferUsage_CopyDst | WGPUBufferUsage_MapRead;
      buffer_desc.size = uint64_t{row_bytes} * height;
      readback = wgpuDeviceCreateBuffer(gpu_->device, &buffer_desc);
      WGPUTexelCopyTextureInfo source{};
      source.texture = frame.texture;
      source.aspect = WGPUTextureAspect_All;
      WGPUTexelCopyBufferInfo destination{};
      destination.buffer = readback;
      destination.layout.bytesPerRow = row_bytes;
      destination.layout.rowsPerImage = height;
      const WGPUExtent3D size{width, height, 1};
      // Recorded and submitted before the present, after which the surface's texture can no longer
      // be used.
      wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &size);
      WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
      wgpuQueueSubmit(gpu_->queue, 1, &commands);
      wgpuCommandBufferRelease(commands);
      wgpuCommandEncoderRelease(encoder);
    }
    wgpuSurfacePresent(gpu_->surface);
    wgpuTextureRelease(frame.texture);
    const uint64_t submit_us = micros_since(submit_start);

    // Waiting for the map comes after the present, so a capture does not hold this frame back from
    // the window.
    if (readback) {
      std::optional<std::string> failure = read_back(readback, width, height, row_bytes);
      wgpuBufferRelease(readback);
      if (failure) last_capture_error_ = *failure;
    } else if (request.capture) {
      last_capture_error_ = "no intermediate texture: enable use_intermediate before end_frame, then call "
                            "grab_last_frame_rgba immediately after end_frame";
      // Drops an older capture, so that the next grab reports the error just set and not an
      // earlier picture.
      last_frame_.reset();
    }
    if (frame_timing_switch_enabled()) {
      base::write_stderr_line(frame_line(static_cast<double>(walk_us) / 1000.0, static_cast<double>(submit_us) / 1000.0,
                                         inputs.scroll_only, inputs.package_reused));
    }
    FrameSummary summary;
    // The cache flags come from the caller's state alone; those of the fallback state would say
    // nothing about reuse.
    if (request.state) {
      summary.hit_index_rebuilt = request.state->cache.hit_index_rebuilt;
      summary.paint_replay_reused = request.state->cache.paint_replay_reused;
    }
    summary.damaged_pixels = renderer_->frame_record().damaged_pixels;
    summary.drawn_whole = renderer_->frame_record().drawn_whole;
    summary.layers_drawn_in_part = renderer_->frame_record().layers_drawn_in_part;
    summary.layer_damaged_pixels = renderer_->frame_record().layer_damaged_pixels;
    summary.durations = PaintDurations{acquire_us, walk_us, submit_us};
    summary.hit_index = std::move(recorded.hit_index);
    return summary;
  }

  void configure_surface(uint32_t width, uint32_t height) override {
    // A surface cannot be configured with an empty side, so the previous configuration stays in
    // force.
    if (width == 0 || height == 0) return;
    gpu_->surface_config.width = width;
    gpu_->surface_config.height = height;
    wgpuSurfaceConfigure(gpu_->surface, &gpu_->surface_config);
  }

  // Several crops can be taken from one capture, as nothing is drawn or read from the GPU here.
  std::expected<RgbaImage, std::string> grab_last_frame_rgba(const CropRequest& crop) override {
    if (!last_frame_) {
      return std::unexpected(last_capture_error_.empty() ? std::string("no frame has been captured")
                                                         : last_capture_error_);
    }
    return crop_frame(*last_frame_, crop);
  }

  WGPUAdapter adapter() const override { return gpu_->adapter; }

  base::Result<void> warm_up() override { return renderer_->warm_up(); }

  void drop_retained() override {
    renderer_->clear_layer_caches();
    renderer_->keyed_caches() = {};
  }

 private:
  // Maps the copied frame, waits for it and stores it as tightly packed RGBA in `last_frame_`.
  // Gives none on success, else the error text; the buffer stays the caller's to release.
  std::optional<std::string> read_back(WGPUBuffer buffer, uint32_t width, uint32_t height, uint32_t row_bytes) {
    // Lives on the stack and is written by the callback, so this method must not return before
    // `done` is set. That is why the loop below has no time limit: leaving early would let the
    // callback write to a dead frame.
    struct MapState {
      bool done = false;
      WGPUMapAsyncStatus status = WGPUMapAsyncStatus_Force32;
    } state;
    WGPUBufferMapCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_AllowProcessEvents;
    callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* userdata, void*) {
      auto* s = static_cast<MapState*>(userdata);
      s->status = status;
      s->done = true;
    };
    callback.userdata1 = &state;
    const size_t size = size_t{row_bytes} * height;
    wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, size, callback);
    while (!state.done) {
      wgpuInstanceProcessEvents(gpu_->instance);
      if (!state.done) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (state.status != WGPUMapAsyncStatus_Success) return "frame read-back failed";
    const auto* bytes = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer, 0, size));
    if (!bytes) return "frame read-back failed";
    RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    const bool bgra = gpu_->surface_config.format == WGPUTextureFormat_BGRA8Unorm ||
                      gpu_->surface_config.format == WGPUTextureFormat_BGRA8UnormSrgb;
    for (uint32_t row = 0; row < height; ++row) {
      // The buffer's rows include the copy's padding, the image's do not: at width 100, row 3
      // starts at byte 1536 here and at byte 1200 there.
      const uint8_t* src = bytes + size_t{row} * row_bytes;
      uint8_t* dst = image.pixels.data() + size_t{row} * width * 4;
      for (uint32_t col = 0; col < width; ++col, src += 4, dst += 4) {
        // Red and blue change places for a BGRA surface: bytes 10 20 30 255 become 30 20 10 255.
        dst[0] = bgra ? src[2] : src[0];
        dst[1] = src[1];
        dst[2] = bgra ? src[0] : src[2];
        dst[3] = src[3];
      }
    }
    // The mapped pointer ends here; the pixels have been copied out by now.
    wgpuBufferUnmap(buffer);
    last_frame_ = std::move(image);
    last_capture_error_.clear();
    return std::nullopt;
  }

  // Declared before `renderer_` and so destroyed after it: the renderer goes while the device it
  // draws with is still held.
  std::unique_ptr<WindowGpu> gpu_;
  std::unique_ptr<zog::draw::Renderer> renderer_;
  std::shared_ptr<zog::draw::TextRunShaper> shaper_;
  std::optional<RgbaImage> last_frame_;
  std::string last_capture_error_;
};

}  // namespace

std::unique_ptr<FrameRenderer> make_web_frame_renderer(std::unique_ptr<WindowGpu> gpu,
                                                       zog::draw::RendererSettings settings) {
  // Built from the handles in `gpu` before `gpu` itself is moved on in the next statement.
  auto renderer =
      std::make_unique<zog::draw::Renderer>(gpu->device, gpu->queue, gpu->surface_config.format, settings);
  return make_web_frame_renderer(std::move(gpu), std::move(renderer));
}

std::unique_ptr<FrameRenderer> make_web_frame_renderer(std::unique_ptr<WindowGpu> gpu,
                                                       std::unique_ptr<zog::draw::Renderer> renderer) {
  // The frame path uses both sides together: the renderer draws, while copies and read-back go
  // through the window's device and format. A mismatch is a caller's mistake, not a run-time
  // condition.
  if (renderer->device() != gpu->device || renderer->surface_format() != gpu->surface_config.format) {
    base::invariant_failed("a window's renderer must draw for its device and its surface's format");
  }
  return std::make_unique<WebFrameRenderer>(std::move(gpu), std::move(renderer));
}

namespace {

// Makes the real renderer on a worker thread and forwards to it. The worker hands its result over
// through the future alone and touches neither `made_` nor `surface_size_`. No lock guards those
// two, so the methods must be called from one thread.
class DeferredFrameRenderer final : public FrameRenderer {
 public:
  DeferredFrameRenderer(FrameRendererMaker make, std::function<void()> on_made) {
    std::packaged_task<base::Result<std::unique_ptr<FrameRenderer>>()> task([make = std::move(make)] {
      auto made = make();
      if (made) {
        // The device is still this thread's alone: the frame path takes the renderer only once it is ready.
        if (auto warmed = (*made)->warm_up(); !warmed) {
          // A failed warm-up is only logged; the renderer is handed over all the same.
          base::diag("gpu", "start-up warm-up failed: " + warmed.error().one_line());
        }
      }
      return made;
    });
    // Taken before the task is moved into the worker, since the moved-from task has no result to
    // give.
    making_ = task.get_future();
    // The wake follows the result: a loop woken by it finds the renderer ready, and need not look again later.
    worker_ = std::thread([task = std::move(task), on_made = std::move(on_made)]() mutable {
      task();
      // Called on the worker thread, and after a failed making as well as a successful one.
      if (on_made) on_made();
    });
  }
  DeferredFrameRenderer(const DeferredFrameRenderer&) = delete;
  DeferredFrameRenderer& operator=(const DeferredFrameRenderer&) = delete;
  // Waits for the making to end, however long it takes; destroying a thread that is still joinable
  // would end the process.
  ~DeferredFrameRenderer() override { worker_.join(); }

  std::expected<FrameSummary, FrameError> render_frame(const FrameRequest& request) override {
    // The same error kind as a surface acquire that timed out.
    if (!ready()) return std::unexpected(FrameError{SurfaceError::Timeout, "the GPU is not ready yet"});
    return made_->render_frame(request);
  }

  void configure_surface(uint32_t width, uint32_t height) override {
    if (ready()) {
      made_->configure_surface(width, height);
    } else {
      // Only the latest size is kept: 800x600 followed by 1024x768 before the renderer is ready
      // leaves just 1024x768 to apply.
      surface_size_ = {width, height};
    }
  }

  std::expected<RgbaImage, std::string> grab_last_frame_rgba(const CropRequest& crop) override {
    if (!ready()) return std::unexpected(std::string("no frame has been drawn yet"));
    return made_->grab_last_frame_rgba(crop);
  }

  WGPUAdapter adapter() const override {
    return take().adapter();  // waits for the GPU when it is not up yet
  }

  void drop_retained() override {
    if (ready()) made_->drop_retained();
  }

  // Asks the future without waiting. The first call that finds the result also installs the
  // renderer through take(), so later calls need only the pointer test.
  bool ready() override {
    if (made_) return true;
    if (making_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    (void)take();
    return true;
  }

 private:
  // The made renderer, once `making_` has its result; the process ends when making failed.
  FrameRenderer& take() const {
    // A future gives its result once, so later calls must return here before reaching get().
    if (made_) return *made_;
    // Blocks until the worker is done, unless ready() has already seen the result.
    auto made = making_.get();
    if (!made) {
      base::write_stderr_line("Error: " + made.error().render());
      // _Exit runs no destructors and need not flush the standard streams, so they are flushed by
      // hand first.
      std::fflush(nullptr);
      std::_Exit(1);
    }
    made_ = std::move(*made);
    // A size asked for during the making is applied before the renderer is first used.
    if (surface_size_) made_->configure_surface(surface_size_->first, surface_size_->second);
    return *made_;
  }

  // Mutable, like `made_`, because the const adapter() may be the call that takes the result.
  mutable std::future<base::Result<std::unique_ptr<FrameRenderer>>> making_;
  mutable std::unique_ptr<FrameRenderer> made_;
  std::optional<std::pair<uint32_t, uint32_t>> surface_size_;
  std::thread worker_;
};

}  // namespace

// Returns without waiting for `make`, which runs on the new renderer's worker thread, as `on_made`
// does after it.
std::unique_ptr<FrameRenderer> make_deferred_frame_renderer(FrameRendererMaker make, std::function<void()> on_made) {
  return std::make_unique<DeferredFrameRenderer>(std::move(make), std::move(on_made));
}

}  // namespace morva::scene
