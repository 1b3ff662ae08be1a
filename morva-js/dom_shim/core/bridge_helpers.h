// The DOM bridge's core: native tables and frame, node registry, helpers, page DOM and layout-read state.
// What the DOM natives, the page runtime's tick and the input code share about node ids as scripts send them:
// reading an id, the render targets a write makes dirty (with ids the data layer binds to view nodes), and the
// parent and ancestors of an id, live or detached.
//
// Ids cross the bridge as decimal text; a text that is not an unsigned 32-bit decimal number (an optional "+",
// digits only) is "non-numeric". Non-numeric ids never raise: they give empty results, with a trace line on the
// levelled log.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morva::web {
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

using NodeId = std::uint32_t;

// The node id in a text; nothing for a non-numeric text.
[[nodiscard]] std::optional<NodeId> parse_node_id(std::string_view text);

// The view bridge's bookkeeping, owned by the DOM natives: the node ids to re-render, and each view node id text
// bound to a data-layer id text.
struct ViewBridgeState {
  std::set<NodeId> dirty_ids;
  std::map<std::string, std::string, std::less<>> data_layer_ids;
};

// The node itself when the document holds it (live or detached); else the view nodes bound to the text as a
// data-layer id; else the id itself when it is numeric; else nothing.
[[nodiscard]] std::vector<NodeId> dirty_targets_for_node_id(const ViewBridgeState& bridge,
                                                            const web::ViewDocument& document, std::string_view id);
// Adds a numeric id to the dirty ids; a non-numeric one is dropped with a trace line naming `label`.
void mark_dirty_id(ViewBridgeState& bridge, std::string_view id, std::string_view label);

// The live parent, else the detached node that lists the id; nothing for a non-numeric id.
[[nodiscard]] std::optional<NodeId> parent_of_any(const web::ViewDocument& document, std::string_view id);
// The live ancestors of a live node, nearest first, as texts; empty for others.
[[nodiscard]] std::vector<std::string> ancestors_for_string_id(const web::ViewDocument& document, std::string_view id);

// A walk up the live tree from a start node: yields the start, then each live parent, ending after the root.
class AncestorIds {
 public:
  AncestorIds(const web::ViewDocument& document, std::optional<NodeId> start) : document_(&document), current_(start) {}
  [[nodiscard]] std::optional<NodeId> next();

 private:
  const web::ViewDocument* document_;
  std::optional<NodeId> current_;
};

}  // namespace morva::js
