#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "morva-web/style/values/property_value.h"
#include "property_test_support.h"

namespace morva::web {
namespace {

// Values that own heap memory, so a copy that shared or lost it would show under a memory checker.
LonghandValues owning_values() {
  LonghandValues values;
  values.insert("a", Kw("a keyword long enough to live on the heap"));
  values.insert("b", PropertyValue{PropertyValue::Calc{CalcNode::sub(CalcNode::percent(100), CalcNode::px(2))}});
  values.insert("c", Px(3));
  return values;
}

TEST(LonghandValuesStorageTest, CopiesAndMovesCarryTheEntriesTheyHold) {
  const LonghandValues original = owning_values();
  LonghandValues copy = original;
  EXPECT_EQ(copy, original);
  LonghandValues moved = std::move(copy);
  EXPECT_EQ(moved, original);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from map is empty
  copy = moved;
  moved = std::move(copy);
  EXPECT_EQ(moved, original);
  moved = moved;  // NOLINT: self-assignment keeps the entries
  EXPECT_EQ(moved, original);
}

TEST(LonghandValuesStorageTest, EraseFillsTheHoleAndTwelveEntriesFit) {
  LonghandValues values = owning_values();
  EXPECT_TRUE(values.erase("a"));
  EXPECT_EQ(describe(values), "{b: Calc Sub(Percent 100, Px 2); c: Length Px 3}");
  static constexpr std::string_view kNames[] = {"n0", "n1", "n2", "n3", "n4", "n5",
                                                "n6", "n7", "n8", "n9", "n10", "n11"};
  LonghandValues full;
  for (const std::string_view name : kNames) full.insert(name, Kw("x"));
  full.insert("n5", Kw("replaced"));
  EXPECT_EQ(full.size(), LonghandValues::kCapacity);
  EXPECT_EQ(*full.find("n5"), Kw("replaced"));
  EXPECT_DEATH(full.insert("n12", Kw("x")), "more than twelve");
}

}  // namespace
}  // namespace morva::web
