/*
 * Applies the environment's GPU limits at start-up and describes a WebGPU adapter as JSON text.
 * The policy step hands the whole policy to the device service but returns only its GpuMemory
 * limit. The report step reads the adapter's info once and passes its type and backend through the
 * name tables here. Those tables hold no state and answer an unlisted value with a fallback
 * instead of failing.
 */
#include "morva-scene/window/startup/gpu_policy.h"

#include <nlohmann/json.hpp>

#include "morva-base/env.h"
#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-gpu-service/device_service.h"
#include "morva-gpu-service/native.h"

namespace morva::scene {

uint64_t select_gpu_policy_from_env() {
  const gpu::GpuPolicy policy = gpu::gpu_policy_from_env();
  gpu::select_gpu_policy(policy);
  return policy.page_limits[gpu::BudgetCounter::GpuMemory];
}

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

// Null and any unlisted backend both give "Empty", so the text alone cannot tell them apart;
// desktop OpenGL and OpenGL ES likewise share "Gl".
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
  // An adapter with an empty device string is named by its description, so "name" and "driver"
  // then carry the same text.
  a["name"] = gpu::text_of(info.device).empty() ? gpu::text_of(info.description) : gpu::text_of(info.device);
  a["vendor"] = info.vendorID;
  a["device"] = info.deviceID;
  a["device_type"] = std::string(gpu_device_type_name(info.adapterType));
  a["backend"] = std::string(gpu_backend_name(info.backendType));
  a["driver"] = gpu::text_of(info.description);
  a["driver_info"] = gpu::text_of(info.architecture);
  // Releases the strings that wgpuAdapterGetInfo allocated, so every read of info's text has to
  // come before this call.
  wgpuAdapterInfoFreeMembers(info);
  report["adapter"] = std::move(a);
  report["force_fallback_adapter"] = false;
  return base::json::to_text(report);
}

}  // namespace morva::scene
