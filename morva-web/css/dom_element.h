// The element handle that selector matching uses over the parsed HTML tree: an element of the tree, its own
// interaction state, and the states the cascade recorded for the other elements of the same tree. The
// matcher moves up the tree through `parent_element`; the cascade owns the other element queries.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include "morva-web/css/interaction_state.h"
#include "morva-web/pipeline/parse/parsed_html.h"

namespace morva::web {

// A parsed document with the node ids that building its live document gives each node, so that the tree's
// ids are the live ids. Borrows the parse.
class NumberedParsedTree {
 public:
  explicit NumberedParsedTree(const ParsedHtml& html);

  [[nodiscard]] ParsedNode document() const { return html_->document(); }
  // The id of a represented node (text, comment or element); nothing for the others.
  [[nodiscard]] std::optional<NodeId> id_of(ParsedNode node) const;

 private:
  const ParsedHtml* html_;
  std::unordered_map<const void*, NodeId> ids_;
};

// One element of a numbered parsed tree. The handle does not own the tree.
struct ParsedElementRef {
  const NumberedParsedTree* tree = nullptr;
  ParsedNode node{nullptr};
  NodeId id = 0;
};

// Interaction states by parsed-tree node id, shared read-only by every handle made from one.
using AncestorStates = std::unordered_map<NodeId, InteractionState>;

struct DomElement {
  ParsedElementRef inner;
  InteractionState state;
  std::shared_ptr<const AncestorStates> ancestor_states;

  // The handle of the nearest element above this one, passing over nodes of every other kind; nothing at the
  // top. Its state is the one recorded for it in `ancestor_states` (the default state when there is none),
  // never this handle's own; it shares the same map.
  [[nodiscard]] std::optional<DomElement> parent_element() const;
};

}  // namespace morva::web
