/*
 * Turns a click into an intent using positions in the view's node list. The index maps ids to
 * positions and children to parents, and the scene keeps it between lookups. A click looks up its
 * own node first, climbs the parent links when that node has no action, then tries the link's href
 * and at last the control intents. Found nodes are pointers into the caller's list and parent ids
 * are views into the index, so both must outlive their use.
 */
#include "morva-scene/views/action_lookup.h"

#include <nlohmann/json.hpp>

#include <variant>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-ir/data_document.h"
#include "morva-scene/views/view_state.h"

namespace morva::scene {

using base::write_stderr_line;

ViewNodeIndex::ViewNodeIndex(const std::vector<ir::IrViewNode>& nodes) : node_count_(nodes.size()) {
  first_.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    first_.try_emplace(nodes[i].id, i);
    // Children of a later node with a repeated id are still recorded under that id, and find then
    // resolves the id to the first node. A climb from such a child therefore lands on the first
    // node.
    for (const std::string& child : nodes[i].children) parent_.insert_or_assign(child, nodes[i].id);
  }
}

const ir::IrViewNode* ViewNodeIndex::find(const std::vector<ir::IrViewNode>& nodes, std::string_view id) const {
  const auto found = first_.find(id);
  // The position test covers a list that is now shorter than the indexed one. It cannot notice a
  // list of the same length in another order.
  if (found == first_.end() || found->second >= nodes.size()) return nullptr;
  return &nodes[found->second];
}

std::optional<std::string_view> ViewNodeIndex::parent(std::string_view id) const {
  const auto found = parent_.find(id);
  if (found == parent_.end()) return std::nullopt;
  return std::string_view(found->second);
}

const ViewNodeIndex& view_node_index(ViewSceneState& scene, const std::vector<ir::IrViewNode>& nodes) {
  // An edit that keeps the number of nodes must move view_revision, since the length test misses
  // it. A rebuild replaces the shared index, so references and parent views taken from the old one
  // must not be kept across this call.
  if (!scene.node_index || scene.node_index_revision != scene.view_revision ||
      scene.node_index->node_count() != nodes.size()) {
    scene.node_index = std::make_shared<const ViewNodeIndex>(nodes);
    scene.node_index_revision = scene.view_revision;
  }
  return *scene.node_index;
}

std::optional<std::pair<std::string, const ir::IrViewNode*>> find_action_node(
    const std::vector<ir::IrViewNode>& nodes, const ViewNodeIndex& index, std::string_view id) {
  std::string_view current = id;
  // The limit also ends the climb when parent links form a loop. An id without a node fails the
  // test below but can still have a parent, so the climb goes on from it.
  for (int steps = 0; steps < kActionWalkLimit; ++steps) {
    if (const ir::IrViewNode* node = index.find(nodes, current); node && node->on_click_intent) {
      return std::pair{std::string(current), node};
    }
    const std::optional<std::string_view> parent = index.parent(current);
    if (!parent) return std::nullopt;
    current = *parent;
  }
  return std::nullopt;
}

std::string optional_debug_form(const std::optional<std::string>& text) {
  return text ? "Some(" + base::debug_quoted(*text) + ")" : "None";
}

namespace {

// The click's arguments: "args" of the click data when it is a text, else the "data-onclick-args" prop.
std::optional<std::string> click_args(const ir::IrViewNode& node) {
  if (const auto args = node.on_click_data.find("args"); args != node.on_click_data.end()) {
    if (args->second.get().is_string()) return args->second.get().get<std::string>();
  }
  if (const auto prop = node.server_props.find("data-onclick-args"); prop != node.server_props.end()) {
    return prop->second;
  }
  return std::nullopt;
}

ir::JsonValue click_payload(const ir::IrViewNode& node) {
  base::json::Json object = base::json::Json::object();
  // The whole click data is copied, so a text under "args" appears in the payload as well as in
  // the click's args.
  for (const auto& [key, value] : node.on_click_data) object[key] = value.get();
  return ir::JsonValue(std::move(object));
}

}  // namespace

std::optional<ClickIntent> resolve_click(const std::vector<ir::IrViewNode>& nodes, const ViewNodeIndex& index,
                                         std::string_view clicked, const std::optional<std::string>& link_href,
                                         const std::unordered_map<std::string, std::string>& control_intents) {
  ClickIntent click{.effective_node_id = std::string(clicked)};
  const ir::IrViewNode* node = index.find(nodes, clicked);
  if (!node || !node->on_click_intent) {
    if (auto answer = find_action_node(nodes, index, clicked)) {
      base::progress("node_lookup", "bubbling up from '" + std::string(clicked) + "' to ancestor '" + answer->first +
                        "' with data_onclick=" + optional_debug_form(answer->second->on_click_intent));
      click.effective_node_id = std::move(answer->first);
      node = answer->second;
    }
  }
  base::progress("node_lookup", "effective_node_id='" + click.effective_node_id +
                    "' found=" + (node ? "true" : "false") +
                    " data_onclick=" + optional_debug_form(node ? node->on_click_intent : std::nullopt));

  std::optional<std::string> intent;
  if (node) {
    intent = node->on_click_intent;
    // Without an answering ancestor, node is still the clicked one, so its arguments also go with
    // a link or control intent chosen below.
    click.args = click_args(*node);
    if (intent && !node->on_click_data.empty()) click.payload = click_payload(*node);
  }
  if (!intent && link_href) {
    intent = "navigate";
    base::json::Json payload = base::json::Json::object();
    payload["href"] = *link_href;
    click.payload = ir::JsonValue(std::move(payload));
  }
  if (!intent) {
    const auto control = control_intents.find(std::string(clicked));
    if (control == control_intents.end()) return std::nullopt;
    intent = control->second;
  }
  // An action that is set but empty still counts as found: it stops the climb, skips the link and
  // control fallbacks, and ends here with none.
  if (intent->empty()) return std::nullopt;
  click.intent = std::move(*intent);
  base::progress("click", "intent='" + click.intent + "' args=" + optional_debug_form(click.args) +
                    " payload=" + (click.payload ? base::json::to_text(click.payload->get()) : "null"));
  return click;
}

std::optional<std::string> ir_node_link(const ir::DataDocument& data, const ir::IrViewNode& node) {
  if (node.kind != ir::ViewNodeKind::Link || !node.node_id) return std::nullopt;
  const ir::DataNode* bound = ir::find_data_node(data.nodes, *node.node_id);
  // A missing data node and one of another kind both become null here, so neither gives a link.
  const auto* action = bound ? std::get_if<ir::data_kind::Action>(&bound->kind) : nullptr;
  return action ? action->href : std::nullopt;
}

}  // namespace morva::scene
