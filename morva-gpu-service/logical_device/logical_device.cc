/*
 * Gives one page its own view of a shared native device: a resource table, a budget account and
 * error capture per command. A command runs between begin_capture and one of the two end
 * functions. A texture it creates is charged first, made natively second and inserted last. Object
 * charges pass the table's own limits and then the governance's, where a refusal is tried once
 * more after a poll. The end of the capture reports a refusal left in the table or the account as
 * an out-of-memory error. Without a native device the same paths run and only count.
 */
#include "morva-gpu-service/logical_device/logical_device.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <thread>

#include "morva-gpu-service/texture_formats.h"

namespace morva::gpu {

namespace {

// Stands for an estimate that overflowed or cannot be formed; as the largest value it exceeds any
// smaller byte limit in charge_counters.
constexpr uint64_t kTooLarge = std::numeric_limits<uint64_t>::max();
// How long a submission waits for the page's earlier submissions to finish when all its slots are in flight.
constexpr auto kSubmissionWait = std::chrono::seconds(3);

// The pop order of a capture's scopes and the kind each reports.
constexpr std::array<const char*, 3> kPopKinds{"validation", "internal", "out-of-memory"};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// LogicalDevice

LogicalDevice::LogicalDevice(std::shared_ptr<GpuDeviceService> service, std::shared_ptr<GpuGovernance> governance,
                             uint64_t owner)
    : service_(std::move(service)),
      account_{std::move(governance), owner, make_admission_denial()},
      table_(owner, account_.governance->policy().page_limits[BudgetCounter::GpuMemory],
             static_cast<uint32_t>(std::min<uint64_t>(account_.governance->policy().page_limits[BudgetCounter::Objects],
                                                      std::numeric_limits<uint32_t>::max()))) {
  // Without a service the device makes its own lost state and signal, so these two are set either
  // way, while the native handles stay empty.
  if (service_) {
    instance_ = service_->shared_instance();
    device_ = service_->shared_device();
    queue_ = service_->shared_queue();
    lost_ = service_->lost();
    completion_ = service_->completion();
    features_ = service_->features();
    timestamp_period_ = service_->timestamp_period();
  } else {
    lost_ = make_device_lost_state();
    completion_ = std::make_shared<CompletionSignal>();
  }
  // Clearing the table has to drop these pipelines too, since they are kept outside it. The hook
  // holds this, so the object must stay at one address.
  table_.on_clear([this] { conversion_pipelines_.clear(); });
}

std::unique_ptr<LogicalDevice> LogicalDevice::create(std::shared_ptr<GpuDeviceService> service) {
  if (!service) return nullptr;
  // Fetched now because service is moved into the constructor call below.
  std::shared_ptr<GpuGovernance> governance = service->governance();
  const std::optional<uint64_t> owner = governance->register_owner();
  if (!owner) return nullptr;
  return std::unique_ptr<LogicalDevice>(new LogicalDevice(std::move(service), std::move(governance), *owner));
}

std::unique_ptr<LogicalDevice> LogicalDevice::create_without_device(std::shared_ptr<GpuGovernance> governance,
                                                                   GpuFeatureSet features) {
  const std::optional<uint64_t> owner = governance->register_owner();
  if (!owner) return nullptr;
  std::unique_ptr<LogicalDevice> device(new LogicalDevice(nullptr, std::move(governance), *owner));
  device->features_ = features;
  return device;
}

// The table is cleared by hand because members are destroyed only after this body, which would be
// after the owner is closed.
LogicalDevice::~LogicalDevice() {
  table_.clear();
  account_.governance->close_owner(account_.owner);
}

// ---------------------------------------------------------------------------------------------------------------
// Captures

namespace {

// done tells a scope that reported no error from one whose callback has not run yet.
struct ScopeResult {
  bool done = false;
  std::optional<CapturedError> error;
};

// Shared by the pop callback and the reader: a callback that comes late (after the reader gave up) writes into a
// result nobody reads.
using ScopeSlot = std::shared_ptr<ScopeResult>;

void on_scope_popped(WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView message, void* userdata,
                     void* kind) {
  // The userdata is a heap copy of the shared slot; taking it over here frees that copy, while the
  // result lives on with the reader.
  std::unique_ptr<ScopeSlot> slot(static_cast<ScopeSlot*>(userdata));
  (*slot)->done = true;
  if (status != WGPUPopErrorScopeStatus_Success || type == WGPUErrorType_NoError) return;
  (*slot)->error = CapturedError{text_of(message), static_cast<const char*>(kind)};
}

struct PoppedScopes {
  std::array<ScopeSlot, 3> slots;
  std::array<WGPUFutureWaitInfo, 3> futures{};
};

// Pops in the reverse of begin_capture's push order, so that each kind in kPopKinds matches the
// filter of its scope. In this mode the callbacks run only inside wgpuInstanceWaitAny, not in
// poll_device, so the futures are kept for the reader to wait on.
PoppedScopes pop_capture_scopes(WGPUDevice device) {
  PoppedScopes popped;
  for (std::size_t i = 0; i < kPopKinds.size(); ++i) {
    popped.slots[i] = std::make_shared<ScopeResult>();
    WGPUPopErrorScopeCallbackInfo info{};
    info.mode = WGPUCallbackMode_WaitAnyOnly;
    info.callback = &on_scope_popped;
    info.userdata1 = new ScopeSlot(popped.slots[i]);
    info.userdata2 = const_cast<char*>(kPopKinds[i]);
    popped.futures[i] = WGPUFutureWaitInfo{wgpuDevicePopErrorScope(device, info), WGPU_FALSE};
  }
  return popped;
}

// The budget refusal of the command: the table's last one, else the account's denial.
std::optional<CapturedError> budget_refusal(LogicalDevice& device) {
  std::optional<GpuBudgetError> refusal = device.table().take_last_budget_error();
  if (!refusal) refusal = take_denial(device.account());
  if (!refusal) return std::nullopt;
  return CapturedError{refusal->text(), "out-of-memory"};
}

}  // namespace

// A denial left by an earlier command is cleared, or the end of this capture would report it.
// Validation is pushed last because pop_capture_scopes pops it first. The result records whether
// scopes were pushed, so that the end pops just what was opened.
CaptureScopes begin_capture(LogicalDevice& device, uint64_t device_token) {
  device.table().open_capture(device_token);
  clear_denial(device.account());
  if (!device.device()) return CaptureScopes{};
  for (const WGPUErrorFilter filter : {WGPUErrorFilter_OutOfMemory, WGPUErrorFilter_Internal, WGPUErrorFilter_Validation}) {
    wgpuDevicePushErrorScope(device.device(), filter);
  }
  return CaptureScopes{true};
}

// Errors come in pop order with the budget refusal last, so there are at most four.
std::vector<CapturedError> end_capture(LogicalDevice& device, CaptureScopes scopes) {
  std::vector<CapturedError> errors;
  if (scopes.pushed && device.device()) {
    PoppedScopes popped = pop_capture_scopes(device.device());
    // A popped scope's result is known at once; no timed wait is needed (the window's instance allows none).
    (void)wgpuInstanceWaitAny(device.instance(), popped.futures.size(), popped.futures.data(), 0);
    for (const ScopeSlot& slot : popped.slots) {
      if (slot->error) errors.push_back(*slot->error);
    }
  }
  if (auto refusal = budget_refusal(device)) errors.push_back(*std::move(refusal));
  device.table().close_capture();
  return errors;
}

void rollback_capture(LogicalDevice& device) {
  for (const ResourceHandle& handle : device.table().take_created_in_capture()) device.table().remove(handle);
}

struct DeferredCapture::Pending {
  PoppedScopes popped;
  std::optional<CapturedError> refusal;
};

// Can be called repeatedly: it gives nullopt until all slots are done, then the same list each
// time, since slots and refusal are copied and not consumed. A capture without pending state
// counts as finished without errors.
std::optional<std::vector<CapturedError>> DeferredCapture::poll() {
  if (!pending_) return std::vector<CapturedError>{};
  std::vector<WGPUFutureWaitInfo> waiting;
  for (std::size_t i = 0; i < pending_->popped.slots.size(); ++i) {
    // Answered slots are not waited on again, and a future with id 0 is the null future, which
    // cannot be waited on.
    if (!pending_->popped.slots[i]->done && pending_->popped.futures[i].future.id != 0) {
      waiting.push_back(pending_->popped.futures[i]);
    }
  }
  if (!waiting.empty() && instance_) (void)wgpuInstanceWaitAny(instance_->get(), waiting.size(), waiting.data(), 0);
  std::vector<CapturedError> errors;
  for (const ScopeSlot& slot : pending_->popped.slots) {
    if (!slot->done) return std::nullopt;
    if (slot->error) errors.push_back(*slot->error);
  }
  if (pending_->refusal) errors.push_back(*pending_->refusal);
  return errors;
}

DeferredCapture end_capture_deferred(LogicalDevice& device, CaptureScopes scopes) {
  auto pending = std::make_shared<DeferredCapture::Pending>();
  if (scopes.pushed && device.device()) {
    pending->popped = pop_capture_scopes(device.device());
  } else {
    // With no scopes to pop, the slots are filled in as done, so that poll finds all three set and
    // finishes at once.
    for (ScopeSlot& slot : pending->popped.slots) slot = std::make_shared<ScopeResult>(ScopeResult{true, {}});
  }
  // Taken now because the next begin_capture clears the denial.
  pending->refusal = budget_refusal(device);
  device.table().close_capture();
  return DeferredCapture(device.shared_instance(), std::move(pending));
}

// The caller must have pushed one scope. The slot is shared with the callback, so if the wait does
// not run it, the answer reads as no error and a late callback still writes to live memory.
std::optional<std::string> pop_error_scope_now(WGPUInstance instance, WGPUDevice device) {
  if (!device) return std::nullopt;
  auto slot = std::make_shared<ScopeResult>();
  WGPUPopErrorScopeCallbackInfo info{};
  info.mode = WGPUCallbackMode_WaitAnyOnly;
  info.callback = &on_scope_popped;
  info.userdata1 = new ScopeSlot(slot);
  info.userdata2 = const_cast<char*>(kPopKinds[0]);
  WGPUFutureWaitInfo wait{wgpuDevicePopErrorScope(device, info), WGPU_FALSE};
  if (instance) (void)wgpuInstanceWaitAny(instance, 1, &wait, 0);
  if (!slot->error) return std::nullopt;
  return slot->error->message;
}

// ---------------------------------------------------------------------------------------------------------------
// Admission and charges

std::expected<void, std::string> poll_device(WGPUInstance instance) {
  if (instance) wgpuInstanceProcessEvents(instance);
  return {};
}

std::expected<GpuBudgetLease, GpuBudgetError> admit_with_retry(LogicalDevice& device,
                                                               const GpuBudgetCounters& request) {
  auto admitted = device.account().governance->admit_page(device.account(), request);
  if (admitted) return admitted;
  // Finished work runs its completion callbacks in the poll, which lets their leases go.
  (void)poll_device(device.instance());
  // The first refusal may have left a denial; if it stayed, a successful retry would still be
  // reported as refused at the end of the capture.
  clear_denial(device.account());
  return device.account().governance->admit_page(device.account(), request);
}

std::expected<GpuBudgetLease, std::string> admit_account(const BudgetAccount& account, WGPUInstance instance,
                                                         const GpuBudgetCounters& request) {
  auto admitted = account.governance->admit_page(account, request);
  if (!admitted) {
    (void)poll_device(instance);
    clear_denial(account);
    admitted = account.governance->admit_page(account, request);
  }
  if (!admitted) return std::unexpected(admitted.error().text());
  return *std::move(admitted);
}

// Checks one more object and its bytes against the table's limits, then asks the governance, and
// leaves the admitted lease pending in the table for the insert that follows. The table comes
// first, so a page over its own limit is refused without a poll. Each refusal is also stored for
// budget_refusal. With a 512 MiB limit and 500 MiB live, 20 MiB more is refused with those three
// figures, while 12 MiB passes the byte check.
std::expected<void, GpuBudgetError> charge_counters(LogicalDevice& device, const GpuBudgetCounters& counters,
                                                    uint64_t bytes) {
  ResourceTable& table = device.table();
  const auto refuse = [&](GpuBudgetError error) -> std::expected<void, GpuBudgetError> {
    table.set_last_budget_error(error);
    return std::unexpected(std::move(error));
  };
  const uint32_t count = table.live_count();
  const uint64_t live_bytes = table.live_bytes();
  if (table.count_limit() && count >= *table.count_limit()) return refuse({BudgetCountLimit{*table.count_limit()}});
  uint64_t new_bytes = 0;
  const bool bytes_overflow = __builtin_add_overflow(live_bytes, bytes, &new_bytes);
  if (table.byte_limit() && (bytes_overflow || new_bytes > *table.byte_limit())) {
    return refuse({BudgetByteLimit{*table.byte_limit(), live_bytes, bytes}});
  }
  if (count == std::numeric_limits<uint32_t>::max()) return refuse(GpuBudgetError::exhausted("objects"));
  // Reached with an overflow only when the table has no byte limit; otherwise the check above has
  // already refused.
  if (bytes_overflow) return refuse(GpuBudgetError::exhausted("GPU memory"));
  table.set_live(count + 1, new_bytes);
  auto admitted = admit_with_retry(device, counters);
  if (!admitted) {
    // Puts the earlier totals back, so a refused object is not counted as live.
    table.set_live(count, live_bytes);
    return refuse(admitted.error());
  }
  table.set_pending_lease(*std::move(admitted));
  return {};
}

// A texture of 4096 bytes asks for one object, one texture and 4096 of GPU memory. An empty kind
// charges just the object and its bytes.
std::expected<void, GpuBudgetError> charge_object(LogicalDevice& device, std::optional<BudgetCounter> kind,
                                                  uint64_t bytes) {
  GpuBudgetCounters request = GpuBudgetCounters::of(BudgetCounter::Objects, 1);
  if (kind) request[*kind] += 1;
  request[BudgetCounter::GpuMemory] = bytes;
  return charge_counters(device, request, bytes);
}

// The same bytes count against two limits, and either can refuse. The table's live totals are not
// touched; the returned lease alone stands for the charge.
std::expected<GpuBudgetLease, GpuBudgetError> charge_transfer(LogicalDevice& device, uint64_t bytes) {
  return admit_with_retry(device, GpuBudgetCounters{}.with(BudgetCounter::GpuMemory, bytes)
                                      .with(BudgetCounter::TransferMemory, bytes));
}

std::expected<GpuBudgetLease, GpuBudgetError> charge_submission(LogicalDevice& device) {
  const GpuBudgetCounters request = GpuBudgetCounters::of(BudgetCounter::Submissions, 1);
  auto admitted = admit_with_retry(device, request);
  // Submissions in flight are the one count the GPU itself gives back. When it runs behind (a loaded machine, a
  // page that submits faster than it draws) the submission waits for earlier ones to finish, keeping the bound,
  // rather than being refused and its commands lost; only work still stuck after the wait is refused.
  const auto deadline = std::chrono::steady_clock::now() + kSubmissionWait;
  // Waits only while this page has submissions of its own pending; if other pages fill the shared
  // limit, it is refused at once. The poll inside admit_with_retry lets finished submissions give
  // their slots back, so the calling thread can be blocked here for about three seconds.
  while (!admitted && device.account().governance->owner_has_pending_submissions(device.account().owner) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    admitted = admit_with_retry(device, request);
  }
  return admitted;
}

// A mapping is charged at three times its size. Under the standard page limit of 67108864 the
// largest size that fits is 22369621, charged as 67108863. An overflowing product never reaches
// admission, so its denial is recorded here.
std::expected<GpuBudgetLease, GpuBudgetError> charge_mapped_memory(LogicalDevice& device, uint64_t size) {
  uint64_t tripled = 0;
  if (__builtin_mul_overflow(size, uint64_t{3}, &tripled)) {
    record_denial(device.account(), "mapped memory");
    return std::unexpected(GpuBudgetError::exhausted("mapped memory"));
  }
  return admit_with_retry(device, GpuBudgetCounters::of(BudgetCounter::MappedMemory, tripled));
}

std::expected<GpuBudgetLease, GpuBudgetError> charge_shader_compilation(LogicalDevice& device,
                                                                        uint64_t source_length) {
  // A source of exactly the maximum, 1048576 by default, goes on to admission; one byte more is
  // refused here, with the denial recorded by hand because no admission runs.
  if (source_length > device.policy().max_shader_source_bytes) {
    record_denial(device.account(), "shader source");
    return std::unexpected(GpuBudgetError::exhausted("shader source"));
  }
  return admit_with_retry(device, GpuBudgetCounters{}.with(BudgetCounter::ShaderSource, source_length)
                                      .with(BudgetCounter::ShaderCompilation, 1));
}

std::expected<GpuBudgetLease, GpuBudgetError> charge_completion_callback(LogicalDevice& device) {
  return admit_with_retry(device, GpuBudgetCounters::of(BudgetCounter::PendingCompletionCallbacks, 1));
}

// leases and work_total change only when everything has succeeded. If the total overflows, the
// admitted lease is not stored and goes on return.
std::expected<void, std::string> charge_command(LogicalDevice& device, std::vector<GpuBudgetLease>& leases,
                                                uint64_t& work_total, uint64_t bytes, uint64_t work) {
  auto admitted = admit_with_retry(device, GpuBudgetCounters{}
                                               .with(BudgetCounter::Commands, 1)
                                               .with(BudgetCounter::GpuMemory, bytes)
                                               .with(BudgetCounter::ShaderWork, work));
  if (!admitted) return std::unexpected(admitted.error().text());
  uint64_t total = 0;
  if (__builtin_add_overflow(work_total, work, &total)) return std::unexpected(std::string("shader work overflow"));
  work_total = total;
  leases.push_back(*std::move(admitted));
  return {};
}

// ---------------------------------------------------------------------------------------------------------------
// Textures

uint64_t texture_estimate(const TextureRequest& request) {
  // Keeps the shifts below at 31 or less; shifting a 32-bit value by 32 or more is undefined.
  if (request.mip_level_count > 32) return kTooLarge;
  const TextureFormatInfo* format = texture_format_info(request.format);
  const uint64_t block_width = format ? format->block_width : 1;
  const uint64_t block_height = format ? format->block_height : 1;
  // An unknown format, or one without a byte size, is counted at 16 bytes per block.
  const uint64_t bytes_per_block = format && format->bytes_per_block != 0 ? format->bytes_per_block : 16;
  // For a 256 by 256 texture with three levels, one layer, one sample and single-texel blocks of 4
  // bytes, the levels hold 65536, 16384 and 4096 blocks, giving 344064 bytes. Zero levels give 0.
  uint64_t total = 0;
  for (uint32_t level = 0; level < request.mip_level_count; ++level) {
    const uint64_t width = std::max<uint64_t>(request.width >> level, 1);
    const uint64_t height = std::max<uint64_t>(request.height >> level, 1);
    // Only 3D depth shrinks with the level: at level 2 a depth of 8 becomes 2, while 8 array
    // layers stay 8.
    const uint64_t depth = request.dimension == WGPUTextureDimension_3D
                               ? std::max<uint64_t>(request.depth_or_array_layers >> level, 1)
                               : request.depth_or_array_layers;
    uint64_t bytes = 0;
    // Partial blocks count as whole ones: 10 texels across blocks 4 wide make 3.
    const uint64_t blocks = ((width + block_width - 1) / block_width) * ((height + block_height - 1) / block_height);
    if (__builtin_mul_overflow(blocks, depth, &bytes) || __builtin_mul_overflow(bytes, bytes_per_block, &bytes) ||
        __builtin_mul_overflow(bytes, uint64_t{request.sample_count}, &bytes) ||
        __builtin_add_overflow(total, bytes, &total)) {
      return kTooLarge;
    }
  }
  return total;
}

std::expected<ResourceHandle, GpuBudgetError> create_texture(LogicalDevice& device, const TextureRequest& request,
                                                             std::string_view label) {
  const uint64_t estimate = texture_estimate(request);
  // Charging comes before the native call, so a refused texture is never created.
  if (auto charged = charge_object(device, BudgetCounter::Textures, estimate); !charged) {
    return std::unexpected(charged.error());
  }
  WGPUTextureDescriptor descriptor{};
  descriptor.label = string_view_of(label);
  descriptor.usage = request.usage & 0x1003F;
  descriptor.dimension = request.dimension;
  descriptor.size = {request.width, request.height, request.depth_or_array_layers};
  descriptor.format = request.format;
  descriptor.mipLevelCount = request.mip_level_count;
  descriptor.sampleCount = request.sample_count;
  descriptor.viewFormatCount = request.view_formats.size();
  descriptor.viewFormats = request.view_formats.empty() ? nullptr : request.view_formats.data();
  NativeTexture native =
      device.device() ? adopt_native<NativeTexture>(wgpuDeviceCreateTexture(device.device(), &descriptor)) : nullptr;
  return device.table().insert(Texture{std::move(native)}, estimate);
}

// Only inserts: unlike create_texture it makes no charge, so bytes has to match what the caller
// has charged.
ResourceHandle insert_query_set(LogicalDevice& device, QuerySet record, uint64_t bytes) {
  return device.table().insert(std::move(record), bytes);
}

ResourceHandle insert_bind_group_layout(LogicalDevice& device, NativeBindGroupLayout layout) {
  return device.table().insert(BindGroupLayout{std::move(layout)}, 0);
}

}  // namespace morva::gpu
