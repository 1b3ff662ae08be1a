/*
 * Checks the value behaviour of longhand property values and calc trees: a set keyed by name that
 * replaces on a second insert and compares without order, copies that own their calc nodes, and a
 * zero length that ignores its amount. Calc trees are compared through their debug text, so an
 * expected string spells out the whole structure.
 */
#include "morva-web/style/values/property_value.h"

#include <gtest/gtest.h>

#include <optional>

namespace morva::web {
namespace {

using Kind = CalcNode::Kind;

TEST(LonghandValues, InsertingANameAgainReplacesItsValue) {
  LonghandValues values;
  values.insert("margin-top", PropertyValue::Number{1});
  values.insert("margin-left", PropertyValue::Auto{});
  values.insert("margin-top", PropertyValue::Keyword{"auto"});
  EXPECT_EQ(values.size(), 2u);
  ASSERT_NE(values.find("margin-top"), nullptr);
  EXPECT_EQ(*values.find("margin-top"), PropertyValue(PropertyValue::Keyword{"auto"}));
  EXPECT_EQ(values.find("margin-right"), nullptr);
  EXPECT_TRUE(values.erase("margin-left"));
  EXPECT_FALSE(values.erase("margin-left"));
  EXPECT_EQ(values.size(), 1u);
}

TEST(LonghandValues, EqualityIgnoresOrder) {
  LonghandValues a;
  a.insert("x", PropertyValue::Number{1});
  a.insert("y", PropertyValue::Number{2});
  LonghandValues b;
  b.insert("y", PropertyValue::Number{2});
  b.insert("x", PropertyValue::Number{1});
  EXPECT_EQ(a, b);
  // Both sets still hold two names here, so the inequality has to come from the value of "x".
  b.insert("x", PropertyValue::Number{3});
  EXPECT_NE(a, b);
}

TEST(PropertyValue, ACopiedClampSharesNoNodeWithItsSource) {
  std::optional<PropertyValue> original{PropertyValue::Clamp(
      CalcNode::leaf(Kind::Rem, 1), CalcNode::add(CalcNode::leaf(Kind::Vw, 2), CalcNode::px(1)),
      CalcNode::leaf(Kind::Rem, 3))};
  const PropertyValue copy = *original;
  // Kept as an address to compare, not to dereference, since its node is gone after the reset. The
  // copy is made while the original is alive, so its nodes cannot have reused that address.
  const CalcNode* original_left = &original->get_if<PropertyValue::Clamp>()->preferred().left();
  original.reset();  // frees every node of the original

  const auto* clamp = copy.get_if<PropertyValue::Clamp>();
  ASSERT_NE(clamp, nullptr);
  EXPECT_NE(&clamp->preferred().left(), original_left);
  EXPECT_EQ(calc_debug_text(clamp->minimum()), "Rem 1");
  EXPECT_EQ(calc_debug_text(clamp->preferred()), "Add(Vw 2, Px 1)");
  EXPECT_EQ(calc_debug_text(clamp->maximum()), "Rem 3");
}

TEST(PropertyValue, AZeroLengthCarriesNoAmount) {
  // Zero compares equal whatever amount a caller left in the field: it has none.
  EXPECT_EQ(PropertyValue(css::Length{css::LengthUnit::Zero, 5}), PropertyValue(css::Length::zero()));
  // A px length of 0 keeps its unit, so it differs from the unitless zero.
  EXPECT_NE(PropertyValue(css::Length::px(0)), PropertyValue(css::Length::zero()));
}

TEST(PropertyValue, KindFollowsTheAlternativeOrder) {
  EXPECT_EQ(PropertyValue(css::Length::px(1)).kind(), PropertyValue::Kind::Length);
  EXPECT_EQ(PropertyValue(css::Color::black()).kind(), PropertyValue::Kind::Color);
  EXPECT_EQ(PropertyValue(PropertyValue::Calc{CalcNode::px(1)}).kind(), PropertyValue::Kind::Calc);
  EXPECT_EQ(PropertyValue(PropertyValue::Unset{}).kind(), PropertyValue::Kind::Unset);
}

TEST(CalcNode, DebugTextAndDepth) {
  const CalcNode tree = CalcNode::div(CalcNode::sub(CalcNode::percent(100), CalcNode::leaf(Kind::Rem, 2)), 3);
  EXPECT_EQ(calc_debug_text(tree), "Div(Sub(Percent 100, Rem 2), 3)");
  // A leaf counts as depth 1, so the Sub is 2 and the Div is 3.
  EXPECT_EQ(tree.depth(), 3);
  EXPECT_EQ(calc_debug_text(CalcNode::mul(CalcNode::leaf(Kind::Rem, 1), 1.5f)), "Mul(Rem 1, 1.5)");
}

}  // namespace
}  // namespace morva::web
