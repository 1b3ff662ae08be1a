// What a script tick leaves for the runner once the page's scripts have run: the layouts its layout reads
// committed, and the scrolls its scripts asked for (window.scrollTo, element.scrollTo, element.scrollIntoView),
// applied to the page's scroll, to the records scripts read back and to the page's event queue.
#include <fmt/format.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-base/overloaded.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-scene/page/layout_read_flush.h"
#include "morva-scene/page/scroll_events.h"
#include "morva-scene/page/scroll_into_view.h"
#include "morva-scene/window/page_input_glue.h"
#include "morva-scene/window/runner_state.h"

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

// The laid-out size of the page's root element: what the page's content extends to before a frame measured it.
std::pair<float, float> laid_out_extent(const web::ViewDocument& document) {
  if (!document.contains(document.root)) return {0, 0};
  std::vector<web::NodeId> candidates{document.root};
  for (const web::NodeId child : document.children(document.root)) candidates.push_back(child);
  for (const web::NodeId node : candidates) {
    if (document.tag_name(node) != "html") continue;
    const web::NodeGeometry& box = web::geometry(document, node);
    return {box.width, box.height};
  }
  return {0, 0};
}

}  // namespace

void RunnerState::start_style_transitions(std::span<const web::StyleChange> /*changes*/,
                                          std::span<const web::NodeId> /*live*/) {
  // The page's CSS transitions start here from the old to the new style of each change, and those of nodes no
  // longer live end; the runner runs no transitions yet.
}

void RunnerState::take_layout_flush_results() {
  if (!layout_flush_) return;
  std::vector<LayoutFlushRecord> records = std::exchange(layout_flush_->records, {});
  if (std::exchange(layout_flush_->flushed, false) && page) {
    // The page was laid out again inside the tick: hit testing and the next frame follow that layout.
    ++view_epoch;
    if (web_input_) web_input_->refresh_hit_geometry();
    request_frame();
  }
  for (const LayoutFlushRecord& record : records) start_style_transitions(record.style_changes, record.live_nodes);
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
    ++view_epoch;
    if (web_input_) web_input_->refresh_hit_geometry();
    request_frame();
  };
  // The page's extent as the last frame measured it, else as laid out.
  const auto [content_width, content_height] = [&] {
    const auto [w, h] = laid_out_extent(*page->document().borrow());
    return std::pair{std::max(web_frame.content_width, w), std::max(web_frame.content_height, h)};
  }();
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
