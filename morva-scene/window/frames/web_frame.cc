#include "morva-scene/window/frames/web_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "morva-base/log.h"
#include "morva-scene/loader/subresources.h"

namespace morva::scene {

using zog::draw::Painter;
using zog::draw::Transform2D;

namespace {

// Width the runner's own scrollbar takes from a view package's view; a page's scrollbar is an overlay and takes
// none.
constexpr float kScrollbarWidth = 6.0f;
// The capture dot lies above everything the page and its overlays paint.
constexpr std::int32_t kCaptureDotZ = 2'000'000'000;
static_assert(kOverlayZBase + kOffsetRoom < kCaptureDotZ, "the overlays stack below the capture dot");

// One axis of a reveal: unchanged when the box is already in view, otherwise centred, within the scroll range.
void reveal_axis(float start, float length, float view, float content, float& offset, float& target) {
  if (start >= offset && start + length <= offset + view) return;
  float to = std::max(start + length / 2 - view / 2, 0.0f);
  if (view < content) to = std::min(to, content - view);
  offset = to;
  target = to;
}

// Grows a stored content size to the painted extent; a NaN extent keeps it.
float grown(float stored, float extent) { return std::isnan(extent) ? stored : std::max(stored, extent); }

// The page's own scrollbars, over the view's edges as a scroll container's are: thin overlay bars shown from the
// frame that finds the page moved, then fading out. The view is `size` in the coordinates in force.
void paint_page_scrollbar(Painter& painter, WebFrameState& state, const ScrollPosition& scroll,
                          zog::draw::Vec2 size, double now) {
  if (scroll.x != state.painted_scroll_x || scroll.y != state.painted_scroll_y) {
    state.painted_scroll_x = scroll.x;
    state.painted_scroll_y = scroll.y;
    state.page_scrolled_at = now;
  }
  const zog::draw::PaintRect view{0, 0, size.x, size.y};
  ScrollState bars = ScrollState::make(view, view, size.x, size.y, std::max(state.content_width, size.x),
                                       std::max(state.content_height, size.y));
  bars.set_offset(scroll.x, scroll.y);
  bars.changed_at = state.page_scrolled_at;
  const float fade = scrollbar_fade(bars, now);
  if (!(fade > 0.0f)) return;
  paint_scroll_container(painter, "window/page-scrollbar", bars, {}, kOverlayZBase - 2, {fade, fade});
}

}  // namespace

bool page_scrollbar_fading(const WebFrameState& state, double now) {
  const double since = now - state.page_scrolled_at;
  return since >= 0.0 && since < kScrollbarFadeEnd;
}

std::string frame_line(double walk_ms, double gpu_ms, bool scroll_only, bool package_reused) {
  char line[160];
  std::snprintf(line, sizeof line, "[frame] ir_walk=%.2fms  gpu=%.2fms  total=%.2fms  scroll_only=%s pkg_reused=%s",
                walk_ms, gpu_ms, walk_ms + gpu_ms, scroll_only ? "true" : "false", package_reused ? "true" : "false");
  return line;
}

RecordedWebFrame record_web_frame(WebFrameState& state, ScrollPosition& scroll, const WebFrameInputs& inputs) {
  state.cache.reuse_allowed = inputs.scroll_only && inputs.package_reused;

  Painter painter(inputs.scale_factor, inputs.surface_width, inputs.surface_height);
  painter.clear_color = zog::draw::srgba8_to_linear_premul(kFrameClearColour);
  painter.text_provider = inputs.text;

  const base::Rect& zone = inputs.content;
  const bool view_shown = !inputs.page && inputs.view;
  zog::draw::PaintColor background = inputs.theme_background;
  if (inputs.page) {
    background = zog::draw::srgba8_to_linear_premul(inputs.page->canvas_background);
  } else if (view_shown) {
    background = zog::draw::srgba8_to_linear_premul(0xFFFFFFFFu);  // views are laid out on white
  }
  painter.fill_rect_clipped({zone.x, zone.y, zone.width, zone.height}, zog::draw::SolidBrush{background}, 0);
  // The overlay frame reads the scroll offset as the frame found it; the page paints at that offset too.
  const auto paint_overlay = [&](OverlayLayer layer) {
    if (!inputs.paint_overlay) return;
    inputs.paint_overlay(layer, painter,
                         OverlayFrame{zone.x, zone.y, zone.width, zone.height, scroll.x, scroll.y, kOverlayZBase});
  };
  paint_overlay(OverlayLayer::Background);

  // A new page (or another generation of it) starts unscrolled, with a content size it grows again.
  std::pair<std::string, std::uint64_t> key{
      inputs.page ? "web-document:" + (inputs.page_url.empty() ? std::string("about:blank") : inputs.page_url)
                  : std::string(),
      0};
  if (view_shown) key.first = "view:" + inputs.view->loaded.view_key;
  if (!state.page_key || *state.page_key != key) {
    state.content_width = 0;
    state.content_height = 0;
    scroll = ScrollPosition{};
    state.vscrollbar_shown = false;
    state.painted_scroll_x = 0;
    state.painted_scroll_y = 0;
    state.page_scrolled_at = -1.0e9;
    state.page_key = std::move(key);
    state.redraw_requested = true;
  }

  // A page scrolls over its laid-out extent, painted or not; a view over what it painted (below).
  const bool measured = inputs.page && inputs.page_scrolling_area;
  if (measured) std::tie(state.content_width, state.content_height) = *inputs.page_scrolling_area;

  const float cw = zone.width;
  const float ch = zone.height;
  if (inputs.reveal) {
    const base::Rect& r = *inputs.reveal;
    reveal_axis(r.x, r.width, cw, state.content_width, scroll.x, scroll.target_x);
    reveal_axis(r.y, r.height, ch, state.content_height, scroll.y, scroll.target_y);
    scroll.animating = false;
  }
  const float vw = state.vscrollbar_shown && view_shown ? std::max(cw - kScrollbarWidth, 0.0f) : cw;

  painter.push_transform(Transform2D{1, 0, 0, 1, zone.x, zone.y});
  painter.push_clip_rect({0, 0, cw, ch});
  painter.push_transform(Transform2D{1, 0, 0, 1, -scroll.x, -scroll.y});
  zog::draw::Vec2 extent{};
  if (inputs.page) {
    WebPageFrame frame;
    frame.page = inputs.page;
    frame.text = inputs.text.get();
    frame.view_width = vw;
    frame.view_height = ch;
    frame.scroll_x = scroll.x;
    frame.scroll_y = scroll.y;
    frame.committed_nodes_empty = inputs.committed_nodes_empty;
    frame.frame_fonts = inputs.frame_fonts;
    // The containers scrolled since the paint commands were made repaint where they are now, with their bars.
    frame.scroll = registry_scroll_context(state.registry, inputs.now_seconds);
    frame.selection = inputs.selection;
    if (inputs.canvas_images != nullptr) frame.canvas_images = *inputs.canvas_images;
    if (state.images->base_url.value_or("") != inputs.page_url) set_image_page(*state.images, inputs.page_url);
    frame.resolve_image = [images = state.images](std::string_view source) {
      return resolve_image_source(*images, source);
    };
    if (inputs.media_states != nullptr) {
      frame.media_state = [states = inputs.media_states](web::NodeId node) -> std::optional<MediaPlaybackState> {
        const auto found = states->find(node);
        if (found == states->end()) return std::nullopt;
        return found->second;
      };
    }
    if (inputs.media_frames != nullptr && inputs.media_frames->host) {
      frame.media_frame = [media = *inputs.media_frames](web::NodeId node) {
        return resolve_web_media_frame(media, node);
      };
    }
    std::vector<ScrollContainerRecord> containers;
    extent = paint_web_page(painter, state.cache, state.registry, frame, containers);
  } else if (view_shown && inputs.text) {
    auto size = paint_loaded_view(inputs.view->scene, painter, inputs.view->loaded, vw, ch, scroll.x, scroll.y,
                                  *inputs.text);
    if (size) {
      extent = {size->first, size->second};
    } else {
      base::write_stderr_line("[view] cannot paint the view: " + size.error().one_line());
    }
  }
  painter.pop_transform();
  const ScrollPosition painted_scroll = scroll;
  if (inputs.capture_active) {
    const zog::draw::SolidBrush red{zog::draw::srgba8_to_linear_premul(kCaptureDotColour)};
    painter.fill_circle_clipped({cw - kCaptureDotInset, kCaptureDotInset}, kCaptureDotRadius, red, kCaptureDotZ);
  }
  painter.pop_clip();
  painter.pop_transform();
  paint_overlay(OverlayLayer::Panel);
  if (inputs.page && inputs.drag_ghost) {
    paint_drag_ghost(painter, *inputs.drag_ghost, &inputs.page->stream, {zone.x, zone.y, cw, ch}, inputs.text.get(),
                     [images = state.images](std::string_view source) { return resolve_image_source(*images, source); },
                     inputs.drag_ghost_media);
  }

  paint_overlay(OverlayLayer::Picker);

  if (!measured) {
    state.content_width = grown(state.content_width, extent.x);
    state.content_height = grown(state.content_height, extent.y);
  }
  const float max_x = std::max(state.content_width - vw, 0.0f);
  const float max_y = std::max(state.content_height - ch, 0.0f);
  scroll.y = std::clamp(scroll.y, 0.0f, max_y);
  scroll.target_y = std::clamp(scroll.target_y, 0.0f, max_y);
  scroll.x = max_x > 0 ? std::clamp(scroll.x, 0.0f, max_x) : 0.0f;
  scroll.target_x = max_x > 0 ? std::clamp(scroll.target_x, 0.0f, max_x) : 0.0f;
  const bool shown = max_y > 0;
  if (shown != state.vscrollbar_shown) state.redraw_requested = true;
  state.vscrollbar_shown = shown;

  zog::draw::HitIndex hit = frame_hit_index(state.cache, painter);
  // The page's scrollbar takes no input: drawn after the hit index is taken, its moving thumb leaves the index
  // of a scrolled frame as it was.
  if (inputs.page) {
    painter.push_transform(Transform2D{1, 0, 0, 1, zone.x, zone.y});
    painter.push_clip_rect({0, 0, cw, ch});
    paint_page_scrollbar(painter, state, painted_scroll, {cw, ch}, inputs.now_seconds);
    painter.pop_clip();
    painter.pop_transform();
  }
  std::vector<Canvas3dRequest> canvases;
  if (view_shown) canvases = std::exchange(inputs.view->scene.canvas3d_requests, {});
  return RecordedWebFrame{std::move(painter), std::move(hit), std::move(canvases)};
}

}  // namespace morva::scene
