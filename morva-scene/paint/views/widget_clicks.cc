/*
 * Turns a mouse event aimed at one widget, named by its key, into a change of that widget's state
 * in the scene. `handle_mouse_click` looks the key up in one state map after another; the text
 * widgets go through helpers that turn the point into a caret offset or a selection, while the
 * others are hit-tested in place. A widget that accepts the event is passed to `took`, which moves
 * the focus and asks for a redraw, and the handler then returns false. True means that nothing
 * here used the event and it may pass on. Hit tests use the rectangles, scroll offsets and text
 * layouts stored in the states, so they follow whatever was last stored there.
 */
#include "morva-scene/paint/views/widget_clicks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "morva-base/env.h"
#include "morva-scene/paint/views/view_state.h"
#include "morva-scene/paint/views/widget_support.h"

namespace morva::scene {

namespace {

// All four edges count as inside, so a point exactly on the border is a hit.
bool inside(const zog::draw::PaintRect& r, float x, float y) {
  return r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "né" has three bytes and
// gives 2. No text gives 0.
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
  // An estimate, not a measurement: 10 characters at font size 16 reach 80 px to the right of
  // `left`.
  const float right = left + static_cast<float>(char_count(label)) * 0.5f * font_size;
  // A box lower than a line of text still gets a label one line high: with a 14 px box and font
  // size 16 the label reaches 19.2 px down from the box's top.
  return left <= x && x <= right && box.y <= y && y <= box.y + std::max(box.height, 1.2f * font_size);
}

// Called once a widget has accepted the event. The old input box loses its flag before the new one
// gets it, so clicking the box that already has the focus leaves it focused.
void took(ViewSceneState& scene, std::string_view key, FocusKind kind) {
  // Text widgets carry a focused flag of their own: the one losing the focus clears it.
  if (scene.focused_widget && scene.focused_widget->second == FocusKind::InputBox) {
    if (auto previous = scene.input_box_states.find(scene.focused_widget->first);
        previous != scene.input_box_states.end()) {
      previous->second.focused = false;
    }
  }
  // `at` throws for an unknown key, so `FocusKind::InputBox` may only be passed with a key that is
  // in `input_box_states`.
  if (kind == FocusKind::InputBox) scene.input_box_states.at(std::string(key)).focused = true;
  scene.focused_widget = std::pair{std::string(key), kind};
  scene.redraw_requested = true;
  ++scene.revision;
}

// The first line's top inside a laid-out text, or 0.8 × the font size without a layout.
float first_line_top(const std::optional<zog::text::TextLayout>& layout, float font_size) {
  if (layout && !layout->lines().empty()) return layout->lines().front().y;
  return 0.8f * font_size;
}

// Where the text starts inside the box: the free room, all of it or half, by the alignment.
float alignment_offset(const InputBoxState& input) {
  // With 200 px of room and 80 px of text the result is 60 when centred and 120 when aligned
  // right. `click_input_box` subtracts it to get from the box to the text.
  float text_width = 0;
  const float chars = static_cast<float>(char_count(input.value));
  if (input.input_type == "password") {
    // The same width per character as in `caret_index_at`; the two must agree, or clicks in an
    // aligned masked value land on the wrong character.
    text_width = chars * input.font_size;
  } else if (input.layout) {
    text_width = input.layout->max_line_width();
  }
  // Without a usable layout width the text is estimated at 0.55 em a character. The negated test
  // also catches a NaN width.
  if (!(text_width > 0)) text_width = chars * input.font_size * 0.55f;
  // A number box gives up 30 px on the right, which covers the strip where `apply_number_spin`
  // takes clicks.
  const float inner = std::max(0.0f, input.rect.width - input.padding_left - input.padding_right -
                                         (input.input_type == "number" ? 30.0f : 0.0f));
  // Text wider than the room has no free space, so it starts at the left whatever the alignment.
  const float free = std::max(0.0f, inner - text_width);
  switch (input.text_align) {
    case css::TextAlign::End:
    case css::TextAlign::Right: return free;
    case css::TextAlign::Center: return free / 2;
    default: return 0;
  }
}

// The caret offset at text point tx: a masked value counts every character one font size wide.
std::optional<std::size_t> caret_index_at(const InputBoxState& input, float tx) {
  if (input.input_type == "password") {
    const float width = std::max(input.font_size, 1.0f);
    // Adding half a width rounds to the nearest gap between characters: at font size 16, tx 23
    // gives 1 and tx 24 gives 2. Points left of the text give 0.
    const auto n = static_cast<std::size_t>(std::max(std::floor((tx + width / 2) / width), 0.0f));
    const std::size_t chars = std::min(n, char_count(input.value));
    std::size_t offset = 0;
    // Turns the character count into a byte offset, stepping over whole UTF-8 sequences so that
    // the caret never lands inside one.
    for (std::size_t seen = 0; offset < input.value.size() && seen < chars; ++seen) {
      ++offset;
      while (offset < input.value.size() && (static_cast<unsigned char>(input.value[offset]) & 0xC0) == 0x80) ++offset;
    }
    return offset;
  }
  if (!input.layout) return std::nullopt;
  const auto hit = input.layout->cursor_at_point(tx, first_line_top(input.layout, input.font_size));
  return hit ? std::optional<std::size_t>(hit->first) : std::nullopt;
}

// A range chosen by a double (word) or triple (line) click, the caret at its end.
template <typename State>
bool select_range(State& state, const zog::text::TextLayout* layout, std::uint32_t clicks, float x, float y) {
  // False means that the caller should place a caret instead: there is no layout, or the click is
  // neither double nor triple.
  if (!layout || (clicks != 2 && clicks != 3)) return false;
  const auto range = clicks == 2 ? layout->word_range_at_point(x, y) : layout->line_range_at_point(x, y);
  if (!range) return true;  // a multi-click that finds nothing changes nothing but still takes the click
  state.anchor = range->first;
  state.focus = state.caret = range->second;
  return true;
}

// Release, and presses outside the box, as both text widgets treat them: none passes the click on.
template <typename State>
std::optional<bool> release_or_outside(State& state, const ClickEvent& event) {
  // An empty result means a press inside the box, which the caller goes on to handle; otherwise
  // the value is the caller's own answer.
  const bool in_box = inside(state.rect, event.x, event.y);
  if (event.released) {
    // A release outside the box still counts while a selection is being dragged, so the drag ends
    // wherever the button goes up.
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
  // Tried before the caret is placed: a click on the spin strip changes the value and starts no
  // selection drag.
  if (input.input_type == "number" && apply_number_spin(input, event.x, event.y)) return true;
  // From window to text coordinates: event x 130, box x 100, padding 8, no alignment offset and a
  // scroll of 40 give tx 62.
  const float tx = event.x - input.rect.x - input.padding_left - alignment_offset(input) + input.scroll_offset;
  const float ty = first_line_top(input.layout, input.font_size);
  const zog::text::TextLayout* layout = input.layout ? &*input.layout : nullptr;
  if (select_range(input, layout, event.click_count, tx, ty)) {
    input.mouse_selecting = true;
    input.press_point = std::pair{event.x, event.y};
    return true;
  }
  // Anchor and focus meet at the caret, which drops the old selection. Without a hit the selection
  // stays, but the drag below still starts.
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
  const float x = event.x - area.rect.x - area.padding_x;
  // The area scrolls vertically, so the scroll is added to y here, where the input box adds it to
  // x.
  const float y = event.y - area.rect.y - area.padding_y + area.scroll_y;
  const zog::text::TextLayout* layout = area.layout ? &*area.layout : nullptr;
  if (!select_range(area, layout, event.click_count, x, y) && layout) {
    if (const auto hit = layout->cursor_at_point(x, y)) area.anchor = area.focus = area.caret = hit->first;
    // A new caret position makes the remembered column stale.
    area.preferred_column.reset();
  }
  area.mouse_selecting = true;
  area.press_point = std::pair{event.x, event.y};
  return true;
}

}  // namespace

std::string format_number_value(double value) {
  // Whole numbers below 1e15 are written without a fraction or exponent, so 3.0 becomes "3";
  // others get the shortest text that reads back as the same double, such as "0.1".
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc{} ? std::string(buffer, end) : std::to_string(value);
}

bool apply_number_spin(InputBoxState& input, float x, float y) {
  const auto& box = input.rect;
  // The strip runs from 28 to 8 px left of the right edge: x 172 to 192 in a box 200 px wide at 0.
  if (x < box.x + box.width - 28 || x > box.x + box.width - 8) return false;
  double value = 0;
  const std::string_view text = base::trim_ascii(input.value);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed text must be a finite number; an empty value or "12px" counts as 0 before
  // the step is applied.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) value = 0;
  // The upper half steps up and anything else steps down, so the caller must already know that y
  // is inside the box.
  if (box.y <= y && y < box.y + box.height / 2) {
    value += input.step;
    if (input.max) value = std::min(value, *input.max);
  } else {
    value -= input.step;
    if (input.min) value = std::max(value, *input.min);
  }
  input.value = format_number_value(value);
  // The new text may be shorter than the old one, so the old offsets can't be kept; all three move
  // to its end.
  input.anchor = input.focus = input.caret = input.value.size();
  return true;
}

// The returned function holds a reference to the dialog, which must outlive it.
FilePicker file_picker_for(platform::FileOpenDialog& dialog) {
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
  // The simple widgets act on the press alone; a release would otherwise toggle them a second
  // time. The text widgets and the node graph also get releases.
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
    const bool label_hit = radio.label && label_left <= event.x &&
                           event.x <= label_left + static_cast<float>(char_count(radio.label)) * 0.5f *
                                                       radio.font_size &&
                           std::fabs(dy) <= std::max(2 * r, 1.2f * radio.font_size) / 2;
    // Comparing squares tests the distance to the centre without a square root.
    if (dx * dx + dy * dy <= r * r || label_hit) {
      radio.checked = true;
      if (const auto group = scene.radio_group_of.find(key); group != scene.radio_group_of.end()) {
        // Unchecks the rest of the group, skipping members that have no state. Clicking a checked
        // radio leaves it checked.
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
    // The list is tested before the select's own box, so a click on an option chooses it rather
    // than toggling the list.
    if (list && inside(*list, event.x, event.y)) {
      // Rows are 36 px high after 4 px of padding: with the list at y 100, a click at y 180 gives
      // 76 / 36, row 2. The padding itself counts as row 0.
      const auto index = static_cast<std::size_t>(std::max(std::floor((event.y - list->y - 4) / 36), 0.0f));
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
    // The picker gets the click first; only one it doesn't use can open or close it through its
    // box.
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
    // Without a picker function the click chooses nothing but still takes the focus.
    if (pick_files) {
      FileDialogRequest request;
      if (!input.accept.empty()) {
        request.filter_name = "Accepted files";
        request.extensions = input.accept;
      }
      request.multiple = input.multiple;
      // A cancelled or failed dialog leaves the chosen files as they were.
      if (auto chosen = pick_files(request); chosen && !chosen->empty()) {
        // Cuts the choice to its first file; the list is known not to be empty here, so `resize`
        // can't add a blank path.
        if (!input.multiple) chosen->resize(1);
        input.files = std::move(*chosen);
      }
    }
    took(scene, key, FocusKind::FileInput);
    return false;
  }
  if (auto found = scene.node_graph_states.find(key); found != scene.node_graph_states.end()) {
    // The graph gets every button and releases too; its result decides whether the event is used
    // up or passed on.
    const NodeGraphClickResult result = node_graph_mouse(found->second, event);
    if (result.needs_redraw) {
      took(scene, key, FocusKind::NodeGraph);
      return false;
    }
    return true;
  }
  return true;
}

}  // namespace morva::scene
