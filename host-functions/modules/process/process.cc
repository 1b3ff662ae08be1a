/*
 * Runs child processes for scripts. Spawn checks the request, starts the child and gives each of
 * its two output pipes a reader thread; the readers queue lines in the child's entry, and poll
 * hands them over, reaps the child and reports its exit after them. The page registry's mutex
 * guards the entries, and its condition variable wakes readers that wait for room in a full queue.
 * Between deliveries a reader has just a weak reference to the host, so it does not keep the host
 * alive while it blocks on a pipe.
 */
#include "host-functions/modules/process/process.h"

#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <system_error>
#include <thread>
#include <vector>

#include "host-functions/host_args.h"
#include "host-functions/modules/shell/shell.h"
#include "morva-base/utf8.h"
#include "platform/process_tree/process_tree.h"

namespace morva::host {

namespace fs = std::filesystem;
using base::json::Json;
using Clock = std::chrono::steady_clock;

namespace {

struct ProcessSpawnRequest {
  std::vector<std::string> argv;
  std::optional<std::string> cwd;
  std::optional<std::map<std::string, std::string>> env;
};

struct ProcessIdRequest {
  std::uint64_t id = 0;
};

constexpr auto describe(std::type_identity<ProcessSpawnRequest>) {
  using base::Presence;
  return base::record<ProcessSpawnRequest>("ProcessSpawnRequest", base::field("argv", &ProcessSpawnRequest::argv),
                                           base::field("cwd", &ProcessSpawnRequest::cwd, Presence::Default),
                                           base::field("env", &ProcessSpawnRequest::env, Presence::Default, EnvAdditionsCodec{}));
}

constexpr auto describe(std::type_identity<ProcessIdRequest>) {
  return base::record<ProcessIdRequest>("ProcessIdRequest", base::field("id", &ProcessIdRequest::id));
}

constexpr std::string_view kSpawn = "process.spawn";
constexpr std::size_t kReadChunk = 8192;
// A reader waiting for room holds a strong reference to the host. The time limit makes it let go
// and look again, so a queue that nobody polls cannot keep the host alive for ever.
constexpr std::chrono::milliseconds kReaderRecheck{250};

HostError invalid(std::string_view message) { return HostError::invalid_argument(std::string(message)); }

std::string system_text(const std::error_code& error) { return error.message(); }

// Queues one line for the script; waits while the queue is full. False once the page or the child is gone.
bool push_process_event(const std::weak_ptr<ProcessHost>& weak, std::uint64_t id, ProcessEvent event) {
  for (;;) {
    const std::shared_ptr<ProcessHost> host = weak.lock();
    if (!host) return false;
    // Kept apart from `host` so that the lock is released before a last reference could destroy the host.
    const std::shared_ptr<scene::ChildProcessRegistry> page = host->page;
    std::unique_lock lock(page->mutex);
    if (page->poisoned) return false;
    // Looked up anew on each turn: the wait below releases the mutex, and a poll may have dropped
    // the entry meanwhile.
    const auto found = host->entries.find(id);
    if (found == host->entries.end()) return false;
    if (found->second.events.size() < kPendingEventBackpressure) {
      // The event is moved from just here, once there is room, so it is still whole after any
      // number of waits.
      found->second.events.push_back(std::move(event));
      return true;
    }
    page->changed.wait_for(lock, kReaderRecheck);
  }
}

void close_child_stream(const std::weak_ptr<ProcessHost>& weak, std::uint64_t id) {
  const std::shared_ptr<ProcessHost> host = weak.lock();
  if (!host) return;
  const std::shared_ptr<scene::ChildProcessRegistry> page = host->page;
  std::lock_guard lock(page->mutex);
  if (page->poisoned) return;
  // Once the count reaches 0, poll reports the exit without waiting out the grace time. The entry
  // may be gone already, and then there is nothing to count.
  if (auto found = host->entries.find(id); found != host->entries.end() && found->second.open_readers > 0) {
    --found->second.open_readers;
  }
}

// One reader: the stream split into lines at each line feed (a final line without one too), each without its
// line feed and one carriage return before it.
void pump_child_output(const std::weak_ptr<ProcessHost>& weak, std::uint64_t id, ProcessEvent::Kind kind,
                       platform::UniqueFd pipe) {
  // Holds the unfinished line between reads: "ab\ncd" followed by "e\n" delivers "ab" and then
  // "cde".
  std::string pending;
  char buffer[kReadChunk];
  auto deliver = [&](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Bytes are checked as UTF-8 once the line is complete, so a character split across two reads
    // is not replaced by mistake.
    return push_process_event(weak, id, ProcessEvent{kind, base::utf8_with_replacement(line), std::nullopt});
  };
  for (;;) {
    const ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
    // A signal can interrupt the read without the stream having ended, so it is tried again. End
    // of file and other errors both leave the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
      // A failed delivery means that the host or entry is gone or the registry is poisoned, so
      // there is no reader count left to lower.
      if (!deliver(pending.substr(start, end - start))) return;
      start = end + 1;
    }
    // The delivered lines are cut off in one step per read, not one by one, which would move the
    // rest of the text each time.
    pending.erase(0, start);
  }
  if (!pending.empty() && !deliver(std::move(pending))) return;
  // Comes after the last line is queued, so a poll that sees no open readers also finds all their
  // output in the queue.
  close_child_stream(weak, id);
}

Json event_json(const ProcessEvent& event) {
  Json json = Json::object();
  switch (event.kind) {
    case ProcessEvent::Kind::Stdout:
    case ProcessEvent::Kind::Stderr:
      json["kind"] = event.kind == ProcessEvent::Kind::Stdout ? "stdout" : "stderr";
      json["line"] = event.line;
      break;
    case ProcessEvent::Kind::Exit:
      json["kind"] = "exit";
      json["code"] = event.code ? Json(*event.code) : Json(nullptr);
      // An absent code is not equal to 0, so a child that ended without an exit code has "code"
      // null and "success" false.
      json["success"] = event.code == 0;
      break;
  }
  return json;
}

// Takes the entry out of both lists: its id becomes unknown and page hide no longer kills it.
void drop_entry(ProcessHost& host, std::uint64_t id) {
  // The caller must hold the registry's mutex, which guards both maps.
  host.entries.erase(id);
  host.page->children.erase(id);
}

}  // namespace

// `page_registry` must not be null: the methods and the destructor lock its mutex without a check.
ProcessHost::ProcessHost(FileAccessPolicy file_policy, std::shared_ptr<scene::ChildProcessRegistry> page_registry)
    : policy(std::move(file_policy)), page(std::move(page_registry)), start_thread(start_detached_thread) {}

ProcessHost::~ProcessHost() {
  // Locks the mutex directly and not through lock_process_registry, so the children are killed
  // even if the registry is poisoned.
  std::lock_guard lock(page->mutex);
  for (const auto& [id, entry] : entries) {
    if (entry.status) {
      // Reaped already: only what it started may still run.
      (void)platform::signal_process_group(entry.pid, SIGKILL);
    } else {
      (void)platform::kill_process_tree(entry.pid);
    }
    page->children.erase(id);
  }
  entries.clear();
  page->changed.notify_all();
}

// The flag is read under the mutex, and the lock is handed to the caller, who keeps the registry
// locked for as long as the returned object lives.
std::expected<std::unique_lock<std::mutex>, HostError> lock_process_registry(scene::ChildProcessRegistry& registry) {
  std::unique_lock lock(registry.mutex);
  if (registry.poisoned) return std::unexpected(HostError::operation_failed("host.process", "process registry poisoned"));
  return lock;
}

HostError unknown_process_id(std::uint64_t id) { return invalid("unknown process id: " + std::to_string(id)); }

HostResult spawn_process(const std::shared_ptr<ProcessHost>& host, std::string_view args_text) {
  MORVA_TRY_ASSIGN(ProcessSpawnRequest request, read_host_args<ProcessSpawnRequest>(args_text));
  // A command of spaces alone is refused too; the trimmed text is used for this test and argv
  // itself stays unchanged.
  if (request.argv.empty() || base::trim_white_space(request.argv.front()).empty()) {
    return std::unexpected(invalid("process.spawn requires argv with a non-empty command"));
  }
  // The system takes arguments and environment as NUL-terminated strings, so a NUL inside one
  // would cut it short.
  switch (child_text_fault(request.argv, request.env)) {
    case ChildTextFault::NulByte:
      return std::unexpected(invalid("process.spawn argv and env cannot contain NUL bytes"));
    case ChildTextFault::BlankEnvName:
      return std::unexpected(invalid("process.spawn env keys cannot be empty"));
    case ChildTextFault::None:
      break;
  }
  MORVA_TRY_ASSIGN(fs::path cwd, resolve_fs_path(host->policy, request.cwd.value_or("."), kSpawn, FsKind::Directory));
  {
    MORVA_TRY_ASSIGN(std::unique_lock<std::mutex> lock, lock_process_registry(*host->page));
    // An entry counts until poll has reported its exit, so a child that has ended but was not
    // polled still takes a place.
    if (host->entries.size() >= kMaxRunningChildren) {
      return std::unexpected(HostError::operation_failed(
          kSpawn, "at most " + std::to_string(kMaxRunningChildren) + " child processes may run at once"));
    }
  }

  platform::PipedChildSpec spec;
  // Just the program to run is resolved; the child still sees argv[0] as the script wrote it.
  spec.program = resolve_command_path(request.argv.front());
  spec.argv = request.argv;
  spec.cwd = cwd;
  if (request.env) spec.env = *request.env;
  // No method here writes to a child, so it gets a null standard input and does not wait for text
  // that cannot come.
  spec.stdin_null = true;
  std::expected<platform::PipedChild, std::error_code> child = platform::spawn_piped_child(spec);
  if (!child) return std::unexpected(HostError::Io{kSpawn, cwd, child.error()});

  std::uint64_t id = 0;
  {
    MORVA_TRY_ASSIGN(std::unique_lock<std::mutex> lock, lock_process_registry(*host->page));
    // Ids count upwards and are not handed out again when a child ends, so a late poll cannot
    // reach a newer child.
    id = ++host->next_id;
    ProcessEntry entry;
    entry.pid = child->pid;
    // The entry must exist before the readers start: a reader that finds no entry for its id at
    // the first line stops reading.
    host->entries[id] = std::move(entry);
    host->page->children[id] = scene::PageChildProcess{child->pid, request.argv.front()};
  }
  const std::weak_ptr<ProcessHost> weak = host;
  const std::pair<ProcessEvent::Kind, platform::UniqueFd*> streams[] = {
      {ProcessEvent::Kind::Stdout, &child->stdout_pipe}, {ProcessEvent::Kind::Stderr, &child->stderr_pipe}};
  for (const auto& [kind, pipe] : streams) {
    // The shared pointer lets the closure be copied without copying the descriptor; the thread
    // then moves the pipe out, and its reader owns it.
    auto shared_pipe = std::make_shared<platform::UniqueFd>(std::move(*pipe));
    std::expected<void, std::string> started = host->start_thread(
        [weak, id, kind, shared_pipe] { pump_child_output(weak, id, kind, std::move(*shared_pipe)); });
    if (!started) {
      // A child nobody reads would block on its pipe for ever: it goes, with its entry.
      std::lock_guard lock(host->page->mutex);
      (void)platform::kill_process_tree(child->pid);
      // If the second reader is the one that failed, the first already runs. With the entry gone
      // its next push returns false and it ends.
      drop_entry(*host, id);
      host->page->changed.notify_all();
      return std::unexpected(HostError::operation_failed(kSpawn, "could not start the output reader: " + started.error()));
    }
  }
  Json answer = Json::object();
  answer["id"] = id;
  return answer;
}

HostResult poll_process(ProcessHost& host, std::string_view args_text) {
  MORVA_TRY_ASSIGN(ProcessIdRequest request, read_host_args<ProcessIdRequest>(args_text));
  std::deque<ProcessEvent> taken;
  bool done = false;
  {
    MORVA_TRY_ASSIGN(std::unique_lock<std::mutex> lock, lock_process_registry(*host.page));
    const auto found = host.entries.find(request.id);
    if (found == host.entries.end()) return std::unexpected(unknown_process_id(request.id));
    ProcessEntry& entry = found->second;
    // Takes the whole queue at once and leaves it empty, which gives waiting readers room.
    taken.swap(entry.events);
    if (!entry.exit_reported) {
      // A child can be reaped one time, so the status is kept in the entry and later polls use it
      // without asking the system again.
      if (!entry.status) {
        std::expected<std::optional<platform::ChildExit>, std::error_code> exit = platform::try_reap_child(entry.pid);
        if (!exit) {
          // Nothing taken is lost: the next poll gets it again.
          entry.events.insert(entry.events.begin(), std::make_move_iterator(taken.begin()),
                              std::make_move_iterator(taken.end()));
          return std::unexpected(HostError::operation_failed("process.poll", system_text(exit.error())));
        }
        if (*exit) {
          entry.status = (*exit)->code;
          entry.exit_seen_at = Clock::now();
        }
      }
      if (entry.status) {
        // Output may still be on its way when the child has ended, so the exit is held back while
        // a reader is open. The grace time bounds this, because a process the child started may
        // keep the pipe open long after. If a child prints "a" and exits with one reader still
        // open, this poll gives "a" with done false, and a later one gives the exit.
        const bool hold = entry.open_readers != 0 && Clock::now() - *entry.exit_seen_at < kExitGrace;
        if (!hold) {
          // Added behind the lines taken above, so the script sees the exit as the last event.
          taken.push_back(ProcessEvent{ProcessEvent::Kind::Exit, {}, *entry.status});
          entry.exit_reported = true;
        }
      }
    }
    done = entry.exit_reported;
    // From here on the id is unknown: another poll of it is an error, and a reader still running
    // stops at its next line.
    if (done) drop_entry(host, request.id);
  }
  // Wakes readers that wait for room, after the mutex is released so that they can take it at
  // once.
  host.page->changed.notify_all();
  Json events = Json::array();
  for (const ProcessEvent& event : taken) events.push_back(event_json(event));
  Json answer = Json::object();
  answer["events"] = std::move(events);
  answer["done"] = done;
  return answer;
}

HostResult kill_process(ProcessHost& host, std::string_view args_text) {
  MORVA_TRY_ASSIGN(ProcessIdRequest request, read_host_args<ProcessIdRequest>(args_text));
  {
    MORVA_TRY_ASSIGN(std::unique_lock<std::mutex> lock, lock_process_registry(*host.page));
    // An id whose exit has been reported has no entry any more, so killing it is an error, not a
    // silent success.
    const auto found = host.entries.find(request.id);
    if (found == host.entries.end()) return std::unexpected(unknown_process_id(request.id));
    // Signalled, not reaped: the next polls still report the output and the exit.
    if (std::expected<void, std::error_code> killed = platform::signal_process_group(found->second.pid, SIGKILL);
        !killed) {
      return std::unexpected(HostError::operation_failed("process.kill", system_text(killed.error())));
    }
  }
  host.page->changed.notify_all();
  return Json(nullptr);
}

// Spawn takes the shared pointer because the reader threads need a weak reference made from it;
// the other two finish with the host before they return.
HostResult run_process_method(const std::shared_ptr<ProcessHost>& host, ProcessMethod method,
                              std::string_view args_text) {
  switch (method) {
    case ProcessMethod::Spawn:
      return spawn_process(host, args_text);
    case ProcessMethod::Poll:
      return poll_process(*host, args_text);
    case ProcessMethod::Kill:
      return kill_process(*host, args_text);
  }
  return std::unexpected(invalid("unknown host.process method"));
}

}  // namespace morva::host
