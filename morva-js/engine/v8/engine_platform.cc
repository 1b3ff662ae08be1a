/*
 * Wraps another V8 platform and answers one question itself: where zones get their memory. V8
 * fetches the allocator object from GetZoneBackingAllocator and takes two function pointers from
 * it, which lead to the segment functions of zone_memory.h. Worker threads, tasks, jobs, clocks,
 * page memory and tracing stay with the inner platform, and its results come back unchanged.
 */
#include "morva-js/engine/v8/engine_platform.h"

#include <utility>

#include "morva-js/engine/v8/zone_memory.h"

namespace morva::js {

namespace {

// Holds no state, so one instance can serve all platforms and threads. The two functions form a
// pair: memory handed out by the first must go back through the second, so change both or neither.
class PooledZoneAllocator final : public v8::ZoneBackingAllocator {
 public:
  [[nodiscard]] MallocFn GetMallocFn() const override { return &allocate_zone_segment; }
  [[nodiscard]] FreeFn GetFreeFn() const override { return &free_zone_segment; }
};

}  // namespace

// Takes ownership of `inner`, which must not be null: the forwarding methods dereference it
// without a test.
EnginePlatform::EnginePlatform(std::unique_ptr<v8::Platform> inner) : inner_(std::move(inner)) {}

v8::PageAllocator* EnginePlatform::GetPageAllocator() { return inner_->GetPageAllocator(); }

v8::ZoneBackingAllocator* EnginePlatform::GetZoneBackingAllocator() {
  // Built on the first call and kept until the process ends, so the pointer stays valid even after
  // this platform object is destroyed.
  static PooledZoneAllocator allocator;
  return &allocator;
}

void EnginePlatform::OnCriticalMemoryPressure() { inner_->OnCriticalMemoryPressure(); }

bool EnginePlatform::OnCriticalMemoryPressure(size_t length) { return inner_->OnCriticalMemoryPressure(length); }

int EnginePlatform::NumberOfWorkerThreads() { return inner_->NumberOfWorkerThreads(); }

std::shared_ptr<v8::TaskRunner> EnginePlatform::GetForegroundTaskRunner(v8::Isolate* isolate) {
  return inner_->GetForegroundTaskRunner(isolate);
}

void EnginePlatform::CallOnWorkerThread(std::unique_ptr<v8::Task> task) { inner_->CallOnWorkerThread(std::move(task)); }

void EnginePlatform::CallBlockingTaskOnWorkerThread(std::unique_ptr<v8::Task> task) {
  inner_->CallBlockingTaskOnWorkerThread(std::move(task));
}

void EnginePlatform::CallLowPriorityTaskOnWorkerThread(std::unique_ptr<v8::Task> task) {
  inner_->CallLowPriorityTaskOnWorkerThread(std::move(task));
}

void EnginePlatform::CallDelayedOnWorkerThread(std::unique_ptr<v8::Task> task, double delay_in_seconds) {
  inner_->CallDelayedOnWorkerThread(std::move(task), delay_in_seconds);
}

bool EnginePlatform::IdleTasksEnabled(v8::Isolate* isolate) { return inner_->IdleTasksEnabled(isolate); }

std::unique_ptr<v8::JobHandle> EnginePlatform::PostJob(v8::TaskPriority priority,
                                                       std::unique_ptr<v8::JobTask> job_task) {
  return inner_->PostJob(priority, std::move(job_task));
}

double EnginePlatform::MonotonicallyIncreasingTime() { return inner_->MonotonicallyIncreasingTime(); }

double EnginePlatform::CurrentClockTimeMillis() { return inner_->CurrentClockTimeMillis(); }

v8::Platform::StackTracePrinter EnginePlatform::GetStackTracePrinter() { return inner_->GetStackTracePrinter(); }

v8::TracingController* EnginePlatform::GetTracingController() { return inner_->GetTracingController(); }

void EnginePlatform::DumpWithoutCrashing() { inner_->DumpWithoutCrashing(); }

v8::HighAllocationThroughputObserver* EnginePlatform::GetHighAllocationThroughputObserver() {
  return inner_->GetHighAllocationThroughputObserver();
}

}  // namespace morva::js
