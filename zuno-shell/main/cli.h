// The command line of zuno-shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zuno::shell {

struct PurgeApp {
  std::string path;
  bool dry_run = false;
};
struct McpStdio {
  std::string path;
};
struct McpSocket {
  std::string path;
};
using ShellCommand = std::variant<PurgeApp, McpStdio, McpSocket>;

struct Cli {
  bool runtime_info = false;
  std::optional<std::string> path;
  std::optional<std::string> dev_url;
  std::optional<std::string> manifest;
  std::optional<std::string> app_root;
  std::optional<ShellCommand> command;
};

// The outcome of parsing: a command line to run, or the exit status the process ends with
// (0 after a help request, 2 after a usage error; the parser has already written its text).
struct ParsedCli {
  std::optional<Cli> cli;
  int exit_code = 0;
};
[[nodiscard]] ParsedCli parse_cli(int argc, const char* const* argv);

// The shell's version, as `--version` prints it and the runtime information gives it.
inline constexpr std::string_view kShellVersion = "0.1.0";

// The runtime-information object, compact, without the trailing newline.
inline constexpr std::string_view kRuntimeInfoJson =
    R"({"product":"zuno-shell","layout":"standalone","runtime_abi":null,"version":"0.1.0"})";
static_assert(kRuntimeInfoJson.find(kShellVersion) != std::string_view::npos,
              "the runtime information names the shell's version");

}  // namespace zuno::shell
