// An SDL window under X, a WebGPU surface made from its Xlib window, and frames presented into it:
// an X screenshot must show exactly the colour each frame was cleared to.
#include "platform/webgpu/testing/dawn_test_support.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "platform/webgpu/webgpu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

// After GoogleTest: SDL_syswm.h brings in Xlib, whose macros (None, Bool, Status) clash with its names.
#include <SDL.h>
#include <SDL_syswm.h>

namespace platform {
namespace {

using namespace morva::base::testing;      // the X display fixture
using namespace platform::webgpu::testing;  // the WebGPU test helpers

using ::testing::Contains;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// The window, the surface configuration and the screenshot checks all use this size and have to
// agree.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// SDL's video subsystem and one window, shut down in reverse order.
class SdlWindow {
 public:
  SdlWindow() {
    // The driver is chosen during SDL_Init, so the hint must come first; the test needs an X11
    // window for its Xlib surface.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error_ = std::string("SDL_Init: ") + SDL_GetError();
      return;
    }
    initialised_ = true;
    window_ = SDL_CreateWindow("webgpu surface smoke test", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    if (window_ == nullptr) error_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
  }
  // After a failed SDL_Init neither call runs; after a failed window creation only SDL_Quit does.
  ~SdlWindow() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (initialised_) SDL_Quit();
  }
  // A copy would destroy the same window and quit SDL a second time.
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  [[nodiscard]] SDL_Window* get() const { return window_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  bool initialised_ = false;
  SDL_Window* window_ = nullptr;
  std::string error_;
};

// Polls the screen until the whole window shows `expected` (presentation reaches the X server
// asynchronously), or gives up after a few seconds and returns the last screenshot.
std::optional<RgbImage> wait_for_window_colour(unsigned long window, std::array<uint8_t, 3> expected) {
  std::optional<RgbImage> shot;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  do {
    SDL_PumpEvents();
    shot = screenshot_rgb(window);
    // Only the centre pixel is compared here, after a size check that keeps the lookup off an
    // empty image; the caller checks the corners.
    if (shot && shot->width > 0 && shot->pixel(shot->width / 2, shot->height / 2) == expected) return shot;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  // The last screenshot may show a wrong colour or be empty, so the caller's own checks report
  // what was really on screen.
  return shot;
}

TEST(WindowSmokeTest, SurfaceOnSdlXlibWindowPresentsClearColoursSeenByXScreenshot) {
  // Comes first because the SDL window and the surface live on this display; locals are destroyed
  // in reverse order, so it also goes last.
  XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << display.error();
  use_swiftshader_unless_configured();

  SdlWindow window;
  ASSERT_NE(window.get(), nullptr) << window.error();
  SDL_SysWMinfo wm;
  // SDL reads the version field to learn which layout the caller was built with, so it must be
  // filled in before the query.
  SDL_VERSION(&wm.version);
  ASSERT_EQ(SDL_GetWindowWMInfo(window.get(), &wm), SDL_TRUE) << SDL_GetError();
  // wm.info is a union, and its x11 member may be read only when this subsystem is reported.
  ASSERT_EQ(wm.subsystem, SDL_SYSWM_X11);
  int pixel_width = 0, pixel_height = 0;
  SDL_GetWindowSizeInPixels(window.get(), &pixel_width, &pixel_height);
  ASSERT_EQ(pixel_width, kWidth);
  ASSERT_EQ(pixel_height, kHeight);

  Instance instance = create_instance();
  ASSERT_TRUE(instance);
  WGPUSurfaceSourceXlibWindow source{};
  source.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
  source.display = wm.info.x11.display;
  source.window = wm.info.x11.window;
  WGPUSurfaceDescriptor surface_descriptor{};
  // The descriptor only points at `source`, whose sType tells the implementation what the chained
  // struct is; both must live until the surface has been created.
  surface_descriptor.nextInChain = &source.chain;
  surface_descriptor.label = string_view("sdl window");
  Surface surface(wgpuInstanceCreateSurface(instance.get(), &surface_descriptor));
  ASSERT_TRUE(surface);

  // Passing the surface asks for an adapter that can present to it.
  auto adapter = request_adapter(instance.get(), surface.get());
  ASSERT_EQ(adapter.status, WGPURequestAdapterStatus_Success) << adapter.message;
  // The device's callback keeps a pointer to this vector, so it is declared before the device and
  // outlives it.
  std::vector<std::string> errors;
  WGPUDeviceDescriptor device_descriptor{};
  device_descriptor.uncapturedErrorCallbackInfo.callback = [](WGPUDevice const*, WGPUErrorType, WGPUStringView message,
                                                              void* userdata1, void*) {
    static_cast<std::vector<std::string>*>(userdata1)->push_back(to_string(message));
  };
  device_descriptor.uncapturedErrorCallbackInfo.userdata1 = &errors;
  auto device = request_device(instance.get(), adapter.adapter.get(), device_descriptor);
  ASSERT_EQ(device.status, WGPURequestDeviceStatus_Success) << device.message;
  Queue queue(wgpuDeviceGetQueue(device.device.get()));
  // Dawn tears a configured surface's swap chain down through the device, so the surface has to go
  // before the device does, on every way out of this test.
  struct ReleaseSurfaceFirst {
    // A reference, so the destructor empties the test's own handle. `surface` was declared before
    // the device and would otherwise be released after it.
    Surface& surface;
    ~ReleaseSurfaceFirst() {
      wgpuSurfaceUnconfigure(surface.get());
      surface.reset();
    }
  } release_surface_first{surface};

  // Compares how many bytes the library wrote with the size of the struct in the header, which
  // would differ if the two disagreed on its layout.
  SentinelFilled<WGPUSurfaceCapabilities> probe;
  ASSERT_EQ(wgpuSurfaceGetCapabilities(surface.get(), adapter.adapter.get(), &probe.value), WGPUStatus_Success);
  ASSERT_TRUE(probe.filled_exactly()) << "wrote " << probe.written_extent() << " bytes into a "
                                      << sizeof(WGPUSurfaceCapabilities) << "-byte WGPUSurfaceCapabilities";
  const WGPUSurfaceCapabilities& caps = probe.value;
  // These spans point into arrays owned by the capabilities and are dead once the members are
  // freed below, so the alpha mode is picked before that.
  const std::span formats(caps.formats, caps.formatCount);
  const std::span present_modes(caps.presentModes, caps.presentModeCount);
  const std::span alpha_modes(caps.alphaModes, caps.alphaModeCount);
  EXPECT_THAT(formats, Contains(WGPUTextureFormat_BGRA8Unorm));
  EXPECT_THAT(present_modes, Contains(WGPUPresentMode_Fifo));  // every surface supports it
  // Fatal, because front() is called on this span later and is undefined when it is empty.
  ASSERT_FALSE(alpha_modes.empty());
  EXPECT_NE(caps.usages & WGPUTextureUsage_RenderAttachment, 0u);

  WGPUSurfaceConfiguration config{};
  config.device = device.device.get();
  // A plain Unorm format stores a clear value as value x 255; an sRGB format would encode it and
  // give other bytes than the table below expects.
  config.format = WGPUTextureFormat_BGRA8Unorm;
  config.usage = WGPUTextureUsage_RenderAttachment;
  config.width = kWidth;
  config.height = kHeight;
  config.alphaMode = alpha_modes.front();
  config.presentMode = WGPUPresentMode_Fifo;
  wgpuSurfaceConfigure(surface.get(), &config);
  wgpuSurfaceCapabilitiesFreeMembers(caps);

  // Two different colours: the second proves the screen follows our presents.
  struct Frame {
    WGPUColor clear;
    std::array<uint8_t, 3> rgb;
  };
  // Every channel is a multiple of 0.2, which lands on a whole byte: 0.2 x 255 = 51, 0.4 gives
  // 102, 0.6 gives 153 and 0.8 gives 204. The comparison can therefore be exact.
  const Frame frames[] = {{{0.2, 0.4, 0.6, 1.0}, {51, 102, 153}}, {{0.8, 0.2, 0.0, 1.0}, {204, 51, 0}}};
  for (const Frame& frame : frames) {
    // The unary plus turns each uint8_t into an int; without it the stream would print characters.
    SCOPED_TRACE(testing::Message() << "clear colour " << +frame.rgb[0] << "," << +frame.rgb[1] << "," << +frame.rgb[2]);
    WGPUSurfaceTexture current{};
    wgpuSurfaceGetCurrentTexture(surface.get(), &current);
    // A suboptimal surface still hands out a usable texture, so both results count as success.
    ASSERT_TRUE(current.status == WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal ||
                current.status == WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal)
        << "status " << current.status;
    Texture texture(current.texture);
    ASSERT_TRUE(texture);
    EXPECT_EQ(wgpuTextureGetWidth(texture.get()), uint32_t{kWidth});
    EXPECT_EQ(wgpuTextureGetHeight(texture.get()), uint32_t{kHeight});
    EXPECT_EQ(wgpuTextureGetFormat(texture.get()), WGPUTextureFormat_BGRA8Unorm);

    TextureView view(wgpuTextureCreateView(texture.get(), nullptr));
    CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device.device.get(), nullptr));
    // The pass draws nothing: beginning it with a clear colour and ending it is enough to fill the
    // texture. It has to end before the encoder's work is submitted, and the submit has to precede
    // the present.
    RenderPassEncoder pass = begin_pass(encoder.get(), view.get(), frame.clear);
    wgpuRenderPassEncoderEnd(pass.get());
    submit(queue.get(), encoder.get());
    wgpuSurfacePresent(surface.get());

    const auto shot = wait_for_window_colour(wm.info.x11.window, frame.rgb);
    ASSERT_TRUE(shot.has_value()) << "no screenshot of the window";
    ASSERT_EQ(shot->width, kWidth);
    ASSERT_EQ(shot->height, kHeight);
    // With 160 x 120 these are (0,0), (159,0), (0,119), (159,119) and (80,60), so a frame that is
    // shifted or covers part of the window is caught.
    for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1},
                              {kWidth / 2, kHeight / 2}}) {
      EXPECT_EQ(shot->pixel(x, y), frame.rgb) << "at " << x << "," << y;
    }
  }

  // Checked after both frames, so it covers device errors reported anywhere in the test up to
  // here.
  EXPECT_THAT(errors, IsEmpty());
}

}  // namespace
}  // namespace platform
