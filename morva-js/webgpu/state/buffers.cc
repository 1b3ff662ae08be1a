/*
 * Carries out a page's buffer calls: creation, queue writes, mapping, access to mapped bytes,
 * unmapping and destruction. A BufferRecord holds what the page can observe (size, usage, map
 * state and mode), and its optional handle leads to the gpu::Buffer in the logical device's table.
 * create_buffer may start a buffer as Mapped; map_buffer_async moves an Unmapped one to Pending
 * and queues a request, and mapped_range and write_mapped_range work only on a Mapped one.
 * unmap_buffer and destroy_buffer return it to Unmapped and cancel queued maps. Without a native
 * object the same states are kept, but no bytes move.
 */
#include "morva-js/webgpu/state/buffers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "morva-gpu-service/logical_device/commands.h"
#include "morva-js/webgpu/state/asynchronous.h"

namespace morva::js {

using base::json::Json;

namespace {

// The two map bits serve both as usage flags and as mapAsync modes (READ is 1, WRITE is 2).
// map_buffer_async relies on this when it tests `usage & mode`.
constexpr std::uint32_t kMapRead = 0x1;
constexpr std::uint32_t kMapWrite = 0x2;
constexpr std::uint32_t kCopySrc = 0x4;
constexpr std::uint32_t kCopyDst = 0x8;
// Ten bits, 0x1 to 0x200; buffer_validation_message refuses a usage with any bit above them.
constexpr std::uint32_t kDefinedUsageBits = 0x3FF;

// Reads a count leniently: a missing member, a fraction or a string gives 0, and a negative
// integer is raised to 0. The unsigned case comes first because is_number_integer is also true for
// unsigned values, and those above the int64 range would turn negative in the second branch.
std::uint64_t descriptor_count(const Json& descriptor, const char* key) {
  const auto found = descriptor.find(key);
  if (found == descriptor.end()) return 0;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer()) return std::max<std::int64_t>(found->get<std::int64_t>(), 0);
  return 0;
}

// Null covers three cases: no logical device, a record without a handle, and a handle the table no
// longer resolves.
gpu::Buffer* native_entry(WebGpuHost& host, const BufferRecord& record) {
  if (!host.logical_device || !record.native) return nullptr;
  return host.logical_device->table().get<gpu::Buffer>(*record.native);
}

bool device_lost(const WebGpuHost& host) {
  return host.logical_device && gpu::device_lost_message(host.logical_device->lost()).has_value();
}

// The buffer record a token names, released tokens included (destroy and unmap act on them too).
BufferRecord* buffer_including_released(WebGpuHost& host, GpuToken token) {
  const auto found = host.token_map.find(token);
  return found == host.token_map.end() ? nullptr : host.objects.get<BufferRecord>(found->second);
}

// Range [offset, offset + size) inside `limit`, without overflow.
bool range_inside(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
  // Subtracting after the first comparison avoids a sum that could wrap. With limit 16, offset 8
  // and size 8 fit, and offset 16 with size 0 is still inside. Offset 2^64-4 with size 8 would add
  // up to 4, but fails at `offset <= limit`.
  return offset <= limit && size <= limit - offset;
}

}  // namespace

// Converts a page's number, which arrives as a double, by cutting the fraction: 7.9 gives 7.
// Written as !(value > 0) so that NaN gives 0 along with negatives; infinity gives 0 too.
std::uint64_t count_from_number(double value) {
  if (!(value > 0) || std::isinf(value)) return 0;
  // The constant is 2^64, the first double too large for the type. Casting such a value is
  // undefined behaviour, so it is capped at the maximum, which then fails ordinary range checks.
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

std::optional<std::string> buffer_validation_message(std::uint32_t usage, std::uint64_t size,
                                                     std::uint64_t max_buffer_size) {
  if ((usage & ~kDefinedUsageBits) != 0) {
    return fmt::format("buffer usage {:#x} sets undefined bits {:#x}", usage, usage & ~kDefinedUsageBits);
  }
  if (usage == 0) return "buffer usage must not be zero";
  // The mask is every defined bit except the two allowed ones, here 0x3F6. MAP_READ with COPY_DST
  // is 0x9, and 0x9 & 0x3F6 is 0, so it passes; MAP_READ with COPY_SRC is 0x5 and leaves 0x4, so
  // it is refused. Both map bits together (0x3) also stop here.
  if ((usage & kMapRead) != 0 && (usage & (kDefinedUsageBits & ~(kMapRead | kCopyDst))) != 0) {
    return "buffer usage MAP_READ may only be combined with COPY_DST";
  }
  if ((usage & kMapWrite) != 0 && (usage & (kDefinedUsageBits & ~(kMapWrite | kCopySrc))) != 0) {
    return "buffer usage MAP_WRITE may only be combined with COPY_SRC";
  }
  if (size > max_buffer_size) return fmt::format("buffer size {} exceeds device maxBufferSize {}", size, max_buffer_size);
  return std::nullopt;
}

Json create_buffer(WebGpuHost& host, GpuToken device_token, std::string_view descriptor_json) {
  const Json descriptor = descriptor_object(descriptor_json);
  CreationScope scope(host, device_token, ScopeForm::Creating);

  const DeviceRecord* device = resolve_record<DeviceRecord>(host, scope.device());
  const std::optional<std::uint64_t> max_size =
      device ? webgpu::webgpu_limit_value(device->limits, "maxBufferSize") : std::nullopt;
  // A token that names no device and a device without a readable maxBufferSize give the same
  // answer.
  if (!max_size) return scope.finish(Json{{"result", "invalid-device"}});

  const std::uint64_t size = descriptor_count(descriptor, "size");
  const auto usage = static_cast<std::uint32_t>(descriptor_count(descriptor, "usage"));
  const auto mapped_at_creation = descriptor.find("mappedAtCreation");
  const bool mapped = mapped_at_creation != descriptor.end() && mapped_at_creation->is_boolean() &&
                      mapped_at_creation->get<bool>();
  const auto label_field = descriptor.find("label");
  const std::string label =
      label_field != descriptor.end() && label_field->is_string() ? label_field->get<std::string>() : "";

  // Checked before validation, and the only failure past the device check that registers no
  // buffer. A size of 6 with mappedAtCreation answers "range" without a token, while size 6
  // unmapped goes on to be validated.
  if (mapped && size % 4 != 0) {
    Json record = Json::object();
    record["result"] = "range";
    record["error"] = fmt::format("mappedAtCreation buffer size {} must be a multiple of 4", size);
    return scope.finish(std::move(record));
  }

  BufferRecord buffer;
  buffer.device = scope.device();
  buffer.size = size;
  buffer.usage = usage;
  const std::optional<std::string> invalid = buffer_validation_message(usage, size, *max_size);
  // An invalid buffer still gets a record and a token, so later calls can find it and refuse it by
  // this flag.
  buffer.valid = !invalid;
  if (buffer.valid && host.logical_device) {
    gpu::LogicalDevice& logical = *host.logical_device;
    gpu::GpuBudgetLease mapped_lease;
    bool admitted = true;
    // Mapped memory is charged before the object so that a refusal here skips the object charge,
    // which would otherwise need cancelling. The lease sits in a local until the buffer exists,
    // then moves into its mapping slot.
    if (mapped) {
      auto charged = gpu::charge_mapped_memory(logical, size);
      admitted = charged.has_value();
      if (charged) mapped_lease = *std::move(charged);
    }
    if (admitted && gpu::charge_object(logical, gpu::BudgetCounter::Buffers, size).has_value()) {
      WGPUBufferDescriptor native_descriptor{};
      native_descriptor.usage = usage;
      native_descriptor.size = size;
      native_descriptor.mappedAtCreation = mapped ? 1u : 0u;
      // A logical device that only counts (no native device) admits the buffer without making one.
      gpu::NativeBuffer native =
          logical.device()
              ? gpu::adopt_native<gpu::NativeBuffer>(wgpuDeviceCreateBuffer(logical.device(), &native_descriptor))
              : nullptr;
      // A null native counts as a failure only when there is a native device to have made it.
      if (native || !logical.device()) {
        gpu::Buffer entry{std::move(native)};
        entry.size = size;
        (void)entry.mapping->replace(std::move(mapped_lease));
        buffer.native = logical.table().insert(std::move(entry), size);
        // Set only once the entry is in the table, so a mapped creation that is refused a charge
        // or fails natively is not marked Mapped.
        buffer.map_state = mapped ? MapState::Mapped : MapState::Unmapped;
      } else {
        // Must name the same size that charge_object was given; insert takes the charge over only
        // on the other branch.
        logical.table().cancel_charge(size);
      }
    }
  } else if (mapped) {
    // Without a native buffer the page still gets writable ranges, whose bytes go nowhere.
    buffer.map_state = MapState::Mapped;
  }
  // A mapping made at creation is writable whatever the usage says, so write_mapped_range accepts
  // a buffer that has only COPY_SRC.
  if (buffer.map_state == MapState::Mapped) buffer.map_mode = kMapWrite;

  // Both values are read before register_object, because the record is moved into it.
  const bool real = buffer.native.has_value();
  const std::string state(map_state_name(buffer.map_state));
  const GpuToken token = register_object(host, label, std::move(buffer));
  Json record = Json::object();
  record["token"] = token;
  record["size"] = size;
  record["usage"] = usage;
  record["mapState"] = state;
  record["label"] = label;
  // Lets the caller tell a native buffer from a bare record: a valid buffer without a native
  // object answers "ok" with `real` false.
  record["real"] = real;
  record["result"] = invalid ? "invalid" : "ok";
  if (invalid) record["error"] = *invalid;
  return scope.finish(std::move(record));
}

// Marks the requests instead of erasing them, so each stays in host.pending and can still report
// its failure.
void cancel_pending_maps(WebGpuHost& host, GpuToken buffer) {
  for (PendingGpuRequest& request : host.pending) {
    if (request.kind != PendingGpuRequest::Kind::BufferMap || request.target != buffer) continue;
    request.cancelled = true;
    request.status = PendingGpuRequest::Status::Failed;
    request.failure = "mapping was cancelled";
  }
}

bool destroy_buffer(WebGpuHost& host, GpuToken token) {
  // Comes before the lookup, so requests aimed at the token are cancelled even when it names no
  // record.
  cancel_pending_maps(host, token);
  BufferRecord* record = buffer_including_released(host, token);
  if (!record) return false;
  record->destroyed = true;
  record->map_state = MapState::Unmapped;
  record->map_mode = 0;
  // Emptying the handle while taking it makes a second destroy harmless: it finds nothing to
  // remove and still returns true.
  if (const std::optional<gpu::ResourceHandle> native = std::exchange(record->native, std::nullopt);
      native && host.logical_device) {
    host.logical_device->table().remove(*native);
  }
  return true;
}

bool unmap_buffer(WebGpuHost& host, GpuToken token) {
  cancel_pending_maps(host, token);
  BufferRecord* record = buffer_including_released(host, token);
  if (!record) return false;
  const MapState old_state = std::exchange(record->map_state, MapState::Unmapped);
  record->map_mode = 0;
  // Pending continues past this point as well as Mapped, since a map under way must be called off
  // on the native buffer and its slot freed.
  if (old_state == MapState::Unmapped) return true;
  if (gpu::Buffer* entry = native_entry(host, *record)) {
    (void)entry->mapping->replace(nullptr);
    const gpu::LogicalDevice& logical = *host.logical_device;
    if (logical.device() && entry->native) {
      // The scope catches a validation error the unmap may raise, and the popped result is
      // discarded, so it does not surface as an uncaptured device error.
      wgpuDevicePushErrorScope(logical.device(), WGPUErrorFilter_Validation);
      wgpuBufferUnmap(entry->native->get());
      (void)gpu::pop_error_scope_now(logical.instance(), logical.device());
    }
  }
  return true;
}

Json write_buffer(WebGpuHost& host, GpuToken buffer_token, double offset_number, double size_number,
                  const std::optional<std::vector<std::uint8_t>>& bytes, GpuToken queue) {
  const std::uint64_t offset = count_from_number(offset_number);
  const std::uint64_t size = count_from_number(size_number);
  CreationScope scope(host, queue, ScopeForm::Writing);
  // The checks run from the record's existence to its state, usage, alignment and range, and the
  // first that fails picks the message.
  BufferRecord* record = resolve_record<BufferRecord>(host, buffer_token);
  if (!record) return scope.finish(failure_record("writeBuffer destination is not a valid buffer"));
  if (!record->valid) return scope.finish(failure_record("writeBuffer destination is an invalid buffer"));
  if (record->destroyed) return scope.finish(failure_record("writeBuffer destination has been destroyed"));
  if (record->map_state != MapState::Unmapped) {
    return scope.finish(failure_record("writeBuffer destination must be unmapped"));
  }
  if ((record->usage & kCopyDst) == 0) {
    return scope.finish(failure_record("writeBuffer destination is missing COPY_DST usage"));
  }
  if (offset % 4 != 0 || size % 4 != 0) {
    return scope.finish(
        failure_record(fmt::format("writeBuffer bufferOffset {} and size {} must be multiples of 4", offset, size)));
  }
  // Measured against the page-visible size, so it also holds for buffers that have no native
  // object.
  if (!range_inside(offset, size, record->size)) {
    return scope.finish(failure_record(fmt::format("writeBuffer range [{}, {}+{}) exceeds buffer size {}", offset,
                                                   offset, size, record->size)));
  }
  const Json done{{"ok", true}};
  gpu::Buffer* entry = native_entry(host, *record);
  // Without a native buffer a write that passed the checks counts as done, and the bytes are not
  // looked at.
  if (!record->native || !host.logical_device) return scope.finish(done);
  if (!bytes) {
    return scope.finish(failure_record("writeBuffer byte transfer is unavailable on this JS backend (P35-T3f)"));
  }
  constexpr std::string_view kElsewhere = "writeBuffer destination belongs to another device or is destroyed";
  // Repeats the range test with the number of bytes really supplied and the native entry's own
  // size, as those are what the queue call below uses.
  if (!entry || !range_inside(offset, bytes->size(), entry->size)) return scope.finish(failure_record(kElsewhere));
  gpu::LogicalDevice& logical = *host.logical_device;
  // Two admissions are needed, one for the bytes and one for the submission. If the second is
  // refused, the first lease ends with this function's locals.
  auto transfer = gpu::charge_transfer(logical, bytes->size());
  if (!transfer) return scope.finish(failure_record(kElsewhere));
  auto submission = gpu::charge_submission(logical);
  if (!submission) return scope.finish(failure_record(kElsewhere));
  if (logical.queue() && entry->native) {
    wgpuQueueWriteBuffer(logical.queue(), entry->native->get(), offset, bytes->data(), bytes->size());
    gpu::flush_queue_writes(logical.queue());
  }
  // The leases return when the GPU has taken the bytes, so a page writing faster than the GPU runs into its
  // transfer budget instead of queueing without bound.
  gpu::on_submitted_work_done(logical, {*std::move(transfer), *std::move(submission)});
  return scope.finish(done);
}

Json map_buffer_async(WebGpuHost& host, GpuToken buffer_token, double mode_number, double offset_number,
                      double size_number) {
  const std::uint64_t offset = count_from_number(offset_number);
  const std::uint64_t size = count_from_number(size_number);
  // Capped instead of wrapped: 2^32+1 becomes 0xFFFFFFFF and is refused below, where a plain
  // 32-bit cast would have turned it into READ.
  const std::uint64_t mode = std::min<std::uint64_t>(count_from_number(mode_number), 0xFFFFFFFFu);
  CreationScope scope(host, buffer_token, ScopeForm::Writing);
  BufferRecord* record = resolve_record<BufferRecord>(host, buffer_token);
  if (!record) return scope.finish(failure_record("buffer is not a valid buffer"));
  if (!record->valid || record->destroyed) return scope.finish(failure_record("buffer is invalid or destroyed"));
  if (record->map_state != MapState::Unmapped) {
    return scope.finish(failure_record("buffer is already mapped or has a pending map"));
  }
  // An exact comparison, so READ and WRITE together (3) fail as 0 does, and the usage test after
  // it looks at a single bit.
  if (mode != kMapRead && mode != kMapWrite) {
    return scope.finish(failure_record("mapAsync mode must be exactly one of READ or WRITE"));
  }
  if ((record->usage & mode) == 0) return scope.finish(failure_record("buffer usage is missing MAP_READ or MAP_WRITE"));
  if (offset % 8 != 0 || size % 4 != 0) {
    return scope.finish(failure_record("mapAsync offset must be a multiple of 8 and size a multiple of 4"));
  }
  if (!range_inside(offset, size, record->size)) return scope.finish(failure_record("mapAsync range exceeds the buffer size"));
  if (!device_alive(host, record->device)) return scope.finish(failure_record("device is destroyed"));

  PendingGpuRequest request;
  request.kind = PendingGpuRequest::Kind::BufferMap;
  request.target = buffer_token;
  request.device = record->device;
  // With nothing native to wait for, the request is queued as already succeeded and needs no
  // receiver or leases.
  if (!host.logical_device || !record->native) {
    request.status = PendingGpuRequest::Status::Succeeded;
  } else {
    gpu::LogicalDevice& logical = *host.logical_device;
    gpu::Buffer* entry = logical.table().get<gpu::Buffer>(*record->native);
    if (!entry) return scope.finish(failure_record("invalid map buffer"));
    if (!range_inside(offset, size, entry->size)) return scope.finish(failure_record("invalid map range"));
    auto callback_lease = gpu::charge_completion_callback(logical);
    if (!callback_lease) return scope.finish(failure_record(callback_lease.error().text()));
    auto mapped_lease = gpu::charge_mapped_memory(logical, size);
    if (!mapped_lease) return scope.finish(failure_record(mapped_lease.error().text()));
    // Testing and filling the slot happen in one call to `with`, so nothing can claim it in
    // between. unmap_buffer empties the slot, which lets the buffer be mapped again.
    const bool slot_taken = entry->mapping->with([&](gpu::GpuBudgetLease& held) {
      if (held) return true;
      held = *mapped_lease;
      return false;
    });
    if (slot_taken) return scope.finish(failure_record("buffer mapping already admitted"));
    // The receiver gets a completion on both paths: from the native callback, or sent at once on a
    // counting device. Whoever reads the request can therefore treat the two alike.
    auto [sender, receiver] = base::channel<gpu::CompletionMessage>();
    if (entry->native) {
      (void)wgpuBufferMapAsync(entry->native->get(), static_cast<WGPUMapMode>(mode), offset, size,
                               gpu::mapping_callback_info(gpu::MappingRequest{entry->mapping, *mapped_lease,
                                                                              *callback_lease, std::move(sender),
                                                                              logical.completion()}));
    } else {
      (void)sender.send(gpu::CompletionCompleted{});
    }
    request.receiver = std::move(receiver);
    // The move must follow the map call, which copies the same lease into its MappingRequest.
    request.held_lease = *std::move(callback_lease);
  }
  // Changed only after the last possible refusal, so a failed call leaves the buffer Unmapped and
  // free to be mapped again.
  record->map_state = MapState::Pending;
  record->map_mode = static_cast<std::uint32_t>(mode);
  const std::uint64_t id = enqueue_completion(host, std::move(request));
  return scope.finish(Json{{"ok", true}, {"request", id}});
}

namespace {

// The native buffer mapped with `mode` (0: either) at [offset, offset + size), after every check the device would
// otherwise fail by answering null.
const gpu::Buffer* mapped_entry(WebGpuHost& host, GpuToken token, std::uint32_t mode, std::uint64_t offset,
                                std::uint64_t size) {
  const BufferRecord* record = resolve_record<BufferRecord>(host, token);
  // With mode 0 the last test is always met, so it accepts both kinds of mapping; with kMapWrite a
  // READ mapping is turned away.
  if (!record || record->map_state != MapState::Mapped || (record->map_mode & mode) != mode) return nullptr;
  if (device_lost(host)) return nullptr;
  const gpu::Buffer* entry = native_entry(host, *record);
  if (!entry || !entry->native || !range_inside(offset, size, entry->size)) return nullptr;
  return entry;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> mapped_range(WebGpuHost& host, GpuToken token, double offset_number,
                                                      double size_number) {
  const std::uint64_t offset = count_from_number(offset_number);
  const std::uint64_t size = count_from_number(size_number);
  // Either mode can be read: a write mapping's range starts as the buffer's contents.
  const gpu::Buffer* entry = mapped_entry(host, token, 0, offset, size);
  if (!entry) return std::nullopt;
  // The native pointer is good only while the buffer stays mapped, so the bytes are copied out
  // before returning.
  const auto* bytes = static_cast<const std::uint8_t*>(wgpuBufferGetConstMappedRange(entry->native->get(), offset, size));
  // A null pointer is a failure only if bytes were asked for; an empty range yields an empty
  // vector, which callers can tell from nullopt.
  if (!bytes && size != 0) return std::nullopt;
  return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}

bool write_mapped_range(WebGpuHost& host, GpuToken token, double offset_number, const std::vector<std::uint8_t>& bytes) {
  const std::uint64_t offset = count_from_number(offset_number);
  const gpu::Buffer* entry = mapped_entry(host, token, kMapWrite, offset, bytes.size());
  if (!entry) return false;
  // Comes after the mapping check, so an empty write to an unmapped buffer still returns false,
  // while one to a mapped buffer succeeds without asking for a pointer.
  if (bytes.empty()) return true;
  void* target = wgpuBufferGetMappedRange(entry->native->get(), offset, bytes.size());
  if (!target) return false;
  std::memcpy(target, bytes.data(), bytes.size());
  return true;
}

}  // namespace morva::js
