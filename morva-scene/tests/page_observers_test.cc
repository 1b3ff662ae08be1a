// The tick's observer steps on a live page: the mutation batch's record shape, resize observations reported with
// the content box once per change, intersection observations reported when they cross a threshold, and no script
// call or layout flush when nothing is observed.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-scene/page/tick/observer_delivery.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "page_runtime_fixture.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;

// The page's entry point replaced by one that keeps each batch it is given as JSON, in order.
void record_batches(LivePageRuntime& page, const std::string& entry) {
  // Each batch is turned into JSON on arrival, so later changes to its objects cannot alter what
  // was recorded. The replacement hides the real entry point, so observers made by script in the
  // same page would no longer get their callbacks.
  ASSERT_EQ(page.js("globalThis.batches = []; __morva." + entry +
                    " = b => batches.push(JSON.stringify(b)); batches.length"),
            "0");
}

// The page laid out at 800 x 600, as the window lays a page out before its first frame, and its layout flush.
void lay_out(LivePageRuntime& page) {
  // The same measurer and the same 800 x 600 size serve both the first layout and the flush
  // installed afterwards. With different ones, a later flush could change box sizes that no script
  // touched and produce false resize reports.
  const auto measurer = std::make_shared<web::testing::FixedAdvanceTextMeasurer>();
  (void)web::restyle_and_layout(*page.documents.document.borrow_mut(), *page.documents.paint.borrow_mut(), {800, 600},
                               *measurer);
  js::install_layout_flush(*page.runtime->dom_bridge->layout_read.borrow_mut(),
                           document_layout_flush(page.documents, {800, 600}, measurer));
}

TEST(MutationObserverDeliveryTest, RecordsCarryTheirKeysInOrderAndNoObserverMeansNoCall) {
  LivePageRuntime page("<p id=a>x</p>");
  record_batches(page, "fireMutationObservers");
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("batches.length"), "0");
  EXPECT_EQ(page.runtime->last_tick_stats().mutation_observer_batches, 0u);

  {
    // The inner block ends the mutable borrow before the tick, which needs the same pending map in
    // order to empty it.
    auto state = page.runtime->dom_bridge->observers.mutation.borrow_mut();
    // No kind is given here, and the record comes out as "childList", which is therefore the
    // default.
    state->pending[3].push_back(js::MutationRecordEntry{.target = "5", .added_nodes = {"6"}});
    state->pending[3].push_back(js::MutationRecordEntry{
        .target = "5", .attribute_name = "class", .kind = js::MutationRecordKind::Attributes});
    state->pending[4].push_back(js::MutationRecordEntry{.target = "7", .kind = js::MutationRecordKind::CharacterData});
  }
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("batches.join('|')"),
            "[{\"id\":3,\"records\":[{\"type\":\"childList\",\"target\":\"5\",\"addedNodes\":[\"6\"],"
            "\"removedNodes\":[],\"previousSibling\":null,\"nextSibling\":null,\"attributeName\":null,\"oldValue\":null},"
            "{\"type\":\"attributes\",\"target\":\"5\",\"addedNodes\":[],\"removedNodes\":[],\"previousSibling\":null,"
            "\"nextSibling\":null,\"attributeName\":\"class\",\"oldValue\":null}]},"
            "{\"id\":4,\"records\":[{\"type\":\"characterData\",\"target\":\"7\",\"addedNodes\":[],"
            "\"removedNodes\":[],\"previousSibling\":null,\"nextSibling\":null,\"attributeName\":null,\"oldValue\":null}]}]");
  // Counts observers with records, not script calls: observers 3 and 4 make two batches, yet both
  // travel in the single call recorded above.
  EXPECT_EQ(page.runtime->last_tick_stats().mutation_observer_batches, 2u);
  EXPECT_TRUE(page.runtime->dom_bridge->observers.mutation.borrow()->pending.empty());
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("batches.length"), "1") << "delivered once";
}

TEST(MutationObserverDeliveryTest, AnAttributeWriteReachesTheObserversCallback) {
  LivePageRuntime page("<p id=a>x</p>");
  // The script's result is taken before the callback runs, because mutation records are delivered
  // after the script and not during `setAttribute`. Hence "0" here and the entry only after the
  // tick.
  ASSERT_EQ(page.js("globalThis.seen = []; const a = document.getElementById('a');"
                    "new MutationObserver(rs => rs.forEach(r => seen.push(r.type + ':' + r.attributeName)))"
                    ".observe(a, {attributes: true}); a.setAttribute('title', 't'); seen.length"),
            "0");
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("seen.join()"), "attributes:title");
}

// An observer callback that changes what it observes and then never returns is cut by the watchdog, which drops
// the delivery its change queued with the rest of the microtask queue: a later change must still reach its
// observer at the next checkpoint, not wait for the page's next turn.
TEST(MutationObserverDeliveryTest, AfterARunawayObserverIsCutTheNextChangeIsDeliveredAtTheNextCheckpoint) {
  LivePageRuntime page("<p id=a>x</p><p id=b>y</p>", "https://app.test/page.html", [](PageRuntimeInputs& inputs) {
    // A short budget lets the watchdog cut the endless callback after 300 ms, which keeps the test
    // quick.
    inputs.engine_options.script_budget = std::chrono::milliseconds(300);
  });
  // The observer of b comes first, so its records are delivered before the runaway's.
  ASSERT_EQ(page.js("globalThis.seen = ''; globalThis.n = 0;"
                    "const a = document.getElementById('a'), b = document.getElementById('b');"
                    "new MutationObserver(rs => { seen = rs[0].attributeName; }).observe(b, {attributes: true});"
                    "new MutationObserver(() => { a.setAttribute('data-n', String(++n)); for (;;) {} })"
                    ".observe(a, {attributes: true});"
                    "a.setAttribute('data-n', '0'); n"),
            "0");
  // Checkpoints are run directly instead of through a tick, because a full turn could deliver the
  // change by another way and hide a lost delivery.
  js::perform_microtask_checkpoint(page.runtime->engine.realm());
  // `n` goes from 0 to 1 inside the callback before it loops. The attribute write beside it queues
  // a further record, whose delivery is what the cut throws away.
  ASSERT_EQ(page.js("n"), "1") << "the runaway callback ran once and was cut";
  // Reads `seen` in the script that makes the change, so it is still empty. The next checkpoint
  // alone has to fill it.
  ASSERT_EQ(page.js("b.setAttribute('title', 't'); seen"), "");
  js::perform_microtask_checkpoint(page.runtime->engine.realm());
  EXPECT_EQ(page.js("seen"), "title");
}

TEST(ResizeObserverDeliveryTest, TheContentBoxIsReportedOncePerChange) {
  // Padding and border are set so that the three boxes differ in size. The content box is 100 x
  // 50, with padding it is 120 x 70, and with the border 124 x 74.
  LivePageRuntime page(
      "<div id=box style='width:100px; height:50px; padding:10px; border:2px solid'></div>"
      "<div id=other style='width:30px; height:30px'></div>");
  lay_out(page);
  ASSERT_EQ(page.js("globalThis.seen = []; const box = document.getElementById('box');"
                    "globalThis.ro = new ResizeObserver(es => es.forEach(e => seen.push("
                    "[e.contentRect.x, e.contentRect.y, e.contentRect.width, e.contentRect.height].join(' '))));"
                    "ro.observe(box); seen.length"),
            "0");
  (void)page.runtime->tick();
  // The position is the content's offset inside the padding edge, hence 10 10 from the padding
  // without the 2 px border. The size is that of the content alone.
  EXPECT_EQ(page.js("seen.join()"), "10 10 100 50");
  EXPECT_EQ(page.runtime->last_tick_stats().resize_observer_batches, 1u);
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("seen.join()"), "10 10 100 50") << "an unchanged size is not reported";

  // Half a pixel is enough to count as a change, and the fraction must reach the script unrounded.
  // The second tick then checks that the new size has become the remembered one.
  ASSERT_EQ(page.js("box.style.width = '100.5px'; 0"), "0");
  (void)page.runtime->tick();
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("seen.join()"), "10 10 100 50,10 10 100.5 50") << "a change is reported once";
}

TEST(ResizeObserverDeliveryTest, TargetIdsAreQuotedAndMissingBoxesLeftOut) {
  LivePageRuntime page("<div id=box style='width:20px; height:20px'></div>");
  lay_out(page);
  int flushes_before = 0;
  (void)page.runtime->tick();
  // Read after a first tick, so a flush caused by loading the page is not counted against the idle
  // tick that follows.
  flushes_before = static_cast<int>(page.runtime->dom_bridge->layout_read.borrow()->flush_count);
  (void)page.runtime->tick();
  EXPECT_EQ(page.runtime->dom_bridge->layout_read.borrow()->flush_count, static_cast<std::uint64_t>(flushes_before))
      << "no observation, no flush";

  record_batches(page, "fireResizeObservers");
  const std::string box = std::to_string(page.by_id("box"));
  {
    auto state = page.runtime->dom_bridge->observers.resize.borrow_mut();
    // The apostrophe would end a single-quoted string if the id were pasted unescaped into script,
    // and the whole call would fail. This target also has no box, so it must drop out while the
    // valid one in the same batch is still reported.
    state->observations.push_back(js::ResizeObservation{.target = "it's", .observer_id = 2});
    state->observations.push_back(js::ResizeObservation{.target = box, .observer_id = 2});
  }
  (void)page.runtime->tick();
  // Without padding the content starts at 0 0, wherever the element stands on the page.
  EXPECT_EQ(page.js("batches.join('|')"),
            "[{\"id\":2,\"records\":[{\"target\":\"" + box +
                "\",\"contentRect\":{\"x\":0,\"y\":0,\"width\":20,\"height\":20}}]}]");
  EXPECT_EQ(page.runtime->dom_bridge->observers.resize.borrow()->observations[0].last_width, 0)
      << "a target without a box keeps its last values";
}

TEST(IntersectionObserverDeliveryTest, ObservationsAreReportedWhenTheyCrossAThreshold) {
  LivePageRuntime page("<div id=a></div><div id=b></div><div id=c></div><div id=d></div>");
  // Entries carry their target elements; the log names them by their ids.
  ASSERT_EQ(page.js("globalThis.seen = []; const name = t => ['a', 'b', 'c', 'd'].find(n => "
                    "document.getElementById(n) === t);"
                    "const log = es => es.forEach(e => seen.push(name(e.target) + ':' + "
                    "e.isIntersecting + ':' + e.intersectionRatio));"
                    "new IntersectionObserver(log).observe(document.getElementById('a'));"
                    "new IntersectionObserver(log, {threshold: 0.5}).observe(document.getElementById('b'));"
                    "new IntersectionObserver(log).observe(document.getElementById('c'));"
                    "new IntersectionObserver(log, {rootMargin: '50px'}).observe(document.getElementById('d'));"
                    "seen.length"),
            "0");
  // Writes the rectangle straight into the layout-read cache under the element's node id, so the
  // test chooses exact positions without a layout pass. The fixed x of 10 keeps all boxes within
  // the width, so only y decides how much is visible.
  const auto place = [&](const std::string& id, float y, float width, float height) {
    js::LayoutRect rect;
    rect.x = 10;
    rect.y = y;
    rect.width = width;
    rect.height = height;
    page.runtime->dom_bridge->layout_read.borrow_mut()->rect_cache[page.by_id(id)] = rect;
  };
  place("a", 10, 100, 100);   // inside the 800 x 600 viewport
  place("b", 560, 100, 100);  // 40 of its 100 px shown
  place("c", 10, 0, 50);      // no area
  place("d", 640, 100, 20);   // 40 px below the viewport
  (void)page.runtime->tick();
  // The first look at a target is always reported, even when b is below its threshold and c does
  // not intersect. For b, 600 - 560 leaves 40 of 100 px, or 0.4. For d, the 50 px margin moves the
  // lower edge to 650, so 650 - 640 leaves 10 of 20 px, or 0.5.
  EXPECT_EQ(page.js("seen.join()"), "a:true:1,b:true:0.4,c:false:0,d:true:0.5");
  EXPECT_EQ(page.runtime->last_tick_stats().intersection_observer_batches, 4u);

  (void)page.runtime->tick();
  EXPECT_EQ(page.js("seen.length"), "4") << "nothing crossed";
  // Now 600 - 540 shows 60 of 100 px. Going from 0.4 to 0.6 passes the 0.5 threshold, so one more
  // entry is due.
  place("b", 540, 100, 100);
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("seen.slice(4).join()"), "b:true:0.6");
  place("b", 530, 100, 100);
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("seen.length"), "5") << "0.6 to 0.7 crosses no threshold";
}

TEST(IntersectionGeometryTest, RatiosAndThresholdCrossings) {
  // The box spans -50 to 50 across, so the viewport keeps its right half: 50 of 100 px wide at
  // full height, a ratio of 0.5. The last argument is the root margin, zero here.
  const Intersection half = intersect_with_viewport({-50, 0, 100, 100}, 800, 600, 0);
  EXPECT_FLOAT_EQ(half.ratio, 0.5f);
  EXPECT_EQ(half.rect, (base::Rect{0, 0, 50, 100}));
  // A box starting at 900 lies wholly beyond the 800 px width and gives a ratio of 0, not a
  // negative one.
  EXPECT_EQ(intersect_with_viewport({900, 0, 10, 10}, 800, 600, 0).ratio, 0);

  const float zero[] = {0.0f};
  const float half_threshold[] = {0.5f};
  // A previous ratio of -1 lies below any real one, so a first result of 0 still counts as a
  // crossing. Threshold 0 separates nothing shown from something shown: 0 to 0.1 crosses, 0.1 to 1
  // does not. Reaching a threshold counts as being past it, so 0.4 to 0.5 crosses 0.5 while 0.5 to
  // 0.9 does not.
  struct Case {
    std::span<const float> thresholds;
    float previous;
    float ratio;
    bool crosses;
  } cases[] = {
      {zero, -1, 0, true},     {zero, 0, 0.1f, true},          {zero, 0.1f, 1, false},
      {zero, 0.5f, 0, true},   {half_threshold, 0.4f, 0.5f, true}, {half_threshold, 0.5f, 0.9f, false},
      {half_threshold, 0.6f, 0.4f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crosses_threshold(c.thresholds, c.previous, c.ratio), c.crosses) << c.previous << " -> " << c.ratio;
  }
  // Floats are written in their shortest form. Widened to double first, 0.1f would print as
  // 0.10000000149011612 and scripts would see the noise.
  EXPECT_EQ(script_number(0.1f), "0.1");
  EXPECT_EQ(script_number(100.5f), "100.5");
  // Infinity has no JSON form, so it is written as 0 to keep the text built from these numbers
  // valid.
  EXPECT_EQ(script_number(std::numeric_limits<float>::infinity()), "0");
}

}  // namespace
}  // namespace morva::scene
