/*
 * Checks how part of a built document is written out as a flat list of diff ops. Each test parses
 * HTML into an ExportPage, finds an element by its id, exports it with its descendants and reads
 * the ops back by position. Positions matter because a node is added before its descendants, while
 * an element's child list follows only after all of them are out. Styles reach the export through
 * a context keyed by node id, which stays empty unless a test fills it.
 */
#include "morva-web/dom/dynamic_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/dom/build.h"

namespace morva::web {
namespace {

using ir::IrDiffOp;
using ir::ViewNodeKind;

struct ExportPage {
  explicit ExportPage(std::string_view html) : built(build_view_document(html, FetchedTexts{})) {}
  [[nodiscard]] NodeId by_id(const std::string& id) const { return built.document.id_index.at(id); }
  // The ops are appended to a fresh vector, so index 0 is the exported element itself.
  std::vector<IrDiffOp> export_from(const std::string& id, const DynamicExportContext& context = {}) const {
    std::vector<IrDiffOp> out;
    built.document.export_dynamic_subtree(by_id(id), context, out);
    return out;
  }
  BuiltDocument built;
};

// Returns a reference into the op, so the op must outlive it; callers that export into a temporary
// copy the node or use it within the same expression.
const ir::IrViewNode& added(const IrDiffOp& op) {
  const auto* nodes = std::get_if<IrDiffOp::AddNodes>(&op.value);
  EXPECT_NE(nodes, nullptr);
  EXPECT_EQ(nodes->nodes.size(), 1u);
  return nodes->nodes.at(0);
}

// Ops carry node ids as decimal text, hence the conversions. With no children given it builds an
// op with an empty list, which a childless element is expected to produce too.
IrDiffOp children_op(NodeId parent, const std::vector<NodeId>& children) {
  IrDiffOp::ParentChildren op{.parent = std::to_string(parent)};
  for (NodeId child : children) op.children.push_back(std::to_string(child));
  return IrDiffOp{op};
}

TEST(DynamicExportTest, NodesInPreOrderThenTheElementsChildren) {
  ExportPage page(R"(<body><div id="d" class="c"><p id="p">text</p><span id="s"></span></div></body>)");
  const NodeId div = page.by_id("d");
  const NodeId p = page.by_id("p");
  const NodeId span = page.by_id("s");
  // The text has no id attribute to look up; it is reached as the node numbered directly after its
  // parent.
  const NodeId text = p + 1;
  const std::vector<IrDiffOp> ops = page.export_from("d");
  // Four added nodes (div, p, text, span) plus three child lists (p, span, div): the text node
  // gets no list.
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(added(ops[0]).id, std::to_string(div));
  EXPECT_EQ(added(ops[1]).id, std::to_string(p));
  EXPECT_EQ(added(ops[2]).id, std::to_string(text));
  EXPECT_EQ(ops[3], children_op(p, {text}));
  EXPECT_EQ(added(ops[4]).id, std::to_string(span));
  EXPECT_EQ(ops[5], children_op(span, {}));
  EXPECT_EQ(ops[6], children_op(div, {p, span}));
  // The form number is the index of the variant's alternative, so reordering the alternatives
  // would change the values checked below.
  for (const IrDiffOp& op : ops) EXPECT_EQ(op.form(), op.value.index());
  EXPECT_EQ(ops[0].form(), 3u);
  EXPECT_EQ(ops[6].form(), 2u);

  const ir::IrViewNode& node = added(ops[0]);
  EXPECT_EQ(node.kind, ViewNodeKind::FlexContainer);
  EXPECT_EQ(node.children, (std::vector<std::string>{std::to_string(p), std::to_string(span)}));
  // The id and class each appear twice, once with the html_ prefix and once plain. The whole map
  // is compared, so an additional property fails the test as well.
  const std::unordered_map<std::string, std::string> props{
      {"__morva_dynamic_dom", "1"}, {"html_tag", "div"}, {"html_id", "d"}, {"html_class", "c"},
      {"id", "d"},                  {"class", "c"}};
  EXPECT_EQ(node.server_props, props);
  // The empty context has no computed style for this node, so the default one is exported.
  EXPECT_EQ(node.computed_style, css::ComputedStyle::default_value());
  EXPECT_FALSE(node.node_id.has_value());
  EXPECT_TRUE(node.attrs.empty());

  const ir::IrViewNode& text_node = added(ops[2]);
  EXPECT_EQ(text_node.kind, ViewNodeKind::Text);
  EXPECT_EQ(text_node.attrs.at("text"), ir::AttrValue(std::string("text")));
  EXPECT_EQ(text_node.server_props.at("html_tag"), "#text");

  std::vector<IrDiffOp> none;
  // An id that the document does not hold adds no ops.
  page.built.document.export_dynamic_subtree(987654, {}, none);
  EXPECT_TRUE(none.empty());
}

TEST(DynamicExportTest, AnInlineSvgIsAnImageOfItsMarkup) {
  ExportPage page(R"(<body><svg id="s" viewBox="0 0 2 2"><rect fill="#fff" width="50%"></rect></svg></body>)");
  const NodeId svg = page.by_id("s");
  ASSERT_TRUE(page.built.document.node(svg)->svg.has_value());
  const std::vector<IrDiffOp> ops = page.export_from("s");
  // The svg and its rect, then the rect's child list and the svg's.
  ASSERT_EQ(ops.size(), 4u);
  const ir::IrViewNode& image = added(ops[0]);
  EXPECT_EQ(image.kind, ViewNodeKind::Image);
  // The image node names no children because its markup is already in src, yet the rect is still
  // exported and listed in the svg's child list op.
  EXPECT_TRUE(image.children.empty());
  const std::string& src = image.server_props.at("src");
  EXPECT_TRUE(src.starts_with("data:image/svg+xml,<svg")) << src;
  // In a URL a bare # would start the fragment and a bare % an escape, so both are escaped inside
  // the data URL.
  EXPECT_NE(src.find("fill=\"%23fff\""), std::string::npos) << src;
  EXPECT_NE(src.find("width=\"50%25\""), std::string::npos) << src;
  const ir::IrViewNode& rect = added(ops[1]);
  EXPECT_EQ(rect.kind, ViewNodeKind::FlexContainer);
  EXPECT_TRUE(rect.children.empty());
  EXPECT_EQ(ops[2], children_op(svg + 1, {}));
  EXPECT_EQ(ops[3], children_op(svg, {svg + 1}));

  // Escaping is a single pass: the % signs it writes for the braces are not escaped again.
  EXPECT_EQ(svg_data_url("a{}%#"), "data:image/svg+xml,a%7B%7D%25%23");
}

TEST(DynamicExportTest, InputKindsFollowTheirType) {
  struct Case {
    const char* html;
    ViewNodeKind kind;
    // Empty means that the attribute must be missing, not that it is blank.
    std::optional<std::string> input_type;
  };
  // Type names match in any case and are exported in lower case, so RADIO gives "radio". Types
  // without a kind of their own, such as range and color, stay an InputBox but keep their type.
  const Case cases[] = {
      {R"(<input id="i">)", ViewNodeKind::InputBox, std::nullopt},
      {R"(<input id="i" type="RADIO" checked>)", ViewNodeKind::Radio, "radio"},
      {R"(<input id="i" type="checkbox">)", ViewNodeKind::Checkbox, "checkbox"},
      {R"(<input id="i" type="file">)", ViewNodeKind::FileInput, "file"},
      {R"(<input id="i" type="date">)", ViewNodeKind::DatePicker, "date"},
      {R"(<input id="i" type="Reset">)", ViewNodeKind::Button, "reset"},
      {R"(<input id="i" type="range">)", ViewNodeKind::InputBox, "range"},
      {R"(<input id="i" type="color" value="#000" placeholder="p" disabled>)", ViewNodeKind::InputBox, "color"},
  };
  for (const Case& c : cases) {
    ExportPage page(c.html);
    const std::vector<IrDiffOp> ops = page.export_from("i");
    // The input and its empty child list.
    ASSERT_EQ(ops.size(), 2u) << c.html;
    const ir::IrViewNode& input = added(ops[0]);
    EXPECT_EQ(input.kind, c.kind) << c.html;
    if (c.input_type) {
      EXPECT_EQ(input.attrs.at("input_type"), ir::AttrValue(*c.input_type)) << c.html;
    } else {
      EXPECT_FALSE(input.attrs.contains("input_type")) << c.html;
    }
  }
  ExportPage page(R"(<input id="i" type="color" value="#000" placeholder="p" disabled checked>)");
  // Copied, since the vector returned by export_from is gone at the end of this statement.
  const ir::IrViewNode input = added(page.export_from("i")[0]);
  for (const char* name : {"value", "placeholder", "disabled", "checked"}) {
    EXPECT_TRUE(input.attrs.contains(name)) << name;
  }
  EXPECT_EQ(input.attrs.at("value"), ir::AttrValue(std::string("#000")));

  for (const auto& [html, kind] : std::vector<std::pair<const char*, ViewNodeKind>>{
           {"<textarea id=i></textarea>", ViewNodeKind::TextArea},
           {"<select id=i></select>", ViewNodeKind::Select},
           {"<meter id=i></meter>", ViewNodeKind::Box},
           {"<progress id=i></progress>", ViewNodeKind::Box},
           {"<img id=i>", ViewNodeKind::Image}}) {
    ExportPage element(html);
    EXPECT_EQ(added(element.export_from("i")[0]).kind, kind) << html;
  }
}

TEST(DynamicExportTest, StyleDeclarationsAndComputedStyleFromTheContext) {
  ExportPage page(R"(<body><div id="d"></div></body>)");
  const NodeId div = page.by_id("d");
  css::ComputedStyle style;
  style.opacity = 0.5f;
  DynamicExportContext context;
  // A value of blanks only is dropped from the inline declarations, whereas the empty class value
  // below is exported as it is.
  context.inline_styles[div] = {{"color", "red"}, {"width", "  "}};
  context.class_styles[div] = {{"margin", ""}};
  // The context holds a pointer, so the style has to live until the export is done.
  context.computed_styles[div] = &style;
  const ir::IrViewNode node = added(page.export_from("d", context)[0]);
  EXPECT_EQ(node.server_props.at("style:color"), "red");
  EXPECT_FALSE(node.server_props.contains("style:width"));
  EXPECT_EQ(node.server_props.at("class_style:margin"), "");
  EXPECT_EQ(node.computed_style.opacity, 0.5f);
}

}  // namespace
}  // namespace morva::web
