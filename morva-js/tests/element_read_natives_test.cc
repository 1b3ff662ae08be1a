// The element natives that read the tree and its layout, on a real page engine over a small live document with
// a detached tree beside it: navigation, document positions, selector queries, layout reads with a counting
// flush, scroll requests, and the numbers' text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "morva-js/dom_shim/elements/element_layout_natives.h"
#include "morva-js/tests/live_page_fixture.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;

// Several tests count on this shape: p has exactly four children, the elements a and b each
// followed by a text node. So the next sibling of a is the text "one", while its next element
// sibling is b.
constexpr std::string_view kPage = R"(<html><body id=body><div id=p><i id=a></i>one<b id=b></b>two</div>
<canvas id=c></canvas></body></html>)";

// The page with a detached tree: holder > (span, text).
struct TreePage : LiveDomPage {
  // The base class parses the page first, so the nodes made here get their ids from the live
  // document's own allocator and cannot clash with parsed ones. The mutable borrow lasts to the
  // end of the constructor, before a test makes its first native call.
  TreePage() : LiveDomPage(kPage) {
    auto doc = document.borrow_mut();
    holder = doc->create_element("section");
    span = doc->create_element("span");
    // A text node is put together by hand: take an id, insert the node under that id, and only
    // then link it to its parent.
    text = doc->allocate_node_id();
    doc->insert_detached(web::DetachedViewNode{
        .node_id = text, .kind = web::NodeKind::text_node("t"), .tag = web::ElementTag::unknown("#text")});
    // The link order is the sibling order. The cases below expect span before text, for example
    // "span,text" from childrenOf and span as the previous sibling of text.
    doc->link_detached_child(holder, span);
    doc->link_detached_child(holder, text);
  }
  // Quotes an id as a script string literal, for nodes that have no html id to look up by.
  std::string q(web::NodeId node) { return "'" + std::to_string(node) + "'"; }
  // Joins the child ids with commas and no spaces, the form in which childrenOf answers. No
  // children gives an empty string.
  std::string children_text(const std::string& html_id) {
    std::string out;
    for (const web::NodeId child : document.borrow()->children(id(html_id))) {
      out += (out.empty() ? "" : ",") + std::to_string(child);
    }
    return out;
  }

  web::NodeId holder = 0, span = 0, text = 0;
};

TEST(TreeReadNatives, NavigationSeesLiveAndDetachedNodes) {
  TreePage page;
  const std::vector<web::NodeId> kids = page.document.borrow()->children(page.id("p"));
  // An ASSERT rather than an EXPECT, because the table below indexes kids[1] and kids[3], which
  // would read past the end of a shorter list.
  ASSERT_EQ(kids.size(), 4u);
  const std::string root = std::to_string(page.document.borrow()->root);
  // Answers are compared as text: no node is "null" and an empty list is the empty string. The two
  // contains rows with equal arguments differ because '987654' parses as an id, though no such
  // node exists, while 'x' is not an id at all. The leading space in ' 1' likewise makes it no id,
  // so the answer is an empty list.
  const struct {
    std::string call, answer;
  } cases[] = {
      {"__morva_el_parentOf('" + root + "')", "null"},
      {"__morva_el_parentOf(" + page.arg("a") + ")", std::to_string(page.id("p"))},
      {"__morva_el_childrenOf(" + page.arg("p") + ")", page.children_text("p")},
      {"__morva_el_childrenOf(" + page.arg("a") + ")", ""},
      {"__morva_el_firstChildOf(" + page.arg("p") + ")", std::to_string(page.id("a"))},
      {"__morva_el_lastChildOf(" + page.arg("p") + ")", std::to_string(kids[3])},
      {"__morva_el_nextSiblingOf(" + page.q(kids[3]) + ")", "null"},
      {"__morva_el_previousSiblingOf(" + page.arg("a") + ")", "null"},
      {"__morva_el_nextSiblingOf(" + page.arg("a") + ")", std::to_string(kids[1])},
      {"__morva_el_nextElementSiblingOf(" + page.arg("a") + ")", std::to_string(page.id("b"))},
      // Only a text node follows b.
      {"__morva_el_nextElementSiblingOf(" + page.arg("b") + ")", "null"},
      {"__morva_el_previousElementSiblingOf(" + page.arg("b") + ")", std::to_string(page.id("a"))},
      {"__morva_el_hasChildNodes(" + page.arg("p") + ")", "true"},
      {"__morva_el_hasChildNodes(" + page.arg("a") + ")", "false"},
      {"__morva_el_contains(" + page.arg("p") + ", " + page.arg("a") + ")", "true"},
      {"__morva_el_contains(" + page.arg("a") + ", " + page.arg("p") + ")", "false"},
      {"__morva_el_contains('987654', '987654')", "true"},
      {"__morva_el_contains('x', 'x')", "false"},
      {"__morva_el_isConnected(" + page.arg("a") + ")", "true"},
      // The detached tree.
      {"__morva_el_parentOf(" + page.q(page.span) + ")", std::to_string(page.holder)},
      {"__morva_el_childrenOf(" + page.q(page.holder) + ")",
       std::to_string(page.span) + "," + std::to_string(page.text)},
      {"__morva_el_nextElementSiblingOf(" + page.q(page.span) + ")", "null"},
      {"__morva_el_previousSiblingOf(" + page.q(page.text) + ")", std::to_string(page.span)},
      {"__morva_el_isConnected(" + page.q(page.span) + ")", "false"},
      {"__morva_el_contains(" + page.q(page.holder) + ", " + page.q(page.text) + ")", "true"},
      // Ids that are not ids, and unknown nodes.
      {"__morva_el_parentOf('x')", "null"},
      {"__morva_el_ancestorsOf('" + root + "')", ""},
      {"__morva_el_ancestorsOf(" + page.q(page.text) + ")", std::to_string(page.holder)},
      {"__morva_el_ancestorsOf('x')", ""},
      {"__morva_el_childrenOf(' 1')", ""},
      {"__morva_el_firstChildOf('987654')", "null"},
      {"__morva_el_isConnected('987654')", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(page.call(c.call), c.answer) << c.call;
}

// The chain in one call is the parent reads one by one, up to the root.
TEST(TreeReadNatives, AncestorChainFollowsTheParentReads) {
  TreePage page;
  const std::string chain = page.call("__morva_el_ancestorsOf(" + page.arg("a") + ")");
  std::vector<std::string> walked;
  // Climbs one parent at a time, feeding each answer back in as the next argument. It ends at the
  // root, whose parent reads "null".
  for (std::string at = page.call("__morva_el_parentOf(" + page.arg("a") + ")"); at != "null";
       at = page.call("__morva_el_parentOf('" + at + "')")) {
    walked.push_back(at);
  }
  // Guards the indexing below. The three ancestors of a are p, body and the root; the chain leaves
  // out a itself and starts with the nearest.
  ASSERT_GE(walked.size(), 3u);
  EXPECT_EQ(walked[0], std::to_string(page.id("p")));
  EXPECT_EQ(walked[1], std::to_string(page.id("body")));
  EXPECT_EQ(walked.back(), std::to_string(page.document.borrow()->root));
  std::string joined;
  for (const std::string& id : walked) joined += (joined.empty() ? "" : ",") + id;
  EXPECT_EQ(chain, joined);
}

TEST(TreeReadNatives, DocumentPositionsAreConsistentBothWays) {
  TreePage page;
  // The answer is the DOM position bit mask in decimal: 1 disconnected, 2 preceding, 4 following,
  // 8 contains, 16 contained by, 32 implementation-specific. It describes where the second
  // argument lies relative to the first.
  const auto position = [&](const std::string& a, const std::string& b) {
    return page.call("__morva_el_compareDocumentPosition(" + a + ", " + b + ")");
  };
  EXPECT_EQ(position(page.arg("a"), page.arg("a")), "0");
  // 16 + 4: a is contained by p and also follows it in tree order. The reverse question gives 8 +
  // 2 = 10.
  EXPECT_EQ(position(page.arg("p"), page.arg("a")), "20");
  EXPECT_EQ(position(page.arg("a"), page.arg("p")), "10");
  EXPECT_EQ(position(page.arg("a"), page.arg("b")), "4");
  EXPECT_EQ(position(page.arg("b"), page.arg("a")), "2");
  // The canvas comes after the whole of p, so a precedes it, with no containment bit.
  EXPECT_EQ(position(page.arg("c"), page.arg("a")), "2");
  // Inside one detached tree the tree order holds as in the live one.
  EXPECT_EQ(position(page.q(page.holder), page.q(page.span)), "20");
  EXPECT_EQ(position(page.q(page.span), page.q(page.text)), "4");
  // Live and detached: disconnected, with an order that reverses when asked the other way.
  const std::string forward = position(page.arg("a"), page.q(page.span));
  const std::string backward = position(page.q(page.span), page.arg("a"));
  // 37 is 1 + 32 + 4 and 35 is 1 + 32 + 2. Only the order bit changes between the two directions,
  // so a sort that uses this answer gets one consistent order across separate trees.
  EXPECT_EQ(forward, "37");
  EXPECT_EQ(backward, "35");
  // 1 + 32 with neither order bit: an argument that names no node is disconnected, and there is
  // nothing to order it against.
  EXPECT_EQ(position(page.arg("a"), "'x'"), "33");
  EXPECT_EQ(position(page.arg("a"), "'987654'"), "33");
}

TEST(TreeReadNatives, QueriesSearchTheDescendantsAndRefuseInvalidSelectors) {
  TreePage page;
  const std::string a = std::to_string(page.id("a"));
  const std::string b = std::to_string(page.id("b"));
  // Lists come back in tree order, not selector order: 'b, i' still answers a before b. The node a
  // query starts from is no candidate, but it can serve as the ancestor part of a selector, which
  // is how 'section > span' finds the span when asked of the holder. An invalid selector throws
  // with the calling method's name in the message, whereas an id that is not one answers "null".
  const struct {
    std::string call, answer;
  } cases[] = {
      {"__morva_el_querySelector(" + page.arg("p") + ", 'b')", b},
      // The node itself is never a candidate.
      {"__morva_el_querySelector(" + page.arg("p") + ", '#p')", "null"},
      {"__morva_el_querySelectorAll(" + page.arg("body") + ", 'b, i')", a + "," + b},
      {"__morva_el_querySelectorAll(" + page.arg("body") + ", 'div > *')", a + "," + b},
      {"__morva_el_querySelectorAll(" + page.arg("a") + ", '*')", ""},
      {"__morva_el_querySelector(" + page.arg("p") + ", '[')",
       "threw SyntaxError: Failed to execute 'querySelector': '[' is not a valid selector."},
      {"__morva_el_querySelectorAll(" + page.arg("p") + ", '[')",
       "threw SyntaxError: Failed to execute 'querySelectorAll': '[' is not a valid selector."},
      // The element is :scope.
      {"__morva_el_querySelectorAll(" + page.arg("body") + ", ':scope > div > *')", a + "," + b},
      {"__morva_el_querySelector(" + page.arg("body") + ", ':scope > b')", "null"},
      {"__morva_el_matches(" + page.arg("a") + ", 'div > i:first-child')", "true"},
      {"__morva_el_matches(" + page.arg("a") + ", 'b')", "false"},
      // A third argument names another element as :scope, as closest() tests each ancestor.
      {"__morva_el_matches(" + page.arg("p") + ", 'body > :scope')", "true"},
      {"__morva_el_matches(" + page.arg("p") + ", 'body > :scope', " + page.arg("a") + ")", "false"},
      {"__morva_el_matches(" + page.arg("p") + ", ':scope > i', " + page.arg("a") + ")", "false"},
      {"__morva_el_matches(" + page.arg("a") + ", 'div > :scope', " + page.arg("a") + ")", "true"},
      {"__morva_el_matches(" + page.arg("a") + ", ')')",
       "threw SyntaxError: Failed to execute 'matches': ')' is not a valid selector."},
      // A detached tree is searched as a live one.
      {"__morva_el_querySelector(" + page.q(page.holder) + ", 'section > span')", std::to_string(page.span)},
      {"__morva_el_matches(" + page.q(page.span) + ", 'section span')", "true"},
      {"__morva_el_querySelector('x', 'b')", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(page.call(c.call), c.answer) << c.call;
}

// ---- Layout reads ----

struct LayoutPage : LiveDomPage {
  LayoutPage() : LiveDomPage(kPage) {}
  // Writes a record straight into the cache, so a read can be tested against chosen numbers
  // without a real layout behind them.
  void cache(const std::string& html_id, LayoutRect rect) {
    records.layout_read.borrow_mut()->rect_cache[id(html_id)] = rect;
  }
  std::vector<ScrollRequest> requests() { return records.layout_read.borrow()->scroll_requests; }
};

TEST(LayoutReadNatives, PendingWritesFlushOnlyWhereTheAnswerNeedsThem) {
  LayoutPage page;
  // Each flush lays the page out again, and the body has grown by then.
  install_layout_flush(*page.records.layout_read.borrow_mut(), [&page](LayoutReadState& state) {
    // The count goes up before the height is worked out, so the body's height tells which flush
    // produced an answer: 50 after the first counted one, 60 after the second.
    ++page.flushes;
    state.rect_cache[page.id("body")] = LayoutRect{.x = 1, .y = 2, .width = 800, .height = 40.0f + 10.0f * page.flushes};
  });
  flush_layout_for_read(*page.records.layout_read.borrow_mut());  // the page as first laid out
  // The first layout also went through the counting callback. Resetting the count makes the
  // numbers below refer only to flushes caused by reads.
  page.flushes = 0;
  // 40.5 is a height the callback never produces, since its heights are multiples of ten, so
  // seeing it in an answer proves that the record was used.
  page.cache("body", LayoutRect{.x = 1, .y = 2, .width = 800, .height = 40.5});
  // A negative width and a fraction, to show that the rectangle read passes both through
  // unchanged.
  page.cache("a", LayoutRect{.x = 12.5, .y = 0, .width = -3, .height = 7});

  // Without writes the body answers its record.
  EXPECT_EQ(page.call("__morva_el_getBoundingClientRect(" + page.arg("body") + ")"), "1,2,800,40.5");
  EXPECT_EQ(page.flushes, 0);
  // After a write the html and body elements are laid out like any other, not answered from the old layout.
  page.write_pending();
  EXPECT_EQ(page.call("__morva_el_getBoundingClientRect(" + page.arg("body") + ")"), "1,2,800,50");
  EXPECT_EQ(page.flushes, 1);
  page.write_pending();
  // The order is x, y, width, height, scroll top, scroll left, scroll width, scroll height, client
  // width, client height, then a pair expected to be 0 here. The body's record has no scroll or
  // client sizes, so its 800 by 60 box stands in for both.
  EXPECT_EQ(page.call("__morva_el_getLayoutMetrics(" + page.arg("body") + ")"), "1,2,800,60,0,0,800,60,800,60,0,0");
  EXPECT_EQ(page.flushes, 2);
  // An unknown node's metrics answer provisionally while metrics are stale.
  page.write_pending();
  EXPECT_EQ(page.call("__morva_el_getLayoutMetrics('987654')"), "0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(page.flushes, 2);
  // An unknown node's rectangle flushes once, and answers zeros.
  EXPECT_EQ(page.call("__morva_el_getBoundingClientRect('987654')"), "0,0,0,0");
  // The write left pending by the metrics read above is what this read flushes, which shows that
  // the provisional answer did not use it up.
  EXPECT_EQ(page.flushes, 3);
  EXPECT_EQ(page.call("__morva_el_getBoundingClientRect(" + page.arg("a") + ")"), "12.5,0,-3,7");
  // Nothing is pending now, so the record of a answers. It is still there because this callback
  // rewrites only the body's entry.
  EXPECT_EQ(page.flushes, 3);

  // A canvas's metrics flush whenever writes are pending.
  page.write_pending();
  (void)page.call("__morva_el_getLayoutMetrics(" + page.arg("c") + ")");
  EXPECT_EQ(page.flushes, 4);
  (void)page.call("__morva_el_getLayoutMetrics(" + page.arg("c") + ")");
  // The second read has no new write before it, so the count stays where it was.
  EXPECT_EQ(page.flushes, 4);
}

TEST(LayoutReadNatives, MetricsDeriveClientAndScrollSizes) {
  LayoutPage page;
  // No client size: the box; a scroll size below the client size: the client size.
  page.cache("a", LayoutRect{.width = 100, .height = 50, .scroll_width = 20});
  // Both stored offsets are too large on purpose: the range is 300 - 80 = 220 across and 120 - 40
  // = 80 down, against 500 and 90.
  page.cache("b", LayoutRect{.width = 100,
                             .height = 50,
                             .scroll_top = 90,
                             .scroll_left = 500,
                             .scroll_width = 300,
                             .scroll_height = 120,
                             .client_width = 80,
                             .client_height = 40});
  // The client size falls back to the 100 by 50 box. The scroll width of 20 is then raised to 100,
  // and the unset scroll height to 50.
  EXPECT_EQ(page.call("__morva_el_getLayoutMetrics(" + page.arg("a") + ")"), "0,0,100,50,0,0,100,50,100,50,0,0");
  // A stored offset past the range is clamped in the record: 300 - 80 and 120 - 40.
  EXPECT_EQ(page.call("__morva_el_getLayoutMetrics(" + page.arg("b") + ")"), "0,0,100,50,80,220,300,120,80,40,0,0");
  // The read itself corrected the cache, so whatever uses this record later starts from 220, not
  // 500.
  EXPECT_EQ(page.records.layout_read.borrow()->rect_cache.at(page.id("b")).scroll_left, 220.0f);
}

TEST(LayoutReadNatives, ScrollWritesClampToTheRecordAndQueueInOrder) {
  LayoutPage page;
  // The horizontal range is 300 - 100 = 200. No scroll or client height is set, so the vertical
  // range is 0 and the 7 asked for below becomes 0.
  page.cache("b", LayoutRect{.width = 100, .height = 50, .scroll_width = 300, .client_width = 100});
  const std::uint64_t epoch = page.layout_epoch();
  (void)page.call("__morva_el_setScroll(" + page.arg("b") + ", 1000, 7)");
  (void)page.call("__morva_el_setScroll(" + page.arg("b") + ", NaN, -1)");
  // Without a record: only negative and NaN offsets are mended.
  (void)page.call("__morva_el_setScroll('987654', -5, 7)");
  (void)page.call("__morva_el_scrollIntoView(" + page.arg("a") + ", 'Center')");
  (void)page.call("__morva_el_scrollIntoView(" + page.arg("a") + ", 'nearest')");
  const web::NodeId a = page.id("a");
  const web::NodeId b = page.id("b");
  // Requests stay in call order and are not merged, so b appears twice. 1000 is cut to 200, while
  // NaN and -1 become 0. Node 987654 has no record and so no upper limit, which is why its 7
  // survives. 'Center', as spelt here, is queued as Start.
  EXPECT_EQ(page.requests(), (std::vector<ScrollRequest>{
                                 ElementScrollRequest{b, 200, 0},
                                 ElementScrollRequest{b, 0, 0},
                                 ElementScrollRequest{987654, 0, 7},
                                 ScrollIntoViewRequest{a, ScrollAlignment::Start},
                                 ScrollIntoViewRequest{a, ScrollAlignment::Nearest},
                             }));
  // The record follows the last write, so a read after setScroll sees the new offset without
  // waiting for the request to be carried out.
  EXPECT_EQ(page.records.layout_read.borrow()->rect_cache.at(b).scroll_left, 0.0f);
  // Scrolling alone neither starts a layout epoch nor costs a flush.
  EXPECT_EQ(page.layout_epoch(), epoch);
  EXPECT_EQ(page.flushes, 0);
}

TEST(LayoutReadNatives, RecordsFillFromLayoutsGeometryInViewportCoordinates) {
  LayoutPage page;
  {
    auto doc = page.document.borrow_mut();
    // The geometry is set directly and nothing is cached for b, so the read below has to build the
    // record itself.
    web::NodeGeometry& geometry = web::mutable_geometry(*doc, doc->id_index.at("b"));
    geometry.x = 30;
    geometry.y = 400;
    geometry.width = 10;
    geometry.height = 20;
    // The window is scrolled down by 100, so a document y of 400 reads as 400 - 100 = 300, while x
    // stays 30.
    doc->viewport_window = web::ViewportWindow{.scroll_x = 0, .scroll_y = 100, .width = 800, .height = 600};
  }
  EXPECT_EQ(page.call("__morva_el_getBoundingClientRect(" + page.arg("b") + ")"), "30,300,10,20");
  // The record stays until the flush replaces the cache.
  EXPECT_TRUE(page.records.layout_read.borrow()->rect_cache.contains(page.id("b")));
}

TEST(LayoutReadNatives, NumbersAreTheShortestFixedPointText) {
  // The text has the fewest digits that read back as the same float, with no exponent and no minus
  // sign on zero. 1234.5678f is stored as about 1234.56775, and 1234.5677 is the nearer of the two
  // eight-digit texts that give it back. 1e20f is not exactly that power of ten, yet its one
  // significant digit is simply padded with zeros.
  const struct {
    float value;
    std::string_view text;
  } cases[] = {{12.5f, "12.5"},
               {0.0f, "0"},
               {-0.0f, "0"},
               {-3.0f, "-3"},
               {0.1f, "0.1"},
               {-0.00125f, "-0.00125"},
               {1e20f, "100000000000000000000"},
               {1.0f / 3.0f, "0.33333334"},
               {1234.5678f, "1234.5677"}};
  for (const auto& c : cases) {
    // The function appends, so each case starts from an empty string.
    std::string out;
    append_layout_number(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

TEST(LayoutReadNatives, TheTraceSwitchOffStillWritesReadAndProvisionalLines) {
  ::setenv("MORVA_LAYOUT_READ_TRACE", "0", 1);
  LayoutPage page;
  page.cache("body", LayoutRect{.width = 800});
  // One pending write covers the four reads below. The unknown node's metrics leave it pending,
  // the body's rectangle flushes it, and the two reads of a find nothing left to flush.
  page.write_pending();
  ::testing::internal::CaptureStderr();
  (void)page.call("__morva_el_getLayoutMetrics('987654')");
  (void)page.call("__morva_el_getBoundingClientRect(" + page.arg("body") + ")");
  (void)page.call("__morva_el_getBoundingClientRect(" + page.arg("a") + ")");
  (void)page.call("__morva_el_getLayoutMetrics(" + page.arg("a") + ")");
  // The capture ends before the checks, so their failure messages reach the real error stream.
  const std::string lines = ::testing::internal::GetCapturedStderr();
  ::unsetenv("MORVA_LAYOUT_READ_TRACE");
  EXPECT_NE(lines.find("bounding-client-rect read node=" + std::to_string(page.id("body")) + " shell=true"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("provisional-shell"), std::string::npos) << "the body flushed like any other node\n" << lines;
  EXPECT_NE(lines.find("layout-metrics provisional node=987654"), std::string::npos) << lines;
  // With the switch at "0" these lines must be absent, although a flush did happen, as the count
  // at the end shows.
  EXPECT_EQ(lines.find("layout-metrics flush"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("layout-metrics cached"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("flush_epoch="), std::string::npos) << lines;
  EXPECT_EQ(page.flushes, 1);
}

}  // namespace
}  // namespace morva::js
