/*
 * Loads the web view's shared object on demand and makes views through it. The factory's first
 * call opens the module and passes it the host callbacks that lead back to the log and the scene;
 * later calls reuse the outcome, success or failure. The module path comes from the caller, and
 * default_web_view_module finds one for an installed program or a build tree.
 */
#include "morva-webview/backend/web_view_loader.h"

#include <dlfcn.h>
#include <spdlog/logger.h>

#include <memory>
#include <system_error>

#include "host-functions/modules/intent/intent.h"
#include "morva-base/log.h"
#include "morva-scene/page/services/web_view_commands.h"
#include "morva-webview/backend/web_view_module.h"

namespace morva::webview {

namespace {

spdlog::logger& log() { return base::logger("morva_webview"); }

// The module's file name, and where the build put it.
constexpr const char* kModuleName = MORVA_WEBVIEW_MODULE_NAME;
constexpr const char* kBuiltModule = MORVA_WEBVIEW_MODULE_BUILT;

// Addresses can carry one-time codes in their paths and queries: the log shows their scheme and host only.
void log_page_loaded(const std::string& url, const std::string& title) {
  log().info("loaded {} \"{}\"", host::intent_url_for_log(url), title);
}

// RTLD_NOW resolves the module's functions at load, so a missing library or symbol shows up here
// as a null handle rather than at a later call.
WebViewModule* load_module(const std::filesystem::path& path) {
  // Never closed: views and the module's thread live until the process ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Read once and kept, because dlerror clears its message when called and may return null.
    const char* why = dlerror();
    log().warn("no system web view: {}", why ? why : path.string());
    return nullptr;
  }
  auto entry = reinterpret_cast<WebViewModuleEntry>(dlsym(handle, kWebViewModuleEntry));
  if (entry == nullptr) {
    log().warn("no system web view: {} has no {}", path.string(), kWebViewModuleEntry);
    return nullptr;
  }
  // A local is enough, since the entry point copies the host into the module. The callbacks
  // capture nothing, so they stay valid on the module's thread after this returns.
  const WebViewHost host{
      .navigation_failed =
          [](const std::string& url, const scene::WebViewError& error) {
            base::diag("webview", "navigate failed for " + url + ": " + error.display());
          },
      .note = [](const std::string& line) { log().info("{}", line); },
      .loaded = log_page_loaded,
      .result = [](std::string text) { scene::push_web_view_result(std::move(text)); },
  };
  return entry(&host);
}

}  // namespace

scene::SystemWebViewFactory web_view_module_factory(std::filesystem::path module) {
  // Held by shared_ptr so that copies of the factory share one load attempt. There is no lock, so
  // calls must come one at a time.
  struct Loaded {
    bool tried = false;
    WebViewModule* module = nullptr;
  };
  return [path = std::move(module), loaded = std::make_shared<Loaded>()](std::uint64_t parent_window)
             -> std::expected<std::unique_ptr<scene::SystemWebView>, scene::WebViewError> {
    if (!loaded->tried) {
      // Set before loading, so a failure is remembered too and its warning is not logged again for
      // each view.
      loaded->tried = true;
      loaded->module = load_module(path);
    }
    if (loaded->module == nullptr) {
      return std::unexpected(scene::WebViewError{scene::WebViewError::Kind::NotSupported, kNoSystemWebView});
    }
    return loaded->module->create(parent_window);
  };
}

std::filesystem::path default_web_view_module() {
  std::error_code error;
  // The error_code overloads report failure without throwing; if the link cannot be read, the
  // built path is used.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // The first parent_path drops the program's name and the second its folder: /opt/app/bin/shell
    // looks under /opt/app.
    const std::filesystem::path installed = program.parent_path().parent_path() / MORVA_WEBVIEW_MODULE_LIBDIR / kModuleName;
    if (std::filesystem::exists(installed, error)) return installed;
  }
  // Not checked for existence; if it is missing, load_module logs the reason when the first view
  // is asked for.
  return kBuiltModule;
}

}  // namespace morva::webview
