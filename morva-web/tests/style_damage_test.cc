// Computed-style equality as the commit uses it, the damage bits of a style difference, and the layout damage
// and paint candidates of one commit.
#include "morva-web/runtime/style_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "hand_built_document.h"
#include "morva-web/runtime/commit/layout_plan.h"
#include "morva-web/style/cascade/restyle.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using css::LengthPercentageAuto;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Applies the edit to a default style, so two results differ only where their edits do.
ComputedStyle changed(const std::function<void(ComputedStyle&)>& edit) {
  ComputedStyle style;
  edit(style);
  return style;
}

TEST(CompareComputedStylesTest, FollowsTheValueRulesOfEachField) {
  // Each side is edited from its own default style; `equal` is the result expected of the
  // comparison and also decides whether the damage bits must be 0.
  struct Case {
    const char* what;
    std::function<void(ComputedStyle&)> a;
    std::function<void(ComputedStyle&)> b;
    bool equal;
  };
  // Numbers compare as floats without tolerance, so 1.0 and the next float above it differ and NaN
  // differs even from its copy. Lengths compare the unit as well as the number, except that the
  // number of a zero unit is ignored.
  const Case cases[] = {
      {"NaN opacity against its copy", [](ComputedStyle& s) { s.opacity = kNaN; },
       [](ComputedStyle& s) { s.opacity = kNaN; }, false},
      {"-0 and +0 margins", [](ComputedStyle& s) { s.margin.top = LengthPercentageAuto::px(-0.0f); },
       [](ComputedStyle& s) { s.margin.top = LengthPercentageAuto::px(0.0f); }, true},
      {"zero unit against px 0", [](ComputedStyle& s) { s.margin.top = LengthPercentageAuto::zero(); },
       [](ComputedStyle& s) { s.margin.top = LengthPercentageAuto::px(0.0f); }, false},
      {"two zero units whatever their numbers",
       [](ComputedStyle& s) { s.margin.top = LengthPercentageAuto::from_length({css::LengthUnit::Zero, 3.0f}); },
       [](ComputedStyle& s) { s.margin.top = LengthPercentageAuto::zero(); }, true},
      {"percentage 0 against px 0", [](ComputedStyle& s) { s.padding.left = css::LengthPercentage::percent(0); },
       [](ComputedStyle& s) { s.padding.left = css::LengthPercentage::px(0); }, false},
      {"absent grid area against an empty text", [](ComputedStyle&) {},
       [](ComputedStyle& s) { s.grid_area = std::string(); }, false},
      {"transforms in another order",
       [](ComputedStyle& s) {
         // Transforms are an ordered list: scaling then rotating is not the same as the reverse,
         // so both functions being present on each side is not enough.
         s.transform = {css::TransformFunction::scale(2, 2), css::TransformFunction::rotate(css::AngleUnit::deg(9))};
       },
       [](ComputedStyle& s) {
         s.transform = {css::TransformFunction::rotate(css::AngleUnit::deg(9)), css::TransformFunction::scale(2, 2)};
       },
       false},
      {"gradient stop without position against position 0",
       [](ComputedStyle& s) {
         // A stop without a position is placed by its neighbours, so it must not be taken for one
         // fixed at 0.
         s.background_image = {css::BackgroundImage::of(css::LinearGradient{.stops = {{.position = std::nullopt}}})};
       },
       [](ComputedStyle& s) {
         s.background_image = {css::BackgroundImage::of(css::LinearGradient{.stops = {{.position = 0.0f}}})};
       },
       false},
      {"1.0 against 1.0000001", [](ComputedStyle& s) { s.flex_grow = 1.0f; },
       [](ComputedStyle& s) { s.flex_grow = 1.0000001f; }, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_computed_styles(changed(c.a), changed(c.b)), c.equal) << c.what;
    // A restyle records a change when the damage bits are not 0: they must follow the same rules.
    EXPECT_EQ(diff_styles(changed(c.a), changed(c.b)) == 0, c.equal) << c.what << " (damage bits)";
  }
}

TEST(DiffStylesTest, ClassifiesEachKindOfDifference) {
  struct Case {
    const char* what;
    std::function<void(ComputedStyle&)> edit;
    std::uint32_t bits;
  };
  // The rows show how the bits are put together. Offsets, sizes and border widths give 0x10000,
  // display and overflow 0x20000, and colours 0x40000. A style that changes in several ways gets
  // the union, so display with top is 0x20000 | 0x10000 = 0x30000. A transform sets all three
  // bits.
  const Case cases[] = {
      {"nothing", [](ComputedStyle&) {}, 0},
      {"position static to relative", [](ComputedStyle& s) { s.position = css::PositionKind::Relative; }, 0x30000},
      {"display", [](ComputedStyle& s) { s.display = css::Display::Block; }, 0x20000},
      {"top", [](ComputedStyle& s) { s.top = LengthPercentageAuto::px(4); }, 0x10000},
      {"display and top",
       [](ComputedStyle& s) {
         // Two fields from different groups in one style: neither may hide the other's bit.
         s.display = css::Display::Block;
         s.top = LengthPercentageAuto::px(4);
       },
       0x30000},
      {"transform", [](ComputedStyle& s) { s.transform = {css::TransformFunction::scale(2, 2)}; }, 0x70000},
      {"colour", [](ComputedStyle& s) { s.color = css::Color{255, 0, 0, 255}; }, 0x40000},
      {"overflow", [](ComputedStyle& s) { s.overflow.y = css::OverflowKind::Hidden; }, 0x20000},
      {"width auto to 100px", [](ComputedStyle& s) { s.width = LengthPercentageAuto::px(100); }, 0x10000},
      {"border width", [](ComputedStyle& s) { s.border.left.width = 2; }, 0x10000},
      {"border colour", [](ComputedStyle& s) { s.border.left.color = css::Color{1, 2, 3, 255}; }, 0x40000},
      {"NaN opacity", [](ComputedStyle& s) { s.opacity = kNaN; }, 0x40000},
      // Fields outside the groups still change the box: a larger font must be laid out and painted again.
      {"font size 16 to 20", [](ComputedStyle& s) { s.font.size = 20; }, 0x50000},
      {"line height", [](ComputedStyle& s) { s.line_height = css::LineHeight::number(2); }, 0x50000},
      {"list style", [](ComputedStyle& s) { s.list_style_type = css::ListStyleType::Square; }, 0x50000},
      {"letter spacing", [](ComputedStyle& s) { s.text.letter_spacing = 1; }, 0x50000},
      {"text decoration", [](ComputedStyle& s) { s.text.decoration = css::TextDecorationLine::Underline; }, 0x40000},
      {"decoration colour and caret colour",
       [](ComputedStyle& s) {
         // Both colours lie outside the main colour field, yet they must ask for painting only and
         // cause no layout.
         s.text.decoration_color = css::Color{9, 9, 9, 255};
         s.caret_color = css::CaretColor::of(css::Color{9, 9, 9, 255});
       },
       0x40000},
      {"decoration with letter spacing",
       [](ComputedStyle& s) {
         // The decoration alone gives 0x40000 and the letter spacing 0x50000. The result must keep
         // the layout bit, so a paint-only field may not stand in for the whole text group.
         s.text.decoration = css::TextDecorationLine::Underline;
         s.text.letter_spacing = 1;
       },
       0x50000},
  };
  // An edit counts only if it moves away from this default style; a row that set a field to its
  // default value would give 0.
  const ComputedStyle base;
  for (const Case& c : cases) {
    const ComputedStyle after = changed(c.edit);
    EXPECT_EQ(diff_styles(base, after), c.bits) << c.what;
  }
  // The one record that never equals itself gives paint damage against its own copy too.
  const ComputedStyle nan = changed([](ComputedStyle& s) { s.opacity = kNaN; });
  EXPECT_EQ(diff_styles(nan, nan), 0x40000u);
}

StyleChange style_change(NodeId node, const std::function<void(ComputedStyle&)>& edit) {
  // Both styles start from the defaults, so the bits of a change are those of its edit alone.
  return StyleChange{.old_style = css::SharedStyle(), .new_style = changed(edit), .node = node};
}

TEST(ComputeStyleDamageTest, GathersStyleBitsHintsChildListsAndMeasureHintsPerNode) {
  // Nodes are added top down because each call needs its parent's id. The list and its out-of-flow
  // item serve the child-list rules, `other` the joining of entries and `painted` the filtering of
  // paint bits.
  testing::HandBuiltDocument page;
  const NodeId root = page.element(std::nullopt, "body");
  const NodeId list = page.element(root, "ul");
  const NodeId positioned = page.element(list, "li");
  // Set on the node itself and not passed as a change: the damage pass has to look the child up in
  // the document to learn that it is out of flow.
  page.style(positioned).position = css::PositionKind::Absolute;
  const NodeId other = page.element(root, "div");
  const NodeId painted = page.element(root, "p");

  const std::vector<StyleChange> changes = {
      style_change(other, [](ComputedStyle& s) { s.display = css::Display::Block; }),
      style_change(other, [](ComputedStyle& s) { s.top = LengthPercentageAuto::px(1); }),
      style_change(painted, [](ComputedStyle& s) { s.color = css::Color{1, 0, 0, 255}; }),
      style_change(list, [](ComputedStyle& s) { s.transform = {css::TransformFunction::scale(2, 1)}; }),
  };
  StructuralMap structural;
  // The only recorded change of this parent is the added out-of-flow child, which is the condition
  // for sparing the parent.
  structural[list] = {{child_list::kAdded, positioned, 0}};
  // The hint has a bit above those of a style difference, which shows that hint bits are passed on
  // as they are.
  const std::vector<LayoutHint> hints = {{.node = root, .bits = 0x410000}};
  const std::vector<NodeId> measure = {other};

  // Returns the first entry of a node, or nothing if it has none, so a missing entry is told apart
  // from one with 0 bits. It would not notice a duplicate; the size check below does.
  const auto bits_of = [](const std::vector<LayoutDamage>& damage, NodeId node) -> std::optional<std::uint32_t> {
    for (const LayoutDamage& entry : damage) {
      if (entry.node == node) return entry.bits;
    }
    return std::nullopt;
  };
  std::vector<LayoutDamage> damage = compute_style_damage(changes, structural, measure, hints, page.document);
  // The entries are for `other`, the root, the positioned item and the list. The painted node has
  // none.
  EXPECT_EQ(damage.size(), 4u);
  // Two changes of one node and its measure hint join in one entry.
  EXPECT_EQ(bits_of(damage, other), 0x30000u);
  EXPECT_EQ(bits_of(damage, root), 0x410000u);
  // An out-of-flow child inserted alone damages itself, not its parent; the parent's own transform counts.
  EXPECT_EQ(bits_of(damage, positioned), 0x20000u);
  // The transform gives 0x70000, and taking off the paint bit 0x40000 leaves 0x30000.
  EXPECT_EQ(bits_of(damage, list), 0x30000u);
  // Paint bits never reach the damage list.
  EXPECT_EQ(bits_of(damage, painted), std::nullopt);

  // One more change of another kind makes the parent count too.
  structural[list].push_back({child_list::kRemoved, 99, 0});
  // Without style changes or hints, the bits come from the child lists alone. The removed id 99 is
  // not in the document, and the inserted item keeps its own entry beside its parent's.
  damage = compute_style_damage({}, structural, {}, {}, page.document);
  EXPECT_EQ(bits_of(damage, list), 0x20000u);
  EXPECT_EQ(bits_of(damage, positioned), 0x20000u);

  // Without nodes nothing can be looked up: every changed parent is damaged.
  const ViewDocument empty;
  structural.clear();
  structural[list] = {{child_list::kAdded, positioned, 0}};
  // The child cannot be recognised as out of flow here, so the parent takes the damage and the
  // child gets no entry.
  EXPECT_EQ(compute_style_damage({}, structural, {}, {}, empty), (std::vector<LayoutDamage>{{list, 0x20000}}));

  // Candidates keep the order of the changes. The list is among them because a transform has the
  // paint bit, while the display and top changes of `other` do not.
  EXPECT_EQ(paint_candidates(changes), (std::vector<NodeId>{painted, list}));
}

}  // namespace
}  // namespace morva::web
