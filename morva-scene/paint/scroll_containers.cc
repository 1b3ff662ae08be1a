/*
 * Tracks how far scroll containers are scrolled, paints their scrollbar thumbs, and floats the
 * popups of form controls above the page. During a replay, opening a container records it for the
 * caller, begins a scroll layer and pushes an entry on the replay state's stack; closing pops that
 * entry, ends the layer and then paints the thumbs from the same payload and offset. The string
 * key built from a scroll target ties a container's layer to the layers of its thumbs. A popup is
 * painted in place, cut out of the painter's command list and kept as a separate overlay list,
 * wrapped in copies of the scopes open around it.
 */
#include "morva-scene/paint/scroll_containers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "morva-base/error.h"
#include "morva-scene/paint/controls/control_popup.h"
#include "morva-scene/paint/controls/form_controls.h"
#include "morva-scene/paint/controls/overlay_order.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/replay_state.h"
#include "morva-scene/paint/scrollbar_geometry.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {
namespace {

using zog::draw::DrawCmd;
using zog::draw::DrawList;
using zog::draw::Painter;
using zog::draw::PaintRect;
using zog::draw::Vec2;

// The reserved label of an inline frame's viewport: a NUL byte, which no decimal node id holds, then a name.
constexpr std::string_view kFrameViewportLabel{"\0frame-viewport", 15};

// Clamped to [0, limit]; NaN counts as 0.
float clamp_offset(float value, float limit) { return std::clamp(std::fmax(value, 0.0f), 0.0f, limit); }

// The offsets are parameters rather than read from the state, so the same container can be
// measured at its start, its end and its current position.
ScrollContainerGeometry geometry_of(const ScrollState& state, float offset_x, float offset_y) {
  return {state.origin.x,          state.origin.y,         offset_x,
          offset_y,                state.viewport_width,   state.viewport_height,
          state.content_width,     state.content_height,   state.overflow_x,
          state.overflow_y};
}

// The result sits at the offset `make` gives it; callers that need another position call
// `set_offset` afterwards.
ScrollState state_of(const web::ScrollContainerItem& payload) {
  const PaintRect viewport{payload.viewport_rect.x, payload.viewport_rect.y, payload.viewport_rect.width,
                           payload.viewport_rect.height};
  // The bars are placed from the viewport's own corner, so a border never pushes them off the padding box.
  ScrollState state = ScrollState::make(viewport, viewport, payload.viewport_width, payload.viewport_height,
                                        payload.content_width, payload.content_height);
  state.overflow_x = payload.overflow_x;
  state.overflow_y = payload.overflow_y;
  return state;
}

}  // namespace

// The path {2, 5} gives "WebDocumentId([2, 5])" and an empty path "WebDocumentId([])". This text
// is part of the scroll keys, so changing it changes them too.
std::string to_string(const WebDocumentId& id) {
  std::string out = "WebDocumentId([";
  for (std::size_t i = 0; i < id.path.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(id.path[i]);
  }
  out += "])";
  return out;
}

ScrollTarget ScrollTarget::for_frame_viewport(const std::vector<std::uint32_t>& path) {
  return ScrollTarget{path, std::string(kFrameViewportLabel)};
}

// The page itself has an empty path and so never counts as a frame viewport, even with the
// reserved label.
bool ScrollTarget::is_frame_viewport() const { return label == kFrameViewportLabel && !path.empty(); }

// Path {2, 5} with label "41" gives "web/WebDocumentId([2, 5])/scroll/41". The reserved label gets
// a form of its own, which also keeps its NUL byte out of the key.
std::string scroll_key(const ScrollTarget& target) {
  const std::string doc = to_string(WebDocumentId{target.path});
  if (target.label == kFrameViewportLabel) return "web/" + doc + "/viewport-offset";
  return "web/" + doc + "/scroll/" + target.label;
}

// Hovering keeps the bars at full strength whatever the time. Otherwise they hold for 1.5 after
// the last change, then fall linearly: halfway between 1.5 and `kScrollbarFadeEnd` the result is
// 0.5. `now` must come from the same clock as `changed_at`.
float scrollbar_fade(const ScrollState& state, double now) {
  if (state.hovered) return 1.0f;
  const double elapsed = now - state.changed_at;
  if (elapsed < 1.5) return 1.0f;
  if (elapsed < kScrollbarFadeEnd) return static_cast<float>(1.0 - (elapsed - 1.5) / (kScrollbarFadeEnd - 1.5));
  return 0.0f;
}

// Tests the whole track, not just the thumb, with all four edges included. Tracks are relative to
// the container's origin, so that is added before comparing with the point.
bool scrollbar_holds(const ScrollState& state, float x, float y) {
  const ScrollContainerGeometry geometry = geometry_of(state, state.offset_x, state.offset_y);
  const auto on = [&](const ScrollbarGeometry& bar) {
    const PaintRect& track = bar.track;
    const float left = state.origin.x + track.x;
    const float top = state.origin.y + track.y;
    return bar.shown && left <= x && x <= left + track.width && top <= y && y <= top + track.height;
  };
  return on(scrollbar_geometry_vertical(geometry)) || on(scrollbar_geometry_horizontal(geometry));
}

ScrollState ScrollState::make(const PaintRect& viewport, const PaintRect& origin, float viewport_width,
                              float viewport_height, float content_width, float content_height) {
  ScrollState state;
  state.viewport = viewport;
  state.origin = origin;
  state.viewport_width = viewport_width;
  state.viewport_height = viewport_height;
  state.content_width = content_width;
  state.content_height = content_height;
  // Comes last because the clamping reads the content and viewport sizes set above.
  state.set_offset(state.offset_x, state.offset_y);
  return state;
}

// Jumps to the position: the target is set along with the offset and any running animation ends.
// Content 1000 high in a viewport of 400 has a limit of 600, so a request for 750 lands on 600;
// content smaller than its viewport stays at 0.
void ScrollState::set_offset(float x, float y) {
  offset_x = target_x = clamp_offset(x, std::fmax(content_width - viewport_width, 0.0f));
  offset_y = target_y = clamp_offset(y, std::fmax(content_height - viewport_height, 0.0f));
  animating = false;
}

// The thumbs are measured at both ends of the scroll range as well as now, because the distance
// between the ends gives the movement per scrolled pixel.
void paint_scroll_container(Painter& painter, const std::string& key, const ScrollState& state,
                            const std::array<float, 4>& radii, std::int32_t z, ScrollbarOpacity opacity) {
  const std::int32_t thumb_z = saturating_z(z, 1);
  const float max_x = std::fmax(state.content_width - state.viewport_width, 0.0f);
  const float max_y = std::fmax(state.content_height - state.viewport_height, 0.0f);
  const ScrollbarThumbs at_start = scrollbar_thumbs(geometry_of(state, 0.0f, 0.0f), radii);
  const ScrollbarThumbs at_end = scrollbar_thumbs(geometry_of(state, max_x, max_y), radii);
  const ScrollbarThumbs now = scrollbar_thumbs(geometry_of(state, state.offset_x, state.offset_y), radii);

  const auto paint_bar = [&](int index, const std::optional<PaintRect>& start, const std::optional<PaintRect>& end,
                             const std::optional<PaintRect>& thumb, float bar_opacity) {
    if (!thumb || !start || !end) return;
    const float alpha = std::clamp(std::round(bar_opacity * 170.0f), 0.0f, 255.0f);
    // Written as a negated test so that a NaN opacity, which passes through the clamp, also paints
    // nothing.
    if (!(alpha > 0.0f)) return;
    // How far the thumb moves per pixel of scroll: the layer's factor, so the renderer can move it alone.
    const Vec2 travel{max_x > 0.0f ? (end->x - start->x) / max_x : 0.0f,
                      max_y > 0.0f ? (end->y - start->y) / max_y : 0.0f};
    // The layer has an id of its own per bar but names the container's key, so the thumb follows
    // the container's offset. An axis with nothing to scroll has travel 0, which avoids a division
    // by zero.
    painter.begin_scroll_layer(key + "/thumb/" + std::to_string(index), key, {state.offset_x, state.offset_y},
                               travel);
    // The layer adds offset times travel, so that part is taken off first. With a range of 600 and
    // a thumb going from y 0 to 240, travel is 0.4; at offset 300 the thumb is at 120 and is drawn
    // here at 0.
    const PaintRect at_zero{thumb->x - state.offset_x * travel.x, thumb->y - state.offset_y * travel.y,
                            thumb->width, thumb->height};
    // Half the shorter side turns the thumb's ends into half circles.
    const float r = std::min(at_zero.width, at_zero.height) / 2;
    const auto grey = 128u | (128u << 8) | (128u << 16) | (static_cast<std::uint32_t>(alpha) << 24);
    painter.fill_rounded_rect_clipped({at_zero, {r, r, r, r}},
                                      zog::draw::SolidBrush{zog::draw::srgba8_to_linear_premul(grey)}, thumb_z);
    painter.end_scroll_layer();
  };
  paint_bar(0, at_start.vertical, at_end.vertical, now.vertical, opacity.vertical);
  paint_bar(1, at_start.horizontal, at_end.horizontal, now.horizontal, opacity.horizontal);
}

// ---- The replay's scroll containers.

void begin_scroll_container(ReplayState& state, Painter& painter, const ReplayInputs& inputs, web::NodeId node,
                            const web::ScrollContainerItem& payload,
                            std::vector<ScrollContainerRecord>& scroll_containers) {
  ScrollTarget target{inputs.document.path, std::to_string(node)};
  Vec2 offset;
  // Without a scroll context entry the bars show at full strength.
  float fade = 1.0f;
  // A container without an entry is replayed at offset zero.
  if (inputs.scroll != nullptr) {
    if (const auto found = inputs.scroll->offsets.find(target); found != inputs.scroll->offsets.end()) {
      offset = {found->second.x, found->second.y};
      fade = std::clamp(found->second.fade, 0.0f, 1.0f);
    }
  }
  ScrollState record_state = state_of(payload);
  record_state.set_offset(offset.x, offset.y);
  // The key must be built before the next statement moves the target into the record.
  std::string key = scroll_key(target);
  scroll_containers.push_back(ScrollContainerRecord{std::move(target), record_state, payload.radii,
                                                    static_cast<std::uint8_t>(payload.scrollbar_width)});
  // Content moves against the scroll offset, one pixel for each pixel scrolled, hence -1 on both
  // axes.
  painter.begin_scroll_layer(key, key, offset, {-1.0f, -1.0f});
  // The highest order value starts at the current one, so the bars of an empty container still go
  // above its surroundings.
  state.scroll_stack.push_back(OpenScrollContainer{std::move(key), payload, offset, state.z(), true, fade});
}

void end_scroll_container(ReplayState& state, Painter& painter) {
  // An end without a matching begin is ignored.
  if (state.scroll_stack.empty()) return;
  const OpenScrollContainer closed = std::move(state.scroll_stack.back());
  state.scroll_stack.pop_back();
  // The content layer closes before the bars are painted; inside it they would scroll away with
  // the content.
  if (closed.layer_open) painter.end_scroll_layer();
  if (closed.payload.scrollbar_width != css::ScrollbarWidth::None) {
    ScrollState bars = state_of(closed.payload);
    bars.set_offset(closed.offset.x, closed.offset.y);
    // A bar of overflow: scroll always shows; an overlay bar fades after the container last moved.
    const auto opacity = [&](css::OverflowKind overflow) {
      return overflow == css::OverflowKind::Scroll ? 1.0f : closed.fade;
    };
    paint_scroll_container(painter, closed.key, bars, closed.payload.radii, closed.max_z,
                           {opacity(bars.overflow_y), opacity(bars.overflow_x)});
  }
  // Inside a fixed scope the parents keep their order values, so this container does not lift
  // their bars.
  if (state.inside_fixed()) return;
  // The parents' bars go above this container's.
  const std::int32_t above = saturating_z(closed.max_z, 1);
  // All open ancestors are raised, not just the nearest. If the highest value in here was 7, its
  // thumbs are at 8 and the ancestors rise to at least 8, which puts their thumbs at 9 or more.
  for (OpenScrollContainer& open : state.scroll_stack) open.max_z = std::max(open.max_z, above);
}

// ---- Popups.

namespace {

// The scopes open at the end of the command list, walked from `first`: scroll layers, transforms and opacity
// groups, outermost first.
std::vector<std::size_t> open_scopes(const DrawList& commands, std::size_t first) {
  // Holds indices into the command list, used as a stack. Closers are matched by nesting alone,
  // not by kind, so the list has to be properly nested.
  std::vector<std::size_t> open;
  for (std::size_t i = first; i < commands.size(); ++i) {
    using namespace zog::draw;
    if (holds_any_of<BeginScrollLayer, PushTransform, PushOpacity>(commands[i])) {
      open.push_back(i);
    } else if (holds_any_of<EndScrollLayer, PopTransform, PopOpacity>(commands[i]) && !open.empty()) {
      open.pop_back();
    }
  }
  return open;
}

// Must know the same kinds of scope that `open_scopes` collects; a kind added there without a case
// here ends in the failed invariant.
DrawCmd closing_of(const DrawCmd& scope) {
  if (std::holds_alternative<zog::draw::BeginScrollLayer>(scope)) return zog::draw::EndScrollLayer{};
  if (std::holds_alternative<zog::draw::PushTransform>(scope)) return zog::draw::PopTransform{};
  if (std::holds_alternative<zog::draw::PushOpacity>(scope)) return zog::draw::PopOpacity{};
  base::invariant_failed("internal error: entered unreachable code");
}

}  // namespace

void replay_overlay_paths(ReplayState& state, Painter& painter, const web::FormControlItem& item,
                          const zog::draw::TextProvider* text) {
  if (!item.paint) return;
  if (!has_open_popup(*item.paint)) {
    paint_extra_form_control(painter, item, state.z(), text);
    return;
  }
  // The control in the normal order without its popup; the popup floats above the page.
  web::FormControlPaint closed = *item.paint;
  if (auto* select = std::get_if<web::FormControlPaintKind::Select>(&closed.kind.value)) {
    select->paint.popup.reset();
  } else if (auto* date = std::get_if<web::FormControlPaintKind::DateTime>(&closed.kind.value)) {
    date->paint.popup.reset();
  }
  // The popup is removed from a copy, because the original item is still needed below to paint the
  // popup itself.
  web::FormControlItem control = item;
  control.paint = std::make_shared<const web::FormControlPaint>(std::move(closed));
  paint_extra_form_control(painter, control, state.z(), text);

  // Taken after the control is painted and before the popup is, so the indices all lie below
  // `popup_start` and survive the truncation further down.
  const std::vector<std::size_t> scopes = open_scopes(painter.commands, state.first_command);
  const std::size_t popup_start = painter.commands.size();

  // Clipped only by what was open before this replay: the replay's own clips come off for the popup.
  const auto saved_rects = painter.clip_rects;
  const auto saved_shapes = painter.clip_shapes;
  const std::size_t own = state.clip_rects.size();
  // At least one clip from before the replay has to remain. With 4 rectangles on the painter and 3
  // of them the replay's own, 1 is left.
  if (!(own < painter.clip_rects.size())) base::invariant_failed("assertion failed: clip_count < clips.len()");
  painter.clip_rects.resize(painter.clip_rects.size() - own);
  // The shape list may be shorter than the rectangle list, and the maximum keeps the unsigned
  // subtraction from wrapping: 5 shapes with 3 own clips leave 2, while 2 shapes leave 1.
  painter.clip_shapes.resize(std::max<std::size_t>(painter.clip_shapes.size(), own + 1) - own);

  // Outside any layer, text would be shaped into the glyph list and lose its place; a group keeps it in order.
  const bool wrap = !painter.has_open_layers();
  if (wrap) painter.push_opacity(1.0f);
  paint_control_popup(item, painter, kPopupZ, text);
  if (wrap) painter.pop_opacity();

  // A popup that drew nothing (an empty panel) leaves no overlay behind.
  const bool drew = painter.commands.size() > popup_start + (wrap ? 2 : 0);
  DrawList popup(std::make_move_iterator(painter.commands.begin() + static_cast<std::ptrdiff_t>(popup_start)),
                 std::make_move_iterator(painter.commands.end()));
  // Drops the moved-from commands, leaving the list as it was after the control; the clips are
  // restored before the early return so that both outcomes leave the painter ready for the next
  // command.
  painter.commands.resize(popup_start);
  painter.clip_rects = saved_rects;
  painter.clip_shapes = saved_shapes;
  if (!drew) return;

  DrawList overlay;
  overlay.reserve(scopes.size() * 2 + popup.size());
  for (const std::size_t i : scopes) {
    DrawCmd copy = painter.commands[i];
    if (auto* layer = std::get_if<zog::draw::BeginScrollLayer>(&copy)) {
      // The copied layer needs an id different from the original's, which is still in the list;
      // the rest of the command stays the same, so the popup moves as the original layer does.
      layer->layer_id += "/overlay/" + std::to_string(popup_start);
    }
    overlay.push_back(std::move(copy));
  }
  std::ranges::move(popup, std::back_inserter(overlay));
  // Closed innermost first, the reverse of the opening order. For a layer holding a transform, the
  // overlay reads layer, transform, popup, end of transform, end of layer.
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) overlay.push_back(closing_of(painter.commands[*it]));
  state.overlays.push_back(std::move(overlay));
}

}  // namespace morva::scene
