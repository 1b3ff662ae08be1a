// Which node of a shown view answers a click (the clicked node or its nearest ancestor with a click action), and
// the click turned into an intent with its arguments and payload, with the lookup and click lines on standard
// error. The lookups go through an index of the view's nodes that is kept until the view's nodes change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-ir/json_value.h"
#include "morva-ir/view_node.h"

namespace morva::ir {
struct DataDocument;
}

namespace morva::scene {

struct ViewSceneState;

// The first position of every id in a node list, and each listed child's parent: a child id listed by several
// nodes keeps the last of them in document order.
class ViewNodeIndex {
 public:
  explicit ViewNodeIndex(const std::vector<ir::IrViewNode>& nodes);
  // The first node whose id is `id`, or null; `nodes` is the list the index was built over.
  [[nodiscard]] const ir::IrViewNode* find(const std::vector<ir::IrViewNode>& nodes, std::string_view id) const;
  [[nodiscard]] std::optional<std::string_view> parent(std::string_view id) const;
  [[nodiscard]] std::size_t node_count() const { return node_count_; }

 private:
  // Looked up by a view of the id, so that a hover's walk up the parents makes no strings.
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  std::unordered_map<std::string, std::size_t, IdHash, std::equal_to<>> first_;
  std::unordered_map<std::string, std::string, IdHash, std::equal_to<>> parent_;
  std::size_t node_count_ = 0;
};

// The shown view's index over `nodes`, made again only when the scene's view revision moved on (or the list's
// length changed behind its back), so that a pointer move over the view does not rebuild it.
[[nodiscard]] const ViewNodeIndex& view_node_index(ViewSceneState& scene, const std::vector<ir::IrViewNode>& nodes);

// How many nodes a click climbs at most, the clicked one included.
inline constexpr int kActionWalkLimit = 50;

// The node answering a click on `id`: the first node on the way up from `id` (through the parent index) whose
// click action is set, within `kActionWalkLimit` nodes; the id need not name a node. None without one.
[[nodiscard]] std::optional<std::pair<std::string, const ir::IrViewNode*>> find_action_node(
    const std::vector<ir::IrViewNode>& nodes, const ViewNodeIndex& index, std::string_view id);

// A click resolved: the node that answered it, its command, arguments and payload (an object).
struct ClickIntent {
  std::string effective_node_id;
  std::string intent;
  std::optional<std::string> args;
  std::optional<ir::JsonValue> payload;
};

// The click on `clicked` (with the href of the link hit, when the node is a bound link) turned into an intent:
// the answering node's action and data, else a navigation to the link, else the built-in control's intent
// registered for the clicked id. Writes the "[node_lookup]" lines and, for a non-empty intent, the "[click]" line;
// none when the click ends without an intent.
[[nodiscard]] std::optional<ClickIntent> resolve_click(
    const std::vector<ir::IrViewNode>& nodes, const ViewNodeIndex& index, std::string_view clicked,
    const std::optional<std::string>& link_href,
    const std::unordered_map<std::string, std::string>& control_intents);

// The href a click on `node` follows: a link bound by its `node_id` to an action data node that has one.
[[nodiscard]] std::optional<std::string> ir_node_link(const ir::DataDocument& data, const ir::IrViewNode& node);

// An optional text as diagnostics print it: None, or Some("…") with the text quoted and escaped.
[[nodiscard]] std::string optional_debug_form(const std::optional<std::string>& text);

}  // namespace morva::scene
