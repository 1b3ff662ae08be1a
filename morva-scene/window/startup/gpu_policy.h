// The GPU budget policy chosen at start-up, and the adapter report of snapshot runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-gpu-service/governance/policy.h"
#include "platform/webgpu/webgpu.h"

namespace morva::scene {

// MORVA_GPU_DOCUMENT_MEMORY_BUDGET_MIB's text (nothing: unset), trimmed: an unsigned integer from 512 to 1024;
// anything else gives 512.
using gpu::document_memory_budget_mib;

// Reads the variable, prints "[gpu-policy] document memory budget: N MiB" when it is set, and selects the policy
// for the GPU device service (the one in the process slot, or the one brought up later). Returns the per-document
// budget in bytes.
uint64_t select_gpu_policy_from_env();

// The vendor text of a PCI vendor identifier ("amd", "intel", ...; empty for any other).
[[nodiscard]] std::string_view gpu_vendor_text(uint32_t vendor_id);
[[nodiscard]] std::string_view gpu_backend_name(WGPUBackendType backend);
[[nodiscard]] std::string_view gpu_device_type_name(WGPUAdapterType type);

// The line "[snapshot] adapter {json}" without its prefix: the adapter's name, ids, type, backend and driver.
[[nodiscard]] std::string adapter_report_json(WGPUAdapter adapter);

}  // namespace morva::scene
