// The live document of one web page: its live nodes keyed by node id, the detached arena of nodes that
// scripts created or removed, the index of element ids and a few document-wide records. It lives on the UI
// thread and is shared there through a `base::SharedCell`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-base/url.h"
#include "morva-ir/keyframes.h"
#include "morva-web/model/view_document/view_node.h"

namespace morva::web {

class FormControlStates;
class FetchedTexts;
class ParsedNode;

using NodeMap = std::unordered_map<NodeId, ViewNode>;

// The last viewport given to the document, in CSS pixels.
struct ViewportWindow {
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
  float width = 0.0f;
  std::optional<float> height;

  friend bool operator==(const ViewportWindow&, const ViewportWindow&) = default;
};

// A subtree of the live tree for incremental relayout: its root, the document's nodes, and each reached
// descendant's parent.
struct SubtreeView {
  NodeId root;
  const NodeMap& nodes;
  std::unordered_map<NodeId, NodeId> parents;
};

// Takes the next node id from a document's counter. The largest 32-bit value is never handed out: reaching it
// stops the program.
[[nodiscard]] NodeId take_node_id(NodeId& next_node_id);

class ViewDocument {
 public:
  // The parent chain of a live node, nearest first.
  class Ancestors {
   public:
    class iterator {
     public:
      using value_type = NodeId;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      iterator(const ViewDocument* document, std::optional<NodeId> current) : document_(document), current_(current) {}
      NodeId operator*() const { return *current_; }
      iterator& operator++() {
        current_ = document_->parent(*current_);
        return *this;
      }
      void operator++(int) { ++*this; }
      friend bool operator==(const iterator& a, const iterator& b) { return a.current_ == b.current_; }

     private:
      const ViewDocument* document_ = nullptr;
      std::optional<NodeId> current_;
    };
    [[nodiscard]] iterator begin() const { return iterator(document_, start_); }
    [[nodiscard]] iterator end() const { return iterator(document_, std::nullopt); }

   private:
    friend class ViewDocument;
    Ancestors(const ViewDocument* document, std::optional<NodeId> start) : document_(document), start_(start) {}
    const ViewDocument* document_;
    std::optional<NodeId> start_;
  };

  ViewDocument() = default;

  // The live nodes: the tree under `root`, and live nodes made outside it.
  NodeMap nodes;
  NodeId root = 0;
  std::unordered_map<NodeId, DetachedViewNode> detached;
  NodeId next_node_id = 0;
  // An element id value to the element that most recently received it while becoming live or through an
  // attribute write. Change it through `index_element_id` and `unindex_element_id`.
  std::unordered_map<std::string, NodeId> id_index;
  std::vector<NodeId> adopted_stylesheets;
  ir::KeyframeAnimationMap animations;
  // The used top, right, bottom and left offsets of each positioned, laid-out live node.
  std::unordered_map<NodeId, std::array<float, 4>> resolved_offsets;
  std::optional<NodeId> synthetic_head;
  std::optional<ViewportWindow> viewport_window;

  // The id for a new node.
  [[nodiscard]] NodeId allocate_node_id() { return take_node_id(next_node_id); }

  [[nodiscard]] ViewNode* node(NodeId id);
  [[nodiscard]] const ViewNode* node(NodeId id) const;
  [[nodiscard]] bool contains(NodeId id) const { return nodes.contains(id); }
  [[nodiscard]] bool is_detached(NodeId id) const { return detached.contains(id); }
  [[nodiscard]] const DetachedViewNode* detached_node(NodeId id) const;
  [[nodiscard]] DetachedViewNode* detached_node(NodeId id);

  // The parent of a live node; nothing for the root, for nodes not placed, for detached and unknown ids.
  [[nodiscard]] std::optional<NodeId> parent(NodeId id) const;
  [[nodiscard]] Ancestors ancestors(NodeId id) const { return Ancestors(this, parent(id)); }

  // The concatenated text of the text nodes under `id`, reached through live and detached children alike;
  // comments and their children contribute nothing. Nothing for an id that is neither live nor detached.
  [[nodiscard]] std::optional<std::string> text_content(NodeId id) const;

  [[nodiscard]] SubtreeView subtree_view(NodeId root_id) const;

  // Stores a node under its id; a node already stored there is dropped.
  void insert_node(ViewNode node);
  // The same for a new node (`ViewNode(id, kind, tag)`), made in place; returns it for filling in.
  ViewNode& emplace_node(NodeId id, NodeKind kind, ElementTag tag);

  // Records that element `node` now carries the id `value`: lookups of the value find it.
  void index_element_id(const std::string& value, NodeId node);
  // Records that element `node` no longer carries the id `value`. The entry is touched only when it names
  // `node`: another element that carries the same value keeps its entry, and when the entry did name `node`
  // and another live element still carries the value, the entry passes to the first of them in tree order.
  void unindex_element_id(const std::string& value, NodeId node);

  // ---- The detached arena and tree moves ----
  //
  // The structural operations below that take ids the caller has checked (link, attach, detach) stop the
  // program with a fixed message when a precondition fails; `reparent_child` and `remove_node`, which scripts
  // reach for any pair of nodes, report false and change nothing. Every node is listed by at most one
  // children list: a detached node leaves its detached parent before it enters the live tree.

  // A new detached element (tag from `tag_name` as `ElementTag::from_name` reads it), with no attributes and
  // no children. Returns its id.
  NodeId create_element(std::string_view tag_name);
  // Stores a record in the arena under its `node_id`, replacing a record stored there before. The ids it
  // lists become its detached children, each taken out of any other detached parent; an id listed twice is
  // kept once. Listing the node itself or one of its detached ancestors stops the program.
  void insert_detached(DetachedViewNode record);
  // Appends detached `child` to detached `parent`'s children, taking it out of its old detached parent.
  void link_detached_child(NodeId parent, NodeId child);
  // The same, inserting `child` before the first occurrence of `before_id`.
  void link_detached_child_before(NodeId parent, NodeId child, NodeId before_id);
  // Moves the detached subtree of `child` into the live tree as the last child of live `parent`.
  void attach_child(NodeId parent, NodeId child);
  // The same, before the first occurrence of `before_id` in `parent`'s children.
  void attach_child_before(NodeId parent, NodeId child, NodeId before_id);
  // Moves the live subtree of `child` into the arena; `child` becomes the root of a detached tree.
  void detach_child(NodeId child);
  // An appendChild-style move of `child` (live or detached) to the end of `new_parent`'s children. False,
  // with nothing changed, when the move would put a node under itself or its own descendant, when it would
  // detach the document root, or when either id is unknown.
  bool reparent_child(NodeId new_parent, NodeId child);
  // Makes the detached subtree of `child` live under `parent`: each record leaves the arena and becomes a
  // `ViewNode` with the carried fields. `parent`'s children list is not touched. Child ids that are not in
  // the arena are dropped from the new nodes' children lists.
  void move_detached_subtree_live(NodeId child, NodeId parent);
  // Drops `id` and its detached descendants from the arena; live ids met on the way are left alone.
  void remove_detached_subtree(NodeId id);
  // A detached copy of a node (live or detached): kind, tag and attributes, the "id" attribute left out, no
  // bodies and no element data; with `deep`, copies of its children linked under it in order. Nothing (and
  // no id used) for an unknown id.
  std::optional<NodeId> clone_node(NodeId id, bool deep);
  // Generated content: puts `ids` before (prepend) or after (append) a live parent's children and makes the
  // live ones its children. Nothing happens when the parent is not live.
  void prepend_children(NodeId parent, std::span<const NodeId> ids);
  void append_children(NodeId parent, std::span<const NodeId> ids);
  // A new live, parentless text node for a pseudo-element's generated text, carrying the attribute
  // "data-morva-synthetic-pseudo" = `pseudo_element` and a copy of `style`. Returns its id.
  NodeId create_synthetic_text_node(std::string text, const css::ComputedStyle& style,
                                    std::string_view pseudo_element);

  // The detached node whose children list `id`; nothing for detached roots, live and unknown ids.
  [[nodiscard]] std::optional<NodeId> detached_parent(NodeId id) const;
  // Whether `ancestor` is `id` itself or one of its detached ancestors.
  [[nodiscard]] bool is_detached_ancestor_or_self(NodeId ancestor, NodeId id) const;

  // Creates the live nodes for a parsed node and its whole subtree, with new ids in document order, and
  // returns the id made for `parsed` itself; nothing for node kinds the document does not represent. The
  // nodes are parentless at the top; the caller links the returned id. Form controls are seeded into
  // `form_controls`, and script and sheet bodies come from `fetched` (script srcs also resolved against each
  // of `script_bases`).
  std::optional<NodeId> insert_parsed_node(ParsedNode parsed, FormControlStates& form_controls,
                                           const FetchedTexts& fetched, std::span<const base::Url> script_bases = {});

 private:
  friend bool remove_node(ViewDocument& document, NodeId parent, NodeId child);

  // Lists `child` under detached `parent` in the index, after taking it out of the children of any other
  // detached parent it had.
  void adopt_detached_child(NodeId parent, NodeId child);
  // Takes `child` out of its detached parent's children (every occurrence) and out of the index.
  void unlink_from_detached_parent(NodeId child);
  // The index entries of a record's children, dropped when the record leaves the arena.
  void forget_detached_children(const DetachedViewNode& record);
  void check_detached_link(std::string_view operation, NodeId parent, NodeId child) const;

  // How many live elements carry each id value (duplicates included).
  std::unordered_map<std::string, std::uint32_t> id_holders_;
  // Each node listed in a detached node's children, to that detached node. Kept by every operation that
  // changes a detached children list, so finding a detached parent never scans the arena.
  std::unordered_map<NodeId, NodeId> detached_parents_;
};

// A removeChild-style removal of `child` from `parent` (live or detached). False, with nothing changed, when
// `parent` is unknown or does not list `child`. A live child moves to the arena; a child of a detached parent
// stays in the arena as the root of its own tree.
bool remove_node(ViewDocument& document, NodeId parent, NodeId child);

}  // namespace morva::web
