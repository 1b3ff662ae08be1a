// The ancestor filter: counting insert and remove, and the keys a selector requires of ancestors.
#include "morva-css/selectors/ancestor_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-css/selectors/parser.h"

namespace morva::css {
namespace {

// The div key goes in twice and nav once. The first removal takes div from two to one, so both
// keys must still be reported, and only the second removal clears div while nav stays.
TEST(AncestorFilter, CountsKeysSoOneRemovalKeepsAKeyInsertedTwice) {
  AncestorFilter filter;
  const std::uint32_t div = ancestor_key_hash(AncestorKey::Tag, "div");
  const std::uint32_t nav = ancestor_key_hash(AncestorKey::Class, "nav");
  EXPECT_FALSE(filter.may_contain(div));
  filter.insert(div);
  filter.insert(div);
  filter.insert(nav);
  filter.remove(div);
  EXPECT_TRUE(filter.may_contain_all({div, nav}));
  filter.remove(div);
  EXPECT_FALSE(filter.may_contain(div));
  EXPECT_TRUE(filter.may_contain(nav));
  filter.remove(nav);
  EXPECT_FALSE(filter.may_contain(nav));
}

// Tag names hash alike in either case, class names do not, and the kind of key enters the hash, so
// an id and a class both spelled "x" differ.
TEST(AncestorFilter, KeysCompareLikeTheMatcher) {
  EXPECT_EQ(ancestor_key_hash(AncestorKey::Tag, "DIV"), ancestor_key_hash(AncestorKey::Tag, "div"));
  EXPECT_NE(ancestor_key_hash(AncestorKey::Class, "Nav"), ancestor_key_hash(AncestorKey::Class, "nav"));
  EXPECT_NE(ancestor_key_hash(AncestorKey::Id, "x"), ancestor_key_hash(AncestorKey::Class, "x"));
}

TEST(AncestorFilter, SelectorRequiresTheKeysOfItsAncestorCompounds) {
  struct Case {
    const char* selector;
    std::vector<std::uint32_t> keys;
  };
  const auto tag = [](const char* n) { return ancestor_key_hash(AncestorKey::Tag, n); };
  const auto cls = [](const char* n) { return ancestor_key_hash(AncestorKey::Class, n); };
  const auto id = [](const char* n) { return ancestor_key_hash(AncestorKey::Id, n); };
  // In the third case .b is only a sibling of .c, so no key is required for it; .a is an ancestor
  // of both. :is() and attribute conditions on an ancestor add no key either.
  const std::vector<Case> cases = {
      {"p", {}},
      {"div.a#m > p.q", {tag("div"), cls("a"), id("m")}},
      {".a .b + .c > em", {cls("a"), cls("c")}},
      {"ul ~ li", {}},
      {":is(.x) p:not(.y)", {}},
      {"*[title] p", {}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_selector_list(c.selector);
    // Stops the test here on a parse failure, before parsed is dereferenced.
    ASSERT_TRUE(parsed) << c.selector;
    EXPECT_EQ(selector_ancestor_hashes(parsed->selectors.at(0)), c.keys) << c.selector;
  }
}

}  // namespace
}  // namespace morva::css
