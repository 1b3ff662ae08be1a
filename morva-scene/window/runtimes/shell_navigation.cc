// Navigation in the window: the one entry every request to go somewhere passes through, showing a URL, package
// documents shown in place of the page, and reloads.
#include <cstdio>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-net/http_client.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/page/navigation/sign_in_completion.h"
#include "morva-scene/views/state_store.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

namespace {

using base::write_stderr_line;

// The shown view of a package document: its entry view and data documents as the view walk finds them.
LoadedView loaded_view_of(LoadedIrDocument& document) {
  const std::string view_key = document.package.manifest.entrypoint.view;
  const std::string data_key = document.package.manifest.entrypoint.data;
  document.package.view_documents.insert_or_assign(view_key, document.entry_view);
  document.package.data_documents.insert_or_assign(data_key, document.entry_data);
  LoadedView loaded{std::move(document.package), view_key, data_key};
  hydrate_loaded_view(loaded, view_state_store());
  return loaded;
}

}  // namespace

std::optional<std::string> RunnerState::runner_current_url() const {
  if (pending_web_url) return pending_web_url;
  if (page) return page->url();
  return std::nullopt;
}

bool RunnerState::complete_in_window_login(const std::string& url, const NavigationSource& source) {
  auto refresh = [this] {
    sync_shell_state();
    request_frame();
  };
  // A sign-in redirect is never shown: the window goes back to the app's entry page.
  if (complete_in_window_sign_in(url, sign_in_services())) {
    if (!app.entry_url) return true;
    const std::string entry = *app.entry_url;
    start_web_load(entry);
    request_shell_navigation_as_web(entry);
    clear_pending_shell_navigation();
    shell_state_set_loading(true);
    refresh();
    return true;
  }

  const std::optional<std::string> current = shell_current_url();
  const std::optional<std::string> app_target = app.entry_url ? app_scheme_target(url, current, app) : std::nullopt;
  const LinkTarget link = link_navigation_scheme(url, current);

  // A page opens only what its kind of page may: internal pages, view packages and local files stay the shell's.
  std::string initiator;
  if (const auto* requested = std::get_if<PageNavigation>(&source)) {
    const std::string target = app_target ? *app_target : link.url;
    const std::string page_url = page ? page->url() : current.value_or("");
    if (!page_may_navigate_to(target, page_url, app)) {
      write_stderr_line(navigation_refusal_line(target, requested->origin));
      return false;
    }
    initiator = page_url;
  }

  if (app_target) {
    const std::string to_load = resolve_app_scheme_url(*app_target, *app.entry_url).value_or(*app.entry_url);
    app_url_shown = *app_target;
    if (runner_current_url() != to_load) start_web_load(to_load);
    request_shell_navigation_as_web(*app_target);
    clear_pending_shell_navigation();
    shell_state_set_loading(true);
    refresh();
    return true;
  }

  if (link.is_package) {
    if (std::optional<LoadedIrDocument> document = try_load_ir_from_url(link.url)) {
      install_ir_document(std::move(*document), link.url);
    } else {
      request_shell_navigation_classified(link.url);
    }
  } else {
    if (runner_current_url() != link.url) start_web_load(link.url, initiator);
    request_shell_navigation_as_web(link.url);
    clear_pending_shell_navigation();
    shell_state_set_loading(true);
  }
  refresh();
  return true;
}

void RunnerState::navigate_to(const std::string& url) {
  if (is_web_url(url)) {
    start_web_load(url);
    shell_state_set_loading(true);
  } else if (std::optional<LoadedIrDocument> document = try_load_ir_from_url(url)) {
    install_ir_document(std::move(*document), url);
    notify_scene_navigation(url, true);
  }
  sync_shell_state();
  frame_needed = true;
}

void RunnerState::notify_scene_navigation(const std::string& url, bool installed) {
  SceneEvent event;
  event.kind = SceneEvent::Kind::Navigation;
  event.text = url;
  event.installed = installed;
  (void)dispatch_scene_event(event);
  sync_shell_state();
}

void RunnerState::install_ir_document(LoadedIrDocument document, const std::string& url) {
  // The package document replaces the page: its runtime retired, later load results for it dropped.
  retire_page_runtime();
  page.reset();
  pending_web_url.reset();
  document_source = document.source;
  shown_view = std::make_unique<ShownView>(ShownView{loaded_view_of(document), ViewSceneState()});
  ++views_installed;
  view_scroll = SmoothScroll();
  ++view_epoch;
  full_repaint = true;
  boot_package_runtime(url);
  request_frame();
}

void RunnerState::reload_page() {
  reload_current_document(ReloadTrigger::Keyboard);
  request_frame();
}

void RunnerState::reload_current_document(ReloadTrigger trigger) {
  const bool keyboard = trigger == ReloadTrigger::Keyboard;
  if (!keyboard) base::progress("HMR", "Refresh triggered by external request");
  DocumentSource source = BuiltInSource{};
  if (document_source) {
    source = *document_source;
  } else if (page) {
    source = UrlSource{page->url()};
  }
  if (const auto* url = std::get_if<UrlSource>(&source)) {
    if (keyboard) base::progress_line("reload", "Cmd/Ctrl+R pressed - reloading URL asynchronously...");
    // A fresh background load; the shell history is not touched.
    start_web_load(url->url);
    shell_state_set_loading(true);
    if (!keyboard) base::progress("HMR", "queued async reload for URL-backed page: " + url->url);
  } else {
    if (keyboard) base::progress_line("reload", "Cmd/Ctrl+R pressed - reloading IR package...");
    auto reloaded = reload_document_source(*net::page_loader_client(), source);
    if (!reloaded) {
      write_stderr_line(std::string(keyboard ? "" : "[HMR] ") + "✗ Failed to reload IR package: " +
                        reloaded.error().one_line());
    } else {
      // The document source stays as it was; the scene part starts afresh around the reloaded documents.
      const DocumentSource kept = source;
      install_ir_document(std::move(*reloaded), shell_current_url().value_or(""));
      document_source = kept;
      scene_part = RunnerScene::create(!is_light_theme);
      if (keyboard) {
        base::progress_line("reload", "✓ IR package refreshed successfully via Cmd/Ctrl+R");
      } else {
        base::progress("HMR", "✓ IR package refreshed successfully");
      }
    }
  }
  if (!keyboard) frame_needed = true;
}

}  // namespace morva::scene
