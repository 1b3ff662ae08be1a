// A document nested far deeper than the call stack allows recursion, built through the document API, goes
// through styling, layout and painting. Layout stops descending at its depth limit; painting walks every node.
#include <gtest/gtest.h>

#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/paint_stream.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "paint_stream_fixture.h"

namespace morva::web {
namespace {

TEST(DeepPaintTest, AHundredThousandLevelDocumentLaysOutAndPaints) {
  constexpr NodeId kDepth = 100'000;
  ViewDocument document = testing::deep_chain_document(kDepth);

  run_style_stage(document, 800, 600);
  const testing::FixedAdvanceTextMeasurer measurer;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  const SizePassOutput sizes = compute_sizes(host, 800, 600, measurer);
  compute_positions(document, sizes);
  PaintTable paint;
  build_paint_records(document, paint, &sizes.boxes.boxes);
  const PaintStream stream = build_paint_stream(document, paint, {});

  EXPECT_EQ(testing::ids_of<NodeItem>(stream).size(), kDepth + 1);
  const std::vector<NodeId> regions = testing::ids_of<HitTestRegionItem>(stream);
  EXPECT_FALSE(regions.empty());
  EXPECT_LE(regions.size(), kMaxLayoutDepth + 1);  // boxes below the layout limit have no size to hit
}

}  // namespace
}  // namespace morva::web
