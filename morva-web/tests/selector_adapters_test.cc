// Selector matching through the two element adapters: the live document (`ViewDocElement`) and the parse
// tree (`DomElement`) of the same page answer alike, and each decides the engine's pseudo-classes.
#include "morva-web/style/cascade/element_adapters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-css/selectors/parser.h"
#include "morva-web/dom/build.h"
#include "morva-web/dom/parsed_tree_walk.h"
#include "morva-web/html/parsed_html.h"

namespace morva::web {
namespace {

css::SelectorList parse(std::string_view text) {
  auto list = css::parse_selector_list(text);
  EXPECT_TRUE(list.has_value()) << text;
  return list.value_or(css::SelectorList{});
}

// One page built twice: as a live document and as a parse tree, with the tree's elements in document order
// and the live id of each.
class Page {
 public:
  explicit Page(std::string_view html)
      : built_(build_view_document(html, FetchedTexts{})), parsed_(ParsedHtml::parse(html)), tree_(parsed_) {
    collect(parsed_.document());
  }

  [[nodiscard]] const ViewDocument& document() const { return built_.document; }
  [[nodiscard]] ViewDocument& mutable_document() { return built_.document; }
  [[nodiscard]] const std::vector<ParsedNode>& elements() const { return elements_; }
  [[nodiscard]] NodeId live_id(ParsedNode node) const { return *tree_.id_of(node); }
  // The parse-tree handle of an element.
  [[nodiscard]] DomElement handle(ParsedNode node, InteractionState state = {},
                                  std::shared_ptr<const AncestorStates> states = nullptr) const {
    return DomElement{{&tree_, node, live_id(node)}, state, std::move(states)};
  }

  [[nodiscard]] ParsedNode element(std::string_view id) const {
    for (const ParsedNode node : elements_) {
      if (node.find_attribute("id") == id) return node;
    }
    ADD_FAILURE() << "no element #" << id;
    return elements_.front();
  }
  [[nodiscard]] NodeId live(std::string_view id) const { return live_id(element(id)); }

  // What a matched element is called in the expectations: its id, else its tag name.
  static std::string label(ParsedNode node) {
    const auto id = node.find_attribute("id");
    return id ? std::string(*id) : node.local_name();
  }

  // The labels of the elements the selector matches, through the parse tree and through the live document.
  [[nodiscard]] std::pair<std::vector<std::string>, std::vector<std::string>> matched(std::string_view text) const {
    const css::SelectorList list = parse(text);
    std::vector<std::string> through_tree;
    std::vector<std::string> through_live;
    for (const ParsedNode node : elements_) {
      if (selector_list_matches(list, handle(node))) through_tree.push_back(label(node));
      if (selector_list_matches(list, ViewDocElement::at_rest(document(), live_id(node)))) {
        through_live.push_back(label(node));
      }
    }
    return {through_tree, through_live};
  }

 private:
  void collect(ParsedNode node) {
    if (node.kind() == ParsedNodeKind::Element) elements_.push_back(node);
    for (std::size_t i = 0; i < node.child_count(); ++i) collect(node.child(i));
  }

  BuiltDocument built_;
  ParsedHtml parsed_;
  NumberedParsedTree tree_;
  std::vector<ParsedNode> elements_;
};

constexpr std::string_view kPage = R"(<!DOCTYPE html><html id="h"><head></head><body id="b">
<div id="d1" class="x"><p id="p1" class="x">a</p><p id="p2"></p><p id="p3" class="x"><span id="s1"></span></p><p id="p4" class="x"> </p><p id="p5" class="x"><!-- c --></p></div>
<ul id="u1"><li id="l1" class="x"></li><li id="l2"></li><li id="l3" class="x"></li></ul>
<form id="f"><input id="i1" type="checkbox" data-x="abc"><input id="i2" disabled><select id="sel"><option id="o1" selected>o</option></select><div id="d2" disabled></div><A id="a1" HREF="">l</A><a id="a2">n</a></form>
<div id="Main" class="Foo foo bar"></div>
</body></html>)";

using Labels = std::vector<std::string>;

TEST(SelectorAdapters, BothAdaptersAgreeOnATableOfSelectors) {
  const Page page(kPage);
  struct Case {
    std::string_view selector;
    Labels expected;
  } cases[] = {
      {":root", {"h"}},
      {":scope", {"h"}},
      {":root > body > div p:first-child", {"p1"}},
      {"div:has(> p.x)", {"d1"}},
      {"p:has(span)", {"p3"}},
      {":has(+ ul)", {"d1"}},
      {"body > :has(~ form input)", {"d1", "u1"}},
      {":is(ul, #d1) > .x", {"p1", "p3", "p4", "p5", "l1", "l3"}},
      {":where(ul) > :not(.x)", {"l2"}},
      {"p:not(.x)", {"p2"}},
      {":not(html, head, body, div, p, span, ul, li, form, input, select, option, a)", {}},
      {":nth-child(2n+1 of .x)", {"d1", "p1", "p4", "l1"}},
      {":nth-last-child(1 of .x)", {"d1", "p5", "l3"}},
      {"li:nth-child(-n+2)", {"l1", "l2"}},
      {"input:nth-of-type(2)", {"i2"}},
      {"p:empty", {"p2"}},
      {".Foo", {"Main"}},
      {".foo.bar#Main", {"Main"}},
      {".FOO", {}},
      {"#main", {}},
      {"[type=CHECKBOX]", {"i1"}},
      {"[data-x=ABC]", {}},
      {"[data-x=ABC i]", {"i1"}},
      {"A[HREF]:link", {"a1"}},
      {":visited", {}},
      {"option:checked", {"o1"}},
      {":disabled", {"i2"}},
      {":enabled", {"i1", "sel", "o1"}},  // options are enabled too; a div's disabled attribute means nothing
      {"p::before", {}},
      {"p::selection", {}},
      {"::slotted(p#p2)", {"p2"}},
      {":host", {}},
      {"::part(x)", {}},
      {"form :hover, :focus, :active, :focus-within, :focus-visible", {}},
  };
  for (const Case& c : cases) {
    const auto [through_tree, through_live] = page.matched(c.selector);
    EXPECT_EQ(through_tree, c.expected) << c.selector << " (parse tree)";
    EXPECT_EQ(through_live, c.expected) << c.selector << " (live document)";
  }
}

// dir=auto takes the direction of the element's first strong character: descendants without a dir of their
// own inherit it, text under bdi or an element with its own dir is passed over, and no strong text is ltr.
TEST(SelectorAdapters, DirAutoResolvesFromTheTextInBothAdapters) {
  const Page page(R"(<!DOCTYPE html><html id="h"><body id="b">
<div id="heb" dir="auto">123 <span id="in">שלום</span> abc</div>
<div id="lat" dir="auto">abc שלום</div>
<div id="skip" dir="auto"><bdi>שלום</bdi><b dir="ltr">x</b><i id="late">שלום</i></div>
<div id="digits" dir="auto">123</div>
<div id="outer" dir="rtl"><p id="nested" dir="auto">abc</p><p id="kept">abc</p></div>
</body></html>)");
  const auto [rtl_tree, rtl_live] = page.matched("[id]:dir(rtl)");
  const Labels rtl = {"heb", "in", "skip", "late", "outer", "kept"};
  EXPECT_EQ(rtl_tree, rtl);
  EXPECT_EQ(rtl_live, rtl);
  const auto [ltr_tree, ltr_live] = page.matched("div:dir(ltr), p:dir(ltr)");
  const Labels ltr = {"lat", "digits", "nested"};
  EXPECT_EQ(ltr_tree, ltr);
  EXPECT_EQ(ltr_live, ltr);
}

// :target matches the live document's target element only; the parse tree has none.
TEST(SelectorAdapters, TargetFollowsTheLiveDocumentsTargetElement) {
  Page page(kPage);
  EXPECT_EQ(page.matched(":target").second, Labels{});
  page.mutable_document().target_element = page.live("d1");
  const auto [through_tree, through_live] = page.matched(":target, :target > p:first-child");
  EXPECT_EQ(through_live, (Labels{"d1", "p1"}));
  EXPECT_EQ(through_tree, Labels{});
  page.mutable_document().target_element.reset();
  EXPECT_EQ(page.matched(":target").second, Labels{});
}

// With the hover anchor on the span of div > p > span, the span and its ancestors are hovered whichever
// element carries the state; interaction flags other than hover belong to the state node alone.
TEST(SelectorAdapters, LiveHandlesDecideInteractionFromTheStateNodeAndTheHoverAnchor) {
  const Page page(R"(<div id="d"><p id="p"><span id="s"></span></p></div><section id="x"></section>)");
  const ViewDocument& doc = page.document();
  InteractionState anchored;
  anchored.hover_anchor = page.live("s");
  auto matches = [&](std::string_view selector, std::string_view id, std::optional<NodeId> state_node,
                     InteractionState state) {
    return selector_list_matches(parse(selector), ViewDocElement{doc, page.live(id), state_node, state});
  };
  for (const std::optional<NodeId> state_node : {std::optional<NodeId>(), std::optional(page.live("x"))}) {
    EXPECT_TRUE(matches("div:hover", "d", state_node, anchored));
    EXPECT_TRUE(matches("p:hover", "p", state_node, anchored));
    EXPECT_TRUE(matches("span:hover", "s", state_node, anchored));
    EXPECT_FALSE(matches("section:hover", "x", state_node, anchored));
    EXPECT_TRUE(matches("div:hover > p:hover > span", "s", state_node, anchored));
  }

  InteractionState focused;
  focused.focused = true;
  focused.hovered = true;
  EXPECT_TRUE(matches("span:focus", "s", page.live("s"), focused));
  EXPECT_FALSE(matches("span:focus", "s", std::nullopt, focused));
  EXPECT_FALSE(matches("span:focus", "s", page.live("p"), focused));
  // The flags of the state node do not reach its ancestors.
  EXPECT_FALSE(matches("p:hover > span:focus", "s", page.live("s"), focused));
  EXPECT_TRUE(matches("p > span:hover:focus", "s", page.live("s"), focused));
}

// A parse-tree handle reads its own flags; elements reached through combinators read the recorded map.
TEST(SelectorAdapters, ParseTreeHandlesReadAncestorStatesFromTheSharedMap) {
  const Page page(R"(<div id="d"><p id="p"><span id="s"></span></p></div>)");
  InteractionState hovered;
  hovered.hovered = true;
  const DomElement alone = page.handle(page.element("s"), hovered);
  EXPECT_TRUE(selector_list_matches(parse("span:hover"), alone));
  EXPECT_TRUE(selector_list_matches(parse("p > span:hover"), alone));
  EXPECT_FALSE(selector_list_matches(parse("p:hover > span"), alone));
  ASSERT_TRUE(alone.parent_element().has_value());
  EXPECT_EQ(alone.parent_element()->state, InteractionState{});

  auto states = std::make_shared<AncestorStates>();
  (*states)[page.live("d")] = hovered;
  const DomElement recorded = page.handle(page.element("s"), {}, states);
  EXPECT_FALSE(selector_list_matches(parse("p:hover span"), recorded));
  EXPECT_TRUE(selector_list_matches(parse("div:hover span"), recorded));
  const std::optional<DomElement> parent = recorded.parent_element();
  ASSERT_TRUE(parent.has_value());
  EXPECT_EQ(parent->state, InteractionState{});
  EXPECT_EQ(parent->ancestor_states, states);
  EXPECT_EQ(parent->parent_element()->state, hovered);

  // The html element's parent is the document node: no parent element.
  const DomElement div = page.handle(page.element("d"));
  EXPECT_FALSE(div.parent_element()->parent_element()->parent_element().has_value());
}

TEST(SelectorAdapters, ClassTokensSplitAtUnicodeWhiteSpace) {
  EXPECT_TRUE(class_list_contains("a\u00A0b", "b"));
  EXPECT_TRUE(class_list_contains("  a\tb\n", "a"));
  EXPECT_FALSE(class_list_contains("ab", "a"));
  EXPECT_FALSE(class_list_contains("a  b", ""));
  EXPECT_TRUE(class_list_contains("x\xFF y", "x\xFF"));
}

TEST(SelectorAdaptersDeathTest, AMissingLiveNodeStopsTheProgram) {
  // A child list that names a node the map no longer holds.
  Page page(R"(<div id="d"><p id="p"></p></div>)");
  ViewDocument& doc = page.mutable_document();
  doc.node(page.live("d"))->children.push_back(9999);
  const ViewDocElement p = ViewDocElement::at_rest(doc, page.live("p"));
  EXPECT_DEATH((void)selector_list_matches(parse("p:last-child"), p),
               "ViewDocElement node must remain present during selector matching");
  EXPECT_DEATH((void)selector_list_matches(parse("div"), ViewDocElement::at_rest(doc, 12345)),
               "ViewDocElement node must remain present during selector matching");
}

}  // namespace
}  // namespace morva::web
