// Logical devices over a governance alone (no native device), for the pure tests of the service.
#pragma once

#include <memory>

#include "morva-gpu-service/logical_device/logical_device.h"

namespace morva::gpu::testing {

struct FakePage {
  std::shared_ptr<GpuGovernance> governance;
  std::unique_ptr<LogicalDevice> device;

  explicit FakePage(GpuPolicy policy = GpuPolicy::standard(), GpuFeatureSet features = {})
      : governance(GpuGovernance::create(std::move(policy))),
        device(LogicalDevice::create_without_device(governance, features)) {}

  [[nodiscard]] ResourceTable& table() { return device->table(); }
  [[nodiscard]] GpuBudgetCounters in_use() const { return *governance->owner_in_use(device->account().owner); }

  // Charged and inserted like any object of that kind.
  template <typename Kind>
  ResourceHandle insert(Kind object, std::optional<BudgetCounter> counter = std::nullopt, uint64_t bytes = 0) {
    if (!charge_object(*device, counter, bytes)) return {};
    return table().insert(std::move(object), bytes);
  }
};

}  // namespace morva::gpu::testing
