// host.shell: one program run to its end with its exit code and captured output, either on the calling thread
// ("exec") or as a job on a thread of its own that the script polls ("execStart", "execPoll"). No shell stands
// in between; the working folder must lie under the app's file roots. Capability "host.shell".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host-functions/host_call.h"
#include "host-functions/modules/fs/file_policy.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 3> kShellMethods = {"exec", "execStart", "execPoll"};
enum class ShellMethod { Exec, ExecStart, ExecPoll };

struct ShellExecRequest {
  std::string command;
  std::vector<std::string> args;
  std::optional<std::string> cwd;
  std::optional<std::map<std::string, std::string>> env;  // read with EnvAdditionsCodec
  std::optional<std::uint64_t> timeout_ms;
  std::optional<std::uint64_t> max_output_bytes;
};

struct ShellExecResult {
  std::optional<std::int32_t> code;  // none when a signal ended the program
  std::string stdout_text;
  std::string stderr_text;
  bool stdout_truncated = false;
  bool stderr_truncated = false;
};

struct ValidatedShellExec {
  ShellExecRequest request;
  std::filesystem::path cwd_path;
};

struct ShellJobRegistry {
  struct Pending {};
  using Outcome = std::expected<ShellExecResult, HostError>;
  std::mutex mutex;
  bool poisoned = false;
  std::map<std::uint64_t, std::variant<Pending, Outcome>> jobs;
  std::uint64_t next_id = 0;
};

// Starts `body` on a detached thread of its own, or answers why it could not.
using ThreadStarter = std::function<std::expected<void, std::string>(std::function<void()> body)>;
[[nodiscard]] std::expected<void, std::string> start_detached_thread(std::function<void()> body);

struct ShellHost {
  FileAccessPolicy policy;
  std::shared_ptr<ShellJobRegistry> jobs = std::make_shared<ShellJobRegistry>();
  ThreadStarter start_thread = start_detached_thread;
};

inline constexpr std::uint64_t kShellDefaultTimeoutMs = 10'000;
inline constexpr std::uint64_t kShellMaxTimeoutMs = 60'000;
inline constexpr std::uint64_t kShellDefaultOutputBytes = 65'536;
inline constexpr std::uint64_t kShellMaxOutputBytes = 1'048'576;

[[nodiscard]] std::expected<ShellExecRequest, HostError> parse_shell_exec_request(std::string_view args_text);
[[nodiscard]] std::expected<ValidatedShellExec, HostError> validate_shell_exec(const FileAccessPolicy& policy,
                                                                              ShellExecRequest request);
// Blocks until the program ended or the time-out passed; a time-out kills the program's whole process group.
[[nodiscard]] std::expected<ShellExecResult, HostError> run_shell_exec(const ValidatedShellExec& exec);

// The program a command names: a command with a '/' or '\' as it stands; else the first executable file of that
// name in the folders of this process's PATH ("~" at a folder's start is the home folder); else the command
// unchanged, for the system's own search to refuse.
[[nodiscard]] std::string resolve_command_path(std::string_view command);

[[nodiscard]] base::json::Json shell_exec_result_json(const ShellExecResult& result);

[[nodiscard]] HostResult run_shell_method(ShellHost& host, ShellMethod method, std::string_view args_text);

}  // namespace morva::host
