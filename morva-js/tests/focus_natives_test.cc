// A script's focus(), blur() and click() on the element natives: focus moves in the page's focus record and every
// move is recorded for the tick; a text entry keeps focus against a script outside user input, a menu item against
// anything; disabled controls, gone nodes and non-ids change nothing; clicks wait for the tick. A script's click()
// with the shim dispatches at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/tests/live_page_fixture.h"
#include "morva-web/dom/size_write_count.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;
using testing::WithShim;

constexpr std::string_view kPage =
    "<body><input id=field><input id=other><button id=b>b</button><button id=off disabled>x</button>"
    "<div id=menu role=MenuItemRadio tabindex=0>m</div><div id=plain>p</div>"
    "<section id=s><input id=inner></section></body>";

struct FocusPage : LiveDomPage {
  FocusPage() : LiveDomPage(kPage) {}
  base::SharedCell<FocusState> focus() { return records.page_state.borrow()->focus; }
  std::optional<NodeId> focused() { return focus().borrow()->focused; }
  std::vector<FocusEventEntry> pending() { return focus().borrow()->pending; }
  void focus_call(const std::string& html_id) { (void)call("__morva_el_focus(" + arg(html_id) + ")"); }
};

TEST(FocusNatives, FocusMovesAndRecordsEachChange) {
  FocusPage page;
  const NodeId b = page.id("b");
  const NodeId plain = page.id("plain");
  page.focus_call("b");
  EXPECT_EQ(page.focused(), b);
  EXPECT_EQ(page.pending(), (std::vector<FocusEventEntry>{{"focus", b, std::nullopt}}));
  page.focus_call("plain");
  page.focus_call("plain");  // already focused: nothing more
  EXPECT_EQ(page.pending(), (std::vector<FocusEventEntry>{
                                {"focus", b, std::nullopt}, {"blur", b, plain}, {"focus", plain, b}}));

  // blur() of a node without focus changes nothing; of the focused one, clears it.
  (void)page.call("__morva_el_blur(" + page.arg("b") + ")");
  EXPECT_EQ(page.focused(), plain);
  (void)page.call("__morva_el_blur(" + page.arg("plain") + ")");
  EXPECT_EQ(page.focused(), std::nullopt);
  EXPECT_EQ(page.pending().back(), (FocusEventEntry{"blur", plain, std::nullopt}));

  // The script side takes the changes once.
  EXPECT_EQ(page.call("__morva_takeFocusEvents()"),
            "[[\"focus\",\"" + std::to_string(b) + "\",null],[\"blur\",\"" + std::to_string(b) + "\",\"" +
                std::to_string(plain) + "\"],[\"focus\",\"" + std::to_string(plain) + "\",\"" + std::to_string(b) +
                "\"],[\"blur\",\"" + std::to_string(plain) + "\",null]]");
  EXPECT_EQ(page.call("__morva_takeFocusEvents()"), "[]");
}

// Focus rules change computed values, so whoever keeps one (canvas text its direction) must see every move: each
// moves the computed-style count, whichever road it takes.
TEST(FocusNatives, EveryMoveMovesTheComputedStyleCount) {
  LiveDomPage page(kPage, WithShim::Yes);
  const struct {
    const char* move;
    const char* script;
  } moves[] = {
      {"focus", "document.getElementById('b').focus()"},
      {"to another", "document.getElementById('field').focus()"},
      {"blur", "document.getElementById('field').blur()"},
      {"focused subtree removed", "document.getElementById('inner').focus(); __morva_takeFocusEvents();"
                                  " document.body.removeChild(document.getElementById('s'))"},
  };
  for (const auto& m : moves) {
    const std::uint64_t before = web::watched_write_counts().computed_style.load();
    (void)page.call(std::string("(function () { ") + m.script + "; })()");
    EXPECT_NE(web::watched_write_counts().computed_style.load(), before) << m.move;
  }
}

TEST(FocusNatives, RefusedMovesChangeNothing) {
  FocusPage page;
  page.focus_call("b");
  (void)page.call("__morva_takeFocusEvents()");
  for (const std::string& call : std::vector<std::string>{"__morva_el_focus('abc')", "__morva_el_focus('4294967296')",
                                 "__morva_el_focus(" + page.arg("off") + ")", "__morva_el_focus('99999')"}) {
    EXPECT_EQ(page.call(call), "undefined") << call;
    EXPECT_EQ(page.focused(), page.id("b")) << call;
  }
  EXPECT_TRUE(page.pending().empty());
}

TEST(FocusNatives, TextEntriesAndMenuItemsKeepFocusOutsideUserInput) {
  FocusPage page;
  page.focus_call("field");
  // A button may not take focus from a text entry while no user input is dispatched; another text entry may.
  page.focus_call("b");
  EXPECT_EQ(page.focused(), page.id("field"));
  page.focus_call("other");
  EXPECT_EQ(page.focused(), page.id("other"));
  page.focus().borrow_mut()->user_input_dispatch_active = true;
  page.focus_call("b");
  EXPECT_EQ(page.focused(), page.id("b"));

  // A menu item (its role in any case) keeps focus from anything outside user input, text entries included.
  page.focus_call("menu");
  page.focus().borrow_mut()->user_input_dispatch_active = false;
  page.focus_call("inner");
  page.focus_call("plain");
  EXPECT_EQ(page.focused(), page.id("menu"));
}

TEST(FocusNatives, ClicksWaitForTheTickOncePerCall) {
  FocusPage page;
  (void)page.call("__morva_el_click('abc'); __morva_el_click('99999'); __morva_el_click(" + page.arg("b") +
                  "); __morva_el_click(" + page.arg("b") + ")");
  EXPECT_EQ(page.records.page_state.borrow()->click_queue, (std::vector<NodeId>{page.id("b"), page.id("b")}));
}

// A script's click() dispatches its click at once, with the activation behaviour inside the dispatch: a checkbox
// is checked while its listeners run (and unchecked again when one cancels), a submit button's form hears
// "submit" before click() returns, a label clicks its control, and a disabled control or a click() re-entered from
// its own listener does nothing. A link's following is left to the tick, without a second click event.
TEST(ScriptClick, DispatchesAtOnceWithTheActivationBehaviour) {
  LiveDomPage page(
      "<body><form id=f><input id=box type=checkbox><label id=l for=box>x</label>"
      "<button id=go>go</button><button id=off disabled>off</button></form>"
      "<a id=link href='#there'>a</a></body>",
      WithShim::Yes);
  EXPECT_EQ(page.call("(function () { var box = document.getElementById('box'), seen = [];"
                      " box.addEventListener('click', function (e) { seen.push('click:' + box.checked + ':' +"
                      "  e.isTrusted + ':' + (e instanceof MouseEvent)); box.click(); });"
                      " box.addEventListener('change', function () { seen.push('change'); });"
                      " box.click(); seen.push('after:' + box.checked); return seen.join(); })()"),
            "click:true:false:true,change,after:true");
  EXPECT_EQ(page.call("(function () { var box = document.getElementById('box');"
                      " var cancel = function (e) { e.preventDefault(); }; box.addEventListener('click', cancel);"
                      " box.click(); box.removeEventListener('click', cancel); return box.checked; })()"),
            "true");
  EXPECT_EQ(page.call("(function () { var box = document.getElementById('box'); document.getElementById('l').click();"
                      " return box.checked; })()"),
            "false");
  EXPECT_EQ(page.call("(function () { var seen = []; var f = document.getElementById('f');"
                      " f.addEventListener('submit', function (e) { seen.push('submit:' + (e.submitter &&"
                      "  e.submitter.id)); e.preventDefault(); });"
                      " document.getElementById('off').addEventListener('click', function () { seen.push('off'); });"
                      " document.getElementById('off').click(); document.getElementById('go').click();"
                      " seen.push('returned'); return seen.join(); })()"),
            "submit:go,returned");
  EXPECT_TRUE(page.records.page_state.borrow()->click_queue.empty());

  EXPECT_EQ(page.call("(function () { var n = 0; var link = document.getElementById('link');"
                      " link.addEventListener('click', function () { n++; }); link.click(); return n; })()"),
            "1");
  const auto state = page.records.page_state.borrow();
  EXPECT_EQ(state->click_defaults_queue, (std::vector<NodeId>{page.id("link")}));
  EXPECT_TRUE(state->click_queue.empty());
}

// Removing a subtree through an element object hands the focus it holds over first: the removal goes through and
// the focused element gets its blur and focusout.
TEST(FocusNatives, RemovingTheFocusedSubtreeThroughItsElementObjectBlursIt) {
  LiveDomPage page(kPage, WithShim::Yes);
  EXPECT_EQ(page.call("(function () { var s = document.getElementById('s'), i = document.getElementById('inner');"
                      " globalThis.seen = []; i.addEventListener('blur', function () { seen.push('blur'); });"
                      " s.addEventListener('focusout', function (e) { seen.push('focusout@' + e.target.id); });"
                      " i.focus(); __morva_takeFocusEvents(); document.body.removeChild(s);"
                      " return seen.join() + '|' + (document.activeElement === document.body); })()"),
            "blur,focusout@inner|true");
  EXPECT_EQ(page.records.page_state.borrow()->focus.borrow()->focused, std::nullopt);
  // With nothing focused the body is the active element, and removing any subtree through it works.
  EXPECT_EQ(page.call("(function () { var p = document.getElementById('plain'); document.body.removeChild(p);"
                      " return p.isConnected; })()"),
            "false");
}

}  // namespace
}  // namespace morva::js
