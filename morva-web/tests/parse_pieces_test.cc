// A long document parsed in pieces on worker threads gives the tree a parse of the whole markup gives: the
// same nodes, texts, attributes, parents and source positions. Where the builder's state at a cut is not one a
// piece can start from (open formatting, a form, a table, a comment or script running over the cut, quirks),
// the pieces' marks show it and the markup is parsed whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "morva-web/html/parsed_html.h"

namespace {

using morva::web::ParsedHtml;
using morva::web::ParsedNode;
using morva::web::ParsedNodeKind;

void describe(ParsedNode node, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += std::to_string(static_cast<int>(node.kind())) + " " + node.local_name();
  for (std::size_t i = 0; i < node.attribute_count(); ++i) {
    const auto attribute = node.attribute(i);
    out += " " + std::string(attribute.name) + "=" + std::string(attribute.value);
  }
  out += " [" + std::string(node.text()) + "]";
  if (const auto position = node.source_position()) {
    out += " @" + std::to_string(position->line) + ":" + std::to_string(position->column);
  }
  out += "\n";
  for (std::size_t i = 0; i < node.child_count(); ++i) {
    const ParsedNode child = node.child(i);
    // The links a walk up the tree takes must agree with the walk down.
    if (child.parent() != node || child.index_in_parent() != i) out += "!! broken link\n";
    describe(child, depth + 1, out);
  }
}

std::string describe(const ParsedHtml& tree) {
  std::string out;
  describe(tree.document(), 0, out);
  return out;
}

struct Case {
  const char* name;
  std::string markup;
  // Whether the cuts hold (the markup is parsed in pieces) or a mark shows they do not.
  bool in_pieces;
};

constexpr const char* kDoctype = "<!DOCTYPE html><html lang=en><head><title>t</title></head><body class=b>\n";

std::vector<Case> cases() {
  const std::string d = kDoctype;
  return {
      {"containers open over the cuts, closed later, content after body and html",
       d + "<main id=m>\n<section><h2>a</h2><p>one <b>two</b> three</p></section>\n<section>b<!-- c -->\n"
           "<div class=x>\n<p>inner</p></div></section>\n<section><table><tr><td>x</table></section>\n</main>"
           "<footer>f</footer>\n<div>tail</div></body>\n<!-- after body --></html>\n<!-- after html -->\n",
       true},
      {"text around the cuts, upper-case tags, a pre's first line feed",
       d + "<DIV>\ntext one\n<span>a</span>\ntext two\n<pre>\n\nx</pre>\n<SECTION>s\n<p>q</p></DIV>\n<div>end</div>",
       true},
      {"positions after tabs on lines the cuts skip",
       d + "<div>\n<div>\ta\t<span>x</span></div>\n<div>\tb</div>\n<div>c\t</div>\n<div>d</div>\n</div>", true},
      {"markup the door rewrites, parsed in pieces once rewritten",
       d + "<div>\n<noscript><p>a</p></noscript>\n<div>x</div>\n<div>y</div>\n<div>z</div>\n</div>", true},
      {"a formatting element open over a cut", d + "<b>\n<p>x</p>\n<p>y</p>\n<p>z</p>\n<p>w</p>", false},
      {"a formatting element to reopen after a cut",
       d + "<p><b>bold</p>\n<div>after</div>\n<div>more</div>\n<div>end</div>\n<div>last</div>", false},
      {"a comment over the cuts", d + "<!-- open\n<div>x</div>\n<div>y</div>\n-->\n<div>z</div>\n<div>w</div>", false},
      {"a script over the cuts",
       d + "<script>\n<div>x</div>\n<div>y</div>\n</script>\n<div>z</div>\n<div>w</div>", false},
      {"an attribute value over the cuts",
       d + "<div title=\"\n<div>x</div>\n<div>y</div>\n\">\n<div>z</div>\n<div>w</div>", false},
      {"a form left open by its container", d + "<div><form></div>\n<form><input></form>\n<div>x</div>\n<div>y</div>",
       false},
      {"a table open over the cuts",
       d + "<table>\n<tr><td>1</td></tr>\n<tr><td>2</td></tr>\n<tr><td>3</td></tr>\n</table>\n<div>z</div>", false},
      {"a list open over the cuts", d + "<ul>\n<li>a\n<li>b\n<li>c\n<li>d\n</ul>", false},
      {"a template over the cuts",
       d + "<template>\n<div>x</div>\n<div>y</div>\n</template>\n<div>z</div>\n<div>w</div>", false},
      {"svg over the cuts", d + "<svg>\n<g>x</g>\n<g>y</g>\n</svg>\n<div>z</div>\n<div>w</div>", false},
      {"a custom element over the cuts", d + "<my-box>\n<div>x</div>\n<div>y</div>\n</my-box>\n<div>z</div>", false},
      {"a later body tag's attributes", d + "<div>x</div>\n<div>y</div>\n<body data-late=1>\n<div>z</div>\n<div>w</div>",
       false},
      {"a frameset after the cuts", "<!DOCTYPE html>\n<div></div>\n<div></div>\n<frameset>\n<div></div>", false},
      {"the end of body before a cut", d + "<div>x</div></body>\n<div>y</div>\n<div>z</div>\n<div>w</div>", false},
      {"quirks: a table does not close a paragraph",
       "<div>\n<p>a</p>\n<p>b<table><tr><td>y</table></p>\n<p>c</p>\n<p>d</p>", false},
      {"carriage returns", d + "<div>\r\n<p>x</p>\r\n<p>y</p>\r\n<p>z</p>\r\n</div>", false},
      {"text on both sides of a cut at a tag the body ignores",
       d + "<div>\nalpha\n<td>beta\n<tr>gamma\n<col>delta\n<head>epsilon</div>", false},
  };
}

// Each page cut as finely as the markup lets (pieces of one byte at least), against the whole parse.
TEST(ParsePieces, TreesMatchTheWholeParse) {
  for (const Case& c : cases()) {
    const ParsedHtml whole = ParsedHtml::parse(c.markup, 0);
    const ParsedHtml pieces = ParsedHtml::parse(c.markup, 1);
    EXPECT_EQ(whole.parsed_pieces(), 1U) << c.name;
    EXPECT_EQ(pieces.parsed_pieces() > 1, c.in_pieces) << c.name;
    EXPECT_EQ(describe(pieces), describe(whole)) << c.name;
    EXPECT_EQ(pieces.document().serialize_html(), whole.document().serialize_html()) << c.name;
  }
}

// A long page of sections inside <main>, as long pages are written, with the default piece size: twelve pieces,
// fewer where the machine has fewer cores, and the same tree.
TEST(ParsePieces, LongPageIsParsedInAPiecePerCoreUpToTwelve) {
  std::string page = std::string(kDoctype) + "<header><nav><a href=#s0>first</a></nav></header><main>\n";
  for (int i = 0; page.size() < 13 * ParsedHtml::kPieceBytes; ++i) {
    page += "<section class=s data-index=" + std::to_string(i) + "><article><h2 id=s" + std::to_string(i) +
            ">title</h2><!-- section --><p class=body>lorem <em>ipsum</em> &amp; <a href=/d>dolor</a> sit</p>"
            "<ul><li>one<li>two</ul><table><tr><th>h<td>c</table><form><input name=q></form></article></section>\n";
  }
  page += "</main><footer><p>&copy; Example</p></footer><script>window.ready = true;</script></body></html>\n";
  const ParsedHtml whole = ParsedHtml::parse(page, 0);
  const ParsedHtml pieces = ParsedHtml::parse(page);
  EXPECT_EQ(pieces.parsed_pieces(), std::min<std::size_t>(12, std::max(1U, std::thread::hardware_concurrency())));
  EXPECT_EQ(describe(pieces), describe(whole));
}

}  // namespace
