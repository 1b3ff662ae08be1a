// Page loads applied on the UI thread: a finished load installed as the shown page, and its web fonts.
#include <cstdio>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-scene/paint/image_natural_size.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/window/page_load_timing.h"
#include "morva-scene/window/runner_state.h"
#include "morva-scene/window/shell_state.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

namespace {

// Images whose files can be read at once (data and file sources) lay out at their own size before the first frame.
void size_local_images(web::DocumentPipelineOutput& built, const std::shared_ptr<ImageSourceState>& images,
                       const std::string& page_url, web::ViewportSize viewport, const web::TextMeasurer& measurer) {
  // The resolver below reads this same state, so the page address is set before any source is
  // resolved; an empty address counts as no base.
  images->base_url = page_url.empty() ? std::nullopt : std::optional<std::string>(page_url);
  const bool changed = apply_local_image_sizes(
      built.document, [&images](std::string_view source) { return resolve_image_source(*images, source); });
  // The pipeline has already laid the document out without these sizes, so a second layout is
  // needed just when one of them changed something.
  if (changed) built.layout = web::relayout_document(built.document, built.paint, viewport, measurer);
}

}  // namespace

// Takes at most one finished load per call: it drops a stale result, settles the final address,
// then either reports a failure or installs the page, asks for a frame and starts its fonts.
void RunnerState::apply_page_load_result() {
  auto message = page_load_.second.try_recv();
  if (!message) return;
  std::string url = std::move(message->first);
  PageLoadResult& result = message->second;
  // A result passes when its address equals the pending or the current one. With B pending and A
  // shown, a result for C is reported and dropped, and B stays pending.
  if (url != pending_web_url) {
    const auto current = shell_current_url();
    if (url != current) {
      auto shown = [](const std::optional<std::string>& v) { return v ? "Some(\"" + *v + "\")" : std::string("None"); };
      base::diag("web-rendering", "ignoring stale background load result for " + url +
                                      " (current=" + shown(current) + ", pending=" + shown(pending_web_url) + ")");
      return;
    }
  }
  const auto t0 = Clock::now();
  pending_web_url.reset();
  // A load may end at another address than it began with. From here on url is the final one, so
  // the page, its messages and its font batches share one key.
  if (result.final_url && !base::trim_ascii(*result.final_url).empty()) {
    set_shell_current_url(*result.final_url);
    url = *result.final_url;
  }
  log_page_load_phase("result received on render thread");
  if (!result.html) {
    base::diag("web-rendering", "Background load produced no renderable IR output for " + url);
    if (auto snapshot = base::env_raw("MORVA_SNAPSHOT_OUT")) {
      // Removed so that a second failed load does not report the same snapshot again.
      base::env_unset("MORVA_SNAPSHOT_OUT");
      base::diag("snapshot", "failed: navigation produced no renderable content; no image written to " + *snapshot);
      if (base::env_present("MORVA_EXIT_AFTER_SNAPSHOT")) {
        // _Exit runs no destructors or exit handlers and need not write out stdio buffers, so they
        // are flushed by hand first.
        std::fflush(nullptr);
        std::_Exit(1);
      }
    }
    shell_state_set_loading(false);
  } else if (!text_provider_) {
    base::diag("web-rendering", "no text provider; the page at " + url + " is not laid out");
  } else {
    // install_page() dereferences both the markup and the text provider without a test; the two
    // branches above guarantee them.
    install_page(url, result);
    notify_page_changed(url, 0);
    base::diag("web-rendering", "✓ Background load complete via morva-web: " + url);
    sync_shell_state();
    const auto [lw, lh] = logical_window_size();
    scene_handler_->resize_surface(lw, lh);
    awaiting_first_visible_frame = true;
    request_frame();
    // Started after install_page() has set page_url, because apply_web_font_batches() drops a
    // batch whose key differs from page_url.
    if (!result.fonts.empty()) spawn_web_font_load(url, result.fonts);
  }
  char done[64];
  std::snprintf(done, sizeof done, "render-thread processing done (%.2fs)",
                std::chrono::duration<double>(Clock::now() - t0).count());
  log_page_load_phase(done);
}

void RunnerState::spawn_web_font_load(const std::string& page_key, std::vector<FontFaceRule> rules) {
  try {
    // The detached thread holds its own sender, rules and key and does not capture this, so it may
    // outlive the runner; its results come back through the web_fonts_ channel.
    std::thread([sender = web_fonts_.first, rules = std::move(rules), page_key] {
      load_web_fonts(sender, rules, page_key, *net::page_loader_client());
    }).detach();
  } catch (const std::system_error& error) {
    // The page keeps its fallback fonts.
    base::diag("web-fonts", "failed to spawn thread: " + std::string(error.what()));
  }
}

void RunnerState::apply_web_font_batches() {
  bool added = false;
  // The queue is emptied before the layout, so several batches cost one pass; a batch for another
  // page is skipped without ending the loop.
  while (auto batch = web_fonts_.second.try_recv()) {
    if (!page_url || batch->page_key != *page_url) {
      base::diag("web-fonts", "Skipping stale font batch for " + batch->page_key);
      continue;
    }
    if (text_provider_ && register_web_fonts(*text_provider_, *batch) > 0) added = true;
  }
  if (!added) return;
  // New faces measure differently: the page is laid out again with them.
  const auto [lw, lh] = logical_window_size();
  rebuild_web_document(static_cast<float>(lw), static_cast<float>(lh));
  // A new epoch makes current_paint_output() build its output again instead of returning the
  // cached one.
  ++view_epoch;
  request_frame();
}

void RunnerState::install_page(const std::string& url, const PageLoadResult& result) {
  const float vw = std::max(zone_layout.viewport.width, 0.0f);
  const float vh = std::max(zone_layout.viewport.height, 0.0f);
  const auto t1 = Clock::now();
  // Linked sheets by the href the page wrote, their imports already inlined by the loader.
  std::vector<std::pair<std::string, std::string>> sheets;
  for (const PageStyleSheet& sheet : result.stylesheets) {
    if (sheet.href) sheets.emplace_back(*sheet.href, sheet.css);
  }
  web::FetchedTexts fetched;
  for (const auto& [href, text] : sheets) fetched.sheets.emplace(href, text);
  const ProviderTextMeasurer measurer(*text_provider_, sanitized_scale(scale_factor));
  web::DocumentPipelineOutput built =
      web::process_top_level_document(*result.html, fetched, web::ViewportSize{vw, vh}, measurer);
  size_local_images(built, web_frame.images, url, web::ViewportSize{vw, vh}, measurer);
  char line[256];
  std::snprintf(line, sizeof line, "parsed %zu view nodes, 0 data entries, %zu scripts (0 fetched) in %.2fs for ",
                built.document.nodes.size(), result.scripts.size(),
                std::chrono::duration<double>(Clock::now() - t1).count());
  base::diag("morva-web", line + url);

  const uint32_t rgba = web::canvas_background_color(built.document);
  // Bytes are passed from lowest to highest: 0xFF332211 gives 0x11, 0x22, 0x33 and 0xFF.
  page_background = srgba8_to_linear_premul(static_cast<uint8_t>(rgba), static_cast<uint8_t>(rgba >> 8),
                                            static_cast<uint8_t>(rgba >> 16), static_cast<uint8_t>(rgba >> 24));
  // Written while built still holds the document; the next statement moves it out.
  write_live_doc_snapshot(built.document, url, vw, vh, scale_factor, false, 0);
  web_document_ = std::make_unique<web::ViewDocument>(std::move(built.document));
  web_paint_ = std::make_unique<web::PaintTable>(std::move(built.paint));
  // Markup and sheets are kept so that rebuild_web_document() can run the pipeline again without
  // loading the page anew.
  page_markup_ = *result.html;
  page_fetched_ = std::move(sheets);
  page_url = url;
  last_layout_width = vw;
  ready_stage = 0;
  ++view_epoch;
  request_shell_navigation_as_web(url);
  clear_pending_shell_navigation();
  set_navigation_mode(NavigationMode::Web);
}

// Starts again from the stored markup, so changes made to the document since then are lost; it
// does nothing while a page_runtime exists. The epoch is left to the caller, which must advance it
// for the new layout to be painted.
void RunnerState::rebuild_web_document(float width, float height) {
  if (!web_document_ || !text_provider_ || page_runtime) return;
  web::FetchedTexts fetched;
  for (const auto& [href, text] : page_fetched_) fetched.sheets.emplace(href, text);
  const ProviderTextMeasurer measurer(*text_provider_, sanitized_scale(scale_factor));
  web::DocumentPipelineOutput built =
      web::process_top_level_document(page_markup_, fetched, web::ViewportSize{width, height}, measurer);
  size_local_images(built, web_frame.images, page_url.value_or(""), web::ViewportSize{width, height}, measurer);
  *web_document_ = std::move(built.document);
  web_paint_ = std::make_unique<web::PaintTable>(std::move(built.paint));
}

// The returned pointer is owned by page_output_ and valid until a call finds a new epoch and
// replaces it. Code that changes the document or the paint table must advance view_epoch, or the
// old output is returned.
const web::PaintOutput* RunnerState::current_paint_output() {
  if (!web_document_ || !web_paint_) return nullptr;
  if (!page_output_ || page_output_epoch_ != view_epoch) {
    page_output_ = std::make_unique<web::PaintOutput>(web::build_paint_output(*web_document_, *web_paint_, {}));
    page_output_epoch_ = view_epoch;
  }
  return page_output_.get();
}

}  // namespace morva::scene
