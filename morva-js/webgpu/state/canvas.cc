/*
 * Answers the page's operations on a WebGPU canvas out of host.canvases, which maps a canvas id to
 * its context. Configure checks its arguments, drops the old texture and frames, and stores
 * configuration and snapshot as JSON text; a later acquire parses that text again, registers a
 * texture and caches its answer in current_texture. The cached record gives a second acquire the
 * same token until an expiry or a changed snapshot takes it away. Acquires, submissions and
 * texture writes raise the context's revision, which composition compares to tell whether there is
 * a new picture to convert.
 */
#include "morva-js/webgpu/state/canvas.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-gpu-service/texture_formats.h"
#include "morva-js/webgpu/state/canvas_composition.h"
#include "morva-js/webgpu/state/textures.h"

namespace morva::js {

using base::json::Json;

namespace {

constexpr std::uint32_t kTextureBinding = 0x04;
constexpr std::uint32_t kStorageBinding = 0x08;
// Lies above the 0x1F that usage_allowed accepts, so the bit has its own message at configure and
// would fail the later check too.
constexpr std::uint32_t kTransientAttachment = 0x20;
// WebGPU's default limit, used when there is no device record or its limits give no
// maxTextureDimension2D.
constexpr std::uint32_t kDefaultMaxDimension = 8192;

constexpr std::string_view kUnavailable = "canvas context is unavailable";
constexpr std::string_view kNotConfigured = "GPUCanvasContext is not configured";
constexpr std::string_view kForeignDevice = "configuration requires a GPUDevice from this realm";

Json exception(std::string_view name, std::string_view message) { return exception_answer(name, message); }

Json ok() { return Json{{"ok", true}}; }

// The notifier is optional. Callers that walk host.canvases copy the ids first or stop right after
// the call, since the notifier might change the map.
void notify(WebGpuHost& host, const std::string& canvas) {
  if (host.canvas_changed) host.canvas_changed(canvas);
}

// Anything but an object has no device, so callers may pass a null Json.
std::optional<GpuToken> device_member(const Json& configuration) {
  return configuration.is_object() ? unsigned_member(configuration, "device") : std::nullopt;
}

// The device record a token names in this realm, released or not.
const DeviceRecord* realm_device(WebGpuHost& host, GpuToken token) {
  const auto found = host.token_map.find(token);
  return found == host.token_map.end() ? nullptr : host.objects.get<DeviceRecord>(found->second);
}

gpu::GpuFeatureSet device_features(const DeviceRecord& device) {
  const std::vector<std::string_view> names(device.features.begin(), device.features.end());
  return webgpu::webgpu_feature_list_bits(names);
}

// The format a text names, or the configure check's message for it.
struct FormatCheck {
  const gpu::TextureFormatInfo* format = nullptr;
  std::optional<std::string> error;
};
FormatCheck check_format(std::string_view text, gpu::GpuFeatureSet features) {
  const gpu::TextureFormatInfo* format = webgpu::parse_texture_format(text);
  if (!format) return {nullptr, "invalid GPUTextureFormat"};
  // A known format can still be refused, and is then returned together with the message, so
  // callers must test error and not format.
  if (format->required_feature && !features.contains(*format->required_feature)) {
    return {format, "texture format requires a feature not enabled on this device"};
  }
  return {format, std::nullopt};
}

// Entries that are not strings are skipped rather than refused, and a missing or non-array
// viewFormats reads as an empty list.
std::vector<std::string> view_format_texts(const Json& configuration) {
  std::vector<std::string> texts;
  const auto found = configuration.is_object() ? configuration.find("viewFormats") : configuration.end();
  if (!configuration.is_object() || found == configuration.end() || !found->is_array()) return texts;
  for (const Json& item : *found) {
    if (item.is_string()) texts.push_back(item.get<std::string>());
  }
  return texts;
}

// A format with its sRGB variant folded onto the linear one ("rgba8unorm-srgb" and "rgba8unorm" are one).
std::string_view without_srgb(std::string_view name) {
  constexpr std::string_view kSuffix = "-srgb";
  // "rgba8unorm-srgb" has 15 characters and the suffix 5, so the first 10 are kept. The result
  // points into the caller's text.
  return name.ends_with(kSuffix) ? name.substr(0, name.size() - kSuffix.size()) : name;
}

// Storage binding is the one usage the canvas formats do not all have: bgra8unorm needs its feature.
bool usage_allowed(std::uint32_t usage, const gpu::TextureFormatInfo& format, gpu::GpuFeatureSet features) {
  // 0x1F covers the five usage bits 0x01 to 0x10. Usage 0x10 passes here and at the next test,
  // 0x18 goes on to the storage rules, and 0 and 0x20 fail.
  if (usage == 0 || usage > 0x1F) return false;
  if ((usage & kStorageBinding) == 0) return true;
  if (format.name == "bgra8unorm") return features.contains(gpu::GpuFeature::BGRA8UnormStorage);
  return format.name == "rgba8unorm" || format.name == "rgba16float";
}

std::uint32_t max_dimension_2d(const DeviceRecord* device) {
  if (!device) return kDefaultMaxDimension;
  const std::optional<std::uint64_t> value = webgpu::webgpu_limit_value(device->limits, "maxTextureDimension2D");
  // The limit is capped before the cast: 2^32 would otherwise be cut to 0, and every canvas size
  // would be refused.
  return value ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, 0xFFFFFFFFu)) : kDefaultMaxDimension;
}

std::uint32_t low_32(const Json& object, std::string_view key) {
  // A missing member or a non-object gives 0. The width and height of a valid texture lose nothing
  // in the cast, since check_canvas_configuration compares the full number with a limit that fits
  // in 32 bits.
  const std::optional<std::uint64_t> value = object.is_object() ? unsigned_member(object, key) : std::nullopt;
  return value ? static_cast<std::uint32_t>(*value) : 0;
}

// What a configure call refuses outright (a TypeError), before anything changes.
std::optional<std::string> configure_type_error(WebGpuHost& host, const Json& configuration) {
  // The device comes first because its features decide which formats pass. A lost device is not
  // refused here; check_canvas_configuration reports that later, as a validation failure and not a
  // TypeError.
  const std::optional<GpuToken> token = device_member(configuration);
  if (!token) return "GPUDevice required";
  const DeviceRecord* device = realm_device(host, *token);
  if (!device) return std::string(kForeignDevice);
  const gpu::GpuFeatureSet features = device_features(*device);
  const std::string format = text_member(configuration, "format").value_or("");
  if (FormatCheck checked = check_format(format, features); checked.error) return checked.error;
  for (const std::string& view : view_format_texts(configuration)) {
    if (FormatCheck checked = check_format(view, features); checked.error) return checked.error;
  }
  // The format is known to be a real one by now, so this refusal is for texture formats that a
  // canvas cannot use.
  constexpr std::array<std::string_view, 3> kCanvasFormats = {"rgba8unorm", "bgra8unorm", "rgba16float"};
  if (std::find(kCanvasFormats.begin(), kCanvasFormats.end(), format) == kCanvasFormats.end()) {
    return "unsupported canvas context format";
  }
  const std::optional<std::uint64_t> usage = unsigned_member(configuration, "usage");
  // A missing usage passes here but reads as 0 in check_canvas_configuration, which refuses it, so
  // the caller has to supply a nonzero usage.
  if (usage && (*usage & kTransientAttachment) != 0) return "TRANSIENT_ATTACHMENT is not permitted on canvas textures";
  return std::nullopt;
}

// An invalid configuration still yields a token: the texture is registered with valid false and no
// native texture, and the message travels in the record, so the page gets an object and not an
// exception.
Json acquire(WebGpuHost& host, const std::string& canvas, GpuCanvasContext& context, const Json& snapshot) {
  notify(host, canvas);
  const Json configuration = parse_json_argument(context.configuration, Json());
  const GpuToken device = device_member(configuration).value_or(kInvalidGpuToken);
  CreationScope scope(host, device, ScopeForm::Creating);
  const std::optional<std::string> error = check_canvas_configuration(host, configuration, snapshot);

  const std::string format_text = text_member(configuration, "format").value_or("");
  const gpu::TextureFormatInfo* format = webgpu::parse_texture_format(format_text);
  TextureRecord texture;
  texture.dimension = 1;
  texture.format = format ? format->native : WGPUTextureFormat_Undefined;
  texture.width = low_32(snapshot, "width");
  texture.height = low_32(snapshot, "height");
  texture.depth_or_array_layers = 1;
  texture.mip_level_count = 1;
  texture.sample_count = 1;
  texture.usage = low_32(configuration, "usage");
  texture.device = device;
  texture.valid = !error;
  if (!error && host.logical_device) {
    gpu::TextureRequest request;
    request.format = texture.format;
    request.width = texture.width;
    request.height = texture.height;
    // Composition samples the canvas texture, whatever the page asked for.
    request.usage = texture.usage | kTextureBinding;
    for (const std::string& view : view_format_texts(configuration)) {
      if (const gpu::TextureFormatInfo* parsed = webgpu::parse_texture_format(view)) {
        request.view_formats.push_back(parsed->native);
      }
    }
    // A failed creation leaves native empty. The answer then has real false while result stays
    // "ok", because result follows the configuration check alone; compose_canvas passes over such
    // a texture.
    if (auto made = gpu::create_texture(*host.logical_device, request, "")) texture.native = *made;
  }
  const bool real = texture.native.has_value();
  // Copied because the record is moved into the registry next, while the answer below still needs
  // its size and usage.
  const TextureRecord summary = texture;
  const GpuToken token = register_object(host, "", std::move(texture));

  Json record = Json::object();
  record["result"] = error ? "invalid" : "ok";
  record["token"] = token;
  record["width"] = summary.width;
  record["height"] = summary.height;
  record["depthOrArrayLayers"] = 1;
  record["mipLevelCount"] = 1;
  record["sampleCount"] = 1;
  record["dimension"] = "2d";
  record["format"] = configuration.is_object() && configuration.contains("format") ? configuration.at("format")
                                                                                    : Json();
  record["usage"] = summary.usage;
  record["label"] = "";
  record["real"] = real;
  if (error) record["error"] = *error;
  record = scope.finish(std::move(record));

  // The epilogue may have run script-visible work; look the context up again rather than trust the reference.
  const auto found = host.canvases.find(canvas);
  // If the context is gone by now, nothing is cached and the record is just returned. Otherwise
  // the revision rises, say from 4 to 5, so the picture counts as new, and the cached text answers
  // later acquires.
  if (found != host.canvases.end()) {
    found->second.revision += 1;
    found->second.current_texture = base::json::to_text(record);
  }
  return record;
}

}  // namespace

// The token is not stored on its own; it is parsed out of the cached acquire answer on each call.
std::optional<GpuToken> current_texture_token(const GpuCanvasContext& context) {
  if (!context.current_texture) return std::nullopt;
  const Json record = parse_json_argument(*context.current_texture, Json());
  return record.is_object() ? unsigned_member(record, "token") : std::nullopt;
}

std::optional<GpuToken> canvas_device_token(const GpuCanvasContext& context) {
  return device_member(parse_json_argument(context.configuration, Json()));
}

void note_canvas_submission(WebGpuHost& host, GpuToken device) {
  std::vector<std::string> canvases;
  // Ids are collected while revisions are raised, and the notifier runs only after the walk, when
  // no iterator into the map is in use. A canvas without a current texture keeps its revision but
  // is still notified.
  for (auto& [canvas, context] : host.canvases) {
    canvases.push_back(canvas);
    if (!context.current_texture) continue;
    if (device_member(parse_json_argument(context.configuration, Json())) == device) context.revision += 1;
  }
  for (const std::string& canvas : canvases) notify(host, canvas);
}

void note_canvas_texture_write(WebGpuHost& host, GpuToken texture) {
  for (auto& [canvas, context] : host.canvases) {
    // An optional without a value never equals a token, so canvases without a current texture are
    // passed over.
    if (current_texture_token(context) != texture) continue;
    context.revision += 1;
    notify(host, canvas);
    // Each acquire registers its own texture, so no second canvas can match. Leaving here also
    // avoids stepping the iterator after the notifier has run.
    return;
  }
}

void expire_current_texture(WebGpuHost& host, const std::string& canvas) {
  const auto found = host.canvases.find(canvas);
  if (found == host.canvases.end()) return;
  // The context is emptied before the texture is destroyed, so a second expiry stops at the next
  // check.
  const std::optional<std::string> text = std::exchange(found->second.current_texture, std::nullopt);
  if (!text) return;
  const Json record = parse_json_argument(*text, Json());
  if (const std::optional<std::uint64_t> token = record.is_object() ? unsigned_member(record, "token") : std::nullopt) {
    (void)destroy_texture(host, *token);
  }
}

std::optional<std::string> check_canvas_configuration(WebGpuHost& host, const Json& configuration,
                                                      const Json& snapshot) {
  const std::optional<GpuToken> token = device_member(configuration);
  if (!token) return "GPUDevice required";
  if (device_unusable(host, *token)) return "canvas device is lost";
  const DeviceRecord* device = realm_device(host, *token);
  // A null device gets the default limit and is refused only after the size check, so a bad size
  // is the message reported first.
  const std::uint32_t limit = max_dimension_2d(device);
  const auto side = [&](std::string_view key) {
    const std::optional<std::uint64_t> value = snapshot.is_object() ? unsigned_member(snapshot, key) : std::nullopt;
    // Both ends are included: with a limit of 8192, sides of 1 and 8192 pass while 0 and 8193
    // fail, as does a missing side.
    return value && *value >= 1 && *value <= limit;
  };
  if (!side("width") || !side("height")) return "canvas texture size is zero or exceeds maxTextureDimension2D";
  if (!device) return std::string(kForeignDevice);
  const gpu::GpuFeatureSet features = device_features(*device);
  const gpu::TextureFormatInfo* format =
      webgpu::parse_texture_format(text_member(configuration, "format").value_or(""));
  if (!format) return "invalid GPUTextureFormat";
  if (!usage_allowed(low_32(configuration, "usage"), *format, features)) {
    return "canvas usage is empty, unknown, or unsupported by the format/device features";
  }
  for (const std::string& view : view_format_texts(configuration)) {
    const gpu::TextureFormatInfo* parsed = webgpu::parse_texture_format(view);
    if (!parsed) return "invalid view format";
    // Both names are folded, so an rgba8unorm canvas accepts rgba8unorm-srgb views but not
    // bgra8unorm ones.
    if (without_srgb(parsed->name) != without_srgb(format->name)) {
      return "canvas view format is not compatible with its texture format";
    }
  }
  // Comes last so that mistakes in the configuration are named even where there is no native
  // device.
  if (!host.logical_device) return "canvas texture requires a native GPU device";
  return std::nullopt;
}

Json canvas_context_operation(WebGpuHost& host, std::string_view action, const Json& snapshot,
                              const Json& configuration) {
  // These two cover each canvas in the map and ignore the snapshot, so they come before the id
  // check. Expire-all keeps the frames for the painter; dispose composes nothing and gives the
  // frames up too.
  if (action == "expire-all" || action == "dispose") {
    std::vector<std::string> canvases;
    canvases.reserve(host.canvases.size());
    for (const auto& [canvas, context] : host.canvases) canvases.push_back(canvas);
    for (const std::string& canvas : canvases) {
      // The task's picture is composed before its texture goes: the painter shows it from its frame slot.
      if (action == "expire-all") compose_canvas(host, canvas);
      expire_current_texture(host, canvas);
      if (action == "dispose") release_canvas_texture(host, canvas);
    }
    if (action == "dispose") host.canvases.clear();
    return ok();
  }
  const std::optional<std::string> id = snapshot.is_object() ? text_member(snapshot, "id") : std::nullopt;
  if (!id || text_member(snapshot, "mode") != "webgpu") return exception("InvalidStateError", kUnavailable);
  const std::string& canvas = *id;

  if (action == "configure") {
    notify(host, canvas);
    // A refusal returns before the old context is touched, so the earlier configuration and its
    // texture stay in place.
    if (std::optional<std::string> refused = configure_type_error(host, configuration)) {
      return exception("TypeError", *refused);
    }
    // Both calls find the old context through the map, so they must run before insert_or_assign
    // replaces it; otherwise its texture token and frame handles would be lost without a release.
    expire_current_texture(host, canvas);
    release_canvas_texture(host, canvas);
    GpuCanvasContext context;
    context.configuration = base::json::to_text(configuration);
    context.snapshot = base::json::to_text(snapshot);
    host.canvases.insert_or_assign(canvas, std::move(context));
    CreationScope scope(host, device_member(configuration).value_or(kInvalidGpuToken), ScopeForm::Writing);
    // The configuration is already stored at this point and stays so on failure. A later acquire
    // repeats the check and answers with an invalid texture if the fault is still there.
    const std::optional<std::string> failed = check_canvas_configuration(host, configuration, snapshot);
    return scope.finish(failed ? failure_record(*failed) : ok());
  }
  if (action == "unconfigure") {
    notify(host, canvas);
    expire_current_texture(host, canvas);
    release_canvas_texture(host, canvas);
    host.canvases.erase(canvas);
    return ok();
  }

  auto found = host.canvases.find(canvas);
  if (found != host.canvases.end()) {
    const Json stored = parse_json_argument(found->second.snapshot, Json());
    // One difference is enough: a width going from 300 to 400 drops the texture and the frames and
    // ends the loop. A key missing from both snapshots reads as null twice and counts as
    // unchanged.
    for (const char* key : {"revision", "width", "height"}) {
      const Json before = stored.is_object() && stored.contains(key) ? stored.at(key) : Json();
      const Json after = snapshot.contains(key) ? snapshot.at(key) : Json();
      if (before == after) continue;
      notify(host, canvas);
      expire_current_texture(host, canvas);
      release_canvas_texture(host, canvas);
      break;
    }
    // Stored whether or not something changed, so the next comparison is against the latest state
    // of the element.
    found->second.snapshot = base::json::to_text(snapshot);
  }

  if (action == "sync") return ok();
  if (action == "configuration") {
    // A canvas that is not configured answers null here, not an exception.
    return found == host.canvases.end() ? Json() : parse_json_argument(found->second.configuration, Json());
  }
  // Sync and configuration were answered above, so they work without a context. An unknown action
  // on an unconfigured canvas ends here and not at the TypeError below.
  if (found == host.canvases.end()) return exception("InvalidStateError", kNotConfigured);
  if (action == "acquire") {
    // Repeated acquires get the cached answer with the same token, and neither the revision nor
    // the texture changes.
    if (found->second.current_texture) return parse_json_argument(*found->second.current_texture, Json());
    return acquire(host, canvas, found->second, snapshot);
  }
  return exception("TypeError", "invalid canvas operation");
}

}  // namespace morva::js
