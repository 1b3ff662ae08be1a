// What the tick hands the page from outside and takes from it: socket events injected into the page's channel,
// the broker's hand-over at the top-level page only, media frame invalidations, decoded image sizes for nodes that
// become live later, the unhandled error and the missing APIs, and a form control's value by id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-js/assets/asset_state.h"
#include "morva-js/engine/v8/native.h"
#include "morva-scene/page/runtime/broker_callback.h"
#include "morva-scene/page/services/page_web_sockets.h"
#include "morva-scene/page/tick/page_pickups.h"
#include "page_runtime_fixture.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;

// Puts an event into the runtime's channel as a socket worker would. The pending count is raised
// before the send, so the receiver can never take an event that is not counted yet. The borrow of
// the host ends on return, before the caller ticks.
void inject(WebPageRuntime& runtime, net::WebSocketEvent event) {
  auto host = runtime.web_sockets->borrow_mut();
  host->events.pending->fetch_add(1);
  ASSERT_TRUE(host->events.sender.send(std::move(event)));
}

// Each dispatched event as JSON, then "micro" from a promise reaction it queued.
void record_socket_events(LivePageRuntime& page) {
  // Replaces the page's dispatcher, so the events are seen exactly as the tick hands them over and
  // no socket objects are needed.
  ASSERT_EQ(page.js("globalThis.seen = []; globalThis.__morva_ws_dispatch = (id, e) => { "
                    "seen.push(id + ' ' + JSON.stringify(e)); Promise.resolve().then(() => seen.push('micro')); };"
                    "seen.length"),
            "0");
}

// A microtask queued while one event is handled must run before the next event. If the tick
// drained microtasks only at the end, the three "micro" entries would stand together after the
// events.
TEST(PageSocketEventsTest, EventsArriveInOrderEachFollowedByItsMicrotasks) {
  LivePageRuntime page("<p>x</p>");
  WebPageRuntime& runtime = *page.runtime;
  record_socket_events(page);
  inject(runtime, {5, net::WebSocketText{"one"}});
  // The length is given explicitly, so the string is built from a byte count and not up to a
  // terminator. The bytes 1, 2, 3 become the Base64 text AQID, and "binary" tells the page to
  // decode it.
  inject(runtime, {5, net::WebSocketBinary{std::string("\x01\x02\x03", 3)}});
  // The byte 0xFF cannot occur in UTF-8. It reaches the page as the replacement character, the
  // bytes EF BF BD in the expected text.
  inject(runtime, {5, net::WebSocketText{"bad \xff byte"}});
  EXPECT_TRUE(runtime.tick_has_work());
  (void)runtime.tick();
  EXPECT_EQ(page.js("seen.join('|')"),
            "5 {\"type\":\"message\",\"data\":\"one\",\"origin\":\"\"}|micro|"
            "5 {\"type\":\"message\",\"data\":\"AQID\",\"binary\":true,\"origin\":\"\"}|micro|"
            "5 {\"type\":\"message\",\"data\":\"bad \xef\xbf\xbd byte\",\"origin\":\"\"}|micro");
  // The tick emptied the channel, so no work is left to ask for another one.
  EXPECT_FALSE(runtime.tick_has_work());
}

TEST(PageSocketEventsTest, ACloseEndsTheConnectionBeforeThePageHearsOfIt) {
  LivePageRuntime page("<p>x</p>");
  WebPageRuntime& runtime = *page.runtime;
  const WebSocketHostHandle host = *runtime.web_sockets;
  {
    // Sets up connection 7 by hand as one that is still connecting: it has a command sender but is
    // not open. The block ends the borrow before the ticks need the host.
    auto [commands, receiver] = base::channel<net::WebSocketCommand>();
    auto held = host.borrow_mut();
    held->outbound.emplace(7, std::move(commands));
    held->open[7] = false;
  }
  // Lets the dispatcher report, at the moment it runs, whether the host still has a command sender
  // for connection 7.
  ASSERT_TRUE(js::register_global_fn(runtime.engine.realm(), "connected", [host](const js::NativeArgs&) {
    return base::Result<js::ScriptValue>(js::ScriptValue::boolean(host.borrow()->outbound.contains(7)));
  }));
  ASSERT_EQ(page.js("globalThis.seen = []; globalThis.__morva_ws_dispatch = (id, e) => "
                    "seen.push(JSON.stringify(e) + ' ' + connected()); 0"),
            "0");
  inject(runtime, {7, net::WebSocketOpen{"chat", ""}});
  (void)runtime.tick();
  // The open event flips the flag set to false above, and the command sender stays in place.
  EXPECT_TRUE(host.borrow()->open.at(7));
  inject(runtime, {7, net::WebSocketClosed{1000, "bye", true}});
  (void)runtime.tick();
  // The "false" after the close shows that the sender was removed before the dispatcher was
  // called, so a page sending from its close handler finds no connection.
  EXPECT_EQ(page.js("seen.join('|')"),
            "{\"type\":\"open\",\"protocol\":\"chat\",\"extensions\":\"\"} true|"
            "{\"type\":\"close\",\"code\":1000,\"reason\":\"bye\",\"wasClean\":true} false");
  // The id stays in the open map with the value false, and at() relies on the entry being there.
  EXPECT_FALSE(host.borrow()->open.at(7));
}

TEST(PageSocketEventsTest, WithoutADispatcherEachEventLogsOneError) {
  LivePageRuntime page("<p>x</p>");
  ASSERT_EQ(page.js("delete globalThis.__morva_ws_dispatch; 0"), "0");
  // Two events are needed to show that a failed dispatch does not stop the delivery of the next
  // one.
  inject(*page.runtime, {1, net::WebSocketText{"a"}});
  inject(*page.runtime, {1, net::WebSocketError{"gone"}});
  const base::testing::LogCapture log("morva_scene::web_page_runtime::sockets");
  (void)page.runtime->tick();
  const std::string text = log.text();
  std::size_t errors = 0;
  // Searching again from one past the last match counts each occurrence of the message.
  for (std::size_t at = text.find("failed to dispatch WebSocket event"); at != std::string::npos;
       at = text.find("failed to dispatch WebSocket event", at + 1)) {
    ++errors;
  }
  EXPECT_EQ(errors, 2u);
}

TEST(BrokerCallbackTest, OneEventReachesTheTopPageEvenWhenAFrameTicksFirst) {
  LivePageRuntime top("<p>x</p>");
  // The second page differs from the first in being an inline frame, which is what keeps it from
  // taking the broker's flag.
  LivePageRuntime frame("<p>y</p>", "https://app.test/frame.html",
                        [](PageRuntimeInputs& inputs) { inputs.inline_frame = true; });
  for (LivePageRuntime* page : {&top, &frame}) {
    ASSERT_EQ(page->js("globalThis.calls = 0; window.addEventListener('zunobrokercallback', () => calls++); 0"), "0");
  }
  (void)broker_callback_flag().exchange(false);
  // The flag is shared by the process and was cleared just above in case another test left it
  // raised. Raising it twice before a tick still makes one event, since a flag holds no count.
  raise_broker_callback();
  raise_broker_callback();
  // The flag is up, yet the frame reports no work, while the top page does.
  EXPECT_FALSE(frame.runtime->tick_has_work());
  EXPECT_TRUE(top.runtime->tick_has_work());
  (void)frame.runtime->tick();
  (void)top.runtime->tick();
  (void)top.runtime->tick();
  // The frame ticked first and left the flag for the top page. The top page's second tick added no
  // call, because its first had lowered the flag.
  EXPECT_EQ(frame.js("calls"), "0");
  EXPECT_EQ(top.js("calls"), "1");
  EXPECT_FALSE(broker_callback_flag().load());
}

TEST(MediaFrameInvalidationsTest, OnlyLiveNodesNamedByTheirIdsAreMarked) {
  LivePageRuntime page("<video id=v></video>");
  const web::NodeId video = page.by_id("v");
  // Drops the notes made while the page was built, so what is pending after the tick comes from
  // the tick.
  page.documents.dirty.borrow_mut()->clear();
  (void)page.runtime->tick();
  EXPECT_TRUE(page.documents.dirty.borrow()->pending().empty()) << "no media object, nothing marked";

  // Of the four entries only the first counts. 'x' is not a number, {} has no id, and 4000 is a
  // number that belongs to no live node.
  ASSERT_EQ(page.js("globalThis.__morva_media = {takeFrameInvalidations: () => [{elementId: '" +
                    std::to_string(video) + "'}, {elementId: 'x'}, {}, {elementId: '4000'}]}; 0"),
            "0");
  (void)page.runtime->tick();
  const std::vector<web::MutationNote>& notes = page.documents.dirty.borrow()->pending();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].node, video);
  EXPECT_EQ(notes[0].flags, 0x10u);

  // An exception from the page's media object must neither end the tick nor mark a node.
  ASSERT_EQ(page.js("__morva_media.takeFrameInvalidations = () => { throw new Error('no'); }; 0"), "0");
  page.documents.dirty.borrow_mut()->clear();
  (void)page.runtime->tick();
  EXPECT_TRUE(page.documents.dirty.borrow()->pending().empty());
}

TEST(ElementImageSizesTest, AnImageDecodedBeforeItsNodeIsLiveIsSizedWhenItBecomesLive) {
  LivePageRuntime page("<body><img id=shown src='https://app.test/p.png'></body>");
  const std::string shown = std::to_string(page.by_id("shown"));
  // The element is created but not inserted, so it has an id and no live node. The id is kept as
  // text because the asset maps are keyed by text.
  const std::string made = page.js("globalThis.img = document.createElement('img');"
                                   "img.setAttribute('src', 'https://app.test/p.png'); img.__node_id");
  ASSERT_FALSE(made.empty());
  {
    // A decoded image of 40 x 30, bound to both elements; the new one's binding is what changed.
    auto assets = page.runtime->engine.assets.borrow_mut();
    // The handle 9 links the two maps: each element's binding names it, and the image's size is
    // found under it.
    assets->images[9] = js::RetainedImage{.width = 40, .height = 30};
    for (const std::string& node : {made, shown}) {
      assets->element_images[node] = js::ElementImageBinding{"https://app.test/p.png", 9};
    }
    // Only the detached element is listed as changed. The image already in the page has to be
    // sized through the URL they share.
    assets->changed_element_images.insert(made);
  }
  // Tells three states apart: -1 for no live node, 0 for a live node without an intrinsic width,
  // and otherwise the width.
  const auto intrinsic_width = [&](web::NodeId id) {
    const web::ViewNode* node = page.documents.document.borrow()->node(id);
    return node && node->element_data ? node->element_data->intrinsic && node->element_data->intrinsic->width ? *node->element_data->intrinsic->width : 0.0f : -1.0f;
  };
  (void)page.runtime->tick();
  (void)page.runtime->tick();
  EXPECT_EQ(intrinsic_width(page.by_id("shown")), 0) << "the node of the decoded image is not live yet";
  // The entry has survived two ticks. Had it been dropped on the first, nothing would size the
  // image after its insertion.
  EXPECT_TRUE(page.runtime->engine.assets.borrow()->changed_element_images.contains(made));

  ASSERT_EQ(page.js("document.body.appendChild(img); 0"), "0");
  // Clears the notes of the insertion itself, so the count below covers only those made by sizing.
  page.documents.dirty.borrow_mut()->clear();
  // Read after the insertion and before the tick, so the growth checked below is due to the new
  // sizes and not to the changed tree.
  const std::uint64_t epoch = page.runtime->dom_bridge->layout_read.borrow()->layout_epoch;
  (void)page.runtime->tick();
  EXPECT_EQ(intrinsic_width(page.by_id("shown")), 40);
  EXPECT_EQ(intrinsic_width(static_cast<web::NodeId>(std::stoul(made))), 40);
  EXPECT_GT(page.runtime->dom_bridge->layout_read.borrow()->layout_epoch, epoch);
  std::size_t sized = 0;
  // The comparison adds 1 for a note whose flags are exactly this value and 0 for others.
  for (const web::MutationNote& note : page.documents.dirty.borrow()->pending()) sized += note.flags == 0x40u;
  EXPECT_EQ(sized, 2u) << "both images of the URL";
  EXPECT_TRUE(page.runtime->engine.assets.borrow()->changed_element_images.empty());

  // A node that is never live waits while it stays bound to its image, and is dropped once it is not.
  {
    auto assets = page.runtime->engine.assets.borrow_mut();
    // No node has this id, but it is bound to the existing image 9, so the entry is kept for a
    // later tick.
    assets->element_images["4000"] = js::ElementImageBinding{"https://app.test/q.png", 9};
    assets->changed_element_images.insert("4000");
  }
  (void)page.runtime->tick();
  EXPECT_TRUE(page.runtime->engine.assets.borrow()->changed_element_images.contains("4000"));
  // Removing the binding ends the wait. Without this rule the set would keep ids of elements that
  // never enter the page.
  page.runtime->engine.assets.borrow_mut()->element_images.erase("4000");
  (void)page.runtime->tick();
  EXPECT_TRUE(page.runtime->engine.assets.borrow()->changed_element_images.empty());
}

// The page wrote its error line where the error was thrown; the tick only counts it.
TEST(UnhandledErrorPickupTest, TheLastErrorIsTheTicksFirstErrorAndIsNotWrittenAgain) {
  LivePageRuntime page("<p>x</p>");
  const base::testing::LogCapture log("morva_scene::web_page_runtime::tick");
  // The value is assigned, not thrown, so no error line has been written for it yet. A "boom" on
  // stderr or in the log could only come from the tick.
  ASSERT_EQ(page.js("globalThis.__morva_lastError = new Error('boom'); 0"), "0");
  ::testing::internal::CaptureStderr();
  (void)page.runtime->tick();
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("boom"), std::string::npos);
  EXPECT_EQ(page.runtime->last_tick_stats().first_error, "Error: boom");
  (void)page.runtime->tick();
  // The statistics belong to one tick, and the pickup took the value out of the global, so the
  // next tick reports nothing.
  EXPECT_EQ(page.runtime->last_tick_stats().first_error, std::nullopt);
  // An empty value is cleared from the global too, as the "undefined" below shows.
  ASSERT_EQ(page.js("globalThis.__morva_lastError = ''; 0"), "0");
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("String(globalThis.__morva_lastError)"), "undefined");
  EXPECT_EQ(log.text().find("boom"), std::string::npos) << log.text();
}

// The tick empties the list as it reads it, so each name shows up in the statistics of one tick
// only.
TEST(MissingApiPickupTest, TheNamesAreTakenIntoTheTicksStatistics) {
  LivePageRuntime page("<p>x</p>");
  ASSERT_EQ(page.js("__morva.missingApis.push('Bluetooth', 'USB'); 0"), "0");
  (void)page.runtime->tick();
  EXPECT_EQ(page.runtime->last_tick_stats().missing_apis, (std::vector<std::string>{"Bluetooth", "USB"}));
  (void)page.runtime->tick();
  EXPECT_TRUE(page.runtime->last_tick_stats().missing_apis.empty());
  // A page can overwrite the list with anything. A value of another type gives no names and does
  // not disturb the tick.
  ASSERT_EQ(page.js("__morva.missingApis = 'not a list'; 0"), "0");
  (void)page.runtime->tick();
  EXPECT_TRUE(page.runtime->last_tick_stats().missing_apis.empty());
}

TEST(FormControlValueTest, OnlyAnEditedControlHasAValue) {
  LivePageRuntime page("<input id=i>");
  const web::NodeId input = page.by_id("i");
  // The id is passed as text. One that is not a number gives no value, just like a control nobody
  // has edited.
  EXPECT_EQ(form_control_value_by_id(*page.runtime, "x"), std::nullopt);
  EXPECT_EQ(form_control_value_by_id(*page.runtime, std::to_string(input)), std::nullopt);
  // Sets the value in the control's state directly, without an input event, since the lookup
  // depends on that state alone.
  page.documents.form_controls.borrow_mut()->get_mut(input).set_value("typed");
  EXPECT_EQ(form_control_value_by_id(*page.runtime, std::to_string(input)), "typed");
}

}  // namespace
}  // namespace morva::scene
