// What a script tick leaves for the runner once the page's scripts have run: the layouts its layout reads
// committed, the scrolls its scripts asked for (window.scrollTo, element.scrollTo, element.scrollIntoView),
// applied to the page's scroll, to the records scripts read back and to the page's event queue, and the one commit
// of everything the scripts wrote: hit geometry, document generation, the commit record and snapshot, and the
// nodes the next frame paints again.
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/overloaded.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-scene/input/page_geometry.h"
#include "morva-scene/loader/subresources.h"
#include "morva-scene/paint/image_natural_size.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-scene/page/input/scroll_events.h"
#include "morva-scene/page/services/scroll_into_view.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/window/loop/diagnostic_switches.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/input/page_input_glue.h"
#include "morva-scene/window/runner/page_load_timing.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-web/runtime/commit/document_commit.h"

namespace morva::scene {

namespace {

const char* block_name(js::ScrollAlignment block) {
  switch (block) {
    case js::ScrollAlignment::Start: return "Start";
    case js::ScrollAlignment::Center: return "Center";
    case js::ScrollAlignment::End: return "End";
    case js::ScrollAlignment::Nearest: return "Nearest";
  }
  return "Start";
}

}  // namespace

bool outcome_changes_geometry(const web::CommitOutcome& outcome) {
  return outcome.full_relayout || outcome.partial_roots > 0 || outcome.document_layout.has_value() ||
         !outcome.style_changes.empty() || !outcome.node_sets.removed.empty();
}

void RunnerState::rebuild_web_hit_geometry() {
  if (!page) return;
  if (!web_input_) web_input_ = std::make_unique<RunnerWebInput>(*this);
  web_input_->rebuild_geometry();
}

void RunnerState::rebuild_web_hit_geometry(const web::CommitNodeSets& sets,
                                           std::span<const web::StyleChange> style_changes) {
  if (!page) return;
  if (!web_input_) web_input_ = std::make_unique<RunnerWebInput>(*this);
  // A layout read's flush not yet taken changed the document beyond these sets.
  if (layout_flush_ && (layout_flush_->flushed || !layout_flush_->records.empty())) {
    web_input_->rebuild_geometry();
    return;
  }
  web_input_->update_geometry(sets, style_changes);
}

void RunnerState::advance_document_generation(bool geometry_changed) {
  const uint64_t previous = document_generation++;
  if (web_input_) web_input_->restamp_generation(previous, document_generation, !geometry_changed);
  // The commit that moved the generation noted its node sets, which the scrolling area follows.
  if (scrolling_area_ && scrolling_area_->generation == previous) scrolling_area_->generation = document_generation;
}

const PageGeometry* RunnerState::page_hit_geometry() const {
  return web_input_ ? &web_input_->geometry() : nullptr;
}

std::pair<float, float> RunnerState::page_scrolling_area() {
  if (!page) return {0.0f, 0.0f};
  if (!scrolling_area_ || scrolling_area_->page != page.get() || scrolling_area_->generation != document_generation) {
    scrolling_area_.emplace(MeasuredScrollingArea{page.get(), document_generation, {}});
  }
  return scrolling_area_->area.area(*page->document().borrow());
}

void RunnerState::note_page_laid_out(const web::CommitNodeSets& sets,
                                     std::span<const web::StyleChange> style_changes) {
  if (scrolling_area_) scrolling_area_->area.note_changes(sets, style_changes);
}

namespace {

// Image sources that name bytes of their own, never a place relative to the page.
bool self_contained_source(std::string_view source) {
  for (const std::string_view prefix : {"data:", "blob:", "morva-live-video:", "inline-svg:"}) {
    if (base::starts_with_ignoring_ascii_case(source, prefix)) return true;
  }
  return false;
}

}  // namespace

bool RunnerState::refresh_image_natural_sizes(const web::CommitNodeSets& sets) {
  std::vector<web::NodeId> images;
  std::vector<web::NodeId> sized;
  {
    auto document = page->document().borrow_mut();
    const auto is_image = [&](web::NodeId id) {
      const web::ViewNode* node = document->node(id);
      return node != nullptr && node->tag == web::TagKind::Img && node->element_data && node->element_data->url;
    };
    if (sets.whole_document) {
      if (document->contains(document->root)) {
        document->visit_live_subtree(document->root, true, [&](web::NodeId id, const web::ViewNode&) {
          if (is_image(id)) images.push_back(id);
        });
      }
    } else {
      sets.changed.for_each([&](web::NodeId id) {
        if (is_image(id)) images.push_back(id);
      });
    }
    if (images.empty()) return false;
    // Sources as the page's scripts wrote them are made absolute against the page, so that every later lookup
    // (painting, the decoded image a script reads) names the same URL.
    if (const base::Result<base::Url> base_url = base::Url::parse(page->url())) {
      for (const web::NodeId id : images) {
        web::ViewNode& node = document->nodes.find(id)->second;
        const std::string_view source = base::trim_ascii(*node.element_data->url);
        if (source.empty() || self_contained_source(source)) continue;
        const base::Result<base::Url> resolved = resolve_app_root_url(*base_url, source);
        if (resolved && resolved->href() != *node.element_data->url) node.element_data.make_mut().url = resolved->href();
      }
    }
    sized = apply_local_image_sizes_to(*document, images, [this](std::string_view source) {
      return resolve_image_source(*web_frame.images, source);
    });
  }
  if (sized.empty()) return false;
  // The sized images are laid out again by the next tick's commit, and layout reads before it see them.
  {
    auto dirty = page->dirty().borrow_mut();
    for (const web::NodeId id : sized) {
      dirty->note_mutation(web::MutationNote{
          .kind = {web::MutationKind::Repaint{}}, .node = id, .flags = web::mutation_flags::kRelayout});
    }
  }
  if (page_runtime) {
    if (base::SharedCell<js::LayoutReadState>* layout_read = page_runtime->layout_read_cell()) {
      js::mark_layout_dirty(*layout_read->borrow_mut());
    }
  }
  tick_pending = true;
  return true;
}

bool RunnerState::commit_page_writes() {
  if (!page || page_text() == nullptr) return false;
  const ProviderTextMeasurer measurer(*page_text(), sanitized_scale(scale_factor));
  const auto started = Clock::now();
  const web::ViewportSize viewport{std::max(zone_layout.viewport.width, 0.0f),
                                   std::max(zone_layout.viewport.height, 0.0f)};
  const std::optional<web::CommitOutcome> outcome =
      web::document_commit(page->document(), page->paint(), page->dirty(), viewport, measurer);
  page->dirty().borrow_mut()->clear();
  // Nothing changed: no frame, no new generation, no nodes for painting.
  if (!outcome) return false;
  const web::CommitNodeSets& sets = outcome->node_sets;
  const bool did_relayout = sets.whole_document || !sets.changed.empty();
  note_page_laid_out(sets, outcome->style_changes);
  (void)refresh_image_natural_sizes(sets);
  // The paint output follows the document: the commit's nodes are painted again.
  const std::uint64_t painted_at = view_epoch++;
  page->note_changed_nodes(painted_at, view_epoch, sets);
  if (outcome->full_relayout || outcome->partial_roots > 0 || outcome->paint_only > 0) {
    rebuild_web_hit_geometry(sets, outcome->style_changes);
    advance_document_generation(outcome_changes_geometry(*outcome));
  }
  std::vector<web::NodeId> removed;
  sets.removed.for_each([&](web::NodeId id) { removed.push_back(id); });
  start_style_transitions(outcome->style_changes, removed);
  if (outcome->paint_only > 0 || did_relayout || page->animations.active()) request_frame();

  const uint64_t micros =
      whole_micros(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started));
  if (FrameTimingLog* log = frame_timing_log()) {
    log->update([&](FrameCounters& c) {
      ++c.commits;
      c.commit_us_total += micros;
    });
    base::json::Json fields = base::json::Json::object();
    fields["dur_us"] = micros;
    fields["viewport_w"] = viewport.width;
    fields["viewport_h"] = viewport.height;
    fields["full_relayout"] = outcome->full_relayout;
    fields["partial_roots"] = outcome->partial_roots;
    fields["paint_only"] = outcome->paint_only;
    fields["did_relayout"] = did_relayout;
    fields["generation"] = document_generation;
    frame_timing_event("commit", std::move(fields));
  }
  if (web_runtime_timing_enabled()) {
    base::write_stderr_line(fmt::format(
        "[web-rendering] commit pipeline: {:.2f}s (full_relayout={}, partial_roots={}, paint_only={})",
        static_cast<double>(micros) / 1e6, outcome->full_relayout, outcome->partial_roots, outcome->paint_only));
  }
  write_live_doc_snapshot(*page->document().borrow(), shell_current_url(), viewport.width, viewport.height,
                          scale_factor, true, document_generation);
  // Style elements the scripts added may bring web fonts.
  scan_web_fonts_after_commit();
  commit_node_sets.merge(outcome->node_sets);
  return true;
}

void RunnerState::start_style_transitions(std::span<const web::StyleChange> changes,
                                          std::span<const web::NodeId> removed) {
  // A class or a style a script set transitions from the old style to the new as any style change does; the
  // engine queues "transitionrun" and "transitionstart" as they begin and "transitionend" when they end.
  if (!page || (changes.empty() && removed.empty())) return;
  start_transitions_for_changes(page->animations.engine(), page->animations.transitions(), *page->document().borrow(),
                                changes, removed);
  if (page->animations.active()) request_frame();
}

void RunnerState::take_layout_flush_results() {
  if (!layout_flush_) return;
  std::vector<LayoutFlushRecord> records = std::exchange(layout_flush_->records, {});
  if (std::exchange(layout_flush_->flushed, false) && page) {
    // The page was laid out again inside the tick: hit testing, the scrolling area and the next frame follow
    // that layout, all only where the flushes changed it (everything when no record tells which).
    web::CommitNodeSets flushed = records.empty() ? web::CommitNodeSets::for_whole_document() : web::CommitNodeSets{};
    std::vector<web::StyleChange> changes;
    for (const LayoutFlushRecord& record : records) {
      flushed.merge(record.node_sets);
      changes.insert(changes.end(), record.style_changes.begin(), record.style_changes.end());
    }
    note_page_laid_out(flushed, changes);
    const std::uint64_t painted_at = view_epoch++;
    page->note_changed_nodes(painted_at, view_epoch, flushed);
    if (web_input_) {
      if (records.empty()) {
        web_input_->refresh_hit_geometry();
      } else {
        web_input_->update_geometry(flushed, changes);
      }
    }
    request_frame();
  }
  for (const LayoutFlushRecord& record : records) start_style_transitions(record.style_changes, record.removed_nodes);
}

void RunnerState::drain_scroll_commands(PageRuntimeDriver& runtime) {
  base::SharedCell<js::LayoutReadState>* layout_read = runtime.layout_read_cell();
  if (layout_read == nullptr || !page) return;
  std::vector<js::ScrollRequest> requests = std::exchange(layout_read->borrow_mut()->scroll_requests, {});
  if (requests.empty()) return;
  spdlog::logger& logger = base::logger("morva_scene::window::scroll_commands");

  // An element's scroll offset as the frame paints it: the registered container moves, or the offset waits for
  // the container's first paint.
  const auto set_element_offset = [&](web::NodeId node, float x, float y) {
    const std::string key = std::to_string(node);
    x = std::max(x, 0.0f);
    y = std::max(y, 0.0f);
    WebScrollRegistry& registry = web_frame.registry;
    if (const auto found = registry.view_scroll_states.find(key); found != registry.view_scroll_states.end()) {
      found->second.state.set_offset(x, y);
    } else {
      registry.pending_view_scrolls[key] = {x, y};
    }
    queue_scroll_event(page->input(), key);
    // Nothing is laid out again: input's geometry moves the container's boxes by the new offset, as for a wheel.
    if (web_input_) web_input_->container_scrolled(node, {x, y});
    request_frame();
  };
  // What the window scrolls over, as its wheel and the frame measure it.
  const auto [content_width, content_height] = page_scrolling_area();
  const auto scroll_window = [&](float x, float y) {
    SmoothScroll& scroll = page->scroll;
    const float max_x = std::max(0.0f, content_width - zone_layout.viewport.width);
    const float max_y = std::max(0.0f, content_height - zone_layout.viewport.height);
    x = std::clamp(x, 0.0f, max_x);
    y = std::clamp(y, 0.0f, max_y);
    scroll.x = scroll.target_x = x;
    scroll.y = scroll.target_y = y;
    scroll.animating = false;  // a smooth scroll in progress stops where the script put the page
    {
      auto state = layout_read->borrow_mut();
      state->scroll_x = x;
      state->scroll_y = y;
      js::mark_layout_dirty(*state);
    }
    queue_viewport_scroll_event(page->input());
    frame_needed = true;
  };

  for (const js::ScrollRequest& request : requests) {
    std::visit(
        base::Overloaded{
            [&](const js::WindowScrollRequest& to) {
              logger.debug("window.scrollTo x={} y={}", to.x, to.y);
              scroll_window(to.x, to.y);
            },
            [&](const js::ElementScrollRequest& to) {
              logger.debug("element.scrollTo node={} x={} y={}", to.node, to.left, to.top);
              set_element_offset(to.node, to.left, to.top);
            },
            [&](const js::ScrollIntoViewRequest& into) {
              logger.debug("element.scrollIntoView node={} block={}", into.node, block_name(into.block));
              js::flush_layout_for_read(*layout_read->borrow_mut());
              note_page_laid_out();
              const SmoothScroll& scroll = page->scroll;
              const PageBlockScroll page_block{
                  scroll.y, zone_layout.viewport.height,
                  std::max(0.0f, content_height - zone_layout.viewport.height)};
              std::optional<ScrollIntoViewTarget> target;
              {
                const auto document = page->document().borrow();
                target = resolve_scroll_into_view(*layout_read->borrow(), *document, into.node, into.block,
                                                  page_block, scroll.x);
              }
              if (std::getenv("MORVA_TRACE_SCROLL_COMMANDS") != nullptr) {
                std::string resolved = "None";
                if (target) {
                  resolved = fmt::format("Some({}, {}, {})", target->container ? std::to_string(*target->container)
                                                                               : std::string("window"),
                                         target->x, target->y);
                }
                base::write_stderr_line(fmt::format("[web-rendering] element.scrollIntoView node={} block={} resolved={}",
                                                    into.node, block_name(into.block), resolved));
              }
              if (!target) return;
              if (!target->container) {
                scroll_window(target->x, target->y);
                return;
              }
              {
                auto state = layout_read->borrow_mut();
                if (std::optional<js::LayoutRect> record = js::cached_layout_rect(*state, *target->container)) {
                  record->scroll_left = target->x;
                  record->scroll_top = target->y;
                  state->rect_cache.set(*target->container, *record);
                }
              }
              set_element_offset(*target->container, target->x, target->y);
            },
        },
        request);
  }
}

}  // namespace morva::scene
