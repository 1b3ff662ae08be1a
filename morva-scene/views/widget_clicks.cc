/*
 * Applies pointer, wheel and key input to the widget states kept in ViewSceneState.
 * handle_mouse_click tries the widget maps one after another, and a widget that takes the click
 * goes through took, which moves the focus; follow_pointer and handle_field_key then work on the
 * widget holding it. Wheel steps go to a node graph or out along the chain of scroll containers
 * under the pointer. Changes are announced through changed, which asks for a redraw and raises the
 * scene's revision. Hit tests read the rectangles and text layouts stored in the states, so those
 * must be filled in before input arrives. Two further functions close dialogs and popups.
 */
#include "morva-scene/views/widget_clicks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "morva-base/env.h"
#include "morva-scene/views/media_players.h"
#include "morva-scene/views/view_state.h"
#include "morva-scene/views/widget_support.h"

namespace morva::scene {

namespace {

// All four edges count as inside, so a point on an edge shared by two rectangles lies in both.
bool inside(const zog::draw::PaintRect& r, float x, float y) {
  return r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx: a letter
// of one byte followed by one of two bytes gives 2, not 3. A missing text counts 0.
std::size_t char_count(const std::optional<std::string>& text) {
  if (!text) return 0;
  return static_cast<std::size_t>(std::count_if(text->begin(), text->end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The label beside a checkbox or toggle: from 8 px right of the box, about half an em a character.
bool on_label(const zog::draw::PaintRect& box, const std::optional<std::string>& label, float font_size, float x,
              float y) {
  if (!label) return false;
  const float left = box.x + box.width + 8;
  // For a box at x 10, 16 px wide, with a 6-character label at font size 14, the label runs from
  // 34 to 34 + 42 = 76. Its height reaches down from the box's top by the box height or 1.2 font
  // sizes, whichever is larger.
  const float right = left + static_cast<float>(char_count(label)) * 0.5f * font_size;
  return left <= x && x <= right && box.y <= y && y <= box.y + std::max(box.height, 1.2f * font_size);
}

// Marks the view changed for the next frame.
bool changed(ViewSceneState& scene) {
  scene.redraw_requested = true;
  ++scene.revision;
  // The constant true lets callers write `condition && changed(scene)` or return the call
  // directly.
  return true;
}

// Moves the focus to the widget `key`. The old flag is cleared before the new one is set, so
// pressing the widget that already has the focus leaves it focused.
void took(ViewSceneState& scene, std::string_view key, FocusKind kind) {
  // Text widgets carry a focused flag of their own: the one losing the focus clears it.
  if (scene.focused_widget && scene.focused_widget->second == FocusKind::InputBox) {
    if (auto previous = scene.input_box_states.find(scene.focused_widget->first);
        previous != scene.input_box_states.end()) {
      previous->second.focused = false;
    }
  }
  if (scene.focused_widget && scene.focused_widget->second == FocusKind::TextArea) {
    if (auto previous = scene.text_area_states.find(scene.focused_widget->first);
        previous != scene.text_area_states.end()) {
      previous->second.focused = false;
    }
  }
  // at() throws for an unknown key, so a text kind may be passed just with a key present in the
  // matching map, as handle_mouse_click does right after finding it.
  if (kind == FocusKind::InputBox) scene.input_box_states.at(std::string(key)).focused = true;
  if (kind == FocusKind::TextArea) scene.text_area_states.at(std::string(key)).focused = true;
  scene.focused_widget = std::pair{std::string(key), kind};
  changed(scene);
}

// The first line's top inside a laid-out text, or 0.8 × the font size without a layout.
float first_line_top(const std::optional<zog::text::TextLayout>& layout, float font_size) {
  if (layout && !layout->lines().empty()) return layout->lines().front().y;
  return 0.8f * font_size;
}

// Where the text starts inside the box: the free room, all of it or half, by the alignment.
float alignment_offset(const InputBoxState& input) {
  // The text width comes from the layout, or from the character count when there is none or it has
  // no width. Masked text takes one font size per character, the same rule caret_index_at uses;
  // the two must agree or clicks land on the wrong character.
  float text_width = 0;
  const float chars = static_cast<float>(char_count(input.value));
  if (input.input_type == "password") {
    text_width = chars * input.font_size;
  } else if (input.layout) {
    text_width = input.layout->max_line_width();
  }
  if (!(text_width > 0)) text_width = chars * input.font_size * 0.55f;
  // Number inputs give up 30 px on the right, where the spin column lies. A 200 px box with 8 px
  // paddings has 184 px inside, so a 100 px text leaves 84 free: Right shifts by 84, Center by 42.
  // As a number input it has 154 inside and 54 free.
  const float inner = std::max(0.0f, input.rect.width - input.padding_left - input.padding_right -
                                         (input.input_type == "number" ? 30.0f : 0.0f));
  // Text wider than the box has no free room, so it starts at the left whatever the alignment.
  const float free = std::max(0.0f, inner - text_width);
  switch (input.text_align) {
    case css::TextAlign::End:
    case css::TextAlign::Right: return free;
    case css::TextAlign::Center: return free / 2;
    default: return 0;
  }
}

// A view x as an x along the input's text: the padding, the alignment's free room and the scroll taken off.
float input_text_x(const InputBoxState& input, float x) {
  // With the box at x 100, padding 8, no free room and a scroll of 20, a pointer at 150 gives 150
  // - 100 - 8 + 20 = 62.
  return x - input.rect.x - input.padding_left - alignment_offset(input) + input.scroll_offset;
}

// A view point as a point in the text area's laid-out text: the padding taken off and the scroll added back.
zog::draw::Vec2 area_text_point(const TextAreaState& area, float x, float y) {
  return {x - area.rect.x - area.padding_x, y - area.rect.y - area.padding_y + area.scroll_y};
}

// The caret offset at text point tx: a masked value counts every character one font size wide.
std::optional<std::size_t> caret_index_at(const InputBoxState& input, float tx) {
  if (input.input_type == "password") {
    const float width = std::max(input.font_size, 1.0f);
    // Adding half a width moves the caret to the nearer side of a character. At font size 16, tx
    // 40 gives floor(48 / 16) = 3; a point left of the text is raised to 0.
    const auto n = static_cast<std::size_t>(std::max(std::floor((tx + width / 2) / width), 0.0f));
    const std::size_t chars = std::min(n, char_count(input.value));
    std::size_t offset = 0;
    // Turns the character count into a byte offset. Stepping over continuation bytes keeps the
    // caret from landing inside a multi-byte character.
    for (std::size_t seen = 0; offset < input.value.size() && seen < chars; ++seen) {
      ++offset;
      while (offset < input.value.size() && (static_cast<unsigned char>(input.value[offset]) & 0xC0) == 0x80) ++offset;
    }
    return offset;
  }
  // Without a layout the position is unknown, and callers leave the caret where it is.
  if (!input.layout) return std::nullopt;
  // The y is fixed to the first line, so how high in the box the pointer stands makes no
  // difference.
  const auto hit = input.layout->cursor_at_point(tx, first_line_top(input.layout, input.font_size));
  return hit ? std::optional<std::size_t>(hit->first) : std::nullopt;
}

// A range chosen by a double (word) or triple (line) click, the caret at its end.
template <typename State>
bool select_range(State& state, const zog::text::TextLayout* layout, std::uint32_t clicks, float x, float y) {
  // False means no range was asked for, or none can be found without a layout, and the caller goes
  // on with its single-click handling.
  if (!layout || (clicks != 2 && clicks != 3)) return false;
  const auto range = clicks == 2 ? layout->word_range_at_point(x, y) : layout->line_range_at_point(x, y);
  if (!range) return true;  // a multi-click that finds nothing changes nothing but still takes the click
  state.anchor = range->first;
  // A word range from 6 to 11 sets the anchor to 6 and both focus and caret to 11, so a later drag
  // moves the end of the selection and keeps its start.
  state.focus = state.caret = range->second;
  return true;
}

// Release, and presses outside the box, as both text widgets treat them: none passes the click on.
template <typename State>
std::optional<bool> release_or_outside(State& state, const ClickEvent& event) {
  const bool in_box = inside(state.rect, event.x, event.y);
  if (event.released) {
    // A release outside the box still belongs to the widget while a selection drag runs; without
    // this the drag would go on after the button is up.
    if (!state.mouse_selecting && !in_box) return false;
    state.mouse_selecting = false;
    return true;
  }
  if (!in_box) return false;
  return std::nullopt;
}

bool click_input_box(InputBoxState& input, const ClickEvent& event) {
  if (event.button != MouseButton::Left || input.click_blocked) return false;
  if (const auto done = release_or_outside(input, event)) return *done;
  // Comes before the caret code, so that a press on the spin column changes the number and starts
  // no selection.
  if (input.input_type == "number" && apply_number_spin(input, event.x, event.y)) return true;
  const float tx = input_text_x(input, event.x);
  const float ty = first_line_top(input.layout, input.font_size);
  const zog::text::TextLayout* layout = input.layout ? &*input.layout : nullptr;
  if (select_range(input, layout, event.click_count, tx, ty)) {
    input.mouse_selecting = true;
    input.press_point = std::pair{event.x, event.y};
    return true;
  }
  // A press inside the box is taken even if no caret position is found; selection then starts from
  // the old caret.
  if (const auto caret = caret_index_at(input, tx)) {
    input.anchor = input.focus = input.caret = *caret;
    input.caret_blink_restart = true;
  }
  input.mouse_selecting = true;
  input.press_point = std::pair{event.x, event.y};
  return true;
}

bool click_text_area(TextAreaState& area, const ClickEvent& event) {
  if (event.button != MouseButton::Left || area.click_blocked) return false;
  if (const auto done = release_or_outside(area, event)) return *done;
  const auto [x, y] = area_text_point(area, event.x, event.y);
  const zog::text::TextLayout* layout = area.layout ? &*area.layout : nullptr;
  // select_range must run first: when it handles a multi-click, placing the caret here would
  // destroy the range just chosen.
  if (!select_range(area, layout, event.click_count, x, y) && layout) {
    if (const auto hit = layout->cursor_at_point(x, y)) area.anchor = area.focus = area.caret = hit->first;
    area.preferred_column.reset();
  }
  area.mouse_selecting = true;
  area.press_point = std::pair{event.x, event.y};
  return true;
}

// The hovered row of an open select list: 36-px rows below a 4-px inset, edges of the list included.
std::optional<std::size_t> hovered_row(const SelectState& select, float x, float y) {
  const auto list = select_list_rect(select);
  if (!list || !inside(*list, x, y)) return std::nullopt;
  // For a list at y 100, a pointer at 180 gives floor(76 / 36) = 2. One at 102, in the top inset,
  // gives -1 and so no row.
  const float row = std::floor((y - list->y - 4) / 36);
  if (row < 0 || row >= static_cast<float>(select.options.size())) return std::nullopt;
  return static_cast<std::size_t>(row);
}

bool scrolls(css::OverflowKind overflow) {
  return overflow == css::OverflowKind::Auto || overflow == css::OverflowKind::Scroll;
}

// The point as the scroll container `id` meets it: its box was laid out before the containers around it scrolled,
// so their offsets are added back. `depth` is how many ancestors the container has.
struct ContainerPoint {
  zog::draw::Vec2 point;
  std::size_t depth = 0;
};
ContainerPoint unscrolled_point(const ViewSceneState& scene, const std::string& id, float x, float y) {
  ContainerPoint found{{x, y}, 0};
  // Climbs the parent table to the root. Each ancestor raises the depth, but just those with a
  // scroll state shift the point: a container inside one scrolled down by 50 is tested at y 170
  // when the pointer is at 120.
  for (auto parent = scene.view_parent_ids.find(id); parent != scene.view_parent_ids.end();
       parent = scene.view_parent_ids.find(parent->second)) {
    ++found.depth;
    if (const auto outer = scene.view_scroll_states.find(parent->second); outer != scene.view_scroll_states.end()) {
      found.point.x += outer->second.scroll.offset_x;
      found.point.y += outer->second.scroll.offset_y;
    }
  }
  return found;
}

// The view's scroll containers whose box holds the point, innermost first.
std::vector<std::string> containers_at(const ViewSceneState& scene, float x, float y) {
  std::vector<std::pair<std::size_t, std::string>> found;
  for (const auto& [id, state] : scene.view_scroll_states) {
    // Each container is tested with its own corrected point, since containers at different depths
    // have different scrolled ancestors.
    const auto [point, depth] = unscrolled_point(scene, id, x, y);
    if (inside(state.box, point.x, point.y)) found.emplace_back(depth, id);
  }
  // A greater depth means further in, and scroll_view_containers relies on the first entry being
  // the innermost.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> ids;
  for (auto& entry : found) ids.push_back(std::move(entry.second));
  return ids;
}

// Whether a container can take a wheel delta `s` on one axis (s > 0 towards the start): it scrolls there and is
// not already at that end.
bool can_take(float s, css::OverflowKind overflow, float offset, float content, float client) {
  // Steps of 0.1 px or less count as none, and so does an axis whose content fits.
  if (std::fabs(s) <= 0.1f || !scrolls(overflow) || content - client <= 0) return false;
  // Half a pixel of tolerance makes a container that is almost at its end count as there. With
  // content 1000 and client 400 the end is 600: at offset 599.8 a step towards the end is refused,
  // at 590 it is taken.
  return s > 0 ? offset > 0.5f : offset < std::max(content - client, 0.0f) - 0.5f;
}

// Flips the on/off widget `id` of `states`; false when there is none.
template <typename States>
bool flip(States& states, const std::string& id) {
  const auto found = states.find(id);
  if (found == states.end()) return false;
  found->second.checked = !found->second.checked;
  return true;
}

// Keeps each scroll container's hover flag; leaving one starts its bars' fade. True when a flag changed.
bool hover_scroll_containers(ViewSceneState& scene, float x, float y) {
  bool any = false;
  for (auto& [id, state] : scene.view_scroll_states) {
    const zog::draw::Vec2 point = unscrolled_point(scene, id, x, y).point;
    const bool over = inside(state.box, point.x, point.y);
    // Skipping unchanged flags means the fade time is written once, at the moment the pointer
    // leaves, and isn't pushed forward by later moves outside.
    if (over == state.hovered) continue;
    if (!over) state.last_scroll_seconds = scene.now_seconds;
    state.hovered = over;
    any = true;
  }
  return any;
}

}  // namespace

// Scrolls the containers under the pointer, from the innermost outwards. The result says whether
// the wheel step is used up here; false leaves it to the caller, as when no container lies under
// the pointer.
bool scroll_view_containers(ViewSceneState& scene, float x, float y, float notches_x, float notches_y) {
  const std::vector<std::string> chain = containers_at(scene, x, y);
  if (chain.empty()) return false;
  const float sx = notches_x * kWheelNotchPixels;
  const float sy = notches_y * kWheelNotchPixels;
  const ScrollState& hovered = scene.view_scroll_states.at(chain.front()).scroll;
  // Must be worked out before the loop, which changes the offsets it reads. It keeps the step from
  // being passed on when the innermost container had room for it.
  const bool claimed =
      can_take(sx, hovered.overflow_x, hovered.offset_x, hovered.content_width, hovered.viewport_width) ||
      can_take(sy, hovered.overflow_y, hovered.offset_y, hovered.content_height, hovered.viewport_height);
  // What is left of the step goes from the container under the pointer out to the ones around it.
  float rx = -sx;
  float ry = -sy;
  float consumed_x = 0;
  float consumed_y = 0;
  for (const std::string& id : chain) {
    if (std::fabs(rx) < 0.1f && std::fabs(ry) < 0.1f) break;
    ViewScrollState& state = scene.view_scroll_states.at(id);
    ScrollState& scroll = state.scroll;
    const float before_x = scroll.offset_x;
    const float before_y = scroll.offset_y;
    // An axis that doesn't scroll is given its present offset. What was really moved is read back
    // afterwards, so if a 100 px step moves the inner container by 30, the next one out is offered
    // 70.
    scroll.set_offset(scrolls(scroll.overflow_x) ? before_x + rx : before_x,
                      scrolls(scroll.overflow_y) ? before_y + ry : before_y);
    const float moved_x = scroll.offset_x - before_x;
    const float moved_y = scroll.offset_y - before_y;
    // Containers that stayed put keep their old time, so their bars aren't shown again.
    if (moved_x != 0 || moved_y != 0) state.last_scroll_seconds = scene.now_seconds;
    rx -= moved_x;
    ry -= moved_y;
    consumed_x += std::fabs(moved_x);
    consumed_y += std::fabs(moved_y);
  }
  // A step that was claimed but moved nothing asks for no redraw.
  if (consumed_x > 0.1f || consumed_y > 0.1f) changed(scene);
  return claimed || consumed_x > 0.1f || consumed_y > 0.1f;
}

std::optional<std::string> click_target(const ViewSceneState& scene, std::optional<std::string_view> hit_key,
                                        bool released) {
  // A release goes to the focused widget wherever the pointer is, so that a drag begun in a text
  // box or node graph also ends there. With no focus it goes to the widget hit, as a press does.
  if (released && scene.focused_widget) return scene.focused_widget->first;
  if (hit_key) return std::string(*hit_key);
  return std::nullopt;
}

bool handle_pointer_move(ViewSceneState& scene, float x, float y) {
  // The hover flags are updated before the focused widget is served, and follow_pointer stands
  // first in the `||` below, so both run on each move.
  const bool hover = hover_scroll_containers(scene, x, y) && changed(scene);
  return follow_pointer(scene, x, y) || hover;
}

// Continues a drag or a list hover of the focused widget. Other widgets aren't looked at, and a
// focused one that is neither dragging nor open gives false.
bool follow_pointer(ViewSceneState& scene, float x, float y) {
  if (!scene.focused_widget) return false;
  const std::string& key = scene.focused_widget->first;
  switch (scene.focused_widget->second) {
    case FocusKind::NodeGraph: {
      const auto graph = scene.node_graph_states.find(key);
      if (graph == scene.node_graph_states.end() || std::holds_alternative<graph_drag::None>(graph->second.drag)) {
        return false;
      }
      return node_graph_pointer_move(graph->second, x, y) && changed(scene);
    }
    case FocusKind::InputBox: {
      const auto found = scene.input_box_states.find(key);
      if (found == scene.input_box_states.end() || !found->second.mouse_selecting) return false;
      InputBoxState& input = found->second;
      // The anchor stays where the press put it, so moving focus and caret stretches or shrinks
      // the selection.
      if (const auto caret = caret_index_at(input, input_text_x(input, x))) input.focus = input.caret = *caret;
      input.caret_blink_restart = true;
      return changed(scene);
    }
    case FocusKind::TextArea: {
      const auto found = scene.text_area_states.find(key);
      if (found == scene.text_area_states.end() || !found->second.mouse_selecting) return false;
      TextAreaState& area = found->second;
      if (area.layout) {
        const zog::draw::Vec2 point = area_text_point(area, x, y);
        if (const auto hit = area.layout->cursor_at_point(point.x, point.y)) area.focus = area.caret = hit->first;
      }
      return changed(scene);
    }
    case FocusKind::Select: {
      const auto found = scene.select_states.find(key);
      if (found == scene.select_states.end() || !found->second.open) return false;
      SelectState& select = found->second;
      const auto row = hovered_row(select, x, y);
      // Nothing changed if the pointer is still off the rows or still on the same row; leaving
      // here saves a redraw for each small move.
      if (row.has_value() == select.hover_active && (!row || *row == select.hovered)) return false;
      select.hover_active = row.has_value();
      // Holds 0 when no row is hovered, so it has a meaning just while hover_active is true.
      select.hovered = row.value_or(0);
      return changed(scene);
    }
    default:
      return false;
  }
}

bool handle_view_wheel(ViewSceneState& scene, std::string_view key, float x, float y, float notches_x,
                       float notches_y, bool zoom) {
  const auto graph = scene.node_graph_states.find(std::string(key));
  // A key that belongs to no node graph gives false, which leaves the wheel step to the caller.
  if (graph == scene.node_graph_states.end()) return false;
  // The zoom steps by notches: pixel deltas would take 1 - 0.1 x 100 below zero and jump to the zoom limit.
  const bool took = zoom ? node_graph_wheel(graph->second, x, y, notches_x, notches_y, true)
                         : node_graph_wheel(graph->second, x, y, notches_x * kWheelNotchPixels,
                                            notches_y * kWheelNotchPixels, false);
  return took && changed(scene);
}

bool handle_field_key(ViewSceneState& scene, FieldKey key) {
  if (!scene.focused_widget) return false;
  const std::string& id = scene.focused_widget->first;
  const bool flips = key == FieldKey::Space || key == FieldKey::Enter;
  switch (scene.focused_widget->second) {
    // The && chain flips the state first and marks the view changed just when a widget with this
    // id was found.
    case FocusKind::Checkbox: return flips && flip(scene.checkbox_states, id) && changed(scene);
    case FocusKind::Toggle: return flips && flip(scene.toggle_states, id) && changed(scene);
    case FocusKind::Select: {
      const auto found = scene.select_states.find(id);
      if (found == scene.select_states.end() || key == FieldKey::Other) return false;
      // Space and Enter open the list but don't close it.
      if (flips) found->second.open = true;
      return changed(scene);
    }
    default:
      return false;
  }
}

std::string format_number_value(double value) {
  // Whole numbers below 1e15 in size are written without a fraction or exponent: 3.0 becomes "3".
  // They have at most 15 digits, so they fit the buffer with a sign.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double: 2.5
  // gives "2.5". It writes no terminator, so the string is built from the end pointer.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc{} ? std::string(buffer, end) : std::to_string(value);
}

// Steps the number if x lies in the spin column, and gives false without a change if not. The
// height isn't checked here: the caller has to make sure the point is inside the box.
bool apply_number_spin(InputBoxState& input, float x, float y) {
  const auto& box = input.rect;
  // The column runs from 28 to 8 px before the right edge: in a box at x 0, 200 px wide, from 172
  // to 192.
  if (x < box.x + box.width - 28 || x > box.x + box.width - 8) return false;
  double value = 0;
  const std::string_view text = base::trim_ascii(input.value);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed text has to be a finite number. An empty field or "12abc" counts as 0, so
  // one step up with step 1 gives 1.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) value = 0;
  if (box.y <= y && y < box.y + box.height / 2) {
    value += input.step;
    // Each direction checks the limit it moves towards: 9 with step 2 and max 10 becomes 10.
    if (input.max) value = std::min(value, *input.max);
  } else {
    value -= input.step;
    if (input.min) value = std::max(value, *input.min);
  }
  input.value = format_number_value(value);
  // The text may have a new length, so old offsets could point past its end; all three go to the
  // end and no selection remains.
  input.anchor = input.focus = input.caret = input.value.size();
  return true;
}

FilePicker file_picker_for(platform::FileOpenDialog& dialog) {
  // The returned function holds a reference to the dialog, which must therefore live as long as
  // the picker is used.
  return [&dialog](const FileDialogRequest& request) -> std::optional<std::vector<std::string>> {
    platform::OpenFileRequest asked;
    if (request.filter_name) asked.filters.push_back({*request.filter_name, request.extensions});
    asked.multiple = request.multiple;
    const auto chosen = dialog.open(asked);
    if (!chosen) return std::nullopt;
    std::vector<std::string> paths;
    for (const std::filesystem::path& path : *chosen) paths.push_back(path.string());
    return paths;
  };
}

// Gives false when a widget took the click and true when it passes on. The maps are tried in a
// fixed order, and a widget that is found but not hit lets the search go on to the next map.
bool handle_mouse_click(ViewSceneState& scene, std::string_view key_view, const ClickEvent& event,
                        const FilePicker& pick_files) {
  const std::string key(key_view);
  if (auto input = scene.input_box_states.find(key); input != scene.input_box_states.end()) {
    if (click_input_box(input->second, event)) {
      took(scene, key, FocusKind::InputBox);
      return false;
    }
  }
  if (auto area = scene.text_area_states.find(key); area != scene.text_area_states.end()) {
    if (click_text_area(area->second, event)) {
      took(scene, key, FocusKind::TextArea);
      return false;
    }
  }
  // The simple controls act on the left press alone. Text widgets and node graphs are given
  // releases as well, because they have drags to end.
  const bool left_press = event.button == MouseButton::Left && !event.released;
  if (auto found = scene.checkbox_states.find(key); found != scene.checkbox_states.end() && left_press) {
    CheckboxState& box = found->second;
    if (inside(box.rect, event.x, event.y) || on_label(box.rect, box.label, box.font_size, event.x, event.y)) {
      box.checked = !box.checked;
      took(scene, key, FocusKind::Checkbox);
      return false;
    }
  }
  if (auto found = scene.toggle_states.find(key); found != scene.toggle_states.end() && left_press) {
    ToggleState& toggle = found->second;
    if (inside(toggle.rect, event.x, event.y) ||
        on_label(toggle.rect, toggle.label, toggle.font_size, event.x, event.y)) {
      toggle.checked = !toggle.checked;
      took(scene, key, FocusKind::Toggle);
      return false;
    }
  }
  if (auto found = scene.radio_states.find(key); found != scene.radio_states.end() && left_press) {
    RadioState& radio = found->second;
    const float dx = event.x - radio.center_x;
    const float dy = event.y - radio.center_y;
    const float r = radio.radius;
    const float label_left = radio.center_x + r + 8;
    // With the centre at x 20, radius 8 and 5 characters at font size 14, the label spans 36 to
    // 71. Vertically it is centred on the button, and at least as high as the circle.
    const bool label_hit = radio.label && label_left <= event.x &&
                           event.x <= label_left + static_cast<float>(char_count(radio.label)) * 0.5f *
                                                       radio.font_size &&
                           std::fabs(dy) <= std::max(2 * r, 1.2f * radio.font_size) / 2;
    if (dx * dx + dy * dy <= r * r || label_hit) {
      // Set, not flipped: pressing a checked radio leaves it checked. The others of its group are
      // cleared below, and a radio without a group changes nothing else.
      radio.checked = true;
      if (const auto group = scene.radio_group_of.find(key); group != scene.radio_group_of.end()) {
        for (const std::string& member : scene.radio_groups[group->second]) {
          if (member == key) continue;
          if (auto other = scene.radio_states.find(member); other != scene.radio_states.end()) {
            other->second.checked = false;
          }
        }
      }
      took(scene, key, FocusKind::Radio);
      return false;
    }
  }
  if (auto found = scene.select_states.find(key); found != scene.select_states.end() && left_press) {
    SelectState& select = found->second;
    const auto list = select_list_rect(select);
    // The open list is tested before the box, so where the two overlap the row wins.
    if (list && inside(*list, event.x, event.y)) {
      const auto index = static_cast<std::size_t>(std::max(std::floor((event.y - list->y - 4) / 36), 0.0f));
      // A press in the list below its last row chooses nothing and goes on to the box test.
      if (index < select.options.size()) {
        select.selected = index;
        select.display_text = select.options[index];
        select.showing_placeholder = false;
        select.open = false;
        took(scene, key, FocusKind::Select);
        return false;
      }
    }
    if (inside(select.rect, event.x, event.y)) {
      select.open = !select.open;
      if (!select.open) select.hover_active = false;
      took(scene, key, FocusKind::Select);
      return false;
    }
  }
  if (auto found = scene.date_input_states.find(key); found != scene.date_input_states.end() && left_press) {
    DatePicker& picker = found->second;
    const auto& r = picker.rect;
    // The picker is offered the click first; toggling before that could close it under a click
    // meant for its calendar.
    if (picker.handle_click(event.x, event.y)) {
      took(scene, key, FocusKind::DatePicker);
      return false;
    }
    if (inside({r[0], r[1], r[2], r[3]}, event.x, event.y)) {
      picker.open = !picker.open;
      took(scene, key, FocusKind::DatePicker);
      return false;
    }
  }
  if (auto found = scene.file_input_states.find(key); found != scene.file_input_states.end() && left_press &&
                                                    inside(found->second.rect, event.x, event.y)) {
    FileInputState& input = found->second;
    // Without a picker function the press still takes the focus, but the files stay as they are.
    if (pick_files) {
      FileDialogRequest request;
      if (!input.accept.empty()) {
        request.filter_name = "Accepted files";
        request.extensions = input.accept;
      }
      request.multiple = input.multiple;
      // A cancelled or failed dialog leaves the chosen files as they were.
      if (auto chosen = pick_files(request); chosen && !chosen->empty()) {
        // An input for a single file keeps the first path, however many the picker returned.
        if (!input.multiple) chosen->resize(1);
        input.files = std::move(*chosen);
      }
    }
    took(scene, key, FocusKind::FileInput);
    return false;
  }
  if (auto found = scene.node_graph_states.find(key); found != scene.node_graph_states.end()) {
    // Receives every button and both press and release, and decides itself what they do. A click
    // that needs no redraw passes on and leaves the focus alone.
    const NodeGraphClickResult result = node_graph_mouse(found->second, event);
    if (result.needs_redraw) {
      took(scene, key, FocusKind::NodeGraph);
      return false;
    }
    return true;
  }
  return true;
}

bool close_modal_for_key(ViewSceneState& scene, std::string_view key) {
  std::optional<std::string_view> dialog;
  for (const std::string_view prefix : {"__scrim__", "__close__", "__ok__", "__cancel__"}) {
    // The dialog's id is what follows the prefix: "__ok__settings" names the dialog "settings".
    if (key.starts_with(prefix)) dialog = key.substr(prefix.size());
  }
  constexpr std::string_view kButton = "__modalbtn";
  const bool button = !dialog && key.starts_with(kButton);
  if (button) {
    const std::string_view rest = key.substr(kButton.size());
    // Button keys carry text between the prefix and the next "__": "__modalbtn0__settings" leaves
    // "0__settings" and so "settings". Splitting at the first separator keeps ids that contain
    // "__" whole.
    if (const std::size_t separator = rest.find("__"); separator != std::string_view::npos) {
      dialog = rest.substr(separator + 2);
    }
  }
  // Any other key isn't part of a dialog. A button key without a separator is still taken, though
  // it closes nothing.
  if (!dialog && !button) return false;
  // Searches from the top of the stack, so if an id is open twice the upper one closes.
  const auto open = dialog ? std::find(scene.overlay_stack.rbegin(), scene.overlay_stack.rend(), *dialog)
                           : scene.overlay_stack.rend();
  if (open != scene.overlay_stack.rend()) {
    // base() of a reverse iterator points one element further on, hence the step. In a stack a, b,
    // c with `open` at b, open.base() is c and std::next(open).base() is b.
    scene.overlay_stack.erase(std::next(open).base());
    ++scene.overlay_generation;
  }
  changed(scene);
  return true;
}

bool close_top_overlay(ViewSceneState& scene) {
  // An open control popup lies above everything else of the view, dialogs included.
  bool closed = false;
  // The exchange stands left of the `||`, so every open list is closed; the other way round the
  // loop would stop closing after the first.
  for (auto& [key, select] : scene.select_states) closed = std::exchange(select.open, false) || closed;
  for (auto& [key, picker] : scene.date_input_states) closed = std::exchange(picker.open, false) || closed;
  // A dialog goes just when no popup was open: with a list open over a dialog, the first call
  // closes the list and the second the dialog.
  if (!closed) {
    if (scene.overlay_stack.empty()) return false;
    scene.overlay_stack.pop_back();
  }
  return changed(scene);
}

}  // namespace morva::scene
