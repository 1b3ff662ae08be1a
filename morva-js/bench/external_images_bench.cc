// Pictures crossing into and out of WebGPU on the native device (Dawn on SwiftShader): the snapshot of a 1024 × 1024
// WebGPU canvas (its current texture drawn through the colour conversion, read back and encoded as straight 8-bit
// pixels), and the external copy of a 1024 × 1024 image into an rgba8unorm texture (CPU conversion and upload).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/canvas.h"
#include "morva-js/webgpu/state/commands.h"
#include "morva-js/webgpu/state/canvas_snapshot.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/external_images.h"
#include "morva-js/webgpu/state/textures.h"
#include "morva-js/tests/webgpu_page_device.h"
#include "morva-webgpu/page_device.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace morva::js {
namespace {

using base::json::Json;

constexpr std::uint32_t kSide = 1024;

std::shared_ptr<gpu::GpuDeviceService> service_or_skip(benchmark::State& state) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  static const std::shared_ptr<gpu::GpuDeviceService> service = webgpu::bring_up_page_gpu();
  if (!service) state.SkipWithError("no adapter");
  return service;
}

// Until the device has taken every byte written so far.
bool work_done(OpenPage& page) {
  const Json asked = gpu_command(page.host, page.queue, "queue:done", "{}");
  if (asked.value("ok", false) != true) return false;
  return wait_for_completion(page.host, asked.at("request").get<std::uint64_t>()).value("ok", false);
}

void BM_SnapshotOfA1024SquareCanvas(benchmark::State& state) {
  const std::shared_ptr<gpu::GpuDeviceService> service = service_or_skip(state);
  if (!service) return;
  OpenPage page(service);
  const Json source{{"id", "1"}, {"width", kSide}, {"height", kSide}, {"revision", 0}, {"mode", "webgpu"}};
  const Json configuration{{"alphaMode", "premultiplied"}, {"colorSpace", "srgb"}, {"device", page.device},
                           {"format", "rgba8unorm"}, {"usage", 0x12}};
  (void)canvas_context_operation(page.host, "configure", source, configuration);
  const Json texture = canvas_context_operation(page.host, "acquire", source, Json());
  const Json meta{{"queue", page.queue}, {"texture", texture.at("token")}, {"size", {kSide, kSide, 1}},
                  {"bytesPerRow", kSide * 4}};
  (void)write_texture(page.host, meta.dump(), std::vector<std::uint8_t>(std::size_t{kSide} * kSide * 4, 0x80));
  for (auto _ : state) {
    const auto snapshot = snapshot_webgpu_canvas(page.host, source);
    if (!snapshot) {
      state.SkipWithError(snapshot.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(snapshot->pixels);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_SnapshotOfA1024SquareCanvas)->Unit(benchmark::kMillisecond);

void BM_ExternalCopyOfA1024SquareImage(benchmark::State& state) {
  const std::shared_ptr<gpu::GpuDeviceService> service = service_or_skip(state);
  if (!service) return;
  OpenPage page(service);
  const GpuToken texture =
      create_texture(page.host, page.device,
                     Json{{"format", "rgba8unorm"}, {"width", kSide}, {"height", kSide}, {"usage", 0x12}}.dump())
          .at("token")
          .get<GpuToken>();
  const ExternalImagePixels image{
      .color_space = "srgb",
      .pixels = std::make_shared<const std::vector<std::uint8_t>>(std::size_t{kSide} * kSide * 4, 0x80),
      .width = kSide,
      .height = kSide,
      .premultiplied = true};
  const Json request{{"queue", page.queue}, {"texture", texture}, {"size", {kSide, kSide, 1}}};
  for (auto _ : state) {
    const Json answer = copy_external_image(page.host, request, image);
    if (answer.value("ok", false) != true) {
      state.SkipWithError(answer.dump().c_str());
      break;
    }
    // Until the device has taken the bytes: the upload is part of the copy, and its leases come back then.
    if (!work_done(page)) {
      state.SkipWithError("the queue never finished");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_ExternalCopyOfA1024SquareImage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::js
