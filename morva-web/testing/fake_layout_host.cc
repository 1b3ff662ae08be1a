/*
 * Keeps a hand-built node tree in a map and answers layout's questions straight from it. Each way
 * of adding a node ends in the first `add`, which links parent and child both ways. Queries about
 * an id that was never added give neutral defaults instead of failing.
 */
#include "morva-web/testing/fake_layout_host.h"

#include <utility>

namespace morva::web::testing {

NodeId FakeLayoutHost::add(std::optional<NodeId> parent, css::ComputedStyle style, ElementKind kind) {
  // Ids are handed out as 0, 1, 2 and so on, which holds because nodes are never erased. The first
  // one therefore matches the fixed root id 0.
  const auto id = static_cast<NodeId>(nodes_.size());
  Node node;
  node.style = std::move(style);
  node.kind = kind;
  node.parent = parent;
  nodes_.emplace(id, std::move(node));
  // The parent must already have been added: `at` throws for an unknown id.
  if (parent) nodes_.at(*parent).children.push_back(id);
  return id;
}

NodeId FakeLayoutHost::add(std::optional<NodeId> parent, css::ComputedStyle style, std::string_view name) {
  ElementKind kind = ElementKind::element(ElementTag::from_name(name).kind());
  if (name == "#text") kind = ElementKind::text();
  if (name == "#comment") kind = ElementKind::comment();
  return add(parent, std::move(style), kind);
}

NodeId FakeLayoutHost::add_text(NodeId parent, std::string text) {
  // The text is stored after the node exists. A node added by the name "#text" has no text until a
  // test sets it through `node`.
  const NodeId id = add(parent, css::ComputedStyle{}, ElementKind::text());
  nodes_.at(id).text = std::move(text);
  return id;
}

const css::ComputedStyle& FakeLayoutHost::computed_style(NodeId id) const {
  const auto it = nodes_.find(id);
  return it != nodes_.end() ? it->second.style : default_computed_style();
}

std::span<const NodeId> FakeLayoutHost::layout_children(NodeId id) const {
  const auto it = nodes_.find(id);
  // The span views the node's own vector, so adding another child to that node can invalidate it.
  return it != nodes_.end() ? std::span<const NodeId>(it->second.children) : std::span<const NodeId>();
}

ElementKind FakeLayoutHost::element_kind(NodeId id) const {
  const auto it = nodes_.find(id);
  return it != nodes_.end() ? it->second.kind : ElementKind{};
}

std::optional<std::string_view> FakeLayoutHost::node_text(NodeId id) const {
  const auto it = nodes_.find(id);
  // An empty string still counts as text and gives an empty view; nothing is returned just for
  // nodes whose text was not set.
  if (it == nodes_.end() || !it->second.text) return std::nullopt;
  return std::string_view(*it->second.text);
}

std::uint32_t FakeLayoutHost::colspan(NodeId id) const {
  const auto it = nodes_.find(id);
  return it != nodes_.end() ? it->second.colspan : 1;
}

std::uint32_t FakeLayoutHost::rowspan(NodeId id) const {
  const auto it = nodes_.find(id);
  return it != nodes_.end() ? it->second.rowspan : 1;
}

std::optional<NodeId> FakeLayoutHost::parent_of(NodeId id) const {
  const auto it = nodes_.find(id);
  return it != nodes_.end() ? it->second.parent : std::nullopt;
}

std::vector<std::string> FakeLayoutHost::option_labels(NodeId id) const {
  const auto it = nodes_.find(id);
  return it != nodes_.end() ? it->second.option_labels : std::vector<std::string>{};
}

std::optional<IntrinsicSize> FakeLayoutHost::intrinsic_size(NodeId id) const {
  const auto it = nodes_.find(id);
  return it != nodes_.end() ? it->second.intrinsic : std::nullopt;
}

css::ComputedStyle block_style(css::Display display) {
  css::ComputedStyle style;
  style.display = display;
  return style;
}

}  // namespace morva::web::testing
