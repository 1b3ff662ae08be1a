/*
 * Pins the exact text that debug_form gives for document, cascade, paint and element records, then
 * checks how a DomElement handle steps to its parent. The text tests compare whole strings where
 * the record is small and search for fragments where a built document or a large style record
 * makes the full text long. The handle tests go through ParsedPage, which parses a page, numbers
 * its nodes and finds elements by name. Handles point into that page's tree, so the page has to
 * outlive them, while the map of ancestor states is shared by reference counting.
 */
#include "morva-web/runtime/debug_forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "morva-web/dom/build.h"
#include "morva-web/html/parsed_html.h"

namespace morva::web {
namespace {

using base::debug_form;

TEST(WebDebugFormsTest, DocumentRecords) {
  EXPECT_EQ(debug_form(ViewportWindow{0.0f, 120.5f, 800.0f, std::nullopt}),
            "ViewportWindow { scroll_x: 0.0, scroll_y: 120.5, width: 800.0, height: None }");
  // write_node_id streams into a writer instead of returning a string, so the result is read from
  // the sink the writer was built on.
  base::StringDebugSink sink;
  base::DebugWriter writer(sink);
  write_node_id(writer, 7);
  EXPECT_EQ(sink.text, "NodeId(7)");
  EXPECT_EQ(debug_form(ElementTag::from_name("blink")), R"(Unknown("blink"))");
  EXPECT_EQ(debug_form(ElementTag(TagKind::Figcaption)), "Figcaption");
  EXPECT_EQ(debug_form(ElementTag(TagKind::H1)), "H1");
  // A quote inside the text is printed with a backslash, so the end of the string stays
  // unambiguous.
  EXPECT_EQ(debug_form(NodeKind::text_node("a\"b")), R"(Text("a\"b"))");
  EXPECT_EQ(debug_form(NodeKind::element()), "Element");
  EXPECT_EQ(debug_form(RenderKind::DateTimeInput), "DateTimeInput");

  // Only four fields are set. The expected text therefore also fixes how the untouched ones print:
  // an empty map as {} and an absent optional as None.
  DetachedViewNode held{.node_id = 3, .kind = NodeKind::comment("c"), .tag = ElementTag::unknown("#comment"),
                        .children = {4, 5}};
  EXPECT_EQ(debug_form(held),
            R"(DetachedViewNode { node_id: NodeId(3), kind: Comment("c"), tag: Unknown("#comment"), attributes: {}, )"
            R"(text_content: None, children: [NodeId(4), NodeId(5)], data_node_id: None, script: None, style: None, )"
            R"(svg: None, element_data: None })");
}

TEST(WebDebugFormsTest, AWholeDocumentNamesEveryNode) {
  BuiltDocument built = build_view_document(R"(<p id="a" class="x">hi</p>)", FetchedTexts{});
  // viewport_window is the last field printed, so giving it known values lets the test check the
  // very end of the text.
  built.document.viewport_window = ViewportWindow{0, 0, 800, 600.0f};
  const std::string form = debug_form(built.document);
  EXPECT_TRUE(form.starts_with("ViewDocument { nodes: {NodeId(")) << form.substr(0, 80);
  // Ids run from 0 up to next_node_id - 1 without gaps here. The closing parenthesis in the
  // searched text keeps id 1 from matching id 10.
  for (NodeId id = 0; id < built.document.next_node_id; ++id) {
    EXPECT_NE(form.find("ViewNode { node_id: NodeId(" + std::to_string(id) + "), "), std::string::npos) << id;
  }
  // The search stops before the number because the paragraph's id depends on how many nodes the
  // builder creates ahead of it.
  EXPECT_NE(form.find(R"(id_index: {"a": NodeId()"), std::string::npos);
  EXPECT_NE(form.find(R"(attributes: {"id": "a", "class": "x"})"), std::string::npos);
  EXPECT_NE(form.find("next_node_id: " + std::to_string(built.document.next_node_id) + ", "), std::string::npos);
  EXPECT_TRUE(form.ends_with("viewport_window: Some(ViewportWindow { scroll_x: 0.0, scroll_y: 0.0, width: 800.0, "
                             "height: Some(600.0) }) }"));
}

TEST(WebDebugFormsTest, CascadeAndPaintRecords) {
  StyleDiff diff;
  // Sets the outer optional while leaving the inner one empty, which prints as Some(None).
  // Assigning std::nullopt would clear the outer one and print None, as the untouched rotate does.
  diff.translate = std::optional<css::TwoLengthPercentages>{};
  diff.opacity = 0.5f;
  const std::string form = debug_form(diff);
  EXPECT_TRUE(form.starts_with("StyleDiff { background_color: None, color: None, opacity: Some(0.5), ")) << form;
  EXPECT_NE(form.find("translate: Some(None), rotate: None"), std::string::npos) << form;

  MediaCondition inner;
  inner.min_width = 600.0f;
  MediaCondition outer;
  // The outer condition wraps the inner one as an expression, so the record is printed
  // recursively: Not, then Condition, then the whole inner MediaCondition with its default media
  // type.
  outer.expression = MediaExpression::negate(MediaExpression::leaf(inner));
  const std::string media = debug_form(outer);
  EXPECT_NE(media.find("expression: Some(Not(Condition(MediaCondition { media_type: All, min_width: "
                       "Some(600.0), "),
            std::string::npos)
      << media;

  FormControlPaint paint;
  // The expected text shows the variant alternatives by short names, Radio and Dot. The
  // intermediate value member and the CheckMarkDot type name don't appear in it.
  paint.kind.value = FormControlPaintKind::Radio{
      CheckableControlPaint{.rect = {1, 2, 3, 4}, .checked = true, .mark = CheckMark{CheckMarkDot{{0, 0, 1, 1}}}}};
  EXPECT_EQ(debug_form(paint),
            "FormControlPaint { focus_ring: None, kind: Radio(CheckableControlPaint { rect: Rect { x: 1.0, y: 2.0, "
            "width: 3.0, height: 4.0 }, checked: true, mark: Some(Dot { rect: Rect { x: 0.0, y: 0.0, width: 1.0, "
            "height: 1.0 } }) }) }");
  EXPECT_EQ(debug_form(ParagraphAtomicPaint{.node_id = 9, .line_index = 2}),
            "ParagraphAtomicPaint { node_id: NodeId(9), line_index: 2, rect: Rect { x: 0.0, y: 0.0, width: 0.0, "
            "height: 0.0 }, kind: Image }");
}

TEST(WebDebugFormsTest, ElementHandles) {
  const ParsedHtml parsed = ParsedHtml::parse("<div><p>x</p></div>");
  const NumberedParsedTree tree(parsed);
  // The source has no html tag. The parser supplies one, and it gets id 0 even though the document
  // node stands above it.
  const ParsedNode html = parsed.document().child(0);
  const DomElement handle{.inner = {&tree, html, *tree.id_of(html)},
                          .state = InteractionState{.hovered = true, .hover_anchor = 4}};
  // The tree pointer and node held by the handle are reduced to an id and a name, so the text has
  // no addresses and is the same on each run.
  EXPECT_EQ(debug_form(handle),
            "DomElement { inner: ParsedElementRef { id: NodeId(0), name: \"html\" }, state: InteractionState { "
            "hovered: true, focused: false, focus_within: false, focus_visible: false, active: false, disabled: "
            "false, hover_anchor: Some(NodeId(4)) }, ancestor_states: None }");

  ViewDocument document;
  // Node 2 isn't in the empty document, yet the handle still prints: the id is written as stored,
  // with no lookup.
  const ViewDocElement element{.doc = document, .node_id = 2};
  EXPECT_EQ(debug_form(element),
            "ViewDocElement { doc: ViewDocument { nodes: {}, geometry: {}, root: NodeId(0), detached: {}, "
            "next_node_id: 0, id_index: {}, adopted_stylesheets: [], animations: {}, resolved_offsets: {}, "
            "synthetic_head: None, "
            "viewport_window: None }, node_id: NodeId(2), state_node_id: None, state: InteractionState { hovered: "
            "false, focused: false, focus_within: false, focus_visible: false, active: false, disabled: false, "
            "hover_anchor: None } }");
}

// ---- The parent step of the parsed-tree handle ----

struct ParsedPage {
  // Parses first and numbers second; the handles made below keep the address of tree.
  explicit ParsedPage(std::string_view html) : parsed(ParsedHtml::parse(html)), tree(parsed) {}
  // The handle of the first element named `name` in tree order.
  DomElement handle(std::string_view name, InteractionState state = {},
                    std::shared_ptr<const AncestorStates> states = nullptr) const {
    // A depth-first walk with an explicit stack instead of recursion.
    std::vector<ParsedNode> work{parsed.document()};
    while (!work.empty()) {
      const ParsedNode node = work.back();
      work.pop_back();
      if (node.kind() == ParsedNodeKind::Element && node.local_name() == name) {
        // Moving states out inside the loop is fine because the function returns at once.
        return DomElement{{&tree, node, *tree.id_of(node)}, state, std::move(states)};
      }
      // Children are pushed last to first, so the first child is popped next and the walk follows
      // tree order.
      for (std::size_t i = node.child_count(); i > 0; --i) work.push_back(node.child(i - 1));
    }
    // Records a failure without leaving the function, which FAIL() could not do here since the
    // function returns a value.
    ADD_FAILURE() << "no " << name;
    return DomElement{};
  }
  // Must stay declared before tree: members are initialised in declaration order, and tree is
  // built from parsed.
  ParsedHtml parsed;
  NumberedParsedTree tree;
};

TEST(DomElementTest, TheParentStepPassesOverOtherNodesAndStopsAtTheTop) {
  // The comment sits beside the root element and the text sits before the span, so both kinds of
  // non-element node lie near the path upward.
  ParsedPage page("<!--c--><html><body><div>text<span>x</span></div></body></html>");
  const DomElement span = page.handle("span", InteractionState{.hovered = true});
  const std::optional<DomElement> div = span.parent_element();
  ASSERT_TRUE(div.has_value());
  EXPECT_EQ(div->inner.node.local_name(), "div");
  EXPECT_EQ(div->inner.id, page.tree.id_of(div->inner.node));
  EXPECT_EQ(div->state, InteractionState{});  // the hovered state is the span's own, never inherited
  EXPECT_EQ(div->ancestor_states, nullptr);

  // The root element's parent is the document node: no parent handle.
  const DomElement html = page.handle("html");
  EXPECT_FALSE(html.parent_element().has_value());
  EXPECT_EQ(page.handle("body").parent_element()->inner.id, html.inner.id);
}

TEST(DomElementTest, AncestorStatesComeFromTheSharedMap) {
  ParsedPage page("<div><p><span>x</span></p></div>");
  const NodeId div_id = page.handle("div").inner.id;
  // Only the div has an entry. The p must fall back to a default state, yet still hand the map on
  // to its own parent.
  auto states = std::make_shared<const AncestorStates>(AncestorStates{{div_id, InteractionState{.hovered = true}}});
  // A weak pointer can count the owners without becoming one.
  const std::weak_ptr<const AncestorStates> watch = states;
  std::optional<DomElement> grandparent;
  {
    const DomElement span = page.handle("span", {}, states);
    // Drops the test's own reference, leaving the span's handle as the sole owner.
    states.reset();
    const std::optional<DomElement> p = span.parent_element();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->state, InteractionState{});
    EXPECT_EQ(p->ancestor_states, span.ancestor_states);
    grandparent = p->parent_element();
    EXPECT_EQ(watch.use_count(), 3);  // the span's, the p's and the div's handles
  }
  ASSERT_TRUE(grandparent.has_value());
  EXPECT_TRUE(grandparent->state.hovered);
  // The map lives as long as any handle refers to it.
  EXPECT_FALSE(watch.expired());
  // The span and p handles went away with the block above, so this releases the last owner and
  // frees the map.
  grandparent.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace morva::web
