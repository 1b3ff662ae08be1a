// The runtime host a scene handler reaches the window through: document edits and hit tests.
#include <gtest/gtest.h>

#include "morva-scene/page/navigation/runtime_host.h"

namespace morva::scene {
namespace {

ir::IrViewDocument view_named(const std::string& id) {
  ir::IrViewDocument view;
  view.view_id = id;
  return view;
}

TEST(RuntimeHostTest, AnEditForAnotherDocumentChangesNothing) {
  LiveViewDocument view(view_named("a"));
  LiveDataDocument data(ir::DataDocument{"data-a", {}, {}, {}});
  RuntimeHost::Parts parts;
  parts.document_key = "https://b.test/";
  parts.live_view = &view;
  parts.live_data = &data;
  RuntimeHost host(parts);
  const auto stale = host.apply_document_edit("https://a.test/", view_named("edited"), ir::DataDocument{});
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().message(), "The active document changed before the edit was applied");
  EXPECT_EQ(view.borrow()->view_id, "a");
  EXPECT_EQ(data.borrow()->document_id, "data-a");
  EXPECT_FALSE(host.documents_replaced());

  ASSERT_TRUE(host.apply_document_edit("https://b.test/", view_named("edited"), ir::DataDocument{"d2", {}, {}, {}}));
  EXPECT_EQ(view.borrow()->view_id, "edited");
  EXPECT_EQ(data.borrow()->document_id, "d2");
  EXPECT_TRUE(host.documents_replaced());
  EXPECT_TRUE(host.documents().has_value());

  RuntimeHost no_key(RuntimeHost::Parts{});
  EXPECT_FALSE(no_key.apply_document_edit("", view_named("x"), {}).has_value()) << "no current URL differs from all";
}

TEST(RuntimeHostTest, MissingDocumentsGiveNoneAndTheirOwnErrors) {
  LiveViewDocument view(view_named("a"));
  RuntimeHost::Parts parts;
  parts.document_key = "k";
  parts.live_view = &view;
  RuntimeHost host(parts);
  EXPECT_FALSE(host.documents().has_value());
  EXPECT_EQ(host.apply_document_edit("k", {}, {}).error().message(), "This host has no live web data");
  parts.live_view = nullptr;
  RuntimeHost bare(parts);
  EXPECT_EQ(bare.apply_document_edit("k", {}, {}).error().message(), "This host has no live web document");
  // Borrows end with the answer: the documents can be written afterwards.
  (void)host.documents();
  *view.borrow_mut() = view_named("b");
  EXPECT_FALSE(host.changed());
  (void)host.scene_context_mut();
  EXPECT_TRUE(host.changed());
}

TEST(RuntimeHostTest, HitTestsAreInTheHostRectangleAndComeBackInWindowCoordinates) {
  std::vector<std::pair<float, float>> asked;
  const std::unordered_map<std::string, ElementRect> rects{{"band", ElementRect{0, 300, 40, 20, 0}}};
  RuntimeHost::Parts parts;
  parts.viewport.rect = HostRect{100, 50, 200, 400};
  parts.viewport.scroll_y = 300;
  parts.element_rects = &rects;
  parts.page_hit_test = [&](float x, float y) -> std::optional<PageHit> {
    asked.emplace_back(x, y);
    if (y < 320) return std::nullopt;
    return PageHit{"7", std::uint32_t{7}, HostRect{0, 320, 80, 20}};
  };
  RuntimeHost host(parts);
  EXPECT_FALSE(host.web_hit_test(300, 60).has_value()) << "the right edge is outside";
  EXPECT_FALSE(host.web_hit_test(150, 450).has_value()) << "the bottom edge is outside";
  EXPECT_FALSE(host.web_hit_test(99, 60).has_value());

  // 10 px below the host's top with the page scrolled by 300: the document at y = 310, not a page hit, so the
  // topmost rectangle-table entry holding the point.
  const auto from_table = host.web_hit_test(100, 60);
  ASSERT_TRUE(from_table.has_value()) << "the left and top edges are inside";
  EXPECT_EQ(asked.back(), (std::pair<float, float>{0, 310}));
  EXPECT_EQ(from_table->id, "band");
  EXPECT_EQ(from_table->rect, (HostRect{100, 50, 40, 20}));
  const auto page_hit = host.web_hit_test(110, 80);
  ASSERT_TRUE(page_hit.has_value());
  EXPECT_EQ(page_hit->id, "7");
  EXPECT_EQ(std::get<std::uint32_t>(page_hit->node), 7u);
  EXPECT_EQ(page_hit->rect, (HostRect{100, 70, 80, 20})) << "300 px higher than in the document";
}

TEST(RuntimeHostTest, TheRectangleTableGivesTheHighestStackingOrder) {
  const std::unordered_map<std::string, ElementRect> rects{
      {"low", ElementRect{0, 0, 50, 50, 1}}, {"high", ElementRect{10, 10, 20, 20, 5}}};
  RuntimeHost::Parts parts;
  parts.viewport.rect = HostRect{0, 0, 100, 100};
  parts.element_rects = &rects;
  RuntimeHost host(parts);
  EXPECT_EQ(host.web_hit_test(15, 15)->id, "high");
  EXPECT_EQ(std::get<std::string>(host.web_hit_test(15, 15)->node), "high");
  EXPECT_EQ(host.web_hit_test(40, 40)->id, "low");
  EXPECT_EQ(host.web_hit_test(30, 30)->id, "low") << "right and bottom edges of an entry are outside it";
  EXPECT_FALSE(host.web_hit_test(60, 60).has_value());
}

}  // namespace
}  // namespace morva::scene
