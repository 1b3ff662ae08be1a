// The DOM shim's nodes over a real page engine: element and attribute names with their namespaces, clones and
// adoption, scripts that script inserts, live lists that keep what they read, the trust and path of events
// a script dispatches, the document's own tree (its doctype and root element) and the control state that input
// attributes write.
#include <gtest/gtest.h>

#include <string>

#include "morva-js/engine/v8/realm.h"
#include "morva-js/tests/live_page_fixture.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;
using testing::WithShim;

constexpr std::string_view kPage = R"(<html><body><div id=box><i class=c>a</i><b>b</b></div>
<script id=empty></script><script id=full>globalThis.ran = (globalThis.ran || 0) + 1;</script></body></html>)";

// The name parts of an element made by createElementNS, "|"-joined.
constexpr const char* kNames =
    "(function (ns, name) { var el = document.createElementNS(ns, name); return [el.namespaceURI, el.prefix,"
    " el.localName, el.tagName, el.nodeName === el.tagName, Object.getPrototypeOf(el).constructor.name].join('|');"
    " })";

TEST(ElementNames, CreateElementNSKeepsTheNamespacePrefixAndLocalName) {
  LiveDomPage page(kPage, WithShim::Yes);
  const struct {
    const char* args;
    const char* names;
  } cases[] = {
      // HTML elements of an HTML document upper-case their whole qualified name; the local name keeps its case.
      {"'http://www.w3.org/1999/xhtml', 'I'", "http://www.w3.org/1999/xhtml||I|I|true|HTMLElement"},
      {"'http://www.w3.org/1999/xhtml', 'x:div'", "http://www.w3.org/1999/xhtml|x|div|X:DIV|true|HTMLDivElement"},
      // Other namespaces keep the name as given.
      {"'http://www.w3.org/2000/svg', 's:SVG'", "http://www.w3.org/2000/svg|s|SVG|s:SVG|true|SVGElement"},
      {"'urn:x', 'p:Item'", "urn:x|p|Item|p:Item|true|Element"},
      {"null, 'abc'", "||abc|abc|true|Element"},
      {"'', 'abc'", "||abc|abc|true|Element"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page.call(std::string(kNames) + "(" + c.args + ")"), c.names) << c.args;
  }
  // The markup's elements: an svg child keeps its namespace, a text node is no element.
  EXPECT_EQ(page.call("(function () { var t = document.createTextNode('x'); return [t.nodeName, t.tagName,"
                      " t.namespaceURI, document.getElementById('box').localName].join('|'); })()"),
            "#text|||div");
}

TEST(ElementNames, QualifiedNamesThatDoNotFitAreRefused) {
  LiveDomPage page(kPage, WithShim::Yes);
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {"null, ''", "InvalidCharacterError"},
      {"null, '1a'", "InvalidCharacterError"},
      {"'urn:x', 'a b'", "InvalidCharacterError"},
      {"null, 'p:a'", "NamespaceError"},
      {"'urn:x', 'xml:a'", "NamespaceError"},
      {"'urn:x', 'xmlns'", "NamespaceError"},
      {"'http://www.w3.org/2000/xmlns/', 'a'", "NamespaceError"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page.call(std::string("(function () { try { document.createElementNS(") + c.args +
                        "); return 'made'; } catch (e) { return e.name; } })()"),
              c.error)
        << c.args;
  }
  EXPECT_EQ(page.call("document.createElementNS('http://www.w3.org/XML/1998/namespace', 'xml:a').prefix"), "xml");
}

TEST(ElementNames, ClonesAndAdoptedNodesKeepTheirNames) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.item = document.createElementNS('urn:x', 'p:Item'),"
            " item.appendChild(document.createElementNS('http://www.w3.org/2000/svg', 'g')),"
            " item.setAttributeNS('urn:y', 'q:at', 'v'), globalThis.copy = item.cloneNode(true))");
  EXPECT_EQ(page.call("[copy.namespaceURI, copy.tagName, copy.firstChild.namespaceURI, copy.firstChild.tagName,"
                      " copy.getAttributeNS('urn:y', 'at'), copy.isEqualNode(item)].join('|')"),
            "urn:x|p:Item|http://www.w3.org/2000/svg|g|v|true");
  // An HTML element's tag name follows whether its node document is an HTML document.
  page.call("(globalThis.xml = document.implementation.createDocument(null, null, null),"
            " globalThis.div = document.createElement('div'), div.appendChild(document.createElement('span')),"
            " xml.adoptNode(div))");
  EXPECT_EQ(page.call("div.tagName + '|' + div.firstChild.tagName + '|' + (div.firstChild.ownerDocument === xml)"),
            "div|span|true");
  EXPECT_EQ(page.call("document.importNode(div, true).tagName + '|' + document.adoptNode(div).firstChild.tagName"),
            "DIV|SPAN");
}

// createElement outside HTML documents: the name keeps its case, and only an XHTML document makes HTML elements.
TEST(ElementNames, CreateElementInOtherDocumentsKeepsTheNameAndTheDocumentsNamespace) {
  LiveDomPage page(kPage, WithShim::Yes);
  const struct {
    const char* document;
    const char* names;
  } cases[] = {
      {"document", "http://www.w3.org/1999/xhtml|mixed|MIXED"},
      {"document.implementation.createHTMLDocument('t')", "http://www.w3.org/1999/xhtml|mixed|MIXED"},
      {"document.implementation.createDocument(null, null, null)", "|MiXed|MiXed"},
      {"new Document()", "|MiXed|MiXed"},
      {"document.implementation.createDocument('http://www.w3.org/1999/xhtml', 'html', null)",
       "http://www.w3.org/1999/xhtml|MiXed|MiXed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page.call(std::string("(function (d) { var el = d.createElement('MiXed');"
                                    " return [el.namespaceURI, el.localName, el.tagName].join('|'); })(") +
                        c.document + ")"),
              c.names)
        << c.document;
  }
}

// An element or text made by script is the one object that tree reads give back, with its interface and names,
// whatever the case of the name asked for.
TEST(ElementNames, CreatedNodesAreTheObjectsTreeReadsFind) {
  LiveDomPage page(kPage, WithShim::Yes);
  const struct {
    const char* make;
    const char* names;
  } cases[] = {
      {"document.createElement('TD')", "1|td|TD|http://www.w3.org/1999/xhtml|HTMLTableCellElement"},
      {"document.createElement('h2')", "1|h2|H2|http://www.w3.org/1999/xhtml|HTMLHeadingElement"},
      {"document.createElement('x-card')", "1|x-card|X-CARD|http://www.w3.org/1999/xhtml|HTMLElement"},
      {"document.createElement('svg')", "1|svg|svg|http://www.w3.org/2000/svg|SVGElement"},
      {"document.createTextNode('t')", "3||#text||Text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page.call(std::string("(function (made) { var box = document.getElementById('box');"
                                    " box.appendChild(made); var found = box.lastChild; box.removeChild(made);"
                                    " return [found === made, made.parentNode === null, made.nodeType,"
                                    " made.localName || '', made.nodeName, made.namespaceURI || '',"
                                    " Object.getPrototypeOf(made).constructor.name].join('|'); })(") +
                        c.make + ")"),
              std::string("true|true|") + c.names)
        << c.make;
  }
}

// The markup's nodes as script first meets them: an id may hold the separator of the node's description.
TEST(ElementNames, MarkupNodesKeepTheirNamesAndIds) {
  LiveDomPage page(R"(<html><body><p id="a|b|c">t<!--n--></p><svg id=s><g id="g|"></g></svg></body></html>)",
                   WithShim::Yes);
  EXPECT_EQ(page.call("(function () { var p = document.body.firstChild; var g = document.getElementById('s').firstChild;"
                      " return [p.id, p.tagName, p.namespaceURI, p.firstChild.nodeType, p.lastChild.nodeType,"
                      " g.id, g.tagName, g.namespaceURI].join(' '); })()"),
            "a|b|c P http://www.w3.org/1999/xhtml 3 8 g| g http://www.w3.org/2000/svg");
}

// Insertion takes a node out of its old parent, into a fragment or an element, and refuses a node into its own
// subtree.
TEST(DocumentTree, InsertionMovesNodesAndRefusesCycles) {
  LiveDomPage page(kPage, WithShim::Yes);
  EXPECT_EQ(page.call("(function () { var box = document.getElementById('box'); var i = box.firstChild;"
                      " var f = document.createDocumentFragment(); f.appendChild(i);"
                      " var t = document.createTextNode('x'); var p = document.createElement('p'); p.appendChild(t);"
                      " box.appendChild(t); var inner = box.appendChild(document.createElement('span'));"
                      " var refused = ''; try { inner.appendChild(box); } catch (e) { refused = e.name; }"
                      " return [i.parentNode === f, f.firstChild === i, box.firstChild.localName, p.firstChild,"
                      " t.parentNode === box, refused, box.parentNode.localName].join('|'); })()"),
            "true|true|b||true|HierarchyRequestError|body");
}

// An option's text leaves out the text of HTML and SVG scripts only; a script-named element of another namespace
// is content like any other.
TEST(ElementNames, OptionTextSkipsOnlyHtmlAndSvgScripts) {
  LiveDomPage page(kPage, WithShim::Yes);
  const struct {
    const char* ns;
    const char* text;
  } cases[] = {
      {"'http://www.w3.org/1999/xhtml'", "before after"},
      {"'http://www.w3.org/2000/svg'", "before after"},
      {"'http://www.w3.org/1998/Math/MathML'", "before inner after"},
      {"null", "before inner after"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page.call(std::string("(function (ns) { var o = document.createElement('option');"
                                    " o.appendChild(document.createTextNode(' before '));"
                                    " o.appendChild(document.createElementNS(ns, 'script')).textContent = ' inner ';"
                                    " o.appendChild(document.createTextNode(' after ')); return o.text; })(") +
                        c.ns + ")"),
              c.text)
        << c.ns;
  }
}

// document.head is the document element's first head child in the HTML namespace, prefixed or not.
TEST(DocumentTree, TheHeadIsTheRootsFirstHtmlHeadChild) {
  LiveDomPage page(kPage, WithShim::Yes);
  EXPECT_EQ(page.call("(function () { var root = document.documentElement, parsed = document.head, seen = [];"
                      " var foreign = document.createElementNS('http://www.example.org/', 'x:head');"
                      " root.insertBefore(foreign, parsed); seen.push(document.head === parsed);"
                      " var prefixed = document.createElementNS('http://www.w3.org/1999/xhtml', 'x:head');"
                      " root.insertBefore(prefixed, parsed); seen.push(document.head === prefixed);"
                      " prefixed.remove(); seen.push(document.head === parsed, parsed.localName); return seen.join(); })()"),
            "true,true,true,head");
}

// A document made by script takes a new body as the page does: in the old one's place, refused when it is no
// body or when there is no document element to hold it.
TEST(DocumentTree, ScriptDocumentsSetTheirBodyAsThePageDoes) {
  LiveDomPage page(kPage, WithShim::Yes);
  EXPECT_EQ(page.call("(function () { var doc = document.implementation.createHTMLDocument(''), seen = [];"
                      " var refused = function (v) { try { doc.body = v; return 'set'; } catch (e) { return e.name; } };"
                      " var old = doc.body, next = doc.createElement('body'); doc.body = next;"
                      " seen.push(doc.body === next, old.parentNode, doc.documentElement.children.length);"
                      " seen.push(refused(doc.createElement('div')), refused('text'));"
                      " doc.removeChild(doc.documentElement); seen.push(refused(doc.createElement('body')));"
                      " return seen.join(); })()"),
            "true,,2,HierarchyRequestError,TypeError,HierarchyRequestError");
}

// Under an SVG svg root the title is the root's first SVG title child, and setting a title puts one first; under
// any other root an SVG title is not the document's title.
TEST(DocumentTree, AnSvgRootsTitleIsItsFirstSvgTitleChild) {
  LiveDomPage page(kPage, WithShim::Yes);
  const struct {
    const char* script;
    const char* answer;
  } cases[] = {
      {"var doc = svgDoc('svg'); doc.documentElement.appendChild(doc.createElementNS(SVG, 'x'));"
       " doc.title = 'set'; var first = doc.documentElement.firstChild;"
       " return [first.namespaceURI === SVG, first.localName, doc.title].join();",
       "true,title,set"},
      {"var doc = svgDoc('svg'); var deep = doc.createElementNS(SVG, 'title'); deep.textContent = 'deep';"
       " doc.documentElement.appendChild(doc.createElementNS(SVG, 'g')).appendChild(deep);"
       " var html = doc.documentElement.appendChild(doc.createElementNS(HTML, 'title')); html.textContent = 'html';"
       " return JSON.stringify(doc.title);",
       "\"\""},
      {"var doc = svgDoc('svg'); var t = doc.documentElement.appendChild(doc.createElementNS(SVG, 'title'));"
       " t.textContent = ' a  b '; var read = doc.title; doc.title = ''; return [read, t.childNodes.length].join();",
       "a b,0"},
      {"var doc = svgDoc('SVG'); doc.title = 'x'; doc.documentElement.appendChild(doc.createElementNS(SVG, 'title'))"
       ".textContent = 'svg'; var before = doc.title; doc.documentElement.appendChild(doc.createElementNS(HTML, 'title'))"
       ".textContent = 'html'; return [JSON.stringify(before), doc.title].join();",
       "\"\",html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page.call(std::string("(function () { var SVG = 'http://www.w3.org/2000/svg';"
                                    " var HTML = 'http://www.w3.org/1999/xhtml';"
                                    " var svgDoc = function (name) {"
                                    " return document.implementation.createDocument(SVG, name, null); }; ") +
                        c.script + " })()"),
              c.answer)
        << c.script;
  }
}

// A document's implementation is its own, the same object on every read, and the doctypes it makes belong to
// that document.
TEST(DocumentTree, EachDocumentsImplementationMakesItsOwnDoctypes) {
  LiveDomPage page(kPage, WithShim::Yes);
  EXPECT_EQ(page.call("(function () { var html = document.implementation.createHTMLDocument('t');"
                      " var xml = document.implementation.createDocument(null, 'r', null);"
                      " var owner = function (d) { return d.implementation.createDocumentType('x', '', '').ownerDocument; };"
                      " return [html.implementation === html.implementation, html.implementation === document.implementation,"
                      " owner(html) === html, owner(xml) === xml, owner(document) === document,"
                      " html.implementation instanceof DOMImplementation].join(); })()"),
            "true,false,true,true,true,true");
}

// A document made by script keeps a comment or processing instruction put before its doctype in that place:
// the child list, the siblings and the insertion checks all see it there, and it can be taken out again.
TEST(DocumentTree, ScriptDocumentsHoldNodesPutBeforeTheirDoctype) {
  LiveDomPage page(kPage, WithShim::Yes);
  EXPECT_EQ(page.call("(function () { var doc = document.implementation.createHTMLDocument('t'), seen = [];"
                      " var names = function () { return Array.from(doc.childNodes, function (n) { return n.nodeName; }).join(' '); };"
                      " var c = doc.insertBefore(doc.createComment('c'), doc.firstChild);"
                      " var pi = doc.insertBefore(doc.createProcessingInstruction('x', 'y'), doc.doctype);"
                      " seen.push(names(), c.parentNode === doc, c.nextSibling === pi, doc.doctype.previousSibling === pi);"
                      " doc.removeChild(doc.documentElement);"
                      " try { doc.insertBefore(doc.createElement('a'), c); seen.push('inserted'); } catch (e) { seen.push(e.name); }"
                      " doc.removeChild(c); seen.push(names(), c.parentNode, doc.firstChild === pi); return seen.join('|'); })()"),
            "#comment x html HTML|true|true|true|HierarchyRequestError|x html||true");
}

// The document is the parent node of its document element, never its parent element; its doctype is the
// markup's own.
TEST(DocumentTree, TheRootElementsParentIsTheDocumentAndTheDoctypeIsTheMarkups) {
  LiveDomPage page("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
                   "<html><body><div id=box></div></body></html>",
                   WithShim::Yes);
  EXPECT_EQ(page.call("[document.documentElement.parentNode === document, document.documentElement.parentElement,"
                      " document.body.parentElement === document.documentElement,"
                      " document.getElementById('box').getRootNode() === document,"
                      " document.documentElement.closest('*') === document.documentElement].join()"),
            "true,,true,true,true");
  // closest() keeps the element it was called on as :scope while it climbs.
  EXPECT_EQ(page.call("(b => [b.closest(':scope').id, b.closest('body > :scope').id, String(b.closest('html > :scope')),"
                      " b.closest('html > body').localName].join())(document.getElementById('box'))"),
            "box,box,null,body");
  EXPECT_EQ(page.call("(d => [d.name, d.publicId, d.systemId, d.parentNode === document,"
                      " document.firstChild === d, d.nextSibling === document.documentElement,"
                      " document.documentElement.previousSibling === d].join('|'))(document.doctype)"),
            "html|-//W3C//DTD HTML 4.01//EN|http://www.w3.org/TR/html4/strict.dtd|true|true|true|true");
  // A path from a node to the window holds the document once.
  EXPECT_EQ(page.call("(function () { var seen = []; var box = document.getElementById('box');"
                      " [window, document, document.documentElement].forEach(function (t) {"
                      "  t.addEventListener('ping', function () {"
                      "   seen.push(t === window ? 'w' : t === document ? 'd' : t.nodeName); }); });"
                      " box.dispatchEvent(new Event('ping', {bubbles: true})); return seen.join(); })()"),
            "HTML,d,w");

  LiveDomPage bare("<html><body></body></html>", WithShim::Yes);
  EXPECT_EQ(bare.call("String(document.doctype) + ' ' + document.childNodes.length"), "null 1");
}

// An input's value attribute is its default value, which the value follows until a script edits it; a script's
// checkedness write reaches the control state (not the checked attribute), a radio button's unchecking the rest of
// its group.
TEST(ControlAttributes, TheValueFollowsItsDefaultUntilEditedAndCheckednessReachesTheState) {
  LiveDomPage page("<body><input id=t><input id=a type=radio name=g checked><input id=b type=radio name=g></body>",
                   WithShim::Yes);
  EXPECT_EQ(page.call("(i => { var out = [i.value, i.defaultValue]; i.defaultValue = 'abc';"
                      " out.push(i.value, i.getAttribute('value')); i.value = 'def'; i.defaultValue = 'x';"
                      " out.push(i.value, i.defaultValue, i.getAttribute('value')); return out.join('|'); })"
                      "(document.getElementById('t'))"),
            "||abc|abc|def|x|x");
  page.call("document.getElementById('b').checked = true");
  {
    const auto forms = page.forms.borrow();
    EXPECT_TRUE(forms->is_checked(page.id("b")));
    EXPECT_FALSE(forms->is_checked(page.id("a")));
  }
  EXPECT_EQ(page.call("[document.getElementById('a').checked, document.getElementById('b').checked].join()"),
            "false,true");
  // The attributes stay the defaults; a dirty checkedness no longer follows them.
  EXPECT_EQ(page.call("[document.getElementById('a').hasAttribute('checked'), "
                      "document.getElementById('b').hasAttribute('checked')].join()"),
            "true,false");
  page.call("document.getElementById('b').setAttribute('checked', ''); "
            "document.getElementById('b').removeAttribute('checked')");
  EXPECT_TRUE(page.forms.borrow()->is_checked(page.id("b")));
}

TEST(AttributeNames, NamespacedAttributesAreFoundByNamespaceAndLocalName) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.el = document.createElement('p'), el.setAttribute('plain', '1'),"
            " el.setAttributeNS('urn:x', 'p:a', '2'))");
  EXPECT_EQ(page.call("[el.getAttributeNS('urn:x', 'a'), el.getAttributeNS(null, 'a'), el.getAttributeNS(null, "
                      "'plain'), el.hasAttributeNS('urn:x', 'a'), el.hasAttributeNS('urn:y', 'a')].join('|')"),
            "2||1|true|false");
  // A second write in the same namespace keeps the attribute's qualified name.
  page.call("(el.setAttributeNS('urn:x', 'other:a', '3'))");
  EXPECT_EQ(page.call("(function () { var a = el.attributes[1]; return [el.attributes.length, a.name, a.prefix,"
                      " a.localName, a.namespaceURI, a.value, a === el.attributes[1], el.attributes[2],"
                      " el.attributes['p:a'] === a].join('|'); })()"),
            "2|p:a|p|a|urn:x|3|true||true");
  // Equality takes an attribute's namespace and local name, not its prefix.
  page.call("(globalThis.same = document.createElement('p'), same.setAttributeNS('urn:x', 'z:a', '3'),"
            " same.setAttribute('plain', '1'), globalThis.other = document.createElement('p'),"
            " other.setAttributeNS('urn:w', 'p:a', '3'), other.setAttribute('plain', '1'))");
  EXPECT_EQ(page.call("el.isEqualNode(same) + '|' + el.isEqualNode(other)"), "true|false");
  page.call("(el.removeAttributeNS('urn:x', 'a'))");
  EXPECT_EQ(page.call("el.getAttributeNames().join()"), "plain");
}

TEST(InsertedScripts, RunWhenConnectedAfterTheWholeInsertion) {
  LiveDomPage page(kPage, WithShim::Yes);
  // The first script fills the third, which runs then, before the first goes on.
  page.call("(globalThis.order = [], globalThis.s = [1, 2, 3].map(function () {"
            " return document.createElement('script'); }),"
            " s[0].textContent = 's[2].appendChild(new Text(\"order.push(3)\")); order.push(1);',"
            " s[1].textContent = 'order.push(2)', globalThis.frag = document.createDocumentFragment(),"
            " s.forEach(function (x) { frag.appendChild(x); }))");
  EXPECT_EQ(page.call("order.join()"), "");
  page.call("(document.body.appendChild(frag))");
  EXPECT_EQ(page.call("order.join()"), "3,1,2");
  // A script runs once; one outside the document waits.
  page.call("(s[1].textContent = 'order.push(4)', globalThis.loose = document.createElement('script'),"
            " loose.text = 'order.push(5)', document.createElement('div').appendChild(loose))");
  EXPECT_EQ(page.call("order.join()"), "3,1,2");
  // The markup's scripts ran as the page loaded: moving one runs nothing, an empty one runs its first content.
  page.call("(document.body.appendChild(document.getElementById('full')),"
            " document.getElementById('empty').appendChild(new Text('order.push(6)')))");
  EXPECT_EQ(page.call("order.join() + '|' + globalThis.ran"), "3,1,2,6|undefined");
}

TEST(LiveLists, KeptItemsFollowEveryKindOfChange) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.frag = document.createDocumentFragment(), globalThis.kids = frag.childNodes,"
            " globalThis.marked = document.getElementsByClassName('c'), globalThis.box = document.getElementById('box'))");
  // Each change shows at the next read in the same task: a script-side fragment changes without a native, and
  // a native may be called directly.
  EXPECT_EQ(page.call("[kids.length, frag.appendChild(document.createElement('u')) && kids.length].join()"), "0,1");
  EXPECT_EQ(page.call("[marked.length, __morva_el_setAttribute(box.__node_id, 'class', 'c'), marked.length,"
                      " marked[0] === box].join()"),
            "1,,2,true");
  // The page's engine, between tasks.
  EXPECT_TRUE(page.layer.borrow_mut()->set_attribute(page.id("box"), "class", "d"));
  perform_microtask_checkpoint(page.engine.realm());
  EXPECT_EQ(page.call("marked.length"), "1");
}

TEST(ScriptDispatch, EventsAreUntrustedAndADetachedNodeHasNoDocumentOnItsPath) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.seen = [], document.addEventListener('ping', function (e) {"
            " seen.push('doc:' + e.isTrusted); }, true), globalThis.ev = new Event('ping'), ev.isTrusted = true)");
  // isTrusted is an own getter pages cannot set or redefine; only the engine marks its own events.
  EXPECT_EQ(page.call("ev.isTrusted"), "false");
  EXPECT_EQ(page.call("(() => { 'use strict'; try { ev.isTrusted = true; return 'set'; } catch (e) { return e.name; }"
                      " })()"),
            "TypeError");
  EXPECT_EQ(page.call("(() => { try { Object.defineProperty(ev, 'isTrusted', {value: true}); return 'redefined'; }"
                      " catch (e) { return e.name + ':' + ev.isTrusted; } })()"),
            "TypeError:false");
  EXPECT_EQ(page.call("(() => { const a = Object.getOwnPropertyDescriptor(ev, 'isTrusted'),"
                      " b = Object.getOwnPropertyDescriptor(new Event('x'), 'isTrusted');"
                      " return [typeof a.get, a.set, a.get === b.get, a.configurable].join(); })()"),
            "function,,true,false");
  page.call("__morva_mark_trusted(ev, true)");
  EXPECT_EQ(page.call("ev.isTrusted"), "true");
  page.call("(document.createElement('span').dispatchEvent(ev))");
  EXPECT_EQ(page.call("seen.join() + '|' + ev.isTrusted"), "|false");
  page.call("(document.getElementById('box').dispatchEvent(ev))");
  EXPECT_EQ(page.call("seen.join()"), "doc:false");
}

// Dispatches at one node follow every move of it or its ancestors: the path of each is the tree's when it starts.
TEST(ScriptDispatch, RepeatedDispatchesAtANodeTakeThePathOfTheTreeAsItIsThen) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(function () { globalThis.seen = []; globalThis.target = document.querySelector('#box i');"
            " globalThis.other = document.body.appendChild(document.createElement('section'));"
            " const note = function (e) { const t = e.currentTarget;"
            " seen.push(t === window ? 'win' : t === document ? 'doc' : t.localName); };"
            " [window, document, document.body, other, document.getElementById('box'), target].forEach("
            " function (n) { n.addEventListener('ping', note); });"
            " globalThis.ping = function () { seen = []; target.dispatchEvent(new Event('ping', {bubbles: true}));"
            " return seen.join(); }; })()");
  const auto path_after = [&page](const char* change) {
    page.call(change);
    return page.call("ping()");
  };
  const std::pair<const char*, const char*> cases[] = {
      {"0", "i,div,body,doc,win"},
      {"0", "i,div,body,doc,win"},
      {"other.appendChild(document.getElementById('box'))", "i,div,section,body,doc,win"},
      {"other.remove()", "i,div,section"},
      {"document.body.appendChild(other)", "i,div,section,body,doc,win"},
      {"document.body.appendChild(target)", "i,body,doc,win"},
  };
  for (const auto& [change, path] : cases) EXPECT_EQ(path_after(change), path) << change;
  // A listener that moves the target keeps this dispatch on the path it started with; the next takes the new one.
  page.call("other.addEventListener('ping', function () { other.appendChild(target); }, {once: true})");
  page.call("other.appendChild(document.getElementById('box')); document.getElementById('box').appendChild(target)");
  EXPECT_EQ(page.call("ping()"), "i,div,section,body,doc,win");
  EXPECT_EQ(page.call("ping()"), "i,section,body,doc,win");
}

}  // namespace
}  // namespace morva::js
