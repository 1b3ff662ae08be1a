// How far layout damage climbs, which subtree roots a commit lays out (or the whole document), and the node
// sets built after a subtree layout.
#include "morva-web/runtime/commit/layout_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "hand_built_document.h"

namespace morva::web {
namespace {

using css::LengthPercentageAuto;
using Ids = std::vector<NodeId>;
using Damage = std::vector<LayoutDamage>;

std::optional<std::uint32_t> bits_of(const std::vector<LayoutDamage>& damage, NodeId node) {
  for (const LayoutDamage& entry : damage) {
    if (entry.node == node) return entry.bits;
  }
  return std::nullopt;
}

// html > body > box (200×100 block) > p > text, laid out with non-zero sizes, and enough other nodes that a
// handful of roots stays under a quarter of the document.
struct BoxPage {
  BoxPage() {
    html = page.element(std::nullopt, "html", 0, 0, 800, 600);
    body = page.element(html, "body", 0, 0, 800, 600);
    box = page.element(body, "div", 0, 0, 200, 100);
    page.style(box).display = css::Display::Block;
    page.style(box).width = LengthPercentageAuto::px(200);
    page.style(box).height = LengthPercentageAuto::px(100);
    p = page.element(box, "p", 0, 0, 200, 20);
    text = page.text(p, "hello");
    for (int i = 0; i < 16; ++i) page.element(body, "i", 0, 0, 10, 10);
  }
  testing::HandBuiltDocument page;
  NodeId html, body, box, p, text;
};

TEST(PropagateLayoutDamageTest, ClimbsUntilABoxWhoseSizeIsSet) {
  BoxPage fixed;
  std::vector<LayoutDamage> damage = {{.node = fixed.text, .bits = 0x10000}};
  propagate_layout_damage(damage, {}, fixed.page.document);
  EXPECT_EQ(bits_of(damage, fixed.p), 0x220000u);
  // The fixed-size box is not marked and nothing above it is.
  EXPECT_EQ(bits_of(damage, fixed.box), std::nullopt);
  EXPECT_EQ(bits_of(damage, fixed.body), std::nullopt);

  BoxPage automatic;
  automatic.page.style(automatic.box).height = LengthPercentageAuto::automatic();
  damage = {{.node = automatic.text, .bits = 0x10000}};
  propagate_layout_damage(damage, {}, automatic.page.document);
  EXPECT_EQ(bits_of(damage, automatic.box), 0x220000u);
  EXPECT_EQ(bits_of(damage, automatic.html), 0x220000u);
  EXPECT_EQ(bits_of(damage, automatic.text), 0x10000u);

  // A flex container's size follows its items whatever its own sizes say.
  BoxPage flex;
  flex.page.style(flex.box).display = css::Display::Flex;
  damage = {{.node = flex.p, .bits = 0x10000}};
  propagate_layout_damage(damage, {}, flex.page.document);
  EXPECT_EQ(bits_of(damage, flex.box), 0x220000u);
}

TEST(PropagateLayoutDamageTest, OutOfFlowBoxesStopTheClimb) {
  BoxPage page;
  page.page.style(page.box).height = LengthPercentageAuto::automatic();
  page.page.style(page.p).position = css::PositionKind::Absolute;
  // Damage on the absolutely positioned node does not climb at all.
  std::vector<LayoutDamage> damage = {{.node = page.p, .bits = 0x10000}};
  propagate_layout_damage(damage, {}, page.page.document);
  EXPECT_EQ(damage, (std::vector<LayoutDamage>{{page.p, 0x10000}}));
  // Damage on its child marks it and stops there.
  damage = {{.node = page.text, .bits = 0x10000}};
  propagate_layout_damage(damage, {}, page.page.document);
  EXPECT_EQ(bits_of(damage, page.p), 0x220000u);
  EXPECT_EQ(bits_of(damage, page.box), std::nullopt);

  // A parent whose only change is the insertion of that child is no starting point.
  StructuralMap structural;
  structural[page.box] = {{child_list::kAdded, page.p, 0}};
  damage.clear();
  propagate_layout_damage(damage, structural, page.page.document);
  EXPECT_TRUE(damage.empty());
  structural[page.box].push_back({child_list::kRemoved, 77, 0});
  propagate_layout_damage(damage, structural, page.page.document);
  EXPECT_EQ(bits_of(damage, page.body), 0x220000u);
}

TEST(LayoutPlanTest, EachDamagedNodeIsLaidOutFromItsNearestBoundary) {
  struct Case {
    const char* what;
    std::optional<css::Display> display;
    std::optional<css::OverflowKind> overflow;
    bool box_is_root;
  };
  const Case cases[] = {
      {"grid", css::Display::Grid, std::nullopt, true},
      {"overflow hidden", std::nullopt, css::OverflowKind::Hidden, true},
      {"table", css::Display::Table, std::nullopt, true},
      // A block box of fixed size stops the climb of damage but isolates nothing: the whole document.
      {"block", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    BoxPage page;
    if (c.display) page.page.style(page.box).display = *c.display;
    if (c.overflow) page.page.style(page.box).overflow.x = *c.overflow;
    const LayoutPlan plan = layout_plan(Damage{{page.text, 0x10000}}, {page.p, 999, page.p}, page.page.document);
    if (c.box_is_root) {
      EXPECT_EQ(plan.roots, Ids{page.box}) << c.what;
      EXPECT_FALSE(plan.full_relayout) << c.what;
      // Paint candidates outside the document are dropped, repeats kept.
      EXPECT_EQ(plan.paint, (Ids{page.p, page.p})) << c.what;
    } else {
      EXPECT_TRUE(plan.full_relayout) << c.what;
      EXPECT_TRUE(plan.roots.empty() && plan.paint.empty()) << c.what;
    }
  }
}

TEST(LayoutPlanTest, DamageInAFixedSizeClippingBoxIsLaidOutThereAlone) {
  BoxPage page;
  page.page.style(page.box).overflow.x = css::OverflowKind::Hidden;
  std::vector<LayoutDamage> damage = {{.node = page.text, .bits = 0x400000}};
  propagate_layout_damage(damage, {}, page.page.document);
  const LayoutPlan plan = layout_plan(damage, {}, page.page.document);
  EXPECT_EQ(plan.roots, Ids{page.box});
  EXPECT_FALSE(plan.full_relayout);

  // A grid container is marked whatever its size, so the damage climbs past it to the root.
  page.page.style(page.box).display = css::Display::Grid;
  damage = {{.node = page.text, .bits = 0x400000}};
  propagate_layout_damage(damage, {}, page.page.document);
  EXPECT_TRUE(layout_plan(damage, {}, page.page.document).full_relayout);
}

TEST(LayoutPlanTest, SiblingsShareARootAndNestedRootsFoldIntoTheOuter) {
  BoxPage page;
  page.page.style(page.box).display = css::Display::Flex;
  const NodeId sibling = page.page.element(page.box, "p", 0, 20, 200, 20);
  page.page.style(page.p).overflow.y = css::OverflowKind::Scroll;
  // text's root is p (it scrolls); sibling's is box; p lies inside box.
  const LayoutPlan plan = layout_plan(Damage{{page.text, 0x10000}, {sibling, 0x10000}, {page.p, 0x10000}}, {},
                                      page.page.document);
  EXPECT_EQ(plan.roots, Ids{page.box});
  EXPECT_FALSE(plan.full_relayout);

  // Repaint-only damage is no reason to lay anything out.
  const LayoutPlan paint_only = layout_plan(Damage{{page.text, 0x40000}}, {page.text}, page.page.document);
  EXPECT_TRUE(paint_only.roots.empty());
  EXPECT_FALSE(paint_only.full_relayout);
  EXPECT_EQ(paint_only.paint, Ids{page.text});
}

TEST(LayoutPlanTest, WholeDocumentWhenARootNeverHadASizeOrThereAreTooMany) {
  BoxPage page;
  page.page.style(page.box).overflow.x = css::OverflowKind::Hidden;
  page.page.geometry(page.box).width = 0;
  page.page.geometry(page.box).height = 0;
  EXPECT_TRUE(layout_plan(Damage{{page.text, 0x10000}}, {}, page.page.document).full_relayout);
  page.page.style(page.box).position = css::PositionKind::Absolute;
  EXPECT_EQ(layout_plan(Damage{{page.text, 0x10000}}, {}, page.page.document).roots, Ids{page.box});

  // The document root named as damaged is a root like any other; the commit lays the document out for it.
  EXPECT_EQ(layout_plan(Damage{{page.html, 0x20000}}, {}, page.page.document).roots, Ids{page.html});

  // Eight nodes: two roots stay partial, three are too many.
  testing::HandBuiltDocument small;
  const NodeId root = small.element(std::nullopt, "body", 0, 0, 100, 100);
  Ids grids;
  for (int i = 0; i < 3; ++i) {
    grids.push_back(small.element(root, "div", 0, 0, 100, 10));
    small.style(grids.back()).display = css::Display::Grid;
    small.element(grids.back(), "p", 0, 0, 10, 10);
  }
  small.element(root, "hr", 0, 0, 10, 1);
  ASSERT_EQ(small.document.nodes.size(), 8u);
  const LayoutPlan two = layout_plan(Damage{{grids[0] + 1, 0x10000}, {grids[1] + 1, 0x400000}}, {}, small.document);
  EXPECT_EQ(two.roots, (Ids{grids[0], grids[1]}));
  const LayoutPlan three =
      layout_plan(Damage{{grids[0] + 1, 0x10000}, {grids[1] + 1, 0x10000}, {grids[2] + 1, 0x20000}}, {}, small.document);
  EXPECT_TRUE(three.full_relayout);
  EXPECT_TRUE(three.roots.empty());
}

TEST(BuildCommitNodeSetsTest, ChangedRemovedAndAncestorsFromRelaidPaintAndChildLists) {
  testing::HandBuiltDocument page;
  const NodeId n0 = page.element(std::nullopt, "html");
  const NodeId n1 = page.element(n0, "body");
  const NodeId n2 = page.element(n1, "div");
  const NodeId n3 = page.element(n2, "p");
  const NodeId n4 = page.element(n1, "section");
  const NodeId n5 = page.element(n4, "p");
  ASSERT_EQ((Ids{n2, n3, n5}), (Ids{2, 3, 5}));
  StructuralMap structural;
  structural[2] = {{child_list::kRemoved, 9, 0}};
  NodeIdSet relaid;
  relaid.insert(3);
  const CommitNodeSets sets = build_commit_node_sets(relaid, structural, Ids{5, 5}, page.document);
  EXPECT_FALSE(sets.whole_document);
  EXPECT_EQ(sets.changed.sorted(), (Ids{2, 3, 5}));
  EXPECT_EQ(sets.removed.sorted(), Ids{9});
  EXPECT_EQ(sets.ancestors.sorted(), (Ids{n0, n1, n4}));

  // A child both inserted and named removed counts as changed only.
  structural[2].push_back({child_list::kAdded, 9, 0});
  EXPECT_TRUE(build_commit_node_sets({}, structural, {}, page.document).removed.empty());
}

}  // namespace
}  // namespace morva::web
