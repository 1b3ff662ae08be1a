#include "host-functions/modules/shell/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <system_error>
#include <thread>

#include "host-functions/app_profile.h"
#include "host-functions/host_args.h"
#include "morva-base/env.h"
#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "platform/process_tree/process_tree.h"

namespace morva::host {

namespace fs = std::filesystem;
using base::json::Json;

constexpr auto describe(std::type_identity<ShellExecRequest>) {
  using base::Presence;
  return base::record<ShellExecRequest>(
      "ShellExecRequest", base::field("command", &ShellExecRequest::command),
      base::field("args", &ShellExecRequest::args, Presence::Default),
      base::field("cwd", &ShellExecRequest::cwd, Presence::Default),
      base::field("env", &ShellExecRequest::env, Presence::Default, EnvAdditionsCodec{}),
      base::field("timeoutMs", &ShellExecRequest::timeout_ms, Presence::Default),
      base::field("maxOutputBytes", &ShellExecRequest::max_output_bytes, Presence::Default));
}

namespace {

constexpr std::string_view kOperation = "shell.exec";

struct ShellJobIdRequest {
  std::uint64_t id = 0;
};

constexpr auto describe(std::type_identity<ShellJobIdRequest>) {
  return base::record<ShellJobIdRequest>("ShellJobIdRequest", base::field("id", &ShellJobIdRequest::id));
}

HostError invalid(std::string_view message) { return HostError::invalid_argument(std::string(message)); }

std::uint64_t clamp_limit(std::optional<std::uint64_t> value, std::uint64_t fallback, std::uint64_t most) {
  if (!value) return fallback;
  return std::clamp<std::uint64_t>(*value, 1, most);
}

// One captured stream: the first `keep` bytes, then only counted.
struct Capture {
  platform::UniqueFd pipe;
  std::string kept;
  std::size_t total = 0;
  std::size_t keep = 0;

  // False at the end of the stream.
  std::expected<bool, std::error_code> read_some() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(std::error_code(errno, std::system_category()));
      }
      if (n == 0) {
        pipe.reset();
        return false;
      }
      const std::size_t count = static_cast<std::size_t>(n);
      if (kept.size() < keep) kept.append(buffer, std::min(count, keep - kept.size()));
      total += count;
      return true;
    }
  }

  void finish(std::string& text, bool& truncated, std::size_t limit) const {
    text = base::utf8_with_replacement(std::string_view(kept).substr(0, limit));
    truncated = total > limit;
  }
};

std::expected<std::unique_lock<std::mutex>, HostError> lock_shell_jobs(ShellJobRegistry& registry) {
  std::unique_lock lock(registry.mutex);
  if (registry.poisoned) return std::unexpected(HostError::operation_failed("host.shell", "shell job registry poisoned"));
  return lock;
}

Json poll_answer(bool done, std::optional<Json> value) {
  Json answer = Json::object();
  answer["done"] = done;
  if (value) answer["value"] = std::move(*value);
  return answer;
}

HostResult start_job(ShellHost& host, ValidatedShellExec exec) {
  std::uint64_t id = 0;
  {
    MORVA_TRY_ASSIGN(std::unique_lock<std::mutex> lock, lock_shell_jobs(*host.jobs));
    id = ++host.jobs->next_id;
    host.jobs->jobs[id] = ShellJobRegistry::Pending{};
  }
  std::expected<void, std::string> started = host.start_thread([registry = host.jobs, id, exec = std::move(exec)] {
    ShellJobRegistry::Outcome outcome = run_shell_exec(exec);
    std::lock_guard lock(registry->mutex);
    if (registry->poisoned) return;
    if (auto found = registry->jobs.find(id); found != registry->jobs.end()) found->second = std::move(outcome);
  });
  if (!started) {
    // No thread will ever finish the job: it must not stay Pending for the script to poll forever.
    std::lock_guard lock(host.jobs->mutex);
    host.jobs->jobs.erase(id);
    return std::unexpected(HostError::operation_failed(kOperation, "could not start the job: " + started.error()));
  }
  Json answer = Json::object();
  answer["id"] = id;
  return answer;
}

HostResult poll_job(ShellHost& host, std::uint64_t id) {
  ShellJobRegistry::Outcome outcome = std::unexpected(invalid(""));
  {
    MORVA_TRY_ASSIGN(std::unique_lock<std::mutex> lock, lock_shell_jobs(*host.jobs));
    const auto found = host.jobs->jobs.find(id);
    if (found == host.jobs->jobs.end()) {
      return std::unexpected(invalid("unknown shell.exec job id: " + std::to_string(id)));
    }
    if (std::holds_alternative<ShellJobRegistry::Pending>(found->second)) return poll_answer(false, std::nullopt);
    outcome = std::move(std::get<ShellJobRegistry::Outcome>(found->second));
    host.jobs->jobs.erase(found);
  }
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return poll_answer(true, shell_exec_result_json(*outcome));
}

}  // namespace

std::expected<void, std::string> start_detached_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return {};
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::expected<ShellExecRequest, HostError> parse_shell_exec_request(std::string_view args_text) {
  return read_host_args<ShellExecRequest>(args_text);
}

std::expected<ValidatedShellExec, HostError> validate_shell_exec(const FileAccessPolicy& policy,
                                                                 ShellExecRequest request) {
  if (base::trim_white_space(request.command).empty()) return std::unexpected(invalid("shell.exec requires a non-empty command"));
  std::vector<std::string> texts{request.command};
  texts.insert(texts.end(), request.args.begin(), request.args.end());
  switch (child_text_fault(texts, request.env)) {
    case ChildTextFault::NulByte:
      return std::unexpected(invalid("shell.exec command, args, and env cannot contain NUL bytes"));
    case ChildTextFault::BlankEnvName:
      return std::unexpected(invalid("shell.exec env keys cannot be empty"));
    case ChildTextFault::None:
      break;
  }
  MORVA_TRY_ASSIGN(fs::path cwd, resolve_fs_path(policy, request.cwd.value_or("."), kOperation, FsKind::Directory));
  return ValidatedShellExec{std::move(request), std::move(cwd)};
}

std::string resolve_command_path(std::string_view command) {
  if (command.find_first_of("/\\") != std::string_view::npos) return std::string(command);
  const std::optional<std::string> path = base::env_raw("PATH");
  if (!path) return std::string(command);
  const std::optional<std::string> home = home_folder();
  for (std::string_view folder : base::split_at(*path, ':')) {
    if (folder.empty()) continue;
    fs::path base_folder(folder);
    if (home && (folder == "~" || folder.starts_with("~/"))) base_folder = fs::path(*home) / folder.substr(folder == "~" ? 1 : 2);
    const fs::path candidate = base_folder / command;
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::string(command);
}

std::expected<ShellExecResult, HostError> run_shell_exec(const ValidatedShellExec& exec) {
  const ShellExecRequest& request = exec.request;
  const std::uint64_t timeout_ms = clamp_limit(request.timeout_ms, kShellDefaultTimeoutMs, kShellMaxTimeoutMs);
  const std::size_t limit = clamp_limit(request.max_output_bytes, kShellDefaultOutputBytes, kShellMaxOutputBytes);

  platform::PipedChildSpec spec;
  spec.program = resolve_command_path(request.command);
  spec.argv.push_back(request.command);
  spec.argv.insert(spec.argv.end(), request.args.begin(), request.args.end());
  spec.cwd = exec.cwd_path;
  if (request.env) spec.env = *request.env;
  spec.stdin_null = false;
  std::expected<platform::PipedChild, std::error_code> child = platform::spawn_piped_child(spec);
  if (!child) return std::unexpected(HostError::Io{kOperation, exec.cwd_path, child.error()});

  const pid_t pid = child->pid;
  // The limit plus one byte tells a stream of exactly the limit from a longer one; the rest is read and dropped.
  Capture out{std::move(child->stdout_pipe), {}, 0, limit + 1};
  Capture err{std::move(child->stderr_pipe), {}, 0, limit + 1};
  platform::UniqueFd pidfd = std::move(child->pidfd);
  std::optional<platform::ChildExit> exit;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);

  auto fail_run = [&](HostError error) -> std::expected<ShellExecResult, HostError> {
    // The whole group goes, so that nothing the program started outlives the run.
    if (exit) {
      (void)platform::signal_process_group(pid, SIGKILL);
    } else {
      (void)platform::kill_process_tree(pid);
    }
    return std::unexpected(std::move(error));
  };

  while (out.pipe || err.pipe || !exit) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return fail_run(HostError::Timeout{kOperation, timeout_ms});
    pollfd fds[3];
    Capture* owners[3] = {nullptr, nullptr, nullptr};
    nfds_t count = 0;
    for (Capture* capture : {&out, &err}) {
      if (!capture->pipe) continue;
      owners[count] = capture;
      fds[count++] = {capture->pipe.get(), POLLIN, 0};
    }
    const bool watch_exit = !exit && pidfd;
    if (watch_exit) fds[count++] = {pidfd.get(), POLLIN, 0};
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    // Without a pidfd the exit is looked for between short waits.
    if (!exit && !pidfd) wait = std::min<decltype(wait)>(wait, 10);
    const int ready = ::poll(fds, count, static_cast<int>(wait));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail_run(HostError::Io{kOperation, exec.cwd_path, std::error_code(errno, std::system_category())});
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (!owners[i] || fds[i].revents == 0) continue;
      if (std::expected<bool, std::error_code> more = owners[i]->read_some(); !more) {
        return fail_run(HostError::Io{kOperation, exec.cwd_path, more.error()});
      }
    }
    if (!exit && (!watch_exit || fds[count - 1].revents != 0)) {
      std::expected<std::optional<platform::ChildExit>, std::error_code> reaped = platform::try_reap_child(pid);
      if (!reaped) return fail_run(HostError::Io{kOperation, exec.cwd_path, reaped.error()});
      exit = *reaped;
    }
  }

  ShellExecResult result;
  result.code = exit->code;
  out.finish(result.stdout_text, result.stdout_truncated, limit);
  err.finish(result.stderr_text, result.stderr_truncated, limit);
  return result;
}

Json shell_exec_result_json(const ShellExecResult& result) {
  Json json = Json::object();
  json["code"] = result.code ? Json(*result.code) : Json(nullptr);
  json["success"] = result.code == 0;
  json["stdout"] = result.stdout_text;
  json["stderr"] = result.stderr_text;
  json["stdoutTruncated"] = result.stdout_truncated;
  json["stderrTruncated"] = result.stderr_truncated;
  return json;
}

HostResult run_shell_method(ShellHost& host, ShellMethod method, std::string_view args_text) {
  if (method == ShellMethod::ExecPoll) {
    MORVA_TRY_ASSIGN(ShellJobIdRequest request, read_host_args<ShellJobIdRequest>(args_text));
    return poll_job(host, request.id);
  }
  MORVA_TRY_ASSIGN(ShellExecRequest request, parse_shell_exec_request(args_text));
  MORVA_TRY_ASSIGN(ValidatedShellExec exec, validate_shell_exec(host.policy, std::move(request)));
  if (method == ShellMethod::ExecStart) return start_job(host, std::move(exec));
  MORVA_TRY_ASSIGN(ShellExecResult result, run_shell_exec(exec));
  return shell_exec_result_json(result);
}

}  // namespace morva::host
