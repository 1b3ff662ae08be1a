// The panel's drawing, checked on the painter's recorded commands, and its own input handling.
#include <algorithm>

#include <gtest/gtest.h>

#include "morva-inspector/panel.h"
#include "morva-inspector/panel_drawing.h"
#include "morva-inspector/tests/recorded.h"

namespace morva::inspector {
namespace {

using testing::fills;
using testing::find_text;
using testing::hits;
using testing::make_painter;
using testing::text_strings;
using testing::texts;

// Added to the panel's own z values, so a hit region expected at kBase + 10300 is at 11300.
constexpr std::int32_t kBase = 1000;

// Draws with no view document and no node boxes, so a test sees only what the state and the
// optional data document bring in.
zog::draw::Painter draw(const DevtoolsState& state, float width, float height, const ir::DataDocument* data = nullptr) {
  auto painter = make_painter();
  build_devtools_panel(state, nullptr, data, {}, painter, width, height, kBase);
  return painter;
}

// Each tab starts 8 px after the previous one ends: 10 + 118 + 8 = 136, 136 + 111 + 8 = 255, 255 +
// 66 + 8 = 329. The two buttons are placed from the right edge: 968 is 1000 - 12 - 20, and 940
// leaves 8 px before it. A changed tab width therefore moves the tabs after it.
TEST(PanelFrame, TabsButtonsAndTheirHitRegions) {
  DevtoolsState state;
  state.active_tab = DevtoolsTab::Console;
  const auto painter = draw(state, 1000, 200);
  const auto regions = hits(painter);
  const struct {
    std::uint32_t id;
    zog::draw::PaintRect rect;
  } expected[] = {{1201, {10, 3, 118, 24}},  {1202, {136, 3, 111, 24}}, {1203, {255, 3, 66, 24}},
                  {1204, {329, 3, 101, 24}}, {1205, {940, 6, 20, 20}},  {1200, {968, 6, 20, 20}}};
  for (const auto& e : expected) {
    // Looked up by id, so the order in which regions are recorded does not matter.
    const auto found = std::ranges::find_if(regions, [&](const testing::Hit& h) { return h.id == e.id; });
    ASSERT_NE(found, regions.end()) << e.id;
    EXPECT_EQ(found->rect, e.rect) << e.id;
    EXPECT_EQ(found->z, kBase + 10300) << e.id;
  }
  // The active tab is white with an underline; the others are muted.
  const auto all = texts(painter);
  EXPECT_EQ(find_text(all, "Console")->color, devtools_color(colors::kWhite));
  // The first tab's icon starts 8 px in and is 18 px wide, so a label offset of 32 leaves 6 px
  // after such an icon. "Data" has no icon and starts after the 8 px alone.
  EXPECT_FLOAT_EQ(find_text(all, "Console")->x, 136 + 32);
  EXPECT_EQ(find_text(all, "Data")->color, devtools_color(colors::kInactiveText));
  EXPECT_FLOAT_EQ(find_text(all, "Data")->x, 255 + 8);
  const auto all_fills = fills(painter);
  const auto underline = std::ranges::find_if(all_fills, [](const testing::Fill& f) { return f.z == kBase + 10130; });
  ASSERT_NE(underline, all_fills.end());
  // The underline covers the last 2 px of the tab, whose bottom is 3 + 24 = 27.
  EXPECT_EQ(underline->rect, (zog::draw::PaintRect{136, 25, 111, 2}));
  // Icons: the two tab icons and the close button, tinted by state.
  ASSERT_EQ(painter.icons.size(), 3u);
  // Icons are kept in a list of their own, apart from the commands, and are checked by position:
  // the order they are added in matters here.
  EXPECT_EQ(painter.icons[0].path, "images/square-mouse-pointer.svg");
  EXPECT_EQ(painter.icons[0].rect, (zog::draw::PaintRect{18, 6, 18, 18}));
  EXPECT_EQ(painter.icons[1].style->stroke, devtools_color(colors::kWhite));
  EXPECT_EQ(painter.icons[2].path, "images/x.svg");
  EXPECT_EQ(painter.icons[2].rect, (zog::draw::PaintRect{968, 6, 20, 20}));
}

TEST(PanelFrame, ContentTakesWhatTheTabBarLeaves) {
  DevtoolsState state;
  state.active_tab = DevtoolsTab::Console;
  // Finds the content area by its z value; nullopt means that no such fill was recorded.
  const auto content = [](const zog::draw::Painter& p) -> std::optional<zog::draw::PaintRect> {
    for (const auto& f : fills(p)) {
      if (f.z == kBase + 10105) return f.rect;
    }
    return std::nullopt;
  };
  const auto tall = draw(state, 500, 100);
  // The tab bar takes 32 px, which leaves 100 - 32 = 68.
  EXPECT_EQ(content(tall), (zog::draw::PaintRect{0, 32, 500, 68}));
  // A depth of zero after drawing shows that the clips opened by the panel were closed again.
  EXPECT_EQ(tall.clip_depth, 0u);

  // At 30 px the panel is lower than its own tab bar, so no content may be drawn: no fill or text
  // may start at y 32 or below.
  const auto short_panel = draw(state, 500, 30);
  EXPECT_EQ(content(short_panel), std::nullopt);
  for (const auto& f : fills(short_panel)) EXPECT_LT(f.rect.y, 32) << f.z;
  for (const auto& t : texts(short_panel)) EXPECT_LT(t.y, 32) << t.text;
}

TEST(PanelConsole, FollowingLinesStartBelowTheFilterBar) {
  DevtoolsState state;
  state.active_tab = DevtoolsTab::Console;
  state.console_lines = {{"js", "one", ConsoleLine::Level::Log},
                         {"layout", "two", ConsoleLine::Level::Warning},
                         {"ir", "three", ConsoleLine::Level::Error}};
  const auto all = texts(draw(state, 800, 172));  // 140 px of content
  // Lines are 18 px high and start at 60, which is the 32 px tab bar plus 28 px for the filter
  // bar. All three fit, so following the end causes no scroll.
  EXPECT_FLOAT_EQ(find_text(all, "[LOG]")->y, 60 + 14.04f);
  EXPECT_FLOAT_EQ(find_text(all, "[WRN]")->y, 78 + 14.04f);
  EXPECT_FLOAT_EQ(find_text(all, "[ERR]")->y, 96 + 14.04f);
  // The category takes 6 px per byte, and "[layout]" has 8 bytes, so the message starts at 44 + 48
  // = 92.
  EXPECT_FLOAT_EQ(find_text(all, "two")->x, 44 + 6 * 8);  // after "[layout]"
  EXPECT_EQ(find_text(all, "[ERR]")->color, devtools_color(colors::kErrorTag));
}

// Following ends as soon as the wheel moves away from the last line, and starts again once the
// scroll is back at the end.
TEST(PanelConsole, WheelUpLeavesTheNewestLineAndTheEndFollowsAgain) {
  DevtoolsState state;
  state.active_tab = DevtoolsTab::Console;
  for (int i = 0; i < 20; ++i) state.console_lines.push_back({"js", "line", ConsoleLine::Level::Log});
  const PanelInput input{.width = 800, .height = 200};  // 140 px of lines: the end is at 360 - 140 = 220
  // A positive delta scrolls up. The state still follows here, so the move counts from the end at
  // 220, giving 220 - 40 = 180, and not from the stored scroll value.
  EXPECT_FALSE(handle_panel_event(state, PanelScroll{0, 40, 10, 100}, input));
  EXPECT_FALSE(state.console_follow);
  EXPECT_FLOAT_EQ(state.console_scroll, 180);
  EXPECT_FLOAT_EQ(find_text(texts(draw(state, 800, 200)), "[LOG]")->y, 60 - 180 + 18 * 9 + 14.04f);
  (void)handle_panel_event(state, PanelScroll{0, -100, 10, 100}, input);
  // 100 px down from 180 goes past the end at 220, which turns following on again.
  EXPECT_TRUE(state.console_follow);
}

TEST(PanelConsole, ChipsToggleTheirCategoryInTheFilter) {
  DevtoolsState state;
  state.active_tab = DevtoolsTab::Console;
  state.console_lines = {{"js", "from js", ConsoleLine::Level::Log}, {"ir", "from ir", ConsoleLine::Level::Log}};
  const auto chip_regions = hits(draw(state, 800, 200));
  ASSERT_TRUE(std::ranges::any_of(chip_regions, [](const testing::Hit& h) {
    return h.id == 1208 && h.rect == zog::draw::PaintRect{6 + 86 + 6 + 58 + 6, 35, 30, 19};
  }));
  // The press position, x 120, lies outside the chip, which starts at 162. The region id alone
  // decides which chip is toggled.
  EXPECT_FALSE(handle_panel_event(state, PanelClick{ButtonState::Pressed, 1208, 120, 40}, {}));  // "js"
  // The filter holds the categories to show. An empty set shows all lines, so the second press
  // brings "from ir" back.
  EXPECT_EQ(state.console_filter, (std::set<std::string>{"js"}));
  const auto shown = text_strings(texts(draw(state, 800, 200)));
  EXPECT_NE(std::ranges::find(shown, "from js"), shown.end());
  EXPECT_EQ(std::ranges::find(shown, "from ir"), shown.end());
  (void)handle_panel_event(state, PanelClick{ButtonState::Pressed, 1208, 120, 40}, {});
  EXPECT_TRUE(state.console_filter.empty());
}

TEST(PanelData, SectionsWithPlaceholdersAndBlankRows) {
  DevtoolsState state;
  state.active_tab = DevtoolsTab::Data;
  ir::DataDocument data;
  data.nodes.push_back({"hero", std::nullopt, ir::data_kind::Text{"Hello", std::nullopt, std::nullopt}});
  data.nodes.push_back({"pic", "w1", ir::data_kind::Image{"a.png", 320, 12.5, std::nullopt}});
  data.channels.push_back({"updates", ir::DataChannelKind::RequestResponse, std::nullopt});
  // Only "pic" is open, so "hero" adds a single row and its text "Hello" is not listed.
  state.expanded_data_ids = {"pic"};
  auto all = texts(draw(state, 800, 400, &data));
  std::erase_if(all, [](const testing::Text& t) { return t.y < 32; });  // the tab bar
  EXPECT_EQ(text_strings(all),
            (std::vector<std::string>{"Data Nodes", "\u25B6 hero [Text]", "\u25BC pic [Image]", "source: a.png",
                                      "width: 320", "height: 12.5", "widget_id: w1", "Bindings", "(none)",
                                      "Channels", "updates [RequestResponse]"}));
  // Rows are 18 px high from y 32, as this tab has no filter bar. The title, two nodes and four
  // detail rows fill rows 0 to 6, row 7 is blank, and "Bindings" is row 8.
  EXPECT_FLOAT_EQ(find_text(all, "Bindings")->y, 32 + 18 * 8 + 14.04f);  // after one blank row
  EXPECT_FLOAT_EQ(find_text(all, "Channels")->y, 32 + 18 * 11 + 14.04f);
  EXPECT_FLOAT_EQ(find_text(all, "source: a.png")->x, 42);
}

TEST(PanelMutations, TimeKindSubjectAndDetailPlacement) {
  DevtoolsState state;
  state.active_tab = DevtoolsTab::Mutations;
  EXPECT_NE(find_text(texts(draw(state, 800, 200)), "No mutations recorded"), nullptr);

  // Times are in milliseconds and shown in seconds with three decimals, so 12345 reads 12.345 and
  // 5 is padded to 0.005.
  state.mutation_log = {{"IrDiff", "", "3 ops", 12345}, {"ReplaceText", "title", "", 5}};
  const auto all = texts(draw(state, 800, 200));
  const auto* time = find_text(all, "[+12.345s]");
  ASSERT_NE(time, nullptr);
  // The time starts at 16 and takes 6 px per byte: "[+12.345s]" has 10 bytes, so the kind starts
  // at 76. In the second entry the time is one byte shorter and the kind starts at 70.
  EXPECT_FLOAT_EQ(find_text(all, "IrDiff")->x, 76);
  EXPECT_EQ(find_text(all, "IrDiff")->color, devtools_color(colors::kAccent));
  // No subject: the dash follows the kind at once.
  EXPECT_FLOAT_EQ(find_text(all, " \u2014 ")->x, 76 + 7 * 6 + 4);
  EXPECT_FLOAT_EQ(find_text(all, "3 ops")->x, 76 + 7 * 6 + 4 + 20);
  EXPECT_NE(find_text(all, "[+0.005s]"), nullptr);
  EXPECT_FLOAT_EQ(find_text(all, "title")->x, 16 + 6 * 9 + 7 * 11 + 4 + 27.5f);
}

TEST(PanelInput, RegionsSwitchCloseAndPickOnPressOnly) {
  DevtoolsState state;
  state.open = true;
  // Handlers return true when the event was not used and may go on to others, and false when the
  // panel took it.
  const auto press = [&](std::uint32_t region) {
    return handle_panel_event(state, PanelClick{ButtonState::Pressed, region, 0, 0}, {});
  };
  // A release alone must not start picking, and the release after a press must not undo it; both
  // are passed on as unused.
  EXPECT_TRUE(handle_panel_event(state, PanelClick{ButtonState::Released, 1205, 0, 0}, {}));
  EXPECT_FALSE(state.picking);
  EXPECT_FALSE(press(1205));
  EXPECT_TRUE(handle_panel_event(state, PanelClick{ButtonState::Released, 1205, 0, 0}, {}));
  EXPECT_TRUE(state.picking);
  EXPECT_FALSE(press(1203));
  EXPECT_EQ(state.active_tab, DevtoolsTab::Data);
  EXPECT_TRUE(press(999));  // an unknown region is a press in the (absent) tree
  EXPECT_FALSE(press(1200));
  EXPECT_FALSE(state.open);
  EXPECT_TRUE(handle_panel_event(state, PanelMove{1, 1}, {}));
  EXPECT_TRUE(handle_panel_event(state, PanelKey{ButtonState::Pressed, false, false, false, true, keys::kC}, {}))
      << "nothing selected: the copy key is not used";
}

TEST(PanelInput, ElementsWheelMovesTreeAndDetailsTogether) {
  DevtoolsState state;
  ir::IrViewDocument doc;
  // Default nodes are enough, since the limit depends on their number. The 168 is the panel's 200
  // px less the 32 px tab bar.
  doc.nodes.resize(30);  // the tree scrolls up to 20 * 30 + 100 - 168 = 532
  const PanelInput input{.view_document = &doc, .width = 800, .height = 200};
  (void)handle_panel_event(state, PanelScroll{0, -1000, 0, 50}, input);
  EXPECT_FLOAT_EQ(state.elements_scroll, 532);
  // The details stop at their own limit of 450, so one large wheel step leaves the two panes at
  // different offsets; the next step moves both by 100.
  EXPECT_FLOAT_EQ(state.details_scroll, 450);
  (void)handle_panel_event(state, PanelScroll{0, 100, 0, 50}, input);
  EXPECT_FLOAT_EQ(state.elements_scroll, 432);
  EXPECT_FLOAT_EQ(state.details_scroll, 350);
}

TEST(PanelTexts, CutsFallOnCharacterBoundaries) {
  // The two bytes of "é" are at 2 and 3, so a cut after 3 bytes would split it and falls back to
  // 2. A limit of 4 keeps it whole.
  EXPECT_EQ(truncate_at_char_boundary("ab\xc3\xa9z", 3), "ab");
  EXPECT_EQ(truncate_at_char_boundary("ab\xc3\xa9z", 4), "ab\xc3\xa9");
  EXPECT_EQ(truncate_at_char_boundary("abc", 10), "abc");
}

}  // namespace
}  // namespace morva::inspector
