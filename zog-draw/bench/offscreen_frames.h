// Frames drawn by a window's renderer into an offscreen 800 x 600 target on the shared headless device (SwiftShader
// where the machine has no GPU driver), each waited for, with the renderer's GPU memory as benchmark counters.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/gpu/renderer.h"

namespace zog::draw::bench {

class OffscreenFrames {
 public:
  static constexpr std::uint32_t kWidth = 800;
  static constexpr std::uint32_t kHeight = 600;

  // Null (and the benchmark skipped) when no device can be created.
  static std::unique_ptr<OffscreenFrames> create(benchmark::State& state) {
    if (std::getenv("VK_ICD_FILENAMES") == nullptr) {
      ::setenv("VK_ICD_FILENAMES", "/usr/lib/chromium/vk_swiftshader_icd.json", 1);
    }
    static auto headless = HeadlessRenderer::create();
    if (!headless) {
      state.SkipWithError(headless.error().message().c_str());
      return nullptr;
    }
    return std::unique_ptr<OffscreenFrames>(new OffscreenFrames((*headless)->context()));
  }

  // One frame of the list, submitted and finished on the GPU; false (and the benchmark skipped) when it fails.
  bool frame(benchmark::State& state, const DrawList& commands) {
    auto drawn = renderer_.render_frame(target_.get(), DisplayList{commands, kWidth, kHeight}, PaintColor{1, 1, 1, 1});
    context_.wait_for_queue();
    if (!drawn) state.SkipWithError(drawn.error().message().c_str());
    return drawn.has_value();
  }

  // The renderer's GPU memory after the last frame and what that frame drew from layers.
  void report(benchmark::State& state) {
    const RendererMemory memory = renderer_.memory();
    state.counters["layer_bytes"] = static_cast<double>(memory.layer_cache);
    state.counters["pool_bytes"] = static_cast<double>(memory.pool);
    state.counters["frame_target_bytes"] = static_cast<double>(memory.frame_targets);
    const FrameRecord& record = renderer_.frame_record();
    state.counters["layers_rendered"] = static_cast<double>(record.layers_rendered);
    state.counters["layer_hits"] = static_cast<double>(record.layers.hits);
    state.counters["layer_commands"] = static_cast<double>(record.layer_commands);
    state.counters["frame_commands"] = static_cast<double>(record.frame_commands);
  }

  [[nodiscard]] Renderer& renderer() { return renderer_; }
  // The target frames are drawn into, for callers that draw through the renderer themselves.
  [[nodiscard]] WGPUTexture target() const { return target_.get(); }
  void wait() const { context_.wait_for_queue(); }

 private:
  explicit OffscreenFrames(const GpuContext& context)
      : context_(context),
        renderer_(context.device(), context.queue(), WGPUTextureFormat_RGBA8Unorm),
        target_(create_texture(context.device(), "bench-surface",
                               {WGPUTextureFormat_RGBA8Unorm, kWidth, kHeight,
                                WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc})) {}

  const GpuContext& context_;
  Renderer renderer_;
  GpuTexture target_;
};

}  // namespace zog::draw::bench
