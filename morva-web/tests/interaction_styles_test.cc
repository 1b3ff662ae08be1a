/*
 * Sets hover and focus differences on the nodes of a small page, asks refresh_paint_for_nodes for
 * the overlay they produce, and compares the overlay's styles with the document's own. The call
 * takes the hovered nodes, the focused node and the node on which focus is visible. The overlay
 * has entries only for restyled nodes and answers for the others with the document's style. The
 * last test applies differences to a bare style, without any page.
 */
#include "morva-web/paint/interaction_styles.h"

#include <gtest/gtest.h>

#include "morva-web/style/cascade/style_table.h"
#include "morva-web/tests/hand_built_document.h"

namespace morva::web {
namespace {

constexpr css::Color kRed = css::Color::rgba(255, 0, 0);
constexpr css::Color kBlue = css::Color::rgba(0, 0, 255);
constexpr css::Color kGreen = css::Color::rgba(0, 128, 0);

// A difference with one field set; the unset fields leave the style below as it is.
StyleDiff background(css::Color color) { return StyleDiff{.background_color = color}; }

// Returns the node's entry in the document's style table for writing, so a test can add to or
// reset a node's rules between two refreshes.
InteractionRules& rules(testing::HandBuiltDocument& page, NodeId id) {
  return style_table(page.document).edit_interaction_rules(id);
}

std::vector<NodeId> set_of(std::initializer_list<NodeId> ids) { return ids; }

// html > body > card > row > label, and a button beside the card.
struct Page {
  // Parents come first, because adding an element looks its parent up to link the two. The boxes
  // stay empty, as only styles matter here.
  Page() {
    html = page.element(std::nullopt, "html");
    body = page.element(html, "body");
    card = page.element(body, "div");
    row = page.element(card, "div");
    label = page.element(row, "span");
    button = page.element(body, "button");
  }
  testing::HandBuiltDocument page;
  NodeId html, body, card, row, label, button;
};

TEST(InteractionStylesTest, WithoutActiveRulesTheLiveDocumentIsPaintedAsItIs) {
  Page p;
  rules(p.page, p.button).hover = background(kRed);
  // The button has a hover rule but is not in the hovered set, so the overlay stays empty.
  EXPECT_TRUE(refresh_paint_for_nodes(p.page.document, std::vector<NodeId>{}, std::nullopt, std::nullopt).empty());
  // Hovering a node without a hover rule, or focusing one without focus rules, lays nothing over either.
  EXPECT_TRUE(refresh_paint_for_nodes(p.page.document, set_of({p.card}), p.label, p.label).empty());
}

TEST(InteractionStylesTest, AHoveredNodeIsRestyledInTheOverlayOnlyAndTheOverlayIsPutInPlaceForAWhile) {
  Page p;
  rules(p.page, p.button).hover = background(kRed);
  PaintStyleOverlay frame = refresh_paint_for_nodes(p.page.document, set_of({p.button}), std::nullopt, std::nullopt);
  EXPECT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame.style_of(p.page.node(p.button)).background_color, kRed);
  EXPECT_EQ(p.page.own_style(p.button).background_color, css::Color::transparent());
  // Compares addresses: for a node without an entry the overlay hands back the document's own
  // style object and not a copy.
  EXPECT_EQ(&frame.style_of(p.page.node(p.card)), &p.page.own_style(p.card));
  {
    // For the length of this block the document itself shows the overlay's styles. When the object
    // goes out of scope both sides hold what they held before, as the two checks after the block
    // show.
    const StyleOverlayInPlace in_place(p.page.document, frame);
    EXPECT_EQ(p.page.own_style(p.button).background_color, kRed);
  }
  EXPECT_EQ(p.page.own_style(p.button).background_color, css::Color::transparent());
  EXPECT_EQ(frame.style_of(p.page.node(p.button)).background_color, kRed);
}

TEST(InteractionStylesTest, AncestorHoverTakesTheFirstEntryReachingTheHoveredAncestor) {
  Page p;
  // The label is two levels below the card.
  rules(p.page, p.label).ancestor_hover = {{1, background(kRed)}, {2, background(kBlue)}, {5, background(kGreen)}};
  // The card is two levels up, so the entry for level 1 is too short, and the entry for level 2 is
  // taken before the one for level 5 is reached.
  const auto pairs = collect_ancestor_hover_diffs(p.page.document, set_of({p.card}));
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, p.label);
  EXPECT_EQ(pairs[0].second, background(kBlue));

  // Hovering the body (three levels up) passes the level-2 entry by; an entry too short for it gives nothing.
  rules(p.page, p.row).ancestor_hover = {{1, background(kRed)}};
  const PaintStyleOverlay frame =
      refresh_paint_for_nodes(p.page.document, set_of({p.body}), std::nullopt, std::nullopt);
  // From the label to the body is three levels: 1 and 2 fall short, and 5 reaches.
  EXPECT_EQ(frame.style_of(p.page.node(p.label)).background_color, kGreen);
  // The row is two levels below the body and its only entry stops at 1, so it gets no entry in the
  // overlay.
  EXPECT_EQ(frame.find(p.row), nullptr);

  // A node's own hover difference wins over its ancestor-hover one.
  rules(p.page, p.label).hover = background(kRed);
  const PaintStyleOverlay both =
      refresh_paint_for_nodes(p.page.document, set_of({p.card, p.label}), std::nullopt, std::nullopt);
  // The hovered card alone would make the label blue.
  EXPECT_EQ(both.style_of(p.page.node(p.label)).background_color, kRed);
}

TEST(InteractionStylesTest, FocusVisibleReplacesFocusAndFocusWithinReachesEveryAncestor) {
  Page p;
  rules(p.page, p.label).focus = background(kRed);
  rules(p.page, p.label).focus_visible = StyleDiff{.outline_width = 3.0f};
  rules(p.page, p.card).focus_within = background(kBlue);
  rules(p.page, p.html).focus_within = background(kGreen);

  // The label is both focused and visibly focused, as with the keyboard. Its focus-visible
  // difference is then used instead of the focus one and not on top of it, so the red background
  // must not appear.
  const PaintStyleOverlay keyboard = refresh_paint_for_nodes(p.page.document, std::vector<NodeId>{}, p.label, p.label);
  EXPECT_EQ(keyboard.style_of(p.page.node(p.label)).outline_width, 3.0f);
  EXPECT_EQ(keyboard.style_of(p.page.node(p.label)).background_color, css::Color::transparent());
  EXPECT_EQ(keyboard.style_of(p.page.node(p.card)).background_color, kBlue);
  EXPECT_EQ(keyboard.style_of(p.page.node(p.html)).background_color, kGreen);

  // Without a node of visible focus the plain focus difference applies, and the outline keeps its
  // width of 0.
  const PaintStyleOverlay pointer = refresh_paint_for_nodes(p.page.document, std::vector<NodeId>{}, p.label, std::nullopt);
  EXPECT_EQ(pointer.style_of(p.page.node(p.label)).outline_width, 0.0f);
  EXPECT_EQ(pointer.style_of(p.page.node(p.label)).background_color, kRed);

  // Without rules of its own, a node needs a restyle only for an ancestor's focus-within difference.
  EXPECT_TRUE(focus_needs_restyle(p.page.document, p.row, std::nullopt));
  // The button is outside the card, and it is the html element's difference that reaches it.
  EXPECT_TRUE(focus_needs_restyle(p.page.document, p.button, std::nullopt));
  // The page has no node 99, and an unknown id needs no restyle.
  EXPECT_FALSE(focus_needs_restyle(p.page.document, 99, std::nullopt));
  rules(p.page, p.html).focus_within.reset();
  EXPECT_FALSE(focus_needs_restyle(p.page.document, p.button, std::nullopt));
  // A focus-visible difference counts only while focus is visible on the node.
  rules(p.page, p.button).focus_visible = background(kRed);
  // The last argument names the node on which focus is visible. Here it is the label, so the
  // button's own difference does not count.
  EXPECT_FALSE(focus_needs_restyle(p.page.document, p.button, p.label));
  EXPECT_TRUE(focus_needs_restyle(p.page.document, p.button, p.button));
}

TEST(InteractionStylesTest, ADifferenceReplacesOnlyTheFieldsItHolds) {
  css::ComputedStyle base;
  base.color = kGreen;
  base.width = css::LengthPercentageAuto::px(10);
  const css::ComputedStyle faded = style_with_animation_overrides(base, StyleDiff{.opacity = 0.25f});
  css::ComputedStyle expected = base;
  expected.opacity = 0.25f;
  // Comparing whole styles also catches a change to any field the difference does not hold.
  EXPECT_EQ(faded, expected);

  const StyleDiff many{.text_decoration = css::TextDecorationLine::Underline,
                       .font_weight = css::FontWeight{700},
                       .border_left_color = kRed,
                       .height = css::LengthPercentageAuto::percent(50)};
  const css::ComputedStyle styled = style_with_animation_overrides(base, many);
  EXPECT_EQ(styled.text.decoration, css::TextDecorationLine::Underline);
  EXPECT_EQ(styled.font.weight.value, 700.0f);
  EXPECT_EQ(styled.border.left.color, kRed);
  // Each side of the border is set on its own: a left colour leaves the top one alone.
  EXPECT_EQ(styled.border.top.color, base.border.top.color);
  EXPECT_EQ(styled.height, css::LengthPercentageAuto::percent(50));
  // Going back from the two styles gives the same difference. This works because all four values
  // differ from the base; the colour and width set on the base are equal in both styles and stay
  // out.
  EXPECT_EQ(build_style_diff(base, styled), many);
}

}  // namespace
}  // namespace morva::web
