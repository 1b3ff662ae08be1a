// The process's V8 platform: libplatform's default one, with zone memory from the shared segment pool
// (zone_memory.h) in place of each worker thread's malloc arena.
#pragma once

#include <v8-platform.h>

#include <memory>

namespace morva::js {

// Forwards every call to `inner`, except where zones get their memory.
class EnginePlatform final : public v8::Platform {
 public:
  explicit EnginePlatform(std::unique_ptr<v8::Platform> inner);

  // libplatform's own platform, which its message-loop pump needs.
  [[nodiscard]] v8::Platform* inner() const { return inner_.get(); }

  v8::PageAllocator* GetPageAllocator() override;
  v8::ZoneBackingAllocator* GetZoneBackingAllocator() override;
  void OnCriticalMemoryPressure() override;
  bool OnCriticalMemoryPressure(size_t length) override;
  int NumberOfWorkerThreads() override;
  std::shared_ptr<v8::TaskRunner> GetForegroundTaskRunner(v8::Isolate* isolate) override;
  void CallOnWorkerThread(std::unique_ptr<v8::Task> task) override;
  void CallBlockingTaskOnWorkerThread(std::unique_ptr<v8::Task> task) override;
  void CallLowPriorityTaskOnWorkerThread(std::unique_ptr<v8::Task> task) override;
  void CallDelayedOnWorkerThread(std::unique_ptr<v8::Task> task, double delay_in_seconds) override;
  bool IdleTasksEnabled(v8::Isolate* isolate) override;
  std::unique_ptr<v8::JobHandle> PostJob(v8::TaskPriority priority, std::unique_ptr<v8::JobTask> job_task) override;
  double MonotonicallyIncreasingTime() override;
  double CurrentClockTimeMillis() override;
  StackTracePrinter GetStackTracePrinter() override;
  v8::TracingController* GetTracingController() override;
  void DumpWithoutCrashing() override;
  v8::HighAllocationThroughputObserver* GetHighAllocationThroughputObserver() override;

 private:
  std::unique_ptr<v8::Platform> inner_;
};

}  // namespace morva::js
