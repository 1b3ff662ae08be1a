// The node queries through which layout reads what it lays out. The size pass never touches the document
// itself: it asks a `LayoutHost` for a node's style, the children to visit, its text, its form-control
// attributes and its intrinsic size. Every query takes a node id and never fails: an id without a node gets a
// fixed default answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/dom/element_data.h"
#include "morva-web/dom/element_kind.h"
#include "morva-web/dom/node_slots.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {

// Layout recurses once per tree level; below this depth from the document root a node lays out no children,
// so pathological nesting cannot overflow the stack.
inline constexpr std::uint32_t kMaxLayoutDepth = 512;

// HTML's limits on table cell spans: a larger "colspan" or "rowspan" is read as the limit.
inline constexpr std::uint32_t kMaxColspan = 1000;
inline constexpr std::uint32_t kMaxRowspan = 65534;

// The one computed style answered for ids without a node: `ComputedStyle::default_value()`, built once per
// process on first use.
[[nodiscard]] const css::ComputedStyle& default_computed_style();

class LayoutHost {
 public:
  virtual ~LayoutHost() = default;

  // The node layout starts from.
  [[nodiscard]] virtual NodeId root_node_id() const = 0;
  // Asked more than anything else: a reference, never a copy. Absent id: the default style.
  [[nodiscard]] virtual const css::ComputedStyle& computed_style(NodeId id) const = 0;
  // The children layout visits, in document order. Absent id: none.
  [[nodiscard]] virtual std::span<const NodeId> layout_children(NodeId id) const = 0;
  // A text or comment node, or an element by its tag (and an input by its control kind). Absent: a div.
  [[nodiscard]] virtual ElementKind element_kind(NodeId id) const = 0;
  // A text node's text, or a button input's value.
  [[nodiscard]] virtual std::optional<std::string_view> node_text(NodeId id) const = 0;
  // Whether the node's scroll bars take room; true for an absent id.
  [[nodiscard]] virtual bool uses_native_scrollbars(NodeId id) const = 0;
  // The text a control shows when it carries one, else `node_text`.
  [[nodiscard]] virtual std::optional<std::string_view> displayed_text(NodeId id) const = 0;
  // Table spans, at least 1 and at most HTML's limits.
  [[nodiscard]] virtual std::uint32_t colspan(NodeId id) const = 0;
  [[nodiscard]] virtual std::uint32_t rowspan(NodeId id) const = 0;
  // None at the root of a subtree host and outside the host's tree.
  [[nodiscard]] virtual std::optional<NodeId> parent_of(NodeId id) const = 0;
  // The form-control attributes "size", "rows" and "cols".
  [[nodiscard]] virtual std::optional<std::uint32_t> size(NodeId id) const = 0;
  [[nodiscard]] virtual std::optional<std::uint32_t> rows(NodeId id) const = 0;
  [[nodiscard]] virtual std::optional<std::uint32_t> cols(NodeId id) const = 0;
  // The labels of the options below a node, in document order.
  [[nodiscard]] virtual std::vector<std::string> option_labels(NodeId id) const = 0;
  [[nodiscard]] virtual std::optional<IntrinsicSize> intrinsic_size(NodeId id) const = 0;
};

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
  [[nodiscard]] const ViewNode* find(NodeId id) const;
  [[nodiscard]] const NodeLink* link(NodeId id) const;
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

// Lays out with adjusted copies of some nodes' styles without touching the document: `computed_style` is
// answered from its own map first, every other query by the inner host, which it does not own.
class StyleOverlayHost final : public LayoutHost {
 public:
  explicit StyleOverlayHost(const LayoutHost& inner) : inner_(&inner) {}

  // Replaces the style answered for `id`.
  void set_style(NodeId id, css::ComputedStyle style) {
    styles_.insert_or_assign(id, std::make_shared<const css::ComputedStyle>(std::move(style)));
  }
  // One adjusted style answered for many nodes, kept once.
  void set_style(NodeId id, std::shared_ptr<const css::ComputedStyle> style) {
    styles_.insert_or_assign(id, std::move(style));
  }
  [[nodiscard]] bool empty() const { return styles_.empty(); }
  [[nodiscard]] const LayoutHost& inner() const { return *inner_; }

  [[nodiscard]] NodeId root_node_id() const override { return inner_->root_node_id(); }
  [[nodiscard]] const css::ComputedStyle& computed_style(NodeId id) const override;
  [[nodiscard]] std::span<const NodeId> layout_children(NodeId id) const override {
    return inner_->layout_children(id);
  }
  [[nodiscard]] ElementKind element_kind(NodeId id) const override { return inner_->element_kind(id); }
  [[nodiscard]] std::optional<std::string_view> node_text(NodeId id) const override { return inner_->node_text(id); }
  [[nodiscard]] bool uses_native_scrollbars(NodeId id) const override { return inner_->uses_native_scrollbars(id); }
  [[nodiscard]] std::optional<std::string_view> displayed_text(NodeId id) const override {
    return inner_->displayed_text(id);
  }
  [[nodiscard]] std::uint32_t colspan(NodeId id) const override { return inner_->colspan(id); }
  [[nodiscard]] std::uint32_t rowspan(NodeId id) const override { return inner_->rowspan(id); }
  [[nodiscard]] std::optional<NodeId> parent_of(NodeId id) const override { return inner_->parent_of(id); }
  [[nodiscard]] std::optional<std::uint32_t> size(NodeId id) const override { return inner_->size(id); }
  [[nodiscard]] std::optional<std::uint32_t> rows(NodeId id) const override { return inner_->rows(id); }
  [[nodiscard]] std::optional<std::uint32_t> cols(NodeId id) const override { return inner_->cols(id); }
  [[nodiscard]] std::vector<std::string> option_labels(NodeId id) const override {
    return inner_->option_labels(id);
  }
  [[nodiscard]] std::optional<IntrinsicSize> intrinsic_size(NodeId id) const override {
    return inner_->intrinsic_size(id);
  }

 private:
  const LayoutHost* inner_;
  std::unordered_map<NodeId, std::shared_ptr<const css::ComputedStyle>> styles_;
};

}  // namespace morva::web
