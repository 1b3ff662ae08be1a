// What reaches the tree builder: bytes that are not UTF-8 read as U+FFFD, and nesting deeper than the bound turns
// into siblings, while pages that meet both rules pass through untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/utf8.h"
#include "morva-web/dom/build.h"
#include "morva-web/html/markup_door.h"
#include "morva-web/html/parsed_html.h"

namespace {

using morva::web::markup_for_tree_builder;

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Pages that nest no deeper than 10 elements below body, written with the end tags HTML lets a page leave out,
// void elements, self-closing foreign elements and markup-like text: none may be changed with a bound of 12.
TEST(MarkupDoor, PagesWithinTheBoundPassUnchanged) {
  const std::vector<std::string> pages = {
      "<!doctype html><p>" + repeat("one<p>two", 100),
      "<ul>" + repeat("<li>item", 100) + "</ul>",
      "<dl>" + repeat("<dt>term<dd>definition", 100) + "</dl>",
      "<table>" + repeat("<tr><td>a<td>b<th>c", 100) + "</table>",
      "<table><tbody>" + repeat("<tr><td><div><span>cell</td>", 100) + "</table>",
      "<select>" + repeat("<option>x", 100) + "</select>",
      repeat("<h1>title<h2>sub", 100),
      repeat("<a href=x>link <a href=y>next", 100),
      repeat("<br><img src=a><input><hr>", 100),
      "<svg>" + repeat("<path d='M0 0'/><circle r=2 />", 100) + "</svg>",
      "<script>" + repeat("<div>", 100) + "</script><style>" + repeat("<div>", 100) + "</style>",
      "<textarea>" + repeat("<b>", 100) + "</textarea><title>" + repeat("<i>", 100) + "</title>",
      repeat("<!-- <div> --><div title='<div>' data-x=\"a>b\"></div>", 100),
      repeat("<div>", 10) + "deep" + repeat("</div>", 10),
      repeat("<b>bold <i>both</b> italic</i> ", 100),
  };
  for (const std::string& page : pages) {
    EXPECT_EQ(markup_for_tree_builder(page, 12), std::nullopt) << page.substr(0, 80);
  }
}

TEST(MarkupDoor, DeeperElementsBecomeSiblingsAndTheirEndTagsGo) {
  // A bound of 5 leaves 3 levels below html and body.
  EXPECT_EQ(markup_for_tree_builder(repeat("<div>", 5) + "x" + repeat("</div>", 5), 5),
            "<div><div><div></div><div></div><div>x</div></div></div>");
  EXPECT_EQ(markup_for_tree_builder("<a><b><c><d>t</d></c></b></a>", 5), "<a><b><c></c><d>t</d></b></a>");
}

TEST(MarkupDoor, IllFormedSequencesReadAsReplacementCharacters) {
  EXPECT_EQ(markup_for_tree_builder("<x\xb0y>t\xed\xa0\x80</x\xb0y>"),
            "<x\xef\xbf\xbdy>t\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd</x\xef\xbf\xbdy>");
  EXPECT_EQ(markup_for_tree_builder("<p>caf\xc3\xa9</p>"), std::nullopt);
}

// The live document of a page of every kind of ill-formed sequence, in tag names, attribute names and values,
// text, style and script bodies, holds only UTF-8.
TEST(MarkupDoor, TheLiveDocumentHoldsOnlyUtf8) {
  const std::vector<std::string> sequences = {"\xc0\x80",         "\xe0\x80\x80", "\xf0\x80\x80\x80", "\xed\xa0\x80",
                                              "\xe2\x82",         "\xf0\x9f\x98", "\xf4\x90\x80\x80", "\x80",
                                              "\xbf",             "\xfe",         "\xff"};
  for (const std::string& bad : sequences) {
    const std::string page = "<style>.a" + bad + "{content:'" + bad + "'}</style><script>var s='" + bad +
                             "'</script><x" + bad + "y a" + bad + "b='v" + bad + "'>t" + bad + "</x" + bad + "y>";
    const morva::web::ViewDocument document =
        morva::web::build_view_document(page, morva::web::FetchedTexts{}).document;
    bool replaced_in_tag = false;
    for (const auto& [id, node] : document.nodes) {
      EXPECT_TRUE(morva::base::is_valid_utf8(node.tag.as_str()));
      EXPECT_TRUE(morva::base::is_valid_utf8(node.kind.text));
      for (const auto& [name, value] : node.attributes) {
        EXPECT_TRUE(morva::base::is_valid_utf8(name) && morva::base::is_valid_utf8(value));
      }
      if (node.style && node.style->body) {
        EXPECT_TRUE(morva::base::is_valid_utf8(*node.style->body));
      }
      if (node.script && node.script->body) {
        EXPECT_TRUE(morva::base::is_valid_utf8(*node.script->body));
      }
      replaced_in_tag |= node.tag.as_str().starts_with("x\xef\xbf\xbd");
    }
    EXPECT_TRUE(replaced_in_tag) << "sequence of " << bad.size() << " bytes";
  }
}

// A noscript's content, with scripting on, is its one text child as the page wrote it, in the head as in the
// body; the text may hold what would end a comment, and the elements after it are the page's own again.
TEST(MarkupDoor, NoscriptContentIsRawText) {
  using morva::web::ParsedHtml;
  using morva::web::ParsedNode;
  using morva::web::ParsedNodeKind;
  struct Case {
    std::string page;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"<noscript><p>a &amp; b</p></noscript><i>after</i>", "<p>a &amp; b</p>"},
      {"<head><noscript><style>x{}</style><link rel=x></noscript></head><i>after</i>",
       "<style>x{}</style><link rel=x>"},
      {"<noscript>--> %2D <!-- -- ></NoScript ><i>after</i>", "--> %2D <!-- -- >"},
      {"<div><NOSCRIPT a=b><b></NOSCRIPT><i>after</i></div>", "<b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const ParsedHtml parsed = ParsedHtml::parse(c.page);
    std::vector<ParsedNode> work{parsed.document()};
    std::vector<std::string> texts;
    std::vector<std::string> elements;
    while (!work.empty()) {
      const ParsedNode node = work.back();
      work.pop_back();
      if (node.kind() == ParsedNodeKind::Element) elements.push_back(node.local_name());
      if (node.kind() == ParsedNodeKind::Element && node.local_name() == "noscript") {
        ASSERT_EQ(node.child_count(), 1u);
        EXPECT_EQ(node.child(0).kind(), ParsedNodeKind::Text);
        texts.emplace_back(node.child(0).text());
        continue;
      }
      for (std::size_t i = node.child_count(); i > 0; --i) work.push_back(node.child(i - 1));
    }
    EXPECT_EQ(texts, std::vector<std::string>{c.text});
    EXPECT_EQ(std::ranges::count(elements, "i"), 1);
    EXPECT_EQ(std::ranges::count(elements, "p") + std::ranges::count(elements, "style") +
                  std::ranges::count(elements, "link") + std::ranges::count(elements, "b"),
              0);
  }
  // Empty, and in foreign content, where it is no raw text element.
  const ParsedHtml empty = ParsedHtml::parse("<noscript></noscript>");
  const ParsedNode head_child = empty.document().child(0).child(0).child(0);
  EXPECT_EQ(head_child.local_name(), "noscript");
  EXPECT_EQ(head_child.child_count(), 0u);
  EXPECT_EQ(markup_for_tree_builder("<svg><noscript><b>x</b></noscript></svg>"), std::nullopt);
}

int depth_of(const morva::web::ViewDocument& document, morva::web::NodeId id) {
  int deepest = 0;
  for (morva::web::NodeId child : document.nodes.at(id).children) {
    deepest = std::max(deepest, depth_of(document, child));
  }
  return deepest + 1;
}

TEST(MarkupDoor, TheTreeNeverNestsBeyondTheBoundAndKeepsEveryElement) {
  const std::string page =
      "<!doctype html><body>" + repeat("<div>", 2000) + "x" + repeat("</div>", 2000) + "<p>after</p>";
  const morva::web::ViewDocument document =
      morva::web::build_view_document(page, morva::web::FetchedTexts{}).document;
  std::size_t divs = 0;
  bool text = false;
  bool after = false;
  for (const auto& [id, node] : document.nodes) {
    divs += node.tag.as_str() == "div" ? 1 : 0;
    text |= node.kind.text == "x";
    after |= node.kind.text == "after";
  }
  EXPECT_EQ(divs, 2000u);
  EXPECT_TRUE(text);
  EXPECT_TRUE(after);
  // Elements only: the text node sits one below the deepest element.
  EXPECT_LE(depth_of(document, document.root), static_cast<int>(morva::web::kMaxOpenElements) + 1);
}

}  // namespace

namespace {

using morva::web::ParsedHtml;

// A long word in every kind of place a page may put it: the tree built with the word handed over as a marker is
// the tree built from the same page with a short word, the long word in the short one's place. The short word is
// below the door's length, so its page reaches the tree builder as written.
TEST(MarkupDoor, ALongWordHandedOverBuildsTheTreeItsMarkupDoes) {
  const std::string word = repeat("aZ09+/", 1000);  // 6,000 bytes
  const std::string mark = "WORD";
  const std::vector<std::string> pages = {
      "<!doctype html><p>WORD</p>",
      "WORD",                                        // before html: the text opens the body
      "<html><head><title>t</title>WORD<meta charset=utf-8>",  // in the head: closes it
      "<table><tr><td>a</td></tr>WORD</table>",       // fostered out in front of the table
      "<table>WORD<tr><td>a</td></tr></table> x",
      "<pre>\nWORD\n</pre>",                         // the line feed after <pre> still goes
      "<p>one two WORD three</p>",                   // white space around stays as it was
      "<p>&amp;WORD&lt;--WORD--]]x</p>",           // references and "--" around the word
      "<p>&ampWORD &notWORD &#x41WORD &#65WORD &WORD</p>",  // references the word's first letters may extend
      "<select><option>WORD</select>",
      "<frameset>WORD</frameset>",                   // text in a frameset is dropped
      "<p>a<b>bold WORD<i>both</b>italic WORD</i></p>",  // the adoption agency moves it
      "<p>< WORD</p>",                               // a lone '<' is text
      "<textarea>WORD</textarea><title>WORD</title>",
      "<script>var s = 'WORD';</script><style>p::after{content:'WORD'}</style>",
      "<!-- WORD --><p title=WORD data-x='WORD'>x</p>",
      "<svg><text>WORD</text><![CDATA[WORD]]></svg><math><mi>WORD</mi></math>",
      "<noscript>WORD<b>b</b></noscript>",
  };
  for (const std::string& page : pages) {
    std::string long_page = page;
    for (std::size_t at = long_page.find(mark); at != std::string::npos; at = long_page.find(mark, at)) {
      long_page.replace(at, mark.size(), word);
      at += word.size();
    }
    std::string expected = ParsedHtml::parse(page).document().serialize_html();
    for (std::size_t at = expected.find(mark); at != std::string::npos; at = expected.find(mark, at)) {
      expected.replace(at, mark.size(), word);
      at += word.size();
    }
    EXPECT_EQ(ParsedHtml::parse(long_page).document().serialize_html(), expected) << page;
  }
}

TEST(MarkupDoor, OnlyLongPlainStretchesOfPageTextAreHandedOver) {
  const std::string word = repeat("x", 5000);
  std::vector<std::string_view> texts;
  const std::string page = "<p>" + word + "&amp;" + word + "--" + word + "</p><svg>" + word + "</svg>";
  const std::optional<std::string> markup = markup_for_tree_builder(page, morva::web::kMaxOpenElements, &texts);
  ASSERT_TRUE(markup);
  // The reference and both dashes stay in the markup; the word inside SVG stays whole.
  EXPECT_EQ(*markup, "<p>\xEE\x80\x80" "0\xEE\x80\x81&amp;\xEE\x80\x80" "1\xEE\x80\x81--\xEE\x80\x80" "2\xEE\x80\x81</p><svg>" +
                         word + "</svg>");
  // The stretches are the page's own bytes, not copies of them.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], word);
  EXPECT_EQ(texts[0].data(), page.data() + 3);
  EXPECT_EQ(texts[2].data(), page.data() + 3 + 2 * word.size() + 7);
  // Short texts and texts in raw text elements pass as they are, and so does a page that holds a marker itself.
  texts.clear();
  const std::string plain = "<p>" + repeat("x", 4095) + "</p><script>" + word + "</script>";
  EXPECT_EQ(markup_for_tree_builder(plain, morva::web::kMaxOpenElements, &texts), std::nullopt);
  const std::string marked = "<p>\xEE\x80\x80" + word + "</p>";
  EXPECT_EQ(markup_for_tree_builder(marked, morva::web::kMaxOpenElements, &texts), std::nullopt);
  EXPECT_TRUE(texts.empty());
}

// A page that is not UTF-8 is decoded first: its stretches are views into the decoded text, which the caller
// receives and which holds them where they were found.
TEST(MarkupDoor, StretchesOfADecodedPageLiveInTheDecodedText) {
  const std::string word = repeat("y", 5000);
  const std::string page = "<p>\xB0</p><p>" + word + "</p>";
  std::vector<std::string_view> texts;
  std::optional<std::string> decoded;
  const std::optional<std::string> markup =
      markup_for_tree_builder(page, morva::web::kMaxOpenElements, &texts, &decoded);
  ASSERT_TRUE(markup && decoded);
  EXPECT_EQ(*decoded, "<p>\xEF\xBF\xBD</p><p>" + word + "</p>");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], word);
  EXPECT_EQ(texts[0].data(), decoded->data() + decoded->find(word));
  EXPECT_EQ(*markup, "<p>\xEF\xBF\xBD</p><p>\xEE\x80\x80" "0\xEE\x80\x81</p>");
}

// A tree over markup it holds points its long texts into that markup; over a caller's passing markup, or over a
// page that had to be decoded, it keeps them itself. Either way the text reads back whole, ends where it should,
// and serializes as the page's own.
TEST(MarkupDoor, ALongTextOfAHeldPageIsReadFromThePageItself) {
  const std::string word = repeat("z", 6000);
  const auto held = std::make_shared<const std::string>("<p>" + word + "</p><p>after</p>");
  const morva::web::ParsedHtml tree = morva::web::ParsedHtml::parse(held);
  const std::string expected = "<html><head></head><body><p>" + word + "</p><p>after</p></body></html>";
  EXPECT_EQ(tree.document().child(0).serialize_html(), expected);
  const morva::web::ParsedNode body = tree.document().child(0).child(1);
  const std::string_view text = body.child(0).child(0).text();
  EXPECT_EQ(text, word);
  EXPECT_EQ(text.data(), held->data() + 3);
  // The page's p holding the word: the first for the held page, the second for the one with a stray byte.
  const std::pair<std::string, std::size_t> pages[] = {{*held, 0}, {"<p>\xB0</p><p>" + word + "</p>", 1}};
  for (const auto& [page, paragraph] : pages) {
    const morva::web::ParsedHtml copied = morva::web::ParsedHtml::parse(std::string_view(page));
    const std::string_view own = copied.document().child(0).child(1).child(paragraph).child(0).text();
    EXPECT_EQ(own, word);
    EXPECT_TRUE(own.data() < page.data() || own.data() >= page.data() + page.size()) << "not the caller's bytes";
  }
}

}  // namespace
