// View documents: reading, writing back, node lookup and the active breakpoint.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "morva-ir/view_document.h"

namespace morva::ir {
namespace {

// Takes view documents from JSON into IrViewDocument and back, and checks what is kept, dropped or
// refused on the way. Reading from a parsed value and reading from text are both covered, since
// they treat repeated keys differently. The remaining tests build small node lists and breakpoint
// maps and check lookup by id and the choice of breakpoint for a width.
TEST(ViewDocument, ReadsAndWritesBackNormalised) {
  auto doc = IrViewDocument::deserialize(Json::parse(R"({"$schema": "s", "view_id": "main", "root": "r",
      "computed_styles": {"1": {"opacity": 0}},
      "breakpoints": {"md": 768},
      "animations": {"fade": {"name": "fade"}},
      "interaction_rules": {"r": {"hover": null, "active": {"opacity": 1, "unknown": 3}}, "e": {}}})"));
  ASSERT_TRUE(doc) << doc.error().message();
  EXPECT_TRUE(doc->nodes.empty());
  // The input does carry computed styles, so this shows that they are skipped and not merely
  // missing.
  EXPECT_TRUE(doc->computed_styles.empty());
  EXPECT_EQ(doc->breakpoints.at("md"), 768.0);
  const IrInteractionRules& rules = doc->interaction_rules.at("r");
  // A null hover and a missing focus end up in the same unset state.
  EXPECT_FALSE(rules.hover);
  EXPECT_FALSE(rules.focus);
  ASSERT_TRUE(rules.active);
  // The unknown key beside opacity leaves no trace, so the diff equals one with opacity alone.
  EXPECT_EQ(*rules.active, (IrStyleDiff{.opacity = 1.0}));

  Json written = view_document_to_value(*doc);
  EXPECT_FALSE(written.contains("$schema"));
  EXPECT_FALSE(written.contains("computed_styles"));
  // The nodes key is written even when the list is empty, because the schema refuses a view
  // document without it.
  EXPECT_EQ(written.at("nodes"), Json::array());
  EXPECT_EQ(written.at("interaction_rules").at("r"), Json::parse(R"({"active": {"opacity": 1.0}})"));
  // Leaving out unset states does not remove the entry itself: "e" sets nothing and is still
  // written, as an empty object.
  EXPECT_EQ(written.at("interaction_rules").at("e"), Json::object());
  EXPECT_EQ(written.at("animations").at("fade").at("name"), "fade");
  EXPECT_TRUE(validate_normalized_view_document(*doc));

  // Empty maps are left out.
  auto bare = IrViewDocument::deserialize(Json::parse(R"(["v", "r"])"));
  // An array is read by position: "v" is view_id, "r" is root, and the four fields after them take
  // their defaults. The two required fields are therefore the shortest array accepted.
  ASSERT_TRUE(bare);
  EXPECT_EQ(view_document_to_value(*bare), Json::parse(R"({"view_id": "v", "root": "r", "nodes": []})"));
}

// Messages are compared in full. With several fields missing the first in declared order is named,
// so {} reports view_id and not root. Arrays are refused at one element, which lacks root, and at
// seven, one more than the six fields.
TEST(ViewDocument, RefusesWhatTheRulesRefuse) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({})", "missing field `view_id`"},
      {R"({"view_id": "v"})", "missing field `root`"},
      {R"({"view_id": "v", "root": "r", "breakpoints": {"md": null}})", "invalid type: unit value, expected f64"},
      {R"({"view_id": "v", "root": "r", "breakpoints": {"md": "768"}})", "invalid type: string \"768\", expected f64"},
      {R"({"view_id": "v", "root": "r", "interaction_rules": {"a": null}})",
       "invalid type: unit value, expected struct InteractionRules"},
      {R"({"view_id": "v", "root": "r", "interaction_rules": {"a": {"hover": 1}}})",
       "invalid type: integer `1`, expected struct StyleDiff"},
      {R"({"view_id": "v", "root": "r", "nodes": {}})", "invalid type: map, expected a sequence"},
      {R"({"view_id": "v", "root": "r", "nodes": ["a"]})", "invalid type: string \"a\", expected struct ViewNode"},
      {R"({"view_id": "v", "root": "r", "animations": {"a": {"name": "a", "keyframes": [{}]}}})", "missing field `offset`"},
      {R"(["v"])", "invalid length 1, expected struct ViewDocument with 6 elements"},
      {R"(["v", "r", [], {}, {}, {}, 7])", "invalid length 7, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto d = IrViewDocument::deserialize(Json::parse(c.json));
    ASSERT_FALSE(d) << c.json;
    EXPECT_EQ(d.error().message(), c.message) << c.json;
  }
  // A repeat of a declared field is seen only when reading from text. A parsed value holds one
  // entry per key.
  auto text = IrViewDocument::read_text(R"({"view_id": "v", "root": "r", "root": "s"})");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, "duplicate field `root`");
  // Keys inside a map are data and not fields, so a repeat is allowed there and the later value,
  // 2, wins.
  auto map_repeat = IrViewDocument::read_text(R"({"view_id": "v", "root": "r", "breakpoints": {"md": 1, "md": 2}})");
  ASSERT_TRUE(map_repeat) << map_repeat.error().display();
  EXPECT_EQ(map_repeat->breakpoints.at("md"), 2.0);
}

// Two nodes share the id "b". The text node comes before the link, so it is the one found. Ids are
// compared with case, so "B" finds nothing.
TEST(ViewDocument, FindViewNodeReturnsTheFirstMatch) {
  auto doc = IrViewDocument::deserialize(Json::parse(R"({"view_id": "v", "root": "a",
      "nodes": [{"id": "a", "type": "box"}, {"id": "b", "type": "text"}, {"id": "b", "type": "link"}]})"));
  ASSERT_TRUE(doc);
  ASSERT_NE(find_view_node(doc->nodes, "b"), nullptr);
  EXPECT_EQ(find_view_node(doc->nodes, "b")->kind, ViewNodeKind::Text);
  EXPECT_EQ(find_view_node(doc->nodes, "B"), nullptr);
  EXPECT_EQ(find_view_node(std::vector<IrViewNode>{}, "a"), nullptr);
}

TEST(Breakpoints, PickTheWidestReachedMinimum) {
  // The narrower "sm" is given second and must come out first, because active_breakpoint relies on
  // ascending widths.
  const SortedBreakpoints sorted = sorted_breakpoints({{"md", 768.0}, {"sm", 640.0}});
  ASSERT_EQ(sorted.entries.size(), 2u);
  EXPECT_EQ(sorted.entries[0].first, "sm");
  EXPECT_EQ(sorted.by_name.size(), 2u);

  // The widths sit on both sides of each minimum, and a minimum counts as reached when equal:
  // 639.9 gives nothing, 640.0 gives "sm", 767.9 still "sm" and 768.0 "md".
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double width;
    std::optional<std::string> expected;
  } cases[] = {{639.9, std::nullopt}, {640.0, "sm"}, {767.9, "sm"}, {768.0, "md"}, {5000.0, "md"}, {nan, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(active_breakpoint(sorted.entries, c.width), c.expected) << c.width;

  EXPECT_EQ(active_breakpoint({}, 1000.0), std::nullopt);
  // Two names at one width: exactly one of them, the later in the sorted list.
  const SortedBreakpoints tied = sorted_breakpoints({{"a", 100.0}, {"b", 100.0}});
  // The expected name is taken from the list and not spelled out, because the order of "a" and "b"
  // follows the unordered map's iteration and may differ between platforms.
  EXPECT_EQ(active_breakpoint(tied.entries, 100.0), tied.entries[1].first);
}

}  // namespace
}  // namespace morva::ir
