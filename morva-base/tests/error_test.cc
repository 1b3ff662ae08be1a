/*
 * Follows an Error from a bare message through added context to its rendered forms, and checks
 * that Result carries a value or an error.
 */
#include "morva-base/error.h"

#include <gtest/gtest.h>

namespace morva::base {
namespace {

TEST(ErrorTest, RendersMessageAloneWithoutCauses) {
  Error e("No ZUNO app was found.");
  EXPECT_EQ(e.render(), "No ZUNO app was found.");
  EXPECT_TRUE(e.causes().empty());
}

TEST(ErrorTest, ContextKeepsTheWholeChainNearestCauseFirst) {
  Error inner("permission denied");
  Error middle = std::move(inner).context("could not read zuno-package.json");
  // Called on an lvalue, context() works on a copy; the assertion on middle at the end relies on
  // that.
  Error outer = middle.context("launch failed");
  EXPECT_EQ(outer.message(), "launch failed");
  ASSERT_EQ(outer.causes().size(), 2u);
  EXPECT_EQ(outer.causes()[0], "could not read zuno-package.json");
  EXPECT_EQ(outer.causes()[1], "permission denied");
  // Two causes are numbered from 0; a single one, as in middle below, is not.
  EXPECT_EQ(outer.render(),
            "launch failed\n\nCaused by:\n    0: could not read zuno-package.json\n    1: permission denied");
  EXPECT_EQ(outer.one_line(), "launch failed: could not read zuno-package.json: permission denied");
  // The copy that was wrapped is unchanged.
  EXPECT_EQ(middle.render(), "could not read zuno-package.json\n\nCaused by:\n    permission denied");
}

TEST(ErrorTest, ResultCarriesEitherValueOrError) {
  auto parse = [](int v) -> Result<int> {
    if (v < 0) return fail("negative");
    return v * 2;
  };
  EXPECT_EQ(parse(3).value(), 6);
  ASSERT_FALSE(parse(-1).has_value());
  EXPECT_EQ(parse(-1).error().message(), "negative");
}

TEST(ErrorDeathTest, InvariantStopsWithFixedMessage) {
  // The statement runs in a child process, and the message is matched against what that process
  // wrote to stderr before it died.
  EXPECT_DEATH(invariant_failed("ViewDocument: next_node_id overflow"), "ViewDocument: next_node_id overflow");
}

}  // namespace
}  // namespace morva::base
