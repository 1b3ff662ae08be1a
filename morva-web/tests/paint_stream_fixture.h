// Test support for the paint stream and hit testing: documents laid out from markup, documents built by hand,
// and readers of a stream's items.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/dom/build.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/paint_stream.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "morva-web/tests/deep_chain.h"

namespace morva::web::testing {

// A laid-out document with its paint records.
struct PaintedDocument {
  ViewDocument document;
  PaintTable paint;
};

// The page built, styled, laid out at the viewport and given its paint records, as the layout tool does it.
inline PaintedDocument lay_out_painted(std::string_view html, float width = 800.0f, float height = 600.0f) {
  PaintedDocument page{build_view_document(html, FetchedTexts{}).document, {}};
  run_style_stage(page.document, width, height);
  const FixedAdvanceTextMeasurer measurer;
  const ViewDocumentLayoutHost host = build_whole_document_host(page.document.nodes, page.document.root);
  const SizePassOutput sizes = compute_sizes(host, width, height, measurer);
  compute_positions(page.document, sizes);
  build_paint_records(page.document, page.paint, &sizes.boxes.boxes);
  return page;
}

// The same document without its paint records, for tests of geometry.
inline ViewDocument lay_out(std::string_view html, float width = 800.0f, float height = 600.0f) {
  return lay_out_painted(html, width, height).document;
}

// A node's computed style for writing, whether the node holds its record shared or by value.
template <class Node>
css::ComputedStyle& style_of(Node& node) {
  if constexpr (requires { node.computed_style.make_mut(); }) {
    return node.computed_style.make_mut();
  } else {
    return node.computed_style;
  }
}

// A live tree built by hand: each node goes under its parent, with a box and a paint order.
struct HandTree {
  ViewNode& add(std::optional<NodeId> parent, Rect box = {}, TagKind tag = TagKind::Div) {
    const NodeId id = document.allocate_node_id();
    ViewNode& node = document.emplace_node(id, NodeKind::element(), ElementTag(tag));
    style_of(node).display = css::Display::Block;
    NodeGeometry& placed = geometry(id);
    placed.x = box.x;
    placed.y = box.y;
    placed.width = box.width;
    placed.height = box.height;
    placed.paint_order = static_cast<std::int32_t>(id);
    if (parent) {
      node.parent = parent;
      document.node(*parent)->children.push_back(id);
    } else {
      document.root = id;
    }
    return *document.node(id);
  }

  // A text node under `parent`.
  ViewNode& add_text(NodeId parent, std::string text) {
    const NodeId id = document.allocate_node_id();
    ViewNode& node = document.emplace_node(id, NodeKind::text_node(std::move(text)), ElementTag());
    node.parent = parent;
    geometry(id).paint_order = static_cast<std::int32_t>(id);
    document.node(parent)->children.push_back(id);
    return *document.node(id);
  }

  // A node's layout geometry, for writing.
  NodeGeometry& geometry(NodeId id) { return mutable_geometry(document, id); }

  ViewDocument document;
  PaintTable paint;
};

// The ids of the stream's items of one kind, in stream order.
template <class Item>
std::vector<NodeId> ids_of(const PaintStream& stream) {
  std::vector<NodeId> ids;
  for (const PaintStreamItem& item : stream.items) {
    if (item_as<Item>(item) != nullptr) ids.push_back(item.node_id);
  }
  return ids;
}

// The kinds of the items of one node, in stream order.
inline std::vector<std::size_t> kinds_of(const PaintStream& stream, NodeId id) {
  std::vector<std::size_t> kinds;
  for (const PaintStreamItem& item : stream.items) {
    if (item.node_id == id) kinds.push_back(item.kind.index());
  }
  return kinds;
}

// The first item of a kind for a node, or null.
template <class Item>
const Item* find_item(const PaintStream& stream, NodeId id) {
  for (const PaintStreamItem& item : stream.items) {
    if (item.node_id == id) {
      if (const Item* found = item_as<Item>(item)) return found;
    }
  }
  return nullptr;
}

}  // namespace morva::web::testing
