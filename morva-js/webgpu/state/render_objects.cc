/*
 * Makes query sets and render bundles on the logical device and registers them as render objects
 * the page holds by token. A creation that fails still goes through registration with its error,
 * apart from a bundle format that does not parse. Bundle commands are decoded, checked against the
 * bundle's recording stage and stored, and a failure in any of these steps invalidates the
 * encoder's token. Finishing reuses the same resource handle under a new token and retires the
 * encoder.
 */
#include "morva-js/webgpu/state/render_objects.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "morva-gpu-service/features.h"
#include "morva-gpu-service/logical_device/render_resources.h"
#include "morva-js/webgpu/state/commands.h"
#include "morva-js/webgpu/state/render_commands.h"

namespace morva::js {

using base::json::Json;

namespace {

// The refusal text in make_query_set repeats this number, so the two must change together.
constexpr std::uint64_t kMaxQueryCount = 4096;
constexpr std::uint64_t kBytesPerQuery = 8;

Checked<gpu::ResourceHandle> make_query_set(WebGpuHost& host, GpuToken device, const Json& args,
                                            const std::string& label) {
  const auto refused = [](const char* text) { return std::unexpected(std::string(text)); };
  // A type other than "timestamp" is made as an occlusion set.
  const bool timestamp = arg_member(args, "type") == "timestamp";
  if (timestamp) {
    // The feature is tested twice: here on the page's device, and below in the logical device's
    // own set, once that device is known to exist.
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
  // The limit is tested before the multiplication and the 32-bit casts, so neither can overflow:
  // the largest set takes 4096 * 8 = 32768 bytes.
  if (*count > kMaxQueryCount) return refused("query count exceeds the WebGPU maximum of 4096");
  const std::uint64_t bytes = kBytesPerQuery * *count;
  if (auto charged = gpu::charge_object(logical, std::nullopt, bytes); !charged) {
    return std::unexpected(charged.error().text());
  }
  gpu::NativeQuerySet native;
  // A set of zero queries gets no native object and is stored with a null handle and count 0.
  if (*count > 0) {
    const std::optional<std::string> failed = in_validation_scope(logical, [&] {
      // Without a native device the handle stays null, so the set can still be stored as a record
      // without a native object.
      if (!logical.device()) return;
      const WGPUQuerySetDescriptor descriptor{nullptr, gpu::string_view_of(label),
                                              timestamp ? WGPUQueryType_Timestamp : WGPUQueryType_Occlusion,
                                              static_cast<std::uint32_t>(*count)};
      native = gpu::adopt_native<gpu::NativeQuerySet>(wgpuDeviceCreateQuerySet(logical.device(), &descriptor));
    });
    if (failed) {
      // No table entry will carry these bytes, so the charge has to be given back here.
      logical.table().cancel_charge(bytes);
      return std::unexpected(*failed);
    }
  }
  return gpu::insert_query_set(logical, gpu::QuerySet{std::move(native), static_cast<std::uint32_t>(*count), timestamp},
                               bytes);
}

// The commands a bundle keeps; the others belong to passes only.
bool bundle_accepts(const gpu::RenderCommand& command) {
  namespace rc = gpu::render_command;
  // The list names what is accepted, so a new command type is refused in bundles until it is
  // added.
  return std::holds_alternative<rc::SetPipeline>(command) || std::holds_alternative<rc::SetBindGroup>(command) ||
         std::holds_alternative<rc::SetVertexBuffer>(command) || std::holds_alternative<rc::SetIndexBuffer>(command) ||
         std::holds_alternative<rc::Draw>(command) || std::holds_alternative<rc::DrawIndirect>(command) ||
         std::holds_alternative<rc::PushDebugGroup>(command) || std::holds_alternative<rc::PopDebugGroup>(command) ||
         std::holds_alternative<rc::InsertDebugMarker>(command);
}

Checked<gpu::BundleDescriptor> bundle_descriptor(const Json& args) {
  gpu::BundleDescriptor descriptor;
  descriptor.label = label_member(args);
  const Json& formats = arg_member(args, "colorFormats");
  // create_bundle_encoder compares against this exact text to tell this error from a type error.
  if (!formats.is_array()) return std::unexpected(std::string("colorFormats required"));
  for (const Json& format : formats) {
    // A null format fills its slot as undefined, so later formats keep their index: in [null,
    // "rgba8unorm"] the second stays at 1.
    if (format.is_null()) {
      descriptor.color_formats.push_back(WGPUTextureFormat_Undefined);
      continue;
    }
    const gpu::TextureFormatInfo* parsed =
        format.is_string() ? webgpu::parse_texture_format(format.get<std::string>()) : nullptr;
    if (!parsed) return std::unexpected(std::string("invalid color format"));
    descriptor.color_formats.push_back(parsed->native);
  }
  // Presence of the key decides here, so a null depthStencilFormat is refused and not treated as
  // absent.
  if (args.contains("depthStencilFormat")) {
    const Json& format = args.at("depthStencilFormat");
    const gpu::TextureFormatInfo* parsed =
        format.is_string() ? webgpu::parse_texture_format(format.get<std::string>()) : nullptr;
    if (!parsed) return std::unexpected(std::string("invalid depthStencilFormat"));
    descriptor.depth_stencil_format = parsed->native;
  }
  // Comparing with true accepts a JSON boolean alone; 1 or "true" leaves the flag off.
  descriptor.depth_read_only = arg_member(args, "depthReadOnly") == true;
  descriptor.stencil_read_only = arg_member(args, "stencilReadOnly") == true;
  descriptor.sample_count = static_cast<std::uint32_t>(unsigned_member(args, "sampleCount").value_or(1));
  return descriptor;
}

std::optional<std::string> record_in_bundle(gpu::LogicalDevice& logical, const gpu::ResourceHandle& bundle,
                                            gpu::RenderCommand command) {
  const gpu::RenderBundle* record = logical.table().get<gpu::RenderBundle>(bundle);
  if (!record) return "invalid bundle encoder";
  // The depth is copied out under the state's accessor; a bundle in a stage other than recording
  // yields none.
  const std::optional<std::uint32_t> depth = record->state->with([](const gpu::BundleState& state) {
    const auto* recording = std::get_if<gpu::BundleRecording>(&state.stage);
    return recording ? std::optional<std::uint32_t>(recording->debug_depth) : std::nullopt;
  });
  if (!depth) return "bundle encoder is finished or invalid";
  std::optional<std::string> failed;
  // These tests run before recording, so a command refused by them is not stored, and a pop needs
  // a group opened by an earlier command.
  if (!bundle_accepts(command)) {
    failed = "command is not valid in a render bundle";
  } else if (std::holds_alternative<gpu::render_command::PopDebugGroup>(command) && *depth == 0) {
    failed = "empty bundle debug stack";
  } else if (auto recorded = gpu::record_bundle_command(logical, bundle, std::move(command)); !recorded) {
    failed = recorded.error();
  }
  // A refused command leaves the bundle nothing to finish.
  if (failed) record->state->with([](gpu::BundleState& state) { state.stage = gpu::BundleInvalid{}; });
  return failed;
}

}  // namespace

Json create_bundle_encoder(WebGpuHost& host, GpuToken device, const Json& args) {
  std::string label = label_member(args);
  Checked<gpu::BundleDescriptor> descriptor = bundle_descriptor(args);
  // A missing format list is an ordinary failure that falls through and is registered below; other
  // descriptor errors return at once.
  if (!descriptor && descriptor.error() != "colorFormats required") {
    Json answer = Json::object();
    answer["typeError"] = true;
    answer["error"] = descriptor.error();
    return answer;
  }
  // Holds the descriptor's error or, for a good descriptor, a placeholder that the branches below
  // replace.
  Checked<gpu::ResourceHandle> made = std::unexpected(descriptor ? std::string() : descriptor.error());
  if (descriptor) {
    if (!host.logical_device) {
      made = std::unexpected(std::string("GPU unavailable"));
    } else if (auto inserted = gpu::insert_render_bundle(*host.logical_device, *std::move(descriptor))) {
      made = *inserted;
    } else {
      made = std::unexpected(inserted.error().text());
    }
  }
  return register_render_object(host, device, "bundle-encoder", made, std::move(label));
}

Json bundle_command(WebGpuHost& host, GpuToken token, std::string_view name, const Json& args) {
  const GpuToken device = bundle_encoder_device(host, token).value_or(kInvalidGpuToken);
  // The lambda gathers the refusals so that one place invalidates the token: even a bad argument
  // ends the encoder.
  const std::optional<std::string> error = [&]() -> std::optional<std::string> {
    const Checked<gpu::ResourceHandle> bundle = resolve_render_object(host, token, device, "bundle-encoder");
    if (!bundle) return bundle.error();
    Checked<gpu::RenderCommand> command = decode_render_command(host, device, name, args);
    if (!command) return command.error();
    if (!host.logical_device) return "GPU unavailable";
    return record_in_bundle(*host.logical_device, *bundle, *std::move(command));
  }();
  if (error) {
    invalidate_render_object(host, token);
    return failure_record(*error);
  }
  return Json{{"ok", true}};
}

Json finish_bundle(WebGpuHost& host, GpuToken token, const Json& args) {
  std::string label = label_member(args);
  const GpuToken device = bundle_encoder_device(host, token).value_or(kInvalidGpuToken);
  const Checked<gpu::ResourceHandle> finished = [&]() -> Checked<gpu::ResourceHandle> {
    const Checked<gpu::ResourceHandle> bundle = resolve_render_object(host, token, device, "bundle-encoder");
    if (!bundle) return bundle;
    if (!host.logical_device) return std::unexpected(std::string("GPU unavailable"));
    if (auto done = gpu::finish_render_bundle(*host.logical_device, *bundle, label); !done) {
      return std::unexpected(done.error());
    }
    return bundle;
  }();
  if (finished) {
    // The encoder is finished: its record now belongs to the bundle.
    if (RenderObjectRecord* encoder = resolve_record<RenderObjectRecord>(host, token)) encoder->live = false;
  } else {
    invalidate_render_object(host, token);
  }
  return register_render_object(host, device, "bundle", finished, std::move(label));
}

Json create_query_set(WebGpuHost& host, GpuToken device, const Json& args) {
  std::string label = label_member(args);
  const Checked<gpu::ResourceHandle> made =
      device_alive(host, device) ? make_query_set(host, device, args, label)
                                 : Checked<gpu::ResourceHandle>(std::unexpected(std::string("invalid device")));
  return register_render_object(host, device, "query", made, std::move(label));
}

Json destroy_query_set(WebGpuHost& host, GpuToken token) {
  RenderObjectRecord* set = resolve_record<RenderObjectRecord>(host, token);
  // The order matters: the kind is tested before live is cleared, so a bundle's token is left
  // untouched, and live is cleared before the native tests, so a second call does nothing.
  if (set && set->kind == "query" && std::exchange(set->live, false) && host.logical_device && set->native) {
    gpu::ResourceTable& table = host.logical_device->table();
    // The native set is destroyed while its table entry still exists, since found points into the
    // table that remove changes.
    if (const gpu::QuerySet* found = table.get<gpu::QuerySet>(*set->native); found && found->native) {
      wgpuQuerySetDestroy(gpu::raw(found->native));
    }
    table.remove(*set->native);
  }
  return Json{{"ok", true}};
}

}  // namespace morva::js
