// Page loads applied on the UI thread: a finished load installed as the shown page, and its web fonts.
#include <cstdio>
#include <iterator>
#include <system_error>
#include <utility>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-net/page_fetch.h"
#include "morva-scene/loader/web_font_registration.h"
#include "morva-scene/loader/web_font_requests.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/window/runner/page_load_timing.h"
#include "morva-scene/page/navigation/app_location.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/page/services/page_storage.h"
#include "zog-draw/text/system_text_provider.h"
#include "morva-web/dom/dirty_set.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

namespace {

// An optional URL as the runner's diagnostics write it.
std::string optional_text(const std::optional<std::string>& value) {
  return value ? "Some(\"" + *value + "\")" : std::string("None");
}

}  // namespace

void RunnerState::apply_page_load_result() {
  auto message = page_load_.second.try_recv();
  if (!message) return;
  std::string url = std::move(message->first);
  PageLoadResult& result = message->second;
  if (stopped_load && url == *stopped_load) {
    base::progress("web-rendering", "dropping background load result for stopped load " + url);
    stopped_load.reset();
    return;
  }
  if (url != pending_web_url) {
    const auto current = shell_current_url();
    if (url != current) {
      base::progress("web-rendering", "ignoring stale background load result for " + url + " (current=" +
                                          optional_text(current) + ", pending=" + optional_text(pending_web_url) + ")");
      return;
    }
  }
  const auto t0 = Clock::now();
  pending_web_url.reset();
  // A load that ends in a sign-in redirect finishes the sign-in; the redirect never becomes the current URL.
  if (!result.html && !result.package && result.final_url && net::is_login_redirect_uri(*result.final_url)) {
    shell_state_set_loading(false);
    (void)complete_in_window_login(*result.final_url, ShellNavigation{});
    return;
  }
  if (result.final_url && !base::trim_ascii(*result.final_url).empty()) {
    set_shell_current_url(*result.final_url);
    url = *result.final_url;
  }
  log_page_load_phase("result received on render thread");
  if (result.package) {
    // The server answered with a view package: it is shown as the page, with its runtime when it carries script.
    RemotePackagePage& remote = *result.package;
    install_ir_document(LoadedIrDocument{std::move(remote.package), std::move(remote.entry_data),
                                         std::move(remote.entry_view), UrlSource{url}},
                        url);
    shell_state_set_loading(false);
    return;
  }
  if (!result.html) {
    base::diag("web-rendering", "Background load produced no renderable IR output for " + url);
    if (auto snapshot = base::env_raw("MORVA_SNAPSHOT_OUT")) {
      base::env_unset("MORVA_SNAPSHOT_OUT");
      base::diag("snapshot", "failed: navigation produced no renderable content; no image written to " + *snapshot);
      if (base::env_present("MORVA_EXIT_AFTER_SNAPSHOT")) {
        persist_every_local_storage();
        std::fflush(nullptr);
        std::_Exit(1);
      }
    }
    shell_state_set_loading(false);
  } else if (!text_provider_) {
    base::diag("web-rendering", "no text provider; the page at " + url + " is not laid out");
  } else {
    const float vw = std::max(zone_layout.viewport.width, 0.0f);
    const float vh = std::max(zone_layout.viewport.height, 0.0f);
    retire_page_runtime();
    // A new page gets a font scope of its own: its web fonts never reach the shell or later pages.
    page_fonts_ = zog::draw::new_font_scope(text_provider_);
    const ProviderTextMeasurer measurer(*page_fonts_, sanitized_scale(scale_factor));
    page = Page::install(url, result, web::ViewportSize{vw, vh}, measurer, web_frame.images);
    note_page_laid_out();
    // A new document: a generation of its own, painted whole.
    ++document_generation;
    commit_node_sets = web::CommitNodeSets::for_whole_document();
    // The new page's font requests start afresh (its boot's commits may already scan its sheets); batches of
    // the page shown before belong to it alone.
    deferred_font_batches.clear();
    web_font_requests.reset(result.fonts, &*page->document().borrow());
    boot_page_runtime(url, result);
    write_live_doc_snapshot(*page->document().borrow(), url, vw, vh, scale_factor, false, 0);
    ++view_epoch;
    document_source = UrlSource{url};
    // The app's entry page is shown under the app's own scheme, at the location it was launched for.
    std::optional<std::string> location;
    if (app.native_scheme && app.entry_url && url == *app.entry_url) {
      location = app_location(*app.native_scheme, base::env_raw("MORVA_ZUNO_LOCATION_URL"));
    }
    if (location) app_url_shown = *location;
    request_shell_navigation_as_web(location.value_or(url));
    clear_pending_shell_navigation();
    set_shell_mode(ShellMode::Browser);
    notify_page_changed(url, 0);
    base::progress("web-rendering", "✓ Background load complete via morva-web: " + url);
    sync_shell_state();
    const auto [lw, lh] = logical_window_size();
    scene_handler_->resize_surface(lw, lh);
    awaiting_first_visible_frame = true;
    request_frame();
    dispatch_web_font_loads(url);
  }
  char done[64];
  std::snprintf(done, sizeof done, "render-thread processing done (%.2fs)",
                std::chrono::duration<double>(Clock::now() - t0).count());
  log_page_load_phase(done);
}

void RunnerState::spawn_web_font_load(const std::string& page_key, std::vector<FontFaceRule> rules) {
  try {
    start_thread([sender = web_fonts_.first, rules = std::move(rules), page_key] {
      load_web_fonts(sender, rules, page_key, *net::page_loader_client());
    });
  } catch (const std::system_error& error) {
    // The page keeps its fallback fonts.
    base::diag("web-fonts", "failed to spawn thread: " + std::string(error.what()));
  }
}

void RunnerState::dispatch_web_font_loads(const std::string& page_url) {
  FontUsageSource usage;
  std::optional<base::SharedCell<web::ViewDocument>::Ref> document;
  std::vector<const css::ComputedStyle*> scene_styles;
  if (page) {
    document.emplace(page->document().borrow());
    usage.document = &**document;
  } else if (shown_view) {
    for (const auto& [id, style] : shown_view->scene.view_resolved_styles) scene_styles.push_back(&style);
    usage.scene_styles = scene_styles;
  }
  web_font_requests.dispatch(page_url, usage, [this](const std::string& url, std::vector<FontFaceRule> requests) {
    spawn_web_font_load(url, std::move(requests));
  });
}

void RunnerState::scan_web_fonts_after_commit() {
  if (!page) return;
  const std::string url = page->url();
  std::vector<FontFaceRule> added;
  {
    const auto document = page->document().borrow();
    if (!web_font_requests.sheets_may_have_changed(*document)) return;
    added = collect_font_face_rules(web_font_requests.seen_sheet_hashes, *document, url);
  }
  if (added.empty()) return;
  web_font_requests.page_font_faces.insert(web_font_requests.page_font_faces.end(),
                                           std::make_move_iterator(added.begin()),
                                           std::make_move_iterator(added.end()));
  dispatch_web_font_loads(url);
}

void RunnerState::apply_web_font_batches() {
  std::vector<WebFontBatch> batches = std::exchange(deferred_font_batches, {});
  while (auto batch = web_fonts_.second.try_recv()) {
    log_page_load_phase("font result received from channel");
    batches.push_back(std::move(*batch));
  }
  bool added = false;
  for (WebFontBatch& batch : batches) {
    // A frame's batch is the frame's alone.
    if (apply_frame_font_batch(batch)) continue;
    if (!page || batch.page_key != page->url()) {
      base::progress("web-fonts", "Skipping stale font batch for " + batch.page_key + " (current: " +
                                      optional_text(shell_current_url()) + ")");
      continue;
    }
    // Faces that arrive before the page was first seen wait for that frame, so its first paint is not held up
    // by a relayout.
    if (awaiting_first_visible_frame) {
      deferred_font_batches.push_back(std::move(batch));
      continue;
    }
    if (!page_fonts_) continue;
    // The page's canvases and those of its frames showing the same document may draw with the fonts too.
    const CanvasFontAdmission admit = [this, &batch](const LoadedWebFont& font) {
      if (page_runtime) page_runtime->admit_canvas_web_font(font.family, font.data, font.weight, font.style);
      for (FrameRuntime& frame : frame_runtimes) {
        if (!frame.gone && frame.runtime && frame.runtime->document_url() == batch.page_key) {
          frame.runtime->admit_canvas_web_font(font.family, font.data, font.weight, font.style);
        }
      }
    };
    if (register_web_fonts(*page_fonts_, batch, admit)) added = true;
  }
  if (!added) return;
  // New faces measure differently: the whole document is laid out again through the commit.
  if (!page_runtime) {
    log_page_load_phase("font relayout: building measurer");
    log_page_load_phase("font relayout: re-cascade start");
    log_page_load_phase("font relayout: layout start");
  }
  relayout_page();
  if (page_runtime) {
    page_runtime->layout_changed();
  } else {
    log_page_load_phase("font re-layout complete");
  }
  ++view_epoch;
  request_frame();
}

void note_whole_document_relayout(web::DirtySet& dirty, web::NodeId root) {
  dirty.note_mutation(web::MutationNote{
      .kind = {web::MutationKind::RelayoutDocument{}}, .node = root, .flags = web::mutation_flags::kDocument});
  // A whole-document note keeps no node; the root's own note asks for the whole layout even where no style
  // changed (a percentage width, a box sized by the viewport).
  dirty.note_mutation(web::MutationNote{
      .kind = {web::MutationKind::RelayoutDocument{}}, .node = root, .flags = web::mutation_flags::kRelayout});
}

void RunnerState::relayout_page() {
  if (!page || page_text() == nullptr) return;
  // The live document is never rebuilt from markup (it holds what the page's scripts built, and a page without
  // scripts keeps no markup): the commit restyles it whole (its @media rules meet the content area's new size)
  // and lays it out whole again at the content area the commit reads.
  const web::NodeId root = page->document().borrow()->root;
  note_whole_document_relayout(*page->dirty().borrow_mut(), root);
  commit_page_writes();
}

}  // namespace morva::scene
