// The layout host over a live document: answers layout's node queries from the document's node map.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/dom/node_slots.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/layout_host.h"

namespace morva::web {

// The text a form control showed when it was last painted, which can be a value the user edited; none when
// the control showed none. Painting keeps these records; layout only reads them.
using ShownTextSource = std::function<std::optional<std::string_view>(NodeId)>;

// Answers from the node map of a live document, over the whole document or over one subtree. It borrows the
// node map for its whole life: it is built for one layout pass and dropped after it.
class ViewDocumentLayoutHost final : public LayoutHost {
 public:
  // Where `displayed_text` looks first; without one it answers `node_text`.
  void set_shown_texts(ShownTextSource shown) { shown_ = std::move(shown); }

  [[nodiscard]] NodeId root_node_id() const override { return root_; }
  [[nodiscard]] const css::ComputedStyle& computed_style(NodeId id) const override;
  [[nodiscard]] std::span<const NodeId> layout_children(NodeId id) const override;
  [[nodiscard]] ElementKind element_kind(NodeId id) const override;
  [[nodiscard]] std::optional<std::string_view> node_text(NodeId id) const override;
  [[nodiscard]] bool uses_native_scrollbars(NodeId id) const override;
  [[nodiscard]] std::optional<std::string_view> displayed_text(NodeId id) const override;
  [[nodiscard]] std::uint32_t colspan(NodeId id) const override;
  [[nodiscard]] std::uint32_t rowspan(NodeId id) const override;
  [[nodiscard]] std::optional<NodeId> parent_of(NodeId id) const override;
  [[nodiscard]] std::optional<std::uint32_t> size(NodeId id) const override;
  [[nodiscard]] std::optional<std::uint32_t> rows(NodeId id) const override;
  [[nodiscard]] std::optional<std::uint32_t> cols(NodeId id) const override;
  [[nodiscard]] std::vector<std::string> option_labels(NodeId id) const override;
  [[nodiscard]] std::optional<IntrinsicSize> intrinsic_size(NodeId id) const override;

  [[nodiscard]] const std::optional<NodeId>& subtree_root() const { return subtree_root_; }

 private:
  friend ViewDocumentLayoutHost build_whole_document_host(const NodeMap& nodes, NodeId root);
  friend ViewDocumentLayoutHost build_subtree_host(const NodeMap& nodes, NodeId subtree_root);

  // Each node's parent and depth from the document root, by slot.
  struct NodeLink {
    NodeId parent = kNoNode;
    std::uint32_t depth = 0;
    const ViewNode* node = nullptr;  // found once, so queries do not hash the id again
    // The node's style record, read without touching the node: layout asks for styles more than anything
    // else. Records are shared and immutable, and the record a node holds stays alive while the host does;
    // the only style a pass changes meanwhile is how text paints its background, which layout never reads.
    const css::ComputedStyle* style = nullptr;

    void set_node(const ViewNode& found) {
      node = &found;
      style = &found.computed_style.get();
    }
  };
  static constexpr NodeId kNoNode = 0xFFFF'FFFFu;  // never handed out as a node id

  ViewDocumentLayoutHost(const NodeMap& nodes, NodeId root, std::optional<NodeId> subtree_root);
  // Layout asks for nodes, styles and parents more than anything else: the slot lookups are inline.
  [[nodiscard]] const ViewNode* find(NodeId id) const {
    if (const NodeLink* own = link(id); own != nullptr && own->node != nullptr) return own->node;
    return find_in_map(id);
  }
  [[nodiscard]] const ViewNode* find_in_map(NodeId id) const;
  [[nodiscard]] const NodeLink* link(NodeId id) const {
    const std::optional<std::size_t> slot = slots_.slot(id);
    return slot ? &links_[*slot] : nullptr;
  }
  [[nodiscard]] NodeLink* mutable_link(NodeId id);
  // Gives every node below `start` its depth, `start` being at `start_depth`.
  void assign_depths(NodeId start, std::uint32_t start_depth);

  std::optional<NodeId> subtree_root_;
  const NodeMap* nodes_;
  std::vector<NodeLink> links_;  // by slot
  NodeSlots slots_;
  NodeId root_;
  ShownTextSource shown_;
};

// A host over the whole document: each child listed by any node of the map has that node as its parent.
[[nodiscard]] ViewDocumentLayoutHost build_whole_document_host(const NodeMap& nodes, NodeId root);
// A host over the subtree of `subtree_root`: only the nodes below it have parents.
[[nodiscard]] ViewDocumentLayoutHost build_subtree_host(const NodeMap& nodes, NodeId subtree_root);

}  // namespace morva::web
