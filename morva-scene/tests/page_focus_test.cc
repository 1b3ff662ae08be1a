// Focus on a page: the events a move queues, what refuses focus, the tabindex rules and the sequential order;
// and the order its deferred and asynchronous scripts run in.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/error.h"
#include "morva-scene/page/input/focus_dispatch.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-scene/page/input/sequential_focus.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-scene/page/tick/hover_restyle.h"
#include "morva-scene/page/sources/script_order.h"
#include "morva-web/paint/stream_items.h"
#include "page_input_fixture.h"

namespace morva::scene {
namespace {

using testing::node_id;
using testing::node_text;

// "<type>(<target>,<related>)" of the queued records, and the queue emptied.
std::vector<std::string> take_focus_records(PageInput& input) {
  // Taking the records empties the queue, so a later call sees just what was queued since. A
  // record without a related node shows "-".
  std::vector<std::string> out;
  for (const auto& record : input.events.take_all()) {
    out.push_back(record.event_type + "(" + record.target + "," + record.related_target.value_or("-") + ")");
  }
  return out;
}

TEST(FocusTest, AMoveQueuesBlurAndFocusoutThenFocusAndFocusinEachNamingTheOther) {
  auto page = testing::page_from_html("<input id=a><input id=b>");
  PageInput& input = page->input();
  const std::string a = node_text(*page, "a");
  const std::string b = node_text(*page, "b");
  // Nothing held focus before, so there is no blur pair and no related node.
  input.focus_node(a, false);
  EXPECT_EQ(take_focus_records(input), (std::vector<std::string>{"focus(" + a + ",-)", "focusin(" + a + ",-)"}));
  input.focus_node(b, false);
  EXPECT_EQ(take_focus_records(input),
            (std::vector<std::string>{"blur(" + a + "," + b + ")", "focusout(" + a + "," + b + ")",
                                      "focus(" + b + "," + a + ")", "focusin(" + b + "," + a + ")"}));
  // The form control being edited follows the focus, and the blur at the end of the test clears
  // both.
  EXPECT_EQ(page->form_controls().borrow()->editing, node_id(*page, "b"));

  // The node that holds focus again, or a text that names no node: nothing at all.
  input.focus_node(b, true);
  input.focus_node("abc", false);
  EXPECT_TRUE(take_focus_records(input).empty());
  EXPECT_EQ(input.focus.borrow()->focused, node_id(*page, "b"));
  EXPECT_EQ(input.focus_visible_node, node_id(*page, "b"));  // the repeat still updated the flag

  // A blur takes effect when it names the node that holds focus. A late one for `a`, after focus
  // has moved to `b`, must not take the focus from `b`.
  dispatch_blur_event(input, a);  // not the focused node
  EXPECT_TRUE(take_focus_records(input).empty());
  dispatch_blur_event(input, b);
  EXPECT_EQ(take_focus_records(input), (std::vector<std::string>{"blur(" + b + ",-)", "focusout(" + b + ",-)"}));
  EXPECT_FALSE(input.focus.borrow()->focused);
  EXPECT_FALSE(page->form_controls().borrow()->editing);
}

// The outline colour each node paints with, from the page's paint output at `epoch`.
std::map<web::NodeId, std::string> painted_outlines(Page& page, std::uint64_t epoch) {
  std::map<web::NodeId, std::string> out;
  for (const web::PaintStreamItem& item : page.paint_output(epoch)->stream.items) {
    // `item_as` gives null for items of other kinds, which are skipped. The map holds one colour
    // for a node, so a second outline on the same node would replace the first.
    if (const auto* outline = web::item_as<web::OutlineItem>(item)) {
      out[item.node_id] = outline->color.to_hex();
    }
  }
  return out;
}

TEST(FocusPaintTest, TheFocusStylesOfTheFocusAsItStandsArePainted) {
  auto page = testing::page_from_html(
      "<style>input:focus{outline:3px solid rgb(255,255,0)} form:focus-within{outline:1px solid rgb(0,0,255)}"
      "button:focus-visible{outline:2px solid rgb(255,0,0)}</style>"
      "<form id=f><input id=a></form><button id=b>Go</button>");
  PageInput& input = page->input();
  const web::NodeId a = node_id(*page, "a");
  const web::NodeId f = node_id(*page, "f");
  const web::NodeId b = node_id(*page, "b");
  using Outlines = std::map<web::NodeId, std::string>;
  std::uint64_t epoch = 1;
  // The function reports whether the painted focus had to change. With nothing focused yet there
  // is nothing to apply.
  EXPECT_FALSE(apply_painted_focus(*page));
  EXPECT_EQ(painted_outlines(*page, epoch), Outlines{});

  input.focus_node(std::to_string(a), false);  // a click: a text field shows its focus all the same
  EXPECT_TRUE(apply_painted_focus(*page));
  // One focus change paints two outlines: yellow on the field through `:focus`, and blue on the
  // form around it through `:focus-within`. The epoch is raised for this and the later paints.
  EXPECT_EQ(painted_outlines(*page, ++epoch), (Outlines{{f, "#0000ff"}, {a, "#ffff00"}}));
  EXPECT_FALSE(apply_painted_focus(*page));  // nothing moved since

  // A button's focus-visible style only when its focus is shown, as after Tab.
  input.focus_node(std::to_string(b), false);
  // True although the button gains no outline: the field and its form lose theirs. The sheet
  // styles the button for `:focus-visible` only, and this focus was given without it.
  EXPECT_TRUE(apply_painted_focus(*page));
  EXPECT_EQ(painted_outlines(*page, ++epoch), Outlines{});
  // The same node again with the visible flag set. No focus event comes from this, but the painted
  // state changes, so the restyle must look at the flag as well as at the node.
  input.focus_node(std::to_string(b), true);
  EXPECT_TRUE(apply_painted_focus(*page));
  EXPECT_EQ(painted_outlines(*page, ++epoch), (Outlines{{b, "#ff0000"}}));

  dispatch_blur_event(input, std::to_string(b));
  EXPECT_TRUE(apply_painted_focus(*page));
  EXPECT_EQ(painted_outlines(*page, ++epoch), Outlines{});
}

TEST(FocusTest, HiddenInertAndUndisplayedAncestorsRefuseFocusAndVisibilityCountsOnlyOnTheTarget) {
  auto page = testing::page_from_html(
      "<div inert><button id=inert>x</button></div>"
      "<div hidden><button id=hidden>x</button></div>"
      "<div style='display:none'><button id=none>x</button></div>"
      "<div style='visibility:hidden'><button id=shown style='visibility:visible'>x</button>"
      "<button id=invisible>x</button></div>"
      "<button id=disabled disabled>x</button>");
  const auto document = page->document().borrow();
  const auto states = page->form_controls().borrow();
  const auto focusable = [&](const char* id) { return is_focusable(*document, *states, node_id(*page, id)); };
  EXPECT_FALSE(focusable("inert"));
  EXPECT_FALSE(focusable("hidden"));
  EXPECT_FALSE(focusable("none"));
  // `visibility` is inherited but a descendant can set it back, so the target's own computed value
  // decides. `inert`, `hidden` and `display:none` on an ancestor cannot be undone from below,
  // which is why the first three fail.
  EXPECT_TRUE(focusable("shown"));
  // Sits in the same hidden parent without a style of its own, so it inherits `hidden` and is
  // refused.
  EXPECT_FALSE(focusable("invisible"));
  EXPECT_FALSE(focusable("disabled"));
}

TEST(FocusTest, ATabindexOrTheElementsKindMakesItFocusable) {
  auto page = testing::page_from_html(
      "<div id=minus tabindex=-1>x</div><div id=spaced tabindex=' 3 '>x</div><div id=fraction tabindex=1.5>x</div>"
      "<div id=empty tabindex=''>x</div><div id=sign tabindex='+'>x</div>"
      "<a id=link href='#'>x</a><a id=anchor>x</a><video id=controls controls></video><video id=bare></video>"
      "<summary id=summary>x</summary><div id=editable contenteditable>x</div>"
      "<div id=plain contenteditable=PLAINTEXT-ONLY>x</div><div id=off contenteditable=false>x</div>");
  const auto document = page->document().borrow();
  const auto states = page->form_controls().borrow();
  // A tabindex counts when it parses as a whole number, with spaces around it allowed and negative
  // values included. "1.5", "" and "+" count as no tabindex, and a plain div is not focusable by
  // itself. For the rest the kind decides: a link needs `href`, a video needs `controls`, and
  // `contenteditable` ignores case.
  const std::pair<const char*, bool> cases[] = {
      {"minus", true},     {"spaced", true},   {"fraction", false}, {"empty", false},    {"sign", false},
      {"link", true},      {"anchor", false},  {"controls", true},  {"bare", false},     {"summary", true},
      {"editable", true},  {"plain", true},    {"off", false},
  };
  for (const auto& [id, expected] : cases) {
    EXPECT_EQ(is_focusable(*document, *states, node_id(*page, id)), expected) << id;
  }
}

TEST(FocusTest, TabVisitsPositiveTabindexesAscendingThenTheRestInDocumentOrderAndWraps) {
  auto page = testing::page_from_html(
      "<button id=A tabindex=2>A</button><button id=B tabindex=0>B</button><button id=C tabindex=1>C</button>"
      "<button id=D>D</button><button id=E tabindex=2>E</button><button id=F tabindex=-1>F</button>");
  PageInput& input = page->input();
  std::vector<std::string> visited;
  const auto name_of = [&](web::NodeId id) {
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
      // Compares node ids, since the focus state holds ids and not names. A node outside the list
      // shows as "?" in the failure text.
      if (node_id(*page, name) == id) return std::string(name);
    }
    return std::string("?");
  };
  // Five buttons can be reached, so the sixth step shows the wrap.
  for (int i = 0; i < 6; ++i) {
    navigate_sequential_focus(input, false);
    visited.push_back(name_of(*input.focus.borrow()->focused));
  }
  // C has index 1 and comes first, then A and E share index 2 and keep document order. B (0) and D
  // (none) follow as equals, F (-1) is skipped, and the sixth step returns to C.
  EXPECT_EQ(visited, (std::vector<std::string>{"C", "A", "E", "B", "D", "C"}));
  // C is the first stop, so going backwards from it wraps to the last one, D.
  navigate_sequential_focus(input, true);  // Shift+Tab from C
  EXPECT_EQ(name_of(*input.focus.borrow()->focused), "D");
  EXPECT_TRUE(input.host_driven_focus_node.has_value());
}

TEST(FocusTest, TheFocusOrderPutsPositiveIndexesFirstAndCountsNegativeOnesAsZero) {
  // A key is the tabindex followed by the document position, and the letter identifies it after
  // the sort.
  std::vector<std::pair<FocusOrderKey, char>> keys = {{{3, 0}, 'a'}, {{1, 1}, 'b'}, {{0, 2}, 'c'}, {{-1, 3}, 'd'},
                                                      {{2, 4}, 'e'}};
  std::ranges::stable_sort(keys, focus_order_before, &std::pair<FocusOrderKey, char>::first);
  std::string order;
  for (const auto& key : keys) order += key.second;
  // The positive indexes rise first: b (1), e (2), a (3). Then c (0) and d (-1, taken as 0) tie
  // and are ordered by position, 2 before 3.
  EXPECT_EQ(order, "beacd");
}

TEST(ScriptOrderTest, ScriptsRunByPositionSecondThenFirstThoseWithoutOneLastTiesInListOrder) {
  using P = ScriptPosition;
  const std::vector<std::optional<ScriptPosition>> positions = {
      P{5, 2}, std::nullopt, P{1, 2}, P{9, 1}, P{1, 2}, std::nullopt, P{0, 3}};
  std::vector<std::size_t> items = {0, 1, 2, 3, 4, 5, 6};
  // Sorts indexes into `positions`, not the positions themselves. The sort is stable, so entries
  // that compare equal stay in list order.
  std::ranges::stable_sort(items, [&](std::size_t a, std::size_t b) { return script_order_before(positions, a, b); });
  // Entry 3 has the lowest second number, 1. Entries 2, 4 and 0 share second number 2 and go by
  // the first: 1, 1, 5, with the tie between 2 and 4 left in list order. Entry 6 with second
  // number 3 follows, then 1 and 5, which have no position.
  EXPECT_EQ(items, (std::vector<std::size_t>{3, 2, 4, 0, 6, 1, 5}));
  // An entry must not come before itself: the standard sorts require a strict ordering and have
  // undefined behaviour without one.
  EXPECT_FALSE(script_order_before(positions, 2, 2)) << "a strict order";
}

TEST(ScriptOrderDeathTest, AnIndexPastTheScriptListStopsTheProgram) {
  const std::vector<std::optional<ScriptPosition>> positions = {ScriptPosition{}};
  // The list has one entry, so index 0 is valid and index 1 is just past the end. The death test
  // runs the call in a child process and matches the text against its error output.
  EXPECT_DEATH((void)script_order_before(positions, 0, 1), "script order index out of range");
}

TEST(FocusTest, AnAgentsNodeIdMustBeNumeric) {
  EXPECT_EQ(parse_agent_node_id("42").value(), 42u);
  const base::Result<web::NodeId> bad = parse_agent_node_id("a\"b");
  // Has to stop the test here, because `error()` below is meaningful only on a failed result.
  ASSERT_FALSE(bad.has_value());
  // The rejected text is quoted in the message with its own quote mark escaped, so a"b appears as
  // "a\"b" and the end of the id stays clear.
  EXPECT_EQ(bad.error().message(), "invalid node id \"a\\\"b\": expected a numeric ViewDocument id");
}

}  // namespace
}  // namespace morva::scene
