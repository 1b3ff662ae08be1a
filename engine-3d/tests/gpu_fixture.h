// Test support: one SwiftShader device for a test suite, and canvases rendered on it at 64 x 64 and read back.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine-3d/scene/viewport.h"
#include "morva-scene/paint/canvas3d_pass.h"
#include "platform/webgpu/testing/dawn_test_support.h"
#include "zog-draw/gpu/gpu_context.h"
#include "zog-draw/gpu/readback.h"
#include "zog-draw/gpu/renderer.h"

namespace engine3d::testing {

using Rgba = std::array<std::uint8_t, 4>;

// The window surface format the tests stand for; canvases draw into its sRGB form.
inline constexpr WGPUTextureFormat kSurfaceFormat = WGPUTextureFormat_BGRA8Unorm;
inline constexpr std::uint32_t kSide = 64;

class GpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    auto created = zog::draw::GpuContext::create();
    if (created) {
      context_ = std::make_unique<zog::draw::GpuContext>(std::move(*created));
    } else {
      setup_error_ = created.error().message();
    }
  }
  static void TearDownTestSuite() { context_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(context_) << "no SwiftShader device: " << setup_error_;
    context_->clear_uncaptured_errors();
  }
  void TearDown() override {
    context_->wait_for_queue();
    EXPECT_THAT(context_->uncaptured_errors(), ::testing::IsEmpty());
  }

  static const zog::draw::GpuContext& context() { return *context_; }
  static WGPUDevice device() { return context_->device(); }
  static WGPUQueue queue() { return context_->queue(); }

  static std::unique_ptr<Canvas3dViewport> make_viewport() {
    return std::make_unique<Canvas3dViewport>(device(), queue(), kSurfaceFormat);
  }

  // One frame of the viewport at 64 x 64 CSS pixels, submitted.
  static FrameOutcome render(Canvas3dViewport& viewport, float side = kSide) {
    WGPUCommandEncoderDescriptor descriptor{};
    const zog::draw::GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), &descriptor));
    const FrameOutcome outcome = viewport.render_frame(encoder.get(), side, side, 1.0f);
    const zog::draw::GpuCommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer buffer = commands.get();
    wgpuQueueSubmit(queue(), 1, &buffer);
    return outcome;
  }

  // The frame a 2D renderer on the test device gives the canvas service, at one device pixel per CSS pixel.
  static morva::scene::Canvas3dFrame frame_of(zog::draw::Renderer& renderer) {
    return {renderer.device(), renderer.queue(), &renderer.pass_manager(), kSurfaceFormat, 1.0f};
  }

  static zog::draw::RgbaImage read(WGPUTexture texture) {
    auto image = zog::draw::read_texture_rgba(context(), texture);
    EXPECT_TRUE(image) << (image ? "" : image.error().message());
    return image ? std::move(*image) : zog::draw::RgbaImage{};
  }

  static Rgba pixel(const zog::draw::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
  }
  static Rgba centre(const zog::draw::RgbaImage& image) { return pixel(image, image.width / 2, image.height / 2); }

 private:
  static inline std::unique_ptr<zog::draw::GpuContext> context_;
  static inline std::string setup_error_;
};

// Each channel within `tolerance` of the expected one.
inline ::testing::AssertionResult near_rgba(const Rgba& actual, const Rgba& expected, int tolerance) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(static_cast<int>(actual[i]) - static_cast<int>(expected[i])) > tolerance) {
      return ::testing::AssertionFailure()
             << "(" << +actual[0] << ", " << +actual[1] << ", " << +actual[2] << ", " << +actual[3] << ") is not ("
             << +expected[0] << ", " << +expected[1] << ", " << +expected[2] << ", " << +expected[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace engine3d::testing
