// A document nested far deeper than layout recurses: built through the document API, it is laid out whole and
// a subtree of it again without overflowing the stack; boxes below layout's depth limit get no layout.
#include <gtest/gtest.h>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/runtime/relayout/relayout_subtree.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "morva-web/tests/deep_chain.h"

namespace morva::web {
namespace {

constexpr NodeId kDepth = 100'000;

TEST(DeepLayoutTest, AHundredThousandLevelDocumentLaysOutWithoutACrash) {
  // A chain of div elements ending in a text node.
  ViewDocument document = testing::deep_chain_document(kDepth, ElementTag(TagKind::Div), ElementTag(TagKind::Div), "end");
  const NodeId top = document.nodes.at(document.root).children.front();
  for (auto& [id, node] : document.nodes) {
    if (node.kind.is_element()) node.computed_style.make_mut().display = css::Display::Block;
  }

  const testing::FixedAdvanceTextMeasurer measurer;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  const SizePassOutput sizes = compute_sizes(host, 800.0f, 600.0f, measurer);
  compute_positions(document, sizes);
  PaintTable paint;
  build_paint_records(document, paint, &sizes.boxes.boxes);
  EXPECT_GT(geometry(document, top).width, 0.0f);
  EXPECT_FALSE(geometry(document, top + kDepth - 1).layout_fragment.has_value());

  const SubtreeRelayoutOutcome near_top = relayout_subtree(document, paint, top, 800.0f, 600.0f, measurer);
  EXPECT_FALSE(near_top.needs_full_layout);
  EXPECT_TRUE(near_top.changed_nodes.empty());
  // Deep below the limit a node never had a box: the relayout falls back without touching anything.
  EXPECT_TRUE(relayout_subtree(document, paint, top + kDepth / 2, 800.0f, 600.0f, measurer).needs_full_layout);
}

}  // namespace
}  // namespace morva::web
