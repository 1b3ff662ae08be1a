/*
 * Gives each shown iframe a page runtime of its own and keeps its document, layout, scroll and
 * fonts in step with the page. create_frame_runtimes builds the records, tick_all_frame_runtimes
 * retires the ones whose iframe went and ticks the rest, and each tick runs scripts, applies
 * scroll requests, commits layout and refreshes the extent and hit geometry. The runtime, the
 * input and the record work on the same shared documents, from which page_paint_output paints.
 * Calls that borrow the page's document mutably must run after its other borrows end, which is why
 * many steps sit in blocks of their own.
 */
#include "morva-scene/window/runtimes/frame_runtimes.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-scene/loader/web_font_registration.h"
#include "morva-scene/page/frames/frame_security.h"
#include "morva-scene/page/input/scroll_events.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/page/runtime/initial_scripts.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/services/document_geometry.h"
#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-scene/page/services/scroll_into_view.h"
#include "morva-scene/page/sources/package_boot.h"
#include "morva-scene/paint/scroll_containers.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-web/dom/build.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/paint/paint_stream.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/runtime/commit/iframe_documents.h"
#include "zog-draw/text/system_text_provider.h"

namespace morva::scene {
namespace {

// The iframe's content box when it is laid out with a positive size.
std::optional<base::Rect> shown_content_box(const web::ViewDocument& document, std::uint32_t id) {
  const std::optional<base::Rect> rect = web::iframe_content_rect(document, id);
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones.
  if (!rect || !(rect->width > 0.0f) || !(rect->height > 0.0f)) return std::nullopt;
  return rect;
}

// An absent attribute gives nullopt and a present but empty one gives an empty string;
// retire_navigated_frames relies on the two being different.
std::optional<std::string> attribute(const web::ViewNode& node, std::string_view name) {
  const std::string* value = node.attributes.find(name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace

// Each axis is held between 0 and the content's overhang past the viewport. Content 1000 high in a
// viewport of 600 allows 0 to 400, so a request for 700 gives 400; content of 300 allows only 0. A
// NaN request gives 0, since std::clamp would let NaN through.
std::pair<float, float> clamp_frame_scroll(float content_width, float content_height, float viewport_width,
                                           float viewport_height, float x, float y) {
  auto clamp = [](float value, float content, float viewport) {
    if (std::isnan(value)) return 0.0f;
    const float max = std::max(0.0f, content - viewport);
    return std::clamp(value, 0.0f, std::isnan(max) ? 0.0f : max);
  };
  return {clamp(x, content_width, viewport_width), clamp(y, content_height, viewport_height)};
}

// Markup that was already parsed wins over the source's text, which create_frame_runtimes has
// emptied by then. The documents and input come from the request, so what the scripts change is
// what the frame's record later commits and paints.
base::Result<std::unique_ptr<PageRuntimeDriver>> construct_frame_runtime(const FrameRuntimeRequest& request) {
  PageRuntimeInputs inputs;
  inputs.viewport_width = request.viewport_width;
  inputs.viewport_height = request.viewport_height;
  inputs.page_url = request.source.url;
  for (const auto& [href, text] : request.source.stylesheets) inputs.stylesheet_texts.push_back(text);
  if (request.parsed_html) {
    inputs.parsed_html = request.parsed_html;
  } else {
    inputs.page_html = request.source.html;
  }
  inputs.shared_documents = request.documents;
  inputs.page_input = request.input;
  inputs.security_origin = request.security;
  inputs.inline_frame = true;
  auto made = construct_web_page_runtime(inputs);
  if (!made) return std::unexpected(made.error());
  WebPageRuntime& runtime = **made;
  // Before the frame's first script: it reads the window's ratio from the start.
  runtime.set_device_pixel_ratio(request.scale_factor);
  // A frame that may not run scripts still goes through the staging step, with an empty list, so
  // its runtime gets a script report like the others.
  const std::vector<PageScript> none;
  runtime.script_report =
      stage_initial_scripts(runtime, request.security.scripts_allowed ? request.source.scripts : none);
  const PageScriptRunReport& report = runtime.script_report;
  // Failed scripts are only logged. The runtime is still returned, and the frame shows whatever
  // its document holds.
  if (report.failed > 0) {
    base::write_stderr_line(fmt::format("[web-frame] {} of {} script(s) failed in frame {} (first error: {})",
                                        report.failed, report.total, request.source.url,
                                        report.first_error.value_or("<no error captured>")));
  }
  return std::unique_ptr<PageRuntimeDriver>(std::move(*made));
}

// The page's runtime gets the address of the member vector, not of its elements. The address holds
// while the vector's contents are moved out and back during a tick, but the page then sees the
// list as it stands at that moment.
void RunnerState::lend_frame_list() {
  if (auto* web = dynamic_cast<WebPageRuntime*>(page_runtime.get())) {
    auto source = web->frame_access.borrow_mut();
    source->frames = &frame_runtimes;
  }
}

// Needs a page, which the caller has checked. The borrow ends with the block because
// serve_retired_frames_from_page borrows the same document mutably.
void RunnerState::retire_navigated_frames() {
  {
    const auto document = page->document().borrow();
    for (FrameRuntime& frame : frame_runtimes) {
      if (frame.gone) continue;
      const web::ViewNode* node = document->node(frame.frame_id);
      // A frame whose iframe went is retired by the tick; one whose srcdoc was set, changed or removed navigated.
      if (node == nullptr || node->tag.kind() != web::TagKind::Iframe) continue;
      // Adding srcdoc="" to a frame made without one counts as navigation too, because nullopt and
      // an empty string compare unequal. Only srcdoc is compared here, not src.
      if (attribute(*node, "srcdoc") != frame.srcdoc) retire_frame(frame, "iframe navigated away");
    }
  }
  serve_retired_frames_from_page();
}

// Works in two passes. The first collects candidates while the page's document is borrowed; the
// second builds them after that borrow has ended, because serve_frame_live needs the document
// mutably. Frames that navigated are retired before either pass, so that their iframes can become
// candidates again in the same call.
void RunnerState::create_frame_runtimes() {
  if (!page || !page_runtime) return;
  // The frames fetched so far get their runtimes now, or none (an iframe not shown).
  iframe_fetches.awaiting_runtimes = false;
  lend_frame_list();
  retire_navigated_frames();
  // The frames take their context from the page's own; a stand-in runtime has none, so it is read off the URL.
  js::PageSecurityOrigin page_security;
  if (const auto* web = dynamic_cast<const WebPageRuntime*>(page_runtime.get())) {
    page_security = web->security_origin;
  } else {
    page_security = js::page_security_origin(std::string_view(page->url()), false);
  }
  struct Candidate {
    std::uint32_t id;
    base::Rect box;
    FrameSource source;
    FrameSecurityInputs security;
    std::optional<std::string> srcdoc;
  };
  std::vector<Candidate> candidates;
  {
    const auto document = page->document().borrow();
    for (const web::NodeId id : document->live_elements(web::TagKind::Iframe)) {
      // Only a live record blocks a new one. A retired record may still be in the list under the
      // same node id, and the new runtime is told apart from it by its registration.
      const bool live = std::any_of(frame_runtimes.begin(), frame_runtimes.end(),
                                    [id](const FrameRuntime& frame) { return !frame.gone && frame.frame_id == id; });
      const web::ViewNode* node = document->node(id);
      if (live || node == nullptr) continue;
      const std::optional<base::Rect> box = shown_content_box(*document, id);
      // An iframe without a positive box is passed over with nothing recorded, so a later call can
      // pick it up once it is shown.
      if (!box) continue;
      std::optional<FrameSource> source = choose_frame_source(*node, id, loaded_frame_documents, shell_current_url());
      if (!source) continue;
      FrameSecurityInputs security;
      security.frame_url = source->url;
      security.inherits_page = source->inherits_page;
      security.sandbox = attribute(*node, "sandbox");
      security.allow = attribute(*node, "allow");
      security.src = attribute(*node, "src");
      candidates.push_back({id, *box, std::move(*source), std::move(security), attribute(*node, "srcdoc")});
    }
  }
  if (candidates.empty()) return;
  const float scale = sanitized_scale(scale_factor);
  for (Candidate& candidate : candidates) {
    // The frame's document knows only its own web fonts, over the shell's.
    std::shared_ptr<zog::draw::TextProvider> fonts =
        text_provider_ ? zog::draw::new_font_scope(text_provider_) : nullptr;
    // Without a font scope of its own the frame measures with the page's text. With neither there
    // is nothing to lay out with, and no candidate gets a runtime in this call.
    const zog::draw::TextProvider* text = fonts ? fonts.get() : page_text();
    if (text == nullptr) return;
    const ProviderTextMeasurer measurer(*text, scale);
    // Points at the local above, which outlives every use in this loop.
    candidate.security.page = &page_security;
    FrameRuntimeRequest request;
    request.frame_id = candidate.id;
    request.security = frame_security_origin(candidate.security);
    request.viewport_width = candidate.box.width;
    request.viewport_height = candidate.box.height;
    request.scale_factor = scale;
    web::FetchedTexts fetched;
    for (const auto& [href, text] : candidate.source.stylesheets) fetched.sheets.emplace(href, text);
    // One parse of the markup serves the frame's documents and its runtime: the markup moves into it, and is
    // neither copied nor parsed again.
    request.parsed_html = std::make_shared<const web::ParsedHtml>(
        web::ParsedHtml::parse(std::make_shared<const std::string>(std::move(candidate.source.html))));
    // A moved-from string is valid but its content is unspecified. Clearing it makes sure that the
    // source moved into the request below carries no leftover markup.
    candidate.source.html.clear();
    web::DocumentPipelineOutput built = web::process_built_document(
        web::build_view_document(*request.parsed_html, fetched), {candidate.box.width, candidate.box.height},
        measurer);
    request.documents = SharedDocuments{base::SharedCell(std::move(built.document)),
                                        base::SharedCell(std::move(built.form_controls)),
                                        base::SharedCell(std::move(built.paint)), base::SharedCell(web::DirtySet{})};
    // Built over the same documents the request carries, so the input, the runtime and the frame's
    // record all refer to one set.
    request.input = std::make_shared<PageInput>(request.documents);
    request.source = std::move(candidate.source);
    auto made = frame_runtime_factory ? frame_runtime_factory(request) : construct_frame_runtime(request);
    // One frame's failure doesn't stop the others. Its iframe keeps the content the page built for
    // it, since serve_frame_live is reached only after success.
    if (!made) {
      const std::string text = made.error().one_line();
      base::write_stderr_line("[web-frame] runtime init failed: " + (text.empty() ? "<no error captured>" : text));
      continue;
    }
    FrameRuntime frame;
    frame.frame_id = candidate.id;
    frame.runtime = std::move(*made);
    frame.runtime->set_page_visibility(visible);
    frame.url = request.source.url;
    frame.srcdoc = std::move(candidate.srcdoc);
    frame.origin_text = request.security.origin_text;
    frame.sandboxed = request.security.sandboxed_origin;
    frame.scripts_allowed = request.security.scripts_allowed;
    frame.secure_context = request.security.secure_context;
    frame.webgpu_allowed = request.security.webgpu_allowed;
    frame.same_origin = request.security.origin.same_origin(page_security.origin);
    frame.frame_origin = request.security.origin.serialize();
    frame.viewport_width = candidate.box.width;
    frame.viewport_height = candidate.box.height;
    frame.documents = request.documents;
    frame.input = request.input;
    frame.animations = std::make_shared<PageAnimations>();
    frame.fonts = std::move(fonts);
    // Counts up and isn't reused when an iframe gets a second runtime, though the node id stays
    // the same. The hit lists and the font key go by it, and a held press is dropped when it no
    // longer matches, so nothing meant for the old runtime reaches the new one.
    frame.registration = ++frame_registrations;
    frame.made_at = Clock::now();
    // Comes after the viewport, documents and fonts are set, all of which it reads. It keeps no
    // pointer to this local record, so the move into the list below is harmless to what it
    // installs.
    install_frame_layout_reads(frame);
    frame_runtimes.push_back(std::move(frame));
    // From here on the record in the list is used, since the local one has been moved from. The
    // extent is measured at once so that a scroll before the first commit has a range to be
    // clamped to.
    measure_frame_extent(frame_runtimes.back());
    serve_frame_live(candidate.id);
    rebuild_frame_hit_geometry(frame_runtimes.back());
    ++view_epoch;
    request_frame();
  }
}

// Leaves an empty document in the iframe's node instead of resetting the field.
// serve_frame_from_page does the reset, which is what has the page build the content again.
void RunnerState::serve_frame_live(std::uint32_t frame_id) {
  // The document built from the fetched record stops being painted: the frame's own document is, with what its
  // scripts did to it, and later commits of the page leave the iframe to it.
  if (web::ViewNode* node = page->document().borrow_mut()->node(frame_id)) node->iframe_document = web::IframeDocument{};
  auto paint = page->paint().borrow_mut();
  if (paint->find(frame_id) != nullptr) paint->records(frame_id).frame.reset();
}

// The list is emptied before the walk, so each id is served once. Callers must have let go of the
// page's document first, because serve_frame_from_page borrows it mutably.
void RunnerState::serve_retired_frames_from_page() {
  for (const std::uint32_t id : std::exchange(retired_frame_nodes, {})) serve_frame_from_page(id);
}

void RunnerState::serve_frame_from_page(std::uint32_t frame_id) {
  if (!page || page_text() == nullptr) return;
  // If a new runtime has taken over the iframe since the old one was retired, the page must not
  // build its own content over it.
  const bool replaced = std::any_of(frame_runtimes.begin(), frame_runtimes.end(), [frame_id](const FrameRuntime& f) {
    return !f.gone && f.frame_id == frame_id;
  });
  if (replaced) return;
  {
    auto document = page->document().borrow_mut();
    web::ViewNode* node = document->node(frame_id);
    if (node == nullptr || !document->contains(frame_id) || node->tag.kind() != web::TagKind::Iframe) return;
    // The page builds the iframe's content again as it would without a runtime: from its srcdoc or the document
    // fetched for its current src, else an empty frame.
    node->iframe_document.reset();
    const ProviderTextMeasurer measurer(*page_text(), sanitized_scale(scale_factor));
    const web::NodeId ids[] = {frame_id};
    web::resolve_iframe_documents_of(*document, *page->paint().borrow_mut(), ids, measurer, 0);
  }
  // The iframe's node is reported as changed because its content was replaced outside the page's
  // ordinary commit; the new epoch and frame request then get it painted.
  web::CommitNodeSets repaint;
  repaint.changed.insert(frame_id);
  commit_node_sets.merge(std::move(repaint));
  ++view_epoch;
  request_frame();
}

// Gives null without a page. The map handed to the page is keyed by the iframe's node id and holds
// plain pointers, so the borrows behind them are collected in vectors that live until the function
// returns.
const web::PaintOutput* RunnerState::page_paint_output(const AnimationFrame* animation_frame) {
  if (!page) return nullptr;
  // The frames' documents stay borrowed while the output is built from them.
  std::vector<base::SharedCell<web::ViewDocument>::Ref> documents;
  std::vector<base::SharedCell<web::ViewDocument>::RefMut> animated_documents;
  std::vector<base::SharedCell<web::PaintTable>::Ref> paints;
  // A frame's animated paint values stand in its document's nodes while the output is built (declared last,
  // so that they go back before the borrows end).
  std::vector<std::unique_ptr<web::StyleOverlayInPlace>> overlays;
  web::FrameDocuments frames;
  for (FrameRuntime& frame : frame_runtimes) {
    if (frame.gone || !frame.documents) continue;
    const web::ViewDocument* document = nullptr;
    // Only a frame with running animated values is borrowed mutably, because the overlay writes
    // into its nodes. The others take a shared borrow.
    if (frame.animations && !frame.animations->overlay().empty()) {
      animated_documents.push_back(frame.documents->document.borrow_mut());
      overlays.push_back(
          std::make_unique<web::StyleOverlayInPlace>(*animated_documents.back(), frame.animations->overlay()));
      document = &*animated_documents.back();
    } else {
      documents.push_back(frame.documents->document.borrow());
      document = &*documents.back();
    }
    paints.push_back(frame.documents->paint.borrow());
    frames[frame.frame_id] = web::FrameDocument{document, &*paints.back()};
  }
  return animation_frame != nullptr ? page->animated_paint_output(view_epoch, *animation_frame, frames)
                                    : page->paint_output(view_epoch, frames);
}

// Only the lower bound is enforced here; callers clamp to the content's extent where they know it.
// A target that has been painted has a state to change, and any other waits in
// pending_frame_scrolls, where a later call overwrites an earlier one.
void RunnerState::set_frame_scroll_offset(const ScrollTarget& target, float x, float y) {
  x = std::max(x, 0.0f);
  y = std::max(y, 0.0f);
  WebScrollRegistry& registry = web_frame.registry;
  if (const auto found = registry.frame_scroll_states.find(target); found != registry.frame_scroll_states.end()) {
    // An offset left waiting from before the state existed would otherwise remain beside the newer
    // one.
    registry.pending_frame_scrolls.erase(target);
    ScrollState& state = found->second.state;
    const std::pair before{state.offset_x, state.offset_y};
    state.set_offset(x, y);
    // The target is set to the offset the state really took and the animation is stopped, so that
    // a running scroll animation doesn't carry the offset away from the position just set.
    state.target_x = state.offset_x;
    state.target_y = state.offset_y;
    state.animating = false;
    if (before != std::pair{state.offset_x, state.offset_y}) {
      state.changed_at = std::chrono::duration<double>(Clock::now() - start_instant).count();
    }
  } else {
    // The frame's first paint takes it up.
    registry.pending_frame_scrolls[target] = {x, y};
  }
}

// Lets a script's layout read bring the frame's layout up to date in the middle of a tick.
// layout_view and layout_flush are set together here or not at all, which is why other methods
// test one and use the other.
void RunnerState::install_frame_layout_reads(FrameRuntime& frame) {
  base::SharedCell<js::LayoutReadState>* layout_read = frame.runtime->layout_read_cell();
  if (layout_read == nullptr || !frame.documents || frame_text(frame) == nullptr) return;
  // Shared with the flush, which reads it afresh through the lambda. Whoever changes the viewport
  // or scroll writes it here and clears layout_clean. The translation is the negated scroll: a
  // frame scrolled down by 120 has its boxes moved by -120.
  frame.layout_view = std::make_shared<LayoutFlushView>(
      LayoutFlushView{{frame.viewport_width, frame.viewport_height}, std::pair{-frame.scroll_x, -frame.scroll_y}});
  // Held by shared pointer because the flush keeps it after this function returns, unlike the
  // measurers on the stack elsewhere.
  const auto measurer = std::make_shared<ProviderTextMeasurer>(*frame_text(frame), sanitized_scale(scale_factor));
  LayoutReadFlush flush(*frame.documents, [view = frame.layout_view] { return *view; }, measurer,
                        layout_flush_trace_enabled());
  frame.layout_flush = flush.shared();
  auto state = layout_read->borrow_mut();
  // The frame's first reads see the document as it was built, before any script ran.
  refill_layout_read_caches(*frame.documents->document.borrow(), *state, 0.0f, 0.0f);
  js::install_layout_flush(*state, std::move(flush));
  state->computed_style_fill = document_computed_style_fill(*frame.documents);
  state->pseudo_element_node = document_pseudo_element_node(*frame.documents);
}

// Marks the record dead and leaves it in the list, because callers are walking that list. A second
// call does nothing. Everything that could still lead to the frame is dropped with it: hit
// geometry, extent, focus and a held press.
void RunnerState::retire_frame(FrameRuntime& frame, std::string_view reason) {
  if (frame.gone) return;
  if (reason.empty()) {
    base::progress("web-frame",
                   fmt::format("frame node {} removed; runtime for {} marked dead", frame.frame_id, frame.url));
  } else {
    base::progress("web-frame",
                   fmt::format("{}: runtime for {} (node {}) marked dead", reason, frame.url, frame.frame_id));
  }
  // The page being left hears pagehide before its record is marked gone.
  if (frame.runtime) frame.runtime->dispatch_pagehide();
  frame.gone = true;
  // The page's document may be borrowed here: the iframe goes back to the page once it is not.
  retired_frame_nodes.push_back(frame.frame_id);
  frame_hit_lists.erase(frame.registration);
  web_frame.registry.frame_document_extents.erase(std::vector<std::uint32_t>{frame.frame_id});
  if (focused_frame == frame.frame_id) focused_frame.reset();
  if (pointer_frame && pointer_frame->frame_id == frame.frame_id) pointer_frame.reset();
}

// Retires, serves and then ticks, in that order. Dead records are removed only from the end of the
// list; one that sits before a live record stays and is skipped by each walk.
void RunnerState::tick_all_frame_runtimes() {
  if (frame_runtimes.empty() || !page) return;
  {
    const auto document = page->document().borrow();
    for (FrameRuntime& frame : frame_runtimes) {
      if (frame.gone) continue;
      const web::ViewNode* node = document->node(frame.frame_id);
      if (node == nullptr || !document->contains(frame.frame_id) || node->tag.kind() != web::TagKind::Iframe) {
        retire_frame(frame, {});
      }
    }
  }
  while (!frame_runtimes.empty() && frame_runtimes.back().gone) frame_runtimes.pop_back();
  serve_retired_frames_from_page();

  std::vector<FrameRuntime> frames = std::move(frame_runtimes);
  // While the walk runs, a search of frame_runtimes finds none of the frames being ticked. Code
  // reached from a tick has to work on the record it is given.
  frame_runtimes.clear();
  for (FrameRuntime& frame : frames) {
    if (frame.gone || !frame.runtime) continue;
    frame.runtime->set_page_visibility(visible);
    std::optional<base::Rect> box;
    {
      const auto document = page->document().borrow();
      // Looked up in its own block so that the page's document is no longer borrowed when the
      // frame's scripts run.
      box = shown_content_box(*document, frame.frame_id);
    }
    // A box that collapsed keeps the last viewport.
    if (box && (box->width != frame.viewport_width || box->height != frame.viewport_height)) {
      frame.viewport_width = box->width;
      frame.viewport_height = box->height;
      if (frame.layout_view) {
        // A new size goes to four places before the tick: the record, the view that layout reads
        // use, the runtime's window, and the document's dirty set. The last one makes the commit
        // in tick_frame_runtime lay the whole document out at the new size even if no script
        // changed anything.
        frame.layout_view->viewport = {box->width, box->height};
        frame.layout_flush->layout_clean = false;
      }
      frame.runtime->set_viewport(box->width, box->height);
      if (frame.documents) {
        const web::NodeId root = frame.documents->document.borrow()->root;
        frame.documents->dirty.borrow_mut()->note_mutation(web::MutationNote{
            .kind = {web::MutationKind::RelayoutDocument{}}, .node = root, .flags = web::mutation_flags::kRelayout});
      }
    }
    tick_frame_runtime(frame);
  }
  // Frames made while the walk ran (none today) come after the walked ones.
  for (FrameRuntime& added : frame_runtimes) frames.push_back(std::move(added));
  frame_runtimes = std::move(frames);
}

// Tells whether the page's load must still wait for its frames: for fetched frames without
// runtimes, for fetches under way, or for frames not yet complete. The last two count only until
// kFrameLoadDelayCap has passed, so a frame that never finishes can't hold the page back for good.
bool RunnerState::frames_delay_load() const {
  const Instant now = Clock::now();
  if (iframe_fetches.awaiting_runtimes) return true;
  if (std::ranges::any_of(iframe_fetches.in_flight,
                          [now](const auto& fetch) { return now - fetch.second < kFrameLoadDelayCap; })) {
    return true;
  }
  return std::any_of(frame_runtimes.begin(), frame_runtimes.end(), [now](const FrameRuntime& frame) {
    return !frame.gone && frame.runtime && frame.readiness != DocumentReadiness::Complete &&
           now - frame.made_at < kFrameLoadDelayCap;
  });
}

// The order matters: scripts run first, then the layouts their reads caused are taken in, then
// their scroll requests are applied, and only then does the frame commit and rebuild what depends
// on its boxes.
void RunnerState::tick_frame_runtime(FrameRuntime& frame) {
  frame.runtime->promote_deferred_tasks();
  // The frame's document goes through its own load lifecycle, one step a tick as the page's does.
  const bool loaded_before = frame.readiness == DocumentReadiness::Complete;
  advance_document_readiness(*frame.runtime, frame.readiness);
  for (const ir::IrMutation& mutation : frame.runtime->tick()) {
    // An IrDiff is expected and needs no handling, since the frame is painted from its document.
    // Other kinds are logged and dropped.
    if (std::holds_alternative<ir::mutation::IrDiff>(mutation)) continue;
    base::logger("morva_scene::ir_renderer::runner::frame_handler")
        .warn("unexpected IrMutation variant in frame runtime tick: " + ir::describe_mutation(mutation).label);
  }
  // Once the frame's window had its load event, the iframe element gets one in the page, on the page's next tick.
  if (!loaded_before && frame.readiness == DocumentReadiness::Complete && page_runtime) {
    page_runtime->queue_event("load", std::to_string(frame.frame_id));
    tick_pending = true;
  }
  // Readiness moves one step a tick, so another tick is asked for until it is complete, even when
  // nothing else happens in the frame.
  if (frame.readiness != DocumentReadiness::Complete) tick_pending = true;
  // Layout reads inside the tick committed the frame's writes: its document changed though its own commit below
  // may find nothing left to do, and the scrolls its scripts asked for reach as far as it now does.
  bool read_committed = false;
  if (frame.layout_flush) {
    read_committed = !frame.layout_flush->records.empty();
    for (const LayoutFlushRecord& record : frame.layout_flush->records) {
      note_frame_laid_out(frame, record.node_sets, record.style_changes);
    }
    frame.layout_flush->records.clear();
  }
  // Measured before the scroll requests are applied. If a script grows the document from 600 to
  // 2000 in a viewport of 600, reads its layout and scrolls to 1400, the old extent would clamp
  // that to 0.
  if (read_committed) measure_frame_extent(frame);
  apply_frame_scroll_commands(frame);
  bool committed = false;
  if (frame.documents && frame_text(frame) != nullptr) {
    const ProviderTextMeasurer measurer(*frame_text(frame), sanitized_scale(scale_factor));
    const std::optional<web::CommitOutcome> outcome =
        web::document_commit(frame.documents->document, frame.documents->paint, frame.documents->dirty,
                             {frame.viewport_width, frame.viewport_height}, measurer);
    frame.documents->dirty.borrow_mut()->clear();
    committed = outcome || read_committed;
    // The frame's next layout read reads this commit's layout, not the one its scripts read last.
    if (outcome) {
      if (frame.animations) frame.animations->start_transitions(*frame.documents->document.borrow(), *outcome);
      frame.runtime->layout_changed();
      note_frame_laid_out(frame, outcome->node_sets, outcome->style_changes);
      // After a layout of the whole document, what the area remembered of single boxes no longer
      // holds, so the next measure starts over.
      if (outcome->document_layout && frame.scrolling_area) frame.scrolling_area->forget();
    }
    if (outcome || read_committed) {
      // A layout of part of the document moves how far it reaches as well as a whole one; the extent follows
      // the commit's boxes alone.
      measure_frame_extent(frame);
      // A shorter document pulls the frame's scroll back inside it.
      const auto clamped = clamp_frame_scroll(frame.content_width, frame.content_height, frame.viewport_width,
                                              frame.viewport_height, frame.scroll_x, frame.scroll_y);
      // With the scroll at 1400 and the content now 1000 high in a viewport of 600, the scroll
      // becomes 400. The call is skipped when nothing changes because it marks the layout reads
      // unclean each time.
      if (clamped != std::pair{frame.scroll_x, frame.scroll_y}) {
        set_frame_window_scroll(frame, clamped.first, clamped.second);
      }
      // Follows the clamp, so that the geometry is built with the scroll the frame ends up at.
      rebuild_frame_hit_geometry(frame);
      ++view_epoch;
      request_frame();
    }
  }
  // Its sheets are read for @font-face rules once each: at its first tick, then after its commits.
  if (committed || frame.font_requests.seen_sheet_hashes.empty()) request_frame_fonts(frame);
  if (frame.runtime->has_deferred_message_tasks()) tick_pending = true;
}

// Takes the requests out of the cell in one statement, so its borrow is over before they are
// applied; the steps below borrow the same cell again. Requests run in the order they were made,
// and the last one to scroll a box decides its position.
void RunnerState::apply_frame_scroll_commands(FrameRuntime& frame) {
  base::SharedCell<js::LayoutReadState>* layout_read = frame.runtime->layout_read_cell();
  if (layout_read == nullptr) return;
  std::vector<js::ScrollRequest> requests = std::exchange(layout_read->borrow_mut()->scroll_requests, {});
  if (requests.empty()) return;
  const auto scroll_element = [&](web::NodeId node, float x, float y) { scroll_frame_element(frame, node, x, y); };
  bool element_scrolled = false;
  for (const js::ScrollRequest& request : requests) {
    if (const auto* to = std::get_if<js::WindowScrollRequest>(&request)) {
      (void)set_frame_window_scroll(frame, to->x, to->y);
    } else if (const auto* element = std::get_if<js::ElementScrollRequest>(&request)) {
      scroll_element(element->node, element->left, element->top);
      element_scrolled = true;
    } else if (const auto* into = std::get_if<js::ScrollIntoViewRequest>(&request)) {
      if (!frame.documents) continue;
      // An earlier request in this batch may have scrolled the frame and left its cached boxes
      // stale, so they are refreshed before the target is worked out from them.
      js::flush_layout_for_read(*layout_read->borrow_mut());
      const PageBlockScroll block{frame.scroll_y, frame.viewport_height,
                                  std::max(0.0f, frame.content_height - frame.viewport_height)};
      std::optional<ScrollIntoViewTarget> target;
      {
        const auto document = frame.documents->document.borrow();
        target = resolve_scroll_into_view(*layout_read->borrow(), *document, into->node, into->block, block,
                                          frame.scroll_x);
      }
      // Nothing to scroll: the command is dropped.
      if (!target) continue;
      // No container means that the frame's window is what scrolls; otherwise the scrollable
      // element does.
      if (!target->container) {
        (void)set_frame_window_scroll(frame, target->x, target->y);
        continue;
      }
      scroll_element(*target->container, target->x, target->y);
      element_scrolled = true;
    }
  }
  // scroll_frame_element doesn't ask for a frame itself, while set_frame_window_scroll does when
  // it moves. One request here covers all the elements scrolled.
  if (element_scrolled) request_frame();
}

void RunnerState::note_frame_laid_out(FrameRuntime& frame, const web::CommitNodeSets& sets,
                                      std::span<const web::StyleChange> style_changes) {
  if (frame.scrolling_area) frame.scrolling_area->note_changes(sets, style_changes);
}

// The area object is kept between calls, so it can use the changes passed on by
// note_frame_laid_out. The result goes both to the record, for clamping scrolls, and to the
// registry, where retire_frame removes it.
void RunnerState::measure_frame_extent(FrameRuntime& frame) {
  if (!frame.documents) return;
  if (!frame.scrolling_area) frame.scrolling_area = std::make_shared<DocumentScrollingArea>();
  std::tie(frame.content_width, frame.content_height) =
      frame.scrolling_area->area(*frame.documents->document.borrow());
  web_frame.registry.frame_document_extents[{frame.frame_id}] = {frame.content_width, frame.content_height};
}

// Clamps to the element's scroll range when its box is cached; without a box only negative offsets
// are corrected. The result then goes to the layout cache, the hit geometry and the scroll
// registry, so that scripts, pointer input and painting agree on it.
void RunnerState::scroll_frame_element(FrameRuntime& frame, web::NodeId node, float x, float y) {
  if (base::SharedCell<js::LayoutReadState>* layout_read = frame.runtime->layout_read_cell()) {
    auto state = layout_read->borrow_mut();
    if (std::optional<js::LayoutRect> record = js::cached_layout_rect(*state, node)) {
      std::tie(x, y) = js::clamp_scroll_position(*record, x, y);
      record->scroll_left = x;
      record->scroll_top = y;
      // The record is a copy, so the new offsets reach later reads only by being stored back.
      state->rect_cache.set(node, *record);
    }
  }
  x = std::max(x, 0.0f);
  y = std::max(y, 0.0f);
  if (PageGeometry* geometry = frame_hit_geometry(frame)) geometry->set_container_offset(node, {x, y});
  set_frame_scroll_offset(ScrollTarget{{frame.frame_id}, std::to_string(node)}, x, y);
  ++view_epoch;
  if (frame.input) queue_scroll_event(*frame.input, std::to_string(node));
}

// Returns the position really reached, which may differ from the one asked for.
// route_wheel_to_frame compares it with the old one: at the end of a range of 1400, a step of 100
// gives 1400 again, and the wheel goes on to the page.
std::pair<float, float> RunnerState::set_frame_window_scroll(FrameRuntime& frame, float x, float y) {
  const auto [cx, cy] =
      clamp_frame_scroll(frame.content_width, frame.content_height, frame.viewport_width, frame.viewport_height, x, y);
  // Worked out before the record is overwritten. The scroll event and the frame request depend on
  // it, so setting the same position again sends no event.
  const bool moved = cx != frame.scroll_x || cy != frame.scroll_y;
  frame.scroll_x = cx;
  frame.scroll_y = cy;
  if (frame.layout_view) {
    frame.layout_view->translation = std::pair{-cx, -cy};
    frame.layout_flush->layout_clean = false;
  }
  if (PageGeometry* geometry = frame_hit_geometry(frame)) geometry->set_viewport_scroll({cx, cy});
  set_frame_scroll_offset(ScrollTarget::for_frame_viewport({frame.frame_id}), cx, cy);
  if (auto* web = dynamic_cast<WebPageRuntime*>(frame.runtime.get()); web && web->dom_bridge) {
    auto state = web->dom_bridge->layout_read.borrow_mut();
    state->scroll_x = cx;
    state->scroll_y = cy;
  }
  if (moved && frame.runtime) {
    frame.runtime->queue_event("scroll", "window");
    request_frame();
  }
  return {cx, cy};
}

// May be null when the frame has no fonts of its own and the page has no text either; callers
// check before they measure.
const zog::draw::TextProvider* RunnerState::frame_text(const FrameRuntime& frame) const {
  return frame.fonts ? frame.fonts.get() : page_text();
}

// For URL U and registration 3 the key is U#morva-frame-3. apply_frame_font_batch builds it again
// to find the frame a finished batch belongs to, so both sides must use this function.
std::string frame_font_key(const FrameRuntime& frame) {
  // Unique to the frame's runtime (a srcdoc frame has the page's URL), and still its document's URL for the
  // fonts' origin checks.
  return fmt::format("{}#morva-frame-{}", frame.url, frame.registration);
}

void RunnerState::request_frame_fonts(FrameRuntime& frame) {
  if (!frame.documents) return;
  // Stays borrowed to the end of the function, because the usage passed to dispatch points into
  // the document.
  const auto document = frame.documents->document.borrow();
  std::vector<FontFaceRule> added =
      collect_font_face_rules(frame.font_requests.seen_sheet_hashes, *document, frame.url);
  frame.font_requests.page_font_faces.insert(frame.font_requests.page_font_faces.end(),
                                             std::make_move_iterator(added.begin()),
                                             std::make_move_iterator(added.end()));
  FontUsageSource usage;
  usage.document = &*document;
  frame.font_requests.dispatch(frame_font_key(frame), usage,
                               [this](const std::string& key, std::vector<FontFaceRule> requests) {
                                 spawn_web_font_load(key, std::move(requests));
                               });
}

// Returns true once a live frame claims the batch, even if nothing could be registered, and false
// when none does. A batch that arrives after its frame was retired matches no frame, because the
// replacement runtime has another registration and so another key.
bool RunnerState::apply_frame_font_batch(const WebFontBatch& batch) {
  for (FrameRuntime& frame : frame_runtimes) {
    if (frame.gone || !frame.runtime || frame_font_key(frame) != batch.page_key) continue;
    if (!frame.fonts || !frame.documents) return true;
    PageRuntimeDriver& runtime = *frame.runtime;
    const CanvasFontAdmission admit = [&runtime](const LoadedWebFont& font) {
      runtime.admit_canvas_web_font(font.family, font.data, font.weight, font.style);
    };
    if (!register_web_fonts(*frame.fonts, batch, admit)) return true;
    // New faces measure differently: the frame's next tick lays its whole document out again with them.
    note_whole_document_relayout(*frame.documents->dirty.borrow_mut(), frame.documents->document.borrow()->root);
    // The dirty note above serves the next commit. This makes a script's layout read that comes
    // before the commit measure with the new faces too.
    if (frame.layout_flush) frame.layout_flush->layout_clean = false;
    tick_pending = true;
    request_frame();
    return true;
  }
  return false;
}

// Keyed by a path of node ids, here of the one iframe. Frames without a font scope are left out.
DocumentFonts RunnerState::frame_fonts_by_path() const {
  DocumentFonts fonts;
  for (const FrameRuntime& frame : frame_runtimes) {
    if (!frame.gone && frame.fonts) fonts[{frame.frame_id}] = frame.fonts;
  }
  return fonts;
}

}  // namespace morva::scene
