// The cascade of one element's matched declarations: importance, the style attribute's own level, layer
// rank, specificity and position.
#include "morva-web/style/cascade/cascade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morva::web {
namespace {

// Runs cascade() on small hand-built lists of declarations and checks which value survives for a
// property and in what order the survivors come out. Two helpers build the entries, one for rules
// and one for the style attribute, and an entry's index in the list serves as its position. The
// first test lets two declarations of one property compete in each case; the second mixes
// properties to check the order of the result. This constant is the largest 32-bit rank, so normal
// unlayered declarations outrank layered ones, while important ones lose to them.
constexpr std::uint32_t kUnlayered = 4'294'967'295U;

MatchedDeclaration rule(std::string property, std::string value, std::uint32_t specificity,
                        std::uint32_t rank = kUnlayered, bool important = false) {
  // Values are matched to fields by position. Specificity and rank share a type, as do the two
  // flags, so swapping either pair would still compile.
  return MatchedDeclaration{std::move(property), std::move(value), specificity, rank, important, false};
}

MatchedDeclaration style_attribute(std::string property, std::string value, bool important = false) {
  return MatchedDeclaration{std::move(property), std::move(value), kStyleAttributeSpecificity, kUnlayered,
                            important, true};
}

// One id weighs 1048576, which is 1024 times kClass, so an id plus a class still stays below two
// ids.
constexpr std::uint32_t kId = 1U << 20;
constexpr std::uint32_t kClass = 1U << 10;

TEST(Cascade, WinnerOfEachCaseInTheTable) {
  struct Case {
    const char* what;
    std::vector<MatchedDeclaration> matched;
    const char* winner;
  };
  // Importance reverses the layer order: rank 1 beats rank 2 when both are important, even against
  // an id, but loses to it when both are normal. That pair of important rules appears in both
  // orders, so position cannot decide it.
  const std::vector<Case> cases = {
      {"style attribute against one id", {rule("color", "blue", kId), style_attribute("color", "red")}, "red"},
      {"style attribute against an id and a class",
       {rule("color", "blue", kId + kClass), style_attribute("color", "red")},
       "red"},
      {"style attribute against two ids", {rule("color", "blue", 2 * kId), style_attribute("color", "red")}, "red"},
      {"important rule against the style attribute",
       {rule("color", "blue", 0, kUnlayered, true), style_attribute("color", "red")},
       "blue"},
      {"important style attribute against an important rule",
       {style_attribute("color", "red", true), rule("color", "blue", 2 * kId, kUnlayered, true)},
       "red"},
      {"important in layers 1 and 2", {rule("color", "one", 0, 1, true), rule("color", "two", kId, 2, true)}, "one"},
      {"important in layers 2 and 1", {rule("color", "two", kId, 2, true), rule("color", "one", 0, 1, true)}, "one"},
      {"normal in layers 1 and 2", {rule("color", "two", 0, 2), rule("color", "one", kId, 1)}, "two"},
      {"normal unlayered against layered", {rule("color", "unlayered", 0), rule("color", "layered", kId, 1)},
       "unlayered"},
      {"important layered against unlayered",
       {rule("color", "layered", 0, 1, true), rule("color", "unlayered", kId, kUnlayered, true)},
       "layered"},
      {"higher specificity first", {rule("color", "specific", kClass), rule("color", "plain", 1)}, "specific"},
      {"equal specificity, later wins", {rule("color", "first", kClass), rule("color", "second", kClass)}, "second"},
      {"important beats later normal", {rule("color", "important", 0, kUnlayered, true), rule("color", "x", kId)},
       "important"},
  };
  for (const Case& c : cases) {
    const CascadedDeclarations result = cascade(c.matched);
    // get() yields an optional, so a missing property fails the comparison instead of crashing.
    EXPECT_EQ(result.get("color"), c.winner) << c.what;
    // The losing declaration must be dropped, not kept beside the winner.
    EXPECT_EQ(result.declarations.size(), 1U) << c.what;
  }
}

TEST(Cascade, WinnersAreOrderedByTheirWinningPosition) {
  // Blue at index 3 ties with red at index 0 on specificity and wins by being later, so color
  // moves behind width and --gap.
  const CascadedDeclarations result = cascade({rule("color", "red", 0), rule("width", "1px", 0),
                                               rule("--gap", "4px", 0), rule("color", "blue", 0)});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"width", "1px"}, {"--gap", "4px"}, {"color", "blue"}};
  EXPECT_EQ(result.declarations, expected);
  EXPECT_EQ(result.get("--gap"), "4px");
  // Custom property names are case-sensitive.
  EXPECT_FALSE(result.get("--Gap").has_value());
  EXPECT_FALSE(result.get("height").has_value());
  // A winner that stays put keeps its place.
  const CascadedDeclarations kept = cascade({rule("color", "red", kId), rule("width", "1px", 0),
                                             rule("color", "blue", 0)});
  // Here the id lets red beat the later blue, so color stays at index 0, ahead of width.
  EXPECT_EQ(kept.declarations.front(), (std::pair<std::string, std::string>{"color", "red"}));
  EXPECT_TRUE(cascade({}).declarations.empty());
}

}  // namespace
}  // namespace morva::web
