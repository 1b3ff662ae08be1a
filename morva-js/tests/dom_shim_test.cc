// The DOM shim's page-side scripts in a page engine over a small document whose element and document natives are
// written in script: the installation's order, element objects, their properties, events, interfaces, ranges,
// traversal, selection and forms.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace testing {
// A const at namespace scope has internal linkage unless declared extern, so this declaration is
// what lets the test link to the fixture text defined in another source file.
extern const std::string_view kElementNativesFixture;
}  // namespace testing

namespace {

using testing::make_engine;
using testing::run;

// Natives written in script, all defined at once; the scripts between the families then run in their order.
DomBridgeRegistration script_bridge(std::string_view source) {
  // The lambda copies the string_view, not the text, so the text must outlive the installation
  // that calls it. The callers here pass a string literal and the fixture constant, which both
  // last for the whole run. The realm comes from the installer, and the inputs are ignored.
  return [source](EngineRealm& realm, const DomShimInputs&, const DomBridgeStepHook& between) -> base::Result<void> {
    // The whole source is evaluated before the first step is announced. If it throws, MORVA_TRY
    // returns the error here and between is not called, which is how the failing-step test below
    // stops the installation at the bridge.
    MORVA_TRY(eval_script(realm, source, "bridge"));
    // Announcing a step lets the installer run the scripts that wait for that family. An error
    // from one of them ends the loop and goes back to the installer as this function's own result.
    for (DomBridgeStep step : kDomBridgeSteps) MORVA_TRY(between(step));
    return {};
  };
}

// GoogleTest builds a new object of this class for each TEST_F, so a test starts with its own
// engine and a freshly installed shim. Within one test the scripts share that engine: listeners,
// globals and nodes made by an earlier js() call are still there for the next one.
class DomShimTest : public ::testing::Test {
 protected:
  // The wall clock is read before and after the installation and the steady clock just before it,
  // so the figures the shim takes from its clocks can be bracketed. If the ASSERT fails,
  // GoogleTest does not run the test body, so no test works on a half-installed page.
  void SetUp() override {
    const DomShimInputs inputs{.viewport_width = 800, .viewport_height = 600, .page_url = "https://app.test/"};
    install_started_wall_ms = wall_clock_ms();
    install_started = std::chrono::steady_clock::now();
    base::Result<DomShimHandles> installed =
        install_dom_shim(engine.realm(), inputs, script_bridge(testing::kElementNativesFixture));
    install_ended_wall_ms = wall_clock_ms();
    ASSERT_TRUE(installed) << installed.error().one_line();
    // The dereference is valid because the ASSERT above has already returned from SetUp when the
    // installation failed.
    handles = *installed;
  }
  // The duration is held as a double, so the reading keeps its fraction of a millisecond instead
  // of being cut to a whole number before it is compared with the time origin.
  static double wall_clock_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  // The answer comes back as text, so the scripts mostly gather their findings in an array and
  // join them. Array join writes null and undefined as nothing: an empty place between two commas
  // in an expected string stands for one of those or for an empty string, and scripts that must
  // tell them apart compare with === first.
  std::string js(std::string_view source) { return run(engine, source); }
  // Control values kept in script (hostValues by node id) in place of the value natives.
  void fake_control_values() {
    // An id that has no entry yet reads as an empty string through the || fallback. The closing 0
    // gives the script a known result to compare. A failed ASSERT in a helper leaves the helper
    // but not the calling test, which goes on to its next line.
    ASSERT_EQ(js("globalThis.hostValues = {}; __morva_el_getValue = id => hostValues[id] || ''; "
                 "__morva_el_setValue = (id, v) => { hostValues[id] = v; }; 0"),
              "0");
  }

  // Members are destroyed in the reverse of their declaration order, so the handles declared after
  // the engine go before it. Keep the engine first.
  ScriptEngine engine = make_engine();
  DomShimHandles handles;
  // Clock readings around the installation, for the figures it takes from the clocks.
  double install_started_wall_ms = 0;
  // The pair of wall readings brackets the time origin, which is a point in calendar time. The
  // elapsed time of performance.now() is held against the steady clock instead, since the wall
  // clock may be set back or forward while a test runs.
  double install_ended_wall_ms = 0;
  std::chrono::steady_clock::time_point install_started;
};

// This test and the two after it make their own engine instead of using the fixture, because the
// fixture's SetUp installs the complete shim and asserts that it succeeded.
TEST(DomShimInstallTest, AFailingStepEndsTheInstallationWithItsTextAndNoLaterStepRuns) {
  ScriptEngine engine = make_engine();
  // The thrown error comes from the bridge source itself, so the failure happens before any bridge
  // step is announced to the installer.
  const base::Result<DomShimHandles> failed =
      install_dom_shim(engine.realm(), DomShimInputs{}, script_bridge("throw new Error('bridge broke')"));
  ASSERT_FALSE(failed);
  // rfind with start position 0 can match at index 0 and nowhere else, so this is a test for a
  // prefix. The message may carry more text after the error's own words without failing the test.
  EXPECT_EQ(failed.error().message().rfind("Error: bridge broke", 0), 0u) << failed.error().message();
  // The scripts before the bridge ran; the element objects after it did not.
  EXPECT_EQ(run(engine,
                "typeof __morva_dom.defineElementProps + ' ' + typeof __morva_dom.getOrCreateElement + ' ' + "
                "typeof performance"),
            "function undefined undefined");
}

// The registration here defines no natives. It looks at two globals before the first step and
// after each one, which shows at which step the installer brings them in.
TEST(DomShimInstallTest, ThePreludeScriptsThatNeedAFamilyRunRightAfterIt) {
  ScriptEngine engine = make_engine();
  std::vector<std::string> seen;
  // The probe runs a script in the engine while its installation is still under way. typeof is
  // used because it answers "undefined" for a name that does not exist yet, where a plain read of
  // Option would throw.
  const auto note = [&](std::string_view when) {
    seen.push_back(std::string(when) + ": " +
                   run(engine, "[typeof __morva_dom.getOrCreateElement, typeof Option].join()"));
  };
  // note and, through it, seen and engine are captured by reference. That holds because the
  // installation runs to its end inside this test, while those locals are still alive.
  const DomBridgeRegistration families = [&](EngineRealm&, const DomShimInputs&,
                                             const DomBridgeStepHook& between) -> base::Result<void> {
    note("first");
    for (DomBridgeStep step : kDomBridgeSteps) {
      // The hook runs before the note, so the row for a step shows the state after the scripts
      // that waited for it. Swapping the two lines would move each change down by one row.
      MORVA_TRY(between(step));
      note(std::to_string(static_cast<int>(step)));
    }
    return {};
  };
  ASSERT_TRUE(install_dom_shim(engine.realm(), DomShimInputs{}, families));
  // Before the steps neither name exists. Step 0 brings getOrCreateElement, step 1 brings Option,
  // and steps 2 and 3 leave both in place. A step added to kDomBridgeSteps or put in another order
  // changes these rows.
  EXPECT_EQ(seen, (std::vector<std::string>{"first: undefined,undefined", "0: function,undefined",
                                            "1: function,function", "2: function,function",
                                            "3: function,function"}));
}

// An empty registration leaves the shim without natives, and the installation must still succeed.
// The element object for an arbitrary id then answers from fallbacks instead of throwing.
TEST(DomShimInstallTest, WithoutTheBridgeElementObjectsAnswerNeutralValues) {
  ScriptEngine engine = make_engine();
  ASSERT_TRUE(install_dom_shim(engine.realm(), DomShimInputs{}, {}));
  // The two empty places are the null or undefined answers of getAttribute and parentNode. The
  // text content is compared with === so that an empty string is not taken for null. The last item
  // asks for id 7 a second time and must get the same object, so the cache works without a bridge
  // too.
  EXPECT_EQ(run(engine,
                "const e = __morva_dom.getOrCreateElement('7'); "
                "[e.tagName, e.getAttribute('x'), e.getClientRects().length, e.childNodes.length, "
                "e.textContent === '', e.parentNode, e === __morva_dom.getOrCreateElement('7')].join()"),
            "UNKNOWN,,0,0,true,,true");
  // The steps run in order and every one has a name.
  for (const DomShimStep& step : dom_shim_steps()) EXPECT_FALSE(step.name.empty());
}

// The bounds are the clocks read around the installation, not a fixed span: a loaded or sanitized run may take
// more than a second to install.
TEST_F(DomShimTest, PerformanceCountsFromTheInstallation) {
  // Both bounds are widened by one millisecond, so a small difference in rounding between the
  // shim's reading and the test's does not fail the comparison.
  EXPECT_GE(handles.time_origin_ms, install_started_wall_ms - 1.0);
  EXPECT_LE(handles.time_origin_ms, install_ended_wall_ms + 1.0);
  // std::to_string writes a double with six decimals, so the number spliced into the script may
  // differ slightly from the handle's value. The script therefore accepts a difference below one
  // millisecond instead of asking for equality.
  EXPECT_EQ(js("Math.abs(performance.timeOrigin - " + std::to_string(handles.time_origin_ms) + ") < 1"), "true");
  // The script reads the clock twice and answers -1 if the second reading is smaller than the
  // first. A clock that ran backwards then fails the check for a value of at least 0 below.
  const double now_ms = std::stod(js("const t = performance.now(); performance.now() >= t ? t : -1"));
  // The span starts before the installation and ends after the script has returned, so it must be
  // at least as long as what performance.now() reported in between. Reading the steady clock
  // before the script would break that bound.
  const double since_install_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - install_started).count();
  EXPECT_GE(now_ms, 0.0);
  EXPECT_LE(now_ms, since_install_ms);
}

// A script split in parts hands its scope on through a global that its last part removes: the page never sees one.
TEST_F(DomShimTest, NoScopeHandOverOutlivesTheInstallation) {
  // getOwnPropertyNames also lists properties that are not enumerable, so a hand-over global that
  // was merely hidden from Object.keys would still be found. The expected empty string means that
  // the filter kept no name.
  EXPECT_EQ(js("Object.getOwnPropertyNames(globalThis).filter(n => /^__morva_.*_scope$/.test(n)).join()"), "");
}

// The plain property mine has no counterpart in the document, so finding 5 on the object from
// getElementById shows that the lookup returned the very same object and not a second wrapper for
// the node.
TEST_F(DomShimTest, ElementObjectsKeepOneObjectPerNodeAndReachTheNatives) {
  EXPECT_EQ(js("const d = document.createElement('div'); d.setAttribute('id', 'box'); document.body.appendChild(d); "
               "d.mine = 5; const again = document.getElementById('box'); "
               "[again === d, again.mine, d.tagName, d.parentNode === document.body, d.isConnected].join()"),
            "true,5,DIV,true,true");
  // An html id holding "|" arrives whole from the node's snapshot.
  EXPECT_EQ(
      js("const p = document.createElement('p'); p.setAttribute('id', 'a|b|c'); "
         "const build = __morva_dom.createElementFromSnapshot; let seen; "
         "__morva_dom.createElementFromSnapshot = function (id, tag, type, ns, htmlId) { seen = [tag, type, ns, "
         "htmlId]; return build.apply(this, arguments); }; "
         "delete __morva_dom.elementCache[p.__node_id]; const rebuilt = __morva_dom.getOrCreateElement(p.__node_id); "
         "__morva_dom.createElementFromSnapshot = build; seen.join(' ') + ' ' + rebuilt.tagName"),
      "p 1 http://www.w3.org/1999/xhtml a|b|c P");
  // An attribute set to the empty string is present and reads as an empty string, while a missing
  // one reads as null. The strict comparisons keep these two apart, which join alone would print
  // alike.
  EXPECT_EQ(js("const s = document.createElement('span'); s.setAttribute('title', ''); "
               "[s.getAttribute('title') === '', s.getAttribute('lang') === null, s.hasAttribute('title')].join()"),
            "true,true,true");
  // The document element contains the body, so appending it there would make a cycle in the tree.
  // The refusal is a DOMException with the legacy code 3.
  EXPECT_EQ(js("(() => { try { document.body.appendChild(document.documentElement); } catch (e) { "
               "return [e instanceof DOMException, e.name, e.code, e.message].join('|'); } })()"),
            "true|HierarchyRequestError|3|The new child contains the parent.");
}

// Appending a fragment moves its children and not the fragment itself. It holds three nodes
// before, the div then holds them as A, B, C, the fragment is left with 0, and the first child
// names the div as its parent.
TEST_F(DomShimTest, AFragmentsChildrenMoveInOrderAndLeaveItEmpty) {
  EXPECT_EQ(js("const f = document.createDocumentFragment(); "
               "['a', 'b', 'c'].forEach(t => { const e = document.createElement(t); f.appendChild(e); }); "
               "const inFragment = f.childNodes.length; const div = document.createElement('div'); "
               "div.appendChild(f); "
               "[inFragment, Array.from(div.childNodes).map(n => n.tagName).join(''), f.childNodes.length, "
               "div.firstChild.parentNode === div].join()"),
            "3,ABC,0,true");
}

TEST_F(DomShimTest, InsertionByPositionAndItsErrors) {
  // The outer positions place siblings of i in host, P before it and Q after it, which gives P, I,
  // Q. The inner positions place children of i, A first and B last, which gives AB.
  EXPECT_EQ(js("const host = __fixture_tree(['div', ['i']], document.body); const i = host.firstChild; "
               "[['beforebegin', 'p'], ['afterbegin', 'a'], ['beforeend', 'b'], ['afterend', 'q']]"
               ".forEach(([where, tag]) => i.insertAdjacentElement(where, document.createElement(tag))); "
               "Array.from(host.childNodes).map(n => n.tagName).join('') + ' ' + i.firstChild.tagName + "
               "i.lastChild.tagName"),
            "PIQ AB");
  // An unknown position word is refused with a DOMException named SyntaxError. The instanceof
  // check tells it from the language's built-in SyntaxError, which has the same name.
  EXPECT_EQ(js("(() => { try { document.body.insertAdjacentElement('middle', document.createElement('x')); } "
               "catch (e) { return [e instanceof DOMException, e.name].join(); } })()"),
            "true,SyntaxError");
}

TEST_F(DomShimTest, ChildrenAreElementsAndChildNodesEveryNode) {
  // The paragraph holds the text a, the element b and the text c. children therefore counts 1 and
  // childNodes 3, item(2) is the second text, and the first node has type 3, a text node.
  EXPECT_EQ(js("const p = __fixture_tree(['p', 'a', ['b'], 'c'], document.body); "
               "[p.children.length, p.childNodes.length, p.children[0].tagName, p.childNodes.item(2).textContent, "
               "p.childNodes[0].nodeType].join()"),
            "1,3,B,c,3");
}

TEST_F(DomShimTest, ElementGetElementsByClassNameSearchesItsDescendantsForEveryClass) {
  // "x y" asks for both classes in any order, so the u with "y x z" matches and the b with x alone
  // does not. The i outside root has both classes too but is not a descendant. A blank string
  // names no class and finds nothing, and the colon in a:b is an ordinary character of the name,
  // not selector syntax.
  EXPECT_EQ(js("const outside = __fixture_tree(['i', {class: 'x y'}], document.body); "
               "const root = __fixture_tree(['div', ['b', {class: 'x'}], ['u', {class: 'y x z'}], "
               "['s', {class: 'a:b'}]], document.body); "
               "[root.getElementsByClassName('x y').length, root.getElementsByClassName('x')[1].tagName, "
               "root.getElementsByClassName(' ').length, root.getElementsByClassName('a:b')[0].tagName].join()"),
            "1,U,0,S");
}

TEST_F(DomShimTest, ClassListDatasetAndInlineStyle) {
  // toggle answers whether the class is present afterwards. Forcing an absent x to false adds
  // nothing, toggling it then adds it for "a x", and toggling a removes it, so a single class is
  // left at the end.
  EXPECT_EQ(js("const e = __fixture_tree(['div', {class: 'a'}], document.body); "
               "[e.classList.toggle('x', false), e.className, e.classList.toggle('x'), e.className, "
               "e.classList.toggle('a'), e.classList.contains('a'), e.classList.length].join('|')"),
            "false|a|true|a x|false|false|1");
  // The property fooBar and the attribute data-foo-bar are one value, stored as the text 1. A key
  // with no attribute reads as undefined, which prints as the empty last place.
  EXPECT_EQ(
      js("const d = document.createElement('div'); d.dataset.fooBar = 1; "
         "[d.getAttribute('data-foo-bar'), d.dataset.fooBar, 'fooBar' in d.dataset, d.dataset.missing].join('|')"),
      "1|1|true|");
  // The style natives are the bridge's; recorded here to see what the style object asks of them: a declaration
  // that shares no longhand goes through the engine's own write, a longhand under a shorthand or a priority
  // rewrites the whole text.
  EXPECT_EQ(
      js("globalThis.styleCalls = []; globalThis.styleText = 'color: red;'; "
         "__morva_style_getCssText = () => styleText; "
         "__morva_style_set = (id, name, value) => styleCalls.push('set ' + name + '=' + value); "
         "__morva_style_remove = (id, name) => styleCalls.push('remove ' + name); "
         "__morva_style_setCssText = (id, text) => { styleCalls.push('text ' + text); styleText = text; }; "
         "const s = document.createElement('div').style; s.zIndex = ''; s.backgroundColor = 'blue'; "
         "s.webkitTransform; const old = s.removeProperty('color'); "
         "styleText = 'margin: 1px;'; s.marginTop = '2px'; s.setProperty('width', '3px', 'important'); "
         "styleCalls.join(', ') + ' | ' + old"),
      "remove z-index, set background-color=blue, remove color, text margin: 2px 1px 1px;, "
      "text margin: 2px 1px 1px; width: 3px !important; | red");
}

// Both elements fall back to a default for a missing, empty or unknown type: text for an input and
// submit for a button. Folding ASCII letters alone matters for the row with the dotted capital İ,
// which must not turn into "file".
TEST_F(DomShimTest, InputAndButtonTypesAreEnumeratedInAsciiCase) {
  // type attribute (none for a missing one) -> input.type, button.type
  const struct {
    // nullptr leaves the attribute unset, while an empty string sets it to an empty value. The
    // text is spliced into a single-quoted script literal, so a row must not hold a quote or a
    // backslash.
    const char* attribute;
    const char* input;
    const char* button;
  } cases[] = {
      {nullptr, "text", "submit"}, {"CheckBox", "checkbox", "submit"}, {"datetime", "text", "submit"},
      {"fİle", "text", "submit"},  {"RESET", "reset", "reset"},        {"", "text", "submit"},
  };
  for (const auto& c : cases) {
    const std::string set = c.attribute ? std::string("e.setAttribute('type', '") + c.attribute + "'); " : "";
    // The trace adds the row's attribute to a failure message. The fallback text is needed because
    // a null pointer must not be streamed as a string.
    SCOPED_TRACE(c.attribute ? c.attribute : "(none)");
    // The function wrapper keeps the script's names local, so the same script can run again for
    // the next row without declaring them twice.
    EXPECT_EQ(js("(() => { const types = []; for (const tag of ['input', 'button']) { "
                 "const e = document.createElement(tag); " + set + "types.push(e.type); } return types.join(); })()"),
              std::string(c.input) + "," + c.button);
  }
}

TEST_F(DomShimTest, InputValueFormsStepsAndLengthLimits) {
  fake_control_values();
  // A plain text input has no number, date or list, so it answers NaN, null and null, and stepUp
  // has nothing to step and throws. It still takes part in validation, whereas a hidden input does
  // not.
  EXPECT_EQ(js("(() => { const t = document.createElement('input'); let thrown = ''; "
               "try { t.stepUp(); } catch (e) { thrown = e.name; } "
               "const h = document.createElement('input'); h.type = 'hidden'; "
               "return [t.valueAsNumber, t.valueAsDate, t.list, thrown, t.willValidate, h.willValidate].join(); })()"),
            "NaN,,,InvalidStateError,true,false");
  // With no min the steps are multiples of 2, so stepping up from 3 lands on 4 and not 5. Five
  // more steps would reach 14, but max is 7 and the largest multiple within it is 6. 29 February
  // exists in 2024 and not in 2023, so the second date reads as null.
  EXPECT_EQ(js("(() => { const n = document.createElement('input'); n.type = 'number'; n.setAttribute('max', '7'); "
               "n.setAttribute('step', '2'); n.value = '3'; n.stepUp(); const up = n.valueAsNumber; n.stepUp(5); "
               "const d = document.createElement('input'); d.type = 'date'; d.value = '2024-02-29'; "
               "return [up, n.value, d.valueAsDate.toISOString(), (d.value = '2023-02-29', d.valueAsDate)].join(); "
               "})()"),
            "4,6,2024-02-29T00:00:00.000Z,");
  // length limit attribute -> maxLength; assigning -1 throws, a non-number writes 0.
  EXPECT_EQ(js("(() => { const a = document.createElement('textarea'); const seen = [a.maxLength]; "
               "for (const v of [' +12x', '-3', 'ten']) { a.setAttribute('maxlength', v); seen.push(a.maxLength); } "
               "try { a.maxLength = -1; } catch (e) { seen.push(e.name); } a.maxLength = 'x'; "
               "seen.push(a.getAttribute('maxlength')); return seen.join(); })()"),
            "-1,12,-1,-1,IndexSizeError,0");
}

TEST_F(DomShimTest, SelectsAndFileInputs) {
  fake_control_values();
  // With nothing chosen by script the first option is the selected one, and an option without a
  // value attribute answers its text. Setting the value to 2 matches the second option's
  // attribute, which selects index 1 and takes the selection from the first.
  EXPECT_EQ(js("const s = __fixture_tree(['select', ['option', 'one'], ['option', {value: '2'}, 'two'], "
               "['option', 'three']], document.body); "
               "const first = [s.value, s.selectedIndex].join(); s.selectedIndex = 7; "
               "const none = [s.value === 'one', hostValues[s.__node_id] === '', s.selectedIndex].join(); "
               "s.value = '2'; [first, none, s.selectedIndex, s.options[1].selected, s.options[0].selected].join('|')"),
            "one,0|false,true,-1|1|true|false");  // an index past the options chooses none
  // A select without options has nothing to fall back on, so its index is -1 and not 0.
  EXPECT_EQ(js("const empty = document.createElement('select'); empty.selectedIndex"), "-1");
  // A script may only clear a file input's value.
  EXPECT_EQ(js("const f = document.createElement('input'); f.setAttribute('type', 'file'); "
               "__morva_dom.setInputFiles(f, [{name: 'a'}]); let refused = ''; "
               "try { f.value = 'C:/x'; } catch (e) { refused = e.name; } const kept = f.files.length; "
               "f.value = ''; [refused, kept, f.files.length, String(f.files)].join()"),
            "InvalidStateError,1,0,[object FileList]");
}

TEST_F(DomShimTest, ControlsReportTheirValidity) {
  fake_control_values();
  // One required radio makes its whole group (same name, same form) missing until one of it is checked.
  EXPECT_EQ(js("const form = __fixture_tree(['form', ['input', {type: 'radio', name: 'g', required: ''}], "
               "['input', {type: 'radio', name: 'g'}]], document.body); "
               "const other = __fixture_tree(['form', ['input', {type: 'radio', name: 'g'}]], document.body); "
               "const [r1, r2] = form.querySelectorAll('input'); const r3 = other.firstChild; "
               "const before = [r1.validity.valueMissing, r2.validity.valueMissing, r3.validity.valueMissing]; "
               "r2.checked = true; [before.join(), r1.validity.valueMissing, r1.validity.valid, "
               "Object.prototype.toString.call(r1.validity), r1.validity === r1.validity].join('|')"),
            "true,true,false|false|true|[object ValidityState]|true");
  // attributes is the text of a script object literal for the fixture's tree builder, value goes
  // into a single-quoted literal, and flag is the name of the ValidityState member that must be
  // the one set.
  struct Case {
    std::string attributes;
    std::string value;
    std::string flag;
  };
  // The less plain rows: one bad address in a multiple email list spoils the whole value; a
  // pattern must match all of the text, so ab1 fails although ab would match; and step 2 counted
  // from min 1 allows 1, 3 and 5, which leaves 4 out.
  const std::vector<Case> cases = {
      {"{type: 'email'}", "a@", "typeMismatch"},
      {"{type: 'email', multiple: ''}", "a@b.c, d@", "typeMismatch"},
      {"{type: 'url'}", "no scheme", "typeMismatch"},
      {"{pattern: '[a-z]+'}", "ab1", "patternMismatch"},
      {"{type: 'number', min: '5'}", "3", "rangeUnderflow"},
      {"{type: 'date', max: '2024-01-31'}", "2024-02-01", "rangeOverflow"},
      {"{type: 'number', step: '2', min: '1'}", "4", "stepMismatch"},
      {"{required: ''}", "", "valueMissing"},
  };
  for (const Case& c : cases) {
    // The last item lists the set flags found through the prototype, leaving out valid. It must
    // equal the expected flag alone, so a second flag raised by mistake shows in the answer even
    // though the first three items would still agree.
    EXPECT_EQ(js("(() => { const i = __fixture_tree(['input', " + c.attributes + "], document.body); i.value = '" +
                 c.value + "'; const v = i.validity; return [v." + c.flag + ", v.valid, i.validationMessage !== ''," +
                 " Object.keys(Object.getPrototypeOf(v)).filter(k => k !== 'valid' && v[k]).join()].join(); })()"),
              "true,false,true," + c.flag)
        << c.attributes;
  }
  // Values that satisfy their constraints, and controls barred from validation.
  EXPECT_EQ(js("(() => { const make = (a, v) => { const i = __fixture_tree(['input', a], document.body); "
               "i.value = v; return i; }; "
               "return [make({type: 'number', step: 'any', min: '0'}, '0.3').validity.valid, "
               "make({type: 'number', step: '0.1'}, '0.3').validity.valid, "
               "make({pattern: '[a-z]+'}, '').validity.valid, "
               "make({required: '', readonly: ''}, '').validity.valueMissing, "
               "make({type: 'hidden', required: ''}, '').willValidate].join(); })()"),
            "true,true,true,false,false");
  // A disabled fieldset bars its controls from validation except those inside its legend, so the
  // first input still validates and the second does not. A required select is missing while its
  // chosen option has an empty value and stops being so once x is chosen.
  EXPECT_EQ(js("const fs = __fixture_tree(['fieldset', {disabled: ''}, ['legend', ['input']], ['input']], "
               "document.body); const [inLegend, outside] = fs.querySelectorAll('input'); "
               "const s = __fixture_tree(['select', {required: ''}, ['option', {value: ''}, 'pick'], "
               "['option', 'x']], document.body); const missing = s.validity.valueMissing; s.value = 'x'; "
               "const t = __fixture_tree(['textarea', {required: ''}], document.body); "
               "[inLegend.willValidate, outside.willValidate, missing, s.validity.valueMissing, "
               "t.validity.valueMissing].join()"),
            "true,false,true,false,true");
  // A custom message makes the control invalid; checking it fires a cancelable "invalid" event, and a form's check
  // covers every control it owns.
  EXPECT_EQ(js("const f = __fixture_tree(['form', ['input', {name: 'a'}], ['textarea']], document.body); "
               "const [a, area] = [f.firstChild, f.lastChild]; const events = []; "
               "a.addEventListener('invalid', e => events.push(e.type + e.cancelable)); "
               "a.setCustomValidity('no'); const first = [a.validity.customError, a.validationMessage, "
               "a.checkValidity(), f.checkValidity(), area.checkValidity()].join(); "
               "a.setAttribute('disabled', ''); const disabled = [a.checkValidity(), a.validationMessage === ''].join(); "
               "a.removeAttribute('disabled'); a.setCustomValidity(''); "
               "[first, disabled, a.validity.valid, f.reportValidity(), events.join()].join('|')"),
            "true,no,false,false,true|true,true|true|true|invalidtrue,invalidtrue");
}

TEST_F(DomShimTest, OutputsSelectAddAndTextLength) {
  fake_control_values();
  // An output's default value follows its text until a script sets the value.
  EXPECT_EQ(js("const o = __fixture_tree(['output', 'a'], document.body); const seen = [o.type, o.value, "
               "o.defaultValue]; o.defaultValue = 'b'; seen.push(o.textContent); o.value = 'c'; "
               "seen.push(o.defaultValue, o.textContent); o.defaultValue = 'd'; seen.push(o.defaultValue, o.value); "
               "seen.join()"),
            "output,a,a,b,b,c,d,c");
  // Starting from one, two: E goes to the end, A goes to index 1, B goes before E, and index 99 is
  // past the end, so F is appended. The refusals are for an element that contains the select, a
  // reference option that is not in it, and an element that is not an option.
  EXPECT_EQ(js("const sel = __fixture_tree(['select', ['option', 'one'], ['option', 'two']], document.body); "
               "const made = () => document.createElement('option'); "
               "const end = made(); sel.add(end); const atOne = made(); sel.add(atOne, 1); "
               "const beforeEnd = made(); sel.add(beforeEnd, end); const far = made(); sel.add(far, 99); "
               "const order = Array.from(sel.options).map(o => o === end ? 'E' : o === atOne ? 'A' : "
               "o === beforeEnd ? 'B' : o === far ? 'F' : o.textContent).join(); "
               "const wrapper = __fixture_tree(['optgroup', ['select']], document.body); "
               "let errors = []; try { wrapper.firstChild.add(wrapper); } catch (e) { errors.push(e.name); } "
               "try { sel.add(made(), made()); } catch (e) { errors.push(e.name); } "
               "try { sel.add(document.createElement('div')); } catch (e) { errors.push(e.name); } "
               "[order, errors.join()].join('|')"),
            "one,A,two,B,E,F|HierarchyRequestError,NotFoundError,TypeError");
  // The length counts UTF-16 code units: one for h, one for the accented e and two for the
  // surrogate pair, which makes 4.
  EXPECT_EQ(js("const area = document.createElement('textarea'); area.value = 'h\\u00e9\\ud83d\\ude00'; area.textLength"),
            "4");
  // A text area's default value is its text children only; its value follows them with line breaks as LF until
  // a script sets it.
  EXPECT_EQ(js("const ta = __fixture_tree(['textarea', 'a\\r\\nb', ['span', 'skip'], '\\rc'], document.body); "
               "const read = [JSON.stringify(ta.defaultValue), JSON.stringify(ta.value)]; ta.value = 'x\\r\\ny'; "
               "ta.defaultValue = 'new'; read.push(JSON.stringify(ta.value), ta.textContent); ta.value = null; "
               "read.push(JSON.stringify(ta.value)); read.join('|')"),
            "\"a\\r\\nb\\rc\"|\"a\\nb\\nc\"|\"x\\ny\"|new|\"\"");
}

TEST_F(DomShimTest, ListenersRegisterOnceAndEventsTravelTheTree) {
  // Adding the same function twice registers it once, so child appears once for each dispatch. The
  // second event does not bubble: the parent's capture listener still runs, since capture does not
  // depend on bubbling, but its bubble listener and the window's do not. Nothing cancels the first
  // event, so dispatchEvent answers true.
  EXPECT_EQ(js("const parent = __fixture_tree(['div', ['span']], document.body); const child = parent.firstChild; "
               "const seen = []; const twice = () => seen.push('child'); "
               "child.addEventListener('ping', twice); child.addEventListener('ping', twice); "
               "parent.addEventListener('ping', e => seen.push('parent bubble ' + e.eventPhase)); "
               "parent.addEventListener('ping', e => seen.push('parent capture ' + e.eventPhase), true); "
               "window.addEventListener('ping', () => seen.push('window')); "
               "const ok = child.dispatchEvent(new Event('ping', {bubbles: true})); "
               "child.dispatchEvent(new Event('ping')); seen.join(', ') + ' | ' + ok"),
            "parent capture 1, child, parent bubble 3, window, parent capture 1, child | true");
  // Up through the engine's tree into a script-side fragment: the fragment is on the path, the window is not.
  EXPECT_EQ(js("(() => { const frag = document.createDocumentFragment(); "
               "const outer = frag.appendChild(document.createElement('section')); "
               "const mid = outer.appendChild(document.createElement('div')); "
               "const leaf = mid.appendChild(document.createElement('i')); const log = []; "
               "[frag, outer, mid, leaf].forEach((n, i) => n.addEventListener('trip', e => log.push(i + ':' + "
               "e.eventPhase + ':' + e.composedPath().length))); "
               "window.addEventListener('trip', () => log.push('window')); "
               "leaf.dispatchEvent(new Event('trip', {bubbles: true})); return log.join(' '); })()"),
            "3:2:4 2:3:4 1:3:4 0:3:4");
  // Stopping propagation ends the path after the target's own listeners; stopping it immediately ends it at once.
  EXPECT_EQ(
      js("const p = __fixture_tree(['div', ['i']], document.body); const c = p.firstChild; const log = []; "
         "p.addEventListener('go', () => log.push('parent')); "
         "c.addEventListener('go', e => { log.push('first'); if (e.detail === 'now') e.stopImmediatePropagation(); "
         "else e.stopPropagation(); }); "
         "c.addEventListener('go', () => log.push('second')); "
         "c.dispatchEvent(new CustomEvent('go', {bubbles: true})); log.push('/'); "
         "c.dispatchEvent(new CustomEvent('go', {bubbles: true, detail: 'now'})); log.join(' ')"),
      "first second / first");
  // The first listener throws, yet the second still runs and cancels the event, which makes
  // dispatchEvent answer false. Having been registered with once, the throwing listener is gone by
  // the second dispatch, so n stays at 1 although it failed.
  EXPECT_EQ(js("const t = new EventTarget(); let n = 0; "
               "t.addEventListener('x', () => { n++; throw new Error('listener fails'); }, {once: true}); "
               "const e = new Event('x', {cancelable: true}); t.addEventListener('x', ev => ev.preventDefault()); "
               "const result = t.dispatchEvent(e); t.dispatchEvent(new Event('x')); [n, result].join()"),
            "1,false");
  // A negative note for a type that has no listeners must not make it look as if it had some. The
  // type ping still answers true because the listeners added by this test's first script are
  // registered on the same page.
  EXPECT_EQ(js("__morva_dom.noteListener('never', -5); __morva_dom.hasListenerOfType('never') + ' ' + "
               "__morva_dom.hasListenerOfType('ping')"),
            "false true");
}

TEST_F(DomShimTest, EventFlagsConstantsAndReinitialisation) {
  // Setting cancelBubble to true stops propagation, and setting it back to false has no effect, so
  // the last reading is still true. The phase constants are read both from the class and from an
  // event object.
  EXPECT_EQ(js("(() => { const e = new Event('a'); const before = e.cancelBubble; e.cancelBubble = true; "
               "const set = e.cancelBubble; e.cancelBubble = false; "
               "return [Event.NONE, Event.CAPTURING_PHASE, e.AT_TARGET, e.BUBBLING_PHASE, before, set, "
               "e.cancelBubble].join(); })()"),
            "0,1,2,3,false,true,true");
  // initEvent while dispatching changes nothing; afterwards it resets the type and the stop flag.
  EXPECT_EQ(js("(() => { const el = __fixture_tree(['p'], document.body); const e = new CustomEvent('go'); "
               "let inner = ''; el.addEventListener('go', ev => { ev.initEvent('other', true, true); "
               "ev.stopPropagation(); try { el.dispatchEvent(ev); } catch (x) { inner = x.name; } }); "
               "el.dispatchEvent(e); const during = [e.type, e.bubbles, inner, e.cancelBubble]; "
               "e.stopPropagation(); e.initEvent('again', true); "
               "return during.concat([e.type, e.bubbles, e.cancelBubble]).join(); })()"),
            "go,false,InvalidStateError,false,again,true,false");
  // null is not an event, so dispatchEvent must throw the language's TypeError instead of
  // returning.
  EXPECT_EQ(js("(() => { try { document.body.dispatchEvent(null); return 'dispatched'; } "
               "catch (e) { return e instanceof TypeError; } })()"),
            "true");
}

TEST_F(DomShimTest, NamespacedAttributesAndTagNameLists) {
  EXPECT_EQ(js("(() => { const root = __fixture_tree(['div', {type: 'x'}, ['i'], ['p', ['I'], ['b']]], "
               "document.body); __fixture_tree(['i'], document.body); "
               "return [root.getAttributeNS(null, 'type'), root.getAttributeNS('', 'type'), "
               "root.getAttributeNS('urn:other', 'type'), root.hasAttributeNS(null, 'type'), "
               "root.getElementsByTagName('I').length, root.getElementsByTagName('*').length, "
               "root.getElementsByTagNameNS('*', 'b').length, "
               "root.getElementsByTagNameNS('http://www.w3.org/1999/xhtml', 'i').length, "
               "root.getElementsByTagNameNS('urn:other', '*').length].join(); })()"),
            "x,x,,true,2,4,1,2,0");
}

TEST_F(DomShimTest, PointerCaptureNeedsAnActivePointerWithButtonsDown) {
  // No pointer input has been reported to the page yet, so pointer 1 is unknown and capturing it
  // is an error, not a request that is quietly dropped.
  EXPECT_EQ(js("const el = __fixture_tree(['div'], document.body); "
               "(() => { try { el.setPointerCapture(1); } catch (e) { return [e instanceof DOMException, e.name, "
               "e.message].join('|'); } })()"),
            "true|NotFoundError|Pointer is not active");
  // The first input reports a move with 0 in the buttons place: the capture request does not throw
  // but takes no hold. After the pointerdown with 1 it does. The next move is aimed at node 3, yet
  // it is redirected to el2 and brings gotpointercapture with it, and ending the pointer hands
  // back lostpointercapture.
  EXPECT_EQ(js("const el2 = __fixture_tree(['div'], document.body); "
               "__morva_dom.beginPointerInput(1, 'pointermove', 0, el2.__node_id, 'mouse', 0, 0, 0); "
               "el2.setPointerCapture(1); const hover = el2.hasPointerCapture(1); "
               "__morva_dom.beginPointerInput(1, 'pointerdown', 1, el2.__node_id, 'mouse', 0, 0, 0); "
               "el2.setPointerCapture(1); const down = el2.hasPointerCapture(1); "
               "const got = __morva_dom.beginPointerInput(1, 'pointermove', 1, '3', 'mouse', 5, 5, 0); "
               "const lost = __morva_dom.endPointerInput(1, 'mouse'); "
               "JSON.stringify([hover, down, got.events.map(e => e.type), got.target === String(el2.__node_id), "
               "lost.map(e => e.type)])"),
            R"([false,true,["gotpointercapture"],true,["lostpointercapture"]])");
}

TEST_F(DomShimTest, EventClassesAndTheirInstanceTests) {
  // instanceof here goes by an object's shape, so plain records pass as events. A pointerId with a
  // button counts as a pointer and a mouse event, a key beside the button rules the mouse event
  // out, the type blur is enough for a focus event, and a primitive is refused.
  EXPECT_EQ(
      js("[({pointerId: 1, button: 0}) instanceof PointerEvent, ({pointerId: 1, button: 0}) instanceof MouseEvent, "
         "({key: 'a', button: 0}) instanceof MouseEvent, ({type: 'x'}) instanceof Event, "
         "({type: 'blur'}) instanceof FocusEvent, 5 instanceof Event].join()"),
      "true,true,false,true,true,false");
  // pageX follows clientX, as the page is not scrolled. A button that is not a number becomes 0,
  // and an event made by a constructor does not bubble unless its options say so.
  EXPECT_EQ(js("const m = new MouseEvent('click', {clientX: 3, ctrlKey: true, button: 'x'}); "
               "[m.pageX, m.button, m.getModifierState('Control'), m.getModifierState('Shift'), m.bubbles].join()"),
            "3,0,true,false,false");
}

TEST_F(DomShimTest, ErrorsReachTheWindow) {
  // An onerror handler that returns true marks the error as handled, so the listener does not get
  // to see second. Once the handler is null again, third arrives.
  EXPECT_EQ(js("const got = []; window.addEventListener('error', e => got.push(e.message)); "
               "__morva.reportError(new Error('first')); window.onerror = () => true; __morva.reportError('second'); "
               "window.onerror = null; __morva.reportError('third'); got.join()"),
            "first,third");
  // What a timer or a microtask leaves uncaught reaches the window as an ErrorEvent carrying the error itself;
  // a throwing listener stops nothing after it.
  // A page's microtasks run with the promise jobs, once the script that queued them ends.
  ASSERT_EQ(js("globalThis.seen = []; window.onerror = null; "
               "window.addEventListener('error', e => { seen.push(e.constructor.name + ':' + e.error.message); "
               "throw new Error('listener'); }); "
               "globalThis.timer = setTimeout(() => { throw new Error('timer'); }, 0); "
               "queueMicrotask(() => { throw new Error('micro'); }); queueMicrotask(() => seen.push('after')); "
               "__morva.enqueueMicrotask(() => { throw new Error('host'); }); seen.length"),
            "0");
  // Draining the queue here makes the order certain: micro, after and host are recorded in the
  // order they were queued, and the timer is still waiting when the next script starts.
  pump_queued_microtasks(engine);
  // The timer is fired by handing its id to the page, not by waiting for the clock, so its error
  // comes last and the test does not depend on timing.
  EXPECT_EQ(js("__morva.fireTimers([timer]); seen.join()"),
            "ErrorEvent:micro,after,ErrorEvent:host,ErrorEvent:timer");
}

TEST_F(DomShimTest, DomInterfacesAndExceptions) {
  // A known name gives its legacy code, 8 for NotFoundError, and an unknown name gives 0. With no
  // arguments the name is Error.
  EXPECT_EQ(js("[new DOMException('m', 'NotFoundError').code, new DOMException('m', 'Odd').code, "
               "new DOMException().name, DOMException.INDEX_SIZE_ERR, new DOMException('m') instanceof Error].join()"),
            "8,0,Error,1,true");
  // The fields are the prototype's, read only from an exception: the bare prototype, or an object made from
  // it, is refused, and a record made from the prototype's own keys fails on them.
  EXPECT_EQ(js("(() => { const e = new DOMException('gone', 'NotFoundError'); const refused = f => {"
               " try { f(); return 'read'; } catch (x) { return x.name; } };"
               " return [Object.keys(e).length, String(e), e.stack.split('\\n')[0],"
               " ['name', 'message', 'code'].filter(k => k in DOMException.prototype).join('+'),"
               " refused(() => DOMException.prototype.code), refused(() => Object.create(DOMException.prototype).name),"
               " refused(() => new URLSearchParams(DOMException.prototype))].join('|'); })()"),
            "0|NotFoundError: gone|NotFoundError: gone|name+message+code|TypeError|TypeError|TypeError");
  // A negative width extends to the left of x: from 10 with width -5 the edges are 5 and 10, so
  // left is the smaller one and not x. The positive height gives 10 and 14.
  EXPECT_EQ(js("const r = new DOMRect(10, 10, -5, 4); [r.left, r.right, r.top, r.bottom, DOMRect.fromRect({x: 2}).x, "
               "r instanceof DOMRectReadOnly].join()"),
            "5,10,10,14,2,true");
  // The div is never added to the document, so it is not connected, and its position against the
  // document has bit 1, disconnected, set. An argument that is not a node throws a TypeError.
  EXPECT_EQ(js("const e = document.createElement('div'); "
               "[e instanceof HTMLElement, e instanceof Element, e instanceof Node, e.ELEMENT_NODE, "
               "(() => { try { return e.compareDocumentPosition({}); } catch (x) { return x.name; } })(), "
               "e.compareDocumentPosition(document) & 1, e.isConnected, document.body.isConnected, "
               "document.createElement('input') instanceof HTMLInputElement, "
               "HTMLInputElement.prototype instanceof HTMLElement].join()"),
            "true,true,true,1,TypeError,1,false,true,true,true");
  // append turns a string into a text node, so the child types are 3 for the text and 1 for the
  // element.
  EXPECT_EQ(js("const frag = new DocumentFragment(); frag.append('t', document.createElement('b')); "
               "Array.from(frag.childNodes).map(n => n.nodeType).join()"),
            "3,1");
}

TEST_F(DomShimTest, StorageKeysAreItsNamedProperties) {
  // Values are stored as text, so assigning null gives the word null, where a real null would
  // print as nothing. An item named getItem is counted and can be read through the method, but it
  // does not replace the method, and Object.keys leaves it out: three items, two keys. After the
  // delete, b reads as null. Session storage is a separate store and stays empty.
  EXPECT_EQ(js("(() => { const s = localStorage; s.clear(); s.b = 1; s['a'] = null; s.setItem('getItem', 'x'); "
               "return [s.length, s.b, s.getItem('a'), typeof s.getItem, s.getItem('getItem'), 'b' in s, "
               "'zz' in s, Object.keys(s).join('/'), s instanceof Storage, delete s.b, s.getItem('b'), "
               "sessionStorage.length].join(); })()"),
            "3,1,null,function,x,true,false,a/b,true,true,,0");
  // A value whose text cannot be made leaves the item as it was, through either form.
  EXPECT_EQ(js("(() => { const bad = {toString() { throw new Error('no'); }}; localStorage.setItem('k', 'v'); "
               "const thrown = []; for (const write of [() => localStorage.setItem('k', bad), () => { "
               "localStorage.k = bad; }]) { try { write(); } catch (e) { thrown.push(e.message); } } "
               "return [thrown.join(), localStorage.k].join(); })()"),
            "no,no,v");
  // The new value 2 becomes text, the missing old value is null and the missing url is empty,
  // which print alike here. A length of 1 says that the type is the one required argument.
  EXPECT_EQ(js("(() => { const e = new StorageEvent('storage', {key: 'k', newValue: 2}); "
               "return [e.type, e.key, e.oldValue, e.newValue, e.url, e instanceof Event, StorageEvent.length].join(); "
               "})()"),
            "storage,k,,2,,true,1");
}

// The name is matched without regard to ASCII case, as TD shows. A name that is not known gives
// HTMLUnknownElement, but one with a hyphen, such as my-widget, may be a custom element and gives
// plain HTMLElement.
TEST_F(DomShimTest, NodeObjectsTakeTheInterfaceOfTheirKindAndLocalName) {
  // local name -> the interface its element is an instance of, and one it is not.
  const struct {
    const char* local_name;
    const char* is;
    // A neighbouring interface that must not match. Without it, an instanceof that answers true
    // for everything would pass the table.
    const char* is_not;
  } cases[] = {
      {"a", "HTMLAnchorElement", "HTMLDivElement"},  {"h3", "HTMLHeadingElement", "HTMLUnknownElement"},
      {"TD", "HTMLTableCellElement", "HTMLTableRowElement"}, {"video", "HTMLMediaElement", "HTMLAudioElement"},
      {"section", "HTMLElement", "HTMLUnknownElement"}, {"xxx", "HTMLUnknownElement", "HTMLSpanElement"},
      {"my-widget", "HTMLElement", "HTMLUnknownElement"}, {"input", "HTMLInputElement", "HTMLButtonElement"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local_name);
    // The clone is tested as well, so that the interface is shown to hold for objects made by
    // copying and not just for those from createElement.
    EXPECT_EQ(js(std::string("(() => { const e = document.createElement('") + c.local_name +
                 "'); return [e instanceof " + c.is + ", e instanceof " + c.is_not +
                 ", e instanceof HTMLElement, e.cloneNode() instanceof " + c.is + "].join(); })()"),
              "true,false,true,true");
  }
  // Text and comment are siblings under CharacterData, so a comment is not a Text, and neither is
  // an Element. replaceWith must still be found on a text node.
  EXPECT_EQ(js("const t = document.createTextNode('x'), c = document.createComment('y'); "
               "[t instanceof Text, t instanceof CharacterData, t instanceof Node, t instanceof Element, "
               "c instanceof Comment, c instanceof Text, typeof t.replaceWith].join()"),
            "true,true,true,false,true,false,function");
}

TEST_F(DomShimTest, NodeObjectsHoldOnlyTheirStateAndShareMembersThroughTheirPrototypes) {
  // Which prototype holds a member an object reaches ("none": the object has no such member).
  EXPECT_EQ(js("(() => { const d = document.createElement('div'), t = document.createTextNode('x'); "
               "const f = document.createDocumentFragment(); "
               "const at = (o, n) => { for (let p = o; p; p = Object.getPrototypeOf(p)) "
               "if (Object.prototype.hasOwnProperty.call(p, n)) return p === o ? 'own' : p.constructor.name; "
               "return 'none'; }; "
               "const members = o => Object.getOwnPropertyNames(o).filter(n => { "
               "const x = Object.getOwnPropertyDescriptor(o, n); return x.get || x.set || typeof x.value === 'function'; "
               "}).join(' '); "
               "return [members(d), d.__node_id !== undefined, "
               "at(d, 'appendChild'), at(d, 'textContent'), at(d, 'getAttribute'), at(d, 'classList'), "
               "at(d, 'style'), at(d, 'onpointerdown'), at(d, 'offsetWidth'), at(d, 'click'), "
               "at(t, 'appendChild'), at(t, 'getAttribute'), at(f, 'querySelector'), at(f, 'children')].join(); })()"),
            ",true,Node,Node,Element,Element,Element,Element,"
            "HTMLElement,HTMLElement,Node,none,DocumentFragment,DocumentFragment");
  // The shared members keep each object's state apart.
  EXPECT_EQ(js("(() => { const a = document.createElement('p'), b = document.createElement('p'); "
               "a.setAttribute('id', 'one'); const f = () => 1; a.onpointerdown = f; a.classList.add('x'); "
               "a.style.color = 'red'; "
               "return [a.id, b.id, a.onpointerdown === f, b.onpointerdown, a.classList === b.classList, "
               "a.style === b.style, b.className, Element.prototype.getAttribute.call(a, 'id'), "
               "Object.prototype.hasOwnProperty.call(Element.prototype, '__morva_handlers')].join(); })()"),
            "one,,true,,false,false,,one,false");
}

TEST_F(DomShimTest, TreeWalkersPruneRejectedNodesAndSkipSkippedOnes) {
  // The tree is kept on globalThis so that both scripts below walk the same nodes. The closing 0
  // stands in for a result that would otherwise be the tree itself.
  ASSERT_EQ(js("globalThis.tree = __fixture_tree(['div', ['p', {id: 'cut'}, ['i']], ['p', {id: 'skip'}, ['b']], "
               "['u']], document.body); 0"),
            "0");
  // Rejecting cut drops the paragraph together with its i, while skipping the other paragraph
  // still leads into its b, which gives B and U. A walker starts on its root, so nextNode does not
  // return it, but walking back from U passes B and ends at the DIV.
  EXPECT_EQ(js("const walked = []; const w = document.createTreeWalker(tree, NodeFilter.SHOW_ELEMENT, node => "
               "node.id === 'cut' ? NodeFilter.FILTER_REJECT : node.id === 'skip' ? NodeFilter.FILTER_SKIP : "
               "NodeFilter.FILTER_ACCEPT); for (let n = w.nextNode(); n; n = w.nextNode()) walked.push(n.tagName); "
               "const back = []; for (let n = w.previousNode(); n; n = w.previousNode()) back.push(n.tagName); "
               "walked.join() + ' ' + back.join()"),
            "B,U B,DIV");
  // A node iterator leaves a rejected node out but still visits its children.
  EXPECT_EQ(js("const it = document.createNodeIterator(tree, NodeFilter.SHOW_ELEMENT, node => "
               "node.id === 'cut' ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT); const seen = []; "
               "for (let n = it.nextNode(); n; n = it.nextNode()) seen.push(n.tagName); seen.join()"),
            "DIV,I,P,B,U");
}

TEST_F(DomShimTest, RangeBoundariesFollowTheNodesIndex) {
  // b has index 1 in host, so the boundary after it is offset 2 and the one before it is 1.
  // selectNode spans 1 to 2. selectNodeContents ends at 3, the number of children in host.
  EXPECT_EQ(
      js("const host = __fixture_tree(['div', ['a'], ['b'], ['c']], document.body); const b = host.childNodes[1]; "
         "const r = document.createRange(); r.setStartAfter(b); const after = [r.startContainer === host, "
         "r.startOffset].join(); r.setStartBefore(b); r.setEndAfter(b); "
         "const around = [r.startOffset, r.endOffset, r.collapsed].join(); r.selectNode(b); "
         "const node = [r.startOffset, r.endOffset].join(); r.selectNodeContents(host); "
         "[after, around, node, r.endOffset].join(' ')"),
      "true,2 1,2,false 1,2 3");
}

TEST_F(DomShimTest, SelectionRangesAndTheHostsSelection) {
  // Nothing is selected yet, so even index 0 is out of bounds. The error is a DOMException with
  // code 1, and its text form begins with its name.
  EXPECT_EQ(js("(() => { try { getSelection().getRangeAt(0); } catch (e) { "
               "return [String(e), e instanceof DOMException, e.code].join('|'); } })()"),
            "IndexSizeError: Selection range index out of bounds|true|1");
  // Equal start and end points make a caret, still with one range. The second call gives text and
  // end offset 2, and String(s) answers the text that was handed in. Clearing leaves no range. The
  // three calls each fire selectionchange once.
  EXPECT_EQ(js("const changes = []; document.addEventListener('selectionchange', () => changes.push(1)); "
               "const b = document.body; __morva_document_selection.set('', b.__node_id, 0, b.__node_id, 0); "
               "const s = document.getSelection(); const caret = [s.type, s.isCollapsed, s.rangeCount, "
               "s.anchorNode === b].join(); __morva_document_selection.set('hi', b.__node_id, 0, b.__node_id, 2); "
               "const text = [s.type, String(s), s.getRangeAt(0).endOffset].join(); "
               "__morva_document_selection.clear(); [caret, text, s.type, s.rangeCount, changes.length].join(' ')"),
            "Caret,true,1,true Range,hi,2 None 0 3");
}

TEST_F(DomShimTest, FormsSubmitThroughTheQueueUnlessCancelled) {
  // The cancelled request logs nothing. With cancel off, requestSubmit and submit add one entry
  // each, so the log ends at 2. A method the form does not know, such as PUT, reads as get. The
  // button has no type attribute and counts as a submit button, so it is accepted as the
  // submitter.
  EXPECT_EQ(js("const form = __fixture_tree(['form', {method: 'PUT'}, ['button', {id: 'go'}], ['input', {name: 'q'}]], "
               "document.body); const button = form.firstChild; let cancel = true; "
               "form.addEventListener('submit', e => { if (cancel) e.preventDefault(); }); "
               "form.requestSubmit(button); const afterCancelled = __fixture_log.submitted.length; cancel = false; "
               "form.requestSubmit(button); form.submit(); "
               "[afterCancelled, __fixture_log.submitted.length, form.method, form.action, form.enctype, "
               "button.form === form, form.lastChild.name].join()"),
            "0,2,get,about:blank,application/x-www-form-urlencoded,true,q");
  // A div is no submit button, so the request is refused with a TypeError before anything is
  // submitted. Reading constructor.name shows that it is the language's own error class.
  EXPECT_EQ(
      js("const lone = document.createElement('form'); "
         "(() => { try { lone.requestSubmit(document.createElement('div')); } catch (e) { return e.constructor.name + "
         "': ' + e.message; } })()"),
      "TypeError: requestSubmit submitter is not a submit button");
}

TEST_F(DomShimTest, CanvasAndMediaElementsWithoutTheirHosts) {
  // The first take empties the list of diagnostics, so the single entry counted afterwards belongs
  // to this getContext call. The context is null, which prints as the empty first place, while
  // toDataURL throws.
  EXPECT_EQ(js("__morva_dom.takeUnsupportedWebApiDiagnostics(); const c = document.createElement('canvas'); "
               "const context = c.getContext('2d'); const entries = __morva_dom.takeUnsupportedWebApiDiagnostics(); "
               "const thrown = (() => { try { c.toDataURL(); } catch (e) { return e.name; } })(); "
               "[context, entries.length, entries[0].api, thrown].join()"),
            ",1,HTMLCanvasElement.getContext,NotSupportedError");
  // play() reports its failure through a rejected promise, so the catch handler has not run when
  // this script returns. The pump below runs the promise jobs, and a script after it can read the
  // name.
  ASSERT_EQ(js("globalThis.played = ''; document.createElement('video').play().catch(e => played = e.name); 0"), "0");
  pump_queued_microtasks(engine);
  EXPECT_EQ(js("played"), "NotSupportedError");
}

}  // namespace
}  // namespace morva::js
