// A layout host built by hand for tests: nodes with a style, a kind, children and optional text, so layout can
// be tested before any cascade has styled a document.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-web/layout/layout_host.h"

namespace morva::web::testing {

class FakeLayoutHost final : public LayoutHost {
 public:
  struct Node {
    css::ComputedStyle style;
    ElementKind kind;
    std::vector<NodeId> children;
    std::optional<NodeId> parent;
    std::optional<std::string> text;
    std::optional<IntrinsicSize> intrinsic;
    std::vector<std::string> option_labels;
    std::uint32_t colspan = 1;
    std::uint32_t rowspan = 1;
  };

  // Adds a node under `parent` (the first node added is the root) and returns its id.
  NodeId add(std::optional<NodeId> parent, css::ComputedStyle style, ElementKind kind);
  // The same with the kind named as a document names it: "#text", "#comment" or a tag name (an "input" is a
  // text input).
  NodeId add(std::optional<NodeId> parent, css::ComputedStyle style, std::string_view name = "div");
  NodeId add_text(NodeId parent, std::string text);
  [[nodiscard]] Node& node(NodeId id) { return nodes_.at(id); }

  [[nodiscard]] NodeId root_node_id() const override { return 0; }
  [[nodiscard]] const css::ComputedStyle& computed_style(NodeId id) const override;
  [[nodiscard]] std::span<const NodeId> layout_children(NodeId id) const override;
  [[nodiscard]] ElementKind element_kind(NodeId id) const override;
  [[nodiscard]] std::optional<std::string_view> node_text(NodeId id) const override;
  [[nodiscard]] bool uses_native_scrollbars(NodeId) const override { return true; }
  [[nodiscard]] std::optional<std::string_view> displayed_text(NodeId id) const override { return node_text(id); }
  [[nodiscard]] std::uint32_t colspan(NodeId id) const override;
  [[nodiscard]] std::uint32_t rowspan(NodeId id) const override;
  [[nodiscard]] std::optional<NodeId> parent_of(NodeId id) const override;
  [[nodiscard]] std::optional<std::uint32_t> size(NodeId) const override { return std::nullopt; }
  [[nodiscard]] std::optional<std::uint32_t> rows(NodeId) const override { return std::nullopt; }
  [[nodiscard]] std::optional<std::uint32_t> cols(NodeId) const override { return std::nullopt; }
  [[nodiscard]] std::vector<std::string> option_labels(NodeId id) const override;
  [[nodiscard]] std::optional<IntrinsicSize> intrinsic_size(NodeId id) const override;

 private:
  std::unordered_map<NodeId, Node> nodes_;
};

// A block-level style with the given display.
[[nodiscard]] css::ComputedStyle block_style(css::Display display = css::Display::Block);

}  // namespace morva::web::testing
