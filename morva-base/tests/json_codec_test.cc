// The typed JSON codec on small records of its own: what each presence rule does in both forms, the
// two length checks of the array form, aliases, the writer's omissions, tagged values by their
// description, internally tagged alternatives, maps, and the propagation macros.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/tests/json_records.h"

namespace morva::base::json::testing {
// This file's types are its own: two test files of one binary that each define a Shape in one namespace break
// the one-definition rule, and an optimised build then reads one file's values with the other's templates.
namespace {

// Fields read as the view-package files are: a wrong count before any element.
struct CountedItem {
  std::string name;
  std::optional<std::uint32_t> count;
  float weight = 2.5f;
};
constexpr auto describe(std::type_identity<CountedItem>) {
  using C = CountedItem;
  // With LengthCheck::Before the element count is judged first: [1] fails for its length although
  // the 1 is no string either, while [1, 2] passes the count and then fails on the 1.
  return record<C>("CountedItem", LengthCheck::Before, field("name", &C::name),
                   field("count", &C::count, Presence::Optional), field("weight", &C::weight, Presence::Default));
}

template <class T>
std::string read_error(std::string_view text) {
  auto result = deserialize<T>(Json::parse(text));
  return result ? std::string("<accepted>") : result.error().message();
}

TEST(JsonRecord, EachPresenceRuleInBothForms) {
  // The members stand out of order and extra is unknown to the record; neither matters in the
  // object form.
  const auto item = deserialize<Item>(Json::parse(R"({"extra": [1], "name": "a", "count": 3})"));
  ASSERT_TRUE(item) << item.error().message();
  EXPECT_EQ(*item, (Item{"a", 3u, 2.5f, {}}));
  // An optional field may be left out of the object form only; a default one of both forms.
  EXPECT_EQ(deserialize<Item>(Json::parse(R"({"name": "a"})"))->count, std::nullopt);
  // An array has to hold null in the place of an unset optional field, while weight and tags are
  // simply left off the end.
  EXPECT_EQ(deserialize<Item>(Json::parse(R"(["a", null])"))->weight, 2.5f);
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"count": 3})", "missing field `name`"},
      {R"(["a"])", "invalid length 1, expected struct Item with 4 elements"},
      {R"(["a", 1, 2, [], 5])", "invalid length 5, expected fewer elements in array"},
      // Read as they come: a bad element before the count is checked.
      {R"(["a", -1, 2, [], 5])", "invalid value: integer `-1`, expected u32"},
      {R"({"name": "a", "name": "b"})", "<accepted>"},  // parsed text keeps the later value
      {R"({"name": "a", "tags": [], "labels": []})", "duplicate field `tags`"},
      {R"("a")", R"(invalid type: string "a", expected struct Item)"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Item>(c.json), c.message) << c.json;
  // Counted first: a wrong count wins over a bad element, and elements with defaults may be left off.
  EXPECT_EQ(read_error<CountedItem>(R"([1])"), "invalid length 1, expected struct CountedItem with 3 elements");
  EXPECT_EQ(read_error<CountedItem>(R"([1, 2, 3, 4])"), "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(read_error<CountedItem>(R"([1, 2])"), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(read_error<CountedItem>(R"(["a", 2])"), "<accepted>");
}

TEST(JsonRecord, WritesEveryFieldInOrderButUnsetOmittedOnes) {
  // An unset count is written as null, but empty tags are left out altogether.
  EXPECT_EQ(serialize(Item{"a", std::nullopt, 1.0f, {}}).dump(), R"({"name":"a","count":null,"weight":1.0})");
  EXPECT_EQ(serialize(Item{"a", 2u, 1.0f, {"x"}}).dump(), R"({"name":"a","count":2,"weight":1.0,"tags":["x"]})");
  // An alias is read, never written.
  EXPECT_EQ(deserialize<Item>(Json::parse(R"({"name": "a", "labels": ["x"]})"))->tags, std::vector<std::string>{"x"});
}

// Names are tied to kinds by position only, so this order and that of kShapeNames must match:
// Segment is 2, and so is the index of "segment".
enum class ShapeKind : std::uint8_t { Dot, Circle, Segment, Box, Poly };
constexpr std::array<std::string_view, 5> kShapeNames = {"dot", "circle", "segment", "box", "poly"};

// One flat struct serves all five kinds: kind tells which of the other fields count, and x and y
// are shared by Segment and Box.
struct Shape {
  ShapeKind kind = ShapeKind::Dot;
  float radius = 0;
  float x = 0;
  float y = 0;
  std::array<float, 2> corner{};
  std::vector<float> points;
  friend bool operator==(const Shape&, const Shape&) = default;
};

constexpr auto describe(std::type_identity<Shape>) {
  constexpr auto box = record<Shape>("Box", field("x", &Shape::x), field("y", &Shape::y));
  // The payload given before the when() list belongs to the kinds without a when() of their own,
  // here Poly alone.
  return tagged_otherwise(&Shape::kind, kShapeNames, newtype(&Shape::points), when(ShapeKind::Dot, Unit{}),
                          when(ShapeKind::Circle, newtype(&Shape::radius)),
                          when(ShapeKind::Segment, tuple("Shape::Segment", &Shape::x, &Shape::y)),
                          when(ShapeKind::Box, fields(box)));
}

TEST(JsonTagged, EachPayloadReadsAndWritesItsForm) {
  const char* forms[] = {R"("dot")", R"({"circle":2.0})", R"({"segment":[1.0,2.0]})", R"({"box":{"x":1.0,"y":2.0}})",
                         R"({"poly":[1.0]})"};
  for (const char* form : forms) {
    auto shape = deserialize<Shape>(Json::parse(form));
    ASSERT_TRUE(shape) << form << ": " << shape.error().message();
    // The forms are spelled exactly as the writer spells them, compact and with 2.0 instead of 2,
    // so one text serves as input and expected output.
    EXPECT_EQ(serialize(*shape).dump(), form);
  }
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"("circle")", "invalid type: unit variant, expected newtype variant"},
      {R"({"dot": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"segment": [1]})", "invalid length 1, expected tuple variant Shape::Segment with 2 elements"},
      {R"({"segment": []})", "invalid type: unit value, expected tuple variant Shape::Segment"},
      {R"({"box": [1, 2]})", "invalid type: sequence, expected struct variant"},
      {R"("star")", "unknown variant `star`, expected one of `dot`, `circle`, `segment`, `box`, `poly`"},
  };
  // An empty array counts as a unit value here, so an empty segment is refused for its type, while
  // a segment of one is refused for its length.
  for (const auto& c : cases) EXPECT_EQ(read_error<Shape>(c.json), c.message) << c.json;
}

// An internally tagged value held as a std::variant.
struct Still {};
struct Move {
  std::uint32_t steps = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
constexpr auto describe(std::type_identity<Move>) {
  return record<Move>("Motion::Move", LengthCheck::Before, field("steps", &Move::steps));
}
// Must stay in the order of the variant's alternatives: index 0 is Still, index 1 is Move.
constexpr std::array<std::string_view, 2> kMotionNames = {"still", "move"};

Result<std::variant<Still, Move>> read_motion(std::string_view text) {
  std::variant<Still, Move> out;
  // First the tag is split from the rest, then the tag selects the alternative that reads the
  // rest. A failure in either step returns before out is used.
  MORVA_TRY_ASSIGN(const TaggedContent head,
                   read_tagged(Json::parse(text), "type", kMotionNames, "internally tagged enum Motion", false));
  MORVA_TRY(read_alternative(head.tag, head.rest, out));
  return out;
}

TEST(JsonTagged, InternallyTaggedAlternativesReadWhatStandsBesideTheTag) {
  // The tag may stand after the fields in the object, but it is written first.
  auto move = read_motion(R"({"steps": 3, "type": "move"})");
  ASSERT_TRUE(move) << move.error().message();
  EXPECT_EQ(std::get<Move>(*move).steps, 3u);
  EXPECT_EQ(write_alternative("type", kMotionNames, *move).dump(), R"({"type":"move","steps":3})");
  // Still has no fields and tolerates the extra element; Move, counted first, refuses a surplus.
  // The lengths reported leave out the tag: ["move", 1, 2] counts as 2.
  EXPECT_TRUE(std::holds_alternative<Still>(*read_motion(R"(["still", "ignored"])")));
  EXPECT_EQ(read_motion(R"(["move", 1, 2])").error().message(), "invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(read_motion(R"(["move"])").error().message(),
            "invalid length 0, expected struct variant Motion::Move with 1 element");
  EXPECT_EQ(read_motion(R"({"steps": 1})").error().message(), "missing field `type`");
}

TEST(JsonMap, LaterKeyWinsAndOtherKindsAreRefused) {
  Json tree = Json::object();
  // Appending to the container under the object bypasses its key lookup, so the key a can stand in
  // it twice.
  auto& members = static_cast<Json::object_t::Container&>(tree.get_ref<Json::object_t&>());
  members.emplace_back("a", Json(1));
  members.emplace_back("a", Json(2));
  auto map = deserialize<std::unordered_map<std::string, std::uint8_t>>(tree);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->at("a"), 2);
  using Counts = std::unordered_map<std::string, std::uint8_t>;
  EXPECT_EQ(read_error<Counts>("[]"), "invalid type: sequence, expected a map");
  // One above 255, the largest uint8_t.
  EXPECT_EQ(read_error<Counts>(R"({"a": 256})"), "invalid value: integer `256`, expected u8");
}

TEST(JsonText, ParsingKeepsRepeatedKeysWhenAskedSoReadersCanJudgeThem) {
  // Only name is repeated: the k inside the array belongs to another object than the outer k.
  const auto tree = parse_json_text(R"({"name": "a", "inner": {"k": [1, {"k": 2}], "k": 3}, "name": "b"})",
                                     RepeatedKeys::Keep);
  ASSERT_TRUE(tree) << tree.error().message();
  EXPECT_EQ(to_text(*tree), R"({"name":"a","inner":{"k":[1,{"k":2}],"k":3},"name":"b"})");
  // The same repetition passes in the first record test, where the parser had already merged the
  // members.
  EXPECT_EQ(deserialize<Item>(*tree).error().message(), "duplicate field `name`");
  const auto twice = parse_json_text(R"({"a": 1, "a": 2})", RepeatedKeys::Keep);
  EXPECT_EQ((deserialize<std::unordered_map<std::string, std::uint8_t>>(*twice)->at("a")), 2);
  EXPECT_EQ(to_text(*parse_json_text(R"({"a": 1, "a": 2})")), R"({"a":2})");
  // The brackets balance, so depth is the only ground for refusal.
  EXPECT_FALSE(parse_json_text(std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']')));
  // 18446744073709551615 is 2^64 - 1 and comes back digit for digit, which a double could not
  // hold. The escape comes back as the character itself.
  EXPECT_EQ(to_text(*parse_json_text(" [true, null, -1, 18446744073709551615, 0.5, \"\\u00e9\"] ")),
            "[true,null,-1,18446744073709551615,0.5,\"\u00e9\"]");
  // The last text is well-formed JSON around a byte that is not valid UTF-8.
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "1 2", "\"\xff\""}) {
    EXPECT_FALSE(parse_json_text(bad, RepeatedKeys::Keep)) << bad;
  }
}

Result<int> half(int value) {
  if (value % 2 != 0) return fail("odd");
  return value / 2;
}

Result<int> quarter(int value) {
  // The macro's target may be a new declaration, as here, or an existing variable, as two lines
  // below.
  MORVA_TRY_ASSIGN(const int once, half(value));
  int twice = 0;
  MORVA_TRY_ASSIGN(twice, half(once));
  return twice;
}

Result<void> check_quarter(int value) {
  // The value is dropped, while an error crosses from a result of int to a result of void as it
  // is.
  MORVA_TRY(quarter(value));
  return {};
}

TEST(Propagation, PassesTheFirstFailureOnUnchangedAndTheValueOtherwise) {
  EXPECT_EQ(quarter(8).value(), 2);
  // 6 halves to 3 and fails in the second step; 7 fails in the first.
  EXPECT_EQ(quarter(6).error().message(), "odd");
  EXPECT_EQ(quarter(7).error().message(), "odd");
  EXPECT_TRUE(check_quarter(4).has_value());
  EXPECT_EQ(check_quarter(2).error().message(), "odd");
}

}  // namespace
}  // namespace morva::base::json::testing
