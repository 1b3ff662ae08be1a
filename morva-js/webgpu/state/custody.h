// The custody of a page's host-owned WebGPU objects: every object a page creates lives here, in the realm's
// handle table, and the page names it only by a token. Tokens are never reused within a realm; a released token
// stops resolving at once, and tokens of one device are invisible while a call runs for another.
//
// Every native that creates or writes GPU objects runs inside one `CreationScope`: it opens the logical device's
// native-error capture for the acting device, and its epilogue turns a lost device, a captured error or a token
// that came with no native object into the answer's `error` and `gpuError`, and undoes a failed call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-gpu-service/device_service.h"
#include "morva-gpu-service/logical_device/asynchronous.h"
#include "morva-gpu-service/logical_device/logical_device.h"
#include "morva-js/webgpu/babylon/babylon_diagnostics.h"
#include "morva-js/webgpu/state/canvas_frames.h"
#include "morva-webgpu/handle_table.h"
#include "morva-webgpu/name_tables.h"

namespace morva::js {

using GpuToken = std::uint64_t;
// What a malformed token argument becomes; never issued, so it names nothing.
inline constexpr GpuToken kInvalidGpuToken = ~GpuToken{0};

// A token argument as the page passed it: negative, NaN, infinite or 2^64 and more give the invalid token; any
// other number is truncated (3.9 names 3, −0 names 0).
[[nodiscard]] GpuToken token_from_number(double value);

// Custody records of the object kinds.
struct AdapterRecord {
  bool consumed = false;
};
struct DeviceRecord {
  // The granted features' canonical names, in the order requested.
  std::vector<std::string> features;
  webgpu::LimitsArray limits{};
  bool alive = true;
};
struct QueueRecord {
  GpuToken device = kInvalidGpuToken;
};

// A texture. It keeps its custody (and token) when destroyed; only its native texture goes.
struct TextureRecord {
  std::optional<gpu::ResourceHandle> native;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth_or_array_layers = 0;
  std::uint32_t mip_level_count = 0;
  std::uint32_t sample_count = 0;
  std::uint32_t usage = 0;
  // 0 = "1d", 1 = "2d", 2 = "3d".
  std::uint8_t dimension = 1;
  GpuToken device = kInvalidGpuToken;
  bool destroyed = false;
  // False when the descriptor broke a texture rule.
  bool valid = true;
};

// A texture view; `native` is its object in the logical device's table, when one was made.
struct TextureViewRecord {
  std::optional<gpu::ResourceHandle> native;
  GpuToken texture = kInvalidGpuToken;
};

// A shader module; `native` is its module in the logical device's table, none when it failed to compile or the page
// has no GPU.
struct ShaderModuleRecord {
  std::optional<gpu::ResourceHandle> native;
};

// A sampler; `native` is its sampler in the logical device's table, none for an anisotropy of 0 or without a GPU.
struct SamplerRecord {
  std::optional<gpu::ResourceHandle> native;
};

// Layouts and bind groups; `native` is their object in the logical device's table, none when a dependency had
// none or the page has no GPU.
struct BindGroupLayoutRecord {
  std::optional<gpu::ResourceHandle> native;
};
struct PipelineLayoutRecord {
  std::optional<gpu::ResourceHandle> native;
};
struct BindGroupRecord {
  std::optional<gpu::ResourceHandle> native;
  GpuToken device = kInvalidGpuToken;
};

// A pipeline; the two kinds are told apart by their types.
struct ComputePipelineRecord {
  std::optional<gpu::ResourceHandle> native;
  GpuToken device = kInvalidGpuToken;
};
struct RenderPipelineRecord {
  std::optional<gpu::ResourceHandle> native;
  GpuToken device = kInvalidGpuToken;
};

enum class MapState : std::uint8_t { Unmapped, Pending, Mapped };
[[nodiscard]] std::string_view map_state_name(MapState state);

// A buffer. Whether it has a native buffer (`native`) is a fact apart from its custody: a page without GPU access
// still has working buffers whose maps succeed and whose contents are not kept.
struct BufferRecord {
  std::optional<gpu::ResourceHandle> native;
  GpuToken device = kInvalidGpuToken;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  bool destroyed = false;
  bool valid = true;
  MapState map_state = MapState::Unmapped;
  // The mode of the current mapping (WGPUMapMode_Read or _Write; a buffer mapped at creation is written): ranges
  // are read or written only under the mode they were mapped for.
  std::uint32_t map_mode = 0;
};

// Work a page started that finishes later: a buffer mapping or a queue's work-done notice.
struct PendingGpuRequest {
  enum class Kind : std::uint8_t { QueueWorkDone, BufferMap };
  enum class Status : std::uint8_t { Pending, Succeeded, Failed };
  Kind kind = Kind::BufferMap;
  GpuToken target = kInvalidGpuToken;
  // None when the request was settled when it was made.
  std::optional<gpu::CompletionReceiver> receiver;
  // One "pending completion callbacks" unit, held until the request is delivered.
  gpu::GpuBudgetLease held_lease;
  Status status = Status::Pending;
  std::string failure;
  std::uint64_t request_id = 0;
  GpuToken device = kInvalidGpuToken;
  bool cancelled = false;
  // Successful submissions of its device while it waited.
  std::uint64_t submissions_seen = 0;
};

// A configured WebGPU canvas, keyed in the host by the canvas's identifier text.
struct GpuCanvasContext {
  CanvasFrames frames;
  // The slot the page shows.
  std::optional<std::size_t> presented;
  // (current texture token, revision) of the latest composition: the same pair is not composed twice.
  std::optional<std::pair<GpuToken, std::uint64_t>> last_composed;
  // A fresh marker whenever the frames are reset: a painter holding a weak reference knows its frame is gone.
  std::shared_ptr<int> liveness = std::make_shared<int>(0);
  // Compositions started (the source of frame sequence numbers), and those skipped for want of a free slot.
  std::uint64_t composed_count = 0;
  std::uint64_t skipped_count = 0;
  // A frame texture kept after the canvas's device was destroyed; shown in preference to the frames.
  std::optional<gpu::ResourceHandle> retained_texture;
  // Both as received, serialised: the configuration is answered back as it was given.
  std::string configuration = "null";
  std::string snapshot = "null";
  // The serialised record of the current texture, `token` included; none once it expired.
  std::optional<std::string> current_texture;
  // Raised by every acquire that made a texture and by every change of the current texture's picture.
  std::uint64_t revision = 0;
};

// The per-engine WebGPU state.
struct WebGpuHost {
  explicit WebGpuHost(std::uint64_t id = next_host_id()) : host_id(id) {}

  // The next value of a process-wide counter starting at 1.
  [[nodiscard]] static std::uint64_t next_host_id();

  std::uint64_t host_id = 0;
  webgpu::HandleTable objects;
  std::unordered_map<GpuToken, webgpu::Handle> token_map;
  std::unordered_map<GpuToken, GpuToken> owner_map;
  std::unordered_set<GpuToken> released;
  GpuToken next_token = 0;

  bool scope_open = false;
  GpuToken scope_device = kInvalidGpuToken;

  // The page's share of the GPU device service; none without GPU access, and while a call runs for an unusable
  // device (set aside and put back by the scope).
  std::unique_ptr<gpu::LogicalDevice> logical_device;
  // Gives the host its GPU access when the page first asks for an adapter (so runs that never use WebGPU bring no
  // device up); taken at that call. None for pages that may not have WebGPU.
  std::function<void(WebGpuHost&)> connect;
  // What pages are shown as the adapter; none without one, and after teardown.
  std::optional<gpu::AdapterDescription> adapter;

  // Present while the page runs under the Babylon profile, whose code shares it.
  std::shared_ptr<BabylonDiagnostics> babylon;

  // In creation order; drained by the completion poll.
  std::vector<PendingGpuRequest> pending;
  std::uint64_t next_request_id = 1;
  // Told the id of every pending request after each successful submission; none until one is installed.
  std::function<void(std::uint64_t)> pending_observer;
  // Records other parts of the host queued for the page (JSON texts), answered by the next poll as they stand.
  std::vector<std::string> queued_records;

  std::unordered_map<std::string, GpuCanvasContext> canvases;
  // Told a canvas identifier whenever that canvas's picture may have changed; none until the window installs it.
  std::function<void(const std::string&)> canvas_changed;
};

// The entry's handle, or none when the token was released, is unknown, or belongs to another device than the one
// an open scope acts for.
[[nodiscard]] std::optional<webgpu::Handle> resolve_token(const WebGpuHost& host, GpuToken token);
// The record of `Kind` a token names (through `resolve_token` and the typed lookup).
template <typename Kind>
[[nodiscard]] Kind* resolve_record(WebGpuHost& host, GpuToken token) {
  const std::optional<webgpu::Handle> handle = resolve_token(host, token);
  return handle ? host.objects.get<Kind>(*handle) : nullptr;
}
// The token itself when it names a device (released or not), else the device it was created for, else none.
[[nodiscard]] std::optional<GpuToken> resolve_device_token(WebGpuHost& host, GpuToken token);
[[nodiscard]] bool device_alive(WebGpuHost& host, GpuToken device);
// Not alive, or the logical device records a loss.
[[nodiscard]] bool device_unusable(WebGpuHost& host, GpuToken device);

// Issues the next token for an entry already in the table; inside a scope it is owned by the scope's device.
GpuToken issue_token(WebGpuHost& host, webgpu::Handle handle);
template <typename Kind>
GpuToken register_object(WebGpuHost& host, std::string label, Kind record) {
  return issue_token(host, host.objects.insert(std::move(label), std::move(record)));
}
// {"result": "ok", "token", "label"}: the answer of a creation that registered its object.
[[nodiscard]] base::json::Json created_answer(GpuToken token, std::string label);
void release_token(WebGpuHost& host, GpuToken token);
// Removes the entry and every trace of the token (its table slot, maps and the released set); true when it
// resolved.
bool forget_token(WebGpuHost& host, GpuToken token);
// The same whether or not the token still resolves.
void erase_custody(WebGpuHost& host, GpuToken token);

// {"ok": false, "error": message}.
[[nodiscard]] base::json::Json failure_record(std::string_view message);
// {"exception": name, "error": message}: the page throws the DOM exception of that name with the message.
[[nodiscard]] base::json::Json exception_answer(std::string_view name, std::string_view message);
// {"result": "type-error", "error": message}: the page throws a TypeError with the message.
[[nodiscard]] base::json::Json type_error_answer(std::string message);

// Members of a descriptor a native received (a descriptor that is no object has none).
// A non-negative JSON integer, however it was stored; none for anything else.
[[nodiscard]] std::optional<std::uint64_t> json_unsigned(const base::json::Json& value);
[[nodiscard]] std::optional<std::uint64_t> unsigned_member(const base::json::Json& object, std::string_view key);
[[nodiscard]] std::optional<std::string> text_member(const base::json::Json& object, std::string_view key);
// A text member that is not empty; none lets the member's default hold.
[[nodiscard]] std::optional<std::string> given_text(const base::json::Json& object, std::string_view key);
// The text at `label`; empty when absent or not a text.
[[nodiscard]] std::string label_member(const base::json::Json& object);
// The JSON a native received, or `fallback` when the text does not parse.
[[nodiscard]] base::json::Json parse_json_argument(std::string_view text, base::json::Json fallback);
// A descriptor argument: the object the text holds, else an empty object.
[[nodiscard]] base::json::Json descriptor_object(std::string_view text);

// Creating scopes count a token issued with no native object as a failed creation; writing scopes do not.
enum class ScopeForm : std::uint8_t { Creating, Writing };

// One scoped native call, opened on construction and closed by `finish` (or, when the body leaves early, by the
// destructor, which restores the host without reporting anything).
class CreationScope {
 public:
  CreationScope(WebGpuHost& host, GpuToken device_argument, ScopeForm form);
  CreationScope(const CreationScope&) = delete;
  CreationScope& operator=(const CreationScope&) = delete;
  ~CreationScope();

  // The acting device (the invalid token when the argument resolves to none).
  [[nodiscard]] GpuToken device() const { return device_; }
  [[nodiscard]] bool unusable() const { return unusable_; }

  // Closes the capture and applies the epilogue to the body's record: the lost device, the first captured error,
  // and on failure the release of every token the call issued and the rollback of its native objects.
  [[nodiscard]] base::json::Json finish(base::json::Json record);

 private:
  void close();

  WebGpuHost& host_;
  ScopeForm form_;
  GpuToken device_ = kInvalidGpuToken;
  bool unusable_ = false;
  GpuToken first_token_ = 0;
  std::uint32_t live_count_ = 0;
  std::unique_ptr<gpu::LogicalDevice> set_aside_;
  std::optional<gpu::CaptureScopes> capture_;
  std::vector<gpu::CapturedError> errors_;
  bool closed_ = false;
};

// The texts the epilogue reports.
inline constexpr std::string_view kLostDeviceMessage = "device is destroyed or resource belongs to another realm";
inline constexpr std::string_view kNoNativeObjectMessage =
    "resource creation failed: invalid, destroyed, or cross-device dependency";

}  // namespace morva::js
