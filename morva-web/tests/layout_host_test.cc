/*
 * Checks what the layout host reports about a node: its kind, children, text, spans, parent, style
 * and intrinsic size. Tests parse a short HTML string or link nodes by hand, make any tree edits,
 * and then build a host over the document's nodes, either for the whole document or for one
 * subtree. They query it by node id and compare the answers with the document. Later tests cover
 * the parts around the host: the id-to-slot table, the style overlay, sizes read from SVG markup,
 * and the mapping from tags to replaced kinds.
 */
#include "morva-web/layout/layout_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "first_element.h"
#include "morva-web/dom/build.h"
#include "morva-web/dom/node_slots.h"
#include "morva-web/layout/replaced/replaced.h"
#include "morva-web/paint/render_payloads.h"

namespace morva::web {
namespace {

// Passes an empty FetchedTexts, so a test's page comes from its HTML string alone.
BuiltDocument build(std::string_view html) { return build_view_document(html, FetchedTexts{}); }

using testing::first;

// Keeps the order and length of `ids`, so one comparison checks a whole child list.
std::vector<ElementKind> kinds(const LayoutHost& host, std::span<const NodeId> ids) {
  std::vector<ElementKind> found;
  for (NodeId id : ids) found.push_back(host.element_kind(id));
  return found;
}

TEST(LayoutHostTest, AbsentIdGetsFixedDefaults) {
  const BuiltDocument built = build("<p>x</p>");
  const ViewDocumentLayoutHost host = build_whole_document_host(built.document.nodes, built.document.root);
  // Far above the few ids this page uses, so no node has it.
  const NodeId absent = 99'999;
  // Compares addresses: the answer is a reference to the shared default style, not a copy that
  // merely equals it.
  EXPECT_EQ(&host.computed_style(absent), &default_computed_style());
  EXPECT_EQ(host.computed_style(absent), css::ComputedStyle::default_value());
  EXPECT_TRUE(host.layout_children(absent).empty());
  // A missing node reads as a plain div, so callers get an ordinary element kind and need no
  // special case.
  EXPECT_EQ(host.element_kind(absent), ElementKind::element(TagKind::Div));
  // Spans default to 1 rather than 0, so a missing cell still takes up one column and one row.
  EXPECT_EQ(host.colspan(absent), 1u);
  EXPECT_EQ(host.rowspan(absent), 1u);
  EXPECT_TRUE(host.uses_native_scrollbars(absent));
  EXPECT_EQ(host.node_text(absent), std::nullopt);
  EXPECT_EQ(host.displayed_text(absent), std::nullopt);
  EXPECT_EQ(host.parent_of(absent), std::nullopt);
  EXPECT_EQ(host.size(absent), std::nullopt);
  EXPECT_EQ(host.rows(absent), std::nullopt);
  EXPECT_EQ(host.cols(absent), std::nullopt);
  EXPECT_TRUE(host.option_labels(absent).empty());
  EXPECT_EQ(host.intrinsic_size(absent), std::nullopt);
}

TEST(LayoutHostTest, NodesAreToldApartByKindAndButtonsShowTheirValue) {
  // The first type has surrounding spaces and capitals and still has to read as a submit button.
  // The comment inside the button and the unknown tag at the end are there to be classified too.
  const BuiltDocument built = build(
      R"(<input type=" SUBMIT " value="Go"><input type="email" value="a@b"><input><input type=DATE>)"
      R"(<input type="range"><button>b<!--c--></button><x-card></x-card>)");
  const ViewDocument& document = built.document;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  const NodeId submit = first(document, TagKind::Input, 0);
  EXPECT_EQ(host.element_kind(submit), ElementKind::input(ControlKind::Button));
  EXPECT_EQ(host.node_text(submit), "Go");
  EXPECT_EQ(host.displayed_text(submit), "Go");
  const NodeId email = first(document, TagKind::Input, 1);
  EXPECT_EQ(host.element_kind(email), ElementKind::input(ControlKind::Text));
  // Only the button-like input gives its value as node text. An email field has the value a@b here
  // and still reports none.
  EXPECT_EQ(host.node_text(email), std::nullopt);
  EXPECT_EQ(host.element_kind(first(document, TagKind::Input, 2)), ElementKind::input(ControlKind::Text));
  EXPECT_EQ(host.element_kind(first(document, TagKind::Input, 3)), ElementKind::input(ControlKind::DateTime));
  EXPECT_EQ(host.element_kind(first(document, TagKind::Input, 4)), ElementKind::input(ControlKind::Range));
  const NodeId button = first(document, TagKind::Button);
  EXPECT_EQ(host.element_kind(button), ElementKind::element(TagKind::Button));
  // A button element behaves like a button but is not an input, so it carries no control kind.
  EXPECT_FALSE(host.element_kind(button).input_kind().has_value());
  const NodeId text = document.node(button)->children.at(0);
  EXPECT_EQ(host.element_kind(text), ElementKind::text());
  EXPECT_EQ(host.node_text(text), "b");
  EXPECT_EQ(host.element_kind(document.node(button)->children.at(1)), ElementKind::comment());
  // A tag without a kind of its own is an element all the same.
  const NodeId card = document.node(document.node(button)->parent.value())->children.back();
  EXPECT_TRUE(host.element_kind(card).is_element());
  EXPECT_EQ(host.element_kind(card).tag, TagKind::Unknown);
}

TEST(LayoutHostTest, ControlKindsFollowTheTrimmedLowerCasedType) {
  // Tab and spaces around "Reset" are trimmed and HIDDEN is lower-cased before matching. Types
  // without a kind of their own fall back to Text, which includes datetime-local even though date
  // maps to DateTime. A missing type is Text as well.
  const std::vector<std::pair<std::optional<std::string_view>, ControlKind>> cases{
      {"button", ControlKind::Button}, {"\tReset ", ControlKind::Button}, {"checkbox", ControlKind::Checkbox},
      {"color", ControlKind::Color},   {"date", ControlKind::DateTime},   {"datetime-local", ControlKind::Text},
      {"file", ControlKind::File},     {"HIDDEN", ControlKind::Hidden},   {"radio", ControlKind::Radio},
      {"range", ControlKind::Range},   {"", ControlKind::Text},           {std::nullopt, ControlKind::Text},
  };
  for (const auto& [type, kind] : cases) EXPECT_EQ(control_kind(type), kind) << type.value_or("(none)");
}

TEST(LayoutHostTest, ClosedDetailsLaysOutOnlyItsFirstSummary) {
  // Three cases: closed with two summaries, open, and closed with no summary at all.
  const BuiltDocument built = build(
      "<details><summary>a</summary><summary>b</summary><p>c</p></details>"
      "<details open=''><summary>a</summary><p>c</p></details>"
      "<details><p>c</p></details>");
  const ViewDocument& document = built.document;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  // The second summary and the paragraph remain in the document; the host just leaves them out of
  // the children to lay out.
  const std::span<const NodeId> closed = host.layout_children(first(document, TagKind::Details, 0));
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0], first(document, TagKind::Summary, 0));
  EXPECT_EQ(kinds(host, host.layout_children(first(document, TagKind::Details, 1))),
            (std::vector<ElementKind>{ElementKind::element(TagKind::Summary), ElementKind::element(TagKind::P)}));
  // With no summary in the markup, a closed details has nothing to lay out, and the host does not
  // make one up.
  EXPECT_TRUE(host.layout_children(first(document, TagKind::Details, 2)).empty());
}

TEST(LayoutHostTest, OptionLabelsComeFromLabelsOrDirectText) {
  // The first option's label is blank. It still wins over the text "hidden", trims to nothing and
  // is dropped, so that option adds no entry. " one " is trimmed, ' two ' wins over the text x,
  // and options inside the optgroup are listed in document order with the rest.
  BuiltDocument built = build(
      "<select><option label='  '>hidden</option><option> one </option>"
      "<optgroup><option label=' two '>x</option><option>three</option></optgroup>"
      "<option></option></select>");
  ViewDocument& document = built.document;
  // HTML parsing drops a span inside an option; a script can still put one there.
  const NodeId last = first(document, TagKind::Option, 4);
  // Hand-made nodes need both links: `parent` on the child and an entry in the parent's
  // `children`. Here the chain is option, span, text.
  const NodeId span = document.allocate_node_id();
  document.emplace_node(span, NodeKind::element(), ElementTag(TagKind::Span)).parent = last;
  const NodeId text = document.allocate_node_id();
  document.emplace_node(text, NodeKind::text_node("nested"), ElementTag::unknown("#text")).parent = span;
  document.node(span)->children.push_back(text);
  document.node(last)->children.push_back(span);
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  // "nested" is absent because only text directly under an option counts, and here it sits one
  // level down in a span.
  EXPECT_EQ(host.option_labels(first(document, TagKind::Select)),
            (std::vector<std::string>{"one", "two", "three"}));
}

TEST(LayoutHostTest, SpansAreClampedToHtmlLimits) {
  const BuiltDocument built = build("<table><tr><td colspan=2 rowspan=3>a</td><td>b</td></tr></table>");
  // A copy that can be changed, since `built` is const and the spans are overwritten below.
  ViewDocument document = built.document;
  const NodeId cell = first(document, TagKind::Td, 0);
  const NodeId plain = first(document, TagKind::Td, 1);
  {
    // This host lives only in this block, so it is gone before the nodes are edited, and a new one
    // is built afterwards.
    const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
    EXPECT_EQ(host.colspan(cell), 2u);
    EXPECT_EQ(host.rowspan(cell), 3u);
    EXPECT_EQ(host.colspan(plain), 1u);
  }
  // The largest 32-bit value, written past the parser so that the host's own limits are tested:
  // colspan stops at 1000 and rowspan at 65534.
  document.node(cell)->element_data.make_mut().colspan = 4294967295u;
  document.node(cell)->element_data.make_mut().rowspan = 4294967295u;
  document.node(plain)->element_data.make_mut().colspan = 0;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  EXPECT_EQ(host.colspan(cell), 1000u);
  EXPECT_EQ(host.rowspan(cell), 65534u);
  // The stored 0 is raised to 1, so a cell covers at least one column.
  EXPECT_EQ(host.colspan(plain), 1u);
}

TEST(LayoutHostTest, SubtreeHostKnowsParentsOnlyInsideTheSubtree) {
  const BuiltDocument built = build("<div><section><p>x</p></section></div><aside>y</aside>");
  const ViewDocument& document = built.document;
  const NodeId section = first(document, TagKind::Section);
  const NodeId p = first(document, TagKind::P);
  const NodeId aside = first(document, TagKind::Aside);
  const ViewDocumentLayoutHost subtree = build_subtree_host(document.nodes, section);
  EXPECT_EQ(subtree.root_node_id(), section);
  // The section does have a parent in the document, the div, but a subtree host treats its root as
  // having none. Code that walks up through parent_of therefore stops at the subtree root.
  EXPECT_EQ(subtree.parent_of(section), std::nullopt);
  EXPECT_EQ(subtree.parent_of(p), section);
  EXPECT_EQ(subtree.parent_of(document.node(p)->children.at(0)), p);
  // An empty answer here means "outside the subtree", not "has no parent": the whole-document host
  // below does give aside's parent.
  EXPECT_EQ(subtree.parent_of(aside), std::nullopt);
  // Nodes outside the subtree are still answered from the document.
  EXPECT_EQ(subtree.element_kind(aside), ElementKind::element(TagKind::Aside));

  const ViewDocumentLayoutHost whole = build_whole_document_host(document.nodes, document.root);
  EXPECT_EQ(whole.root_node_id(), document.root);
  EXPECT_EQ(whole.parent_of(section), first(document, TagKind::Div));
  EXPECT_EQ(whole.parent_of(aside), document.node(aside)->parent);
}

// A script's new node takes an id above every node the page was built with: the subtree host still answers
// for it, and the table it sets up stays the size of the subtree.
TEST(LayoutHostTest, SubtreeHostAnswersForANodeMadeLongAfterTheRest) {
  BuiltDocument built = build("<div><section><p>x</p></section></div>");
  ViewDocument& document = built.document;
  const NodeId section = first(document, TagKind::Section);
  const NodeId p = first(document, TagKind::P);
  // These ids are taken and never given nodes, which leaves a wide gap between the section's ids
  // and `late`.
  for (int i = 0; i < 100000; ++i) (void)document.allocate_node_id();
  const NodeId late = document.allocate_node_id();
  ViewNode& made = document.emplace_node(late, NodeKind::element(), ElementTag(TagKind::Span));
  made.parent = p;
  document.node(p)->children.push_back(late);
  const ViewDocumentLayoutHost subtree = build_subtree_host(document.nodes, section);
  EXPECT_EQ(subtree.parent_of(late), p);
  EXPECT_EQ(subtree.parent_of(p), section);
  // The same address means the host hands out the node's own style, not the default used for
  // absent ids.
  EXPECT_EQ(&subtree.computed_style(late), &*document.node(late)->computed_style);
  EXPECT_EQ(subtree.element_kind(late), ElementKind::element(TagKind::Span));
  // The text "x" and the new span.
  ASSERT_EQ(subtree.layout_children(p).size(), 2u);
  EXPECT_EQ(subtree.parent_of(late - 1), std::nullopt);  // an id between, with no node
}

TEST(NodeSlotsTest, IdsCloseTogetherShareAWindowAndFarOnesAreListed) {
  // The list is unsorted and names 5 twice; the repeat adds no slot.
  const NodeSlots slots = NodeSlots::covering({7, 5, 100000, 6, 5, 3});
  // 3..7 is the window (5 slots, the unlisted 4 among them); 100000 takes the next slot.
  EXPECT_EQ(slots.size(), 6u);
  // Inside the window the slot is the id minus the lowest id, so 7 gives 7 - 3 = 4. Id 4 gets slot
  // 1 although it was not listed, so having a slot does not prove that an id was passed in.
  EXPECT_EQ(slots.slot(3), 0u);
  EXPECT_EQ(slots.slot(4), 1u);
  EXPECT_EQ(slots.slot(7), 4u);
  EXPECT_EQ(slots.slot(100000), 5u);
  // Tries the neighbours on both sides of the window and of the listed id, where an off-by-one
  // would show.
  for (const NodeId outside : {0u, 2u, 8u, 99999u, 100001u}) EXPECT_EQ(slots.slot(outside), std::nullopt) << outside;
  EXPECT_EQ(NodeSlots::covering({}).size(), 0u);
  // Both ends are included: 2, 3 and 4 make three slots.
  const NodeSlots range = NodeSlots::range(2, 4);
  EXPECT_EQ(range.size(), 3u);
  EXPECT_EQ(range.slot(4), 2u);
  EXPECT_EQ(range.slot(5), std::nullopt);
}

// A chain of `depth` nested divs under the root; returns the ids from the root down.
std::vector<NodeId> nest(ViewDocument& document, std::size_t depth) {
  // The result has depth + 1 entries, and chain[i] lies i levels below the root. The depth test
  // relies on that.
  std::vector<NodeId> chain{document.allocate_node_id()};
  document.emplace_node(chain[0], NodeKind::element(), ElementTag(TagKind::Div));
  document.root = chain[0];
  for (std::size_t i = 1; i <= depth; ++i) {
    const NodeId id = document.allocate_node_id();
    ViewNode& node = document.emplace_node(id, NodeKind::element(), ElementTag(TagKind::Div));
    node.parent = chain.back();
    document.node(chain.back())->children.push_back(id);
    chain.push_back(id);
  }
  return chain;
}

TEST(LayoutHostTest, DeepNodesLayOutNoChildren) {
  ViewDocument document;
  const std::vector<NodeId> chain = nest(document, 700);
  const ViewDocumentLayoutHost whole = build_whole_document_host(document.nodes, document.root);
  // With the root at depth 0, a node at depth 511 is the last to lay out its child. The node at
  // 512 has a child in the document too, but reports none, which bounds how deep layout can go.
  EXPECT_EQ(whole.layout_children(chain[511]).size(), 1u);
  EXPECT_TRUE(whole.layout_children(chain[512]).empty());
  EXPECT_TRUE(whole.layout_children(chain[600]).empty());
  // A subtree host counts depth from the document root, not from its own root.
  const ViewDocumentLayoutHost subtree = build_subtree_host(document.nodes, chain[500]);
  EXPECT_EQ(subtree.layout_children(chain[500]).size(), 1u);
  // Counted from chain[500], this node would be only 100 deep and would keep its child. Counted
  // from the document root it is 600 deep, past the limit.
  EXPECT_TRUE(subtree.layout_children(chain[600]).empty());
  // The depth limit cuts only the children to lay out; parents are still known below it.
  EXPECT_EQ(subtree.parent_of(chain[600]), chain[599]);
}

TEST(LayoutHostTest, ScrollbarsAreNativeUnlessHiddenOrRadixViewport) {
  const BuiltDocument built = build(
      "<div>a</div><div style='scrollbar-width:none'>b</div><div data-radix-scroll-area-viewport>c</div>");
  ViewDocument document = built.document;
  // Written straight into the computed style, so the case does not depend on whether building the
  // document applies the inline style.
  document.node(first(document, TagKind::Div, 1))->computed_style.make_mut().scrollbar_width = css::ScrollbarWidth::None;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  EXPECT_TRUE(host.uses_native_scrollbars(first(document, TagKind::Div, 0)));
  EXPECT_FALSE(host.uses_native_scrollbars(first(document, TagKind::Div, 1)));
  // This div has no scrollbar style set; the data attribute alone turns native scrollbars off.
  EXPECT_FALSE(host.uses_native_scrollbars(first(document, TagKind::Div, 2)));
}

TEST(LayoutHostTest, DisplayedTextPrefersTheControlsOwnText) {
  const BuiltDocument built = build("<input type=button value=v><textarea>t</textarea>");
  ViewDocument document = built.document;
  const NodeId button = first(document, TagKind::Input);
  const NodeId area = first(document, TagKind::Textarea);
  PaintTable paint;
  // Only the textarea gets a paint record, so the two controls take different routes to their
  // displayed text.
  paint.records(area).element_text_paint = ElementTextPaint{.text = "shown"};
  ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  host.set_shown_texts(shown_texts(paint));
  // With no shown text recorded, the answer falls back to the button's value.
  EXPECT_EQ(host.displayed_text(button), "v");
  // The recorded text wins over the "t" in the markup.
  EXPECT_EQ(host.displayed_text(area), "shown");
}

TEST(LayoutHostTest, IntrinsicSizeMergesElementAndSvgMarkup) {
  ViewDocument document;
  const std::vector<NodeId> chain = nest(document, 2);
  // The middle of three nested divs becomes the svg, so it still has a child node, which the
  // children check below needs.
  ViewNode& svg = *document.node(chain[1]);
  svg.tag = ElementTag(TagKind::Svg);
  svg.svg = InlineSvgBody{R"(<svg width="40" height="20" viewBox="0 0 4 2"><rect/></svg>)"};
  svg.element_data = ElementData{};
  svg.element_data.make_mut().intrinsic = IntrinsicSize{.width = 100.0f};
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  // Merged field by field: width 100 from the element wins over the markup's 40, while height 20
  // is filled in from the markup. The ratio stays the markup's 2 (4 / 2 in the viewBox) and is not
  // worked out again as 100 / 20 = 5.
  EXPECT_EQ(host.intrinsic_size(chain[1]), (IntrinsicSize{100.0f, 20.0f, 2.0f}));
  // The svg is laid out as a single replaced box, so its child div is not offered to layout.
  EXPECT_TRUE(host.layout_children(chain[1]).empty());
  EXPECT_EQ(host.intrinsic_size(chain[0]), std::nullopt);
}

TEST(LayoutHostTest, StyleOverlayReplacesOnlyTheStyleQuery) {
  const BuiltDocument built = build("<div data-radix-scroll-area-viewport>a</div>");
  const ViewDocument& document = built.document;
  const ViewDocumentLayoutHost inner = build_whole_document_host(document.nodes, document.root);
  StyleOverlayHost overlay(inner);
  const NodeId div = first(document, TagKind::Div);
  // Starts from a copy of the inner style, so the inner host's own style stays as it was.
  css::ComputedStyle adjusted = inner.computed_style(div);
  adjusted.scrollbar_width = css::ScrollbarWidth::None;
  overlay.set_style(div, adjusted);
  EXPECT_EQ(overlay.computed_style(div).scrollbar_width, css::ScrollbarWidth::None);
  // A node with no style set on the overlay gets the inner host's very object, not a copy.
  EXPECT_EQ(&overlay.computed_style(document.root), &inner.computed_style(document.root));
  EXPECT_EQ(overlay.root_node_id(), document.root);
  // The same data pointer shows that the child list is passed through from the inner host.
  EXPECT_EQ(overlay.layout_children(div).data(), inner.layout_children(div).data());
  // The div carries the radix attribute, so the inner host already answers false, whatever style
  // the overlay holds.
  EXPECT_FALSE(overlay.uses_native_scrollbars(div));
}

TEST(SvgMarkupIntrinsicSizeTest, SizesComeFromAttributesAndViewBox) {
  struct Case {
    std::string_view markup;
    std::optional<IntrinsicSize> size;
  };
  // A missing side follows from the viewBox ratio: width 100 at 50 / 25 = 2 gives height 50, and
  // height 10 gives width 20. The attribute name also matches in lower case. Commas separate
  // numbers and "x" is skipped, leaving 0 0 10 20, so 10 by 20 with ratio 0.5. "30px" reads as 30.
  // No size results from a width alone, a zero width, a viewBox of three numbers or a negative
  // one.
  const std::vector<Case> cases{
      {R"(<svg width="100" viewBox="0 0 50 25">)", IntrinsicSize{100.0f, 50.0f, 2.0f}},
      {R"(<svg height="10" viewbox="0 0 50 25">)", IntrinsicSize{20.0f, 10.0f, 2.0f}},
      {R"(<svg viewBox="0,0,10,x,20">)", IntrinsicSize{10.0f, 20.0f, 0.5f}},
      {R"(<svg width="30px" height="15">)", IntrinsicSize{30.0f, 15.0f, 2.0f}},
      {R"(<svg width="100">)", std::nullopt},
      {R"(<svg width="0" height="5">)", std::nullopt},
      {R"(<svg viewBox="0 0 10">)", std::nullopt},
      {R"(<svg viewBox="0 0 -1 4">)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(svg_markup_intrinsic_size(c.markup), c.size) << c.markup;
}

TEST(ReplacedKindTest, ReplacedTagsHaveAKindAndOtherNodesNone) {
  // A picture element has no replaced kind, although the img it usually wraps does.
  const std::vector<std::pair<TagKind, std::optional<ReplacedKind>>> cases{
      {TagKind::Img, ReplacedKind::Img},       {TagKind::Svg, ReplacedKind::Svg},
      {TagKind::Canvas, ReplacedKind::Canvas}, {TagKind::Video, ReplacedKind::Video},
      {TagKind::Audio, ReplacedKind::Audio},   {TagKind::Iframe, ReplacedKind::Iframe},
      {TagKind::Object, ReplacedKind::Object}, {TagKind::Embed, ReplacedKind::Embed},
      {TagKind::Picture, std::nullopt},        {TagKind::Div, std::nullopt},
      {TagKind::Unknown, std::nullopt},
  };
  for (const auto& [tag, kind] : cases) {
    EXPECT_EQ(replaced_kind(tag), kind) << known_tag_name(tag);
    // The free function and the ElementKind method must agree, so each tag goes through both.
    EXPECT_EQ(ElementKind::element(tag).replaced(), kind) << known_tag_name(tag);
  }
  EXPECT_EQ(ElementKind::text().replaced(), std::nullopt);
}

}  // namespace
}  // namespace morva::web
