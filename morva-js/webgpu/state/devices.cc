/*
 * Grants the page an adapter token, turns it into a page device with a queue, and takes both down
 * again. A device request checks features and limits against host.adapter first and changes
 * custody once nothing is refused. host.owner_map then ties each new token to its device, and
 * destroy_device walks that map to find what to release. Teardown destroys the devices before it
 * empties the shared tables, because destruction still looks tokens up in them. Refused features
 * and limits travel as values to one place that builds the page's answer and, under the Babylon
 * profile, a diagnostic.
 */
#include "morva-js/webgpu/state/devices.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/buffers.h"
#include "morva-js/webgpu/state/canvas_composition.h"
#include "morva-js/webgpu/state/commands.h"

namespace morva::js {

using base::json::Json;

namespace {

// 2^64 is exact as a double, while the largest uint64_t is not and would round up to this value,
// so the range check compares against the power itself.
constexpr double kTwoTo64 = 18446744073709551616.0;

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Why a request failed: the error's name ("TypeError", "OperationError") and its message.
struct Refusal {
  std::string name;
  std::string message;
  // How the Babylon profile reports it.
  std::string_view diagnostic;
  // Details for the diagnostic alone; the page's answer is built from name and message.
  Json extra;
};

// Appends the granted names to `granted` as it goes, so after a refusal the list may be partly
// filled; the caller then drops the whole device record.
std::optional<Refusal> grant_features(const gpu::AdapterDescription& adapter, const std::vector<std::string>& names,
                                      std::vector<std::string>& granted) {
  for (const std::string& name : names) {
    const std::optional<gpu::GpuFeatureSet> bits = webgpu::webgpu_feature_bits(name);
    // One name may stand for several feature bits, and the adapter must have all of them: asking
    // for bits 0b110 from an adapter with 0b010 leaves 0b010, which differs, and is refused.
    if (!bits || (bits->bits & adapter.features.bits) != bits->bits) {
      return Refusal{"TypeError", "feature " + in_quotes(name) + " is not supported by this adapter",
                     "unsupported-required-feature", Json{{"requested_feature", name}}};
    }
    // The grant is written from the bits, not from the requested text, so a name covering two
    // features yields both of their own names.
    for (std::size_t i = 0; i < gpu::kGpuFeatureCount; ++i) {
      const auto feature = static_cast<gpu::GpuFeature>(i);
      if (bits->contains(feature)) granted.emplace_back(webgpu::webgpu_feature_name(feature));
    }
  }
  return std::nullopt;
}

// Raises or lowers one entry of `granted`, which must already hold the defaults. The entry is
// written before the fit is known, so after a refusal the array must not be used.
std::optional<Refusal> grant_limit(const gpu::AdapterDescription& adapter, std::string_view key, double value,
                                   webgpu::LimitsArray& granted) {
  const auto rows = webgpu::webgpu_limit_rows();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const webgpu::LimitRow& r) { return r.name == key; });
  const Json named{{"requested_limit", key}};
  if (row == rows.end()) {
    return Refusal{"OperationError", in_quotes(key) + " is not a supported limit", "unsupported-required-limit", named};
  }
  // The negated comparison also catches NaN, the upper bound catches infinity, and the truncation
  // test catches fractions such as 4.5.
  if (!(value >= 0) || value > kTwoTo64 || std::trunc(value) != value) {
    return Refusal{"OperationError",
                   "limit " + in_quotes(key) + " value " + shortest_decimal(value) + " is not a valid limit value",
                   "unsupported-required-limit", named};
  }
  // Exactly 2^64 passes the check above but does not fit in uint64_t, where the cast would be
  // undefined, so it saturates to the largest value.
  const uint64_t requested = value >= kTwoTo64 ? ~uint64_t{0} : static_cast<uint64_t>(value);
  // The row's position in the table is also the limit's index in both limit arrays.
  const auto index = static_cast<std::size_t>(row - rows.begin());
  const uint64_t supported = adapter.limits[index];
  bool fits = false;
  // For alignments smaller is better. With a default of 256 and adapter support of 64, a request
  // for 128 fits and grants 128, a request for 512 fits but grants 256, and 32 or 96 is refused.
  if (row->direction == webgpu::LimitDirection::Alignment) {
    fits = requested != 0 && (requested & (requested - 1)) == 0 && requested >= supported;
    granted[index] = std::min(requested, row->default_value);
  } else {
    fits = requested <= supported;
    // A request below the default never lowers the grant: 4096 against a default of 8192 grants
    // 8192.
    granted[index] = std::max(requested, row->default_value);
  }
  if (!fits) {
    return Refusal{"OperationError",
                   "limit " + in_quotes(key) + " requested " + std::to_string(requested) + " but adapter supports " +
                       std::to_string(supported),
                   "unsupported-required-limit",
                   Json{{"requested_limit", key}, {"requested_value", requested}, {"supported_value", supported}}};
  }
  return std::nullopt;
}

}  // namespace

// Fixed notation avoids exponents, so large values get long: the largest double has 309 digits
// before the point, which the 400-byte buffer holds.
std::string shortest_decimal(double value) {
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "NaN";
  return std::string(buffer, end);
}

base::Result<double> request_adapter(WebGpuHost& host, std::string_view options_json) {
  const Json options = parse_json_argument(options_json, Json::object());
  if (options.is_object()) {
    // An invalid preference fails before the connect hook runs, so a bad call leaves the hook in
    // place for the next one.
    if (const auto preference = options.find("powerPreference");
        preference != options.end() && preference->is_string() && !preference->get_ref<const std::string&>().empty()) {
      const std::string& text = preference->get_ref<const std::string&>();
      if (text != "low-power" && text != "high-performance") {
        return base::fail("invalid value " + in_quotes(text) + " for enum GPUPowerPreference");
      }
    }
  }
  bool force_fallback = false;
  if (options.is_object()) {
    if (const auto fallback = options.find("forceFallbackAdapter"); fallback != options.end() && fallback->is_boolean()) {
      force_fallback = fallback->get<bool>();
    }
  }
  // The hook is taken out of the host before it is called, so it runs once and a nested request
  // cannot start it again. It must come before the host.adapter tests below, which see what it set
  // up.
  if (host.connect) std::exchange(host.connect, nullptr)(host);
  // The Babylon profile is stricter: it turns down a forced fallback outright, a fallback adapter,
  // and a backend that is not the required one. The first matching reason is the one reported, and
  // the page sees the same −1 for each.
  if (host.babylon) {
    BabylonDiagnostics& record = *host.babylon;
    const bool fallback = record.adapter_fallback || (host.adapter && host.adapter->is_fallback);
    std::optional<std::string_view> refusal;
    bool reported_fallback = fallback;
    if (!host.adapter) {
      refusal = force_fallback ? "fallback-adapter-requested" : "adapter-unavailable";
    } else if (force_fallback) {
      refusal = "fallback-adapter-requested";
    } else if (fallback) {
      refusal = "fallback-or-wrong-backend-selected";
    } else if (record.required_backend == kNoGpuBackend || record.required_backend != record.actual_backend) {
      refusal = "fallback-or-wrong-backend-selected";
      reported_fallback = false;
    }
    if (refusal) {
      (void)babylon_runtime_diagnostics(record, *refusal, Json{{"adapter_fallback", reported_fallback}});
      return -1.0;
    }
  } else {
    if (!host.adapter) return -1.0;
    // Outside the profile a forced fallback can be met, but only when the one adapter is itself a
    // fallback.
    if (force_fallback && !host.adapter->is_fallback) return -1.0;
  }
  return static_cast<double>(register_object(host, "", AdapterRecord{}));
}

Json adapter_info_json(const WebGpuHost& host) {
  Json info = Json::object();
  if (!host.adapter) return info;
  info["vendor"] = host.adapter->vendor;
  info["architecture"] = host.adapter->architecture;
  info["device"] = host.adapter->device;
  info["description"] = host.adapter->description;
  info["isFallbackAdapter"] = host.adapter->is_fallback;
  // The subgroup sizes are constants here, not read from the adapter description.
  info["subgroupMinSize"] = 4;
  info["subgroupMaxSize"] = 128;
  return info;
}

Json adapter_features_json(const WebGpuHost& host) {
  Json names = Json::array();
  if (host.adapter) {
    for (const std::string& name : host.adapter->feature_names) names.push_back(name);
  }
  return names;
}

Json limits_to_json(const webgpu::LimitsArray& limits) {
  Json object = Json::object();
  const auto rows = webgpu::webgpu_limit_rows();
  // Rows and limits run in parallel by index, so the array must follow the table's order.
  for (std::size_t i = 0; i < rows.size(); ++i) object[std::string(rows[i].name)] = limits[i];
  return object;
}

Json adapter_limits_json(const WebGpuHost& host) {
  return host.adapter ? limits_to_json(host.adapter->limits) : Json::object();
}

bool adapter_is_fallback(const WebGpuHost& host) { return host.adapter && host.adapter->is_fallback; }

// Works in two phases: everything up to the last refusal reads the descriptor and fills local
// values, and what follows changes the host. Keep new checks in the first phase, or a refused
// request would use up the adapter.
Json request_device(WebGpuHost& host, GpuToken adapter_token, std::string_view descriptor_json) {
  const Json descriptor = parse_json_argument(descriptor_json, Json::object());
  AdapterRecord* adapter = resolve_record<AdapterRecord>(host, adapter_token);
  if (!adapter || !host.adapter) return failure_record("adapter is invalid");
  if (adapter->consumed) return failure_record("adapter has already been used to create a device");

  // Answers refusals that carry an error name; the two invalid-adapter failures above go out
  // without one and without a diagnostic.
  const auto refuse = [&host](const Refusal& refusal) {
    if (host.babylon) (void)babylon_runtime_diagnostics(*host.babylon, refusal.diagnostic, refusal.extra);
    Json record = Json::object();
    record["ok"] = false;
    record["name"] = refusal.name;
    record["error"] = refusal.message;
    return record;
  };

  std::vector<std::string> requested_features;
  std::vector<std::pair<std::string, double>> requested_limits;
  std::string label;
  if (descriptor.is_object()) {
    if (const auto features = descriptor.find("requiredFeatures"); features != descriptor.end() && features->is_array()) {
      for (const Json& name : *features) {
        // Entries that are not text are skipped, whereas a limit that is not a number refuses the
        // request. As that happens while reading, it wins over an unsupported feature.
        if (name.is_string()) requested_features.push_back(name.get<std::string>());
      }
    }
    if (const auto limits = descriptor.find("requiredLimits"); limits != descriptor.end() && limits->is_object()) {
      for (const auto& [key, value] : limits->items()) {
        if (!value.is_number()) {
          return refuse({"OperationError", "limit " + key + " must have a finite numeric value",
                         "unsupported-required-limit", Json{{"requested_limit", key}, {"requested_value", value}}});
        }
        requested_limits.emplace_back(key, value.get<double>());
      }
    }
    if (const auto text = descriptor.find("label"); text != descriptor.end() && text->is_string()) {
      label = text->get<std::string>();
    }
  }

  DeviceRecord device;
  if (auto refusal = grant_features(*host.adapter, requested_features, device.features)) return refuse(*refusal);
  const auto rows = webgpu::webgpu_limit_rows();
  // Defaults go in first because grant_limit touches just the requested entry; limits nobody asked
  // for keep these values.
  for (std::size_t i = 0; i < rows.size(); ++i) device.limits[i] = rows[i].default_value;
  for (const auto& [key, value] : requested_limits) {
    if (auto refusal = grant_limit(*host.adapter, key, value, device.limits)) return refuse(*refusal);
  }

  // Last use of the adapter pointer, ahead of the insertions into the same object table.
  adapter->consumed = true;
  // Both JSON copies are taken before the record is moved into the table.
  Json features = Json::array();
  for (const std::string& name : device.features) features.push_back(name);
  Json limits = limits_to_json(device.limits);
  const webgpu::Handle device_handle = host.objects.insert(label, std::move(device));
  // The device's token has to exist before the queue does, since the queue record stores it.
  const GpuToken device_token = issue_token(host, device_handle);
  const std::optional<webgpu::Handle> queue_handle = host.objects.link(
      device_handle, 0, [&](webgpu::HandleTable& table) { return table.insert("", QueueRecord{device_token}); });
  const GpuToken queue_token = issue_token(host, *queue_handle);
  // A device owns itself in this map; destroy_device skips that entry when it releases the rest.
  host.owner_map[device_token] = device_token;
  host.owner_map[queue_token] = device_token;

  Json record = Json::object();
  record["ok"] = true;
  record["device"] = device_token;
  record["queue"] = queue_token;
  record["features"] = std::move(features);
  record["limits"] = std::move(limits);
  record["label"] = label;
  return record;
}

bool destroy_device(WebGpuHost& host, GpuToken device) {
  // Every canvas may show another picture now; the device's own canvases keep the frame they show.
  notify_all_canvases(host);
  retain_canvas_frames(host, device);
  // Tokens are collected first so that host.pending is not being iterated while unmap_buffer works
  // on the host.
  std::vector<GpuToken> mapped_buffers;
  for (const PendingGpuRequest& request : host.pending) {
    if (request.kind == PendingGpuRequest::Kind::BufferMap && request.device == device && !request.cancelled) {
      mapped_buffers.push_back(request.target);
    }
  }
  for (const GpuToken buffer : mapped_buffers) (void)unmap_buffer(host, buffer);
  if (gpu::LogicalDevice* logical = host.logical_device.get()) {
    gpu::ResourceTable& table = logical->table();
    std::vector<gpu::ResourceHandle> slots = table.owner_slots(device);
    // Native objects go in the table's destroy order; the stable sort keeps the owner's slot order
    // between objects that order leaves equal.
    std::stable_sort(slots.begin(), slots.end(),
                     [&](const gpu::ResourceHandle& a, const gpu::ResourceHandle& b) { return table.destroy_order(a, b); });
    (void)table.take_created_in_capture();
    for (const gpu::ResourceHandle& slot : slots) table.remove(slot);
  }
  for (const auto& [token, owner] : host.owner_map) {
    // The device's own entry is left out, so its token still resolves below and a second call can
    // find the record and answer false.
    if (owner != device || token == device) continue;
    const auto handle = host.token_map.find(token);
    if (handle != host.token_map.end()) {
      // The buffer record outlives its native object, so the stale handle is cleared; a later
      // forget_object then has none to pass on.
      if (BufferRecord* buffer = host.objects.get<BufferRecord>(handle->second)) buffer->native.reset();
    }
    if (handle != host.token_map.end() && host.objects.get<QueueRecord>(handle->second) != nullptr) continue;
    host.released.insert(token);
  }
  const std::optional<webgpu::Handle> handle = resolve_token(host, device);
  DeviceRecord* record = handle ? host.objects.get<DeviceRecord>(*handle) : nullptr;
  if (!record) return false;
  // Reports the old state while clearing it: the first call answers true, a repeated one false.
  return std::exchange(record->alive, false);
}

void teardown_webgpu(WebGpuHost& host) {
  std::vector<GpuToken> devices;
  for (const auto& [token, handle] : host.token_map) {
    if (host.objects.get<DeviceRecord>(handle) != nullptr) devices.push_back(token);
  }
  // Ascending token order makes teardown independent of how the token map iterates.
  std::sort(devices.begin(), devices.end());
  for (const GpuToken device : devices) (void)destroy_device(host, device);
  host.pending.clear();
  host.queued_records.clear();
  // A canvas's texture token names nothing once the table is emptied.
  host.canvases.clear();
  // The logical device's destructor drops its objects and gives the page's budget owner up.
  host.logical_device.reset();
  host.objects.clear();
  host.token_map.clear();
  host.owner_map.clear();
  host.released.clear();
  host.adapter.reset();
  // Without a hook and an adapter, a later request_adapter answers −1 until the host is given one
  // again.
  host.connect = nullptr;
}

bool set_label(WebGpuHost& host, GpuToken token, std::string label) {
  const std::optional<webgpu::Handle> handle = resolve_token(host, token);
  return handle && host.objects.set_label(*handle, std::move(label));
}

bool release_view(WebGpuHost& host, GpuToken token) {
  const TextureViewRecord* view = resolve_record<TextureViewRecord>(host, token);
  if (!view) return false;
  // Copied out first, because the record is not to be read once its token is forgotten.
  const std::optional<gpu::ResourceHandle> native = view->native;
  (void)forget_token(host, token);
  if (native && host.logical_device) host.logical_device->table().remove(*native);
  return true;
}

bool forget_object(WebGpuHost& host, GpuToken token) {
  // Looks in the token map directly, so tokens that destroy_device marked released, which no
  // longer resolve, can still be forgotten.
  const auto found = host.token_map.find(token);
  if (found == host.token_map.end()) return false;
  const webgpu::Handle handle = found->second;
  if (host.objects.get<DeviceRecord>(handle) != nullptr || host.objects.get<QueueRecord>(handle) != nullptr) {
    return false;
  }
  // A handle names one kind of record, so at most one of these lookups matches. They must run
  // before erase_custody, after which the records cannot be asked for their native handles.
  std::optional<gpu::ResourceHandle> native;
  if (const BufferRecord* buffer = host.objects.get<BufferRecord>(handle)) native = buffer->native;
  if (const TextureViewRecord* view = host.objects.get<TextureViewRecord>(handle)) native = view->native;
  if (const TextureRecord* texture = host.objects.get<TextureRecord>(handle)) native = texture->native;
  if (const BindGroupLayoutRecord* layout = host.objects.get<BindGroupLayoutRecord>(handle)) native = layout->native;
  if (const PipelineLayoutRecord* layout = host.objects.get<PipelineLayoutRecord>(handle)) native = layout->native;
  if (const BindGroupRecord* group = host.objects.get<BindGroupRecord>(handle)) native = group->native;
  if (const ComputePipelineRecord* pipeline = host.objects.get<ComputePipelineRecord>(handle)) native = pipeline->native;
  if (const ShaderModuleRecord* module = host.objects.get<ShaderModuleRecord>(handle)) native = module->native;
  if (const SamplerRecord* sampler = host.objects.get<SamplerRecord>(handle)) native = sampler->native;
  // An encoder or command buffer the page can no longer use goes with its native recording; a finished encoder's
  // record belongs to its command buffer.
  std::optional<gpu::ResourceHandle> recording;
  if (const CommandEncoderRecord* encoder = host.objects.get<CommandEncoderRecord>(handle); encoder && encoder->usable) {
    recording = encoder->native;
  }
  if (const CommandBufferRecord* buffer = host.objects.get<CommandBufferRecord>(handle); buffer && buffer->usable) {
    recording = buffer->native;
  }
  cancel_pending_maps(host, token);
  erase_custody(host, token);
  // The two calls differ on purpose: an ordinary native object just leaves the table, while an
  // unused recording is removed outright.
  if (native && host.logical_device) host.logical_device->table().forget(*native);
  if (recording && host.logical_device) host.logical_device->table().remove(*recording);
  return true;
}

}  // namespace morva::js
