/*
 * Carries out the agents' UI tools on the live document by way of the page's own input
 * dispatchers. `run_ui_agent_tool` picks the operation by name; the operation reads its arguments,
 * checks the node, dispatches the events and runs runtime turns, so that page handlers have had a
 * chance to act before the answer is put together. The document and form states are shared cells:
 * they are borrowed in short blocks that end before events are dispatched, because handlers can
 * reach the same cells. Failures travel as plain errors and get their common code only at the end.
 */
#include "morva-scene/page/agent/ui_operations.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>
#include <vector>

#include "morva-base/utf8.h"
#include "morva-js/dom_shim/core/layout_rect_source.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/agent/agent_host.h"
#include "morva-scene/page/input/click_dispatch.h"
#include "morva-scene/page/input/focus_dispatch.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/page/input/scroll_events.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/services/scroll_into_view.h"
#include "morva-web/runtime/form_controls/activation.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

using base::json::Json;

constexpr std::string_view kNoScreenshot =
    "no rendered frame in this serving mode; ui:screenshot requires attaching to the running windowed app";

struct NamedKey {
  std::string_view name;
  std::uint32_t key_code;
  // Nothing means the key has its events and no edit, as for Tab and Escape. That differs from
  // `EditCommand::None`, which `key_for_char` sets to mark a character whose text is to be typed.
  std::optional<EditCommand> command;
};

// Home and End move to the ends of the whole value, as they do in a single-line field.
constexpr std::array<NamedKey, 11> kNamedKeys = {{
    {"Enter", 13, EditCommand::Enter},
    {"Tab", 9, std::nullopt},
    {"Escape", 27, std::nullopt},
    {"Backspace", 8, EditCommand::DeleteBackward},
    {"Delete", 46, EditCommand::DeleteForward},
    {"ArrowLeft", 37, EditCommand::MoveLeft},
    {"ArrowUp", 38, EditCommand::MoveUp},
    {"ArrowRight", 39, EditCommand::MoveRight},
    {"ArrowDown", 40, EditCommand::MoveDown},
    {"Home", 36, EditCommand::DocumentStart},
    {"End", 35, EditCommand::DocumentEnd},
}};

// The `scroll_into_view` schema in agent_tools.cc lists the same four names, so a change here
// needs one there.
constexpr std::array<std::pair<std::string_view, js::ScrollAlignment>, 4> kBlockAlignments = {{
    {"start", js::ScrollAlignment::Start},
    {"center", js::ScrollAlignment::Center},
    {"end", js::ScrollAlignment::End},
    {"nearest", js::ScrollAlignment::Nearest},
}};

Json object_of(std::initializer_list<std::pair<std::string_view, Json>> members) {
  Json object = Json::object();
  // Assignment by key means that a repeated name keeps its last value.
  for (const auto& [key, value] : members) object[std::string(key)] = value;
  return object;
}

// The page's input, when it has a live document.
PageInput* live_input(WebPageRuntime& runtime) {
  // A non-null answer also vouches for `runtime.documents`, which the operations then dereference
  // without another test.
  return runtime.documents && runtime.input ? runtime.input.get() : nullptr;
}

bool is_live(const WebPageRuntime& runtime, web::NodeId id) {
  // A node id is only a number that the agent got earlier, and the node may have left the document
  // since.
  return runtime.documents && runtime.documents->document.borrow()->contains(id);
}

bool is_read_only(const web::ViewDocument& document, const web::FormControlStates& states, web::NodeId id) {
  const web::FormControlState* state = states.get(id);
  // The presence of the attribute is what counts, so `readonly="false"` is read-only too.
  return (state != nullptr && state->readonly) || document.attribute(id, "readonly").has_value();
}

// An option that is disabled itself or through its option group cannot be chosen.
bool is_option_disabled(const web::ViewDocument& document, web::NodeId option) {
  if (document.attribute(option, "disabled")) return true;
  const std::optional<web::NodeId> parent = document.parent(option);
  // Only the direct parent is asked. A disabled select is caught earlier, by `is_control_disabled`
  // in `choose_select_option`.
  return parent && document.tag_name(*parent) == "optgroup" && document.attribute(*parent, "disabled");
}

// Reads the value afresh from the shared documents, so it includes what page handlers did in the
// meantime. A node without a visible value gives an empty string. `runtime.documents` must be set.
std::string current_value(WebPageRuntime& runtime, web::NodeId id) {
  const auto document = runtime.documents->document.borrow();
  const auto states = runtime.documents->form_controls.borrow();
  return agent_visible_value(*document, *states, id).value_or("");
}

void press(WebPageRuntime& runtime, const std::string& target, const AgentKey& key) {
  PageInput& page = *runtime.input;
  const WebKeyNames names{.key = key.key, .code = key.code, .key_code = static_cast<std::int32_t>(key.key_code)};
  dispatch_keyboard_event(page, target, names, {});
  // Three cases between keydown and keyup: "a" has `EditCommand::None` and its text is typed,
  // Backspace queues `DeleteBackward`, and Tab has no command and does nothing here.
  if (key.command == EditCommand::None) {
    textarea_editing_snapshot(page, target, RunnerKey::Other, {}, key.text);
  } else if (key.command) {
    queue_keyboard_default_action(page, target, *key.command);
  }
  // A queued default action needs runtime turns to take effect; running them here puts the edit
  // ahead of keyup, the order a page expects.
  run_runtime_ticks(runtime, kTurnsBetweenPhases);
  dispatch_keyboard_up_event(page, target, names, {});
}

// Chooses the option of a select whose value is `value`, as a user's pick does.
UiToolResult choose_select_option(WebPageRuntime& runtime, const std::string& node_id, web::NodeId id,
                              const std::string& value) {
  // The option's index in `collect_options` order, kept outside the block because
  // `set_select_value` needs it after the borrows have ended.
  std::size_t position = 0;
  {
    const auto document = runtime.documents->document.borrow();
    const auto states = runtime.documents->form_controls.borrow();
    if (web::is_control_disabled(*document, *states, id)) return base::fail("node " + node_id + " is disabled");
    std::vector<web::NodeId> options;
    document->collect_options(id, options);
    // The first match wins: with the values a, b, b, asking for "b" gives position 1.
    const auto chosen = std::ranges::find_if(options, [&](web::NodeId option) {
      return document->option_value(option) == value;
    });
    if (chosen == options.end()) return base::fail("select node " + node_id + " has no option value " + value);
    if (is_option_disabled(*document, *chosen)) {
      return base::fail("select node " + node_id + " could not choose option " + value);
    }
    position = static_cast<std::size_t>(chosen - options.begin());
  }
  // The setter is taken from the prototype and called on the element, so a `value` property that
  // page code defined on the element itself is bypassed. Node id and value are spliced in as
  // quoted literals.
  const std::string script =
      "(function() { var el = __morva_dom.getOrCreateElement(" + json_quote(node_id) +
      "); var descriptor = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value'); if (!el || "
      "!descriptor || typeof descriptor.set !== 'function') throw new Error('HTMLSelectElement value setter "
      "unavailable'); descriptor.set.call(el, " +
      json_quote(value) + "); })();";
  // A script that throws ends the operation before the native form state is touched.
  if (base::Result<void> ran = js::try_eval(runtime.engine, script); !ran) {
    return base::fail("failed to update select node " + node_id + ": " + ran.error().one_line());
  }
  // Kept outside the block so that both mutable borrows are released before any event is
  // dispatched.
  std::optional<web::FormPopupUpdate> update;
  {
    auto document = runtime.documents->document.borrow_mut();
    auto states = runtime.documents->form_controls.borrow_mut();
    update = web::set_select_value(*document, *states, id, position);
  }
  if (!update) return base::fail("select node " + node_id + " could not choose option " + value);
  PageInput& page = *runtime.input;
  refresh_form_control_paint(page, id);
  // All input events go out before the first change event. The value is read again for each one,
  // since the handler of an earlier event may have altered it.
  for (web::NodeId changed : update->input_targets) {
    dispatch_input_event(page, std::to_string(changed), current_value(runtime, changed));
  }
  for (web::NodeId changed : update->change_targets) {
    dispatch_change_event(page, std::to_string(changed), current_value(runtime, changed));
  }
  // The null output only signals success; `ui_agent_set_value` builds the answer.
  return Json();
}

}  // namespace

std::optional<AgentKey> named_agent_key(std::string_view name) {
  // The match is exact and case-sensitive: "enter" is not found here, and being longer than one
  // character it is then refused by `ui_agent_press_key`.
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) {
      return AgentKey{.key = std::string(name), .code = std::string(name), .key_code = named.key_code,
                      .command = named.command};
    }
  }
  return std::nullopt;
}

// The code names the physical key and the text the character: 'a' and 'A' both give "KeyA" and 65
// but keep their own text, and '7' gives "Digit7" and 55. Other characters, such as 'é', have no
// key code here, yet their text is still typed.
AgentKey key_for_char(char32_t c) {
  AgentKey key;
  base::append_utf8(key.text, c);
  key.key = key.text;
  key.command = EditCommand::None;
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
    // Within this branch a value from 'a' upwards must be a lowercase letter: 'c' becomes 'c' -
    // 'a' + 'A' = 'C', which is 67.
    const char upper = static_cast<char>(c >= U'a' ? c - U'a' + U'A' : c);
    key.code = std::string("Key") + upper;
    key.key_code = static_cast<std::uint32_t>(upper);
  } else if (c >= U'0' && c <= U'9') {
    key.code = std::string("Digit") + static_cast<char>(c);
    key.key_code = static_cast<std::uint32_t>(c);
  } else if (c == U' ') {
    key.code = "Space";
    key.key_code = 32;
  } else {
    key.code = "Unidentified";
    key.key_code = 0;
  }
  return key;
}

UiToolResult ui_agent_focus(WebPageRuntime& runtime, const std::string& node_id) {
  MORVA_TRY_ASSIGN(const web::NodeId id, parse_agent_node_id(node_id));
  PageInput* page = live_input(runtime);
  if (page == nullptr || !is_live(runtime, id)) return base::fail("node " + node_id + " is not a live node");
  page->focus_node_from_host(std::to_string(id));
  // Gives the page's blur and focus handlers runtime turns before the tool answers.
  run_runtime_ticks(runtime, kTurnsAfterOperation);
  return object_of({{"focused", node_id}});
}

UiToolResult ui_agent_click(WebPageRuntime& runtime, const std::string& node_id) {
  // Comes before the rectangle is read, since `cached_layout_rect` takes the layout cache as it
  // stands.
  MORVA_TRY(require_layout_flush(runtime));
  MORVA_TRY_ASSIGN(const web::NodeId id, parse_agent_node_id(node_id));
  PageInput* page = live_input(runtime);
  if (page == nullptr || !is_live(runtime, id)) return base::fail("node " + node_id + " is not a live node");
  const std::optional<js::LayoutRect> rect = js::cached_layout_rect(*runtime.layout_read_cell()->borrow(), id);
  if (!rect) return base::fail("node " + node_id + " has no layout rect");
  // Worked out before the click, so the answer tells where it landed even if a handler moves the
  // node. A box at x 100 with width 40 reports 120, while the dispatch below gets the local offset
  // 20.
  const float x = rect->x + rect->width * 0.5f;
  const float y = rect->y + rect->height * 0.5f;
  // The click path takes the point in the target's own box; the event's client point is that plus the box's
  // viewport position, the centre again.
  dispatch_click(*page, std::to_string(id), rect->width * 0.5f, rect->height * 0.5f, {});
  run_runtime_ticks(runtime, kTurnsAfterOperation);
  return object_of({{"clicked", node_id}, {"x", float_json(x)}, {"y", float_json(y)}});
}

UiToolResult ui_agent_set_value(WebPageRuntime& runtime, const std::string& node_id, const std::string& value) {
  MORVA_TRY_ASSIGN(const web::NodeId id, parse_agent_node_id(node_id));
  PageInput* page = live_input(runtime);
  // Stays empty when there is no live document or the node is gone, so the one tag check below
  // covers those cases and an element of the wrong kind. Past that check `page` is known to be
  // non-null.
  std::string tag;
  if (page != nullptr) {
    const auto document = runtime.documents->document.borrow();
    if (document->contains(id)) tag = std::string(document->tag_name(id).value_or(""));
  }
  if (tag != "input" && tag != "textarea" && tag != "select") {
    return base::fail("node " + node_id + " is not a form control");
  }
  if (tag == "select") {
    // A select takes its own path, which does its own disabled check and dispatches its own
    // events.
    MORVA_TRY(choose_select_option(runtime, node_id, id, value));
  } else {
    {
      // No user can write a disabled or read-only control; neither may an agent.
      const auto document = runtime.documents->document.borrow();
      const auto states = runtime.documents->form_controls.borrow();
      if (web::is_control_disabled(*document, *states, id)) return base::fail("node " + node_id + " is disabled");
      if (is_read_only(*document, *states, id)) return base::fail("node " + node_id + " is read-only");
    }
    const std::string target = std::to_string(id);
    // The new value goes in with the events, input before change; there is no separate write here.
    dispatch_input_event(*page, target, value);
    dispatch_change_event(*page, target, value);
  }
  run_runtime_ticks(runtime, kTurnsAfterOperation);
  // The value is read back and not echoed: if a handler trims " a " to "a", the agent sees "a".
  return object_of({{"value", current_value(runtime, id)}});
}

UiToolResult ui_agent_focus_tool(WebPageRuntime& runtime, const Json& arguments) {
  MORVA_TRY_ASSIGN(const std::string node_id, required_tool_arg(arguments, "nodeId"));
  return ui_agent_focus(runtime, node_id);
}

UiToolResult ui_agent_click_tool(WebPageRuntime& runtime, const Json& arguments) {
  MORVA_TRY_ASSIGN(const std::string node_id, required_tool_arg(arguments, "nodeId"));
  return ui_agent_click(runtime, node_id);
}

UiToolResult ui_agent_set_value_tool(WebPageRuntime& runtime, const Json& arguments) {
  MORVA_TRY_ASSIGN(const std::string node_id, required_tool_arg(arguments, "nodeId"));
  MORVA_TRY_ASSIGN(const std::string value, required_tool_arg(arguments, "value"));
  return ui_agent_set_value(runtime, node_id, value);
}

UiToolResult ui_agent_type_text(WebPageRuntime& runtime, const Json& arguments) {
  MORVA_TRY_ASSIGN(const std::string node_id, required_tool_arg(arguments, "nodeId"));
  MORVA_TRY_ASSIGN(const std::string text, required_tool_arg(arguments, "text"));
  MORVA_TRY_ASSIGN(const web::NodeId id, parse_agent_node_id(node_id));
  PageInput* page = live_input(runtime);
  if (page == nullptr) return no_live_document();
  {
    const auto document = runtime.documents->document.borrow();
    const auto states = runtime.documents->form_controls.borrow();
    // Text editing counts read-only controls (editing refuses the typing); an agent is told at once.
    if (!web::is_text_editable(*document, *states, id) || is_read_only(*document, *states, id)) {
      return base::fail("node " + node_id + " is not a text-entry control");
    }
  }
  const std::string target = std::to_string(id);
  // The focus comes first and gets its own turns, so that focus handlers can run before the first
  // keydown.
  page->focus_node_from_host(target);
  run_runtime_ticks(runtime, kTurnsBetweenPhases);
  // One key press per code point, not per byte: for "é1" the offsets are 0 and then 2. A newline
  // is typed as a character and is not turned into the Enter key.
  for (std::size_t offset = 0; offset < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, offset);
    offset += c.length;
    // The target is fixed for the whole text, so the remaining characters still go to this node if
    // a handler moves the focus.
    press(runtime, target, key_for_char(c.code_point));
    run_runtime_ticks(runtime, kTurnsBetweenPhases);
  }
  run_runtime_ticks(runtime, kTurnsAfterOperation);
  return object_of({{"typed", text}, {"value", current_value(runtime, id)}});
}

UiToolResult ui_agent_press_key(WebPageRuntime& runtime, const Json& arguments) {
  MORVA_TRY_ASSIGN(const std::string key_text, required_tool_arg(arguments, "key"));
  std::optional<std::string> target = optional_tool_arg(arguments, "nodeId");
  PageInput* page = live_input(runtime);
  if (!target && runtime.input) {
    // The focused node stands in only when no `nodeId` was given.
    if (const std::optional<web::NodeId> focused = runtime.input->focus.borrow()->focused) {
      target = std::to_string(*focused);
    }
  }
  if (!target) return base::fail("no nodeId given and no node is focused");
  // Named keys are tried before single characters: "Enter" gives code 13, "a" falls through to
  // `key_for_char`, and "ab" is neither and is refused.
  std::optional<AgentKey> key = named_agent_key(key_text);
  if (!key) {
    if (const std::optional<char32_t> c = base::single_code_point(key_text)) key = key_for_char(*c);
  }
  if (!key) return base::fail("unsupported key " + key_text);
  // Checked only after the arguments, so an unsupported key is reported as such even without a
  // live document.
  if (page == nullptr) return no_live_document();
  press(runtime, *target, *key);
  run_runtime_ticks(runtime, kTurnsAfterOperation);
  return object_of({{"pressed", key->key}, {"target", *target}});
}

UiToolResult ui_agent_scroll_into_view(WebPageRuntime& runtime, const Json& arguments) {
  MORVA_TRY_ASSIGN(const std::string node_id, required_tool_arg(arguments, "nodeId"));
  const std::optional<std::string> block_text = optional_tool_arg(arguments, "block");
  MORVA_TRY(require_layout_flush(runtime));
  // Start applies only when `block` is omitted; an unknown name is refused and does not fall back
  // to it.
  js::ScrollAlignment block = js::ScrollAlignment::Start;
  if (block_text) {
    const auto found = std::ranges::find(kBlockAlignments, *block_text, [](const auto& row) { return row.first; });
    if (found == kBlockAlignments.end()) return base::fail("invalid block alignment " + *block_text);
    block = found->second;
  }
  PageInput* page = live_input(runtime);
  if (page == nullptr) return no_live_document();
  // An id that does not parse leaves the target empty and so ends in `"scrolled": false`, the same
  // answer as for a node without a scroll container.
  const std::optional<web::NodeId> id = web::parse_u32(node_id);
  std::optional<ScrollIntoViewTarget> target;
  if (id) {
    const auto document = runtime.documents->document.borrow();
    const auto state = runtime.layout_read_cell()->borrow();
    target = resolve_scroll_into_view(*state, *document, *id, block, PageBlockScroll{}, state->scroll_x);
  }
  // Only a scroll container counts: bringing the node into the page's own view is not this tool's work.
  if (!target || !target->container) return object_of({{"scrolled", false}});
  {
    const auto document = runtime.documents->document.borrow();
    auto state = runtime.layout_read_cell()->borrow_mut();
    // Scripts read the new offset at once; nothing is laid out again.
    if (js::LayoutRect* record = js::layout_record(*state, &*document, *target->container)) {
      record->scroll_left = target->x;
      record->scroll_top = target->y;
    }
  }
  // The event is queued after the new offset has been recorded, so a scroll handler that reads the
  // position gets the new one. The x and y answered are the container's scroll offsets, not a
  // point in the viewport.
  const std::string container = std::to_string(*target->container);
  queue_scroll_event(*page, container);
  run_runtime_ticks(runtime, kTurnsAfterOperation);
  return object_of(
      {{"scrolled", true}, {"container", container}, {"x", float_json(target->x)}, {"y", float_json(target->y)}});
}

ToolOutcome run_ui_agent_tool(WebPageRuntime& runtime, std::string_view name, Json arguments) {
  // The branches return from a lambda called on the spot, so every failure passes through the one
  // conversion below. All of them share the code `kUiActionFailed`; only the message tells them
  // apart.
  UiToolResult result = [&]() -> UiToolResult {
    if (name == "snapshot") return ui_agent_snapshot(runtime);
    if (name == "read_node") return ui_agent_read_node(runtime, arguments);
    if (name == "focus") return ui_agent_focus_tool(runtime, arguments);
    if (name == "click") return ui_agent_click_tool(runtime, arguments);
    if (name == "type_text") return ui_agent_type_text(runtime, arguments);
    if (name == "set_value") return ui_agent_set_value_tool(runtime, arguments);
    if (name == "press_key") return ui_agent_press_key(runtime, arguments);
    if (name == "scroll_into_view") return ui_agent_scroll_into_view(runtime, arguments);
    if (name == "screenshot") return base::fail(std::string(kNoScreenshot));
    return base::fail("unknown ui tool " + std::string(name));
  }();
  if (result) return std::move(*result);
  return std::unexpected(UiToolError{std::string(kUiActionFailed), result.error().message()});
}

}  // namespace morva::scene
