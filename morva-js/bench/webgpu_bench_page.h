// The page host a WebGPU benchmark runs on: one adapter and one device of the native device (Dawn on SwiftShader
// unless the environment names another adapter), torn down with the host.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/devices.h"
#include "morva-webgpu/page_device.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace morva::js {

struct BenchGpuPage {
  WebGpuHost host;
  GpuToken device = kInvalidGpuToken;
  GpuToken queue = kInvalidGpuToken;

  BenchGpuPage() = default;
  BenchGpuPage(const BenchGpuPage&) = delete;
  BenchGpuPage& operator=(const BenchGpuPage&) = delete;
  ~BenchGpuPage() { teardown_webgpu(host); }
};

// The page, or none (the benchmark skipped with "no adapter") when the machine has no adapter.
[[nodiscard]] inline std::unique_ptr<BenchGpuPage> bench_gpu_page(benchmark::State& state) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  const std::shared_ptr<gpu::GpuDeviceService> service = webgpu::bring_up_page_gpu();
  if (!service) {
    state.SkipWithError("no adapter");
    return nullptr;
  }
  auto page = std::make_unique<BenchGpuPage>();
  page->host.logical_device = gpu::LogicalDevice::create(service);
  page->host.adapter = service->description();
  const GpuToken adapter = static_cast<GpuToken>(*request_adapter(page->host, "{}"));
  const base::json::Json made = request_device(page->host, adapter, "{}");
  page->device = made.at("device").get<GpuToken>();
  page->queue = made.at("queue").get<GpuToken>();
  return page;
}

}  // namespace morva::js
