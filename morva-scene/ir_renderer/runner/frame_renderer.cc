/*
 * Clears the window's surface to the page's background colour and can copy the result back as RGBA
 * pixels. ClearFrameRenderer owns the WindowGpu: render_frame acquires a surface texture, encodes
 * a clear and, when asked and possible, a copy into a buffer, submits, presents, and only then
 * waits for the buffer. A successful read-back becomes the last frame, which grab_last_frame_rgba
 * crops from. The surface configuration in WindowGpu steers all of this, since its format decides
 * colour encoding and byte order and its usage decides whether a capture can be made.
 */
#include "morva-scene/ir_renderer/runner/frame_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace morva::scene {

using Clock = std::chrono::steady_clock;

WindowGpu::~WindowGpu() {
  // The configured surface holds a swap chain made on the device: it goes before the device does.
  if (surface) {
    // The device enters the configuration just before the surface is first configured, so null
    // means that bring-up stopped earlier and there is nothing to unconfigure.
    if (surface_config.device) wgpuSurfaceUnconfigure(surface);
    wgpuSurfaceRelease(surface);
  }
  // The rest goes in the reverse order of creation. The null checks cover a bring-up that ended
  // partway.
  if (queue) wgpuQueueRelease(queue);
  if (device) wgpuDeviceRelease(device);
  if (adapter) wgpuAdapterRelease(adapter);
  if (instance) wgpuInstanceRelease(instance);
}

// Cuts a rectangle out, clipped to the image: 20x20 at (90, 40) of a 100x50 image gives 10x10. A
// corner outside the image gives an empty result.
RgbaImage crop_rgba(const RgbaImage& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  RgbaImage out;
  if (x >= image.width || y >= image.height) return out;
  // The check above keeps this unsigned subtraction from wrapping.
  out.width = std::min(width, image.width - x);
  out.height = std::min(height, image.height - y);
  // Widened to size_t before multiplying, so the byte count does not overflow 32 bits.
  out.pixels.resize(size_t{out.width} * out.height * 4);
  for (uint32_t row = 0; row < out.height; ++row) {
    std::memcpy(out.pixels.data() + size_t{row} * out.width * 4,
                image.pixels.data() + (size_t{y + row} * image.width + x) * 4, size_t{out.width} * 4);
  }
  return out;
}

namespace {

uint64_t micros_since(Clock::time_point start) { return whole_micros(Clock::now() - start); }

class ClearFrameRenderer final : public FrameRenderer {
 public:
  explicit ClearFrameRenderer(std::unique_ptr<WindowGpu> gpu) : gpu_(std::move(gpu)) {}

  std::expected<FrameSummary, FrameError> render_frame(const FrameRequest& request) override {
    const auto start = Clock::now();
    WGPUSurfaceTexture frame{};
    wgpuSurfaceGetCurrentTexture(gpu_->surface, &frame);
    switch (frame.status) {
      case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal:
      // A suboptimal texture can still be drawn to and presented, so it counts as success.
      case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal:
        break;
      default: {
        // An unsuccessful status may still come with a texture reference, which has to be given
        // back.
        if (frame.texture) wgpuTextureRelease(frame.texture);
        FrameError error;
        error.surface = frame.status == WGPUSurfaceGetCurrentTextureStatus_Timeout    ? SurfaceError::Timeout
                        : frame.status == WGPUSurfaceGetCurrentTextureStatus_Outdated ? SurfaceError::Outdated
                        : frame.status == WGPUSurfaceGetCurrentTextureStatus_Lost     ? SurfaceError::Lost
                                                                                      : SurfaceError::Other;
        error.message = "surface acquire failed (status " + std::to_string(static_cast<int>(frame.status)) + ")";
        return std::unexpected(std::move(error));
      }
    }
    const uint64_t acquire_us = micros_since(start);
    const auto walk_start = Clock::now();

    WGPUTextureView view = wgpuTextureCreateView(frame.texture, nullptr);
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu_->device, nullptr);
    WGPURenderPassColorAttachment color{};
    color.view = view;
    // A 2D view has no depth slice, and the 0 left by the empty initializer would count as one.
    color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    // The pass holds no draw calls: beginning it with this load operation is what fills the
    // texture.
    color.loadOp = WGPULoadOp_Clear;
    color.storeOp = WGPUStoreOp_Store;
    color.clearValue = clear_value(request.background);
    WGPURenderPassDescriptor pass_desc{};
    pass_desc.label = WGPU_STRING_VIEW_INIT;
    pass_desc.colorAttachmentCount = 1;
    pass_desc.colorAttachments = &color;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);

    const uint32_t width = wgpuTextureGetWidth(frame.texture);
    const uint32_t height = wgpuTextureGetHeight(frame.texture);
    WGPUBuffer readback = nullptr;
    // WebGPU wants the rows of a texture-to-buffer copy at multiples of 256 bytes: a width of 100
    // needs 400 bytes and gets 512, while 1280 needs 5120 and keeps it.
    const uint32_t row_bytes = (width * 4 + 255) / 256 * 256;
    // A surface texture can be copied from only if the surface was configured with CopySrc.
    const bool capture = request.capture && (gpu_->surface_config.usage & WGPUTextureUsage_CopySrc);
    if (capture) {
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
      // Recorded after the clear pass in the same encoder, so the copy sees the cleared pixels. It
      // must be submitted before the present, which takes the texture away.
      wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &size);
    }
    const uint64_t walk_us = micros_since(walk_start);
    const auto submit_start = Clock::now();
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    wgpuQueueSubmit(gpu_->queue, 1, &commands);
    wgpuSurfacePresent(gpu_->surface);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
    wgpuTextureViewRelease(view);
    wgpuTextureRelease(frame.texture);
    const uint64_t submit_us = micros_since(submit_start);

    // Mapping waits until the copy has been submitted. The durations are already taken by now, so
    // the wait for the GPU is not part of them.
    if (readback) {
      std::optional<std::string> failure = read_back(readback, width, height, row_bytes);
      wgpuBufferRelease(readback);
      if (failure) last_capture_error_ = *failure;
    } else if (request.capture) {
      last_capture_error_ = "no intermediate texture: enable use_intermediate before end_frame, then call "
                            "grab_last_frame_rgba immediately after end_frame";
      // Drops the frame of an earlier capture, so grab_last_frame_rgba reports the message above
      // instead of old pixels.
      last_frame_.reset();
    }
    FrameSummary summary;
    summary.durations = PaintDurations{acquire_us, walk_us, submit_us};
    return summary;
  }

  void configure_surface(uint32_t width, uint32_t height) override {
    // A zero extent is not valid for a surface; the previous configuration stays in force.
    if (width == 0 || height == 0) return;
    gpu_->surface_config.width = width;
    gpu_->surface_config.height = height;
    wgpuSurfaceConfigure(gpu_->surface, &gpu_->surface_config);
  }

  // Crops the latest captured frame, however many frames without a capture were rendered since.
  // The rectangle is clipped as in crop_rgba, so the image may be smaller than asked for.
  std::expected<RgbaImage, std::string> grab_last_frame_rgba(uint32_t x, uint32_t y, uint32_t width,
                                                            uint32_t height) override {
    if (!last_frame_) {
      return std::unexpected(last_capture_error_.empty() ? std::string("no frame has been captured")
                                                         : last_capture_error_);
    }
    return crop_rgba(*last_frame_, x, y, width, height);
  }

  // The handle stays owned by the renderer's WindowGpu and no reference is added for the caller.
  WGPUAdapter adapter() const override { return gpu_->adapter; }

 private:
  // A surface that is not an sRGB view stores what it is given: the linear colour is encoded as the sRGB value
  // it came from, so an 8-bit colour of the page reaches the screen unchanged.
  WGPUColor clear_value(const zog::draw::PaintColor& c) const {
    const WGPUTextureFormat format = gpu_->surface_config.format;
    const bool srgb_view = format == WGPUTextureFormat_BGRA8UnormSrgb || format == WGPUTextureFormat_RGBA8UnormSrgb;
    // An sRGB format encodes on write, so the linear colour goes in as it is. Without alpha there
    // is nothing to divide by.
    if (srgb_view || !(c.a > 0)) return WGPUColor{c.r, c.g, c.b, c.a};
    auto encode = [&](float premul) {
      // The curve applies to the plain colour, so the alpha is divided out first and multiplied
      // back after. A premultiplied 0.25 at alpha 0.5 is linear 0.5, encodes to about 0.735 and is
      // stored as about 0.368.
      const double linear = std::clamp(premul / c.a, 0.0f, 1.0f);
      const double s = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
      return s * c.a;
    };
    return WGPUColor{encode(c.r), encode(c.g), encode(c.b), c.a};
  }

  // Maps the buffer, blocks until the GPU is done with it and stores the pixels as the last frame.
  // The return value is the failure; none means success.
  std::optional<std::string> read_back(WGPUBuffer buffer, uint32_t width, uint32_t height, uint32_t row_bytes) {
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
    // The callback writes to a local variable, so the function must not return before `done` is
    // set; the loop below sees to that.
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
    // The image is packed without the row padding: at a width of 100, source rows start 512 bytes
    // apart and image rows 400.
    RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    const bool bgra = gpu_->surface_config.format == WGPUTextureFormat_BGRA8Unorm ||
                      gpu_->surface_config.format == WGPUTextureFormat_BGRA8UnormSrgb;
    for (uint32_t row = 0; row < height; ++row) {
      const uint8_t* src = bytes + size_t{row} * row_bytes;
      uint8_t* dst = image.pixels.data() + size_t{row} * width * 4;
      for (uint32_t col = 0; col < width; ++col, src += 4, dst += 4) {
        // Red and blue trade places for a BGRA surface: the bytes 10, 20, 30, 255 become 30, 20,
        // 10, 255.
        dst[0] = bgra ? src[2] : src[0];
        dst[1] = src[1];
        dst[2] = bgra ? src[0] : src[2];
        dst[3] = src[3];
      }
    }
    // `bytes` is invalid from here on, so the copy has to be complete.
    wgpuBufferUnmap(buffer);
    last_frame_ = std::move(image);
    last_capture_error_.clear();
    return std::nullopt;
  }

  std::unique_ptr<WindowGpu> gpu_;
  std::optional<RgbaImage> last_frame_;
  // Why the latest failed capture gave no frame; empty before the first failure and after a
  // successful read-back.
  std::string last_capture_error_;
};

}  // namespace

// Takes over the GPU objects. The surface must already be configured, as bring_up_gpu leaves it,
// because render_frame acquires from it straight away.
std::unique_ptr<FrameRenderer> make_clear_frame_renderer(std::unique_ptr<WindowGpu> gpu) {
  return std::make_unique<ClearFrameRenderer>(std::move(gpu));
}

}  // namespace morva::scene
