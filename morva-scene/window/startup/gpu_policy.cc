#include "morva-scene/window/startup/gpu_policy.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "morva-base/env.h"
#include "morva-base/json/json.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"

namespace morva::scene {

namespace {

base::Locked<std::optional<uint64_t>>& selected_budget() {
  static base::Locked<std::optional<uint64_t>> budget;
  return budget;
}

base::Locked<std::optional<AdapterDescription>>& adapter_slot() {
  static base::Locked<std::optional<AdapterDescription>> slot;
  return slot;
}

std::string view_text(WGPUStringView view) {
  if (!view.data) return {};
  return view.length == WGPU_STRLEN ? std::string(view.data) : std::string(view.data, view.length);
}

// The WebGPU standard's names of the feature flags this build knows.
std::string_view feature_name(WGPUFeatureName feature) {
  switch (feature) {
    case WGPUFeatureName_DepthClipControl: return "depth-clip-control";
    case WGPUFeatureName_Depth32FloatStencil8: return "depth32float-stencil8";
    case WGPUFeatureName_TimestampQuery: return "timestamp-query";
    case WGPUFeatureName_TextureCompressionBC: return "texture-compression-bc";
    case WGPUFeatureName_TextureCompressionBCSliced3D: return "texture-compression-bc-sliced-3d";
    case WGPUFeatureName_TextureCompressionETC2: return "texture-compression-etc2";
    case WGPUFeatureName_TextureCompressionASTC: return "texture-compression-astc";
    case WGPUFeatureName_TextureCompressionASTCSliced3D: return "texture-compression-astc-sliced-3d";
    case WGPUFeatureName_IndirectFirstInstance: return "indirect-first-instance";
    case WGPUFeatureName_ShaderF16: return "shader-f16";
    case WGPUFeatureName_RG11B10UfloatRenderable: return "rg11b10ufloat-renderable";
    case WGPUFeatureName_BGRA8UnormStorage: return "bgra8unorm-storage";
    case WGPUFeatureName_Float32Filterable: return "float32-filterable";
    case WGPUFeatureName_Float32Blendable: return "float32-blendable";
    case WGPUFeatureName_ClipDistances: return "clip-distances";
    case WGPUFeatureName_DualSourceBlending: return "dual-source-blending";
    case WGPUFeatureName_Subgroups: return "subgroups";
    case WGPUFeatureName_CoreFeaturesAndLimits: return "core-features-and-limits";
    default: return {};
  }
}

}  // namespace

uint64_t document_memory_budget_mib(const std::optional<std::string_view>& text) {
  if (!text) return kDefaultDocumentMemoryBudgetMib;
  std::string_view value = base::trim_ascii(*text);
  if (value.starts_with('+')) value.remove_prefix(1);
  uint64_t parsed = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return kDefaultDocumentMemoryBudgetMib;
  return parsed >= 512 && parsed <= 1024 ? parsed : kDefaultDocumentMemoryBudgetMib;
}

uint64_t select_gpu_policy_from_env() {
  const auto raw = base::env_raw("MORVA_GPU_DOCUMENT_MEMORY_BUDGET_MIB");
  const uint64_t mib = document_memory_budget_mib(raw ? std::optional<std::string_view>(*raw) : std::nullopt);
  if (raw) base::diag("gpu-policy", "document memory budget: " + std::to_string(mib) + " MiB");
  const uint64_t bytes = mib * 1024 * 1024;
  selected_budget().replace(bytes);
  return bytes;
}

std::optional<uint64_t> selected_document_memory_budget() { return selected_budget().get(); }

std::string_view gpu_vendor_text(uint32_t vendor_id) {
  switch (vendor_id) {
    case 0x1002: case 0x1022: return "amd";
    case 0x1010: return "imgtec";
    case 0x8086: return "intel";
    case 0x106B: return "apple";
    case 0x10DE: return "nvidia";
    case 0x13B5: return "arm";
    case 0x5143: return "qualcomm";
    default: return "";
  }
}

std::string_view gpu_backend_name(WGPUBackendType backend) {
  switch (backend) {
    case WGPUBackendType_Null: return "Empty";
    case WGPUBackendType_WebGPU: return "BrowserWebGpu";
    case WGPUBackendType_D3D11: return "Dx11";
    case WGPUBackendType_D3D12: return "Dx12";
    case WGPUBackendType_Metal: return "Metal";
    case WGPUBackendType_Vulkan: return "Vulkan";
    case WGPUBackendType_OpenGL: case WGPUBackendType_OpenGLES: return "Gl";
    default: return "Empty";
  }
}

std::string_view gpu_device_type_name(WGPUAdapterType type) {
  switch (type) {
    case WGPUAdapterType_DiscreteGPU: return "DiscreteGpu";
    case WGPUAdapterType_IntegratedGPU: return "IntegratedGpu";
    case WGPUAdapterType_CPU: return "Cpu";
    default: return "Other";
  }
}

std::string adapter_report_json(WGPUAdapter adapter) {
  WGPUAdapterInfo info{};
  wgpuAdapterGetInfo(adapter, &info);
  base::json::Json report = base::json::Json::object();
  base::json::Json a = base::json::Json::object();
  a["name"] = view_text(info.device).empty() ? view_text(info.description) : view_text(info.device);
  a["vendor"] = info.vendorID;
  a["device"] = info.deviceID;
  a["device_type"] = std::string(gpu_device_type_name(info.adapterType));
  a["backend"] = std::string(gpu_backend_name(info.backendType));
  a["driver"] = view_text(info.description);
  a["driver_info"] = view_text(info.architecture);
  wgpuAdapterInfoFreeMembers(info);
  report["adapter"] = std::move(a);
  report["force_fallback_adapter"] = false;
  return base::json::to_text(report);
}

AdapterDescription describe_adapter(WGPUAdapter adapter) {
  WGPUAdapterInfo info{};
  wgpuAdapterGetInfo(adapter, &info);
  AdapterDescription description;
  description.vendor = std::string(gpu_vendor_text(info.vendorID));
  description.description = view_text(info.device).empty() ? view_text(info.description) : view_text(info.device);
  wgpuAdapterInfoFreeMembers(info);
  WGPUSupportedFeatures features{};
  wgpuAdapterGetFeatures(adapter, &features);
  for (size_t i = 0; i < features.featureCount; ++i) {
    const auto name = feature_name(features.features[i]);
    if (!name.empty()) description.features.emplace_back(name);
  }
  wgpuSupportedFeaturesFreeMembers(features);
  std::sort(description.features.begin(), description.features.end());
  return description;
}

void publish_adapter_description(AdapterDescription description) { adapter_slot().replace(std::move(description)); }

std::optional<AdapterDescription> published_adapter_description() { return adapter_slot().get(); }

}  // namespace morva::scene
