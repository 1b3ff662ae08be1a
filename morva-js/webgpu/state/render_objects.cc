#include "morva-js/webgpu/state/render_objects.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-gpu-service/features.h"
#include "morva-js/webgpu/state/commands.h"

namespace morva::js {

using base::json::Json;

namespace {

constexpr std::uint64_t kMaxQueryCount = 4096;
constexpr std::uint64_t kBytesPerQuery = 8;

Checked<gpu::ResourceHandle> make_query_set(WebGpuHost& host, GpuToken device, const Json& args,
                                            const std::string& label) {
  const auto refused = [](const char* text) { return std::unexpected(std::string(text)); };
  const bool timestamp = arg_member(args, "type") == "timestamp";
  if (timestamp) {
    const std::vector<std::string>* features = device_features(host, device);
    if (!features || std::find(features->begin(), features->end(), "timestamp-query") == features->end()) {
      return refused("timestamp-query was not enabled");
    }
  }
  if (!host.logical_device) return refused("GPU unavailable");
  gpu::LogicalDevice& logical = *host.logical_device;
  const std::optional<std::uint64_t> count = json_unsigned(arg_member(args, "count"));
  if (!count) return refused("invalid query count");
  if (timestamp && !logical.features().contains(gpu::GpuFeature::TimestampQuery)) {
    return refused("timestamp-query was not enabled on the native device");
  }
  if (*count > kMaxQueryCount) return refused("query count exceeds the WebGPU maximum of 4096");
  const std::uint64_t bytes = kBytesPerQuery * *count;
  if (auto charged = gpu::charge_object(logical, std::nullopt, bytes); !charged) {
    return std::unexpected(charged.error().text());
  }
  gpu::NativeQuerySet native;
  if (*count > 0) {
    const std::optional<std::string> failed = in_validation_scope(logical, [&] {
      if (!logical.device()) return;
      const WGPUQuerySetDescriptor descriptor{nullptr, gpu::string_view_of(label),
                                              timestamp ? WGPUQueryType_Timestamp : WGPUQueryType_Occlusion,
                                              static_cast<std::uint32_t>(*count)};
      native = gpu::adopt_native<gpu::NativeQuerySet>(wgpuDeviceCreateQuerySet(logical.device(), &descriptor));
    });
    if (failed) {
      logical.table().cancel_charge(bytes);
      return std::unexpected(*failed);
    }
  }
  return gpu::insert_query_set(logical, gpu::QuerySet{std::move(native), static_cast<std::uint32_t>(*count), timestamp},
                               bytes);
}

}  // namespace

Json create_query_set(WebGpuHost& host, GpuToken device, const Json& args) {
  std::string label = label_member(args);
  const Checked<gpu::ResourceHandle> made =
      device_alive(host, device) ? make_query_set(host, device, args, label)
                                 : Checked<gpu::ResourceHandle>(std::unexpected(std::string("invalid device")));
  return register_render_object(host, device, "query", made, std::move(label));
}

Json destroy_query_set(WebGpuHost& host, GpuToken token) {
  RenderObjectRecord* set = resolve_record<RenderObjectRecord>(host, token);
  if (set && set->kind == "query" && std::exchange(set->live, false) && host.logical_device && set->native) {
    gpu::ResourceTable& table = host.logical_device->table();
    if (const gpu::QuerySet* found = table.get<gpu::QuerySet>(*set->native); found && found->native) {
      wgpuQuerySetDestroy(gpu::raw(found->native));
    }
    table.remove(*set->native);
  }
  return Json{{"ok", true}};
}

}  // namespace morva::js
