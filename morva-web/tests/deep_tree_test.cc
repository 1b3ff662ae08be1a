// Scripts can nest elements far deeper than the call stack allows recursion: every subtree walk of the live
// document runs on an explicit stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/dom/dynamic_export.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/inline_svg.h"
#include "morva-web/tests/deep_chain.h"

namespace morva::web {
namespace {

constexpr NodeId kDepth = 100'000;

TEST(DeepTreeTest, AHundredThousandLevelChainIsWalkedWithoutRecursion) {
  // A chain of g elements ending in a text node.
  ViewDocument document =
      testing::deep_chain_document(kDepth, ElementTag(TagKind::Svg), ElementTag::from_name("g"), "end");
  const NodeId top = document.nodes.at(document.root).children.front();
  ASSERT_EQ(document.nodes.size(), kDepth + 2);

  const std::optional<NodeId> copy = document.clone_node(top, true);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(document.detached.size(), kDepth + 1);

  EXPECT_EQ(document.elements_by_tag_name("G").size(), kDepth);

  std::string markup;
  write_svg_markup(document, document.root, markup);
  EXPECT_NE(markup.find("<g><g>end</g></g></g>"), std::string::npos);
  EXPECT_TRUE(markup.ends_with("</g></g></svg>"));
  EXPECT_EQ(markup.size(), std::string(R"(<svg xmlns="http://www.w3.org/2000/svg">)").size() + kDepth * 7 + 3 + 6);
  EXPECT_EQ(document.text_content(*copy), "end");

  std::vector<ir::IrDiffOp> operations;
  document.export_dynamic_subtree(top, DynamicExportContext{}, operations);
  EXPECT_EQ(operations.size(), std::size_t{2} * kDepth + 1);  // every node added, every element's children

  document.detach_child(top);
  EXPECT_EQ(document.nodes.size(), 1u);
  document.remove_detached_subtree(top);
  document.remove_detached_subtree(*copy);
  EXPECT_TRUE(document.detached.empty());
}

}  // namespace
}  // namespace morva::web
