// A live document built node by node, for tests that need exact geometry and styles without running the
// style stage and layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/paint_table.h"

namespace morva::web::testing {

class HandBuiltDocument {
 public:
  // An element under `parent` (none makes it the root) with the border box (x, y, width, height).
  NodeId element(std::optional<NodeId> parent, std::string_view tag, float x = 0.0f, float y = 0.0f,
                 float width = 0.0f, float height = 0.0f) {
    const NodeId id = add(parent, NodeKind::element(), ElementTag::from_name(tag));
    NodeGeometry& n = geometry(id);
    n.x = x;
    n.y = y;
    n.width = width;
    n.height = height;
    paint.set_render_kind(id, RenderKind::Box);
    return id;
  }
  NodeId text(NodeId parent, std::string text) {
    return add(parent, NodeKind::text_node(std::move(text)), ElementTag(TagKind::Unknown));
  }
  NodeId comment(NodeId parent, std::string text) {
    return add(parent, NodeKind::comment(std::move(text)), ElementTag(TagKind::Unknown));
  }

  ViewNode& node(NodeId id) { return document.nodes.at(id); }
  // The node's layout geometry, for writing.
  NodeGeometry& geometry(NodeId id) { return mutable_geometry(document, id); }
  // The node's computed style, for reading.
  const css::ComputedStyle& own_style(NodeId id) {
    const css::ComputedStyle& style = node(id).computed_style;
    return style;
  }
  // Room for `count` nodes, so that a large tree is not moved while it grows.
  void reserve(std::size_t count) { document.nodes.reserve(count); }
  // The node's computed style, for writing, whether the node holds its record shared or by value.
  css::ComputedStyle& style(NodeId id) { return writable(node(id)); }

  ViewDocument document;
  // The paint records of the document's nodes.
  PaintTable paint;

 private:
  template <class Node>
  static css::ComputedStyle& writable(Node& n) {
    if constexpr (requires { n.computed_style.make_mut(); }) {
      return n.computed_style.make_mut();
    } else {
      return n.computed_style;
    }
  }

  NodeId add(std::optional<NodeId> parent, NodeKind kind, ElementTag tag) {
    const NodeId id = document.allocate_node_id();
    ViewNode& n = document.emplace_node(id, std::move(kind), std::move(tag));
    geometry(id).paint_order = static_cast<std::int32_t>(id);
    if (parent) {
      n.parent = *parent;
      node(*parent).children.push_back(id);
    } else {
      document.root = id;
    }
    return id;
  }
};

}  // namespace morva::web::testing
