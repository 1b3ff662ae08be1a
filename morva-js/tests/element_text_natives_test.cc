// The rendered-text native over live documents whose elements are given styles by hand (a class names each
// style), so that each rule of the walk is seen apart from the cascade: breaks around blocks, white space, tables,
// hidden and undisplayed parts, and the one flush a read costs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "morva-js/dom_shim/elements/element_text_natives.h"
#include "morva-js/tests/live_page_fixture.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;

// Gives each element the style its class tokens name; elements without one stay inline and visible.
void style_by_class(web::ViewDocument& doc, web::NodeId id) {
  // The lookup may find nothing, and the walk then stops at that id. Text and comment nodes pass
  // through without being given a style.
  web::ViewNode* node = doc.node(id);
  if (node == nullptr) return;
  if (node->kind.is_element()) {
    // Starts from a default style, so whatever the cascade had computed for the element is
    // replaced in full rather than adjusted.
    css::ComputedStyle style;
    std::istringstream tokens(doc.attribute(id, "class").value_or(""));
    // Tokens are split at white space and tested independently, so classes combine. When two
    // tokens set the same field, the later one wins.
    for (std::string token; tokens >> token;) {
      if (token == "block") style.display = css::Display::Block;
      if (token == "none") style.display = css::Display::None;
      if (token == "ib") style.display = css::Display::InlineBlock;
      if (token == "flex") style.display = css::Display::Flex;
      if (token == "table") style.display = css::Display::Table;
      if (token == "tbody") style.display = css::Display::TableRowGroup;
      if (token == "row") style.display = css::Display::TableRow;
      if (token == "cell") style.display = css::Display::TableCell;
      if (token == "hidden") style.visibility = css::Visibility::Hidden;
      // White space is held in two separate fields. pre and preline set the collapse field, wspre
      // and wspreline the text field, so the cases show that the walk honours either one when the
      // other keeps its default.
      if (token == "pre") style.white_space_collapse = css::WhiteSpaceCollapse::Preserve;
      if (token == "preline") style.white_space_collapse = css::WhiteSpaceCollapse::PreserveBreaks;
      if (token == "float") style.float_ = css::Float::Left;
      if (token == "wspre") style.text.white_space = css::WhiteSpace::PreWrap;
      if (token == "wspreline") style.text.white_space = css::WhiteSpace::PreLine;
      if (token == "upper") style.text.transform = css::TextTransform::Uppercase;
      if (token == "lower") style.text.transform = css::TextTransform::Lowercase;
      if (token == "cap") style.text.transform = css::TextTransform::Capitalize;
    }
    node->computed_style = css::SharedStyle(style);
  }
  // The child ids are copied first, so the loop does not lean on the node pointer while the
  // recursive calls look up other nodes.
  const std::vector<web::NodeId> children = node->children;
  for (const web::NodeId child : children) style_by_class(doc, child);
}

struct StyledPage : LiveDomPage {
  // Styling runs once, after parsing, over the tree under the root. Nodes that a test creates
  // later get no style from it.
  explicit StyledPage(std::string_view body)
      : LiveDomPage("<html><body id=body>" + std::string(body) + "</body></html>") {
    auto doc = document.borrow_mut();
    style_by_class(*doc, doc->root);
  }
};

TEST(RenderedTextNative, FollowsTheRulesOfTheWalk) {
  // Breaks that meet merge to the larger request: a paragraph's two and a div's one give "\n\n",
  // not three. A br adds its own line on top, so a block followed by a br gives "\n\n" as well. In
  // tables a tab separates cells and one newline separates rows, with nothing extra between row
  // groups. Capitalize leaves "3x" alone, as that part starts with a digit, and does not restart
  // after an apostrophe.
  const struct {
    const char* name;
    const char* body;
    const char* text;
  } cases[] = {
      {"inline text collapses", "<div id=t>  a \n\t b  <span> c</span> </div>", "a b c"},
      {"a space at an inline edge stays once", "<div id=t>a<span> b </span> c</div>", "a b c"},
      {"blocks ask for one break, merged", "<div id=t><div class=block>a</div><div class=block>b</div></div>", "a\nb"},
      {"paragraphs ask for two",
       "<div id=t><p class=block>a</p> <p class=block>b</p><div class=block>c</div></div>", "a\n\nb\n\nc"},
      {"breaks at the ends are dropped", "<div id=t><p class=block> a </p></div>", "a"},
      {"spaces at a block's edges go", "<div id=t>x <div class=block> a </div> y</div>", "x\na\ny"},
      {"br gives a line and is not merged", "<div id=t>a <br> b<br><br>c</div>", "a\nb\n\nc"},
      {"a br after a block still counts", "<div id=t><div class=block>a</div><br>b</div>", "a\n\nb"},
      {"pre keeps its text", "<div id=t>x<span class=pre>  a \n b </span>y</div>", "x  a \n b y"},
      {"pre-line keeps only breaks", "<div id=t><span class=preline> a  b \n  c </span></div>", "a b\nc"},
      {"white-space pre-wrap keeps its text", "<div id=t>x<span class=wspre> a \n</span></div>", "x a \n"},
      {"white-space pre-line", "<div id=t><span class=wspreline> a  b \n  c </span></div>", "a b\nc"},
      {"text-transform", "<div id=t><i class=upper>ab é</i> <i class=lower>CD</i> <i class=cap>one two-3x don't</i></div>",
       "AB é cd One Two-3x Don't"},
      {"hidden text goes, visible children stay",
       "<div id=t>a<span class=hidden>b<i class=hidden>d</i></span>e</div>", "ae"},
      {"a visible child of a hidden element stays", "<div id=t><span class=hidden>b<span>c</span></span></div>", "c"},
      {"display none subtrees go", "<div id=t>a<span class=none>b<span class=block>c</span></span>d</div>", "ad"},
      {"inline-block edges trim", "<div id=t>a<span class=ib> b </span>c</div>", "abc"},
      {"flex items are block-level", "<div id=t class=flex><span>a</span><span>b</span></div>", "a\nb"},
      {"floats are block-level", "<div id=t>a<span class=float>b</span>c</div>", "a\nb\nc"},
      {"table cells and rows",
       "<div id=t><div class='table'><div class=tbody><div class=row><div class=cell> a </div>"
       "<div class=cell>b</div></div><div class=row><div class=cell>c</div></div></div>"
       "<div class=tbody><div class=row><div class=cell>d</div></div></div></div></div>",
       "a\tb\nc\nd"},
      {"controls give no text", "<div id=t>a<textarea>b</textarea><canvas>c</canvas>d</div>", "ad"},
      {"comments give nothing", "<div id=t>a<!-- b -->c</div>", "ac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new page for each case, since they share the id t.
    StyledPage page(c.body);
    // Calls the walk directly instead of through a script, so no flush or conversion of the answer
    // can affect the result.
    const std::optional<std::string> text = rendered_text(*page.document.borrow(), page.id("t"));
    // Protects the dereference below. A failure here leaves the test function, so the remaining
    // cases do not run.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
}

TEST(RenderedTextNative, AnswersUndefinedWhenNotRenderedAndFlushesOnce) {
  StyledPage page("<div id=t class=block>a <b>b</b></div><div class=none><span id=under>c</span></div>");
  web::NodeId detached = 0;
  {
    auto doc = page.document.borrow_mut();
    // Created but never linked, so the node exists in the document's store without being part of
    // the live tree.
    detached = doc->create_element("div");
  }
  page.write_pending();
  EXPECT_EQ(page.call("__morva_el_getInnerText(" + page.arg("t") + ")"), "a b");
  EXPECT_EQ(page.flushes, 1);
  EXPECT_EQ(page.call("__morva_el_getInnerText(" + page.arg("t") + ")"), "a b");
  // The first read used up the pending write, so the repeated one walks the same layout again at
  // no cost.
  EXPECT_EQ(page.flushes, 1);
  // The span's own style is inline and visible. It is the undisplayed parent that makes the answer
  // undefined, so the ancestors must be looked at as well as the node.
  EXPECT_EQ(page.call("__morva_el_getInnerText(" + page.arg("under") + ")"), "undefined");
  // Makes layout stale again, so that a flush by either of the next two reads would show in the
  // count.
  page.write_pending();
  EXPECT_EQ(page.call("__morva_el_getInnerText('" + std::to_string(detached) + "')"), "undefined");
  EXPECT_EQ(page.call("__morva_el_getInnerText('nope')"), "undefined");
  EXPECT_EQ(page.flushes, 1) << "a node out of the document needs no layout";
}

}  // namespace
}  // namespace morva::js
