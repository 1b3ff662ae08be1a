#include "zuno-shell/main/entry.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "engine-3d/service/canvas3d_engine.h"
#include "host-functions/auth/auth_install.h"
#include "host-functions/install.h"
#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-inspector/devtools_host.h"
#include "morva-js/engine_runtime/shell_launch_flags.h"
#include "morva-js/media/media_host_factory.h"
#include "morva-media/linux_media_host.h"
#include "morva-net/wake.h"
#include "morva-scene/bench/bench_runner.h"
#include "morva-scene/page/services/push_registration_hook.h"
#include "morva-scene/push/device_registration.h"
#include "morva-scene/window/runner/web_view_overlay.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-webview/backend/web_view_loader.h"
#include "zuno-shell/package/scene_remote_loader.h"
#include "zog-draw/image/icon_sources.h"
#include "zuno-shell/main/agent_modes.h"
#include "zuno-shell/main/builtin_icons.h"
#include "zuno-shell/main/launch.h"
#include "zuno-shell/main/purge.h"

namespace zuno::shell {

namespace fs = std::filesystem;
using morva::base::fail;
using morva::base::Result;

namespace {

Result<void> launch_window(const Cli& cli) {
  // The parser rejects both cases first; a launch prepared another way is held to the same rules.
  if (cli.path && cli.dev_url) return fail("takes either a built app path or --dev-url, not both");
  if (cli.dev_url && (!cli.manifest || !cli.app_root)) {
    return fail("--dev-url requires --manifest <zuno-package.json> and --app-root <source-root>");
  }

  export_launch_options(cli);
  const LaunchPlaces places = current_launch_places();
  auto launch = resolve_launch(places);
  if (!launch) return fail(std::move(launch.error()));

  if (morva::base::env_trimmed(kDevUrlVar)) {
    morva::base::diag("zuno-dev", "Press F12 or Cmd/Ctrl+Alt+I for the JavaScript console");
    launch->launch_flags.development_session = true;
  }
  morva::js::write_shell_launch_flags(launch->launch_flags);

  morva::base::env_set(kAppPathVar, launch->app_root.string());

  std::optional<fs::path> icon;
  if (places.executable) icon = find_window_icon(*places.executable);

  morva::base::init_logging();

  // The page's tick registers the device for push messages, as the signed-in app with its custodied token.
  morva::scene::install_push_registration_step(
      [] { morva::scene::push_registration_step(morva::host::auth_push_registration_sources()); });
  // Every page runtime gets the host API (`host.*` and its bridge native).
  morva::host::install_host_api_step();
  // host.webview's view over the window: WebKitGTK, loaded when a page first opens one.
  morva::scene::install_system_web_view_factory(
      morva::webview::web_view_module_factory(morva::webview::default_web_view_module()));

  morva::scene::RunnerLaunch runner_launch;
  if (launch->view_package) {
    // The runner shows the package as its first document; it finds it by the package path as well as on the
    // command line, so a launch from the environment alone shows it too.
    morva::base::env_set("MORVA_PACKAGE_PATH", launch->app_root.string());
  } else {
    runner_launch.start_url = launch->launch_url;
    runner_launch.post_login_url = launch->launch_url;
  }
  runner_launch.post_login_origin = launch->native_url_scheme;
  runner_launch.window_title = launch->product_name;
  runner_launch.window_icon_path = icon;
  // A benchmark run drives the window with the script MORVA_BENCH_SCRIPT names.
  runner_launch.load_script = morva::scene::load_bench_runner_script;
  // Pages of this window reach the camera, the microphone and media playback through the Linux host.
  morva::js::install_media_host_factory(morva::media::linux_media_host_factory());
  // Remote view packages announced by a page load, and the cache fallback of a package reload, come through the
  // shell's loader.
  morva::scene::set_remote_package_loader(shell_remote_package_loader());
  auto app_loop = morva::scene::app_loop_init(std::move(runner_launch), morva::inspector::devtools_host_factory());
  if (!app_loop) return fail(std::move(app_loop.error()));
  // Agents of this user reach the page through the app's attach endpoint, beside the window.
  if (!launch->view_package) {
    const std::optional<std::string> dev_manifest = morva::base::env_trimmed(kDevManifestVar);
    const std::vector<fs::path> candidates = launch->launch_flags.development_session && dev_manifest
                                                 ? std::vector<fs::path>{fs::path(*dev_manifest)}
                                                 : attach_candidates(launch->app_root);
    app_loop->state->agent_bridge = bind_attach_socket(candidates);
  }
  // The window's 3D canvases are drawn and fed by the 3D engine; its data sources wake the loop for their messages.
  app_loop->state->install_canvas3d(
      std::make_unique<engine3d::Canvas3dEngine>([] { morva::net::wake_event_loop(); }));

  morva::base::progress_line("startup", "Starting event loop...\n");
  const int exit_code = app_loop->event_loop->run(*app_loop->state);
  const std::optional<int> bench_exit = app_loop->state->bench_exit_code;
  app_loop->state.reset();
  if (bench_exit) {
    // A benchmark script's end is the process's exit code (0 complete, 2 empty step, 3 time-out).
    std::fflush(nullptr);
    std::exit(*bench_exit);
  }
  if (exit_code != 0) return fail("event loop exited with code " + std::to_string(exit_code));
  return {};
}

}  // namespace

void store_shell_launch_flags(uint64_t word) {
  morva::js::write_shell_launch_flags(morva::js::ShellLaunchFlags::from_word(word));
}

std::optional<fs::path> find_window_icon(const fs::path& executable) {
  for (const auto& root : web_root_candidates(executable)) {
    fs::path icon = root.parent_path() / "icon.png";
    std::error_code ec;
    if (fs::is_regular_file(icon, ec)) return icon;
  }
  return std::nullopt;
}

Result<void> run_shell(const Cli& cli) {
  // Before everything else: the report opens nothing and changes nothing.
  if (cli.runtime_info) {
    std::string line(kRuntimeInfoJson);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return {};
  }

  store_shell_launch_flags(morva::js::kDefaultShellLaunchFlags.to_word());

  if (cli.command) {
    // The subcommands use their PATH directly and open no window. The agent modes' pages get the host API as a
    // window's do, so that the app's manifest decides what agents may do.
    return std::visit(
        [](const auto& command) -> Result<void> {
          using T = std::decay_t<decltype(command)>;
          if constexpr (std::is_same_v<T, PurgeApp>) {
            return purge_app(command);
          } else {
            morva::base::init_logging();
            morva::host::install_host_api_step();
            if constexpr (std::is_same_v<T, McpStdio>) return serve_mcp_stdio(command.path);
            if constexpr (std::is_same_v<T, McpSocket>) return serve_mcp_socket(command.path);
          }
        },
        *cli.command);
  }
  // Icons named like a built-in one draw it when no such file exists; installed before any window opens.
  (void)zog::draw::set_asset_provider(builtin_icon_provider);
  return launch_window(cli);
}

}  // namespace zuno::shell
