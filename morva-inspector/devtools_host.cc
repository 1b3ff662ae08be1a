/*
 * Connects a window's events, notifications and paint calls to the developer tools panel and the
 * node picker, which share one state_. A runner event is translated by tools_event, the scene is
 * wrapped in a WindowRuntime for the length of the call, and the tools' own handle_event then
 * decides on redraw, pass-on and viewport change. Painting wraps the scene the same way. The box
 * tables outlive these wrappers in scene_tables_ and are rebuilt only when their source or its
 * layout generation changes. Console lines take a detour through a locked queue and reach the
 * displayed list in loop_pass.
 */
#include "morva-inspector/devtools_host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <variant>

#include "morva-inspector/panel_drawing.h"
#include "morva-ir/data_document.h"
#include "morva-ir/view_document.h"
#include "morva-scene/input/sdl_web_input.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/page/navigation/runtime_host.h"
#include "zog-text/layout/text_layout.h"

namespace morva::inspector {
namespace {

using morva::scene::SceneOutput;
using morva::scene::HostNotification;

constexpr float kMaxPanelHeight = 200;
// Counted in bytes, not characters; the picker's label cuts the id at a character boundary within
// this limit.
constexpr std::size_t kPickerIdBytes = 12;
constexpr std::string_view kClearConsoleCommand = "shell:clear-console";

// The picker's names of the view node kinds; it says "InputBox" where the Elements tab says "Input".
std::string_view picker_kind_name(ir::ViewNodeKind kind) {
  // Indexed by the enum's numeric value, so the names must stay in the order of ir::ViewNodeKind.
  // Too many names fail to compile, but too few leave empty names at the end without any error.
  static constexpr std::array<std::string_view, ir::kViewNodeKindCount> kNames{
      "Flex",     "Grid",     "Form",   "Text",   "Button",    "Image",     "Video",      "Spacer",
      "Link",     "InputBox", "TextArea", "RTE",  "Checkbox",  "Radio",     "Select",     "FileInput",
      "DatePicker", "Table",  "Alert",  "Modal",  "Confirm",   "Box",       "Camera",     "Mic",
      "Audio",    "Toggle",   "NodeGraph", "Canvas3D"};
  return kNames[static_cast<std::size_t>(kind)];
}

// Any code other than 2 and 3, unknown ones included, becomes an ordinary log line.
ConsoleLine::Level console_level(std::uint8_t code) {
  switch (code) {
    case 2: return ConsoleLine::Level::Warning;
    case 3: return ConsoleLine::Level::Error;
    default: return ConsoleLine::Level::Log;
  }
}

bool same_layout(const ViewportLayout& a, const ViewportLayout& b) {
  // A NaN compares unequal, so a NaN viewport always counts as changed.
  const auto same_rect = [](const Rect& p, const Rect& q) {
    return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
  };
  // The size check comes first because the loop indexes both lists with one counter. Regions are
  // compared position by position, so the same regions in another order count as a change.
  if (!same_rect(a.viewport, b.viewport) || a.covered.size() != b.covered.size()) return false;
  for (std::size_t i = 0; i < a.covered.size(); ++i) {
    if (a.covered[i].marker != b.covered[i].marker || !same_rect(a.covered[i].rect, b.covered[i].rect)) return false;
  }
  return true;
}

// The kind of a node of the shown view document, or else of the live page's elements.
std::optional<ir::ViewNodeKind> node_kind(const SceneContext& scene, std::string_view id) {
  // The view document is asked first; an id it lacks is still looked up in the page tree.
  if (scene.view_document) {
    if (const ir::IrViewNode* node = ir::find_view_node(scene.view_document->nodes, id)) return node->kind;
  }
  if (scene.page_tree) {
    if (const std::optional<ElementNode> node = scene.page_tree->find(id)) return node->kind;
  }
  return std::nullopt;
}

// The runner's window event in the developer tools' form; keys carry the runner's key numbers.
SceneEvent tools_event(const morva::scene::SceneEvent& event) {
  using Kind = morva::scene::SceneEvent::Kind;
  switch (event.kind) {
    case Kind::Pointer: {
      PointerEvent pointer;
      // Without a position the coordinates keep the defaults of PointerEvent.
      if (event.position) std::tie(pointer.x, pointer.y) = *event.position;
      pointer.hit_region = event.hit_region;
      switch (event.pointer_action) {
        case morva::scene::SceneEvent::kPointerButton: pointer.action = PointerEvent::Action::Button; break;
        case morva::scene::SceneEvent::kPointerWheel: pointer.action = PointerEvent::Action::Wheel; break;
        // An action that is neither button nor wheel is treated as a move.
        default: pointer.action = PointerEvent::Action::Moved; break;
      }
      pointer.click_count = event.click_count;
      pointer.button = event.button;
      pointer.state = event.released ? ButtonState::Released : ButtonState::Pressed;
      std::tie(pointer.wheel_dx, pointer.wheel_dy) = event.wheel;
      return pointer;
    }
    case Kind::Key: {
      // The scene's key is the physical key's scancode.
      const morva::scene::RunnerKey runner_key =
          morva::scene::runner_key_from_code(morva::scene::ui_events_code(event.key));
      // The key number is reached in two steps, from scancode to UI Events code to runner key.
      // is_toggle_shortcut compares this number with the keys constants, so both must use the same
      // numbering.
      return KeyEvent{.key_code = static_cast<std::uint32_t>(runner_key),
                      .shift = event.modifiers.shift,
                      .control = event.modifiers.ctrl,
                      .alt = event.modifiers.alt,
                      .super = event.modifiers.meta,
                      .state = event.released ? ButtonState::Released : ButtonState::Pressed,
                      .repeat = event.repeat};
    }
    case Kind::Focus: return FocusEvent{event.focused};
    case Kind::ShellCommand: return CommandEvent{event.text, event.argument.value_or("")};
    default: return OtherSceneEvent{};
  }
}

// The live page's elements as the runner's snapshot holds them.
class PageElementTree final : public ElementTree {
 public:
  // Keeps a reference, not a copy: the snapshot must outlive the tree.
  explicit PageElementTree(const morva::scene::PageSnapshot& snapshot) : snapshot_(snapshot) {}
  [[nodiscard]] std::string_view root() const override { return snapshot_.root; }
  [[nodiscard]] std::optional<ElementNode> find(std::string_view id) const override {
    const auto found = snapshot_.elements.find(std::string(id));
    if (found == snapshot_.elements.end()) return std::nullopt;
    return ElementNode{found->first, found->second.kind, found->second.children, nullptr};
  }
  // Null for an id the snapshot lacks. Otherwise the pointer leads to the style the snapshot
  // refers to, so it must not be kept beyond the call.
  [[nodiscard]] const css::ComputedStyle* computed_style(std::string_view id) const override {
    const auto found = snapshot_.elements.find(std::string(id));
    return found == snapshot_.elements.end() ? nullptr : &found->second.style.get();
  }
  [[nodiscard]] std::size_t size() const override { return snapshot_.elements.size(); }

 private:
  const morva::scene::PageSnapshot& snapshot_;
};

// The shown scene as the window's host gives it for one call: the shown view's documents, or the live page's
// element snapshot; their boxes (from tables kept until the next layout); and the page's hit test and nodes.
class WindowRuntime final : public RuntimeHost {
 public:
  // Chooses the source of the boxes: the host's own rectangles when it has them, else those of the
  // page snapshot. The tables are refilled only if that choice or its generation differs from the
  // last call, so a run of pointer moves over 5,000 nodes copies the boxes once.
  WindowRuntime(const morva::scene::RuntimeHost& host, SceneTables& tables) : host_(host), tables_(tables) {
    const auto* rects = host.element_rects();
    std::uint64_t generation = host.element_rects_generation();
    if (const morva::scene::PageSnapshot* snapshot = host.page_snapshot(); rects == nullptr && snapshot != nullptr) {
      // Done before the early return below, because the tree belongs to this object and is not
      // kept between calls as the tables are. It stays empty when the host supplies rectangles
      // itself.
      page_tree_.emplace(*snapshot);
      rects = &snapshot->rects;
      generation = snapshot->generation;
    }
    // The address is part of the key because a view and a page may carry the same generation
    // number; switching between them must still refill the tables.
    const SceneTables::Key key{rects, generation};
    if (tables.key == key) return;
    // Recorded before the null check, so a scene without rectangles is remembered too, with both
    // tables emptied of the previous scene's boxes.
    tables.key = key;
    tables.rects.clear();
    tables.boxes.clear();
    if (rects == nullptr) return;
    tables.rects.reserve(rects->size());
    tables.boxes.reserve(rects->size());
    for (const auto& [id, r] : *rects) {
      tables.rects.emplace(id, Rect{r.x, r.y, r.width, r.height});
      // The order becomes unsigned here. Without the clamp an order of -1 would turn into
      // 4294967295 and rank above the rest; with it, it becomes 0.
      tables.boxes.emplace(id, NodeBox{r.x, r.y, r.width, r.height, static_cast<std::uint32_t>(std::max(r.order, 0))});
    }
  }

  [[nodiscard]] SceneContext scene_context() const override {
    const morva::scene::SceneContext& scene = host_.scene_context();
    // The context holds pointers into the kept tables and into this object's page tree, so it must
    // not outlive this WindowRuntime or be used after the tables are refilled.
    return SceneContext{scene.scene_view, scene.scene_data, &tables_.rects, &tables_.boxes,
                        page_tree_ ? &*page_tree_ : nullptr};
  }

  [[nodiscard]] std::optional<WebHit> web_hit_test(float x, float y) const override {
    const std::optional<morva::scene::PageHit> hit = host_.web_hit_test(x, y);
    if (!hit) return std::nullopt;
    WebHit found;
    // A hit names its node by text or by number; only the matching field is filled, and display_id
    // gives one text form for the lookup below.
    if (const auto* text = std::get_if<std::string>(&hit->node)) {
      found.node.text_id = *text;
    } else {
      found.node.numeric_id = std::get<std::uint32_t>(hit->node);
    }
    found.rect = hit->rect;
    // If neither the view nor the page knows the id, the kind keeps the default of WebHit.
    if (const std::optional<ir::ViewNodeKind> kind = node_kind(scene_context(), found.node.display_id())) {
      found.kind = *kind;
    }
    return found;
  }

  [[nodiscard]] std::optional<Rect> web_node_box(std::string_view id) const override {
    return host_.web_node_box(id);
  }
  [[nodiscard]] std::optional<ir::IrViewNode> web_node(std::string_view id) const override {
    return host_.web_node(id);
  }

 private:
  const morva::scene::RuntimeHost& host_;
  const SceneTables& tables_;
  std::optional<PageElementTree> page_tree_;
};

// passed_on lets the event travel on to the page without asking for a redraw; redrawn asks for a
// redraw and leaves pass_on at its default.
SceneAnswer passed_on() { return SceneAnswer{.pass_on = true}; }
SceneAnswer redrawn() { return SceneAnswer{.redraw = true}; }

}  // namespace

// Without stored launch flags the defaults apply; is_toggle_shortcut reads them to decide whether
// the panel can be opened by key. The clipboard is held as a plain pointer to the system one and
// is not owned here.
DevtoolsHost::DevtoolsHost(uint32_t logical_width, uint32_t logical_height, bool light)
    : window_width_(logical_width),
      window_height_(logical_height),
      light_(light),
      launch_flags_(morva::js::stored_shell_launch_flags().value_or(morva::js::kDefaultShellLaunchFlags)),
      clipboard_(&zog::text::system_clipboard()) {
  set_theme(light);
}

// A window 900 high gets a panel of 200 with its top at 700; a window 150 high is covered
// entirely, with the top at 0.
float DevtoolsHost::panel_height() const { return std::min(static_cast<float>(window_height_), kMaxPanelHeight); }
float DevtoolsHost::panel_top() const { return static_cast<float>(window_height_) - panel_height(); }

ViewportLayout DevtoolsHost::viewport_layout() const {
  // Negative insets count as 0. A NaN inset is kept, since NaN < 0 is false and std::max then
  // returns its first argument; the viewport becomes NaN as well, which same_layout reports as a
  // change.
  const float left = std::max(inset_left_, 0.0f);
  const float right = std::max(inset_right_, 0.0f);
  const float top = std::max(inset_top_, 0.0f);
  // std::max keeps its first argument when the comparison fails, so a NaN bottom inset yields the extra one.
  const float bottom = std::max(std::max(extra_bottom_inset_, inset_bottom_), 0.0f);
  ViewportLayout layout;
  // The bottom uses the larger of the two insets, not their sum: in a window 900 high, a top of 10
  // with bottoms of 20 and 30 leaves a height of 860. Insets larger than the window give a size of
  // 0 rather than a negative one.
  layout.viewport = Rect{left, top, std::max(static_cast<float>(window_width_) - left - right, 0.0f),
                         std::max(static_cast<float>(window_height_) - top - bottom, 0.0f)};
  // The open panel lies over the viewport and does not shrink it. Opening or closing therefore
  // shows up as a change in the covered regions. Dereferencing panel_region() relies on the open
  // check just before it.
  if (state_.open) layout.covered.push_back(CoveredRegion{*panel_region(), 1});
  return layout;
}

morva::scene::ZoneLayout DevtoolsHost::zone_layout() const { return {viewport_layout().viewport}; }

std::optional<Rect> DevtoolsHost::panel_region() const {
  if (!state_.open) return std::nullopt;
  return Rect{0, panel_top(), static_cast<float>(window_width_), panel_height()};
}

void DevtoolsHost::resize_surface(uint32_t width, uint32_t height) {
  window_width_ = width;
  window_height_ = height;
}

// Stored as given; viewport_layout clamps the values when it reads them.
void DevtoolsHost::set_insets(float top, float bottom, float left, float right) {
  inset_top_ = top;
  inset_bottom_ = bottom;
  inset_left_ = left;
  inset_right_ = right;
}

void DevtoolsHost::set_bottom_inset(float value) { extra_bottom_inset_ = std::max(value, 0.0f); }

void DevtoolsHost::set_theme(bool light) {
  const PanelSurface surface = panel_surface(light);
  state_.surface_color = surface.background;
  state_.border_color = surface.border;
  state_.border_width = surface.border_width;
}

// Regaining the focus does not give the panel the keyboard back; that takes a new press inside it.
void DevtoolsHost::focus_changed(bool focused) {
  if (!focused) keyboard_focus_ = false;
}

SceneOutput DevtoolsHost::on_host_notification(const HostNotification& notification) {
  switch (notification.kind) {
    case HostNotification::Kind::PageChanged:
      // Hovered and selected ids name nodes of the page that was just replaced, so both are
      // dropped.
      state_.hovered_id.reset();
      state_.selected_id.reset();
      break;
    case HostNotification::Kind::Console:
      // Goes to the locked queue, not straight to console_lines; the line becomes visible after
      // the next loop_pass. The lock is a temporary and is released at the end of this statement.
      state_.console_queue->lock()->push_back(
          ConsoleLine{notification.source, notification.text, console_level(notification.level)});
      break;
    case HostNotification::Kind::Mutation:
      // Mutations that arrive during a pause are dropped, not saved up for later.
      if (state_.mutations_paused) break;
      // The runner's notice names the kind and its detail; it carries no separate subject.
      state_.mutation_log.push_back(MutationLogEntry{notification.text, "", notification.detail, notification.elapsed_ms});
      while (state_.mutation_log.size() > state_.mutation_limit) state_.mutation_log.pop_front();
      break;
    case HostNotification::Kind::Resumed: break;
  }
  return SceneOutput{.redraw = state_.open};
}

SceneAnswer DevtoolsHost::node_under_pointer(const std::optional<NodeRef>& node) {
  // Matters only while picking; no node under the pointer clears the highlight.
  if (state_.picking) state_.hovered_id = node ? std::optional(node->display_id()) : std::nullopt;
  return SceneAnswer{.redraw = state_.open};
}

SceneOutput DevtoolsHost::loop_pass(std::chrono::nanoseconds) {
  // Takes the whole queue in one step and leaves it empty, so the move into console_lines below
  // runs on a local list.
  std::vector<ConsoleLine> queued = state_.console_queue->replace({});
  std::ranges::move(queued, std::back_inserter(state_.console_lines));
  if (state_.console_lines.size() > state_.console_limit) {
    // Drops the oldest lines in a single erase: with a limit of 1000 and 1003 lines, the first 3
    // go.
    const auto excess = static_cast<std::ptrdiff_t>(state_.console_lines.size() - state_.console_limit);
    state_.console_lines.erase(state_.console_lines.begin(), state_.console_lines.begin() + excess);
  }
  return SceneOutput{.redraw = state_.open};
}

SceneAnswer DevtoolsHost::handle_event(const SceneEvent& event, const RuntimeHost& runtime) {
  // Taken before dispatch because a handler may open or close the panel. Comparing afterwards
  // covers every kind of event, so the handlers need not report viewport changes themselves.
  const ViewportLayout before = viewport_layout();
  SceneAnswer answer = std::visit(
      [&](const auto& e) -> SceneAnswer {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, PointerEvent>) {
          return handle_pointer(e, runtime);
        } else if constexpr (std::is_same_v<E, KeyEvent>) {
          return handle_key(e, runtime);
        } else if constexpr (std::is_same_v<E, FocusEvent>) {
          // The tools only give up the keyboard here; the page still receives the focus event.
          if (!e.focused) keyboard_focus_ = false;
          return passed_on();
        } else if constexpr (std::is_same_v<E, CommandEvent>) {
          if (e.name != kClearConsoleCommand) return passed_on();
          state_.console_lines.clear();
          return redrawn();
        } else {
          return passed_on();
        }
      },
      event);
  answer.viewport_changed = !same_layout(before, viewport_layout());
  return answer;
}

SceneOutput DevtoolsHost::handle_event(const morva::scene::SceneEvent& event, morva::scene::RuntimeHost& runtime) {
  // The wrapper lives for this one event, while scene_tables_ carries the boxes over to the next.
  // It must be built before the call below, which reads those tables through it.
  const WindowRuntime window(runtime, scene_tables_);
  const SceneAnswer answer = handle_event(tools_event(event), window);
  return SceneOutput{.redraw = answer.redraw, .viewport_changed = answer.viewport_changed, .pass_on = answer.pass_on};
}

void DevtoolsHost::paint_layer(OverlayLayer layer, zog::draw::Painter& painter, const FrameContext& frame,
                               morva::scene::RuntimeHost& runtime) {
  // Closed and not picking: nothing to paint, and nothing of the scene is gathered.
  if (!(layer == OverlayLayer::Panel && state_.open) && !(layer == OverlayLayer::Picker && state_.picking)) return;
  const WindowRuntime window(runtime, scene_tables_);
  paint_layer(layer, painter, frame, window);
}

// Gathers what the panel needs from the scene and the window. A scene without a data document
// counts as 0 nodes and 0 bindings. The result is passed through unchanged: handle_key reads true
// as a key the panel did not use.
bool DevtoolsHost::panel_event(const PanelEvent& event, const RuntimeHost& runtime) {
  const SceneContext scene = runtime.scene_context();
  const PanelInput input{
      .view_document = scene.view_document,
      .element_tree = scene.page_tree,
      .data_node_count = scene.data_document ? scene.data_document->nodes.size() : 0,
      .binding_count = scene.data_document ? scene.data_document->bindings.size() : 0,
      .width = static_cast<float>(window_width_),
      .height = panel_height(),
      .clipboard = clipboard_,
      .runtime = &runtime,
  };
  return handle_panel_event(state_, event, input);
}

SceneAnswer DevtoolsHost::handle_pointer(const PointerEvent& event, const RuntimeHost& runtime) {
  // Remembered even with the panel closed, because the picker's label is placed next to the last
  // pointer position.
  pointer_x_ = event.x;
  pointer_y_ = event.y;
  const float top = panel_top();
  // The right and bottom edges are exclusive: in a window 1280 by 900, y = 700 is inside the
  // panel, while y = 900 or x = 1280 is not.
  const bool inside = state_.open && event.x >= 0 && event.x < static_cast<float>(window_width_) && event.y >= top &&
                      event.y < top + panel_height();
  const bool press = event.action == PointerEvent::Action::Button && event.state == ButtonState::Pressed;
  // The panel stays usable during a pick: a pointer inside it skips this block and goes to the
  // panel.
  if (!inside && state_.picking) {
    const std::optional<WebHit> hit = runtime.web_hit_test(event.x, event.y);
    state_.hovered_id = hit ? std::optional(hit->node.display_id()) : std::nullopt;
    if (press) {
      // The pick: the press is the picker's, not the page's.
      state_.selected_id = state_.hovered_id;
      // A press on an empty spot ends the pick as well, and clears the selection because
      // hovered_id is empty then. Returning here also leaves the keyboard focus as it was.
      state_.picking = false;
      return redrawn();
    }
  }
  // Only a press moves the keyboard between panel and page; moves, wheel turns and releases leave
  // it alone.
  if (press) keyboard_focus_ = inside;
  if (!inside) return passed_on();
  const float x = event.x;
  // The panel works in its own coordinates: with its top at 700, a pointer at 720 becomes 20.
  // paint_panel shifts the drawing by the same amount, so the two must agree.
  const float y = event.y - top;
  switch (event.action) {
    case PointerEvent::Action::Button:
      (void)panel_event(PanelClick{event.state, event.hit_region, x, y}, runtime);
      break;
    case PointerEvent::Action::Moved: (void)panel_event(PanelMove{x, y}, runtime); break;
    case PointerEvent::Action::Wheel:
      (void)panel_event(PanelScroll{event.wheel_dx, event.wheel_dy, x, y}, runtime);
      break;
  }
  // Reached only inside the panel, and the event stops here whether or not the panel made use of
  // it, so the page below does not react.
  return redrawn();
}

bool DevtoolsHost::is_toggle_shortcut(const KeyEvent& event) const {
  if (!launch_flags_.development_session) return false;
  return event.key_code == keys::kF12 || (event.key_code == keys::kI && event.alt && (event.control || event.super));
}

SceneAnswer DevtoolsHost::handle_key(const KeyEvent& event, const RuntimeHost& runtime) {
  if (event.state == ButtonState::Pressed && is_toggle_shortcut(event)) {
    // A held shortcut repeats; only the first press flips the panel.
    if (event.repeat) return SceneAnswer{};
    // Closing switches to the Console tab too, so the panel reopens there. Opening does not hand
    // over the keyboard: keyboard_focus_ is left unchanged, and keys reach the panel only once a
    // press inside has set it.
    state_.open = !state_.open;
    state_.active_tab = DevtoolsTab::Console;
    return redrawn();
  }
  // The release of the shortcut also ends up here, since only its press toggles.
  if (!state_.open || !keyboard_focus_) return passed_on();
  const bool unused =
      panel_event(PanelKey{event.state, event.shift, event.control, event.alt, event.super, event.key_code}, runtime);
  return unused ? passed_on() : redrawn();
}

void DevtoolsHost::paint_layer(OverlayLayer layer, zog::draw::Painter& painter, const FrameContext& frame,
                               const RuntimeHost& runtime) const {
  if (layer == OverlayLayer::Panel && state_.open) paint_panel(painter, frame, runtime);
  if (layer == OverlayLayer::Picker && state_.picking) paint_picker(painter, frame, runtime);
}

void DevtoolsHost::paint_panel(zog::draw::Painter& painter, const FrameContext& frame,
                               const RuntimeHost& runtime) const {
  const SceneContext scene = runtime.scene_context();
  // Gives the builder an empty map to read when the scene has no layout boxes.
  static const NodeBoxes kNoBoxes;
  // The panel is built as if its top left corner were 0, 0, and this moves it to the bottom of the
  // window. The matching pop keeps the shift from reaching later drawing.
  painter.push_transform(zog::draw::Transform2D{}.translated_by(0, panel_top()));
  build_devtools_panel(state_, scene.view_document, scene.data_document,
                       scene.layout_boxes ? *scene.layout_boxes : kNoBoxes, painter,
                       static_cast<float>(window_width_), panel_height(), frame.z_base, scene.page_tree);
  painter.pop_transform();
}

void DevtoolsHost::paint_picker(zog::draw::Painter& painter, const FrameContext& frame,
                                const RuntimeHost& runtime) const {
  const SceneContext scene = runtime.scene_context();
  // Offset from page to window coordinates. With the viewport at y = 50 and a scroll of 300 it is
  // -250, so a node at page y = 400 is painted at 150.
  const float to_page_x = frame.viewport_x - frame.scroll_x;
  const float to_page_y = frame.viewport_y - frame.scroll_y;
  painter.push_transform(zog::draw::Transform2D{}.translated_by(to_page_x, to_page_y));
  // A page node's box where the window shows it (inside a scrolled container, or fixed, it is not where its
  // layout put it in the page); else the scene's rectangle in page coordinates.
  std::optional<Rect> shown;
  if (state_.hovered_id) {
    if (const std::optional<Rect> box = runtime.web_node_box(*state_.hovered_id)) {
      // This box is in window coordinates, so the offset is taken off again before the transform
      // adds it: 150 + 250 = 400, which is painted at 150.
      shown = Rect{box->x - to_page_x, box->y - to_page_y, box->width, box->height};
    } else if (scene.node_rects) {
      if (const auto found = scene.node_rects->find(*state_.hovered_id); found != scene.node_rects->end()) {
        shown = found->second;
      }
    }
  }
  if (shown) {
    const Rect& r = *shown;
    // The depths are stacked on purpose: highlight at 9001, label background at 9010, label text
    // at 9011, all above the frame's base.
    fill(painter, r.x, r.y, r.width, r.height, devtools_color(0x3b82f6, 80), frame.z_base + 9001);
    const std::optional<ir::ViewNodeKind> kind = node_kind(scene, *state_.hovered_id);
    std::string label(kind ? picker_kind_name(*kind) : "?");
    label.append("  #");
    label.append(truncate_at_char_boundary(*state_.hovered_id, kPickerIdBytes));
    // 12 px right of and 16 px below the pointer on screen.
    const float box_x = frame.scroll_x + pointer_x_ - frame.viewport_x + 12;
    // Written in page coordinates so that the transform cancels scroll and viewport: with a scroll
    // of 300, a viewport at 50 and the pointer at 200 this gives 466, painted at 216, which is 16
    // below the pointer.
    const float box_y = frame.scroll_y + pointer_y_ - frame.viewport_y + 16;
    fill(painter, box_x, box_y, after(16, label, 7), 22, devtools_color(0x1e293b, 230), frame.z_base + 9010);
    text(painter, box_x + 8, box_y + 15.84f, label, 11, devtools_color(0xf8fafc), frame.z_base + 9011);
  }
  painter.pop_transform();
}

std::unique_ptr<morva::scene::SceneHandler> DevtoolsHostFactory::create_scene_handler(uint32_t logical_width,
                                                                                      uint32_t logical_height,
                                                                                      bool light) const {
  return std::make_unique<DevtoolsHost>(logical_width, logical_height, light);
}

}  // namespace morva::inspector
