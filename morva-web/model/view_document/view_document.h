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

  // Creates the live nodes for a parsed node and its whole subtree, with new ids in document order, and
  // returns the id made for `parsed` itself; nothing for node kinds the document does not represent. The
  // nodes are parentless at the top; the caller links the returned id. Form controls are seeded into
  // `form_controls`, and script and sheet bodies come from `fetched` (script srcs also resolved against each
  // of `script_bases`).
  std::optional<NodeId> insert_parsed_node(ParsedNode parsed, FormControlStates& form_controls,
                                           const FetchedTexts& fetched, std::span<const base::Url> script_bases = {});

 private:
  // How many live elements carry each id value (duplicates included).
  std::unordered_map<std::string, std::uint32_t> id_holders_;
};

}  // namespace morva::web
