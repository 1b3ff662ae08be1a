// The device service's hot paths: one admission and its release, one typed lookup in the resource table, and one
// capture round trip (three error scopes pushed and popped, read without blocking) on Dawn with SwiftShader.
#include <benchmark/benchmark.h>

#include <memory>

#include "morva-gpu-service/logical_device/logical_device.h"
#include "morva-gpu-service/device_service.h"

namespace morva::gpu {
namespace {

void BM_AdmitAndRelease(benchmark::State& state) {
  auto governance = GpuGovernance::create(GpuPolicy::standard());
  const BudgetAccount account{governance, *governance->register_owner()};
  const GpuBudgetCounters request =
      GpuBudgetCounters{}.with(BudgetCounter::Objects, 1).with(BudgetCounter::Buffers, 1).with(BudgetCounter::GpuMemory, 4096);
  for (auto _ : state) {
    auto lease = governance->admit_page(account, request);
    benchmark::DoNotOptimize(lease);
  }
}
BENCHMARK(BM_AdmitAndRelease);

void BM_TypedLookup(benchmark::State& state) {
  auto governance = GpuGovernance::create(GpuPolicy::standard());
  auto device = LogicalDevice::create_without_device(governance);
  std::vector<ResourceHandle> handles;
  for (int i = 0; i < 1024; ++i) {
    (void)charge_object(*device, BudgetCounter::Buffers, 0);
    handles.push_back(device->table().insert(Buffer{}, 0));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    Buffer* buffer = device->table().get<Buffer>(handles[next]);
    benchmark::DoNotOptimize(buffer);
    next = (next + 1) & 1023;
  }
}
BENCHMARK(BM_TypedLookup);

void BM_CaptureRoundTrip(benchmark::State& state) {
  use_software_vulkan_when_unset();
  static const std::shared_ptr<GpuDeviceService> service = bring_up_gpu_device_service();
  if (!service) {
    state.SkipWithError("no adapter");
    return;
  }
  auto device = LogicalDevice::create(service);
  for (auto _ : state) {
    const CaptureScopes scopes = begin_capture(*device, 1);
    auto errors = end_capture(*device, scopes);
    benchmark::DoNotOptimize(errors);
  }
}
BENCHMARK(BM_CaptureRoundTrip);

}  // namespace
}  // namespace morva::gpu
