/*
 * Checks the keyword parsers in two ways. A loop runs the parser of each table row over that row's
 * own keywords, so a new row is covered without a new test. As the loop takes its expectations
 * from the same table, fixed cases and list sizes pin what the table must hold. The remaining
 * tests cover parsers that do more than match a word, such as rebuilding a list, trimming free
 * text or checking a function's arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "morva-web/style/values/keywords.h"
#include "property_test_support.h"

namespace morva::web {
namespace {

TEST(KeywordRowsTest, EveryRowTakesExactlyItsKeywordsAsWrittenTrimmed) {
  for (const KeywordRow& row : keyword_rows()) {
    for (const std::string_view keyword : row.keywords) {
      EXPECT_EQ(describe(row.parse(" " + std::string(keyword) + "\t")), describe(Kw(keyword)));
      // Letter case counts: the first letter raised is another word.
      std::string raised(keyword);
      // A leading hyphen has no upper case, so the letter after it is raised: "-webkit-box"
      // becomes "-Webkit-box".
      char& first_letter = raised[raised[0] == '-' ? 1 : 0];
      // The arithmetic holds for lower-case ASCII letters only, so a keyword must start with one,
      // after its optional hyphen.
      first_letter = static_cast<char>(first_letter - 'a' + 'A');
      EXPECT_EQ(row.parse(raised), std::nullopt) << raised;
      // An added letter catches a parser that is content with a matching prefix, as "hiddenx"
      // would show.
      EXPECT_EQ(row.parse(std::string(keyword) + "x"), std::nullopt) << keyword;
    }
    // No row holds a CSS-wide keyword or accepts the empty text.
    EXPECT_EQ(row.parse("inherit"), std::nullopt);
    EXPECT_EQ(row.parse(""), std::nullopt);
  }
}

TEST(KeywordRowsTest, EdgeCases) {
  // A keyword of two words is matched as one fixed text: "row dense" passes, but a second space or
  // the reverse order does not.
  expect_parser_cases({
      {parse_visibility, " hidden ", Kw("hidden")},
      {parse_visibility, "HIDDEN", std::nullopt},
      {parse_grid_auto_flow, "row dense", Kw("row dense")},
      {parse_grid_auto_flow, "row  dense", std::nullopt},
      {parse_grid_auto_flow, "dense row", std::nullopt},
      {parse_text_decoration_line, "underline overline", std::nullopt},
      {parse_cursor, "url(hand.cur), pointer", std::nullopt},
      {parse_cursor, "zoom-in", Kw("zoom-in")},
      {parse_mask_repeat, "repeat no-repeat", std::nullopt},
      {parse_font_style, "oblique 10deg", std::nullopt},
      {parse_display, "inline-table", Kw("inline-table")},
      {parse_display, "Block", std::nullopt},
      {parse_display, "block flow", std::nullopt},
      {parse_box_sizing, "border-box", Kw("border-box")},
  });
}

// Kept on purpose, as the cascade expects it: `display` keeps "-webkit-box" although the computed display kinds
// have none (the cascade maps it onto block), and `cursor` takes 36 keywords although the computed cursor kinds
// are fewer. Do not widen or narrow one side alone.
TEST(KeywordRowsTest, KeptOnPurposeDisplayAndCursorLists) {
  expect_parser_cases({
      {parse_display, "flow-root", Kw("flow-root")},
      {parse_display, "-webkit-box", Kw("-webkit-box")},
  });
  std::size_t cursor_keywords = 0;
  std::size_t display_keywords = 0;
  for (const KeywordRow& row : keyword_rows()) {
    // Rows are found by the address of their parser. If a parser is missing from the table, its
    // count stays 0 and the check below fails.
    if (row.parse == &parse_cursor) cursor_keywords = row.keywords.size();
    if (row.parse == &parse_display) display_keywords = row.keywords.size();
  }
  // Adding or removing a keyword in either list means changing these numbers too.
  EXPECT_EQ(cursor_keywords, 36u);
  EXPECT_EQ(display_keywords, 22u);
}

TEST(SpecialKeywordLonghandsTest, TouchActionRebuildsPanAndZoomInFixedOrder) {
  // The input order and repeats are lost because the result is rebuilt as pan-x, pan-y,
  // pinch-zoom: "pan-y pan-x pan-y" gives "pan-x pan-y". `auto` and `none` cannot be combined with
  // a pan keyword.
  expect_parser_cases({
      {parse_touch_action, "pinch-zoom pan-x", Kw("pan-x pinch-zoom")},
      {parse_touch_action, "pan-y pan-x", Kw("pan-x pan-y")},
      {parse_touch_action, "pan-y  pan-x\tpan-y", Kw("pan-x pan-y")},
      {parse_touch_action, " manipulation ", Kw("manipulation")},
      {parse_touch_action, "none", Kw("none")},
      {parse_touch_action, "pan-x auto", std::nullopt},
      {parse_touch_action, "pan-x none", std::nullopt},
      {parse_touch_action, "", std::nullopt},
  });
}

TEST(SpecialKeywordLonghandsTest, AlignSelfGridTracksAndFreeText) {
  // `auto` comes back as the dedicated auto value here, not as a keyword. Free text is trimmed at
  // its ends only, so the two spaces inside the quotes survive.
  expect_parser_cases({
      {parse_align_self, "auto", AutoValue()},
      {parse_align_self, "baseline", Kw("baseline")},
      {parse_align_self, "space-between", std::nullopt},
      {parse_align_self, "AUTO", std::nullopt},
      {parse_grid_auto_track, "", Kw("")},
      {parse_grid_auto_track, " auto ", AutoValue()},
      {parse_grid_auto_track, "minmax(10px, auto)", Kw("minmax(10px, auto)")},
      {parse_free_text, "   ", std::nullopt},
      {parse_free_text, " \"x  y\" ", Kw("\"x  y\"")},
      {parse_free_text, "Georgia, 'Times New Roman'", Kw("Georgia, 'Times New Roman'")},
  });
}

TEST(SpecialKeywordLonghandsTest, ContainerNameAndClipPath) {
  // The bytes C2 A0 are a no-break space in UTF-8, which splits a container name just as a plain
  // space does. For inset(), one to four lengths or percentages are needed, then an optional
  // `round` part, and the closing parenthesis is required.
  expect_parser_cases({
      {parse_container_name, "card", Kw("card")},
      {parse_container_name, "none", Kw("none")},
      {parse_container_name, "card/x", std::nullopt},
      {parse_container_name, "card list", std::nullopt},
      {parse_container_name, "card\xC2\xA0list", std::nullopt},
      {parse_clip_path, "none", Kw("none")},
      {parse_clip_path, "inset(10px 20% round 4px)", Kw("inset(10px 20% round 4px)")},
      {parse_clip_path, " inset(1px 2px 3px 4px) ", Kw("inset(1px 2px 3px 4px)")},
      {parse_clip_path, "inset(10px", std::nullopt},
      {parse_clip_path, "circle(50%)", std::nullopt},
      {parse_clip_path, "inset()", std::nullopt},
      {parse_clip_path, "inset(1px 2px 3px 4px 5px)", std::nullopt},
      {parse_clip_path, "inset(auto)", std::nullopt},
  });
}

}  // namespace
}  // namespace morva::web
