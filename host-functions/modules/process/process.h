// host.process: programs started as child processes whose output lines the script polls while they run, and
// which it can kill with everything they started. The children are the page's: they share the page's child
// process registry (its lock, its wake-up and its list, which page hide kills). Capability "host.process".
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host-functions/host_call.h"
#include "host-functions/modules/fs/file_policy.h"
#include "host-functions/modules/shell/shell.h"
#include "morva-scene/page/runtime/page_lifecycle.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 3> kProcessMethods = {"spawn", "poll", "kill"};
enum class ProcessMethod { Spawn, Poll, Kill };

// Lines queued per child before its readers wait for a poll (and the child, on its full pipe, for them).
inline constexpr std::size_t kPendingEventBackpressure = 16384;
inline constexpr std::size_t kMaxRunningChildren = 64;
// How long an exit is held back while the child's pipes are still open, so that output still in them comes first.
inline constexpr std::chrono::milliseconds kExitGrace{500};

struct ProcessEvent {
  enum class Kind { Stdout, Stderr, Exit };
  Kind kind = Kind::Stdout;
  std::string line;
  std::optional<int> code;  // exit only; none when a signal ended the child
};

struct ProcessEntry {
  pid_t pid = 0;
  std::deque<ProcessEvent> events;
  std::optional<std::chrono::steady_clock::time_point> exit_seen_at;
  // Set once the child has been reaped: its exit code, none for a signal death.
  std::optional<std::optional<int>> status;
  bool exit_reported = false;
  std::uint8_t open_readers = 2;
};

struct ProcessHost {
  FileAccessPolicy policy;
  std::shared_ptr<scene::ChildProcessRegistry> page = std::make_shared<scene::ChildProcessRegistry>();
  // Guarded by page->mutex.
  std::map<std::uint64_t, ProcessEntry> entries;
  std::uint64_t next_id = 0;
  ThreadStarter start_thread;

  ProcessHost(FileAccessPolicy policy, std::shared_ptr<scene::ChildProcessRegistry> page);
  ProcessHost(const ProcessHost&) = delete;
  ProcessHost& operator=(const ProcessHost&) = delete;
  // Every child still registered is killed with its group.
  ~ProcessHost();
};

// The registry's lock, or "host.process failed: process registry poisoned" (the lock left released).
[[nodiscard]] std::expected<std::unique_lock<std::mutex>, HostError> lock_process_registry(
    scene::ChildProcessRegistry& registry);
[[nodiscard]] HostError unknown_process_id(std::uint64_t id);

[[nodiscard]] HostResult spawn_process(const std::shared_ptr<ProcessHost>& host, std::string_view args_text);
[[nodiscard]] HostResult poll_process(ProcessHost& host, std::string_view args_text);
[[nodiscard]] HostResult kill_process(ProcessHost& host, std::string_view args_text);

[[nodiscard]] HostResult run_process_method(const std::shared_ptr<ProcessHost>& host, ProcessMethod method,
                                            std::string_view args_text);

}  // namespace morva::host
