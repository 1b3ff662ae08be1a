/*
 * Turns the process's arguments into either a filled `Cli` or an exit status. A CLI11 parser is
 * built around a local set of plain targets, and parsing writes straight into them. Afterwards the
 * parser is asked which options and which subcommand were given, and only those are moved into the
 * result. Help, version and usage errors end early, with their text already printed and no `Cli`
 * returned.
 */
#include "zuno-shell/main/cli.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>

namespace zuno::shell {

namespace {
constexpr const char* kPathHelp =
    "Built app directory containing `index.html`, or a direct `index.html` path. Omitted for bundled apps and in "
    "development mode (`--dev-url`)";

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

// The parser definition: names, value names, help texts, requirements and conflicts.
std::unique_ptr<CLI::App> cli_command(CliTargets& t) {
  auto app = std::make_unique<CLI::App>("Morva ZUNO app runtime", "zuno-shell");

  app->add_flag("--runtime-info", t.runtime_info,
                "Print the product and runtime deployment identity without opening a window");
  auto* path = app->add_option("PATH", t.path, kPathHelp)->type_name("");
  app->set_version_flag("--version", "zuno-shell " + std::string(kShellVersion), "Print the shell's version and exit");
  auto* dev_url = app->add_option("--dev-url", t.dev_url,
                                  "Development mode: load the app's page from a development server (an http(s) URL) "
                                  "under the same app-shell host contract. Requires `--manifest` and `--app-root`; "
                                  "mutually exclusive with `path`")
                      ->type_name("DEV_URL");
  auto* manifest = app->add_option("--manifest", t.manifest,
                                   "Development mode: a `zuno-package.json` granting this session's capabilities, "
                                   "env, and identity (`appUniversalName`, `nativeUrlScheme`)")
                       ->type_name("MANIFEST");
  auto* app_root = app->add_option("--app-root", t.app_root,
                                   "Development mode: source project root backing `host.fs`/`host.shell` and media "
                                   "assets, in place of the packaged web root")
                       ->type_name("APP_ROOT");
  // Exclusion works in both directions, but `needs` works in one, so the next two lines add the
  // reverse: `--manifest` without `--dev-url` is a usage error too.
  dev_url->needs(manifest)->needs(app_root)->excludes(path);
  manifest->needs(dev_url);
  app_root->needs(dev_url);

  auto* purge = app->add_subcommand("purge-app",
                                    "Remove the state the runtime keeps for an installed app (localStorage, pinned "
                                    "entry, keychain secrets, sign-in session). Run before deleting the app's folder");
  // This PATH belongs to the subcommand: `purge-app /a` fills `purge_app.path` and leaves the
  // top-level `path` untouched.
  purge->add_option("PATH", t.purge_app.path, "The installed app's folder, holding its `zuno-package.json`")
      ->type_name("")
      ->required();
  purge->add_flag("--dry-run", t.purge_app.dry_run, "Show what would be removed and remove nothing");

  auto* stdio = app->add_subcommand(
      "mcp-stdio",
      "Serve a built ZUNO app as an MCP server over stdio (newline-delimited JSON-RPC). Exits on stdin EOF");
  stdio->add_option("PATH", t.mcp_stdio.path)->type_name("")->required();

  auto* socket = app->add_subcommand("mcp-socket",
                                     "Serve a built ZUNO app as an MCP server over a local socket so a peer app on "
                                     "the same device can reach this running instance");
  socket->add_option("PATH", t.mcp_socket.path)->type_name("")->required();

  // No subcommand is valid, two are not. A first word equal to a subcommand's name is taken as
  // that subcommand, so a folder called `mcp-stdio` has to be passed as `./mcp-stdio`.
  app->require_subcommand(0, 1);
  return app;
}

}  // namespace

ParsedCli parse_cli(int argc, const char* const* argv) {
  CliTargets targets;
  auto app = cli_command(targets);
  try {
    app->parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for help and version as well, with code 0. Its various nonzero codes are all
    // folded into 2.
    int code = app->exit(e, std::cout, std::cerr);
    return {std::nullopt, code == 0 ? 0 : 2};
  }

  Cli cli;
  cli.runtime_info = targets.runtime_info;
  // Keeps an omitted option distinct from an empty value. The name must match its registration,
  // since an unknown one throws here, outside the `try`. The value is moved out, so read each
  // target once.
  auto given = [&](const char* name, std::string& value) -> std::optional<std::string> {
    if (app->count(name) == 0) return std::nullopt;
    return std::move(value);
  };
  cli.path = given("PATH", targets.path);
  cli.dev_url = given("--dev-url", targets.dev_url);
  cli.manifest = given("--manifest", targets.manifest);
  cli.app_root = given("--app-root", targets.app_root);
  // At most one branch can match; with no subcommand, `command` stays empty.
  if (app->got_subcommand("purge-app")) cli.command = std::move(targets.purge_app);
  else if (app->got_subcommand("mcp-stdio")) cli.command = std::move(targets.mcp_stdio);
  else if (app->got_subcommand("mcp-socket")) cli.command = std::move(targets.mcp_socket);
  return {std::move(cli), 0};
}

}  // namespace zuno::shell
