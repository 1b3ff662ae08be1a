// The GPU budget policy chosen at start-up, the adapter report of snapshot runs, and the adapter description
// that page WebGPU reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webgpu/webgpu.h"

namespace morva::scene {

inline constexpr uint64_t kDefaultDocumentMemoryBudgetMib = 512;

// MORVA_GPU_DOCUMENT_MEMORY_BUDGET_MIB's text (nothing: unset), trimmed: an unsigned integer from 512 to 1024;
// anything else gives 512.
[[nodiscard]] uint64_t document_memory_budget_mib(const std::optional<std::string_view>& text);

// Reads the variable, prints "[gpu-policy] document memory budget: N MiB" when it is set, and selects the policy.
// Returns the per-document budget in bytes.
uint64_t select_gpu_policy_from_env();
// The budget of the selected policy in bytes; nothing before selection.
[[nodiscard]] std::optional<uint64_t> selected_document_memory_budget();

// The vendor text of a PCI vendor identifier ("amd", "intel", ...; empty for any other).
[[nodiscard]] std::string_view gpu_vendor_text(uint32_t vendor_id);
[[nodiscard]] std::string_view gpu_backend_name(WGPUBackendType backend);
[[nodiscard]] std::string_view gpu_device_type_name(WGPUAdapterType type);

// The line "[snapshot] adapter {json}" without its prefix: the adapter's name, ids, type, backend and driver.
[[nodiscard]] std::string adapter_report_json(WGPUAdapter adapter);

// What page WebGPU reports as the adapter's information.
struct AdapterDescription {
  std::string vendor;
  std::string architecture;
  std::string device;
  std::string description;
  std::vector<std::string> features;  // sorted
};
[[nodiscard]] AdapterDescription describe_adapter(WGPUAdapter adapter);
// Publishes the description process-wide, replacing an earlier one.
void publish_adapter_description(AdapterDescription description);
[[nodiscard]] std::optional<AdapterDescription> published_adapter_description();

}  // namespace morva::scene
