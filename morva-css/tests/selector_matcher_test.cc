// The generic selector matcher over a small in-memory element tree: combinators and their backtracking,
// the logical and tree-structural pseudo-classes, :nth-child() arithmetic, attribute operators and flags,
// pseudo-element mode, and bounded work on deep trees and long selectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/text.h"
#include "morva-css/selectors/matcher.h"
#include "morva-css/selectors/parser.h"

namespace morva::css {
namespace {

// A tree of elements only; `empty` is what :empty answers (the tree holds no text nodes).
struct Tree {
  // Links are indices into `nodes`, not pointers, so they stay valid when the vector grows and
  // when the whole tree is moved. `parent` is -1 for a root, and `children` keeps document order,
  // which the sibling lookups rely on.
  struct Node {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    int parent = -1;
    std::vector<int> children;
    // Stays false unless a test sets it on the node, since `add` leaves it out of the initialiser.
    bool hovered = false;
  };
  std::vector<Node> nodes;
  // The returned id is the node's index. The parent has to be in the tree already, because its
  // child list is updated at once, so a parent's id is lower than its children's. A negative
  // parent makes a root, and one tree may hold several.
  int add(int parent, std::string tag, std::vector<std::pair<std::string, std::string>> attributes = {}) {
    nodes.push_back({std::move(tag), std::move(attributes), parent, {}});
    const int id = static_cast<int>(nodes.size()) - 1;
    // The parent is looked up again by index after the `push_back`, which may have moved all the
    // nodes.
    if (parent >= 0) nodes[parent].children.push_back(id);
    return id;
  }
};

// A cheap handle, copied freely during matching: it owns nothing, so the tree must outlive it. Two
// handles mean the same element when both tree and id agree.
struct TestElement {
  const Tree* tree = nullptr;
  int id = 0;

  [[nodiscard]] const Tree::Node& n() const { return tree->nodes[id]; }
  // Turns the -1 of a root's `parent` into "no element", so `parent_element` needs no test of its
  // own.
  [[nodiscard]] std::optional<TestElement> at(int other) const {
    if (other < 0) return std::nullopt;
    return TestElement{tree, other};
  }
  // Finds the element's own place in its parent's child list and steps by `delta`. For p2 in p1,
  // p2, p3, span, p4 the place is 1, and -1 leads to 0, which is p1. From p1 the same step gives
  // -1, so the index must stay signed for the range check to work. The scan is linear, so a walk
  // over n siblings takes about n² steps in all.
  [[nodiscard]] std::optional<TestElement> sibling(int delta) const {
    if (n().parent < 0) return std::nullopt;
    const auto& siblings = tree->nodes[n().parent].children;
    const auto index = std::ranges::find(siblings, id) - siblings.begin() + delta;
    if (index < 0 || index >= static_cast<long>(siblings.size())) return std::nullopt;
    return at(siblings[index]);
  }
  [[nodiscard]] std::optional<TestElement> parent_element() const { return at(n().parent); }
  [[nodiscard]] std::optional<TestElement> previous_sibling_element() const { return sibling(-1); }
  [[nodiscard]] std::optional<TestElement> next_sibling_element() const { return sibling(1); }
  [[nodiscard]] std::optional<TestElement> first_child_element() const {
    return n().children.empty() ? std::nullopt : at(n().children[0]);
  }
  // Tags are compared exactly here, while `local_name_is` ignores ASCII case. Tests should
  // therefore spell a tag the same way throughout a tree.
  [[nodiscard]] bool same_type(const TestElement& o) const { return n().tag == o.n().tag; }
  [[nodiscard]] bool is_link() const { return false; }
  [[nodiscard]] bool local_name_is(std::string_view name) const {
    return base::equals_ignoring_ascii_case(n().tag, name);
  }
  // Names are compared exactly, so the trees spell them in lower case and `[LANG]` is found only
  // through the lowered name. Null means absent, which differs from a pointer to an empty value,
  // as with `lang=""`. The pointer leads into the tree and lasts only as long as the node stays
  // put.
  [[nodiscard]] const std::string* attribute(std::string_view name) const {
    for (const auto& [k, v] : n().attributes) {
      if (k == name) return &v;
    }
    return nullptr;
  }
  [[nodiscard]] bool has_id(std::string_view name) const {
    const std::string* v = attribute("id");
    return v != nullptr && *v == name;
  }
  [[nodiscard]] bool has_class(std::string_view name) const {
    const std::string* v = attribute("class");
    return v != nullptr && *v == name;  // one class per element is enough here
  }
  [[nodiscard]] bool attribute_matches(const AttributeSelector& selector) const {
    // Declared out here so that it is still alive while `attribute` reads the name that was
    // lowered with its help.
    std::string scratch;
    const std::string* v = attribute(lowered_attribute_name(selector, scratch));
    return v != nullptr && attribute_value_matches(selector, *v);
  }
  [[nodiscard]] bool is_empty() const { return n().children.empty(); }
  [[nodiscard]] bool is_root() const { return n().parent < 0; }
  // Hover is the only state the tree records; every other `PseudoClass` value answers false.
  [[nodiscard]] bool matches_pseudo_class(PseudoClass p) const { return p == PseudoClass::Hover && n().hovered; }
  // The pseudo-element mode test still expects `p::before` to match, so that answer has to come
  // from the matcher and not from this hook.
  [[nodiscard]] bool matches_pseudo_element(PseudoElement) const { return false; }
  // Unique within one tree only: the first node of every tree has identity 0.
  [[nodiscard]] std::uint64_t identity() const { return static_cast<std::uint64_t>(id); }
};
// Stops the build here, rather than deep inside the matcher templates, when the handle no longer
// offers what the concept asks for.
static_assert(SelectorElement<TestElement>);

// A refused text is recorded as a failure and yields an empty list, so the remaining cases still
// run. `ASSERT_TRUE` could not be used, as it needs a function returning void.
SelectorList parse(std::string_view text) {
  auto list = parse_selector_list(text);
  EXPECT_TRUE(list.has_value()) << text;
  return list.value_or(SelectorList{});
}

// The selector is parsed anew and a new handle is made on each call, so no case depends on the one
// before it.
bool matches(const Tree& tree, int id, std::string_view selector) {
  return selector_list_matches(parse(selector), TestElement{&tree, id});
}

// One selector tried on one element of a tree.
struct Case {
  std::string_view selector;
  int element;
  bool expected;
};

void expect_all(const Tree& tree, std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(matches(tree, c.element, c.selector), c.expected) << c.selector;
}

// <html><body><div#outer.box><section><p.x/><p/><p.x/><span/><p.x/></section></div><ul><li>…</ul></body>
class MatcherTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so `t` must come first and each parent
  // before its children; moving a line up would pass an id that is not yet set. The ids run from 0
  // for html to 11 for li2. Each test gets a fresh fixture, so changes to the tree do not carry
  // over.
  Tree t;
  int html = t.add(-1, "html");
  int body = t.add(html, "body");
  int outer = t.add(body, "div", {{"id", "outer"}, {"class", "box"}});
  int section = t.add(outer, "section");
  int p1 = t.add(section, "p", {{"class", "x"}});
  int p2 = t.add(section, "p");
  int p3 = t.add(section, "p", {{"class", "x"}});
  int span = t.add(section, "span");
  int p4 = t.add(section, "p", {{"class", "x"}});
  int list = t.add(body, "ul");
  int li1 = t.add(list, "li", {{"lang", "en-GB"}, {"title", "one two"}});
  int li2 = t.add(list, "li", {{"type", "Disc"}, {"data-x", "ABC"}});
};

TEST_F(MatcherTest, CombinatorsBacktrackOverAncestorsAndSiblings) {
  // Matching starts at the element and works leftwards. For "div p.x ~ p + span" the span's
  // previous sibling p3 is the `p`, p2 has no class x, p1 has it, and outer is the `div` above.
  // "span ~ p" fails on p3 because `~` looks only at earlier siblings, and the span comes after
  // p3.
  const Case cases[] = {
      {"body p", p1, true},
      {"html > p", p1, false},
      {"div > section > p", p2, true},
      {"body > section p", p1, false},
      {"div section p", p1, true},
      // The first ancestor matching "section" is not what makes it match: "div > * > p" needs backtracking.
      {"div > * > p", p1, true},
      {"p + p", p2, true},
      {"p + p", p1, false},
      {"p.x + p", p2, true},
      {"p.x ~ span", span, true},
      {"span ~ p", p3, false},
      {"span ~ p", p4, true},
      // Descendant after a sibling search that fails for the nearest candidate and succeeds further on.
      {"div p.x ~ p + span", span, true},
      {"#outer ~ ul li", li2, true},
      {"#outer + li", li1, false},
      {"html body ul > li + li", li2, true},
  };
  expect_all(t, cases);
}

TEST_F(MatcherTest, LogicalAndTreeStructuralPseudoClasses) {
  // No scope element is given, and `:scope` is then expected to be the root. `:has()` looks
  // forwards from the element: p3 is followed by the span, so "p:has(+ span)" holds for it, while
  // p2 is followed by p3. "p:last-of-type" and "p:last-child" both pick p4, the span standing
  // before it.
  const Case cases[] = {
      {":is(ul, section) > p", p1, true},
      {":where(ul) > p", p1, false},
      {"p:not(.x)", p2, true},
      {"p:not(.x)", p1, false},
      {":not(div p)", p1, false},
      {"div:has(> section)", outer, true},
      {"body:has(> section)", body, false},
      {"body:has(span)", body, true},
      {"section:has(p + span)", section, true},
      {"section:has(span + span)", section, false},
      {"div:has(~ ul li[lang])", outer, true},
      {"div:has(+ ul)", outer, true},
      {"p:has(+ span)", p3, true},
      {"p:has(+ span)", p2, false},
      {":root", html, true},
      {":scope", html, true},
      {":root", body, false},
      {"li:empty", li1, true},
      {"ul:empty", list, false},
      {"p:first-child", p1, true},
      {"p:last-child", p4, true},
      {"li:only-child", li1, false},
      {"section:only-child", section, true},
      {"p:first-of-type", p1, true},
      {"p:last-of-type", p4, true},
      {"span:only-of-type", span, true},
      {"p:only-of-type", p2, false},
  };
  expect_all(t, cases);
}

TEST_F(MatcherTest, NthChildCountsWithAndWithoutOfS) {
  // n starts at 0, so -n+2 gives 2, 1 and then nothing more above zero: p2 is in, p3 at position 3
  // is out. 3n+5 reaches p4 at once with n = 0. The span takes position 4 among all children but
  // does not count among the `p` elements, so p4 is fifth by child and fourth by type.
  const Case cases[] = {
      {":nth-child(2)", p2, true},
      {":nth-child(odd)", p3, true},
      {":nth-child(even)", p3, false},
      {":nth-child(-n+2)", p2, true},
      {":nth-child(-n+2)", p3, false},
      {":nth-child(3n+5)", p4, true},
      {":nth-last-child(1)", p4, true},
      {":nth-last-child(2)", span, true},
      {":nth-of-type(3)", p3, true},
      {":nth-of-type(4)", p4, true},
      {":nth-last-of-type(1)", span, true},
      // Among .x siblings p1, p3, p4 are 1, 2 and 3.
      {":nth-child(2n+1 of .x)", p1, true},
      {":nth-child(2n+1 of .x)", p3, false},
      {":nth-child(2n+1 of .x)", p4, true},
      {":nth-child(1 of .x)", p2, false},
      {":nth-last-child(1 of .x)", p4, true},
      {":nth-last-child(3 of .x)", p1, true},
      // One matcher asks about every sibling, so later answers come from the cached positions.
      {":nth-child(1 of .x) ~ :nth-child(3 of .x)", p4, true},
      {":nth-child(1 of .x) ~ :nth-child(2 of .x) ~ :nth-child(3 of .x)", p4, true},
      {":nth-child(4) ~ :nth-child(5)", p4, true},
  };
  expect_all(t, cases);
  // Direct calls reach values the small tree cannot produce: a step of zero, which cannot be
  // divided by, and the ends of the 32-bit range. The lowest int is written as a subtraction
  // because 2147483648 does not fit in an int.
  EXPECT_TRUE(nth_index_matches(0, 0, 0));
  EXPECT_FALSE(nth_index_matches(2, 1, 0));
  EXPECT_FALSE(nth_index_matches(-2147483647 - 1, 2147483647, 1));
}

TEST_F(MatcherTest, AttributeOperatorsAndCaseFlags) {
  // `|=` wants the whole value or the text up to a hyphen: "en" fits en-GB, but "en-" is followed
  // by G. `~=` compares single words, so an operand with a space matches none. An empty operand of
  // `^=` or `*=` matches nothing. Without a flag `type` ignores case and `data-x` does not; `s`
  // and `i` override either default.
  const Case cases[] = {
      {"[LANG]", li1, true},
      {"[lang|=en]", li1, true},
      {"[lang|=EN]", li1, true},  // lang is compared without regard to case in HTML
      {"[lang|=en s]", li1, true},
      {"[lang|=EN s]", li1, false},
      {"[lang|=en-]", li1, false},
      {"[title~=two]", li1, true},
      {"[title~='one two']", li1, false},
      {"[title~=TWO]", li1, false},
      {"[title~=TWO i]", li1, true},
      {"[title^=one]", li1, true},
      {"[title$=two]", li1, true},
      {"[title*='e t']", li1, true},
      {"[title^='']", li1, false},
      {"[title*='']", li1, false},
      {"[type=disc]", li2, true},
      {"[type=disc s]", li2, false},
      {"[data-x=abc]", li2, false},
      {"[data-x=abc i]", li2, true},
      {"[data-x=ABC]", li2, true},
  };
  expect_all(t, cases);
}

TEST_F(MatcherTest, PseudoElementModeNeedsTheWantedPseudoElementLast) {
  t.nodes[p1].hovered = true;
  // Tries the first selector only, so `text` must parse to at least one. The list is a named local
  // so that it outlives the matcher's use of it.
  auto pseudo_matches = [&](std::string_view text, int element, PseudoElement wanted) {
    const SelectorList list = parse(text);
    SelectorMatcher<TestElement> matcher;
    return matcher.pseudo_element_matches(list.selectors[0], TestElement{&t, element}, wanted);
  };
  EXPECT_TRUE(pseudo_matches("p::before", p2, PseudoElement::Before));
  EXPECT_FALSE(pseudo_matches("p::before", p2, PseudoElement::After));
  EXPECT_FALSE(pseudo_matches("li::before", p2, PseudoElement::Before));
  EXPECT_TRUE(pseudo_matches("section > p.x::after", p3, PseudoElement::After));
  EXPECT_TRUE(pseudo_matches("p:hover::before", p1, PseudoElement::Before));
  EXPECT_FALSE(pseudo_matches("p:hover::before", p2, PseudoElement::Before));
  // p1 is hovered, so this fails only because `:hover` stands after the pseudo-element; the row
  // with the two swapped matches.
  EXPECT_FALSE(pseudo_matches("p::before:hover", p1, PseudoElement::Before));
  EXPECT_FALSE(pseudo_matches("p", p1, PseudoElement::Before));
  // In normal mode a pseudo-element never matches the element itself.
  EXPECT_FALSE(matches(t, p2, "p::before"));
  EXPECT_EQ(subject_pseudo_element(parse("a b::marker").selectors[0]), PseudoElement::Marker);
  EXPECT_EQ(subject_pseudo_element(parse("a b").selectors[0]), std::nullopt);
}

TEST(MatcherBounds, DeepTreesAndLongSelectorsNeitherRecurseNorBacktrackWithoutEnd) {
  // A chain 200,000 elements deep: "a b c" on the leaf fails after one walk up, not one per ancestor.
  Tree deep;
  // Room for the root and 200,000 descendants, so no node is moved while the chain is built.
  deep.nodes.reserve(200'001);
  int at = deep.add(-1, "a");
  // Tags alternate b, d below the root. The last i is 199,999, which is odd, so the leaf is a "d"
  // and its parent a "b".
  for (int i = 0; i < 200'000; ++i) at = deep.add(at, i % 2 == 0 ? "b" : "d");
  EXPECT_FALSE(matches(deep, at, "a c d"));
  EXPECT_TRUE(matches(deep, at, "a b d b d"));
  // Only node 1 is a "b" with an "a" as parent, so the search passes 99,999 nearer ones before it
  // succeeds.
  EXPECT_TRUE(matches(deep, at, "a > b d"));
  // Each "d" could pair with any of 100,000 ancestors; giving up at the root keeps this linear.
  EXPECT_FALSE(matches(deep, at, "x d d d d d d d d d d d d d d d d d d d d d d d d"));

  // A selector of 20,000 compounds is matched without one stack frame per compound.
  std::string text = "a";
  // Gives 20,001 compounds ending in "d", the leaf's tag, in the same alternation as the tree.
  for (int i = 0; i < 20'000; ++i) text += i % 2 == 0 ? " b" : " d";
  EXPECT_TRUE(matches(deep, at, text));
  EXPECT_FALSE(matches(deep, at, "x " + text));
  Tree flat;
  const int root = flat.add(-1, "r");
  int last = root;
  for (int i = 0; i < 1'000; ++i) last = flat.add(root, "b");
  std::string siblings = "b";
  // With 999 additions the selector has 1,000 compounds, exactly the number of "b" siblings. One
  // more would need a sibling before the first child, so the next check but one must fail.
  for (int i = 0; i < 999; ++i) siblings += " + b";
  EXPECT_TRUE(matches(flat, last, siblings));
  EXPECT_FALSE(matches(flat, last, siblings + " + b"));
}

// :lang() takes the language of the nearest element with a "lang" attribute; :dir() the nearest "dir" that
// says ltr, rtl or auto.
TEST(MatcherLanguageAndDirection, ReadTheNearestAttribute) {
  Tree t;
  const int root = t.add(-1, "html", {{"lang", "en-GB"}, {"dir", "rtl"}});
  const int swiss = t.add(root, "p", {{"lang", "de-CH-1996"}, {"dir", "bogus"}});
  const int inner = t.add(swiss, "span", {{"dir", "LTR"}});
  const int unknown = t.add(root, "p", {{"lang", ""}, {"dir", "auto"}});
  const int plain = t.add(-1, "div");
  // Whole subtags are compared, so "e" does not match en-GB. An empty `lang` ends the search:
  // `unknown` does not take en-GB from the root. `plain` is a second root with nothing above it,
  // so it has no language and counts as ltr. The doubled backslash reaches the parser as one, the
  // CSS escape for a star. For inner, both ancestors are rtl, so ":not(:dir(rtl)) span" finds
  // none.
  const Case cases[] = {
      {":lang(en)", root, true},
      {":lang(EN-gb)", root, true},
      {":lang(en-US)", root, false},
      {":lang(e)", root, false},
      {":lang(de)", inner, true},
      {":lang(de-CH)", inner, true},
      {":lang(en)", inner, false},
      {":lang(\\*-CH)", swiss, true},
      {":lang(\\*-CH)", root, false},
      {":lang(\\*)", swiss, true},
      {":lang(\\*)", unknown, false},
      {":lang(en)", unknown, false},
      {":lang(en)", plain, false},
      {":dir(rtl)", root, true},
      {":dir(rtl)", swiss, true},  // an invalid value passes the question up
      {":dir(ltr)", inner, true},
      {":dir(ltr)", unknown, true},
      {":dir(ltr)", plain, true},
      {":dir(sideways)", plain, false},
      {":not(:dir(rtl)) span", inner, false},
  };
  expect_all(t, cases);
}

}  // namespace
}  // namespace morva::css
