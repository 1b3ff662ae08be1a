// The node queries through which layout reads what it lays out. The size pass and the formatting contexts
// never touch the document itself: they ask a `LayoutHost` for a node's style, the children to visit, its
// text, its form-control attributes and its intrinsic size. Every query takes a node id and never fails: an id
// without a node gets a fixed default answer. The host over a live document is `ViewDocumentLayoutHost`
// (document_layout_host.h).
#pragma once

#include <cstdint>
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
#include "morva-web/dom/node_id.h"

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
  // Table spans, at least 1 and at most HTML's limits; a col or colgroup's colspan is its "span".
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
