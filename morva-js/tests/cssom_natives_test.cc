// The CSSOM natives on a real page engine over a live document's style elements and constructed sheets: rule
// reads by path, the edits and their failure texts, what a write-back keeps of the at-rules scripts do not see,
// the disabled flag, constructed sheets and the adopted list.
#include <gtest/gtest.h>

#include <string>

#include "morva-js/tests/live_page_fixture.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;

// Exercises stylesheet access at two levels: the `__morva_cssom_*` functions, which take node ids
// and rule paths as text, and the sheet objects that `__morva_dom.getStyleSheetForNode` hands to
// script. Calls run as script source, and their results are compared as text, with an exception
// showing up as "threw " plus its message. Every test builds its own page or engine, so no edit
// leaks between tests. Inside a test the calls share one sheet and their order matters, because an
// insertion or deletion shifts the indexes and paths used after it.
constexpr std::string_view kPage = R"(<html><head><style id=s>a{color:red} @media (min-width:1px){b{x:y}}</style>
<style id=kept>@font-face{font-family:F;src:url(data:font/woff2;base64,AAA=)}
@keyframes spin{to{opacity:0}}
.icon{background:url(data:image/png;base64,iVBOR;w=1)}
@supports (display:grid){.g{display:grid}}</style>
<style id=off disabled>i{}</style></head><body></body></html>)";

// Bridges the two kinds of id: tests name a style element by its HTML id, while the natives take
// the document's numeric node id written as decimal text. `text` reads the whole sheet back
// through the native serializer, so expected strings are in normalized form and not as typed in
// the page.
struct CssomPage : LiveDomPage {
  CssomPage() : LiveDomPage(kPage) {}
  std::string sheet(const char* html_id) { return std::to_string(id(html_id)); }
  std::string text(const char* html_id) { return call("__morva_cssom_cssText('" + sheet(html_id) + "')"); }
};

// A path is a list of indexes joined by slashes, starting at the sheet: '1/0' is the first rule
// inside the second top-level rule, here `b` inside the @media. An empty or blank path means the
// sheet itself, so it has a count but no rule text. Reads do not throw on a bad path: a missing
// rule, a style rule without children and the malformed ' 1' count as 0, and the text of a missing
// rule is null.
TEST(CssomRuleNatives, RulesAreReadByPath) {
  CssomPage page;
  const std::string s = page.sheet("s");
  const struct {
    std::string call, answer;
  } cases[] = {
      {"__morva_cssom_ruleCount('" + s + "', '')", "2"},
      {"__morva_cssom_ruleCount('" + s + "', '  ')", "2"},
      {"__morva_cssom_ruleCount('" + s + "', '1')", "1"},
      {"__morva_cssom_ruleCount('" + s + "', '0')", "0"},
      {"__morva_cssom_ruleCount('" + s + "', '5')", "0"},
      {"__morva_cssom_ruleCount('" + s + "', ' 1')", "0"},
      {"__morva_cssom_ruleText('" + s + "', '')", "null"},
      {"__morva_cssom_ruleText('" + s + "', '0')", "a { color: red; }"},
      {"__morva_cssom_ruleText('" + s + "', '1/0')", "b { x: y; }"},
      {"__morva_cssom_ruleText('" + s + "', '1/1')", "null"},
      {"__morva_cssom_ruleJson('" + s + "', '1/0')",
       R"({"css_text":"b { x: y; }","selector_text":"b","style_text":"x: y;","type_name":"style",)"
       R"("condition_text":null,"rules":[]})"},
      {"JSON.parse(__morva_cssom_ruleJson('" + s + "', '1')).condition_text", "(min-width: 1px)"},
      {"JSON.parse(__morva_cssom_ruleJson('" + s + "', '1')).rules.length", "1"},
      // Font faces, keyframes and supports rules are rules of their own, with their rules inside.
      {"__morva_cssom_ruleCount('" + page.sheet("kept") + "', '')", "4"},
      {"__morva_cssom_ruleText('" + page.sheet("kept") + "', '1/0')", "100% { opacity: 0; }"},
      {"__morva_cssom_ruleText('" + page.sheet("kept") + "', '3/0')", ".g { display: grid; }"},
      {"JSON.parse(__morva_cssom_ruleJson('" + page.sheet("kept") + "', '0')).type_name", "font-face"},
      // A disabled sheet has no rules; neither does a node without a sheet.
      {"__morva_cssom_ruleCount('" + page.sheet("off") + "', '')", "0"},
      {"__morva_cssom_ruleCount('x', '')", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(page.call(c.call), c.answer) << c.call;
}

TEST(CssomRuleNatives, InsertAndDeleteCheckTheirPlaceAndTheRule) {
  CssomPage page;
  const std::string s = page.sheet("s");
  // The index is pasted in without quotes so that a row can pass any script expression, such as
  // NaN. The rule and path go between single quotes and so must not contain one.
  const auto insert = [&](const std::string& rule, const std::string& index, const std::string& path) {
    return page.call("__morva_cssom_insertRule('" + s + "', '" + rule + "', " + index + ", '" + path + "')");
  };
  // The rows depend on the sheet keeping its two top-level rules, `a` at path 0 and the @media at
  // path 1. Index 2 would still be a valid place, at the end, so 3 is the first index refused.
  const struct {
    std::string rule, index, path, answer;
  } failures[] = {
      {"p{}", "3", "", "threw Index 3 out of bounds for 2 rules"},
      // The index is refused before the text is read.
      {"p{} q{}", "5", "", "threw Index 5 out of bounds for 2 rules"},
      {"p{} q{}", "0", "", "threw Only basic style rules and the engine's at-rules are supported"},
      {"@page{margin:0}", "0", "", "threw Only basic style rules and the engine's at-rules are supported"},
      {"  ", "0", "", "threw Cannot insert an empty stylesheet rule"},
      {"@import url(x.css);", "0", "1",
       "threw Only basic style rules are supported inside a grouping rule, not @import"},
      {"p{}", "0", "0", "threw Stylesheet rule at path 0 is not a grouping rule"},
      {"p{}", "0", "4", "threw No stylesheet rule at path 4"},
      {"p{}", "0", "1/", "threw Invalid stylesheet rule path 1/"},
  };
  // Taken before the refused insertions and compared after them: a failed edit must leave the
  // sheet's text as it was, with no partial write.
  const std::string before = page.text("s");
  for (const auto& f : failures) EXPECT_EQ(insert(f.rule, f.index, f.path), f.answer) << f.rule << " " << f.path;
  EXPECT_EQ(page.text("s"), before);

  // NaN converts to index 0, so `p` goes in front and the sheet holds p, a and @media. Index 3
  // then equals the count and appends `q`. The @media has moved from path 1 to path 2, which is
  // why the third insertion uses path 2, placing `i` after `b`.
  EXPECT_EQ(insert("p{margin:0}", "NaN", ""), "0");
  EXPECT_EQ(insert("q{}", "3", ""), "3");
  EXPECT_EQ(insert("i{z:1}", "1", "2"), "1");
  EXPECT_EQ(page.text("s"),
            "p { margin: 0; }\na { color: red; }\n@media (min-width: 1px) {\n  b { x: y; }\n  i { z: 1; }\n}"
            "\nq { }");
  EXPECT_EQ(page.call("__morva_cssom_deleteRule('" + s + "', 9, '')"), "threw Index 9 out of bounds for 4 rules");
  // A fractional index is truncated: 2.9 becomes 2 and removes the @media with both of its inner
  // rules, leaving p, a and q.
  EXPECT_EQ(page.call("__morva_cssom_deleteRule('" + s + "', 2.9, '')"), "undefined");
  EXPECT_EQ(page.call("__morva_cssom_ruleCount('" + s + "', '')"), "3");
  // Only this one bit is tested, so other flags raised by the same edits do not matter here.
  EXPECT_NE(page.dirty.borrow()->flags() & 0x80u, 0u);
  // An id without a sheet: the edit sees an empty list.
  EXPECT_EQ(page.call("__morva_cssom_deleteRule('987654', 0, '')"), "threw Index 0 out of bounds for 0 rules");
  // Index 0 is a valid insertion place even in an empty list, so unlike the deletion above this
  // call gets past the bounds check and fails on the missing node.
  EXPECT_EQ(page.call("__morva_cssom_insertRule('987654', 'p{}', 0, '')"), "threw No stylesheet node 987654");
  EXPECT_EQ(page.call("__morva_cssom_insertRule('x', 'p{}', 0, '')"), "threw Invalid stylesheet node id x");
}

TEST(CssomRuleNatives, DeclarationEditsRewriteTheRuleAndKeepWhatScriptsDoNotSee) {
  CssomPage page;
  const std::string s = page.sheet("s");
  // Name and value are trimmed and the priority is matched without regard to case. The existing
  // `color` is replaced, not joined by a second declaration.
  EXPECT_EQ(page.call("__morva_cssom_setRuleProperty('" + s + "', '0', ' color ', ' blue ', 'IMPORTANT')"),
            "undefined");
  EXPECT_EQ(page.call("__morva_cssom_ruleText('" + s + "', '0')"), "a { color: blue !important; }");
  (void)page.call("__morva_cssom_setRuleProperty('" + s + "', '0', 'color', 'green !important', 'important')");
  // The priority arrived twice, once inside the value and once as the argument, and must be
  // written only once.
  EXPECT_EQ(page.call("__morva_cssom_ruleText('" + s + "', '0')"), "a { color: green !important; }");
  // Path 1 is the @media: the rule exists but has no declarations to edit, which gives a different
  // message from a path that finds no rule.
  EXPECT_EQ(page.call("__morva_cssom_setRuleProperty('" + s + "', '1', 'color', 'red', '')"),
            "threw Stylesheet rule at path 1 is not a CSSStyleRule");
  // The empty path names the sheet and not a rule, so the message ends with nothing after its last
  // space.
  EXPECT_EQ(page.call("__morva_cssom_setRuleProperty('" + s + "', '', 'color', 'red', '')"),
            "threw No stylesheet rule at path ");
  // Removal returns the old value together with its priority. Removing a property that is not
  // there is no error and returns an empty string.
  EXPECT_EQ(page.call("__morva_cssom_removeRuleProperty('" + s + "', '0', 'color')"), "green !important");
  EXPECT_EQ(page.call("__morva_cssom_removeRuleProperty('" + s + "', '0', 'color')"), "");
  (void)page.call("__morva_cssom_setRuleStyleText('" + s + "', '1/0', 'color:red;;width : 1px')");
  // Setting the style text replaces the whole block, so `x: y` is gone. The empty declaration
  // between the two semicolons is dropped and the space before the colon disappears.
  EXPECT_EQ(page.call("__morva_cssom_ruleText('" + s + "', '1/0')"), "b { color: red; width: 1px; }");

  // The sheet's other at-rules and a data URL's ";base64," survive an edit of a rule beside them.
  const std::string kept = page.sheet("kept");
  (void)page.call("__morva_cssom_setRuleProperty('" + kept + "', '2', 'color', 'red', '')");
  const std::string text = page.text("kept");
  EXPECT_NE(text.find("@font-face { font-family: F; src: url(data:font/woff2;base64,AAA=); }"), std::string::npos)
      << text;
  EXPECT_NE(text.find("@keyframes spin {\n  100% { opacity: 0; }\n}"), std::string::npos) << text;
  // The semicolons inside `url(...)` must not end the declaration. If they did, the value would be
  // cut at ";base64" or ";w=1", and the new `color` would follow a broken URL.
  EXPECT_NE(text.find(".icon { background: url(data:image/png;base64,iVBOR;w=1); color: red; }"), std::string::npos)
      << text;
  // The supports condition keeps its spacing as written, whereas a media condition is normalized
  // to `(min-width: 1px)`.
  EXPECT_NE(text.find("@supports (display:grid)"), std::string::npos) << text;
  EXPECT_EQ(page.call("__morva_cssom_ruleCount('" + kept + "', '')"), "4");
  // Deleting the only rule of a sheet leaves it without text.
  const std::string off = page.sheet("off");
  (void)page.call("__morva_cssom_deleteRule('" + off + "', 0, '')");
  EXPECT_EQ(page.text("off"), "");
}

TEST(CssomRuleNatives, ASheetEditMakesLayoutStale) {
  CssomPage page;
  // The epoch only has to grow; by how much is left open. The inserted rule has no declarations,
  // so even an empty rule counts as a change.
  const std::uint64_t before = page.layout_epoch();
  EXPECT_EQ(page.call("__morva_cssom_insertRule('" + page.sheet("s") + "', 'p{}', 0, '')"), "0");
  EXPECT_GT(page.layout_epoch(), before);
}

TEST(CssomHalf, RuleEditsFollowTheObjectModel) {
  CssomPage page;
  // Holds script source, not a sheet: pasted into a call, it looks the sheet up again each time.
  const std::string sheet = "__morva_dom.getStyleSheetForNode(" + page.arg("s") + ")";
  // insertRule puts a rule first unless told otherwise; refusals are the DOMExceptions the object model names.
  EXPECT_EQ(page.call("(() => { const sheet = " + sheet + "; sheet.insertRule('p { }'); "
                      "const media = sheet.cssRules[2]; media.insertRule('q { }'); "
                      "return [sheet.cssRules[0].cssText, media.cssRules[0].cssText, media.cssRules.length].join(); })()"),
            "p { },q { },2");
  // These run after the insertions above, so the sheet has three top-level rules and the @media
  // sits at index 2. A refused call changes nothing, which lets the last row still rely on that
  // index.
  const struct {
    std::string code, name;
  } refusals[] = {
      {"sheet.insertRule('p { }', 9)", "IndexSizeError"},
      {"sheet.insertRule('p { }', -1)", "IndexSizeError"},
      {"sheet.deleteRule(9)", "IndexSizeError"},
      {"sheet.insertRule('%%%')", "SyntaxError"},
      {"sheet.cssRules[2].insertRule('@import url(x.css);')", "HierarchyRequestError"},
  };
  for (const auto& r : refusals) {
    // The result separates three outcomes: 'none' when nothing is thrown, the name for a real
    // DOMException, and 'plain ' plus the message for any other error, so an ordinary Error cannot
    // pass as a match.
    EXPECT_EQ(page.call("(() => { const sheet = " + sheet + "; try { " + r.code +
                        "; return 'none'; } catch (e) { return e instanceof DOMException ? e.name : 'plain ' + "
                        "e.message; } })()"),
              r.name)
        << r.code;
  }
}

TEST(CssomHalf, ImportAndNamespaceRulesOpenTheSheetInTheirOrder) {
  LiveDomPage page("<html><head><style id=n>@import url(a.css); @namespace svg url(http://x); p{}</style>"
                   "</head><body></body></html>");
  const std::string sheet = "__morva_dom.getStyleSheetForNode(" + page.arg("n") + ")";
  EXPECT_EQ(page.call("Array.from(" + sheet + ".cssRules, r => r.type + ':' + (r instanceof CSSImportRule ? 'import' "
                      ": r instanceof CSSNamespaceRule ? 'namespace' : 'style')).join()"),
            "3:import,10:namespace,1:style");
  // Rows run in order on one sheet, starting as import, namespace, style. The accepted import at 0
  // shifts the others, so index 3 changes meaning: at first it lies after `p`, a wrong place for a
  // namespace rule, and later it lies just before `p`, a right place that is still refused because
  // `p` exists.
  const struct {
    std::string rule, index, name;
  } cases[] = {
      {"q { }", "1", "HierarchyRequestError"},
      {"@import url(b.css);", "2", "HierarchyRequestError"},
      {"@namespace url(http://y);", "0", "HierarchyRequestError"},
      {"@namespace url(http://y);", "3", "HierarchyRequestError"},
      {"@import url(b.css);", "0", "0"},
      // In its place, but the sheet holds other rules already.
      {"@namespace url(http://y);", "3", "InvalidStateError"},
      {"q { }", "4", "4"},
  };
  for (const auto& c : cases) {
    // An accepted insertion returns its index and a refused one the error's name, so a single
    // column covers both.
    EXPECT_EQ(page.call("(() => { try { return " + sheet + ".insertRule('" + c.rule + "', " + c.index +
                        "); } catch (e) { return e.name; } })()"),
              c.name)
        << c.rule << " at " << c.index;
  }
  // Three rules at the start plus the two accepted insertions; the refused ones added nothing.
  EXPECT_EQ(page.call(sheet + ".cssRules.length"), "5");
}

TEST(CssomHalf, DeclarationsKeepTheirPriorityApart) {
  CssomPage page;
  const std::string sheet = "__morva_dom.getStyleSheetForNode(" + page.arg("s") + ")";
  // An unknown priority such as 'x' makes the whole `setProperty` call a no-op, so `padding` stays
  // empty. An empty value removes the property, so once `color` is cleared only `margin-left`
  // remains in the text. The values in `kept` are read before that removal.
  EXPECT_EQ(page.call("(() => { const style = " + sheet + ".cssRules[0].style; "
                      "style.setProperty('margin-left', '2px', 'ImPoRtAnt'); style.setProperty('padding', '1px', 'x'); "
                      "const kept = [style.getPropertyValue('margin-left'), style.getPropertyPriority('margin-left'), "
                      "style.getPropertyPriority('color'), style.getPropertyValue('padding') === '']; "
                      "style.setProperty('color', ''); "
                      "return kept.concat(style.cssText).join('|'); })()"),
            "2px|important||true|margin-left: 2px !important;");
  // An empty title is none.
  EXPECT_EQ(page.call(sheet + ".title"), "null");
}

TEST(CssomSheetNatives, SheetsListsMetadataAndTheDisabledFlag) {
  CssomPage page;
  const std::string s = page.sheet("s");
  const std::string off = page.sheet("off");
  // The list follows document order and leaves out the disabled sheet, which appears at its own
  // place once it is enabled below.
  EXPECT_EQ(page.call("__morva_cssom_styleSheetNodeIds()"), s + "," + page.sheet("kept"));
  EXPECT_EQ(page.call("__morva_cssom_sheetMetadataJson('" + s + "')"),
            R"({"href":null,"media":"","title":null,"type_attr":"text/css","disabled":false,"constructed":false})");
  EXPECT_EQ(page.call("__morva_cssom_sheetMetadataJson('987654')"), "null");
  EXPECT_EQ(page.call("__morva_cssom_setDisabled('" + off + "', false)"), "true");
  EXPECT_EQ(page.call("__morva_cssom_styleSheetNodeIds()"), s + "," + page.sheet("kept") + "," + off);
  // The answer tells whether the flag changed, so repeating the same call gives false.
  EXPECT_EQ(page.call("__morva_cssom_setDisabled('" + s + "', true)"), "true");
  EXPECT_EQ(page.call("__morva_cssom_setDisabled('" + s + "', true)"), "false");
  EXPECT_EQ(page.call("__morva_cssom_sheetMetadataJson('" + s + "').indexOf('\"disabled\":true') > 0"), "true");
  // Three failures are kept apart: a node that exists but is no stylesheet element, a number with
  // no node behind it, and text that is not a plain number.
  const std::string root = std::to_string(page.document.borrow()->root);
  EXPECT_EQ(page.call("__morva_cssom_setDisabled('" + root + "', true)"),
            "threw Node " + root + " is not a stylesheet carrier");
  EXPECT_EQ(page.call("__morva_cssom_setDisabled('987654', true)"), "threw No stylesheet node 987654");
  EXPECT_EQ(page.call("__morva_cssom_setDisabled('+x', true)"), "threw Invalid stylesheet node id +x");
}

TEST(CssomSheetNatives, ConstructedSheetsAndTheAdoptedList) {
  CssomPage page;
  const std::string first = page.call("__morva_cssom_createConstructedSheet()");
  const std::string second = page.call("__morva_cssom_createConstructedSheet()");
  // Constructed sheets take consecutive node ids, so creating one uses up exactly one id.
  EXPECT_EQ(std::stoul(second), std::stoul(first) + 1);
  // A constructed sheet has an id like the others but stays out of the document's own sheet list.
  EXPECT_EQ(page.call("__morva_cssom_styleSheetNodeIds().split(',').indexOf('" + first + "')"), "-1");
  EXPECT_EQ(page.call("JSON.parse(__morva_cssom_sheetMetadataJson('" + first + "')).constructed"), "true");
  EXPECT_EQ(page.call("__morva_cssom_replaceSync('" + first + "', 'p{color:red} q{}')"), "undefined");
  EXPECT_EQ(page.call("__morva_cssom_cssText('" + first + "')"), "p { color: red; }\nq { }");
  const std::string s = page.sheet("s");
  EXPECT_EQ(page.call("__morva_cssom_replaceSync('" + s + "', 'p{}')"),
            "threw Node " + s + " is not a constructed stylesheet");

  // Empty entries between commas are skipped, while a repeated id is kept: ",f,,f,s," is stored as
  // f, f, s.
  EXPECT_EQ(page.call("__morva_cssom_setAdoptedStyleSheets('," + first + ",," + first + "," + second + ",')"),
            "undefined");
  EXPECT_EQ(page.call("__morva_cssom_adoptedStyleSheetNodeIds()"), first + "," + first + "," + second);
  EXPECT_EQ(page.call("__morva_cssom_setAdoptedStyleSheets('" + first + ",x')"), "threw Invalid stylesheet node id x");
  EXPECT_EQ(page.call("__morva_cssom_setAdoptedStyleSheets('" + first + "," + s + "')"),
            "threw Node " + s + " is not a constructed stylesheet");
  // Entries are not trimmed. The space after the comma becomes part of the id, which is why the
  // message has two spaces before the number.
  EXPECT_EQ(page.call("__morva_cssom_setAdoptedStyleSheets('" + first + ", " + second + "')"),
            "threw Invalid stylesheet node id  " + second);
  // All three refused lists began with a valid id, yet the earlier list is intact: a list is taken
  // whole or not at all.
  EXPECT_EQ(page.call("__morva_cssom_adoptedStyleSheetNodeIds()"), first + "," + first + "," + second);
  EXPECT_EQ(page.call("__morva_cssom_setAdoptedStyleSheets('')"), "undefined");
  EXPECT_EQ(page.call("__morva_cssom_adoptedStyleSheetNodeIds()"), "");
}

// Installs the bridge with default options on a bare engine, so there is no live document behind
// the natives. Writes must then throw a message naming the operation, while reads return their
// empty answers.
TEST(CssomSheetNatives, WritesWithoutALayerFailAndReadsAnswerEmpty) {
  DomBridgeRecords records = make_dom_bridge_records({});
  ScriptEngine engine = testing::make_engine();
  ASSERT_TRUE(install_dom_bridge(engine.realm(), records));
  // Returns the bare message without the "threw " prefix, and 'no throw' if the call succeeds, so
  // a write that silently does nothing fails the comparison.
  const auto thrown = [&](std::string_view call) {
    return testing::run(engine, "(function () { try { " + std::string(call) +
                                    "; return 'no throw'; } catch (e) { return e.message; } })()");
  };
  EXPECT_EQ(thrown("__morva_cssom_setDisabled('1', true)"), "CSSOM disabled requires host DOM runtime");
  EXPECT_EQ(thrown("__morva_cssom_createConstructedSheet()"),
            "Constructed stylesheet creation requires host DOM runtime");
  EXPECT_EQ(thrown("__morva_cssom_replaceSync('1', '')"), "CSSOM replaceSync requires host DOM runtime");
  EXPECT_EQ(thrown("__morva_cssom_setAdoptedStyleSheets('')"), "Document.adoptedStyleSheets requires host DOM runtime");
  EXPECT_EQ(thrown("__morva_cssom_insertRule('1', 'p{}', 0, '')"), "CSSOM insertRule requires host DOM runtime");
  EXPECT_EQ(thrown("__morva_cssom_deleteRule('1', 0, '')"), "CSSOM deleteRule requires host DOM runtime");
  EXPECT_EQ(thrown("__morva_cssom_setRuleProperty('1', '0', 'a', 'b', '')"),
            "CSSStyleRule.style.setProperty requires host DOM runtime");
  EXPECT_EQ(thrown("__morva_cssom_removeRuleProperty('1', '0', 'a')"),
            "CSSStyleRule.style.removeProperty requires host DOM runtime");
  EXPECT_EQ(thrown("__morva_cssom_setRuleStyleText('1', '0', '')"),
            "CSSStyleRule.style.cssText requires host DOM runtime");
  // The path is read before the layer is asked for.
  EXPECT_EQ(thrown("__morva_cssom_deleteRule('1', 0, 'x')"), "Invalid stylesheet rule path x");
  // The four answers joined by bars are an empty id list, empty text, null metadata and a count of
  // 0.
  EXPECT_EQ(testing::run(engine,
                         "__morva_cssom_styleSheetNodeIds() + '|' + __morva_cssom_cssText('1') + '|' + "
                         "__morva_cssom_sheetMetadataJson('1') + '|' + __morva_cssom_ruleCount('1', '')"),
            "||null|0");
}

}  // namespace
}  // namespace morva::js
