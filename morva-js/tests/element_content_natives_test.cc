// The element natives of markup, attributes, text and identity on a real page engine over a live document: the
// records a write leaves for the commit, what becomes of replaced children (one a script holds stays usable,
// the rest are freed), the focus and style-sheet bookkeeping, the layout epoch, and the snapshots the DOM
// prelude builds its element objects from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/tests/live_page_fixture.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;
using testing::WithShim;

constexpr std::string_view kPage = R"(<html><head><style id=s>p { color: red }</style></head><body id=body>
<div id=p>one<i id=a>two</i><style id=inner>b { color: blue }</style></div>
<section id=q><input id=field></section>
<svg id=pic><circle id=dot r="1"></circle><foreignObject id=fo><p id=inside></p></foreignObject></svg>
<p id="main" class="x" data-x="1">t</p><p id="a|b"></p>
<math id=formula><mi id=token><b id=inb></b></mi><mrow id=row></mrow></math></body></html>)";

std::string q(web::NodeId id) { return "'" + std::to_string(id) + "'"; }

// ---- Markup ----

TEST(MarkupNatives, EmptyMarkupRemovesTheChildrenAsOneRecord) {
  LiveDomPage page(kPage);
  const web::NodeId q_id = page.id("q");
  const std::vector<web::NodeId> old = page.document.borrow()->children(q_id);
  const std::uint64_t epoch = page.layout_epoch();
  EXPECT_EQ(page.call("__morva_el_setInnerHTML(" + page.arg("q") + ", '')"), "undefined");
  EXPECT_EQ(page.call("__morva_el_childrenOf(" + page.arg("q") + ")"), "");
  // The children changed as a whole from markup.
  const std::vector<web::MutationNote> notes = page.notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].kind.form(), 4u);
  EXPECT_EQ(notes[0].kind.child_list()->sub_kind, 6u);
  EXPECT_EQ(notes[0].flags, 0x02u);
  EXPECT_EQ(notes[0].node, q_id);
  // No script held them: they are gone.
  for (const web::NodeId gone : old) EXPECT_EQ(page.call("__morva_el_getSnapshot(" + q(gone) + ")"), "") << gone;
  EXPECT_EQ(page.layout_epoch(), epoch + 1);

  // A style element that goes takes its sheet with it: a whole-document change for the commit.
  EXPECT_EQ(page.dirty.borrow()->flags() & 0x80u, 0u);
  (void)page.call("__morva_el_setInnerHTML(" + page.arg("p") + ", '')");
  EXPECT_NE(page.dirty.borrow()->flags() & 0x80u, 0u);
}

TEST(MarkupNatives, ParsedHeadContentComesFirstAndStyleElementsFeedTheShim) {
  LiveDomPage page(kPage);
  (void)page.call("__morva_el_setInnerHTML(" + page.arg("q") + ", '<style>.k{color:red}</style><div id=k></div>x')");
  const std::vector<web::NodeId> kids = page.document.borrow()->children(page.id("q"));
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(page.document.borrow()->tag_name(kids[0]), "style");
  EXPECT_EQ(kids[1], page.id("k"));
  EXPECT_EQ(page.call("__morva_el_getInnerHTML(" + page.arg("q") + ")"),
            "<style>.k{color:red}</style><div id=\"k\"></div>x");
  // The new style element is live and in the cascade.
  const std::vector<web::NodeId> sheets = page.document.borrow()->enabled_style_sheet_nodes();
  EXPECT_NE(std::find(sheets.begin(), sheets.end(), kids[0]), sheets.end());

  // A style element's own markup: its sheet re-read, a whole-document change, and the shim's registry fed.
  (void)page.call("__morva_el_setInnerHTML(" + page.arg("s") + ", 'h1 { color: green }')");
  EXPECT_NE(page.dirty.borrow()->flags() & 0x80u, 0u);
  EXPECT_EQ(page.document.borrow()->style_sheet_text(page.id("s")), "h1 { color: green }");
  const auto state = page.records.page_state.borrow();
  EXPECT_EQ(state->style_sheet_texts.back(), "h1 { color: green }");
  EXPECT_TRUE(state->style_sheets_changed);
}

TEST(MarkupNatives, AChildAScriptHoldsSurvivesAndLoopsKeepTheNodeCountFlat) {
  LiveDomPage page(kPage);
  // The prelude makes an element object (through the snapshot) for every node a script reaches.
  const std::string c = page.call("__morva_el_firstChildOf(" + page.arg("a") + ")");
  ASSERT_FALSE(page.call("__morva_el_getSnapshot('" + c + "')").empty());
  (void)page.call("__morva_el_setInnerHTML(" + page.arg("a") + ", '')");
  EXPECT_EQ(page.call("__morva_el_appendChild(" + page.arg("body") + ", '" + c + "')"), c);
  EXPECT_EQ(page.call("__morva_el_getTextContent('" + c + "')"), "two");
  EXPECT_EQ(page.call("__morva_el_parentOf('" + c + "')"), std::to_string(page.id("body")));

  (void)page.call("__morva_el_setInnerHTML(" + page.arg("q") + ", '<b>x</b>')");
  const std::size_t nodes = page.node_count();
  (void)testing::run(page.engine, "for (var i = 0; i < 1000; i++) __morva_el_setInnerHTML(" + page.arg("q") +
                                      ", '<b>' + i + '</b><i></i>');");
  EXPECT_EQ(page.node_count(), nodes + 1);
  EXPECT_EQ(page.call("__morva_el_getInnerHTML(" + page.arg("q") + ")"), "<b>999</b><i></i>");
}

// Element objects of removed nodes are let go: the cache stays bounded over build-and-clear rounds, and once the
// objects are collected the removed trees leave the document's arena, except what script still holds (a node, or
// the root of a tree whose other nodes keep their objects).
TEST(MarkupNatives, ElementObjectsOfRemovedNodesAreReleasedUnlessScriptHoldsThem) {
  LiveDomPage page(kPage, WithShim::Yes);
  const auto cached = [&] { return page.call("Object.keys(__morva_dom.elementCache).length"); };
  // As between two tasks: the checkpoint ends the kept objects' hold, then a collection and its finalisers.
  const auto collect = [&] {
    perform_microtask_checkpoint(page.engine.realm());
    collect_all_garbage(page.engine.realm());
    run_foreground_tasks(page.engine.realm());
  };
  ASSERT_EQ(page.call("(globalThis.kept = document.createElement('li'), kept.mark = 'mine', "
                      "kept.appendChild(document.createElement('b')), "
                      "document.getElementById('q').appendChild(kept), 'ok')"),
            "ok");
  // A tree built apart, of which script holds only the root.
  ASSERT_EQ(page.call("(globalThis.apart = document.createElement('ul'), (function () { "
                      "const li = document.createElement('li'); li.mark = 'child'; apart.appendChild(li); })(), 'ok')"),
            "ok");
  const std::string build_and_clear =
      "(function () { var q = document.getElementById('q'); for (var i = 0; i < 1000; i++) "
      "q.appendChild(document.createElement('p')); q.textContent = ''; return q.childNodes.length; })()";
  std::vector<std::size_t> nodes;
  for (int round = 0; round < 8; ++round) {
    ASSERT_EQ(page.call(build_and_clear), "0") << "round " << round;
    EXPECT_LT(std::stoi(cached()), 2000) << "round " << round;
    collect();
    nodes.push_back(page.node_count());
  }
  // From the second round on, the arena holds about the paragraphs of one round (whose objects the cache has not
  // swept yet), not every round's: flat within a few nodes, where each round used to add a thousand.
  EXPECT_LT(nodes.back(), 2500u);
  EXPECT_LE(nodes.back(), nodes[1] + 100) << "nodes after round 2: " << nodes[1];
  // The held element (and its child, under it in the arena) kept its object, its own state and its node.
  EXPECT_EQ(page.call("[kept.mark, kept.isConnected, kept.firstChild.tagName, "
                      "(document.body.appendChild(kept), document.getElementById('q').nextSibling === kept "
                      "|| kept.parentNode === document.body)].join()"),
            "mine,false,B,true");
  EXPECT_EQ(page.call("apart.firstChild.mark"), "child");
}

// A tree built apart is swept while out of the document, then put in: once in, its element objects are the
// document's again, so a collection keeps their listeners and own properties though script holds none of them.
TEST(MarkupNatives, ObjectsOfATreeBackInTheDocumentOutliveACollection) {
  LiveDomPage page(kPage, WithShim::Yes);
  const auto collect = [&] {
    perform_microtask_checkpoint(page.engine.realm());
    collect_all_garbage(page.engine.realm());
    run_foreground_tasks(page.engine.realm());
  };
  // Enough throwaway elements that the cache is swept at least once.
  const std::string sweep = "((function () { for (var i = 0; i < 3000; i++) document.createElement('i'); })(), 'ok')";
  ASSERT_EQ(page.call("(globalThis.root = document.createElement('div'), (function () { "
                      "var b = document.createElement('button'); b.id = 'late'; b.mark = 'mine'; "
                      "b.addEventListener('click', function () { globalThis.clicks = (globalThis.clicks | 0) + 1; }); "
                      "root.appendChild(b); })(), 'ok')"),
            "ok");
  ASSERT_EQ(page.call(sweep), "ok");
  collect();
  ASSERT_EQ(page.call("(document.body.appendChild(root), globalThis.root = null, 'ok')"), "ok");
  ASSERT_EQ(page.call(sweep), "ok");
  collect();
  ASSERT_EQ(page.call(sweep), "ok");
  collect();
  EXPECT_EQ(page.call("(function () { var b = document.getElementById('late'); b.click(); "
                      "return [b.mark, globalThis.clicks].join(); })()"),
            "mine,1");
}

// An element object let go while its node was out of the document, whose node is then put into the document and
// no longer held by script: once in, it is the document's again, so a collection keeps its listener and own
// property. Each case ends as a sweep, a collection, a sweep and a collection.
TEST(MarkupNatives, LetGoObjectsPutIntoTheDocumentOutliveACollection) {
  const std::string sweep = "((function () { for (var i = 0; i < 3000; i++) document.createElement('i'); })(), 'ok')";
  const std::string mark =
      "(function (el) { el.id = 'late'; el.mark = 'mine'; "
      "el.addEventListener('click', function () { globalThis.clicks = (globalThis.clicks | 0) + 1; }); })";
  struct Case {
    const char* name;
    // Each step runs, then a sweep and a collection.
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"one element with no tree, swept alone",
       {"(globalThis.lone = document.createElement('button'), " + mark + "(lone), 'ok')",
        "(document.body.appendChild(lone), globalThis.lone = null, 'ok')"}},
      {"one element put in before another node",
       {"(globalThis.lone = document.createElement('button'), " + mark + "(lone), 'ok')",
        "(document.body.insertBefore(lone, document.body.firstChild), globalThis.lone = null, 'ok')"}},
      {"a node moved alone after its old root was collected",
       {"(globalThis.old = document.createElement('div'), globalThis.moved = document.createElement('span'), " +
            mark + "(moved), old.appendChild(moved), 'ok')",
        "(globalThis.old = null, 'ok')",
        "(document.body.appendChild(moved), globalThis.moved = null, 'ok')"}},
      {"a node moved alone as its old root is dropped",
       {"(globalThis.old = document.createElement('div'), globalThis.moved = document.createElement('span'), " +
            mark + "(moved), old.appendChild(moved), 'ok')",
        "(document.body.appendChild(moved), globalThis.moved = null, globalThis.old = null, 'ok')"}},
      {"a node moved with its child out of a held tree",
       {"(globalThis.old = document.createElement('div'), globalThis.moved = document.createElement('section'), "
        "(function () { var c = document.createElement('span'); " + mark + "(c); moved.appendChild(c); })(), "
        "old.appendChild(moved), 'ok')",
        "(document.body.appendChild(moved), globalThis.moved = null, globalThis.old = null, 'ok')"}},
  };
  for (const Case& c : cases) {
    LiveDomPage page(kPage, WithShim::Yes);
    const auto collect = [&] {
      perform_microtask_checkpoint(page.engine.realm());
      collect_all_garbage(page.engine.realm());
      run_foreground_tasks(page.engine.realm());
    };
    for (const std::string& step : c.steps) {
      ASSERT_EQ(page.call(step), "ok") << c.name << ": " << step;
      ASSERT_EQ(page.call(sweep), "ok") << c.name;
      collect();
    }
    ASSERT_EQ(page.call(sweep), "ok") << c.name;
    collect();
    EXPECT_EQ(page.call("(function () { var el = document.getElementById('late'); el.click(); "
                        "return [el.mark, globalThis.clicks, el.isConnected].join(); })()"),
              "mine,1,true")
        << c.name;
  }
}

TEST(MarkupNatives, ReplacingTheFocusedSubtreeClearsTheFocus) {
  LiveDomPage page(kPage);
  {
    page.records.page_state.borrow()->focus.borrow_mut()->focused = page.id("field");
  }
  (void)page.call("__morva_el_setInnerHTML(" + page.arg("p") + ", 'x')");
  EXPECT_TRUE(page.records.page_state.borrow()->focus.borrow()->focused);
  (void)page.call("__morva_el_setTextContent(" + page.arg("q") + ", 'plain')");
  EXPECT_FALSE(page.records.page_state.borrow()->focus.borrow()->focused);
}

TEST(MarkupNatives, TextAndUnknownTargetsAreNotWritten) {
  LiveDomPage page(kPage);
  const std::string text = page.call("__morva_el_firstChildOf(" + page.arg("p") + ")");
  const std::size_t notes = page.notes().size();
  EXPECT_EQ(page.call("__morva_el_setInnerHTML('" + text + "', '<b></b>')"), "undefined");
  EXPECT_EQ(page.call("__morva_el_setInnerHTML('987654', '<b></b>')"), "undefined");
  EXPECT_EQ(page.call("__morva_el_setInnerHTML('x', '<b></b>')"), "undefined");
  EXPECT_EQ(page.notes().size(), notes);
  EXPECT_EQ(page.call("__morva_el_getTextContent('" + text + "')"), "one");
}

TEST(MarkupNatives, ADeepCloneHasTheSourcesMarkupUnderNewIds) {
  LiveDomPage page(kPage);
  const std::string source = page.call("__morva_el_getOuterHTML(" + page.arg("p") + ")");
  const std::string deep = page.call("__morva_el_cloneNode(" + page.arg("p") + ", true)");
  const std::string shallow = page.call("__morva_el_cloneNode(" + page.arg("p") + ", false)");
  EXPECT_EQ(page.call("__morva_el_getOuterHTML('" + deep + "')"), source);
  EXPECT_EQ(page.call("__morva_el_getOuterHTML('" + shallow + "')"), "<div id=\"p\"></div>");
  EXPECT_EQ(page.call("__morva_el_isConnected('" + deep + "')"), "false");
  EXPECT_EQ(page.call("__morva_el_cloneNode('987654', true)"), "null");
  // The cloned style element reads its sheet from its copied text.
  const std::string style = page.call("__morva_el_querySelector('" + deep + "', 'style')");
  EXPECT_EQ(page.document.borrow()->style_sheet_text(static_cast<web::NodeId>(std::stoul(style))), "b { color: blue }");
}

// ---- Attributes and text ----

TEST(AttributeNatives, OnlyChangesToLayoutNamesStartALayoutEpoch) {
  LiveDomPage page(kPage);
  const struct {
    std::string call;
    std::uint64_t epochs;
  } cases[] = {
      {"__morva_el_setAttribute(" + page.arg("main") + ", 'aria-label', 'x')", 0},
      {"__morva_el_setAttribute(" + page.arg("main") + ", 'ARIA-Label', 'x')", 0},
      {"__morva_el_setAttribute(" + page.arg("main") + ", 'data-x', '2')", 0},
      {"__morva_el_setAttribute(" + page.arg("main") + ", 'width', '10')", 1},
      // The value it already has.
      {"__morva_el_setAttribute(" + page.arg("main") + ", 'width', '10')", 0},
      {"__morva_el_removeAttribute(" + page.arg("main") + ", 'width')", 1},
      {"__morva_el_removeAttribute(" + page.arg("main") + ", 'width')", 0},
      {"__morva_el_setClassName(" + page.arg("main") + ", 'y')", 1},
      {"__morva_el_setAttribute(" + page.arg("main") + ", 'Data-DND-Dragging', '')", 1},
  };
  for (const auto& c : cases) {
    const std::uint64_t before = page.layout_epoch();
    EXPECT_EQ(page.call(c.call), "undefined");
    EXPECT_EQ(page.layout_epoch() - before, c.epochs) << c.call;
  }
  EXPECT_EQ(page.call("__morva_el_getAttribute(" + page.arg("main") + ", 'aria-label')"), "x");
  EXPECT_EQ(page.call("__morva_el_getAttribute(" + page.arg("main") + ", 'ARIA-Label')"), "x");
  EXPECT_EQ(page.call("__morva_el_getClassName(" + page.arg("main") + ")"), "y");
}

TEST(AttributeNatives, ReadsAnswerAttributeOrderAndTheirEmptyResults) {
  LiveDomPage page(kPage);
  const struct {
    std::string call, answer;
  } cases[] = {
      {"__morva_el_getAttributeNames(" + page.arg("main") + ")", "id,class,data-x"},
      {"__morva_el_getAttributeNames(" + page.arg("q") + ")", "id"},
      {"__morva_el_getAttribute(" + page.arg("main") + ", 'title')", "null"},
      {"__morva_el_getAttribute(" + page.arg("main") + ", 'data-x')", "1"},
      {"__morva_el_hasAttribute(" + page.arg("main") + ", 'class')", "true"},
      {"__morva_el_hasAttribute(" + page.arg("main") + ", 'CLASS')", "false"},
      {"__morva_el_getClassName(" + page.arg("q") + ")", ""},
      {"__morva_el_getTextContent(" + page.arg("p") + ")", "onetwob { color: blue }"},
      {"__morva_el_getTextContent('987654')", ""},
      {"__morva_el_getAttribute('x', 'id')", "null"},
      {"__morva_el_hasAttribute('x', 'id')", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(page.call(c.call), c.answer) << c.call;
  (void)page.call("__morva_el_setAttribute(" + page.arg("q") + ", 'title', '')");
  EXPECT_EQ(page.call("__morva_el_getAttribute(" + page.arg("q") + ", 'title')"), "");
}

TEST(AttributeNatives, TextWritesReplaceChildrenAndFeedStyleSheets) {
  LiveDomPage page(kPage);
  const std::uint64_t epoch = page.layout_epoch();
  (void)page.call("__morva_el_setTextContent(" + page.arg("p") + ", 'new')");
  EXPECT_EQ(page.call("__morva_el_getTextContent(" + page.arg("p") + ")"), "new");
  EXPECT_EQ(page.layout_epoch(), epoch + 1);
  // The style element that went takes its sheet away (a whole-document change); the text change stays noted.
  EXPECT_NE(page.dirty.borrow()->flags() & 0x80u, 0u);
  const std::vector<web::MutationNote> notes = page.notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].kind.form(), 6u);

  (void)page.call("__morva_el_setTextContent(" + page.arg("s") + ", 'i { color: blue }')");
  EXPECT_EQ(page.document.borrow()->style_sheet_text(page.id("s")), "i { color: blue }");
  EXPECT_EQ(page.records.page_state.borrow()->style_sheet_texts.back(), "i { color: blue }");

  // An element outside the document takes its text, twice over, without a note for the commit.
  const std::size_t noted = page.notes().size();
  const std::string made = page.call("__morva_doc_createElement('p')");
  (void)page.call("__morva_el_setTextContent('" + made + "', 'one')");
  (void)page.call("__morva_el_setTextContent('" + made + "', 'two')");
  EXPECT_EQ(page.call("__morva_el_getTextContent('" + made + "')"), "two");
  EXPECT_EQ(page.notes().size(), noted);
}

TEST(AttributeNatives, WritesWithoutALayerAreDropped) {
  LiveDomPage page(kPage);
  DomBridgeOptions options;
  options.document = page.document;
  DomBridgeRecords records = make_dom_bridge_records(std::move(options));
  ScriptEngine engine = testing::make_engine();
  ASSERT_TRUE(install_dom_bridge(engine.realm(), records));
  const std::string main = std::to_string(page.id("main"));
  EXPECT_EQ(testing::run(engine, "String(__morva_el_setAttribute('" + main + "', 'title', 'x'))"), "undefined");
  EXPECT_EQ(testing::run(engine, "String(__morva_el_setInnerHTML('" + main + "', ''))"), "undefined");
  EXPECT_EQ(testing::run(engine, "__morva_el_getAttribute('" + main + "', 'title')"), "null");
  EXPECT_EQ(testing::run(engine, "__morva_el_getTextContent('" + main + "')"), "t");
}

// ---- Snapshots ----

TEST(SnapshotNative, TagTypeNamespaceAndTheIdLast) {
  LiveDomPage page(kPage);
  const std::string text = page.call("__morva_el_firstChildOf(" + page.arg("main") + ")");
  const struct {
    std::string id, snapshot;
  } cases[] = {
      {page.arg("main"), "p|1|http://www.w3.org/1999/xhtml|main"},
      {"'" + text + "'", "#text|3||"},
      {page.arg("pic"), "svg|1|http://www.w3.org/2000/svg|pic"},
      {page.arg("dot"), "circle|1|http://www.w3.org/2000/svg|dot"},
      {page.arg("inside"), "p|1|http://www.w3.org/1999/xhtml|inside"},
      {page.arg("a|b"), "p|1|http://www.w3.org/1999/xhtml|a|b"},
      // MathML's namespace holds inside math, up to a token element's content.
      {page.arg("formula"), "math|1|http://www.w3.org/1998/Math/MathML|formula"},
      {page.arg("token"), "mi|1|http://www.w3.org/1998/Math/MathML|token"},
      {page.arg("row"), "mrow|1|http://www.w3.org/1998/Math/MathML|row"},
      {page.arg("inb"), "b|1|http://www.w3.org/1999/xhtml|inb"},
      {"'987654'", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(page.call("__morva_el_getSnapshot(" + c.id + ")"), c.snapshot) << c.id;
  EXPECT_EQ(page.call("__morva_el_getSnapshot(" + page.arg("fo") + ")"),
            "foreignobject|1|http://www.w3.org/2000/svg|fo");

  // A node the document does not hold is answered from the registry.
  page.records.page_state.borrow_mut()->registry.insert(
      RegisteredNode{.node_id = "v1", .tag = "button", .html_id = "go"});
  EXPECT_EQ(page.call("__morva_el_getSnapshot('v1')"), "button|1|http://www.w3.org/1999/xhtml|go");
  EXPECT_EQ(page.call("__morva_el_getSnapshot('v2')"), "");
}

TEST(SnapshotNative, ThePreludeKeepsAnIdHoldingBarsWhole) {
  LiveDomPage page(kPage, WithShim::Yes);
  EXPECT_EQ(page.call("document.getElementById('a|b').id"), "a|b");
  EXPECT_EQ(page.call("document.getElementById('dot').namespaceURI"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(page.call("document.getElementById('main').firstChild.nodeType"), "3");
}

}  // namespace
}  // namespace morva::js
