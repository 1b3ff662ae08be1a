/*
 * Parses small pages, changes nodes or styles by hand, and checks the text produced for an svg
 * element. The first tests cover the markup written from the tree and when a node counts as an
 * inline svg; the later ones cover what the style step does to that markup with colours, var()
 * references and the inherited font. refresh_inline_svg does both steps and leaves the result in
 * the node's `svg` body, so attributes, custom properties and computed styles must be set before
 * it is called. The final test calls the small text helpers directly.
 */
#include "morva-web/style/cascade/inline_svg.h"

#include <gtest/gtest.h>

#include <string>

#include "morva-web/dom/build.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::web {
namespace {

// Owns the parsed document. References and node pointers taken from it are good only while the
// page lives, so each test keeps the page in a local variable.
struct SvgPage {
  explicit SvgPage(std::string_view html) : built(build_view_document(html, FetchedTexts{})) {}
  ViewDocument& document() { return built.document; }
  [[nodiscard]] NodeId by_id(const std::string& id) const { return built.document.id_index.at(id); }
  // Writes straight from the tree without the style step, so the text shows attribute values as
  // the document holds them, apart from escaping.
  std::string markup(const std::string& id) {
    std::string out;
    write_svg_markup(document(), by_id(id), out);
    return out;
  }
  BuiltDocument built;
};

TEST(SvgMarkupTest, ElementsAttributesAndText) {
  SvgPage page(R"(<body><svg id="s" width="10" viewBox="0 0 1 1" class="icon" fill="a&quot;b">)"
               R"(<path d="M0"></path><text>1 &lt; 2 &amp; "q"</text><g></g></svg></body>)");
  // The default namespace first, then the attributes by name in byte order, `class` left out (the id is an
  // attribute like any other).
  EXPECT_EQ(page.markup("s"),
            R"(<svg xmlns="http://www.w3.org/2000/svg" fill="a&quot;b" id="s" viewBox="0 0 1 1" width="10">)"
            R"(<path d="M0"/><text>1 &lt; 2 &amp; "q"</text><g/></svg>)");

  // An svg with its own xmlns does not get a second one, and the attribute then takes its sorted
  // place after `id`.
  SvgPage declared(R"(<svg id="a" xmlns="urn:x"><g></g></svg><svg id="b"></svg>)");
  EXPECT_EQ(declared.markup("a"), R"(<svg id="a" xmlns="urn:x"><g/></svg>)");
  // A prefixed declaration is not the default namespace, so `b` still gets the standard xmlns in
  // front.
  declared.document().set_attribute(declared.by_id("b"), "xmlns:xlink", "urn:l");
  EXPECT_EQ(declared.markup("b"), R"(<svg xmlns="http://www.w3.org/2000/svg" id="b" xmlns:xlink="urn:l"/>)");

  // An element with an empty text child gets both tags; comments write nothing.
  ViewDocument& document = page.document();
  // The group is never linked into the page: writing can start at any element the document holds.
  // As it is not an svg, it gets no namespace.
  const NodeId group = document.create_element("g");
  const NodeId empty_text = document.allocate_node_id();
  // Each child is inserted detached under a fresh id first and linked to its parent afterwards,
  // because linking refers to it by that id.
  document.insert_detached(DetachedViewNode{.node_id = empty_text, .kind = NodeKind::text_node("")});
  document.link_detached_child(group, empty_text);
  const NodeId comment = document.allocate_node_id();
  document.insert_detached(DetachedViewNode{.node_id = comment, .kind = NodeKind::comment("c")});
  document.link_detached_child(group, comment);
  std::string out;
  write_svg_markup(document, group, out);
  EXPECT_EQ(out, "<g></g>");
  // An id that no node has adds nothing and leaves the text already in `out` as it was.
  write_svg_markup(document, 777777, out);
  EXPECT_EQ(out, "<g></g>");
}

TEST(SvgMarkupTest, AnSvgWithASourceIsAnImageReference) {
  SvgPage page(R"(<body><svg id="outer"><g id="g"><svg id="inner"><rect></rect></svg></g></svg></body>)");
  ViewDocument& document = page.document();
  const NodeId outer = page.by_id("outer");
  const NodeId inner = page.by_id("inner");
  ASSERT_TRUE(refresh_inline_svg(document, inner));
  EXPECT_TRUE(is_inline_svg(document, inner));

  document.set_attribute(inner, "src", "a.svg");
  // Setting the attribute does not touch the stored body, so the answer changes only with the next
  // refresh.
  EXPECT_TRUE(is_inline_svg(document, inner));  // it still holds markup
  // With a source the refresh reports false and drops the old markup, so the checks below find no
  // body.
  EXPECT_FALSE(refresh_inline_svg(document, inner));
  EXPECT_FALSE(document.node(inner)->svg.has_value());
  EXPECT_FALSE(is_inline_svg(document, inner));

  // The enclosing refresh passes over it to the svg above.
  const NodeId rect = document.node(inner)->children.at(0);
  // Cleared so that a body found afterwards can only come from the refresh that follows.
  document.node(outer)->svg.reset();
  // Starts at the rect inside `inner`. The nearest svg above has a source and is passed over, so
  // `outer` is the one rewritten.
  refresh_enclosing_inline_svg(document, rect);
  ASSERT_TRUE(document.node(outer)->svg.has_value());
  // The inner svg remains part of the outer markup, with its `src` and its child.
  EXPECT_NE(document.node(outer)->svg->markup.find(R"(id="inner" src="a.svg"><rect/></svg>)"), std::string::npos);
  // An element that is not an svg is refused in the same way.
  EXPECT_FALSE(refresh_inline_svg(document, page.by_id("g")));
}

TEST(SvgStyleTest, CurrentColorBecomesTheComputedColor) {
  struct Case {
    css::Color color;
    const char* expected;
  };
  // Full opacity gives rgb(). Otherwise the alpha is divided by 255 and written with three
  // decimals: 128 / 255 is 0.502, and 0 is 0.000.
  for (const Case& c : {Case{{255, 0, 0, 255}, "rgb(255, 0, 0)"}, Case{{255, 0, 0, 128}, "rgba(255, 0, 0, 0.502)"},
                        Case{{0, 10, 200, 0}, "rgba(0, 10, 200, 0.000)"}}) {
    SvgPage page(R"(<svg id="s" fill="currentColor"><path stroke="currentcolor"></path></svg>)");
    ViewDocument& document = page.document();
    const NodeId svg = page.by_id("s");
    style_table(document).set_custom_properties(svg, CustomPropertyMap{});
    // Only the svg's colour is set, and the path's stroke is expected to take it as well.
    document.node(svg)->computed_style.make_mut().color = c.color;
    ASSERT_TRUE(refresh_inline_svg(document, svg));
    const std::string& markup = document.node(svg)->svg->markup;
    EXPECT_NE(markup.find(std::string("fill=\"") + c.expected + "\""), std::string::npos) << markup;
    EXPECT_NE(markup.find(std::string("stroke=\"") + c.expected + "\""), std::string::npos) << markup;
    // The search leaves out the first letter and so would find either spelling of the keyword.
    EXPECT_EQ(markup.find("urrent"), std::string::npos) << markup;
  }
}

TEST(SvgStyleTest, TheInheritedFontGoesOnTheRootTag) {
  // `expected_root` runs up to the closing bracket of the root tag, so an attribute too many fails
  // the case just as a missing one does.
  struct Case {
    std::optional<std::string> family;
    float size;
    const char* html;
    const char* expected_root;
  };
  // A size is written with at most three decimals and no trailing zeros: 14.1234 gives 14.123 and
  // 20.0004 gives 20. A size of 16 is left out, and 16.005 is close enough to count as 16. The
  // family is left out when there is none or when it is serif, whatever its case and surrounding
  // spaces.
  const Case cases[] = {
      {"Inter", 16.0f, R"(<svg id="s"><g></g></svg>)",
       R"(<svg xmlns="http://www.w3.org/2000/svg" id="s" font-family="Inter">)"},
      {" SERIF ", 16.0f, R"(<svg id="s"><g></g></svg>)", R"(<svg xmlns="http://www.w3.org/2000/svg" id="s">)"},
      {std::nullopt, 14.1234f, R"(<svg id="s"><g></g></svg>)",
       R"(<svg xmlns="http://www.w3.org/2000/svg" id="s" font-size="14.123">)"},
      {"serif", 14.5f, R"(<svg id="s"><g></g></svg>)",
       R"(<svg xmlns="http://www.w3.org/2000/svg" id="s" font-size="14.5">)"},
      {"serif", 20.0004f, R"(<svg id="s"><g></g></svg>)",
       R"(<svg xmlns="http://www.w3.org/2000/svg" id="s" font-size="20">)"},
      {"serif", 16.005f, R"(<svg id="s"><g></g></svg>)", R"(<svg xmlns="http://www.w3.org/2000/svg" id="s">)"},
      // The root declares them already (as an attribute, or in a style attribute).
      {"Inter", 12.0f, R"(<svg id="s" font-family="Roboto" style="font-size:9px"><g></g></svg>)",
       R"(<svg xmlns="http://www.w3.org/2000/svg" font-family="Roboto" id="s" style="font-size:9px">)"},
      // A family that needs quoting is escaped.
      {R"(A "B")", 16.0f, R"(<svg id="s"><g></g></svg>)",
       R"(<svg xmlns="http://www.w3.org/2000/svg" id="s" font-family="A &quot;B&quot;">)"},
  };
  for (const Case& c : cases) {
    SvgPage page(c.html);
    ViewDocument& document = page.document();
    const NodeId svg = page.by_id("s");
    style_table(document).set_custom_properties(svg, CustomPropertyMap{});
    document.node(svg)->computed_style.make_mut().font.family = c.family;
    document.node(svg)->computed_style.make_mut().font.size = c.size;
    ASSERT_TRUE(refresh_inline_svg(document, svg));
    EXPECT_TRUE(document.node(svg)->svg->markup.starts_with(c.expected_root)) << document.node(svg)->svg->markup;
  }
}

TEST(SvgStyleTest, ASelfClosedRootKeepsItsSlashLast) {
  SvgPage page(R"(<body><svg id="s"><g></g></svg></body>)");
  ViewDocument& document = page.document();
  const NodeId svg = page.by_id("s");
  // The body is put in by hand because the writer leaves no space before a closing slash. For the
  // same reason the style step is called directly below: a refresh would write the markup anew
  // from the tree.
  document.node(svg)->svg = InlineSvgBody{R"(<svg width="1" />)"};
  document.node(svg)->computed_style.make_mut().font.family = "Inter";
  serialize_inline_svg(document, svg, css::Color::black(), {});
  // The space that stood before the slash stays and the new attribute brings its own, hence two in
  // a row.
  EXPECT_EQ(document.node(svg)->svg->markup, R"(<svg width="1"  font-family="Inter"/>)");
}

// The markup after the style step with these custom properties.
std::string styled(const char* html, CustomPropertyMap properties) {
  SvgPage page(html);
  ViewDocument& document = page.document();
  const NodeId svg = page.by_id("s");
  style_table(document).set_custom_properties(svg, std::move(properties));
  // An EXPECT and not an ASSERT, since an ASSERT can only be used in a function that returns void.
  EXPECT_TRUE(refresh_inline_svg(document, svg));
  return document.node(svg)->svg->markup;
}

// The raw strings here use the delimiter `m` because the markup contains a parenthesis followed by
// a quote, which would end a plain raw string early.
TEST(SvgStyleTest, VarReferencesInColourAttributes) {
  // A substituted value that is not a colour is escaped: page CSS cannot close the attribute or add markup.
  const std::string injected =
      styled(R"m(<svg id="s"><path fill="var(--c)"></path></svg>)m", {{"--c", R"m("/><image href="a.png"/>)m"}});
  EXPECT_EQ(injected.find("<image"), std::string::npos) << injected;
  EXPECT_NE(injected.find(R"m(fill="&quot;/&gt;&lt;image href=&quot;a.png&quot;/&gt;")m"), std::string::npos)
      << injected;

  // A reference that resolves to nothing stays as written; so do single-quoted values and other attributes.
  const std::string unresolved = styled(
      R"m(<svg id="s"><path fill="var(--none)" d="var(--c)"></path></svg>)m", {{"--c", "url(#x)"}});
  EXPECT_NE(unresolved.find(R"m(fill="var(--none)")m"), std::string::npos) << unresolved;
  // `--c` is defined here, so `d` stays as written because of its name and not for want of a
  // value.
  EXPECT_NE(unresolved.find(R"m(d="var(--c)")m"), std::string::npos) << unresolved;

  // Every colour attribute, in every element, and fallbacks.
  const std::string fallbacks =
      styled(R"m(<svg id="s" stroke="var(--a, url(#g))"><stop stop-color="var(--b)"></stop></svg>)m",
             {{"--b", "url(#h)"}});
  // `--a` is not set, so the fallback is used. It contains parentheses itself, so the reference
  // must end at the matching one and not at the first.
  EXPECT_NE(fallbacks.find(R"m(stroke="url(#g)")m"), std::string::npos) << fallbacks;
  // The properties are set on the svg and reach the elements inside it.
  EXPECT_NE(fallbacks.find(R"m(stop-color="url(#h)")m"), std::string::npos) << fallbacks;
}

TEST(SvgStyleTest, VarReferencesToColoursBecomeRgb) {
  const std::string markup =
      styled(R"m(<svg id="s"><path fill="var(--c)" stroke="blue"></path></svg>)m", {{"--c", "red"}});
  EXPECT_NE(markup.find(R"m(fill="rgb(255, 0, 0)")m"), std::string::npos) << markup;
  // A plain colour name, with no reference in it, is written as rgb() too.
  EXPECT_NE(markup.find(R"m(stroke="rgb(0, 0, 255)")m"), std::string::npos) << markup;
}

TEST(SvgStyleTest, DeclarationChecks) {
  EXPECT_TRUE(root_tag_declares(R"(<svg font-size="1")", "font-size"));
  EXPECT_TRUE(root_tag_declares(R"(<svg font-size='1')", "font-size"));
  EXPECT_TRUE(root_tag_declares(R"(<svg style="font-size:1px")", "font-size"));
  // Only quoted values count as a declaration, in either kind of quote.
  EXPECT_FALSE(root_tag_declares(R"(<svg font-size=1)", "font-size"));
  // Takes whole markup and looks at the svg tag alone, past a leading XML declaration. A size on
  // the inner `g` does not count for the root, and a root tag that is never closed declares
  // nothing.
  EXPECT_TRUE(svg_root_declares(R"(<?xml?><svg font-family="a"><g font-size="2"/></svg>)", "font-family"));
  EXPECT_FALSE(svg_root_declares(R"(<svg><g font-size="2"/></svg>)", "font-size"));
  EXPECT_FALSE(svg_root_declares(R"(<svg font-size="2")", "font-size"));
  EXPECT_EQ(svg_font_size_text(14.25f), "14.25");
  // A size too large is held at the greatest 32-bit signed integer.
  EXPECT_EQ(svg_font_size_text(1e12f), "2147483647");
}

}  // namespace
}  // namespace morva::web
