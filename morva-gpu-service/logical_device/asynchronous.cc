/*
 * Carries the results of submitted work and buffer mappings from native callbacks to single-result
 * channels. A heap-allocated record travels as userdata; the callback takes it back, drops budget
 * leases, sends the result and raises the completion signal last. Without a queue the submitted
 * work counts as done and its callback runs inline.
 */
#include "morva-gpu-service/logical_device/asynchronous.h"

#include <memory>

namespace morva::gpu {

namespace {

struct WorkDone {
  std::vector<GpuBudgetLease> leases;
  std::optional<CompletionSender> sender;
  std::shared_ptr<CompletionSignal> completion;
};

// The leases held here go before the message and the signal, so whoever reacts to either finds
// them already released.
void on_work_done(WGPUQueueWorkDoneStatus, WGPUStringView, void* userdata, void*) {
  std::unique_ptr<WorkDone> done(static_cast<WorkDone*>(userdata));
  done->leases.clear();
  if (done->sender) (void)done->sender->send(CompletionCompleted{});
  done->completion->signal();
}

void on_mapped(WGPUMapAsyncStatus status, WGPUStringView, void* userdata, void*) {
  std::unique_ptr<MappingRequest> request(static_cast<MappingRequest*>(userdata));
  request->callback_lease.reset();
  if (status == WGPUMapAsyncStatus_Success) {
    (void)request->sender.send(CompletionCompleted{});
  } else {
    // The buffer may have been unmapped and mapped again since, and then holds another lease that
    // must stay. Only a matching lease is swapped out, and it is dropped after with has returned.
    GpuBudgetLease freed = request->mapping->with([&](GpuBudgetLease& held) {
      return held == request->mapped_lease ? std::exchange(held, nullptr) : nullptr;
    });
    freed.reset();
    request->mapped_lease.reset();
    (void)request->sender.send(CompletionFailed{"Error occurred when trying to async map a buffer"});
  }
  request->completion->signal();
}

}  // namespace

// The message is tested before the status, so a result that arrived is returned even if its sender
// is gone.
std::optional<CompletionMessage> try_receive_completion(CompletionReceiver& receiver) {
  base::RecvStatus status = base::RecvStatus::Empty;
  std::optional<CompletionMessage> message = receiver.try_recv(&status);
  if (message) return message;
  if (status == base::RecvStatus::Disconnected) return CompletionFailed{"GPU completion channel closed"};
  return std::nullopt;
}

void on_submitted_work_done(LogicalDevice& device, std::vector<GpuBudgetLease> leases,
                            std::optional<CompletionSender> sender) {
  auto* done = new WorkDone{std::move(leases), std::move(sender), device.completion()};
  if (!device.queue()) {
    on_work_done(WGPUQueueWorkDoneStatus_Success, WGPUStringView{}, done, nullptr);
    return;
  }
  WGPUQueueWorkDoneCallbackInfo info{};
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = &on_work_done;
  info.userdata1 = done;
  (void)wgpuQueueOnSubmittedWorkDone(device.queue(), info);
}

std::pair<CompletionReceiver, GpuBudgetLease> watch_submitted_work(LogicalDevice& device) {
  auto [sender, receiver] = base::channel<CompletionMessage>();
  auto admitted = charge_completion_callback(device);
  if (!admitted) {
    (void)sender.send(CompletionFailed{admitted.error().text()});
    return {std::move(receiver), nullptr};
  }
  // One copy of the lease goes with the callback, the other to the caller.
  GpuBudgetLease lease = *admitted;
  on_submitted_work_done(device, {*std::move(admitted)}, std::move(sender));
  return {std::move(receiver), std::move(lease)};
}

WGPUBufferMapCallbackInfo mapping_callback_info(MappingRequest request) {
  WGPUBufferMapCallbackInfo info{};
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = &on_mapped;
  // Freed by on_mapped, so the returned info has to be used for exactly one map call.
  info.userdata1 = new MappingRequest(std::move(request));
  return info;
}

}  // namespace morva::gpu
