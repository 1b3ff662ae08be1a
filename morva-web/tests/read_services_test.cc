/*
 * Exercises the read side of a view document: writing nodes back as HTML, selector queries, tree
 * navigation and style-sheet reads. Tests build a document from markup, look nodes up by id or
 * tag, and often add detached nodes beside the live tree, so that the same calls are checked on
 * both. The id 999999 names no node; reads given it return nothing, false or an empty list instead
 * of failing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-css/selectors/parser.h"
#include "morva-web/dom/build.h"
#include "morva-web/runtime/dom_api/read.h"

namespace morva::web {
namespace {

using Ids = std::vector<NodeId>;

// Owns a document built from markup with no fetched texts. The lookups expect their target to
// exist, so a test must name ids that its own markup holds.
struct Page {
  explicit Page(std::string_view html) : document(build_view_document(html, FetchedTexts{}).document) {}
  [[nodiscard]] NodeId by_id(const std::string& id) const { return document.id_index.at(id); }
  // The markup need not write a body tag: the round-trip cases give bare fragments and still find
  // their content under this element.
  [[nodiscard]] NodeId body() const { return document.elements_by_tag_name("body").at(0); }
  [[nodiscard]] std::string outer_html(NodeId id) const {
    std::string out;
    document.serialize_html(id, out);
    return out;
  }
  // Leaves out the element's own tags by writing its children one after another into the same
  // string, which works because serialize_html appends.
  [[nodiscard]] std::string inner_html(NodeId id) const {
    std::string out;
    for (NodeId child : document.children(id)) document.serialize_html(child, out);
    return out;
  }
  ViewDocument document;
};

// The cases cover the places where escaping differs: text and attribute values come back with
// entities, including &nbsp;, while the content of style, script and xmp keeps its raw < and &.
TEST(SerializeHtmlTest, MarkupRoundTripsThroughParseAndSerialise) {
  // Each body's content is written back exactly as it was read, so innerHTML = innerHTML changes nothing.
  const char* const markups[] = {
      "<p><b>a&lt;b&amp;c</b></p>",
      "<p>x<br>y<img src=\"a.png\"><input type=\"text\"></p>",
      "<div><style>a>b{} p::before{content:\"&\"}</style></div>",
      "<div><script>if (a < b && c > d) {}</script></div>",
      "<div><!-- note --><xmp><b>&</b></xmp></div>",
      "<p class=\"\" title=\"say &quot;a&amp;b&quot; &lt;x&gt;\">t</p>",
      "<p title=\"a&nbsp;b\">&nbsp;c&nbsp;&nbsp;d<b>&nbsp;</b></p>",
  };
  for (const char* markup : markups) {
    SCOPED_TRACE(markup);
    const Page page(markup);
    const std::string once = page.inner_html(page.body());
    EXPECT_EQ(once, markup);
    // Parsing the output a second time shows that it is a fixed point, not merely equal to the
    // source once.
    const Page again(once);
    EXPECT_EQ(again.inner_html(again.body()), once);
  }
}

TEST(SerializeHtmlTest, AttributesKeepTheirOrderAndEditorStateIsLeftOut) {
  Page page(
      R"(<div id="d" zeta="z" alpha="a" popover="" data-dnd-dragging="1" style="color : red ;--dnd-x:1">)"
      R"(<span id="s" style="--dnd-y: 2"></span><i id="i" STYLE="margin:0;bogus;:x;  width :1px "></i></div>)");
  // The popover and data-dnd-dragging attributes and the --dnd-x declaration are dropped. Style
  // text is written from its declarations, so "color : red " becomes "color: red;", and "bogus"
  // and ":x", which are not full declarations, disappear. The span's style held nothing but
  // --dnd-y, so the whole attribute goes.
  EXPECT_EQ(page.outer_html(page.by_id("d")),
            R"(<div id="d" zeta="z" alpha="a" style="color: red;"><span id="s"></span>)"
            R"(<i id="i" style="margin: 0; width: 1px;"></i></div>)");
  // A changed value keeps its place; a new attribute goes last.
  ASSERT_TRUE(page.document.set_attribute(page.by_id("d"), "zeta", "y"));
  ASSERT_TRUE(page.document.set_attribute(page.by_id("d"), "beta", "b"));
  std::string start = page.outer_html(page.by_id("d"));
  // Cuts the text after the first '>' to compare the start tag alone; no attribute value here
  // contains that character.
  start.resize(start.find('>') + 1);
  EXPECT_EQ(start, R"(<div id="d" zeta="y" alpha="a" style="color: red;" beta="b">)");
}

TEST(SerializeHtmlTest, DetachedNodesSerialiseAndUnknownIdsWriteNothing) {
  Page page("<p id=p>x</p>");
  ViewDocument& document = page.document;
  const NodeId div = document.create_element("div");
  const NodeId br = document.create_element("br");
  document.link_detached_child(div, br);
  // The string starts non-empty to show that serialize_html appends, and that an unknown id leaves
  // what is already there untouched.
  std::string out = "keep:";
  document.serialize_html(div, out);
  document.serialize_html(999999, out);
  EXPECT_EQ(out, "keep:<div><br></div>");
}

TEST(QuerySelectorTest, QueriesWalkThePreOrderFromTheStartNodeItself) {
  Page page(R"(<div id="a" class="x"><p id="b" class="x"><i id="c" class="x"></i></p><p id="d"></p></div>)");
  const NodeId a = page.by_id("a");
  // The start node is itself a candidate, so it is the first match here rather than its child.
  EXPECT_EQ(query_selector(page.document, a, ".x"), a);
  EXPECT_EQ(query_selector_all(page.document, a, ".x"), (Ids{a, page.by_id("b"), page.by_id("c")}));
  EXPECT_EQ(query_selector_all(page.document, page.document.root, "div > p"), (Ids{page.by_id("b"), page.by_id("d")}));
  // The walk covers the subtree of the start node; the ancestor "a" has the class but lies outside
  // it.
  EXPECT_EQ(query_selector(page.document, page.by_id("d"), ".x"), std::nullopt);

  // A selector that does not parse is no error: nothing, and an empty list.
  EXPECT_EQ(query_selector(page.document, a, "["), std::nullopt);
  EXPECT_TRUE(query_selector_all(page.document, a, "[").empty());

  const base::Result<css::SelectorList> list = css::parse_selector_list("p.x");
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(element_matches(page.document, page.by_id("b"), *list));
  // The class fits but "a" is a div, so the "p" part of the selector rejects it.
  EXPECT_FALSE(element_matches(page.document, a, *list));
  EXPECT_FALSE(element_matches(page.document, 999999, *list));
}

TEST(QuerySelectorTest, IdQueriesFindTheOneHolderInScopeAndWalkWhenSeveralOrNoneAreLive) {
  Page page(R"(<div id="a"><p id="b" class="x"></p></div><section id="s"><i id="d"></i><b id="d"></b></section>)");
  ViewDocument& document = page.document;
  const NodeId root = document.root;
  const NodeId a = page.by_id("a");
  const NodeId b = page.by_id("b");
  const NodeId s = page.by_id("s");
  const std::vector<NodeId> italics = document.elements_by_tag_name("i");
  const NodeId i = italics.at(0);
  struct Case {
    NodeId start;
    const char* selector;
    std::optional<NodeId> first;
  };
  // Finding the holder of the id is not enough: the rest of the selector and the scope must hold
  // too. "#b.y" fails on the class, "section #b" on the ancestor, and "#b" from "s" because "b"
  // lies outside that subtree. For "b#d" the italic element comes first in the tree but has the
  // wrong tag, so the second holder is the answer.
  const Case cases[] = {
      {root, "#b", b},         {root, "p#b.x", b},      {root, "div > #b", b}, {root, "section #b", std::nullopt},
      {root, "#b.y", std::nullopt}, {a, "#a", a},        {s, "#b", std::nullopt}, {root, "#none", std::nullopt},
      // Two elements carry "d": the first in tree order, whichever the index names.
      {root, "#d", i},         {s, "b#d", document.elements_by_tag_name("b").at(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(query_selector(document, c.start, c.selector), c.first);
  }
  // The list query returns both holders of a shared id, not just the first.
  EXPECT_EQ(query_selector_all(document, root, "#d").size(), 2u);
  EXPECT_EQ(query_selector_all(document, root, "#b"), Ids{b});

  // An element's own query leaves the element out.
  const base::Result<css::SelectorList> own = css::parse_selector_list("#a");
  ASSERT_TRUE(own.has_value());
  // Contrast with query_selector, which gives "a" for the same start and selector in the table
  // above.
  EXPECT_EQ(query_descendant(document, a, *own), std::nullopt);
  const base::Result<css::SelectorList> below = css::parse_selector_list("#b");
  ASSERT_TRUE(below.has_value());
  EXPECT_EQ(query_descendant(document, a, *below), b);

  // Ids written by script, and ids in a detached tree, which the index does not follow.
  ASSERT_TRUE(document.set_attribute(b, "id", "moved"));
  // set_attribute must keep the id index current: the old id stops matching and the new one finds
  // the same node.
  EXPECT_EQ(query_selector(document, root, "#b"), std::nullopt);
  EXPECT_EQ(query_selector(document, root, "#moved"), b);
  const NodeId loose = document.create_element("div");
  const NodeId inside = document.create_element("span");
  document.link_detached_child(loose, inside);
  // The detached span now shares its id with the live "b". The query from its own tree finds it,
  // and the query from the live root still finds "b".
  ASSERT_TRUE(document.set_attribute(inside, "id", "moved"));
  EXPECT_EQ(query_selector(document, loose, "#moved"), inside);
  EXPECT_EQ(query_selector(document, root, "#moved"), b);
}

TEST(QuerySelectorTest, DetachedTreesMatchThroughTheirDetachedAncestorsAndSiblings) {
  Page page("<p>x</p>");
  ViewDocument& document = page.document;
  const NodeId outer = document.create_element("section");
  const NodeId inner = document.create_element("section");
  const NodeId item = document.create_element("i");
  // A text node is made by hand, with its own allocated id, and linked ahead of the element so
  // that the sibling selectors below have a text node to skip.
  const NodeId text = document.allocate_node_id();
  document.insert_detached(
      DetachedViewNode{.node_id = text, .kind = NodeKind::text_node("t"), .tag = ElementTag::unknown("#text")});
  document.link_detached_child(outer, inner);
  document.link_detached_child(inner, text);
  document.link_detached_child(inner, item);
  ASSERT_TRUE(document.set_attribute(item, "class", "a b"));
  EXPECT_EQ(query_selector(document, outer, "section"), outer);
  // "*" matches elements alone, so the text node is missing from the list.
  EXPECT_EQ(query_selector_all(document, outer, "*"), (Ids{outer, inner, item}));
  // The text node comes before the item, yet the item is still :first-child, because that counts
  // element siblings. Both section steps are satisfied by detached ancestors.
  EXPECT_EQ(query_selector_all(document, outer, "section > section > i.b:first-child"), Ids{item});
  // The outer section has no section above it, so the inner one is the sole match.
  EXPECT_EQ(query_selector_all(document, outer, "section section"), Ids{inner});
  // A detached tree has no root element.
  EXPECT_TRUE(query_selector_all(document, outer, ":root").empty());
  // The live page does hold a p, but it is no ancestor of the detached item.
  EXPECT_TRUE(query_selector_all(document, outer, "p i").empty());
}

TEST(TreeReadTest, ChildrenParentsAndDescendantsSpanLiveAndDetachedNodes) {
  Page page(R"(<div id="a"><p id="b">t</p></div>)");
  ViewDocument& document = page.document;
  const NodeId a = page.by_id("a");
  const NodeId b = page.by_id("b");
  // The first child of "b" is its text "t", which gives the checks below a live node that is not
  // an element.
  const NodeId text = document.children(b).at(0);
  EXPECT_EQ(document.children(a), Ids{b});
  EXPECT_TRUE(document.children(999999).empty());
  EXPECT_EQ(document.parent_of_any(b), a);
  EXPECT_TRUE(document.is_element(b));
  EXPECT_FALSE(document.is_element(text));
  EXPECT_FALSE(document.is_element(999999));
  EXPECT_TRUE(document.contains_descendant(a, text));
  // A node counts as contained in itself, so callers that need a strict descendant must rule out
  // equality on their own.
  EXPECT_TRUE(document.contains_descendant(a, a));
  EXPECT_FALSE(document.contains_descendant(b, a));

  const NodeId root = document.create_element("ul");
  const NodeId item = document.create_element("li");
  document.link_detached_child(root, item);
  // The root of a detached tree has no parent, while the item linked under it reports that root.
  EXPECT_EQ(document.parent_of_any(root), std::nullopt);
  EXPECT_EQ(document.parent_of_any(item), root);
  EXPECT_EQ(document.children(root), Ids{item});
  EXPECT_TRUE(document.contains_descendant(root, item));

  // Containment follows the one tree a node is in, however deep, and never crosses between live and detached.
  const NodeId link = document.create_element("a");
  const NodeId other = document.create_element("li");
  document.link_detached_child(item, link);
  document.link_detached_child(root, other);
  EXPECT_TRUE(document.contains_descendant(root, link));
  // "other" is a sibling of the item that holds the link, so sharing a root is not containment.
  EXPECT_FALSE(document.contains_descendant(other, link));
  EXPECT_FALSE(document.contains_descendant(link, root));
  EXPECT_FALSE(document.contains_descendant(a, link));
  EXPECT_FALSE(document.contains_descendant(root, text));
  EXPECT_FALSE(document.contains_descendant(a, 999999));
}

TEST(StyleSheetReadTest, MetadataTextAndFontFaces) {
  Page page(R"(<head><style id="plain">p{}</style><style id="print" media="print" title="t" disabled>)"
            R"(@font-face{font-family:F;src:url(f.woff)}</style></head><body><p id="p"></p></body>)");
  ViewDocument& document = page.document;
  // Without attributes the media is an empty string and the type is "text/css", but the title
  // stays absent rather than empty.
  EXPECT_EQ(document.style_sheet_metadata(page.by_id("plain")),
            (StyleSheetMetadata{.href = std::nullopt, .media = "", .title = std::nullopt, .type_attr = "text/css"}));
  const std::optional<StyleSheetMetadata> print = document.style_sheet_metadata(page.by_id("print"));
  ASSERT_TRUE(print.has_value());
  EXPECT_EQ(print->media, "print");
  EXPECT_EQ(print->title, "t");
  EXPECT_TRUE(print->disabled);
  EXPECT_EQ(document.style_sheet_metadata(page.by_id("p")), std::nullopt);
  EXPECT_EQ(document.style_sheet_text(page.by_id("plain")), "p{}");
  // For an element that is no style sheet the text is absent, which differs from a sheet whose
  // text is empty.
  EXPECT_EQ(document.style_sheet_text(page.by_id("p")), std::nullopt);

  // A detached sheet counts only when a script constructed it.
  const NodeId loose = document.create_element("style");
  // The sheet body is set straight on the detached node, without the constructed mark, so the next
  // two checks see text without metadata.
  document.detached_node(loose)->style = StyleSheetBody{.body = std::string("a{}")};
  EXPECT_EQ(document.style_sheet_metadata(loose), std::nullopt);
  EXPECT_EQ(document.style_sheet_text(loose), "a{}");
  document.detached_node(loose)->style->constructed = true;
  ASSERT_TRUE(document.style_sheet_metadata(loose).has_value());
  EXPECT_TRUE(document.style_sheet_metadata(loose)->constructed);

  const std::vector<FontFaceSpec> faces =
      font_faces_from_css("@font-face{font-family:G;src:url(g.woff)} p{color:red} "
                          "@font-face{font-family:'F';src:url(f.woff)}");
  // The faces come back in source order, with the p rule between them skipped and the quotes
  // around 'F' removed.
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].family, "G");
  EXPECT_EQ(faces[1].family, "F");
}

TEST(StyleSheetReadTest, RulesOnlyOfSheetsThatTakePartInTheCascade) {
  Page page(R"(<head><style id="on">p{color:red} @media print{a{}}</style><style id="off" disabled>p{}</style>)"
            R"(<style id="flagged">q{}</style></head><body><p id="p"></p></body>)");
  ViewDocument& document = page.document;
  const std::optional<std::vector<StyleSheetRule>> rules = document.style_sheet_rules(page.by_id("on"));
  ASSERT_TRUE(rules.has_value());
  // The sheet has two top-level rules; the "a" rule counts as nested inside the media rule, not as
  // a third.
  ASSERT_EQ(rules->size(), 2u);
  EXPECT_EQ((*rules)[0].selector_text, "p");
  EXPECT_EQ((*rules)[1].type_name, "media");
  ASSERT_EQ((*rules)[1].rules.size(), 1u);
  EXPECT_EQ(document.style_sheet_rules(page.by_id("off")), std::nullopt);
  // Sets the flag on the body directly, with no "disabled" attribute on the element, and it takes
  // the sheet out just the same.
  document.nodes.at(page.by_id("flagged")).style->disabled = true;
  EXPECT_EQ(document.style_sheet_rules(page.by_id("flagged")), std::nullopt);
  EXPECT_EQ(document.style_sheet_rules(page.by_id("p")), std::nullopt);

  // A body whose records were never stored answers with the records of its text; a copy, not the stored list.
  const NodeId loose = document.create_element("style");
  document.detached_node(loose)->style = StyleSheetBody{.body = std::string("a{top:0} b{}")};
  const std::optional<std::vector<StyleSheetRule>> parsed = document.style_sheet_rules(loose);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->size(), 2u);
  // The declaration text is rewritten in normal form: "top:0" in the source reads back as "top:
  // 0;".
  EXPECT_EQ((*parsed)[0].style_text, "top: 0;");
  document.detached_node(loose)->style->rules = *parsed;
  std::optional<std::vector<StyleSheetRule>> copy = document.style_sheet_rules(loose);
  // Clearing the returned list must leave the stored one at two records, so callers may change
  // what they get.
  copy->clear();
  EXPECT_EQ(document.detached_node(loose)->style->rules.size(), 2u);
  // A detached sheet with a "disabled" attribute or flag gives nothing; one without a body neither.
  (void)document.set_attribute(loose, "disabled", "");
  EXPECT_EQ(document.style_sheet_rules(loose), std::nullopt);
  (void)document.remove_attribute(loose, "disabled");
  // The attribute was removed just before, so the flag alone is what withholds the rules here.
  document.detached_node(loose)->style->disabled = true;
  EXPECT_EQ(document.style_sheet_rules(loose), std::nullopt);
  EXPECT_EQ(document.style_sheet_rules(document.create_element("div")), std::nullopt);
}

}  // namespace
}  // namespace morva::web
