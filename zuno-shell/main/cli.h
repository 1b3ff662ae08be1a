// The command line of zuno-shell.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace CLI {
class App;
}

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

// The values the parser writes into; which of them were given is read back from the parser.
struct CliTargets {
  bool runtime_info = false;
  std::string path;
  std::string dev_url;
  std::string manifest;
  std::string app_root;
  PurgeApp purge_app;
  McpStdio mcp_stdio;
  McpSocket mcp_socket;
};

// Builds the parser definition: names, value names, help texts, requirements and conflicts.
[[nodiscard]] std::unique_ptr<CLI::App> cli_command(CliTargets& targets);

// The outcome of parsing: a command line to run, or the exit status the process ends with
// (0 after a help request, 2 after a usage error; the parser has already written its text).
struct ParsedCli {
  std::optional<Cli> cli;
  int exit_code = 0;
};
[[nodiscard]] ParsedCli parse_cli(int argc, const char* const* argv);

// The runtime-information object, compact, without the trailing newline.
inline constexpr std::string_view kRuntimeInfoJson =
    R"({"product":"zuno-shell","layout":"standalone","runtime_abi":null,"version":"0.1.0"})";

}  // namespace zuno::shell
