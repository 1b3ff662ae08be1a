#include "morva-web/layout/paint_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "morva-web/layout/node_geometry.h"

namespace morva::web {
namespace {

// A live tree built by hand: each added node goes under `parent`.
struct Tree {
  NodeId add(std::optional<NodeId> parent, css::PositionKind position = css::PositionKind::Static,
             std::optional<std::int32_t> z = std::nullopt) {
    const NodeId id = next++;
    // Copied from one template: building a node's default style afresh costs more than the ordering.
    static const ViewNode kTemplate(0, NodeKind::element(), ElementTag(TagKind::Unknown));
    ViewNode node = kTemplate;
    node.node_id = id;
    node.computed_style.make_mut().position = position;
    node.computed_style.make_mut().z_index = z;
    node.parent = parent;
    nodes.emplace(id, std::move(node));
    if (parent) nodes.at(*parent).children.push_back(id);
    return id;
  }
  // Ids in paint order.
  std::vector<NodeId> painted() const {
    const auto ranks = compute_paint_order(nodes, 0);
    std::vector<NodeId> ids;
    for (const auto& [id, rank] : ranks) ids.push_back(id);
    std::ranges::sort(ids, {}, [&](NodeId id) { return ranks.at(id); });
    return ids;
  }

  NodeMap nodes;
  NodeId next = 0;
};

TEST(PaintOrderTest, PositionedBoxesFollowTheirSiblingsSubtrees) {
  Tree t;
  const NodeId root = t.add(std::nullopt);
  const NodeId positioned = t.add(root, css::PositionKind::Relative);
  const NodeId inner = t.add(positioned);
  const NodeId plain = t.add(root);
  const NodeId plain_child = t.add(plain);
  EXPECT_EQ(t.painted(), (std::vector<NodeId>{root, plain, plain_child, positioned, inner}));
}

TEST(PaintOrderTest, NegativeZPaintsInsideItsContextBeforeTheFlow) {
  Tree t;
  const NodeId root = t.add(std::nullopt);
  const NodeId context = t.add(root, css::PositionKind::Relative, 0);
  const NodeId flow = t.add(context);
  const NodeId below = t.add(context, css::PositionKind::Relative, -1);
  const NodeId above = t.add(root, css::PositionKind::Relative, 2);
  const NodeId after = t.add(root);
  EXPECT_EQ(t.painted(), (std::vector<NodeId>{root, after, context, below, flow, above}));
}

TEST(PaintOrderTest, SyntheticPseudoNodesPaintRightAfterTheirParent) {
  Tree t;
  const NodeId root = t.add(std::nullopt);
  const NodeId context = t.add(root, css::PositionKind::Relative, 0);
  const NodeId parent = t.add(context);
  const NodeId first = t.add(parent);
  const NodeId pseudo = t.add(parent, css::PositionKind::Absolute, -1);
  t.nodes.at(pseudo).attributes.insert_or_assign("data-morva-synthetic-pseudo", "");
  EXPECT_TRUE(is_synthetic_pseudo(t.nodes.at(pseudo)));
  EXPECT_EQ(t.painted(), (std::vector<NodeId>{root, context, parent, pseudo, first}));

  // Unmarked, the same node is a stacking context at z -1, painted before the context's flow.
  t.nodes.at(pseudo).attributes = {};
  EXPECT_EQ(t.painted(), (std::vector<NodeId>{root, context, pseudo, parent, first}));
}

TEST(PaintOrderTest, StickyFormsAContextAndUnreachedNodesAreRanked) {
  Tree t;
  const NodeId root = t.add(std::nullopt);
  const NodeId sticky = t.add(root, css::PositionKind::Sticky);
  const NodeId inside = t.add(sticky, css::PositionKind::Relative, -5);
  const NodeId plain = t.add(root);
  const NodeId orphan = t.add(std::nullopt);
  // The -5 child stays inside the sticky context rather than going behind the root's flow.
  EXPECT_EQ(t.painted(), (std::vector<NodeId>{root, plain, sticky, inside, orphan}));
}

TEST(PaintOrderTest, A100000DeepTreeIsOrderedWithoutRecursion) {
  Tree t;
  t.nodes.reserve(100001);
  NodeId parent = t.add(std::nullopt);
  for (int i = 0; i < 100000; ++i) {
    parent = t.add(parent, i % 3 == 0 ? css::PositionKind::Relative : css::PositionKind::Static,
                   i % 7 == 0 ? std::optional<std::int32_t>(1) : std::nullopt);
  }
  const auto ranks = compute_paint_order(t.nodes, 0);
  ASSERT_EQ(ranks.size(), t.nodes.size());
  // Nothing sits beside anything here, so paint order is tree order.
  for (NodeId id = 1; id < t.next; ++id) ASSERT_EQ(ranks.at(id), ranks.at(id - 1) + 1);
}

// Brings `document` to the tree's nodes, keeping what the document holds for nodes still there.
void sync_document(ViewDocument& document, const Tree& t) {
  for (const auto& [id, node] : t.nodes) {
    ViewNode& kept = document.nodes.try_emplace(id, node).first->second;
    kept.children = node.children;
    kept.computed_style = node.computed_style;
  }
  erase_if(document.nodes, [&](const auto& entry) { return !t.nodes.contains(entry.first); });
}

std::vector<NodeId> subtree_of(const ViewDocument& document, NodeId root) {
  std::vector<NodeId> members;
  document.visit_live_subtree(root, true, [&](NodeId id, const ViewNode&) { members.push_back(id); });
  return members;
}

// Every two nodes' keys compare as their ranks in a fresh ranking of the whole document do.
void expect_whole_order(const ViewDocument& document) {
  const auto whole = compute_paint_order(document.nodes, document.root);
  std::vector<NodeId> ids;
  for (const auto& [id, rank] : whole) ids.push_back(id);
  std::ranges::sort(ids, {}, [&](NodeId id) { return whole.at(id); });
  for (std::size_t i = 1; i < ids.size(); ++i) {
    EXPECT_LT(geometry(document, ids[i - 1]).paint_order, geometry(document, ids[i]).paint_order)
        << "node " << ids[i - 1] << " before node " << ids[i];
  }
}

// Ranking one subtree again after a change inside it orders every node as the whole document does, or
// declines where it cannot; what the index keeps stays right for the next change.
TEST(SubtreePaintOrderTest, RanksWhatTheWholeDocumentWouldOrDeclines) {
  struct Case {
    std::string_view name;
    std::function<void(Tree&)> change;  // on the tree of `build` below; 2 is the subtree's root
    bool alone;
  };
  // root 0 > a 1 (> 2 > {3, 4 relative}), b 5 relative (> 6), c 7 > 8.
  const auto build = [] {
    Tree t;
    const NodeId root = t.add(std::nullopt);
    const NodeId a = t.add(root);
    const NodeId s = t.add(a);
    t.add(s);
    t.add(s, css::PositionKind::Relative);
    const NodeId b = t.add(root, css::PositionKind::Relative);
    t.add(b);
    t.add(t.add(root));
    return t;
  };
  const std::vector<Case> cases{
      {"nothing changed", [](Tree&) {}, true},
      {"a node added", [](Tree& t) { t.add(3); }, true},
      {"a node removed",
       [](Tree& t) {
         std::erase(t.nodes.at(2).children, 4);
         t.nodes.erase(4);
       },
       true},
      {"children reordered", [](Tree& t) { std::ranges::reverse(t.nodes.at(2).children); }, true},
      {"a stacking context inside", [](Tree& t) { t.add(3, css::PositionKind::Relative, 0); }, true},
      {"a z-index that paints outside the subtree", [](Tree& t) { t.add(3, css::PositionKind::Relative, 1); },
       false},
      {"the root positioned or back",
       [](Tree& t) {
         css::PositionKind& position = t.nodes.at(2).computed_style.make_mut().position;
         position = position == css::PositionKind::Static ? css::PositionKind::Relative : css::PositionKind::Static;
       },
       false},
      {"a node added elsewhere too",
       [](Tree& t) {
         t.add(3);
         t.add(6);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t = build();
    ViewDocument document;
    document.nodes = t.nodes;
    assign_paint_order(document);
    // Two rounds: the second starts from the index the first one left.
    for (int round = 0; round < 2; ++round) {
      c.change(t);
      sync_document(document, t);
      const std::vector<NodeId> members = subtree_of(document, 2);
      const ViewDocument before = document;
      std::vector<NodeId> moved;
      const bool alone = assign_subtree_paint_order(document, 2, members, moved);
      EXPECT_EQ(alone, c.alone);
      if (!alone) {
        EXPECT_TRUE(moved.empty());
        assign_paint_order(document);
      }
      expect_whole_order(document);
      for (const auto& [id, node] : document.nodes) {
        const std::int32_t order = geometry(document, id).paint_order;
        const bool shifted = geometry(before, id).paint_order != order;
        if (alone) {
          EXPECT_EQ(std::ranges::find(moved, id) != moved.end(), shifted) << "node " << id;
        }
      }
    }
  }
}

// A page of `later` plain nodes after a subtree 2 of three nodes: root 0 > a 1 > s 2 > {3, 4}, then 5, 6, ...
Tree page_with_subtree(int later) {
  Tree t;
  const NodeId root = t.add(std::nullopt);
  const NodeId s = t.add(t.add(root));
  t.add(s);
  t.add(s);
  for (int i = 0; i < later; ++i) t.add(root);
  return t;
}

// A subtree that grows takes keys from the room after it: only its own nodes are reported as moved, the nodes
// painted after it keep their keys, and the order is the whole document's.
TEST(SubtreePaintOrderTest, AGrowingSubtreeMovesOnlyItsOwnNodes) {
  for (const int grown : {1, 5, 9}) {
    SCOPED_TRACE(grown);
    Tree t = page_with_subtree(200);
    ViewDocument document;
    document.nodes = t.nodes;
    assign_paint_order(document);
    const ViewDocument before = document;
    // New nodes at both ends of the subtree and in its middle.
    for (int i = 0; i < grown; ++i) {
      const NodeId added = t.add(i % 3 == 0 ? 3 : 2);
      std::vector<NodeId>& children = t.nodes.at(2).children;
      if (i % 3 == 1 && children.back() == added) std::rotate(children.begin(), children.end() - 1, children.end());
    }
    sync_document(document, t);
    const std::vector<NodeId> members = subtree_of(document, 2);
    std::vector<NodeId> moved;
    ASSERT_TRUE(assign_subtree_paint_order(document, 2, members, moved));
    expect_whole_order(document);
    for (const NodeId id : moved) EXPECT_NE(std::ranges::find(members, id), members.end()) << "node " << id;
    for (const auto& [id, node] : before.nodes) {
      if (std::ranges::find(members, id) != members.end()) continue;
      EXPECT_EQ(geometry(document, id).paint_order, geometry(before, id).paint_order) << "node " << id;
    }
    // Every new node has a key and is reported.
    for (const NodeId id : members) {
      if (!before.nodes.contains(id)) {
        EXPECT_NE(std::ranges::find(moved, id), moved.end()) << "node " << id;
      }
    }
  }
}

// When the room after a subtree runs out, an enclosing unit spreads its keys out again: a few of the nodes
// painted next move, the rest of the page keeps its keys, and growth after growth stays in order.
TEST(SubtreePaintOrderTest, WhenTheRoomRunsOutOnlyANearbyRangeMoves) {
  constexpr int kLater = 400;
  Tree t = page_with_subtree(kLater);
  ViewDocument document;
  document.nodes = t.nodes;
  assign_paint_order(document);
  const ViewDocument first = document;
  std::size_t outside_moves = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // More new nodes than the subtree's room holds.
    for (int i = 0; i < 15; ++i) t.add(round % 2 == 0 ? 2 : 3);
    sync_document(document, t);
    const std::vector<NodeId> members = subtree_of(document, 2);
    const ViewDocument before = document;
    std::vector<NodeId> moved;
    ASSERT_TRUE(assign_subtree_paint_order(document, 2, members, moved));
    expect_whole_order(document);
    for (const auto& [id, node] : document.nodes) {
      const bool shifted = !before.nodes.contains(id) ||
                           geometry(before, id).paint_order != geometry(document, id).paint_order;
      EXPECT_EQ(std::ranges::find(moved, id) != moved.end(), shifted) << "node " << id;
      if (shifted && std::ranges::find(members, id) == members.end()) ++outside_moves;
    }
  }
  // 120 new nodes, a few keys apart where there is room, push some of the later nodes along (with room left
  // each time), never the page.
  EXPECT_GT(outside_moves, 0u);
  EXPECT_LT(outside_moves, std::size_t{kLater} / 4);
  const NodeId last = t.next - 1 - 120;
  EXPECT_EQ(geometry(document, last).paint_order, geometry(first, last).paint_order);
}

TEST(PaintOrderTest, FlexAndGridItemsPaintInTheirOrderPropertysOrder) {
  Tree t;
  const NodeId root = t.add(std::nullopt);
  const NodeId flex = t.add(root);
  t.nodes.at(flex).computed_style.make_mut().display = css::Display::Flex;
  const NodeId late = t.add(flex);
  t.nodes.at(late).computed_style.make_mut().order = 2;
  const NodeId late_child = t.add(late);
  const NodeId early = t.add(flex);
  t.nodes.at(early).computed_style.make_mut().order = -1;
  const NodeId plain = t.add(flex);
  const NodeId grid = t.add(root);
  t.nodes.at(grid).computed_style.make_mut().display = css::Display::Grid;
  const NodeId on_top = t.add(grid);
  t.nodes.at(on_top).computed_style.make_mut().order = 1;
  const NodeId below = t.add(grid);
  // Outside flex and grid containers `order` means nothing.
  const NodeId block = t.add(root);
  const NodeId block_late = t.add(block);
  t.nodes.at(block_late).computed_style.make_mut().order = 5;
  const NodeId block_early = t.add(block);
  EXPECT_EQ(t.painted(), (std::vector<NodeId>{root, flex, early, plain, late, late_child, grid, below, on_top, block,
                                              block_late, block_early}));
}

}  // namespace
}  // namespace morva::web
