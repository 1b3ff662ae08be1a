// The document natives on a real page engine: the well-known elements found children first, the head made on
// demand, the title written where there is none, node creation, the class query over class lists, the id filter
// on a selector's own id, and the registry answers of a page without a live document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/tests/live_page_fixture.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;
using testing::WithShim;

constexpr std::string_view kPage = R"(<html><head><title>Old</title></head><body id=body>
<div id=a class="a b"><p id=b1 class="b">x</p></div><div id=c class="b a c"></div><div id=d class="a"></div>
<span id=x class="x"></span></body></html>)";

TEST(DocumentNatives, ADirectChildBodyWinsOverANestedOne) {
  LiveDomPage page(kPage);
  const web::NodeId body = page.id("body");
  {
    // html > (div > body), head, body: the nested body comes first in tree order.
    auto doc = page.document.borrow_mut();
    const web::NodeId wrapper = doc->create_element("div");
    const web::NodeId nested = doc->create_element("body");
    doc->link_detached_child(wrapper, nested);
    doc->attach_child_before(doc->root, wrapper, doc->children(doc->root).front());
  }
  EXPECT_EQ(page.call("__morva_doc_getBody()"), std::to_string(body));
  EXPECT_EQ(page.call("__morva_doc_getDocumentElement()"), std::to_string(page.document.borrow()->root));
}

TEST(DocumentNatives, AMissingHeadIsMadeOnceAndATitleGoesToTheRoot) {
  LiveDomPage page("<html><body><p>x</p></body></html>");
  {
    auto doc = page.document.borrow_mut();
    const web::NodeId head = doc->elements_by_tag_name("head").at(0);
    ASSERT_TRUE(web::remove_node(*doc, doc->root, head));
  }
  const web::NodeId next = page.document.borrow()->next_node_id;
  const std::string head = page.call("__morva_doc_getHead()");
  EXPECT_EQ(head, std::to_string(next));
  EXPECT_EQ(page.call("__morva_doc_getHead()"), head);
  EXPECT_EQ(page.document.borrow()->next_node_id, next + 1);
  EXPECT_EQ(page.call("__morva_el_isConnected('" + head + "')"), "false");

  EXPECT_EQ(page.call("__morva_doc_getTitle()"), "");
  EXPECT_EQ(page.call("__morva_doc_setTitle('New')"), "undefined");
  EXPECT_EQ(page.call("__morva_doc_getTitle()"), "New");
  const auto doc = page.document.borrow();
  const web::NodeId title = doc->elements_by_tag_name("title").at(0);
  EXPECT_EQ(doc->parent(title), doc->root);
  EXPECT_EQ(doc->children(doc->root).back(), title);
  ASSERT_EQ(doc->children(title).size(), 1u);
  EXPECT_TRUE(doc->node(doc->children(title)[0])->kind.is_text());
}

TEST(DocumentNatives, AnExistingTitleIsRewrittenInPlace) {
  LiveDomPage page(kPage);
  EXPECT_EQ(page.call("__morva_doc_getTitle()"), "Old");
  (void)page.call("__morva_doc_setTitle('New')");
  EXPECT_EQ(page.call("__morva_doc_getTitle()"), "New");
  EXPECT_EQ(page.document.borrow()->elements_by_tag_name("title").size(), 1u);
}

TEST(DocumentNatives, ClassQueriesMatchEveryNameOfTheClassList) {
  LiveDomPage page(kPage);
  const auto ids = [&](std::initializer_list<const char*> html_ids) {
    std::string out;
    for (const char* html_id : html_ids) out += (out.empty() ? "" : ",") + std::to_string(page.id(html_id));
    return out;
  };
  const struct {
    std::string names, answer;
  } cases[] = {
      {"a b", ids({"a", "c"})}, {"  b\ta ", ids({"a", "c"})}, {"b", ids({"a", "b1", "c"})}, {"c", ids({"c"})},
      // Not a selector: no descendant combinator, no list, no injection.
      {".x,div", ""},          {"x", ids({"x"})},             {"", ""},                     {"  ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page.call("__morva_doc_getElementsByClassName('" + c.names + "')"), c.answer) << c.names;
  }
  EXPECT_EQ(page.call("__morva_doc_getElementsByTagName('SPAN')"), ids({"x"}));
  EXPECT_EQ(page.call("__morva_doc_querySelectorAll('.a.c, span')"), ids({"c", "x"}));
  EXPECT_EQ(page.call("__morva_doc_querySelector('p')"), ids({"b1"}));
  // A selector that does not parse is the page's SyntaxError, from either query.
  EXPECT_EQ(page.call("__morva_doc_querySelector('[')"),
            "threw SyntaxError: Failed to execute 'querySelector': '[' is not a valid selector.");
  EXPECT_EQ(page.call("__morva_doc_querySelectorAll('p:bogus')"),
            "threw SyntaxError: Failed to execute 'querySelectorAll': 'p:bogus' is not a valid selector.");
}

TEST(DocumentNatives, TheIdFilterTestsTheSelectorsOwnIdOnly) {
  LiveDomPage page(kPage);
  page.records.page_state.borrow_mut()->script_visible = {page.id("a")};
  const std::string b1 = std::to_string(page.id("b1"));
  EXPECT_EQ(page.call("__morva_doc_querySelectorAll('#a .b')"), b1);
  EXPECT_EQ(page.call("__morva_doc_querySelector('#a > p')"), b1);
  EXPECT_EQ(page.call("__morva_doc_querySelector('#c')"), "null");
  EXPECT_EQ(page.call("__morva_doc_querySelectorAll('#d, #a')"), "");
  EXPECT_EQ(page.call("__morva_doc_getElementById('a')"), std::to_string(page.id("a")));
  EXPECT_EQ(page.call("__morva_doc_getElementById('c')"), "null");
  // Selectors that do not begin with an id are not filtered.
  EXPECT_EQ(page.call("__morva_doc_querySelector('.c')"), std::to_string(page.id("c")));
  page.records.page_state.borrow_mut()->script_visible.clear();
  EXPECT_EQ(page.call("__morva_doc_getElementById('c')"), std::to_string(page.id("c")));
}

TEST(DocumentNatives, IdQueriesAnswerTheFirstHolderInTreeOrder) {
  LiveDomPage page(kPage);
  const std::string d = std::to_string(page.id("d"));
  const std::string x = std::to_string(page.id("x"));
  const std::string lookups = "[__morva_doc_getElementById('d'), __morva_doc_querySelector('#d'), "
                              "__morva_doc_querySelectorAll('#d')].join(' ')";
  EXPECT_EQ(page.call(lookups), d + " " + d + " " + d);
  // Ids cross as numbers, with no text made per call.
  EXPECT_EQ(page.call("[typeof __morva_doc_getElementById('d'), typeof __morva_doc_querySelector('#d'), "
                      "typeof __morva_el_parentOf('" + d + "')].join()"),
            "number,number,number");
  // The span after div#d takes the same id: it is the latest holder, and the div still comes first.
  (void)page.call("__morva_el_setAttribute('" + x + "', 'id', 'd')");
  EXPECT_EQ(page.call(lookups), d + " " + d + " " + d + "," + x);
  (void)page.call("__morva_el_removeAttribute('" + d + "', 'id')");
  EXPECT_EQ(page.call(lookups), x + " " + x + " " + x);
  // An element outside the tree is not found, and names that are not one plain id take the selector path.
  const std::string loose = page.call("__morva_doc_createElement('p')");
  (void)page.call("__morva_el_setAttribute('" + loose + "', 'id', 'loose')");
  EXPECT_EQ(page.call("[__morva_doc_getElementById('loose'), __morva_doc_querySelector('#loose')].join()"), ",");
  EXPECT_EQ(page.call("[__morva_doc_querySelector('#d.x'), __morva_doc_querySelector('#d, #c'), "
                      "__morva_doc_getElementById('')].join(' ')"),
            x + " " + std::to_string(page.id("c")) + " ");
  // An id may not start with a digit in a selector: that one is not an id query but a SyntaxError.
  EXPECT_EQ(page.call("__morva_doc_querySelector('#1a')").rfind("threw SyntaxError: ", 0), 0u);
}

// The page side keeps the id answers it was given as numbers; every change that can alter one must reach it.
TEST(DocumentNatives, KeptIdAnswersFollowIdWritesTreeChangesAndTheIdFilter) {
  LiveDomPage page(kPage, WithShim::Yes);
  ASSERT_EQ(testing::run(page.engine, "globalThis.who = (el) => el === null ? 'none' : el.getAttribute('class'); 1"),
            "1");
  const auto lookups = [&](const std::string& id) {
    return page.call("who(document.getElementById('" + id + "')) + '|' + who(document.querySelector('#" + id + "'))");
  };
  EXPECT_EQ(page.call("document.getElementById('c') === document.getElementById('c')"), "true");
  EXPECT_EQ(lookups("c"), "b a c|b a c");
  EXPECT_EQ(lookups("n"), "none|none");

  const struct {
    const char* change;
    const char* id;
    const char* answer;
  } steps[] = {
      {"const n = document.createElement('span'); n.id = 'n'; n.setAttribute('class', 'n'); "
       "document.body.appendChild(n)",
       "n", "n|n"},
      {"document.getElementById('c').id = 'z'", "c", "none|none"},
      {"0", "z", "b a c|b a c"},
      {"globalThis.z = document.getElementById('z'); z.parentNode.removeChild(z)", "z", "none|none"},
      {"document.body.appendChild(z)", "z", "b a c|b a c"},
      // Two holders: the first in tree order, however the tree moves.
      {"document.querySelector('.x').id = 'd'", "d", "a|a"},
      {"document.body.insertBefore(document.querySelector('.x'), document.querySelector('.a'))", "d", "x|x"},
      {"document.body.appendChild(document.querySelector('.x'))", "d", "a|a"},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(testing::run(page.engine, "(() => { " + std::string(step.change) + "; return 'done'; })()"), "done")
        << step.change;
    EXPECT_EQ(lookups(step.id), step.answer) << step.change;
  }

  // Writes made natively, outside script, and the id filter of a parser-blocking script.
  const web::NodeId n = page.id("n");
  ASSERT_TRUE(page.document.borrow_mut()->set_attribute(n, "id", "m"));
  EXPECT_EQ(lookups("n"), "none|none");
  EXPECT_EQ(lookups("m"), "n|n");
  page.records.page_state.borrow_mut()->script_visible = {page.id("a")};
  EXPECT_EQ(lookups("m"), "none|none");
  EXPECT_EQ(lookups("a"), "a b|a b");
  page.records.page_state.borrow_mut()->script_visible.clear();
  EXPECT_EQ(lookups("m"), "n|n");

  // Another document put in this one's place, made before the answers were kept: none of them holds after it.
  web::BuiltDocument other = web::build_view_document("<html><body><p id=a class=other></p></body></html>", {});
  EXPECT_EQ(lookups("m"), "n|n");
  EXPECT_EQ(lookups("a"), "a b|a b");
  *page.document.borrow_mut() = std::move(other.document);
  EXPECT_EQ(lookups("m"), "none|none");
  EXPECT_EQ(lookups("a"), "other|other");
  // The direct queries are made once, for the document object: page script cannot make a pair of its own.
  EXPECT_EQ(page.call("__morva_doc_idQueryNatives(document, (id) => id, String, String)"), "null");
}

// getElementById and querySelector('#id') answer natively the one object script sees for the node everywhere else,
// follow every road that changes an id, convert their argument as script does, and hand every call they do not
// take (another receiver, an argument that is not a string, a selector that is not one id alone) to the script
// functions.
TEST(DocumentNatives, DirectIdQueriesKeepTheObjectsScriptSeesAndHandOnWhatTheyDoNotTake) {
  LiveDomPage page(kPage, WithShim::Yes);
  ASSERT_EQ(testing::run(page.engine, "globalThis.who = (el) => el === null ? 'none' : el.getAttribute('class'); "
                                      "globalThis.both = (id) => who(document.getElementById(id)) + '|' + "
                                      "who(document.querySelector('#' + id)); 1"),
            "1");
  const struct {
    const char* script;
    const char* answer;
  } cases[] = {
      // Asked first here, before any other road made the object.
      {"document.getElementById('x') === document.body.lastElementChild", "true"},
      {"document.querySelector('#d') === document.getElementsByClassName('a')[2]", "true"},
      {"(document.getElementById('c').mark = 7, document.querySelector('#c').mark)", "7"},
      {"document.getElementById('b1') === document.getElementById('a').firstElementChild", "true"},
      // The roads that change ids.
      {"(document.getElementById('c').setAttribute('id', 'c2'), both('c') + ' ' + both('c2'))",
       "none|none b a c|b a c"},
      {"(document.getElementById('c2').removeAttribute('id'), both('c2'))", "none|none"},
      {"(document.getElementsByClassName('c')[0].id = 'c', both('c'))", "b a c|b a c"},
      {"(document.getElementById('a').innerHTML = '<i id=inner class=in></i>', both('inner') + ' ' + both('b1'))",
       "in|in none|none"},
      {"(document.getElementById('a').innerHTML = '', both('inner'))", "none|none"},
      {"(document.getElementById('a').outerHTML = '<b id=a class=outer></b>', both('a'))", "outer|outer"},
      // Two holders, the first in tree order; the second once the first is gone.
      {"(document.getElementById('x').id = 'd', both('d'))", "a|a"},
      {"(document.getElementById('d').remove(), both('d'))", "x|x"},
      // Not in the document: not found until it is.
      {"(globalThis.loose = document.createElement('p'), loose.id = 'loose', loose.className = 'p', both('loose'))",
       "none|none"},
      {"(document.getElementById('a').appendChild(loose), both('loose'))", "p|p"},
      {"(loose.remove(), both('loose') + ' ' + (loose.parentNode === null))", "none|none true"},
      // Texts beyond ASCII, as the index holds them.
      {"(document.getElementById('c').id = '\u00e9t\u00e9', both('\u00e9t\u00e9'))", "b a c|b a c"},
      {"(document.getElementById('\u00e9t\u00e9').id = '\u65e5', both('\u65e5'))", "b a c|b a c"},
      // The argument converted as String() converts it, its side effects and exceptions included (the span of
      // class x holds the id now).
      {"(globalThis.asked = 0, who(document.getElementById({ toString() { asked++; return 'd'; } })) + asked)", "x1"},
      {"who(document.querySelector({ toString() { return '#d'; } }))", "x"},
      {"(document.getElementById('d').id = 'null', who(document.getElementById(null)))", "x"},
      {"(document.getElementById('null').id = 'undefined', who(document.getElementById()))", "x"},
      {"document.getElementById({ toString() { throw new RangeError('no id'); } })", "threw no id"},
      {"(document.getElementById('undefined').id = '7', who(document.getElementById(7)))", "x"},
      // Another receiver still asks the page's document, as the script method did.
      {"who(document.getElementById.call(window, '7')) + who((0, document.querySelector)('#c'))", "xnone"},
      // Selectors that are not one id alone take the selector path, errors and all.
      {"who(document.querySelector('#body > .c')) + ' ' + who(document.querySelector('.outer'))", "b a c outer"},
      {"who(document.querySelector('#\\\\37'))", "x"},
      {"document.querySelector('#7')", "threw Failed to execute 'querySelector': '#7' is not a valid selector."},
      {"document.querySelector('#')", "threw Failed to execute 'querySelector': '#' is not a valid selector."},
  };
  for (const auto& c : cases) EXPECT_EQ(page.call(c.script), c.answer) << c.script;
  EXPECT_EQ(page.call("(() => { try { document.querySelector('#7'); } catch (e) { return e.name; } })()"),
            "SyntaxError");
}

TEST(DocumentNatives, CreationMakesDetachedNodes) {
  LiveDomPage page(kPage);
  const std::string div = page.call("__morva_doc_createElement('DIV')");
  const std::string odd = page.call("__morva_doc_createElement('X-\u00c9L')");
  const std::string text = page.call("__morva_doc_createTextNode('hi')");
  const std::string comment = page.call("__morva_doc_createComment('c')");
  const std::string fragment = page.call("__morva_doc_createDocumentFragment()");
  EXPECT_EQ(page.call("__morva_el_getSnapshot('" + div + "')"), "div|1|http://www.w3.org/1999/xhtml|");
  EXPECT_EQ(page.call("__morva_el_getSnapshot('" + odd + "').split('|')[0]"), "x-\u00c9l");
  EXPECT_EQ(page.call("__morva_el_getSnapshot('" + text + "')"), "#text|3||");
  EXPECT_EQ(page.call("__morva_el_getSnapshot('" + comment + "')"), "#comment|8||");
  EXPECT_EQ(page.call("__morva_el_getSnapshot('" + fragment + "')"), "#document-fragment|11||");
  EXPECT_EQ(page.call("__morva_el_getTextContent('" + text + "')"), "hi");
  for (const std::string& id : {div, text, comment, fragment}) {
    EXPECT_EQ(page.call("__morva_el_isConnected('" + id + "')"), "false") << id;
  }
  EXPECT_TRUE(page.notes().empty());
}

TEST(DocumentNatives, TheActiveElementForgetsAFocusThatLeftTheTree) {
  LiveDomPage page(kPage);
  {
    page.records.page_state.borrow()->focus.borrow_mut()->focused = page.id("b1");
  }
  EXPECT_EQ(page.call("__morva_doc_getActiveElement()"), std::to_string(page.id("b1")));
  {
    auto doc = page.document.borrow_mut();
    doc->detach_child(doc->id_index.at("a"));
  }
  EXPECT_EQ(page.call("__morva_doc_getActiveElement()"), std::to_string(page.id("body")));
  EXPECT_FALSE(page.records.page_state.borrow()->focus.borrow()->focused);
}

TEST(DocumentNatives, WithoutALiveDocumentTheRegistryAnswers) {
  NodeRegistry registry;
  registry.insert(RegisteredNode{.node_id = "n1", .tag = "div"});
  registry.insert(RegisteredNode{.node_id = "n2", .tag = "title", .attributes = {{"text_content", "Shown"}}});
  DomBridgeOptions options;
  options.registry = std::move(registry);
  DomBridgeRecords records = make_dom_bridge_records(std::move(options));
  ScriptEngine engine = testing::make_engine();
  ASSERT_TRUE(install_dom_bridge(engine.realm(), records));
  const auto js = [&](std::string_view source) { return testing::run(engine, "String(" + std::string(source) + ")"); };
  EXPECT_EQ(js("__morva_doc_getBody()"), "n1");
  EXPECT_EQ(js("__morva_doc_getActiveElement()"), "n1");
  EXPECT_EQ(js("__morva_doc_getHead()"), "");
  EXPECT_EQ(js("__morva_doc_getDocumentElement()"), "null");
  EXPECT_EQ(js("__morva_doc_getTitle()"), "Shown");
  EXPECT_EQ(js("__morva_doc_querySelector('div')"), "null");
  EXPECT_EQ(js("__morva_doc_getElementsByClassName('a')"), "");
  // No mutation layer: nothing is created.
  EXPECT_EQ(js("__morva_doc_createElement('div')"), "");
  EXPECT_EQ(js("__morva_doc_setTitle('x')"), "undefined");
}

}  // namespace
}  // namespace morva::js
