// Command recording on the native device (Dawn on SwiftShader), each action through the command native's text
// arguments and its command scope (the capture's three native error scopes and the action's own): dispatches
// recorded into one compute pass, draws into one render pass, and the doubling of 1,048,576 u32 values from upload
// to read-back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/asynchronous.h"
#include "morva-js/webgpu/state/bind.h"
#include "morva-js/webgpu/state/buffers.h"
#include "morva-js/webgpu/state/commands.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/pipeline.h"
#include "morva-js/webgpu/state/shaders.h"
#include "morva-js/webgpu/state/textures.h"
#include "morva-js/tests/webgpu_page_device.h"
#include "morva-webgpu/page_device.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace morva::js {
namespace {

using base::json::Json;

// The benchmarks drive the GPU through tokens: a device token yields an encoder, the encoder a
// pass, and the pass takes the recorded actions. The two recording benchmarks keep one pass open
// over many iterations, replace it with the clock paused, and never submit it. The doubling
// benchmark goes the whole way in each iteration: upload, record, finish, submit, map and check.
// This shader doubles its buffer in place, which is why that benchmark must upload afresh each
// time.
constexpr const char* kDoubling =
    "@group(0) @binding(0) var<storage, read_write> data: array<u32>;\n"
    "@compute @workgroup_size(64) fn main(@builtin(global_invocation_id) id: vec3<u32>) {\n"
    "  data[id.x] = data[id.x] * 2u;\n}";

// A page host with one device, a doubling pipeline and its layout.
struct Page : OpenPage {
  GpuToken pipeline = kInvalidGpuToken;
  GpuToken layout = kInvalidGpuToken;

  // The base class has already opened the host and device used here. The order is fixed: the
  // pipeline needs the module, and the layout is read back from the pipeline as its group 0, the
  // group the shader declares. A bind group made from this layout therefore matches the pipeline.
  explicit Page(const std::shared_ptr<gpu::GpuDeviceService>& service) : OpenPage(service) {
    const Json module = create_shader_module(host, device, Json{{"code", kDoubling}}.dump());
    pipeline = create_compute_pipeline(host, device, Json{{"compute", {{"module", module.at("token")}}}}.dump())
                   .at("token")
                   .get<GpuToken>();
    layout = command(pipeline, "compute:layout", {{"index", 0}}).at("token").get<GpuToken>();
  }

  // Turns the arguments into text on every call. The timed loops of the two recording benchmarks
  // call gpu_command with text made beforehand, so that this cost stays out of their figures.
  Json command(GpuToken token, std::string_view action, const Json& args = Json::object()) {
    return gpu_command(host, token, action, args.dump());
  }
  // Polls until the request is delivered.
  bool delivered(uint64_t request) { return wait_for_completion(host, request).value("ok", false); }
};

std::shared_ptr<gpu::GpuDeviceService> service_or_skip(benchmark::State& state) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  // Brought up once and shared by the benchmarks here, after the adapter choice above has been
  // made. A failed attempt is kept as well, so each later benchmark skips without trying again.
  static const std::shared_ptr<gpu::GpuDeviceService> service = webgpu::bring_up_page_gpu();
  if (!service) state.SkipWithError("no adapter");
  return service;
}

// 10,000 dispatches into one open pass; the time per iteration is one "compute:dispatchWorkgroups".
void BM_DispatchInAPass(benchmark::State& state) {
  const std::shared_ptr<gpu::GpuDeviceService> service = service_or_skip(state);
  if (!service) return;
  Page page(service);
  const std::string dispatch = Json{{"x", 1}, {"y", 1}, {"z", 1}}.dump();
  constexpr int kDispatchesPerPass = 10'000;
  // Starting at the full count makes the first iteration open a pass. With 30,000 iterations,
  // passes are opened at iterations 0, 10,000 and 20,000.
  int recorded = kDispatchesPerPass;
  GpuToken encoder = kInvalidGpuToken;
  GpuToken pass = kInvalidGpuToken;
  for (auto _ : state) {
    if (recorded == kDispatchesPerPass) {
      state.PauseTiming();
      // On the first round there is no earlier pass to end or forget.
      if (pass != kInvalidGpuToken) {
        (void)page.command(pass, "compute:end");
        (void)forget_object(page.host, pass);
        (void)forget_object(page.host, encoder);
      }
      encoder = page.command(page.device, "create").at("token").get<GpuToken>();
      pass = page.command(encoder, "compute:begin").at("token").get<GpuToken>();
      (void)page.command(pass, "compute:setPipeline", {{"pipeline", page.pipeline}});
      recorded = 0;
      state.ResumeTiming();
    }
    const Json answer = gpu_command(page.host, pass, "compute:dispatchWorkgroups", dispatch);
    if (answer.value("ok", false) != true) {
      state.SkipWithError(answer.dump().c_str());
      break;
    }
    ++recorded;
  }
}
BENCHMARK(BM_DispatchInAPass)->Unit(benchmark::kMicrosecond)->Iterations(30'000);

// 10,000 draws into one open render pass with a pipeline set; the time per iteration is one "draw:draw".
void BM_DrawInAPass(benchmark::State& state) {
  const std::shared_ptr<gpu::GpuDeviceService> service = service_or_skip(state);
  if (!service) return;
  Page page(service);
  // The positions come from the vertex index alone, so no vertex buffer is needed: indices 0, 1
  // and 2 give (0, 0), (1, 0) and (0, 1), one triangle.
  const Json module = create_shader_module(
      page.host, page.device,
      Json{{"code",
            "@vertex fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {\n"
            "  return vec4f(f32(i % 2u), f32(i / 2u), 0.0, 1.0);\n}\n"
            "@fragment fn fs() -> @location(0) vec4f { return vec4f(1.0); }"}}
          .dump());
  const GpuToken pipeline =
      create_render_pipeline(page.host, page.device,
                             Json{{"vertex", {{"module", module.at("token")}}},
                                  {"fragment", {{"module", module.at("token")}, {"targets", {{{"format", "rgba8unorm"}}}}}}}
                                 .dump())
          .at("token")
          .get<GpuToken>();
  // The format has to equal the pipeline's colour target, or the pipeline could not be used in
  // this pass.
  const GpuToken texture =
      create_texture(page.host, page.device, R"({"format":"rgba8unorm","width":64,"height":64,"usage":16})")
          .at("token")
          .get<GpuToken>();
  const GpuToken view = create_texture_view(page.host, texture, "{}").at("token").get<GpuToken>();
  // The outer braces make an array with one entry, a single colour attachment.
  const Json colors = {{{"view", view}, {"loadOp", "clear"}, {"storeOp", "store"}, {"clearValue", {0, 0, 0, 1}}}};
  const std::string draw = Json{{"count", 3}, {"instances", 1}, {"first", 0}, {"firstInstance", 0}}.dump();
  constexpr int kDrawsPerPass = 10'000;
  // Full from the start, as in the dispatch benchmark, so the first iteration opens the first
  // pass.
  int recorded = kDrawsPerPass;
  GpuToken encoder = kInvalidGpuToken;
  GpuToken pass = kInvalidGpuToken;
  for (auto _ : state) {
    if (recorded == kDrawsPerPass) {
      state.PauseTiming();
      if (pass != kInvalidGpuToken) {
        (void)page.command(pass, "endRenderPass");
        (void)forget_object(page.host, pass);
        (void)forget_object(page.host, encoder);
      }
      encoder = page.command(page.device, "create").at("token").get<GpuToken>();
      pass = page.command(encoder, "beginRenderPass", {{"colors", colors}}).at("token").get<GpuToken>();
      (void)page.command(pass, "draw:setPipeline", {{"pipeline", pipeline}});
      recorded = 0;
      state.ResumeTiming();
    }
    const Json answer = gpu_command(page.host, pass, "draw:draw", draw);
    if (answer.value("ok", false) != true) {
      state.SkipWithError(answer.dump().c_str());
      break;
    }
    ++recorded;
  }
}
BENCHMARK(BM_DrawInAPass)->Unit(benchmark::kMicrosecond)->Iterations(30'000);

// 1,048,576 u32 values written, doubled by 16,384 workgroups, copied to a readable buffer and read back.
void BM_DoubleAMillionValues(benchmark::State& state) {
  const std::shared_ptr<gpu::GpuDeviceService> service = service_or_skip(state);
  if (!service) return;
  Page page(service);
  // Must stay a multiple of the shader's workgroup size of 64. The dispatch below uses kValues /
  // 64 = 16,384 groups, which cover indices 0 to 1,048,575 exactly; a remainder would be dropped
  // and the last values left undoubled.
  constexpr uint64_t kValues = 1'048'576;
  constexpr uint64_t kBytes = kValues * 4;
  const auto buffer = [&](uint32_t usage) {
    return create_buffer(page.host, page.device, Json{{"size", kBytes}, {"usage", usage}}.dump())
        .at("token")
        .get<GpuToken>();
  };
  // The usages differ because this buffer is written, bound to the shader and copied from, while
  // the next one is copied into and mapped.
  const GpuToken storage = buffer(0x80 | 0x4 | 0x8);
  const GpuToken readable = buffer(0x1 | 0x8);
  // Made once, since every iteration works on the same storage buffer.
  const GpuToken group =
      create_bind_group(page.host, page.device,
                        Json{{"layout", page.layout}, {"entries", {{{"binding", 0}, {"kind", "buffer"}, {"token", storage}}}}}
                            .dump())
          .at("token")
          .get<GpuToken>();
  std::vector<uint8_t> values(kBytes);
  for (uint32_t i = 0; i < kValues; ++i) std::memcpy(values.data() + 4 * i, &i, 4);
  // The upload opens each iteration because the shader overwrites its input. Without it, the value
  // 3 would be 6 after the first iteration and 12 after the second, and the check would fail.
  for (auto _ : state) {
    (void)write_buffer(page.host, storage, 0, static_cast<double>(kBytes), values, page.queue);
    const GpuToken encoder = page.command(page.device, "create").at("token").get<GpuToken>();
    const GpuToken pass = page.command(encoder, "compute:begin").at("token").get<GpuToken>();
    (void)page.command(pass, "compute:setPipeline", {{"pipeline", page.pipeline}});
    (void)page.command(pass, "compute:setBindGroup", {{"index", 0}, {"group", group}, {"offsets", Json::array()}});
    (void)page.command(pass, "compute:dispatchWorkgroups", {{"x", kValues / 64}, {"y", 1}, {"z", 1}});
    (void)page.command(pass, "compute:end");
    (void)page.command(encoder, "copyBufferToBuffer",
                       {{"source", storage}, {"sourceOffset", 0}, {"destination", readable}, {"destinationOffset", 0}});
    // Comes after the pass has ended and the copy is recorded, as the encoder takes no more
    // commands once finished. Nothing runs on the device until the submit.
    const Json finished = page.command(encoder, "finish");
    const Json submitted = page.command(page.queue, "queue:submit", {{"buffers", {finished.at("token")}}});
    // Asked for after the submit, so the mapping completes only once the copy into this buffer is
    // done. Waiting for it is thus the wait for the whole computation.
    const Json map = map_buffer_async(page.host, readable, 1, 0, static_cast<double>(kBytes));
    if (submitted.value("ok", false) != true || !page.delivered(map.at("request").get<uint64_t>())) {
      state.SkipWithError(submitted.dump().c_str());
      break;
    }
    const std::optional<std::vector<uint8_t>> read = mapped_range(page.host, readable, 0, static_cast<double>(kBytes));
    // Zero stands for a range that could not be read, and it fails the check below, which expects
    // 2 * 1,048,575 = 2,097,150 in the final slot.
    uint32_t last = 0;
    if (read) std::memcpy(&last, read->data() + kBytes - 4, 4);
    if (last != 2 * (kValues - 1)) {
      state.SkipWithError("the values were not doubled");
      break;
    }
    (void)unmap_buffer(page.host, readable);
    // These three are made anew in each iteration and would pile up in the host. The buffers and
    // the bind group stay, and the readable one is already unmapped so that the next copy can
    // write to it.
    for (const GpuToken token : {pass, encoder, finished.at("token").get<GpuToken>()}) (void)forget_object(page.host, token);
  }
  // Counts the 4 MiB of values once per iteration, though they are uploaded, copied and read back.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_DoubleAMillionValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::js
