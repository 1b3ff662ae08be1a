// View nodes: reading with the alternative keys, kinds, attributes and style, and the normalised form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "morva-css/computed_style.h"
#include "morva-ir/view_node.h"

namespace morva::ir {
namespace {

// Reads single view nodes from JSON and checks the resulting fields, the error messages and the
// form written back. Most input goes through this helper, which parses first and then
// deserializes, so a repeated key has already collapsed to its last value. Tests for repeated keys
// call IrViewNode::read_text instead. The later tests write nodes out with serialize and compare
// the JSON, and the last one reads that output in again.
base::Result<IrViewNode> read(const char* json) { return IrViewNode::deserialize(Json::parse(json)); }

// A null message marks the case where only the start of the error is compared. Kind indexes run
// from 0 to 27, so 28 is the first one refused, while -1 and 4.0 fail earlier as the wrong type. A
// key and its alternative, such as children and child_ids, count as the same field, so giving both
// is a duplicate even in a parsed value.
TEST(ViewNode, RefusesWhatTheRulesRefuse) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"id": "a"})", "missing field `type`"},
      {R"({"type": "text"})", "missing field `id`"},
      {R"({})", "missing field `id`"},
      {R"({"id": "a", "type": 28})", "invalid value: integer `28`, expected variant index 0 <= i < 28"},
      {R"({"id": "a", "type": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"id": "a", "type": 4.0})", "invalid type: floating point `4.0`, expected variant identifier"},
      {R"({"id": "a", "type": null})", "invalid type: unit value, expected variant identifier"},
      {R"({"id": "a", "type": "Canvas3D"})", nullptr},
      {R"({"id": "a", "type": "box", "children": [], "child_ids": []})", "duplicate field `children`"},
      {R"({"id": "a", "type": "box", "data-onclick": "x", "on_click_intent": "y"})", "duplicate field `data-onclick`"},
      {R"({"id": "a", "type": "box", "attrs": {"e": null}})", "data did not match any variant of untagged enum AttrValue"},
      {R"({"id": "a", "type": "box", "attrs": {"e": [1]}})", "data did not match any variant of untagged enum AttrValue"},
      {R"({"id": "a", "type": "box", "server_props": {"k": 1}})", "invalid type: integer `1`, expected a string"},
      {R"({"id": "a", "type": "box", "computed_style": null})", "invalid type: unit value, expected struct ComputedStyle"},
      {R"({"id": "a", "type": "box", "children": null})", "invalid type: unit value, expected a sequence"},
      {R"({"id": "a", "type": "box", "data-onclick-data": null})", "invalid type: unit value, expected a map"},
      {R"({"id": "a", "type": "box", "data_for": ["item"]})", "invalid length 1, expected struct DataForDirective with 3 elements"},
      {R"({"id": "a", "type": "box", "data_for": {"var": "item"}})", "missing field `collection`"},
      // Field values are read before the id and the kind are looked at.
      {R"({"attrs": 5, "type": "box"})", "invalid type: integer `5`, expected a map"},
      {R"("node")", "invalid type: string \"node\", expected struct ViewNode"},
  };
  for (const auto& c : cases) {
    auto n = read(c.json);
    ASSERT_FALSE(n) << c.json;
    if (c.message) {
      EXPECT_EQ(n.error().message(), c.message) << c.json;
    } else {
      // The full message goes on to list the accepted names, so checking its start keeps the list
      // out of this test.
      EXPECT_TRUE(n.error().message().starts_with("unknown variant `Canvas3D`, expected one of `flex_container`"))
          << n.error().message();
    }
  }
  // From text, a repeated key fails; from a parsed value the text's later value is the one read.
  auto text = IrViewNode::read_text(R"({"id": "a", "id": "b", "type": "box"})");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, "duplicate field `id`");
  EXPECT_EQ(read(R"({"id": "a", "id": "b", "type": "box"})")->id, "b");
  // Repeating a field with the same value is refused as well.
  auto types = IrViewNode::read_text(R"({"id": "a", "type": "box", "type": "box"})");
  ASSERT_FALSE(types);
  EXPECT_EQ(types.error().message, "duplicate field `type`");
}

// A kind may be given as an index counted from 0, but it is written by name: 4 is read as Button
// and comes back as "button".
TEST(ViewNode, ReadsKindsByNameAndPosition) {
  auto by_position = read(R"({"id": "a", "type": 4})");
  ASSERT_TRUE(by_position);
  EXPECT_EQ(by_position->kind, ViewNodeKind::Button);
  EXPECT_EQ(by_position->serialize().at("type"), "button");
  auto canvas = read(R"({"id": "a", "type": "canvas3d"})");
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->kind, ViewNodeKind::Canvas3D);
  EXPECT_EQ(view_node_kind_name(ViewNodeKind::Canvas3D), "canvas3d");
  EXPECT_EQ(view_node_kind_name(ViewNodeKind::FlexContainer), "flex_container");
}

TEST(ViewNode, ReadsAttributesByTheirFirstFittingKind) {
  // Integers are tried before floating point. 2.0 has a fraction part in the text and so stays a
  // double. "max" is the largest signed 64-bit value, and "over" is one more, which no longer fits
  // and falls through to a double.
  auto n = read(R"({"id": "a", "type": "box", "attrs": {"a": 1, "b": 1.5, "c": true, "d": "x", "e": 2.0,
      "max": 9223372036854775807, "over": 9223372036854775808, "neg": -3}})");
  ASSERT_TRUE(n) << n.error().message();
  EXPECT_EQ(n->attrs.at("a"), AttrValue(std::int64_t{1}));
  EXPECT_EQ(n->attrs.at("b"), AttrValue(1.5));
  EXPECT_EQ(n->attrs.at("c"), AttrValue(true));
  EXPECT_EQ(n->attrs.at("d"), AttrValue(std::string("x")));
  EXPECT_EQ(n->attrs.at("e"), AttrValue(2.0));
  EXPECT_EQ(n->attrs.at("max"), AttrValue(std::int64_t{9223372036854775807}));
  // This value is 2 to the power 63, which a double holds exactly, so comparing for equality is
  // sound.
  EXPECT_EQ(n->attrs.at("over"), AttrValue(9223372036854775808.0));
  EXPECT_EQ(n->attrs.at("neg"), AttrValue(std::int64_t{-3}));
  // 2 and 2.0 stay apart when written.
  const Json attrs = n->serialize().at("attrs");
  // The number types are checked because the JSON library compares 2 and 2.0 as equal, and a
  // comparison of values would miss a change of type.
  EXPECT_TRUE(attrs.at("a").is_number_integer());
  EXPECT_TRUE(attrs.at("e").is_number_float());
}

TEST(ViewNode, WritesTheNormalisedForm) {
  // One node gathers the cases that normalising must handle: alternative keys, the unknown key
  // "label", nulls, empty maps, a directive given as an array and one with an extra key.
  // data_s_for appears twice, and the parse keeps the second, so the null is not what is read.
  auto n = read(R"({"label": "unknown", "child_ids": ["x", "y"], "type": "toggle_switch", "id": "t",
      "on_click_intent": "partial:mount", "on_click_data": {"url": "/p", "n": [1, {"k": null}]},
      "node_id": null, "widget_id": "pref", "data_if": null, "data_s_for": null, "responsive_style": null,
      "attrs": {}, "server_props": {}, "computed_style": {},
      "data_for": ["item", "state.items", "row-"], "data_s_for": {"var": "i", "collection": "c", "extra": 1}})");
  ASSERT_TRUE(n) << n.error().message();
  EXPECT_TRUE(n->computed_style.is_default());
  EXPECT_TRUE(n->breakpoint_styles.empty());

  // Alternative keys come back under their main names, the array directive becomes an object with
  // named fields, and null or empty fields are gone.
  const Json expected = Json::parse(R"({"id": "t", "widget_id": "pref", "type": "toggle_switch",
      "data_s_for": {"var": "i", "collection": "c"},
      "data_for": {"var": "item", "collection": "state.items", "id_prefix": "row-"},
      "data-onclick": "partial:mount", "data-onclick-data": {"url": "/p", "n": [1, {"k": null}]},
      "children": ["x", "y"]})");
  Json written = n->serialize();
  // The payload map has no defined order; compare it apart.
  ASSERT_TRUE(written.contains("data-onclick-data"));
  // Converting both sides to nlohmann::json sorts their object keys, so only the content is
  // compared.
  EXPECT_EQ(Json(written.at("data-onclick-data").get<nlohmann::json>()),
            Json(expected.at("data-onclick-data").get<nlohmann::json>()));
  // This must follow the comparison above, or the payload would be checked against itself.
  // Assigning to an existing key leaves it in its place, so the key order compared below is still
  // the one serialize produced.
  written["data-onclick-data"] = expected.at("data-onclick-data");
  EXPECT_EQ(written, expected);
  EXPECT_EQ(written.dump(), expected.dump());  // the key order too

  // A style read as [] is the default as well; responsive_style other than null stays as given.
  auto kept = read(R"({"id": "a", "type": "box", "computed_style": [], "responsive_style": {"md": {"width": 10}}})");
  ASSERT_TRUE(kept);
  // The empty array sets no field, so the style equals the default and is left out like an empty
  // object.
  EXPECT_FALSE(kept->serialize().contains("computed_style"));
  EXPECT_EQ(kept->serialize().at("responsive_style"), Json::parse(R"({"md": {"width": 10}})"));
}

TEST(ViewNode, WritesAWholeStyleWhenOneFieldDiffers) {
  auto n = read(R"({"id": "a", "type": "text", "computed_style": {"opacity": 0.5}})");
  ASSERT_TRUE(n) << n.error().message();
  // 0.5 has an exact binary form, so reading it into a float loses nothing and plain equality
  // works.
  EXPECT_EQ(n->computed_style.opacity, 0.5f);
  const Json written = n->serialize();
  ASSERT_TRUE(written.contains("computed_style"));
  // A style is written as a whole or not at all: one field off its default brings out every field,
  // the defaults included.
  EXPECT_EQ(written.at("computed_style").size(), css::ComputedStyle::kFieldCount);
  // The literal catches a change in the number of fields, which the constant above would follow
  // unnoticed.
  EXPECT_EQ(written.at("computed_style").size(), 309u);
  // And it reads back to the same node.
  auto back = IrViewNode::deserialize(written);
  ASSERT_TRUE(back) << back.error().message();
  // Equality here needs each float in the style to survive the way out to JSON and back.
  EXPECT_EQ(*back, *n);
}

}  // namespace
}  // namespace morva::ir
