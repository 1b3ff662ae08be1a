/*
 * Reads a page's live document into JSON for an agent, either as a list of the nodes worth showing
 * or as one node in full. Both reads first bring layout up to date through require_layout_flush,
 * then borrow the document, the form control states and the layout state, and build records with
 * snapshot_node_json. That order matters: bounds come from cached rectangles, and the flush
 * borrows the layout cell mutably, a borrow that ends before the shared one begins. Failures
 * travel back as base::Result messages. run_runtime_ticks stands apart: it advances the page and
 * stores what the turns produced on the runtime.
 */
#include "morva-scene/page/agent/ui_tools.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-scene/page/input/focus_dispatch.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-web/runtime/form_controls/activation.h"

namespace morva::scene {

namespace {

using base::json::Json;

constexpr std::string_view kNoLayoutFlush =
    "no layout flush installed; windowed runners install one, headless hosts must call install_headless_layout_flush";

// The attributes a node record names, with the keys it writes them under, in record order.
constexpr std::pair<std::string_view, std::string_view> kRecordAttributes[] = {
    {"type", "type"}, {"id", "htmlId"},     {"name", "name"},       {"href", "href"},
    {"placeholder", "placeholder"}, {"aria-label", "ariaLabel"}, {"role", "role"}};

bool is_tag(std::string_view tag, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (tag == name) return true;
  }
  return false;
}

// The first `limit` Unicode scalar values of `text`; true in `cut` when more followed.
std::string_view cut_to_scalars(std::string_view text, std::size_t limit, bool& cut) {
  std::size_t offset = 0;
  for (std::size_t count = 0; offset < text.size(); ++count) {
    // Tested only while text remains, so at limit 200 a text of exactly 200 scalars ends the loop
    // uncut, while one of 201 returns its first 200 with `cut` set.
    if (count == limit) {
      cut = true;
      return text.substr(0, offset);
    }
    offset += base::decode_utf8_at(text, offset).length;
  }
  cut = false;
  return text;
}

Json bounds_json(const js::LayoutRect& rect) {
  Json bounds = Json::object();
  bounds["x"] = float_json(rect.x);
  bounds["y"] = float_json(rect.y);
  bounds["width"] = float_json(rect.width);
  bounds["height"] = float_json(rect.height);
  return bounds;
}

// HTML matches type keywords without regard to ASCII case, so CHECKBOX counts too. An input with
// no type attribute is a text field and does not.
bool is_checkable_input(const web::ViewDocument& document, web::NodeId id) {
  if (document.tag_name(id) != "input") return false;
  const std::optional<std::string> type = document.attribute(id, "type");
  return type &&
         (base::equals_ignoring_ascii_case(*type, "checkbox") || base::equals_ignoring_ascii_case(*type, "radio"));
}

}  // namespace

UiToolResult no_live_document() { return base::fail("no live web document"); }

Json float_json(float value) {
  if (!std::isfinite(value)) return nullptr;
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) base::invariant_failed("shortest float text did not fit its buffer");
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  // Text with neither point nor exponent is a whole number and is returned as an integer, so
  // 460.0f, written as 460, does not turn into 460.0. Values written with an exponent take the
  // double path below.
  if (text.find_first_of(".e") == std::string_view::npos) {
    std::int64_t whole = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), whole).ec == std::errc()) return whole;
  }
  double widened = 0;
  (void)std::from_chars(text.data(), text.data() + text.size(), widened);
  return widened;
}

std::optional<std::string> agent_visible_value(const web::ViewDocument& document,
                                               const web::FormControlStates& states, web::NodeId id) {
  if (document.tag_name(id) == "input") {
    const std::optional<std::string> type = document.attribute(id, "type");
    // Decided before the value is looked up, and without regard to case, so that a type of
    // PASSWORD withholds the value as well.
    if (type && base::equals_ignoring_ascii_case(*type, "password")) return std::nullopt;
  }
  const std::optional<std::string_view> value = states.value(id);
  if (!value) return std::nullopt;
  return std::string(*value);
}

// A member that is present but not a string, such as the number 5, fails with the same message as
// an absent one. An empty string passes, so callers that need content must check for it.
base::Result<std::string> required_tool_arg(const Json& arguments, std::string_view key) {
  if (std::optional<std::string> value = optional_tool_arg(arguments, key)) return std::move(*value);
  return base::fail("missing required string argument " + std::string(key));
}

std::optional<std::string> optional_tool_arg(const Json& arguments, std::string_view key) {
  if (!arguments.is_object()) return std::nullopt;
  const auto found = arguments.find(key);
  if (found == arguments.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

base::Result<void> require_layout_flush(WebPageRuntime& runtime) {
  base::SharedCell<js::LayoutReadState>* cell = runtime.layout_read_cell();
  if (cell == nullptr) return base::fail(std::string(kNoLayoutFlush));
  // This mutable borrow lasts until the function returns, so a caller must not hold a borrow of
  // the same cell when calling.
  auto state = cell->borrow_mut();
  js::flush_layout_for_read(*state);
  // An epoch still at the largest 64-bit value after the call means that no flush took place, so
  // cached bounds would be meaningless.
  if (state->flushed_epoch == std::numeric_limits<std::uint64_t>::max()) return base::fail(std::string(kNoLayoutFlush));
  return {};
}

void run_runtime_ticks(WebPageRuntime& runtime, int count) {
  for (int turn = 0; turn < count; ++turn) {
    runtime.promote_deferred_tasks();
    std::vector<ir::IrMutation> outputs = runtime.tick();
    // Appended rather than assigned, so outputs of earlier turns that still wait on the runtime
    // keep their place ahead of this turn's.
    runtime.pending_tick_outputs.insert(runtime.pending_tick_outputs.end(), std::make_move_iterator(outputs.begin()),
                                        std::make_move_iterator(outputs.end()));
  }
}

// Looks one level down only: text inside a child element belongs to that child's own record. Text
// children " Save " and "now" give "Save now", even with an element between them, and an unknown
// id gives an empty string.
std::string direct_text(const web::ViewDocument& document, web::NodeId id) {
  std::string text;
  const web::ViewNode* node = document.node(id);
  if (node == nullptr) return text;
  for (web::NodeId child_id : node->children) {
    const web::ViewNode* child = document.node(child_id);
    if (child == nullptr || !child->kind.is_text()) continue;
    const std::string_view trimmed = base::trim_white_space(child->kind.text);
    if (trimmed.empty()) continue;
    if (!text.empty()) text += ' ';
    text += trimmed;
  }
  return text;
}

// The order of the tests decides: a script element stays out even with text or a role, because its
// tag is rejected first. A plain div gets in only through a role, a tabindex, interactivity or
// direct text of its own, so bare wrappers drop out.
bool snapshot_includes_node(const web::ViewDocument& document, const web::FormControlStates& states, web::NodeId id) {
  const web::ViewNode* node = document.node(id);
  if (node == nullptr) return false;
  const std::string_view tag = node->tag.as_str();
  if (is_tag(tag, {"style", "script", "head", "title"})) return false;
  if (is_tag(tag, {"a", "button", "input", "textarea", "select", "option", "label", "form"})) return true;
  if (node->attributes.contains("role") || node->attributes.contains("tabindex")) return true;
  if (web::is_control_interactive(document, states, id)) return true;
  return !direct_text(document, id).empty();
}

Json snapshot_node_json(const js::LayoutReadState& layout, const web::ViewDocument& document,
                        const web::FormControlStates& states, web::NodeId id, std::optional<std::size_t> text_limit,
                        bool with_attributes) {
  // The lookup is dereferenced without a test, so the caller must already know that `id` is in the
  // document, as both reads below do.
  const web::ViewNode& node = *document.node(id);
  Json record = Json::object();
  record["id"] = id;
  record["tag"] = std::string(node.tag.as_str());
  // The parent may be a node that the snapshot leaves out, since records are not relinked around
  // skipped wrappers.
  record["parent"] = node.parent ? Json(*node.parent) : Json(nullptr);
  const std::optional<js::LayoutRect> rect = js::cached_layout_rect(layout, id);
  record["bounds"] = rect ? bounds_json(*rect) : Json(nullptr);
  record["focusable"] = web::is_control_interactive(document, states, id);
  record["disabled"] = web::is_control_disabled(document, states, id);
  for (const auto& [attribute, key] : kRecordAttributes) {
    if (const std::string* value = node.attributes.find(attribute)) record[std::string(key)] = *value;
  }
  const std::string text = direct_text(document, id);
  if (!text.empty()) {
    bool cut = false;
    record["text"] = std::string(text_limit ? cut_to_scalars(text, *text_limit, cut) : std::string_view(text));
    if (cut) record["textTruncated"] = true;
  }
  if (std::optional<std::string> value = agent_visible_value(document, states, id)) record["value"] = std::move(*value);
  // Checkedness is a plain flag of every control's state: only checkboxes and radio buttons have one to tell.
  if (is_checkable_input(document, id)) record["checked"] = web::live_checkedness(document, states, id);
  if (with_attributes) {
    Json attributes = Json::object();
    for (const auto& [name, value] : node.attributes) attributes[name] = value;
    record["attributes"] = std::move(attributes);
  }
  return record;
}

UiToolResult ui_agent_snapshot(WebPageRuntime& runtime) {
  MORVA_TRY(require_layout_flush(runtime));
  if (!runtime.documents) return no_live_document();
  const auto document = runtime.documents->document.borrow();
  const auto states = runtime.documents->form_controls.borrow();
  const auto layout = runtime.layout_read_cell()->borrow();
  Json nodes = Json::array();
  // The node map iterates in ascending id order: one walk, no sort.
  for (const auto& [id, node] : document->nodes) {
    if (!node.kind.is_element() || !snapshot_includes_node(*document, *states, id)) continue;
    nodes.push_back(snapshot_node_json(*layout, *document, *states, id, kSnapshotTextLimit, false));
  }
  Json result = Json::object();
  // A page without an input object reports null, the same as a page where nothing has focus.
  const std::optional<web::NodeId> focused = runtime.input ? runtime.input->focus.borrow()->focused : std::nullopt;
  result["focused"] = focused ? Json(*focused) : Json(nullptr);
  result["nodes"] = std::move(nodes);
  return result;
}

// The argument, the layout flush, the id's form and the document are checked in that order, and
// the first to fail supplies the message.
UiToolResult ui_agent_read_node(WebPageRuntime& runtime, const Json& arguments) {
  MORVA_TRY_ASSIGN(const std::string node_id, required_tool_arg(arguments, "nodeId"));
  MORVA_TRY(require_layout_flush(runtime));
  MORVA_TRY_ASSIGN(const web::NodeId id, parse_agent_node_id(node_id));
  if (!runtime.documents) return no_live_document();
  const auto document = runtime.documents->document.borrow();
  const auto states = runtime.documents->form_controls.borrow();
  if (!document->contains(id) || document->node(id) == nullptr) {
    return base::fail("node " + node_id + " is not a live node");
  }
  // snapshot_includes_node is not consulted, so a node the snapshot skips can still be read by its
  // id.
  return snapshot_node_json(*runtime.layout_read_cell()->borrow(), *document, *states, id, std::nullopt, true);
}

}  // namespace morva::scene
