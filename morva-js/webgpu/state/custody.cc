/*
 * Maps the numeric tokens a page holds to handles in the host's object table, and wraps each GPU
 * call in a scope that decides whether its effects stay. Issuing a token fills `token_map` and,
 * inside a scope, `owner_map`; resolving consults both maps plus the `released` set.
 * `CreationScope` notes the next token and the native live count on entry, and `finish` compares
 * against them to detect and undo a failed call. The JSON helpers between them read arguments
 * leniently and build the answer shapes `finish` inspects.
 */
#include "morva-js/webgpu/state/custody.h"

#include <atomic>
#include <cmath>

#include <nlohmann/json.hpp>

namespace morva::js {

using base::json::Json;

GpuToken token_from_number(double value) {
  // 2^64 is the first double beyond the token range.
  constexpr double kTokenRangeEnd = 18446744073709551616.0;
  // The range test must precede the cast, because converting an out-of-range double to an integer
  // is undefined. -0.5 is rejected here rather than truncated to 0.
  if (!std::isfinite(value) || value < 0 || value >= kTokenRangeEnd) return kInvalidGpuToken;
  return static_cast<GpuToken>(value);
}

std::string_view map_state_name(MapState state) {
  switch (state) {
    case MapState::Unmapped: return "unmapped";
    case MapState::Pending: return "pending";
    case MapState::Mapped: return "mapped";
  }
  return "unmapped";
}

std::uint64_t WebGpuHost::next_host_id() {
  // Atomic, so hosts constructed on different threads still get distinct ids.
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1);
}

std::optional<webgpu::Handle> resolve_token(const WebGpuHost& host, GpuToken token) {
  if (host.scope_open) {
    // A token with no owner entry, issued while no scope was open, passes this test under every
    // device.
    if (const auto owner = host.owner_map.find(token); owner != host.owner_map.end() && owner->second != host.scope_device) {
      return std::nullopt;
    }
  }
  if (host.released.contains(token)) return std::nullopt;
  const auto found = host.token_map.find(token);
  if (found == host.token_map.end()) return std::nullopt;
  return found->second;
}

std::optional<GpuToken> resolve_device_token(WebGpuHost& host, GpuToken token) {
  // Reads `token_map` directly rather than through `resolve_token`, so neither a release mark nor
  // an open scope hides the device.
  if (const auto found = host.token_map.find(token);
      found != host.token_map.end() && host.objects.get<DeviceRecord>(found->second) != nullptr) {
    return token;
  }
  if (const auto owner = host.owner_map.find(token); owner != host.owner_map.end()) return owner->second;
  return std::nullopt;
}

bool device_alive(WebGpuHost& host, GpuToken device) {
  const DeviceRecord* record = resolve_record<DeviceRecord>(host, device);
  return record != nullptr && record->alive;
}

bool device_unusable(WebGpuHost& host, GpuToken device) {
  if (!device_alive(host, device)) return true;
  // Without a logical device the record alone decides, so a page lacking GPU access can still have
  // a usable device. `CreationScope` must ask before it sets the logical device aside, since a
  // recorded loss cannot be seen afterwards.
  if (!host.logical_device) return false;
  return gpu::device_lost_message(host.logical_device->lost()).has_value();
}

GpuToken issue_token(WebGpuHost& host, webgpu::Handle handle) {
  // The counter only rises, which lets `finish` treat everything from its saved first token up to
  // `next_token` as issued by its call.
  const GpuToken token = host.next_token++;
  host.token_map[token] = handle;
  if (host.scope_open) host.owner_map[token] = host.scope_device;
  return token;
}

// Only marks the token: its table entry and owner remain until `erase_custody`, so a released
// object's device can still be found.
void release_token(WebGpuHost& host, GpuToken token) { host.released.insert(token); }

void erase_custody(WebGpuHost& host, GpuToken token) {
  if (const auto found = host.token_map.find(token); found != host.token_map.end()) {
    host.objects.remove(found->second);
    host.token_map.erase(found);
  }
  host.owner_map.erase(token);
  host.released.erase(token);
}

bool forget_token(WebGpuHost& host, GpuToken token) {
  // A token that is already released, or hidden by another device's scope, is left untouched and
  // gives false.
  if (!resolve_token(host, token)) return false;
  erase_custody(host, token);
  return true;
}

Json failure_record(std::string_view message) {
  Json record = Json::object();
  record["ok"] = false;
  record["error"] = std::string(message);
  return record;
}

// Has neither `ok` nor `result`, but its non-null `error` still makes `finish` treat the call as
// failed.
Json exception_answer(std::string_view name, std::string_view message) {
  Json answer = Json::object();
  answer["exception"] = std::string(name);
  answer["error"] = std::string(message);
  return answer;
}

Json type_error_answer(std::string message) {
  Json answer = Json::object();
  answer["result"] = "type-error";
  answer["error"] = std::move(message);
  return answer;
}

std::optional<std::uint64_t> json_unsigned(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // A JSON value built from a signed 5 is stored as signed, while a parsed 5 is unsigned; both are
  // accepted. 5.0 is a float and gives none.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

namespace {

// The pointer refers into `object` and is valid only while that lives unchanged. A member holding
// JSON null is found, not treated as absent.
const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::uint64_t> unsigned_member(const Json& object, std::string_view key) {
  const Json* found = find_member(object, key);
  return found ? json_unsigned(*found) : std::nullopt;
}

std::optional<std::string> text_member(const Json& object, std::string_view key) {
  const Json* found = find_member(object, key);
  if (!found || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> given_text(const Json& object, std::string_view key) {
  std::optional<std::string> text = text_member(object, key);
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::string label_member(const Json& object) { return text_member(object, "label").value_or(""); }

Json created_answer(GpuToken token, std::string label) {
  Json answer = Json::object();
  answer["result"] = "ok";
  answer["token"] = token;
  answer["label"] = std::move(label);
  return answer;
}

Json parse_json_argument(std::string_view text, Json fallback) {
  // With exceptions turned off, bad text yields a discarded value instead of throwing. The text
  // `null` parses, so it does not select the fallback.
  Json parsed = Json::parse(text, nullptr, false);
  return parsed.is_discarded() ? std::move(fallback) : parsed;
}

Json descriptor_object(std::string_view text) {
  Json parsed = parse_json_argument(text, Json::object());
  return parsed.is_object() ? parsed : Json::object();
}

// Scopes must not nest: `close` clears the host's scope fields instead of restoring earlier ones.
// A device argument that resolves to nothing makes the scope unusable.
CreationScope::CreationScope(WebGpuHost& host, GpuToken device_argument, ScopeForm form) : host_(host), form_(form) {
  device_ = resolve_device_token(host, device_argument).value_or(kInvalidGpuToken);
  unusable_ = device_unusable(host, device_);
  first_token_ = host.next_token;
  live_count_ = host.logical_device ? host.logical_device->table().live_count() : 0;
  host.scope_open = true;
  host.scope_device = device_;
  if (unusable_) {
    // With the pointer moved out, the body sees the same null logical device as on a page without
    // GPU access. No capture is opened in this case.
    set_aside_ = std::move(host.logical_device);
  } else if (host.logical_device) {
    capture_ = gpu::begin_capture(*host.logical_device, device_);
  }
}

CreationScope::~CreationScope() { close(); }

void CreationScope::close() {
  // `finish` closes first and the destructor calls again; the guard keeps that second call from
  // clearing the state of a scope opened in between.
  if (closed_) return;
  closed_ = true;
  if (capture_ && host_.logical_device) errors_ = gpu::end_capture(*host_.logical_device, *capture_);
  if (set_aside_) host_.logical_device = std::move(set_aside_);
  host_.scope_open = false;
  host_.scope_device = kInvalidGpuToken;
}

namespace {

bool is_text(const Json& record, const char* key, std::string_view text) {
  const auto found = record.find(key);
  return found != record.end() && found->is_string() && found->get_ref<const std::string&>() == text;
}
bool is_true(const Json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_boolean() && found->get<bool>();
}
// Not the negation of `is_true`: a missing or non-boolean member satisfies neither.
bool is_false(const Json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_boolean() && !found->get<bool>();
}
bool has_error(const Json& record) {
  const auto found = record.find("error");
  return found != record.end() && !found->is_null();
}

}  // namespace

Json CreationScope::finish(Json record) {
  // Closing comes before any return, so the host is restored even for argument errors, which skip
  // the rest of the epilogue.
  close();
  if (!record.is_object() || is_text(record, "result", "type-error") || is_text(record, "result", "range") ||
      is_true(record, "typeError")) {
    return record;
  }
  std::vector<gpu::CapturedError> errors = std::move(errors_);
  if (unusable_) {
    record["lost"] = true;
    // An unusable scope captured nothing, so this is the first error and the one reported.
    errors.push_back({std::string(kLostDeviceMessage), "validation"});
  } else if (form_ == ScopeForm::Creating && host_.logical_device && host_.next_token > first_token_ &&
             host_.logical_device->table().live_count() == live_count_ && !has_error(record) &&
             !is_true(record, "noNativeAllocation")) {
    errors.push_back({std::string(kNoNativeObjectMessage), "validation"});
  }
  if (!errors.empty()) {
    const gpu::CapturedError& first = errors.front();
    record["error"] = first.message;
    Json gpu_error = Json::object();
    gpu_error["kind"] = first.kind;
    gpu_error["message"] = first.message;
    record["gpuError"] = std::move(gpu_error);
    // Answers come in two shapes, and the failure is written in whichever one the body used.
    if (record.contains("result")) {
      record["result"] = "invalid";
    } else {
      record["ok"] = false;
    }
  }
  // Tested on the record rather than on `errors`, so a failure the body reported itself is undone
  // too.
  const bool failed = has_error(record) || is_false(record, "ok") || is_text(record, "result", "invalid");
  if (failed) {
    // With a first token of 7 and `next_token` at 9, tokens 7 and 8 stop resolving. The rollback
    // needs a capture, so a lost device's calls only release tokens.
    for (GpuToken token = first_token_; token < host_.next_token; ++token) release_token(host_, token);
    if (capture_ && host_.logical_device) gpu::rollback_capture(*host_.logical_device);
  }
  return record;
}

}  // namespace morva::js
