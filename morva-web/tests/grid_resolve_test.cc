/*
 * Feeds CSS grid text to the value parsers and compares the resulting tracks, areas, lines and
 * style fields, without running any layout. Most tests are tables of input and expected value,
 * with the input printed when a row fails. Lengths build up to track sizes, those to track lists
 * with repeats, and lists to whole templates. The placement parsers at the end write into a
 * ComputedStyle and touch only the fields their text sets, so the order of calls on one style
 * matters there.
 */
#include "morva-web/style/values/grid.h"

#include <gtest/gtest.h>

namespace morva::web {
namespace {

using css::GridTrackSize;
using Kind = GridTrackSize::Kind;

// The sides differ so that vw, vh, vmin and vmax cannot be confused: 10vmin is 60 and 10dvmax is
// 80.
constexpr Viewport kViewport{800.0f, 600.0f};
// Differs from the 16 px that rem uses, so 2em gives 40 and 1rem gives 16, and a mix-up of the two
// units fails.
constexpr float kFontSize = 20.0f;

GridTrackSize track(std::string_view text) { return parse_grid_track_size(text, kFontSize, kViewport); }
GridTrackList list(std::string_view text) { return parse_grid_track_list(text, kFontSize, kViewport); }

TEST(GridResolveTest, LengthsConvertToPixels) {
  struct Case {
    std::string_view text;
    std::optional<float> px;
  };
  // Points convert at 96 / 72, so 12pt is 16. A bare number counts as pixels, and blanks and
  // exponents are accepted. A unit without a number is rejected, and so are "inf" and "nan", which
  // common number parsers would read as values.
  const Case cases[] = {
      {"0", 0.0f},           {"2em", 40.0f},          {"1rem", 16.0f},
      {"10vmin", 60.0f},     {"10dvmax", 80.0f},      {"10vw", 80.0f},
      {"10svh", 60.0f},      {"12pt", 16.0f},         {"1in", 96.0f},
      {"5", 5.0f},           {"-10px", -10.0f},       {" 1.5e1px ", 15.0f},
      {"vw", std::nullopt},  {"px", std::nullopt},    {"infpx", std::nullopt},
      {"nan", std::nullopt}, {"1,5px", std::nullopt}, {"auto", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<float> px = resolve_grid_length(c.text, kFontSize, kViewport);
    ASSERT_EQ(px.has_value(), c.px.has_value()) << c.text;
    if (px) {
      EXPECT_FLOAT_EQ(*px, *c.px) << c.text;
    }
  }
}

// A default GridTrackSize is an auto track, and text that is not understood yields the same value,
// so a bad entry still takes up its place in a list. A percentage becomes a flexible factor: 50%
// is 0.5fr. The flag of minmax_auto_max tells a factor (true) from pixels (false).
TEST(GridResolveTest, TrackSizes) {
  struct Case {
    std::string_view text;
    GridTrackSize expected;
  };
  const Case cases[] = {
      {"auto", {}},
      {"min-content", {.kind = Kind::MinContent}},
      {"max-content", {.kind = Kind::MaxContent}},
      {"2.5fr", GridTrackSize::fr(2.5f)},
      {"100px", GridTrackSize::px(100.0f)},
      {"1rem", GridTrackSize::px(16.0f)},
      {"50%", GridTrackSize::fr(0.5f)},
      {"minmax(150px, 1fr)", GridTrackSize::minmax_px_fr(150.0f, 1.0f)},
      {"minmax(10px, 2em)", GridTrackSize::minmax_px_px(10.0f, 40.0f)},
      {"minmax(auto, 3fr)", GridTrackSize::minmax_auto_max(3.0f, true)},
      {"minmax(auto, 30px)", GridTrackSize::minmax_auto_max(30.0f, false)},
      // A minimum below an auto maximum: an auto track that keeps the minimum.
      {"minmax(60px, auto)", GridTrackSize::minmax_px_auto(60.0f)},
      {"minmax(auto, auto)", {}},
      {"minmax(10%, 1fr)", {}},
      {"minmax(min-content, 1fr)", {}},
      {"fit-content(100px)", {}},
      {"[a]", {}},
      {"bogus", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(track(c.text), c.expected) << c.text;
}

TEST(GridResolveTest, TrackListsDropNamesAndExpandRepeats) {
  struct Case {
    std::string_view text;
    std::size_t count;
  };
  // Line names in brackets add no track, also inside a repeat. Nested repeats multiply, 2 * 2 = 4.
  // A count of zero or less, or a repeat without a comma, yields nothing, while a count that is
  // not a number still yields one track.
  const Case cases[] = {
      {"100px [a b] 1fr", 2},
      {"repeat(3, 100px 1fr)", 6},
      {"50px repeat(2, 1fr 2fr)", 5},
      {"repeat(2, 10px) repeat(3, 20px)", 5},
      {"repeat(2, [x] repeat(2, 1px))", 4},
      {"repeat(0, 1px)", 0},
      {"repeat(-1, 1px)", 0},
      {"repeat(1px)", 0},
      {"none", 0},
      {"", 0},
      {"1px repeat(x, 2px)", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(list(c.text).tracks.size(), c.count) << c.text;

  const GridTrackList names = list("100px [a b] 1fr");
  EXPECT_EQ(names.tracks, (std::vector{GridTrackSize::px(100.0f), GridTrackSize::fr(1.0f)}));
  EXPECT_EQ(list("50px repeat(2, 1fr 2fr)").tracks[4], GridTrackSize::fr(2.0f));
}

// The number of auto repetitions depends on the container's width, which the parser does not know.
// It therefore lists a single repetition and stores the minimum for the layout to count with. A
// 1fr track has no such minimum, so none is stored.
TEST(GridResolveTest, AutoRepeatsKeepTheirMinimum) {
  const GridTrackList fit = list("repeat(auto-fit, minmax(150px, 1fr))");
  EXPECT_EQ(fit.tracks, std::vector{GridTrackSize::minmax_px_fr(150.0f, 1.0f)});
  EXPECT_EQ(fit.auto_fit_min_px, 150.0f);
  EXPECT_FALSE(fit.auto_fill_min_px);

  const GridTrackList fill = list("repeat(auto-fill, 200px)");
  EXPECT_EQ(fill.tracks, std::vector{GridTrackSize::px(200.0f)});
  EXPECT_EQ(fill.auto_fill_min_px, 200.0f);

  const GridTrackList factor = list("repeat(auto-fill, 1fr)");
  EXPECT_EQ(factor.tracks, std::vector{GridTrackSize::fr(1.0f)});
  EXPECT_FALSE(factor.auto_fill_min_px);

  // Inside a longer list an auto repeat is one unreadable track.
  const GridTrackList mixed = list("repeat(auto-fill, 200px) 1fr");
  EXPECT_EQ(mixed.tracks, (std::vector{GridTrackSize{}, GridTrackSize::fr(1.0f)}));
  EXPECT_FALSE(mixed.auto_fill_min_px);
}

// The cap must hold before memory is spent on the tracks. The counts include one too long for a
// 64-bit integer and two nested repeats that multiply to ten billion. The last line, 3000 * 3 =
// 9000, shows that lists below the cap are left whole.
TEST(GridResolveTest, RepeatCountsStopAtTheTrackCap) {
  EXPECT_EQ(list("repeat(100000000, 1px)").tracks.size(), kMaxGridTracks);
  EXPECT_EQ(list("repeat(99999999999999999999999, 1px 2px)").tracks.size(), kMaxGridTracks);
  EXPECT_EQ(list("1px repeat(100000, repeat(100000, 1px))").tracks.size(), kMaxGridTracks);
  EXPECT_EQ(list("repeat(5000, 1px 2px 3px)").tracks.size(), kMaxGridTracks);
  EXPECT_EQ(list("repeat(3000, 1px 2px 3px)").tracks.size(), 9000u);
}

// Runs of blanks inside a row shrink to one, and an empty row or one whose quote is never closed
// is dropped. If no row is left, the result is empty instead of a list without rows.
TEST(GridResolveTest, TemplateAreas) {
  EXPECT_EQ(parse_grid_template_areas(R"("a   b" "" "c c")"), (std::vector<std::string>{"a b", "c c"}));
  EXPECT_EQ(parse_grid_template_areas(R"("a b" "c)"), (std::vector<std::string>{"a b"}));
  EXPECT_FALSE(parse_grid_template_areas("none"));
  EXPECT_FALSE(parse_grid_template_areas(R"("  ")"));
  // CSS strings take either quote; one quote inside the other's string is text.
  EXPECT_EQ(parse_grid_template_areas("'a a' 'b c'"), (std::vector<std::string>{"a a", "b c"}));
  EXPECT_EQ(parse_grid_template_areas(R"('a' "b")"), (std::vector<std::string>{"a", "b"}));
}

TEST(GridResolveTest, TemplateReadsRowsAreasAndColumns) {
  // A track size after a quoted row belongs to that row, and a row without one gets an auto track,
  // which keeps rows and areas equal in number.
  const GridTemplate areas = parse_grid_template(R"("a a" 40px "b c" / 1fr 2fr)", kFontSize, kViewport);
  EXPECT_EQ(areas.areas, (std::vector<std::string>{"a a", "b c"}));
  EXPECT_EQ(areas.rows, (std::vector{GridTrackSize::px(40.0f), GridTrackSize{}}));
  EXPECT_EQ(areas.columns.tracks, (std::vector{GridTrackSize::fr(1.0f), GridTrackSize::fr(2.0f)}));

  const GridTemplate single = parse_grid_template("'a a' 40px 'b c' / 1fr 2fr", kFontSize, kViewport);
  EXPECT_EQ(single.areas, (std::vector<std::string>{"a a", "b c"}));
  EXPECT_EQ(single.rows, (std::vector{GridTrackSize::px(40.0f), GridTrackSize{}}));
  EXPECT_EQ(single.columns.tracks.size(), 2u);

  // Without quoted strings the part before the slash is a row track list.
  const GridTemplate plain = parse_grid_template("100px 1fr / 50px", kFontSize, kViewport);
  EXPECT_EQ(plain.rows, (std::vector{GridTrackSize::px(100.0f), GridTrackSize::fr(1.0f)}));
  EXPECT_EQ(plain.columns.tracks, std::vector{GridTrackSize::px(50.0f)});
  EXPECT_FALSE(plain.areas);

  // Without a slash or quotes the whole text is read as columns.
  const GridTemplate columns_only = parse_grid_template("1fr 1fr", kFontSize, kViewport);
  EXPECT_TRUE(columns_only.rows.empty());
  EXPECT_EQ(columns_only.columns.tracks.size(), 2u);

  // A slash inside repeat() or a quoted row does not split.
  const GridTemplate nested = parse_grid_template(R"("a/b" / repeat(auto-fill, 30px))", kFontSize, kViewport);
  EXPECT_EQ(nested.areas, std::vector<std::string>{"a/b"});
  EXPECT_EQ(nested.columns.auto_fill_min_px, 30.0f);
}

// Line numbers are kept in 16 signed bits, so 40000 is refused instead of wrapping to a negative
// line, which would count from the far end.
TEST(GridResolveTest, LinesAndLinePairs) {
  EXPECT_EQ(parse_grid_line("-1"), -1);
  EXPECT_EQ(parse_grid_line("+3"), 3);
  EXPECT_FALSE(parse_grid_line("auto"));
  EXPECT_FALSE(parse_grid_line("40000"));
  EXPECT_FALSE(parse_grid_line("span 2"));
  EXPECT_FALSE(parse_grid_line("2.5"));

  struct Case {
    std::string_view text;
    GridLinePair expected;
  };
  // The fields are start, end and span. A pair has room for one span, so the first wins in "span 2
  // / span 5". A span without a usable number counts as 1.
  const Case cases[] = {
      {"span 2 / 4", {std::nullopt, 4, 2}},
      {"1 / span 3", {1, std::nullopt, 3}},
      {"span 2 / span 5", {std::nullopt, std::nullopt, 2}},
      {"1 / 3", {1, 3, std::nullopt}},
      {"span", {std::nullopt, std::nullopt, 1}},
      {"span x", {std::nullopt, std::nullopt, 1}},
      {"-1", {-1, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_grid_line_pair(c.text), c.expected) << c.text;
}

// All calls work on the same style, so each one shows which fields it leaves alone. "1 / 3" names
// no span, so the 2 from the first call is still there afterwards.
TEST(GridResolveTest, LinePlacementKeepsAnEarlierSpan) {
  css::ComputedStyle style;
  parse_grid_line_placement(style, "grid-column", "span 2");
  parse_grid_line_placement(style, "grid-column", "1 / 3");
  EXPECT_EQ(style.grid_column_start, 1);
  EXPECT_EQ(style.grid_column_end, 3);
  EXPECT_EQ(style.grid_column_span, 2);

  parse_grid_line_placement(style, "grid-row", "span 2 / 4");
  EXPECT_FALSE(style.grid_row_start);
  EXPECT_EQ(style.grid_row_end, 4);
  EXPECT_EQ(style.grid_row_span, 2);

  // The single-line property takes a line number only, so a span leaves the start unset.
  parse_grid_line_placement(style, "grid-row-start", "span 2");
  EXPECT_FALSE(style.grid_row_start);
  parse_grid_line_placement(style, "grid-column-end", "-2");
  EXPECT_EQ(style.grid_column_end, -2);
}

TEST(GridResolveTest, GridArea) {
  css::ComputedStyle style;
  // The order is row start, column start, row end, column end. With three values the column end
  // stays unset.
  parse_grid_area(style, "2 / 1 / 4");
  EXPECT_EQ(style.grid_row_start, 2);
  EXPECT_EQ(style.grid_column_start, 1);
  EXPECT_EQ(style.grid_row_end, 4);
  EXPECT_FALSE(style.grid_column_end);
  EXPECT_FALSE(style.grid_area);

  // Taken after the first call, so the comparison also shows that rejected text does not clear the
  // lines set before.
  const css::ComputedStyle before = style;
  for (const std::string_view unchanged : {"a / b", "auto", "", "1/2/3/4/5"}) {
    parse_grid_area(style, unchanged);
    EXPECT_EQ(style, before) << unchanged;
  }
  // A single name is stored as the area, without the blanks around it.
  parse_grid_area(style, " header ");
  EXPECT_EQ(style.grid_area, "header");
}

TEST(GridResolveTest, AutoFlowKeywords) {
  EXPECT_EQ(parse_grid_auto_flow_value("dense row"), css::GridAutoFlow::Row);
  EXPECT_EQ(parse_grid_auto_flow_value(" column dense "), css::GridAutoFlow::ColumnDense);
  EXPECT_EQ(parse_grid_auto_flow_value("dense"), css::GridAutoFlow::Dense);
  EXPECT_EQ(parse_grid_auto_flow_value("column"), css::GridAutoFlow::Column);
}

}  // namespace
}  // namespace morva::web
