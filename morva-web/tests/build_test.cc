/*
 * Builds documents from HTML strings and checks the node ids, attributes, script, sheet and SVG
 * records, id index and form control states that result. Tests go through build(), then find nodes
 * by tag with first() and all(), which return pointers into the document, so the BuiltDocument has
 * to outlive them. Script and sheet texts are not loaded here but handed in as FetchedTexts, keyed
 * by source. Ids follow document order, and the cascade's separate numbering of a second parse has
 * to agree with them. The last tests cover the parsed tree itself and adding a fragment to a
 * document already built.
 */
#include "morva-web/dom/build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/dom/parsed_tree_walk.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// The defaults stand for a page with nothing fetched and no known URL.
BuiltDocument build(std::string_view html, const FetchedTexts& fetched = {}, const base::Url* url = nullptr) {
  return build_view_document(html, fetched, url);
}

// The first live element with this tag in document order.
const ViewNode* first(const ViewDocument& document, TagKind kind) {
  // Counting up through the ids is what gives document order, since ids are handed out in that
  // order. An id without a live node yields null and is skipped.
  for (NodeId id = 0; id < document.next_node_id; ++id) {
    const ViewNode* node = document.node(id);
    if (node != nullptr && node->tag == kind) return node;
  }
  return nullptr;
}

// Tests index into the result by position, so it has to stay in document order; for nested
// elements the outer one comes before the inner one.
std::vector<const ViewNode*> all(const ViewDocument& document, TagKind kind) {
  std::vector<const ViewNode*> found;
  for (NodeId id = 0; id < document.next_node_id; ++id) {
    const ViewNode* node = document.node(id);
    if (node != nullptr && node->tag == kind) found.push_back(node);
  }
  return found;
}

TEST(BuildViewDocumentTest, NodesTakeIdsInDocumentOrder) {
  const BuiltDocument built = build("<!doctype html><!--c--><html><body><p>a<!--x-->b</p></body></html><!--end-->");
  const ViewDocument& document = built.document;
  ASSERT_NE(document.node(0), nullptr);
  EXPECT_TRUE(document.node(0)->kind.is_comment());
  EXPECT_EQ(document.node(0)->kind.text, "c");
  EXPECT_EQ(document.node(0)->tag.as_str(), "#comment");
  EXPECT_EQ(document.node(0)->parent, std::nullopt);
  // The leading comment took id 0 and the doctype takes none, so the root is 1. The root must
  // therefore be read from the document, not assumed to be the first node.
  EXPECT_EQ(document.root, 1u);
  EXPECT_EQ(document.node(1)->tag, TagKind::Html);

  const ViewNode* p = first(document, TagKind::P);
  ASSERT_NE(p, nullptr);
  const NodeId pid = p->node_id;
  // The comment splits the paragraph's text in two, so p has three children, numbered straight
  // after it.
  EXPECT_EQ(p->children, (std::vector<NodeId>{pid + 1, pid + 2, pid + 3}));
  EXPECT_EQ(document.node(pid + 1)->kind, NodeKind::text_node("a"));
  EXPECT_EQ(document.node(pid + 1)->tag.as_str(), "#text");
  EXPECT_EQ(document.node(pid + 2)->kind, NodeKind::comment("x"));
  EXPECT_EQ(document.node(pid + 3)->kind, NodeKind::text_node("b"));
  for (NodeId child : p->children) EXPECT_EQ(document.node(child)->parent, pid);

  // Every node is live, and the trailing comment is parentless.
  EXPECT_EQ(document.nodes.size(), document.next_node_id);
  const ViewNode* last = document.node(document.next_node_id - 1);
  EXPECT_EQ(last->kind, NodeKind::comment("end"));
  EXPECT_EQ(last->parent, std::nullopt);
}

TEST(BuildViewDocumentTest, BuildingTwiceAndNumberingTheParseGiveTheSameIds) {
  // The markup leaves out end tags and table parts and mixes in svg and template, so the parser
  // has to add and close elements itself. The ids must agree on the tree it ends up with, not on
  // the tags as written.
  const std::string page =
      "<html><head><title>t</title><script>var a;</script></head><body><ul><li>one<li>two</ul>"
      "<table><tr><td>1<td>2</table><form><input name=q><select><option>x</select></form>"
      "<svg><circle r=1 /></svg><template><b>t</b></template></body></html>";
  const BuiltDocument a = build(page);
  const BuiltDocument b = build(page);
  ASSERT_EQ(a.document.nodes.size(), b.document.nodes.size());
  EXPECT_EQ(a.document.next_node_id, b.document.next_node_id);
  // Walking one map is enough: the sizes are equal, so if each id of the first is found in the
  // second, the second holds no extra node.
  for (const auto& [id, node] : a.document.nodes) {
    const ViewNode* other = b.document.node(id);
    ASSERT_NE(other, nullptr) << id;
    EXPECT_EQ(node.tag, other->tag) << id;
    EXPECT_EQ(node.kind, other->kind) << id;
    EXPECT_EQ(node.children, other->children) << id;
    EXPECT_EQ(node.attributes, other->attributes) << id;
  }

  // A second parse of the same page, numbered for the cascade, names the same nodes.
  const ParsedHtml parsed = ParsedHtml::parse(page);
  // The cascade finds nodes through this numbering, so it must skip exactly what the builder
  // skips. One node more or less would shift the ids after it and attach styles to the wrong
  // elements.
  const auto ids = number_parsed_document(parsed.document());
  // The walk below passes over nodes that have no number, so this count is what keeps it from
  // succeeding on a map with entries missing.
  EXPECT_EQ(ids.size(), a.document.nodes.size());
  // An explicit stack replaces recursion. The visiting order does not matter, because each node is
  // looked up by its identity.
  std::vector<ParsedNode> work{parsed.document()};
  while (!work.empty()) {
    const ParsedNode node = work.back();
    work.pop_back();
    if (auto it = ids.find(node.identity()); it != ids.end()) {
      const ViewNode* built = a.document.node(it->second);
      ASSERT_NE(built, nullptr);
      if (node.kind() == ParsedNodeKind::Element) {
        EXPECT_EQ(built->tag, ElementTag::from_name(node.local_name()));
      } else {
        EXPECT_EQ(built->kind.text, node.text());
      }
    }
    // Children are pushed even when the node itself has no id; otherwise the walk would end at the
    // document node.
    for (std::size_t i = 0; i < node.child_count(); ++i) work.push_back(node.child(i));
  }
}

TEST(BuildViewDocumentTest, ReservedNodeIdAttributeIsDropped) {
  const BuiltDocument built = build("<div __morva_node_id=\"7\" data-morva-node-id=\"n\" id=d></div>");
  const ViewNode* div = first(built.document, TagKind::Div);
  ASSERT_NE(div, nullptr);
  for (const auto& [name, value] : div->attributes) EXPECT_NE(name, "__morva_node_id");
  // Three attributes were written and only the reserved one is gone. The similar data- attribute
  // stays in the list and also fills the morva_node_id field.
  EXPECT_EQ(div->attributes.size(), 2u);
  EXPECT_EQ(div->element_data->morva_node_id, "n");
  EXPECT_EQ(div->element_data->id, "d");
}

TEST(BuildViewDocumentTest, ElementDataAndTheIdIndex) {
  const BuiltDocument built =
      build("<p>plain</p><div id=dup class=x></div><span id=dup></span><div id=\"\"></div><x-y FOO=bar></x-y>");
  const ViewDocument& document = built.document;
  const ViewNode* p = first(document, TagKind::P);
  ASSERT_TRUE(p->element_data.has_value());
  // A plain element has element data equal to the default rather than none, so code can read it on
  // elements without a check.
  EXPECT_EQ(*p->element_data, ElementData{});
  EXPECT_FALSE(p->script || p->style || p->svg);
  // With duplicate ids the later element wins; the empty value is indexed too.
  EXPECT_EQ(document.id_index.at("dup"), first(document, TagKind::Span)->node_id);
  EXPECT_EQ(document.id_index.at(""), all(document, TagKind::Div)[1]->node_id);
  // Text nodes carry no element data; custom elements keep their lowered name and attributes.
  EXPECT_FALSE(document.node(p->children[0])->element_data.has_value());
  const ViewNode* custom = nullptr;
  // The custom name is looked up as a string over the whole map, whose order does not matter here
  // because only one element bears that name.
  for (const auto& [id, node] : document.nodes) {
    if (node.tag.as_str() == "x-y") custom = &node;
  }
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->attributes.get("foo"), "bar");
}

TEST(BuildViewDocumentTest, ElementsAlikeShareElementDataAndAWriteReachesNoOtherElement) {
  BuiltDocument built = build(
      "<table><tr><td valign=top>a</td><td valign=top>b</td><td valign=bottom>c</td><td>d</td><td>e</td></tr></table>"
      "<img src=a.png alt=x><img alt=x src=a.png><img src=a.png alt=x>");
  ViewDocument& document = built.document;
  const std::vector<const ViewNode*> cells = all(document, TagKind::Td);
  ASSERT_EQ(cells.size(), 5u);
  // Comparing pointers tells sharing from mere equality: cells written alike use one record in
  // memory.
  EXPECT_EQ(cells[0]->element_data.pointer(), cells[1]->element_data.pointer());
  EXPECT_NE(cells[0]->element_data.pointer(), cells[2]->element_data.pointer()) << "values differ";
  EXPECT_EQ(cells[2]->element_data->valign, "bottom");
  EXPECT_EQ(cells[3]->element_data.pointer(), cells[4]->element_data.pointer());
  EXPECT_NE(cells[0]->element_data.pointer(), cells[3]->element_data.pointer()) << "an attribute more";
  const std::vector<const ViewNode*> images = all(document, TagKind::Img);
  ASSERT_EQ(images.size(), 3u);
  // Sharing goes by the attributes in their written order. The second image has the same
  // attributes in another order, so its record is equal in value but separate.
  EXPECT_NE(images[0]->element_data.pointer(), images[1]->element_data.pointer()) << "attribute order differs";
  EXPECT_EQ(*images[0]->element_data, *images[1]->element_data);
  ASSERT_EQ(images[0]->element_data.pointer(), images[2]->element_data.pointer());

  // A decoded size written onto the images with that source reaches exactly those elements' records.
  EXPECT_EQ(document.set_image_natural_size("a.png", 20.0f, 10.0f), 3u);
  for (const ViewNode* image : images) {
    ASSERT_TRUE(image->element_data->intrinsic.has_value());
    // 20 / 10, width over height.
    EXPECT_EQ(image->element_data->intrinsic->aspect_ratio, 2.0f);
  }
  // A write through one element's record leaves the element it shared with unchanged.
  ViewNode& first_image = *document.node(images[0]->node_id);
  // make_mut gives this element a record that the others do not see before it is written. A write
  // straight into the shared record would change the third image as well.
  first_image.element_data.make_mut().alt = "changed";
  EXPECT_EQ(images[2]->element_data->alt, "x");
  EXPECT_EQ(cells[1]->element_data->valign, "top");
}

TEST(BuildViewDocumentTest, ScriptBodies) {
  FetchedTexts fetched;
  fetched.scripts = {{"x.js", "fetched x"}};
  const BuiltDocument built = build(
      "<script src=x.js>inline</script><script src=y.js>inline</script><script>run()</script><script></script>"
      "<script type=module async defer nonce=n integrity=sha crossorigin=anonymous src=x.js></script>",
      fetched);
  const auto scripts = all(built.document, TagKind::Script);
  ASSERT_EQ(scripts.size(), 5u);
  EXPECT_EQ(scripts[0]->script->src, "x.js");
  EXPECT_EQ(scripts[0]->script->body, "fetched x");
  // No fetched text: the inline text is not used instead.
  EXPECT_EQ(scripts[1]->script->src, "y.js");
  EXPECT_EQ(scripts[1]->script->body, std::nullopt);
  EXPECT_EQ(scripts[2]->script->body, "run()");
  // An empty script without attributes is the same as a default ScriptBody, so it cannot be told
  // from one with no body at all.
  EXPECT_EQ(*scripts[3]->script, ScriptBody{});
  const ScriptBody& full = *scripts[4]->script;
  EXPECT_EQ(full.type_attr, "module");
  EXPECT_EQ(full.nonce, "n");
  EXPECT_EQ(full.integrity, "sha");
  EXPECT_EQ(full.crossorigin, "anonymous");
  // async and defer are written without values; their presence alone turns the flags on.
  EXPECT_TRUE(full.async_attr);
  EXPECT_TRUE(full.defer_attr);
}

TEST(BuildViewDocumentTest, ScriptBodiesKeyedByResolvedUrlAreFound) {
  const auto page_url = base::Url::parse("https://example.com/app/index.html");
  ASSERT_TRUE(page_url.has_value());
  FetchedTexts fetched;
  // A source is looked up as written and also resolved against the base element and the page URL.
  // For example, js/main.js resolves to /lib/js/main.js on the base's host, which has no entry,
  // and to /app/js/main.js on the page's host, which has. For /raw.js both the written and the
  // resolved key exist, and the written one wins.
  fetched.scripts = {{"https://example.com/app/js/main.js", "main"},
                     {"https://cdn.example.com/lib/util.js", "util"},
                     {"https://example.com/raw.js", "resolved"},
                     {"/raw.js", "as written"}};
  const BuiltDocument built = build(
      "<head><base href=\"https://cdn.example.com/lib/\"></head>"
      "<script src=\"../app/js/main.js\"></script>"  // the base element gives cdn.example.com: the page URL
      "<script src=\"util.js\"></script>"            // against the base element
      "<script src=\"js/main.js\"></script>"         // against the page URL
      "<script src=\"/raw.js\"></script>"            // the key as written comes first
      "<script src=\"missing.js\"></script>",
      fetched, &*page_url);
  const auto scripts = all(built.document, TagKind::Script);
  ASSERT_EQ(scripts.size(), 5u);
  EXPECT_EQ(scripts[0]->script->body, "main");
  EXPECT_EQ(scripts[1]->script->body, "util");
  EXPECT_EQ(scripts[2]->script->body, "main");
  EXPECT_EQ(scripts[3]->script->body, "as written");
  // No entry matches under any of these keys, so the body stays unset.
  EXPECT_EQ(scripts[4]->script->body, std::nullopt);
  // The src itself stays as written.
  EXPECT_EQ(scripts[2]->script->src, "js/main.js");

  // Without a base element, the page URL resolves.
  FetchedTexts only_resolved;
  only_resolved.scripts = {{"https://example.com/app/a.js", "a"}};
  const BuiltDocument plain = build("<script src=a.js></script>", only_resolved, &*page_url);
  EXPECT_EQ(first(plain.document, TagKind::Script)->script->body, "a");
}

TEST(BuildViewDocumentTest, StyleAndLinkSheets) {
  const BuiltDocument built = build(
      "<style></style><style media=print title=t type=text/css disabled>h1{margin:0} @media x{p{}}</style>"
      "<link rel=\"icon stylesheet\" href=a.css media=screen><link rel=icon href=a.css>"
      "<link rel=stylesheet><link rel=stylesheets href=a.css><link rel=\"alternate\tstylesheet\" href=b.css>");
  const ViewDocument& document = built.document;
  const auto styles = all(document, TagKind::Style);
  ASSERT_EQ(styles.size(), 2u);
  // An empty style element still gets a record, equal to the default one.
  EXPECT_EQ(*styles[0]->style, StyleSheetBody{});
  const StyleSheetBody& sheet = *styles[1]->style;
  EXPECT_EQ(sheet.body, "h1{margin:0} @media x{p{}}");
  EXPECT_EQ(sheet.media, "print");
  EXPECT_EQ(sheet.title, "t");
  EXPECT_EQ(sheet.type_attr, "text/css");
  EXPECT_TRUE(sheet.disabled);
  EXPECT_FALSE(sheet.constructed);
  ASSERT_EQ(sheet.rules.size(), 2u);
  // The body keeps the author's text, while each rule's css_text is written out anew with regular
  // spacing and a closing semicolon. The two must not be compared as strings.
  EXPECT_EQ(sheet.rules[0].css_text, "h1 { margin: 0; }");
  EXPECT_EQ(sheet.rules[1].css_text, "@media x {\n  p { }\n}");

  const auto links = all(document, TagKind::Link);
  ASSERT_EQ(links.size(), 5u);
  // rel is a list of words separated by white space, a tab included, and one of them must be
  // exactly the stylesheet type. "icon" alone and "stylesheets" give the link no sheet record.
  ASSERT_TRUE(links[0]->style.has_value());
  EXPECT_EQ(links[0]->style->href, "a.css");
  EXPECT_EQ(links[0]->style->body, std::nullopt);  // nothing was fetched for this page
  EXPECT_FALSE(links[1]->style.has_value());
  // A stylesheet link without an href still has a record, only with href and body unset, so code
  // must check href before using it.
  ASSERT_TRUE(links[2]->style.has_value());
  EXPECT_EQ(links[2]->style->href, std::nullopt);
  EXPECT_EQ(links[2]->style->body, std::nullopt);
  EXPECT_FALSE(links[3]->style.has_value());
  EXPECT_TRUE(links[4]->style.has_value());
}

TEST(BuildViewDocumentTest, LinkTypesMatchIgnoringAsciiCase) {
  FetchedTexts fetched;
  fetched.sheets = {{"a.css", "p { color: red }"}};
  const BuiltDocument built = build(
      "<link rel=StyleSheet href=a.css><link rel=\"alternate STYLESHEET\" href=a.css>"
      "<link rel=stylesheets href=a.css>",
      fetched);
  const auto links = all(built.document, TagKind::Link);
  ASSERT_EQ(links.size(), 3u);
  // Case is ignored for a whole rel value and for one word within a list, and both links then find
  // the same fetched text.
  for (int i : {0, 1}) {
    ASSERT_TRUE(links[i]->style.has_value()) << i;
    EXPECT_EQ(links[i]->style->body, "p { color: red }") << i;
  }
  EXPECT_FALSE(links[2]->style.has_value());
  // For an element that is not HTML the case does matter, so the upper-case word is no match.
  EXPECT_FALSE(rel_has_stylesheet("STYLESHEET", /*html_element=*/false));
}

TEST(BuildViewDocumentTest, LinkedSheetBodyComesFromTheFetchedTexts) {
  FetchedTexts fetched;
  fetched.sheets = {{"a.css", "p { color: red }"}};
  const BuiltDocument built = build("<link rel=stylesheet href=a.css>", fetched);
  const ViewNode* link = first(built.document, TagKind::Link);
  EXPECT_EQ(link->style->body, "p { color: red }");
  // Fetched text is parsed into rules just like the text of a style element.
  ASSERT_EQ(link->style->rules.size(), 1u);
  EXPECT_EQ(link->style->rules[0].selector_text, "p");
}

TEST(BuildViewDocumentTest, InlineSvgMarkup) {
  const BuiltDocument built = build(
      "<svg viewBox=\"0 0 10 10\"><rect width=\"5\" height=\"5\" fill=\"red\"/><text>a&amp;b</text></svg>"
      "<svg></svg><svg src=x><rect/></svg>"
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><linearGradient id=g /></svg>"
      "<svg><svg><circle r=\"1\"/></svg></svg>");
  const auto svgs = all(built.document, TagKind::Svg);
  // The svgs in document order: the drawing, the empty one, the one with src, the gradient, then
  // the outer and the inner of the nested pair.
  ASSERT_EQ(svgs.size(), 6u);
  ASSERT_TRUE(svgs[0]->svg.has_value());
  // The markup is written out from the tree, not copied from the page: the namespace is added, the
  // self-closed rect gets an end tag and the ampersand is escaped again.
  EXPECT_EQ(svgs[0]->svg->markup,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"5\" height=\"5\" "
            "fill=\"red\"></rect><text>a&amp;b</text></svg>");
  // Neither an svg without content nor one with a src attribute carries markup, so the record has
  // to be checked before use.
  EXPECT_FALSE(svgs[1]->svg.has_value());
  EXPECT_FALSE(svgs[2]->svg.has_value());
  // A declaration already present is not repeated, and linearGradient keeps its capital letter,
  // which matters in SVG.
  EXPECT_EQ(svgs[3]->svg->markup,
            "<svg xmlns=\"http://www.w3.org/2000/svg\"><linearGradient id=\"g\"></linearGradient></svg>");
  // Nested svg elements each get the declaration; the outer markup draws the inner svg, which carries none of
  // its own (a copy per level would grow with the square of the nesting).
  EXPECT_EQ(svgs[4]->svg->markup,
            "<svg xmlns=\"http://www.w3.org/2000/svg\"><svg xmlns=\"http://www.w3.org/2000/svg\"><circle "
            "r=\"1\"></circle></svg></svg>");
  EXPECT_FALSE(svgs[5]->svg.has_value());
}

TEST(BuildViewDocumentTest, DeeplyNestedSvgsCarryOneMarkup) {
  std::string html;
  // The elements are never closed, so each lies inside the one before it, 2000 levels deep.
  for (int i = 0; i < 2000; ++i) html += "<svg>";
  html += "<rect/>";
  const BuiltDocument built = build(html);
  const auto svgs = all(built.document, TagKind::Svg);
  ASSERT_EQ(svgs.size(), 2000u);
  ASSERT_TRUE(svgs[0]->svg.has_value());
  // The innermost rect must show up in the outermost markup, so no level is cut off on the way
  // down.
  EXPECT_NE(svgs[0]->svg->markup.find("<rect></rect></svg>"), std::string::npos);
  for (std::size_t i = 1; i < svgs.size(); ++i) ASSERT_FALSE(svgs[i]->svg.has_value()) << "svg " << i;
}

TEST(EnsureSvgNamespaceTest, AddsTheDeclarationOnlyWhenNoneIsPresent) {
  // Every "<svg" is followed by the declaration, longer names beginning with it included.
  EXPECT_EQ(ensure_svg_namespace("<svg xmlns:xlink=\"x\"><svgx/></svg>"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"x\"><svg xmlns=\"http://www.w3.org/2000/svg\"x/></svg>");
  // A declaration anywhere in the text, here on the inner g, leaves the whole text unchanged, even
  // though the svg tag itself has none.
  EXPECT_EQ(ensure_svg_namespace("<svg><g xmlns=\"x\"/></svg>"), "<svg><g xmlns=\"x\"/></svg>");
  EXPECT_EQ(ensure_svg_namespace("no markup"), "no markup");
}

TEST(BuildViewDocumentTest, FormControlsAreSeeded) {
  const BuiltDocument built = build(
      "<input id=name value=\"a&#10;b\"><input type=checkbox checked disabled><input type=DATE value=2024-01-01>"
      "<textarea readonly>hello\nworld</textarea>"
      "<select><option value=1>One<option selected value=3>3<option selected>  Two\n Items </option></select>"
      "<select><optgroup><option disabled>x<option>  y  </optgroup></select>"
      "<button disabled>b</button><label for=name>  Your name </label><label for=name>Other</label><h2>h</h2>");
  const ViewDocument& document = built.document;
  const FormControlStates& controls = built.form_controls;
  const auto inputs = all(document, TagKind::Input);
  ASSERT_EQ(inputs.size(), 3u);

  const FormControlState* text = controls.get(inputs[0]->node_id);
  ASSERT_NE(text, nullptr);
  // The line feed written as a character reference is dropped from the live value of a single-line
  // input, which leaves two characters and puts the selection at their end.
  EXPECT_EQ(text->value, "ab");
  EXPECT_EQ(text->default_value, "ab");
  EXPECT_EQ(text->selection_start, 2u);
  EXPECT_TRUE(text->text_control);
  EXPECT_TRUE(text->single_line);
  EXPECT_TRUE(text->value_set);
  const auto& text_descriptor = std::get<ElementDescriptor::Input>(controls.descriptors.at(inputs[0]->node_id).value);
  EXPECT_EQ(text_descriptor.value, "a\nb");  // the descriptor keeps the markup's line feed
  EXPECT_EQ(text_descriptor.label, "Your name");  // the first label in document order, trimmed

  const FormControlState* checkbox = controls.get(inputs[1]->node_id);
  EXPECT_FALSE(checkbox->text_control);
  EXPECT_TRUE(checkbox->checked);
  EXPECT_TRUE(checkbox->default_checked);
  EXPECT_TRUE(checkbox->disabled);
  // The checkbox has no value attribute, so value_set stays false; it tells a missing value from
  // one given in the markup.
  EXPECT_FALSE(checkbox->value_set);

  // A date input is a widget: neither typed into nor single-line text.
  const FormControlState* date = controls.get(inputs[2]->node_id);
  EXPECT_FALSE(date->single_line);
  EXPECT_FALSE(date->text_control);
  EXPECT_EQ(date->value, "2024-01-01");

  const FormControlState* textarea = controls.get(first(document, TagKind::Textarea)->node_id);
  // A textarea takes its value from its text and keeps the line break, unlike the input above.
  EXPECT_EQ(textarea->value, "hello\nworld");
  EXPECT_FALSE(textarea->single_line);
  EXPECT_TRUE(textarea->readonly);

  const auto selects = all(document, TagKind::Select);
  // The last selected option of a single select, its direct text trimmed (inner white space kept).
  EXPECT_EQ(controls.get(selects[0]->node_id)->value, "Two\n Items");
  EXPECT_FALSE(controls.get(selects[0]->node_id)->text_control);
  // No selected option: the first that is not disabled, inside an optgroup.
  EXPECT_EQ(controls.get(selects[1]->node_id)->value, "y");

  EXPECT_TRUE(controls.get(first(document, TagKind::Button)->node_id)->disabled);
  // Labels and headings are described without a live state.
  const NodeId label = first(document, TagKind::Label)->node_id;
  EXPECT_TRUE(std::holds_alternative<ElementDescriptor::Label>(controls.descriptors.at(label).value));
  EXPECT_EQ(controls.get(label), nullptr);
  const NodeId heading = first(document, TagKind::H2)->node_id;
  EXPECT_EQ(std::get<ElementDescriptor::Heading>(controls.descriptors.at(heading).value).level, 2);
}

TEST(BuildViewDocumentTest, LabelsOnlyFillEmptyInputLabels) {
  // The blank label does not count as filled, so the next one for the same input is taken. The
  // labels pointing at a select and at an id that does not exist change nothing in the input.
  const BuiltDocument built =
      build("<label for=t>   </label><label for=t>Real</label><label for=s>Select</label><label for=gone>x</label>"
            "<input id=t><select id=s></select>");
  const NodeId input = first(built.document, TagKind::Input)->node_id;
  EXPECT_EQ(std::get<ElementDescriptor::Input>(built.form_controls.descriptors.at(input).value).label, "Real");
}

// The tree's pieces come from blocks that grow and from blocks of their own for large pieces; every piece,
// small or large, reads back whole, also from a tree moved to a new owner.
TEST(ParsedHtmlTest, SmallAndLargePiecesOfTheTreeReadBackWhole) {
  const std::string long_text(600'000, 'x');
  const std::string long_value(300'000, 'v');
  std::string page = "<body><p title=\"" + long_value + "\">" + long_text + "</p>";
  for (int i = 0; i < 20'000; ++i) page += "<i>" + std::to_string(i) + "</i>";
  ParsedHtml moved_from = ParsedHtml::parse(page);
  // The move hands the whole tree to a new owner, and the nodes read below are reached through
  // that owner.
  const ParsedHtml parsed = std::move(moved_from);
  // Child 0 of the document is html, whose children are head and then body.
  const ParsedNode body = parsed.document().child(0).child(1);
  // One paragraph and 20,000 i elements.
  ASSERT_EQ(body.child_count(), 20'001u);
  const ParsedNode paragraph = body.child(0);
  EXPECT_EQ(paragraph.find_attribute("title"), long_value);
  EXPECT_EQ(paragraph.child(0).text(), long_text);
  // The first, one in the middle and the last of the small elements. The paragraph takes index 0,
  // so the element at index i holds the number i - 1.
  for (const std::size_t i : {std::size_t{1}, std::size_t{9'999}, std::size_t{20'000}}) {
    EXPECT_EQ(body.child(i).local_name(), "i");
    EXPECT_EQ(body.child(i).child(0).text(), std::to_string(i - 1));
  }
}

TEST(InsertParsedNodeTest, FragmentNodesAreLiveAndParentless) {
  BuiltDocument built = build("<p>x</p>");
  // The next free id before the insertion; the fragment's nodes are numbered from here on, after
  // those already in the document.
  const NodeId before = built.document.next_node_id;
  const ParsedHtml fragment = ParsedHtml::parse("<div id=new><span>t</span></div>");
  // html > head, body > div
  const ParsedNode body = fragment.document().child(0).child(1);
  const auto id = built.document.insert_parsed_node(body.child(0), built.form_controls, FetchedTexts{});
  ASSERT_EQ(id, before);
  const ViewNode* div = built.document.node(*id);
  EXPECT_EQ(div->tag, TagKind::Div);
  // The inserted element is live and indexed but hangs nowhere yet; linking it to a parent is a
  // separate step. Its own children do have their parent set.
  EXPECT_EQ(div->parent, std::nullopt);
  EXPECT_EQ(built.document.node(div->children.at(0))->parent, *id);
  EXPECT_EQ(built.document.id_index.at("new"), *id);
  // div, span and the text take one id each.
  EXPECT_EQ(built.document.next_node_id, before + 3);
  // A document node is not represented and takes no id.
  EXPECT_EQ(built.document.insert_parsed_node(fragment.document(), built.form_controls, FetchedTexts{}), std::nullopt);
  EXPECT_EQ(built.document.next_node_id, before + 3);
}

}  // namespace
}  // namespace morva::web
