// A document nested far deeper than layout recurses: built through the document API, it is laid out whole and
// a subtree of it again without overflowing the stack; boxes below layout's depth limit get no layout.
#include <gtest/gtest.h>

#include "morva-web/elements/layout_host.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/layout/step4_compute_position/position_pass.h"
#include "morva-web/model/view_document/view_document.h"
#include "morva-web/runtime/relayout_subtree/relayout_subtree.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

constexpr NodeId kDepth = 100'000;

TEST(DeepLayoutTest, AHundredThousandLevelDocumentLaysOutWithoutACrash) {
  ViewDocument document;
  document.root = document.allocate_node_id();
  document.emplace_node(document.root, NodeKind::element(), ElementTag(TagKind::Div));
  // A chain div > div > ... > text, inserted from the bottom up so that no record is listed before it exists.
  const NodeId top = document.next_node_id;
  document.next_node_id += kDepth + 1;
  document.insert_detached(DetachedViewNode{.node_id = top + kDepth, .kind = NodeKind::text_node("end")});
  for (NodeId level = kDepth; level-- > 0;) {
    document.insert_detached(DetachedViewNode{.node_id = top + level,
                                              .kind = NodeKind::element(),
                                              .tag = ElementTag(TagKind::Div),
                                              .children = {top + level + 1}});
  }
  document.attach_child(document.root, top);
  for (auto& [id, node] : document.nodes) {
    if (node.kind.is_element()) node.computed_style.make_mut().display = css::Display::Block;
  }

  const testing::FixedAdvanceTextMeasurer measurer;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  const SizePassOutput sizes = compute_sizes(host, 800.0f, 600.0f, measurer);
  compute_positions(document, sizes);
  EXPECT_GT(document.nodes.at(top).width, 0.0f);
  EXPECT_FALSE(document.nodes.at(top + kDepth - 1).layout_fragment.has_value());

  const SubtreeRelayoutOutcome near_top = relayout_subtree(document, top, 800.0f, 600.0f, measurer);
  EXPECT_FALSE(near_top.needs_full_layout);
  EXPECT_TRUE(near_top.changed_nodes.empty());
  // Deep below the limit a node never had a box: the relayout falls back without touching anything.
  EXPECT_TRUE(relayout_subtree(document, top + kDepth / 2, 800.0f, 600.0f, measurer).needs_full_layout);
}

}  // namespace
}  // namespace morva::web
