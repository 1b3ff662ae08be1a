// Asynchronous results of a logical device: completion of submitted work and buffer mappings come back through
// single-result channels, filled by callbacks that the library runs inside device polls, each followed by a
// signal of the shared completion signal.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "morva-base/channel.h"
#include "morva-gpu-service/logical_device/logical_device.h"

namespace morva::gpu {

struct CompletionCompleted {
  friend bool operator==(const CompletionCompleted&, const CompletionCompleted&) = default;
};
struct CompletionFailed {
  std::string message;
  friend bool operator==(const CompletionFailed&, const CompletionFailed&) = default;
};
using CompletionMessage = std::variant<CompletionCompleted, CompletionFailed>;
using CompletionReceiver = base::Receiver<CompletionMessage>;
using CompletionSender = base::Sender<CompletionMessage>;

// Nothing yet, or the result; a sender gone without one reads as failed "GPU completion channel closed".
[[nodiscard]] std::optional<CompletionMessage> try_receive_completion(CompletionReceiver& receiver);

// Runs once the GPU has finished the work submitted so far: lets `leases` go, sends "completed" when a sender is
// given, then signals completion.
void on_submitted_work_done(LogicalDevice& device, std::vector<GpuBudgetLease> leases,
                            std::optional<CompletionSender> sender = std::nullopt);

// The service side of onSubmittedWorkDone: a refused completion callback is answered at once as failed with the
// budget text, without a lease.
[[nodiscard]] std::pair<CompletionReceiver, GpuBudgetLease> watch_submitted_work(LogicalDevice& device);

// What a mapping's completion callback holds: the buffer's mapping record, the mapped-memory lease stored there
// for this mapping, the admitted completion callback, the channel and the signal.
struct MappingRequest {
  BufferMapping mapping;
  GpuBudgetLease mapped_lease;
  GpuBudgetLease callback_lease;
  CompletionSender sender;
  std::shared_ptr<CompletionSignal> completion;
};
// The callback for wgpuBufferMapAsync (run in device polls). A failed mapping frees the mapped memory when the
// buffer still holds this mapping's lease; a successful one keeps it until unmap or removal.
[[nodiscard]] WGPUBufferMapCallbackInfo mapping_callback_info(MappingRequest request);

}  // namespace morva::gpu
