/*
 * Checks how a laid-out document is exported: first the short texts for numbers, lengths and
 * colours, then the node list, then the whole JSON text. The three document tests share one
 * hand-built page and pass it through build_export_document, so they depend on the order in which
 * that page creates its nodes. The JSON test compares against a stored file, so a change to the
 * page or to any text format has to be made in that file too.
 */
#include "morva-web/layout/layout_snapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "morva-base/text.h"
#include "morva-web/tests/hand_built_document.h"

namespace morva::web {
namespace {

using css::LengthPercentage;
using css::LengthPercentageAuto;

TEST(LayoutSnapshotTest, TextsOfNumbersLengthsAndColours) {
  // Each got is computed while the table is built. Numbers keep at most two decimals and drop
  // trailing zeros, and a rounded zero loses its minus sign. A zero length loses its unit whatever
  // the unit was: 0px, 0% and 0rem all give "0". An alpha of 128 is 128 / 255 = 0.50196, hence
  // 0.5, and a full alpha of 255 switches the text from rgba to rgb.
  const struct {
    std::string got;
    std::string want;
  } cases[] = {
      {export_number_text(0.5f), "0.5"},
      {export_number_text(1.0f), "1"},
      {export_number_text(400.0f), "400"},
      {export_number_text(-2.0f), "-2"},
      {export_number_text(33.333f), "33.33"},
      {export_number_text(0.125f), "0.13"},  // halves away from zero
      {export_number_text(-0.001f), "0"},
      {export_px_text(0.0f), "0"},
      {export_px_text(8.0f), "8px"},
      {export_px_text(0.5f), "0.5px"},
      {export_length_text(LengthPercentageAuto::zero()), "0"},
      {export_length_text(LengthPercentageAuto::px(8.0f)), "8px"},
      {export_length_text(LengthPercentageAuto::automatic()), "auto"},
      {export_length_text(LengthPercentageAuto::percent(33.333f)), "33.33%"},
      {export_length_text(LengthPercentageAuto::percent(0.0f)), "0"},
      {export_length_text(LengthPercentageAuto::calc(100.0f, -20.0f)), "calc(100% - 20px)"},
      {export_length_text(LengthPercentage::calc(50.0f, 10.0f)), "calc(50% + 10px)"},
      {export_length_text(css::Length::of(css::LengthUnit::Em, 1.5f)), "1.5em"},
      {export_length_text(css::Length::of(css::LengthUnit::Vh, 100.0f)), "100vh"},
      {export_length_text(css::Length::of(css::LengthUnit::Rem, 0.0f)), "0"},
      {export_length_text(LengthPercentageAuto{.kind = LengthPercentageAuto::Kind::FitContent}), "fit-content"},
      {export_color_text(css::Color::rgba(255, 0, 0, 255)), "rgb(255, 0, 0)"},
      {export_color_text(css::Color::rgba(255, 0, 0, 128)), "rgba(255, 0, 0, 0.5)"},
      {export_color_text(css::Color::transparent()), "rgba(0, 0, 0, 0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// A small page: a root with two children, one of them with a text child and a comment, and styles that touch
// the texts the digest writes.
testing::HandBuiltDocument small_page() {
  // Ids follow creation order: html 0, body 1, card 2, its text 3, its comment 4, the hidden
  // paragraph 5. The tests index nodes by these numbers, so a node added in the middle shifts the
  // later ones.
  testing::HandBuiltDocument page;
  const NodeId html = page.element(std::nullopt, "html", 0, 0, 800, 120);
  const NodeId body = page.element(html, "body", 8, 8, 784, 104);
  const NodeId card = page.element(body, "div", 8, 8, 261.3f, 50);
  // The attributes go in as id, data-x, class, but the export is expected to list class, data-x,
  // id, so insertion order cannot pass for sorted order.
  page.node(card).attributes.insert_or_assign("id", "card");
  page.node(card).attributes.insert_or_assign("data-x", "1");
  page.node(card).attributes.insert_or_assign("class", "box");
  css::ComputedStyle& s = page.style(card);
  s.display = css::Display::Flex;
  s.margin = css::Sides<LengthPercentageAuto>{LengthPercentageAuto::zero(), LengthPercentageAuto::automatic(),
                                              LengthPercentageAuto::px(8), LengthPercentageAuto::zero()};
  s.max_width = LengthPercentageAuto::percent(33.333f);
  s.width = LengthPercentageAuto::calc(100.0f, -20.0f);
  s.min_width = LengthPercentageAuto::calc(100.0f, -20.0f);
  s.opacity = 0.5f;
  s.border.top = css::Border{2.0f, css::BorderStyle::Solid, css::Color::rgba(255, 0, 0, 128)};
  s.transform = {css::TransformFunction::translate(LengthPercentage::px(10), LengthPercentage::percent(50)),
                 css::TransformFunction::rotate(css::AngleUnit::deg(45))};
  s.z_index = 3;
  s.line_height = css::LineHeight::number(1.5f);
  page.text(card, "Hello");
  page.comment(card, " note ");
  // This element has a non-empty box, so its missing layout in the export can come only from
  // display none.
  const NodeId hidden = page.element(body, "p", 1, 2, 3, 4);
  page.style(hidden).display = css::Display::None;
  // With no family set, the export is expected to fall back to "serif".
  page.style(hidden).font.family.reset();
  return page;
}

TEST(LayoutSnapshotTest, NodesComeInDocumentOrderWithParentsAndKinds) {
  testing::HandBuiltDocument page = small_page();
  const ExportDocument snapshot = build_export_document(page.document);
  // An assertion rather than an expectation, because the lines below index up to nodes[5].
  ASSERT_EQ(snapshot.nodes.size(), 6u);
  std::vector<NodeId> order;
  for (const ExportNode& n : snapshot.nodes) order.push_back(n.id);
  EXPECT_EQ(order, (std::vector<NodeId>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(snapshot.nodes[0].parent, std::nullopt);
  EXPECT_EQ(snapshot.nodes[5].parent, std::optional<NodeId>(1));

  const ExportNode& card = snapshot.nodes[2];
  ASSERT_EQ(card.kind.attributes.size(), 3u);
  EXPECT_EQ(card.kind.attributes[0].first, "class");
  EXPECT_EQ(card.kind.attributes[1].first, "data-x");
  EXPECT_EQ(card.kind.attributes[2].first, "id");

  // Text has neither style nor box; an undisplayed element keeps its style and loses its box.
  EXPECT_FALSE(snapshot.nodes[3].style.has_value());
  EXPECT_FALSE(snapshot.nodes[3].layout.has_value());
  EXPECT_TRUE(snapshot.nodes[5].style.has_value());
  EXPECT_FALSE(snapshot.nodes[5].layout.has_value());
  EXPECT_EQ(snapshot.nodes[5].style->font_family, "serif");
  // An element without transform functions exports no value, while the card's two functions are
  // joined by a space in list order.
  EXPECT_FALSE(snapshot.nodes[1].style->transform.has_value());
  EXPECT_EQ(card.style->transform, "translate(10px, 50%) rotate(45deg)");
}

TEST(LayoutSnapshotTest, MissingChildrenAreLeftOutWithTheirSubtrees) {
  testing::HandBuiltDocument page = small_page();
  // No node has id 99. Body's children become 99, 2, 5, and the walk has to pass over the first
  // and still reach the other two, giving the same six nodes.
  page.node(1).children.insert(page.node(1).children.begin(), 99);
  const ExportDocument snapshot = build_export_document(page.document);
  EXPECT_EQ(snapshot.nodes.size(), 6u);
  EXPECT_EQ(snapshot.nodes[1].children.front(), 99u);  // the list is copied as the node holds it
}

TEST(LayoutSnapshotTest, JsonMatchesTheGoldenFile) {
  testing::HandBuiltDocument page = small_page();
  ExportDocument snapshot = build_export_document(page.document);
  // The builder receives only the document, so the viewport size and scale that the stored file
  // contains are filled in here.
  snapshot.metadata = ExportMetadata{.viewport_width = 800, .viewport_height = 600, .measurement_scale = 1};
  const base::Result<std::string> golden =
      base::read_file_bytes(std::string(MORVA_TEST_DATA_DIR) + "/snapshot/small_page.json");
  ASSERT_TRUE(golden.has_value());
  // The stored file ends with a newline that the exporter does not write, so one is added before
  // comparing.
  EXPECT_EQ(export_document_json(snapshot) + "\n", *golden);
}

}  // namespace
}  // namespace morva::web
