/*
 * Turns a page's compute pipeline request into a registered pipeline record, and resolves the
 * tokens such requests carry. A creation first checks the device and the layout, either of which
 * can end it early; after that it tries to build the native pipeline through nested conditions. A
 * step that fails there just leaves the record without a native handle, and the record is still
 * registered and answered through the creation scope.
 */
#include "morva-js/webgpu/state/pipeline.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace morva::js {

using base::json::Json;

std::optional<std::string> stage_entry_point(const Json& stage) { return text_member(stage, "entryPoint"); }

const ShaderModuleRecord* custody_shader_module(WebGpuHost& host, const Json& stage) {
  const auto found = stage.find("module");
  if (found == stage.end() || !found->is_number_unsigned()) return nullptr;
  return resolve_record<ShaderModuleRecord>(host, found->get<GpuToken>());
}

const PipelineLayoutRecord* custody_pipeline_layout(WebGpuHost& host, const Json& layout) {
  if (!layout.is_number_unsigned()) return nullptr;
  return resolve_record<PipelineLayoutRecord>(host, layout.get<GpuToken>());
}

Json create_compute_pipeline(WebGpuHost& host, GpuToken device_token, std::string_view request_json) {
  const Json request = descriptor_object(request_json);
  CreationScope scope(host, device_token, ScopeForm::Creating);
  if (!resolve_token(host, scope.device())) return scope.finish(Json{{"result", "invalid-device"}});

  const auto stage_member = request.find("compute");
  // A missing or non-object stage becomes an empty object, so the lookups below find nothing
  // instead of failing.
  const Json stage = stage_member != request.end() && stage_member->is_object() ? *stage_member : Json::object();
  const std::optional<std::string> entry_point = stage_entry_point(stage);
  const auto layout_member = request.find("layout");
  // An absent layout counts as "auto". Another value has to resolve to a layout record, so null or
  // some other text is refused below.
  const bool automatic = layout_member == request.end() || (layout_member->is_string() && *layout_member == "auto");
  const PipelineLayoutRecord* layout = automatic ? nullptr : custody_pipeline_layout(host, *layout_member);
  if (!automatic && !layout) return scope.finish(failure_record("invalid or cross-device pipeline layout"));
  const std::string label = label_member(request);

  ComputePipelineRecord record;
  record.device = scope.device();
  const ShaderModuleRecord* module = custody_shader_module(host, stage);
  // The automatic case is tested before the layout is dereferenced, because an automatic layout
  // leaves that pointer null.
  if (host.logical_device && module && module->native && (automatic || layout->native)) {
    gpu::LogicalDevice& logical = *host.logical_device;
    const gpu::ShaderModule* native_module = logical.table().get<gpu::ShaderModule>(*module->native);
    const gpu::PipelineLayout* native_layout =
        automatic ? nullptr : logical.table().get<gpu::PipelineLayout>(*layout->native);
    // The compilation ticket is held while the pipeline is made; its refusal is not the page's error.
    std::optional<gpu::GpuBudgetLease> ticket;
    if (native_module && (automatic || native_layout)) {
      if (auto charged = gpu::charge_shader_compilation(logical, 0)) ticket = *std::move(charged);
    }
    if (ticket && gpu::charge_object(logical, gpu::BudgetCounter::Pipelines, 0)) {
      WGPUComputePipelineDescriptor native{};
      native.label = gpu::string_view_of(label);
      native.layout = native_layout && native_layout->native ? native_layout->native->get() : nullptr;
      native.compute.module = native_module->native ? native_module->native->get() : nullptr;
      // A null pointer with WGPU_STRLEN means that no name was given, which differs from an empty
      // name.
      native.compute.entryPoint = entry_point ? gpu::string_view_of(*entry_point) : WGPUStringView{nullptr, WGPU_STRLEN};
      gpu::NativeComputePipeline made =
          logical.device() ? gpu::adopt_native<gpu::NativeComputePipeline>(
                                 wgpuDeviceCreateComputePipeline(logical.device(), &native))
                           : nullptr;
      // Without a native device nothing could be made, yet an empty pipeline is stored; with a
      // device, a null result stores nothing.
      if (made || !logical.device()) {
        record.native = logical.table().insert(gpu::ComputePipeline{std::move(made)}, 0);
      } else {
        // Gives back the pipeline charge taken above, since no table entry will carry it.
        logical.table().cancel_charge(0);
      }
    }
  }
  return scope.finish(created_answer(register_object(host, label, std::move(record)), label));
}

}  // namespace morva::js
