// The page's event queue and its engine-agnostic dispatch: the phases over a path taken from the document, the
// two stop flags, failures to build the event, and the dispatcher's own defaults (details and links).
#include <gtest/gtest.h>

#include "morva-scene/page/events/event_queue.h"
#include "morva-scene/page/input/dispatch.h"
#include "morva-scene/page/input/page_input.h"
#include "page_input_fixture.h"

namespace morva::scene {
namespace {

using testing::RecordingListenerSide;

// Node 7 in node 3 in node 1 (the root), and nothing else.
SharedDocuments nested_documents() {
  // Links are made in both directions, child to parent and parent to child. A parent has to be
  // added before its children, because add looks it up to append the child's id.
  web::ViewDocument document;
  const auto add = [&](web::NodeId id, std::optional<web::NodeId> parent) {
    web::ViewNode& node = document.emplace_node(id, web::NodeKind::element(), web::ElementTag(web::TagKind::Div));
    node.parent = parent;
    if (parent) document.node(*parent)->children.push_back(id);
  };
  add(1, std::nullopt);
  add(3, 1);
  add(7, 3);
  document.root = 1;
  // The form control, paint and dirty cells are empty: these tests need the tree to build event
  // paths from and nothing else.
  return {base::SharedCell<web::ViewDocument>(std::move(document)),
          base::SharedCell<web::FormControlStates>(web::FormControlStates{}),
          base::SharedCell<web::PaintTable>(web::PaintTable{}), base::SharedCell<web::DirtySet>(web::DirtySet{})};
}

// Coalescing looks at the last record in the queue alone, and needs the same target and the same
// bubbles flag. The newer scroll replaces the older, so its detail is the one that remains.
TEST(EventQueueTest, OnlyBackToBackScrollsOfOneTargetCoalesceIntoTheNewer) {
  // The detail number has no meaning for the scroll here; it tells which of two otherwise equal
  // records survived.
  const auto scroll = [](const char* target, std::int32_t detail, bool bubbles = true) {
    js::DomEventRecord record = js::init_dom_event("scroll", target);
    record.detail = detail;
    record.bubbles = bubbles;
    return record;
  };
  EventQueue same;
  same.push_coalescing_scroll(scroll("5", 1));
  same.push_coalescing_scroll(scroll("5", 2));
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same.records().front().detail, 2);

  // Merging across the click would move a scroll to the other side of it, so three records remain
  // in the order they were pushed.
  EventQueue click_between;
  click_between.push_coalescing_scroll(scroll("5", 1));
  click_between.push(js::init_dom_event("click", "5"));
  click_between.push_coalescing_scroll(scroll("5", 2));
  EXPECT_EQ(click_between.size(), 3u);

  // Same target and back to back, but one would reach the ancestors' bubble listeners and the
  // other would not, so neither can stand in for the other.
  EventQueue other_bubbles;
  other_bubbles.push_coalescing_scroll(scroll("5", 1, true));
  other_bubbles.push_coalescing_scroll(scroll("5", 2, false));
  EXPECT_EQ(other_bubbles.size(), 2u);

  EventQueue other_target;
  other_target.push_coalescing_scroll(scroll("5", 1));
  other_target.push_coalescing_scroll(scroll("6", 2));
  EXPECT_EQ(other_target.size(), 2u);
}

// One dispatch and the complete list of steps it must take. The target is a node id as text, or
// the word window or document; without a document the page knows no ancestors for an id.
struct PathCase {
  const char* name;
  const char* target;
  bool with_document;
  bool bubbles;
  std::vector<std::string> steps;
};

class DispatchPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(DispatchPathTest, VisitsTheEntriesAndStoresInPhaseOrder) {
  const PathCase& c = GetParam();
  PageInput page(c.with_document ? std::optional(nested_documents()) : std::nullopt);
  RecordingListenerSide side;
  // Logs each visit to an entry's listener store, whether or not a listener is registered there.
  // That is why no listener is added in this test.
  side.log_steps = true;
  js::DomEventRecord record = js::init_dom_event("custom", c.target);
  record.bubbles = c.bubbles;
  // The value is true because nothing prevents the event, so its default may go ahead.
  ASSERT_TRUE(dispatch_event(page, side, record).value());
  EXPECT_EQ(side.steps, c.steps);
}

// Capture runs from the window down and bubble runs back up. At each entry the native store comes
// before the script store, and the window has native steps only. At the target the native store
// finishes both its capture and bubble listeners before the script store starts. For node 7 this
// makes 7 capture steps, 4 at the target and 7 bubble steps.
INSTANTIATE_TEST_SUITE_P(
    Paths, DispatchPathTest,
    ::testing::Values(
        PathCase{"NodeInTheDocument", "7", true, true,
                 {"window capture native capture", "document capture native capture",
                  "document capture script capture", "1 capture native capture", "1 capture script capture",
                  "3 capture native capture", "3 capture script capture", "7 target native capture",
                  "7 target native bubble", "7 target script capture", "7 target script bubble",
                  "3 bubble native bubble", "3 bubble script bubble", "1 bubble native bubble",
                  "1 bubble script bubble", "document bubble native bubble", "document bubble script bubble",
                  "window bubble native bubble"}},
        PathCase{"NoDocumentCollapsesTheAncestors", "7", false, true,
                 {"window capture native capture", "document capture native capture",
                  "document capture script capture", "7 target native capture", "7 target native bubble",
                  "7 target script capture", "7 target script bubble", "document bubble native bubble",
                  "document bubble script bubble", "window bubble native bubble"}},
        PathCase{"WindowHasOnlyItsNativeListeners", "window", true, true,
                 {"window target native capture", "window target native bubble"}},
        PathCase{"DocumentCapturesOnlyAtTheWindow", "document", true, false,
                 {"window capture native capture", "document target native capture", "document target native bubble",
                  "document target script capture", "document target script bubble"}},
        PathCase{"NonBubblingStopsAtTheTarget", "7", true, false,
                 {"window capture native capture", "document capture native capture",
                  "document capture script capture", "1 capture native capture", "1 capture script capture",
                  "3 capture native capture", "3 capture script capture", "7 target native capture",
                  "7 target native bubble", "7 target script capture", "7 target script bubble"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both flags are raised by the first capture listener on the document. The second listener there
// tells them apart, while the ones on nodes 7 and 1 stay silent in both rounds because the path
// ends at the document.
TEST(DispatchTest, StopPropagationLetsTheEntrysOtherListenersRunAndStopImmediateDoesNot) {
  for (const bool immediate : {false, true}) {
    PageInput page(nested_documents());
    RecordingListenerSide side;
    side.add("document", "click", ListenerStore::Script, true, "first", [immediate](RecordingListenerSide& s) {
      immediate ? s.stop_immediate() : s.stop();
    });
    side.add("document", "click", ListenerStore::Script, true, "second");
    side.add("7", "click", ListenerStore::Native, false, "target");
    side.add("1", "click", ListenerStore::Script, false, "bubble");
    ASSERT_TRUE(dispatch_event(page, side, js::init_dom_event("click", "7")).has_value());
    const std::vector<std::string> expected =
        immediate ? std::vector<std::string>{"first@document"}
                  : std::vector<std::string>{"first@document", "second@document"};
    EXPECT_EQ(side.calls, expected) << (immediate ? "stopImmediatePropagation" : "stopPropagation");
  }
}

// The returned value says whether the default may go ahead: false for the cancelable wheel event,
// true for the other, although the same listener calls prevent both times. The listener is on node
// 3, so the event gets to it by bubbling from node 7.
TEST(DispatchTest, PreventingACancelableEventReportsTheDefaultPreventedAndANonCancelableOneDoesNot) {
  for (const bool cancelable : {true, false}) {
    PageInput page(nested_documents());
    RecordingListenerSide side;
    side.add("3", "wheel", ListenerStore::Native, false, "p", [](RecordingListenerSide& s) { s.prevent(); });
    js::DomEventRecord record = js::init_dom_event("wheel", "7");
    record.cancelable = cancelable;
    EXPECT_EQ(dispatch_event(page, side, record).value(), !cancelable);
  }
}

// The flag holds for the length of one dispatch, so it can only be seen from inside a listener.
// Both listeners copy it into seen, and the flag is read again after the dispatches.
TEST(DispatchTest, UserInputTypesSetTheFocusFlagForTheDispatchAndRestoreItAfterAFailedBuildToo) {
  PageInput page(nested_documents());
  RecordingListenerSide side;
  std::vector<bool> seen;
  for (const char* type : {"click", "custom"}) {
    side.add("7", type, ListenerStore::Script, false, type, [&](RecordingListenerSide&) {
      seen.push_back(page.focus.borrow()->user_input_dispatch_active);
    });
  }
  ASSERT_TRUE(dispatch_event(page, side, js::init_dom_event("click", "7")).has_value());
  ASSERT_TRUE(dispatch_event(page, side, js::init_dom_event("custom", "7")).has_value());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(page.focus.borrow()->user_input_dispatch_active);

  // Makes building the event fail, which ends the dispatch early. The flag must be down on this
  // way out too, or later events would count as user input.
  side.build_error = "boom";
  const base::Result<bool> failed = dispatch_event(page, side, js::init_dom_event("keydown", "7"));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "failed to build JS event: boom");
  EXPECT_FALSE(page.focus.borrow()->user_input_dispatch_active);
  EXPECT_EQ(side.calls.size(), 2u);  // nothing ran for the failed record
}

// Ids are checked against the document. Node 7 and its related node 3 resolve to elements, 99 is
// well formed but not held, and abc is no id at all. The words window and document resolve to
// themselves.
TEST(DispatchTest, TargetsResolveToElementsOnlyForIdsTheDocumentHolds) {
  PageInput page(nested_documents());
  RecordingListenerSide side;
  js::DomEventRecord focusin = js::new_focusin_event("7", "3");
  ASSERT_TRUE(dispatch_event(page, side, focusin).has_value());
  js::DomEventRecord unknown = js::new_focusin_event("99", "abc");
  ASSERT_TRUE(dispatch_event(page, side, unknown).has_value());
  ASSERT_TRUE(dispatch_event(page, side, js::new_focusout_event("window", "document")).has_value());
  // One entry per dispatch, in order. An unknown target becomes null for script, while an unknown
  // related target has no value at all.
  EXPECT_EQ(side.targets, (std::vector<ScriptTarget>{ScriptTarget::Element, ScriptTarget::Null, ScriptTarget::Window}));
  EXPECT_EQ(side.related_targets, (std::vector<std::optional<ScriptTarget>>{
                                      ScriptTarget::Element, std::nullopt, ScriptTarget::Document}));
}

// ---- The dispatcher's own defaults ----

TEST(DispatchDefaultsTest, OnlyTheFirstSummaryTogglesItsDetailsAndToggleIsQueuedForTheNextDrain) {
  // Two summaries in one details element: the first acts as its toggle, the second is ordinary
  // content.
  auto page = testing::page_from_html(
      "<details id=d><summary id=first><span id=inner>more</span></summary><summary id=second>x</summary>"
      "</details>");
  PageInput& input = page->input();
  RecordingListenerSide side;
  // The click is on a span inside the summary, so the dispatcher has to find the summary among the
  // target's ancestors.
  ASSERT_TRUE(dispatch_event(input, side, js::init_dom_event("click", testing::node_text(*page, "inner"))).value());
  // The attribute changes during the dispatch itself, while the toggle event waits in the queue.
  // Its listeners will therefore find the new state already in place.
  EXPECT_TRUE(page->document().borrow()->attribute(testing::node_id(*page, "d"), "open").has_value());
  ASSERT_EQ(input.events.size(), 1u);
  const js::DomEventRecord& toggle = input.events.records().front();
  EXPECT_EQ(toggle.event_type, "toggle");
  EXPECT_EQ(toggle.target, testing::node_text(*page, "d"));
  EXPECT_FALSE(toggle.bubbles || toggle.cancelable);

  // Had this click toggled too, the details would be closed again and a second toggle would be
  // queued behind the first, which nothing has drained yet.
  ASSERT_TRUE(dispatch_event(input, side, js::init_dom_event("click", testing::node_text(*page, "second"))).value());
  EXPECT_TRUE(page->document().borrow()->attribute(testing::node_id(*page, "d"), "open").has_value());
  EXPECT_EQ(input.events.size(), 1u);
}

// One click on a link and its two possible results: a changed URL on the page itself, or a
// navigation left pending. When the dispatcher does not follow the link, neither changes.
struct LinkCase {
  const char* name;
  std::string attributes;
  js::Modifiers modifiers;
  std::int32_t button;
  bool prevent;
  std::string url_after;                    // the page's URL after the click
  std::vector<std::string> pending;         // the navigations it asked for
};

class LinkDefaultTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkDefaultTest, FollowsOnlyAPlainMainButtonClick) {
  const LinkCase& c = GetParam();
  auto page = testing::page_from_html("<a id=l " + c.attributes + "><span id=s>go</span></a>");
  RecordingListenerSide side;
  // A capturing listener on the window runs ahead of the rest of the path, so the click is already
  // prevented before it reaches the link.
  if (c.prevent) side.add("window", "click", ListenerStore::Native, true, "p", [](auto& s) { s.prevent(); });
  // The click is aimed at the span within the link, so the link has to be found above the target.
  js::DomEventRecord click = js::new_mouse_event("click", testing::node_text(*page, "s"), 1, 1, std::nullopt, 0,
                                                 c.modifiers);
  click.button = c.button;
  ASSERT_TRUE(dispatch_event(page->input(), side, click).has_value());
  const PageNavigationState& navigation = page->input().navigation;
  EXPECT_EQ(navigation.url, c.url_after);
  // A followed fragment adds a history entry, making two. A pending navigation has not happened
  // yet, so it leaves the single entry the page started with.
  EXPECT_EQ(navigation.history.size(), c.url_after == page->url() ? 1u : 2u);
  std::vector<std::string> pending;
  for (const auto& p : navigation.pending) pending.push_back(p.url);
  EXPECT_EQ(pending, c.pending);
}

// Has to equal the URL the fixture gives its page, because cases that stay on the page expect to
// find exactly this string afterwards.
const std::string kPage = "https://app.test/index.html";
// A fragment is followed at once, with blanks around the href ignored. Another document is left
// pending with its href as written, not yet resolved. The target keyword and the javascript scheme
// are matched without regard to case. In the modifier braces the second flag is ctrl.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkDefaultTest,
    ::testing::Values(LinkCase{"FragmentBetweenBlanks", "href=' #x '", {}, 0, false, kPage + "#x", {}},
                      LinkCase{"OtherDocument", "href='next.html'", {}, 0, false, kPage, {"next.html"}},
                      LinkCase{"SelfInCapitals", "href='next.html' target=_SELF", {}, 0, false, kPage, {"next.html"}},
                      LinkCase{"JavascriptInMixedCase", "href='JavaScript:x'", {}, 0, false, kPage, {}},
                      LinkCase{"BlankTarget", "href='next.html' target=_blank", {}, 0, false, kPage, {}},
                      LinkCase{"Download", "href='next.html' download", {}, 0, false, kPage, {}},
                      LinkCase{"Control", "href='#x'", {false, true, false, false}, 0, false, kPage, {}},
                      LinkCase{"MiddleButton", "href='#x'", {}, 1, false, kPage, {}},
                      LinkCase{"Prevented", "href='#x'", {}, 0, true, kPage, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Resolving only builds the address: next.html replaces the last part of the path, so
// /a/index.html becomes /a/next.html. Whether the page may go there is not decided here.
TEST(DispatchDefaultsTest, ALinkNavigationResolvesAgainstThePageAndLeavesTheVerdictToTheEntry) {
  EXPECT_EQ(resolve_link_navigation("https://app.test/a/index.html", "next.html").value(),
            "https://app.test/a/next.html");
  EXPECT_EQ(resolve_link_navigation("file:///srv/app/index.html", "file:///srv/app/b.html").value(),
            "file:///srv/app/b.html");
  // A web page's link to a local file resolves; the navigation entry refuses it with its own line.
  EXPECT_EQ(resolve_link_navigation("https://app.test/", "file:///etc/passwd").value(), "file:///etc/passwd");
}

}  // namespace
}  // namespace morva::scene
