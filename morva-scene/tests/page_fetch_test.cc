// The page side of HTTP fetches: what `emitHttpFetch` queues, the tick's stamping and script-policy check of
// dynamic script fetches, and the answers carried back through the fetch bridge to the page's callbacks.
#include <gtest/gtest.h>

#include <thread>

#include "morva-base/testing/log_capture.h"
#include "morva-js/dom_shim/fetch/fetch_native.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/page/tick/http_callbacks.h"
#include "page_runtime_fixture.h"

namespace morva::scene {
namespace {

using net::testing::LoopbackServer;
using net::testing::Reply;
using net::testing::SeenRequest;
using testing::LivePageRuntime;

// Both lookups are checked: `at` throws on an index past the list and `std::get` throws on a
// mutation of another kind, so a wrong result ends the test instead of reading a bad value. The
// reference points into `mutations`, which has to outlive it.
const ir::mutation::HttpFetch& fetch_at(const std::vector<ir::IrMutation>& mutations, std::size_t index) {
  return std::get<ir::mutation::HttpFetch>(mutations.at(index));
}

TEST(FetchNative, QueuesTheRequestWithItsModes) {
  // The headers argument is JSON text from the page. Here it is an array, not an object, so it
  // contributes no headers, and the two entries counted below are the mode headers that the
  // function adds itself.
  const ir::mutation::HttpFetch fetch =
      js::http_fetch_mutation("/x", "GET", "[1]", "", "cb", "cors", "omit");
  EXPECT_EQ(fetch.headers->size(), 2u);
  EXPECT_EQ(fetch.headers->at("x-morva-internal-credentials-mode"), "omit");
  // An empty body string becomes an absent body. The second request below passes "b" and keeps it.
  EXPECT_FALSE(fetch.body);
  const ir::mutation::HttpFetch replaced = js::http_fetch_mutation(
      "/x", "POST", R"({"x-morva-internal-fetch-mode":"no-cors","a":"1"})", "b", "cb", "same-origin", "include");
  // The mode headers are written over the script's own: the page put "no-cors" under this name,
  // and the mode argument "same-origin" wins. An ordinary header such as `a` passes through
  // unchanged.
  EXPECT_EQ(replaced.headers->at("x-morva-internal-fetch-mode"), "same-origin");
  EXPECT_EQ(replaced.headers->at("a"), "1");
  EXPECT_EQ(replaced.body, "b");
}

constexpr std::string_view kPolicyPage =
    R"(<html><head><meta http-equiv="Content-Security-Policy" content="script-src 'self'"></head><body></body></html>)";

TEST(FetchMutations, StampsEveryFetchAndChecksDynamicScripts) {
  LivePageRuntime page{std::string(kPolicyPage)};
  // Queues one plain fetch and two script fetches. The plain one tries to forge the document URL
  // header, the first script names a foreign origin, and the second writes its credentials mode in
  // capitals. The callbacks record their errors in `calls`. The closing 0 gives the script a known
  // result to compare.
  ASSERT_EQ(page.js("globalThis.calls = []; globalThis.__morva_fetch_callbacks = {"
                    "__morva_script_fetch_cb_1: a => calls.push('1:' + a.error),"
                    "__morva_script_fetch_cb_2: a => calls.push('2:' + a.error)}; "
                    "__morva_dom.emitHttpFetch('/data', 'GET', JSON.stringify({'x-morva-internal-document-url': "
                    "'https://evil.test/'}), '', '__morva_fetch_cb_0', 'cors', 'include'); "
                    "const facts = (origin) => JSON.stringify({'x-morva-script-nonce': 'n', 'x-morva-script-node-id': '7', "
                    "'x-morva-script-credentials-mode': origin, 'x-morva-script-integrity': 'sha256-x'}); "
                    "__morva_dom.emitHttpFetch('https://evil.test/x.js', 'GET', facts('anonymous'), '', "
                    "'__morva_script_fetch_cb_1', 'cors', 'include'); "
                    "__morva_dom.emitHttpFetch('/ok.js', 'GET', facts('ANONYMOUS'), '', '__morva_script_fetch_cb_2', "
                    "'cors', 'include'); 0"),
            "0");
  const std::vector<ir::IrMutation> mutations = page.runtime->tick();
  // Three fetches were queued and two come out: the refused `x.js` is dropped and the others keep
  // their order, `/data` at index 0 and `/ok.js` at index 1.
  ASSERT_EQ(mutations.size(), 2u);
  // The document URL is the page's, whatever the script wrote.
  EXPECT_EQ(fetch_at(mutations, 0).headers->at("x-morva-internal-document-url"), page.page_url);
  // A plain fetch keeps the credentials mode it was emitted with, unlike the script fetch below,
  // which was also emitted with 'include' but has its mode worked out again from its script facts.
  EXPECT_EQ(fetch_at(mutations, 0).headers->at("x-morva-internal-credentials-mode"), "include");
  const auto& script = *fetch_at(mutations, 1).headers;
  EXPECT_EQ(fetch_at(mutations, 1).callback, "__morva_script_fetch_cb_2");
  // The tick replaces the emitted 'include' with the mode derived from the script's own fact. The
  // comparison is case-sensitive, so 'ANONYMOUS' falls through to the default, "same-origin".
  EXPECT_EQ(script.at("x-morva-internal-credentials-mode"), "same-origin");  // "ANONYMOUS" is no match
  // The script facts travel from the page to the tick as headers and are removed once read, so
  // they must not be looked for on the outgoing fetch.
  for (const auto& [name, value] : script) EXPECT_FALSE(name.starts_with("x-morva-script-")) << name;
  // The refused one failed in the page during the tick and has no pending record.
  EXPECT_EQ(page.js("calls.join()"), "1:blocked by CSP script-src for 'https://evil.test/x.js'");
  EXPECT_FALSE(page.runtime->pending_script_fetches.contains("__morva_script_fetch_cb_1"));
  ASSERT_TRUE(page.runtime->pending_script_fetches.contains("__morva_script_fetch_cb_2"));
  // The integrity text was stripped from the headers above, so the pending record, keyed by
  // callback name, is where it survives until the answer comes.
  EXPECT_EQ(page.runtime->pending_script_fetches.at("__morva_script_fetch_cb_2").integrity, "sha256-x");
  // The same mapping called directly. An absent value gives the same default as the unmatched
  // 'ANONYMOUS' above.
  EXPECT_EQ(script_credentials_mode("anonymous"), "omit");
  EXPECT_EQ(script_credentials_mode("use-credentials"), "include");
  EXPECT_EQ(script_credentials_mode(std::nullopt), "same-origin");
}

// Sends the page's fetches of one tick through the bridge and delivers their answers.
void round_trip(LivePageRuntime& page, HttpCallbackChannel& channel, std::size_t expected) {
  // Assumes that the tick yields nothing but fetches: `std::get` throws on any other mutation.
  for (const ir::IrMutation& mutation : page.runtime->tick()) {
    const auto& fetch = std::get<ir::mutation::HttpFetch>(mutation);
    spawn_http_callback_fetch(channel, fetch.callback, fetch.method, fetch.headers, fetch.body, fetch.url);
  }
  // The fetches finish in the background, so the answers are polled for. The loop stops as soon as
  // the expected number has come, and otherwise gives up after 1000 rounds with a 5 ms pause in
  // each, at least five seconds.
  std::size_t delivered = 0;
  for (int i = 0; i < 1000 && delivered < expected; ++i) {
    for (const net::FetchBridgeResponse& answer : drain_http_callback_results(channel)) {
      page.runtime->deliver_http_callback(answer);
      // Counts answers handed to the page, not callbacks that succeeded: an answer whose callback
      // throws counts too.
      ++delivered;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A failed ASSERT leaves just this helper, and it needs a function that returns void. The caller
  // carries on with its own checks.
  ASSERT_EQ(delivered, expected);
}

TEST(HttpCallbacks, AnswersReachTheirCallbacks) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path == "/missing.js") return Reply{404, {}, "nope"};
    return Reply{200, {{"Content-Type", "text/plain"}}, "body of " + request.path};
  });
  // The page's address is on the loopback server, so relative addresses such as `/a` resolve to
  // it.
  LivePageRuntime page("<p>x</p>", server.url("/page.html"));
  // The first callback belongs to a script fetch and gets an `error` text for the 404. The second
  // belongs to a plain fetch and records whether the answer has an `error` key at all, before it
  // throws, so the record survives the exception.
  ASSERT_EQ(page.js("globalThis.got = []; globalThis.__morva_fetch_callbacks = {"
                    "__morva_script_fetch_cb_9: a => got.push(a.status + ':' + a.error),"
                    "__morva_fetch_cb_1: a => { got.push('error' in a); throw new Error('boom'); },"
                    "__morva_fetch_cb_2: a => got.push(a.body)}; "
                    "__morva_dom.emitHttpFetch('/missing.js', 'GET', '{}', '', '__morva_script_fetch_cb_9', 'cors', "
                    "'same-origin'); __morva_dom.emitHttpFetch('/a', 'GET', '{}', '', '__morva_fetch_cb_1', 'cors', "
                    "'same-origin'); 0"),
            "0");
  HttpCallbackChannel channel;
  // The capture has to exist before the answers are delivered, because the throwing callback is
  // logged during delivery.
  base::testing::LogCapture log("morva_scene::web_page_runtime::http_callbacks");
  round_trip(page, channel, 2);
  // The two answers can arrive in either order, so the list is sorted first. As text "404:..."
  // comes before "false", and that false says the plain fetch's answer had no `error` key.
  EXPECT_EQ(page.js("got.sort().join('|')"), "404:failed to fetch script: " + server.url("/missing.js") + " (404)|false");
  const std::string logged = log.text();
  EXPECT_NE(logged.find("failed to resolve HTTP callback"), std::string::npos);
  // The first and the last occurrence being the same position means the message was logged exactly
  // once, for the callback that threw.
  EXPECT_EQ(logged.find("failed to resolve HTTP callback"), logged.rfind("failed to resolve HTTP callback"));
  // A later answer still arrives, and the count never goes below zero.
  ASSERT_EQ(page.js("__morva_dom.emitHttpFetch('/b', 'GET', '{}', '', '__morva_fetch_cb_2', 'cors', 'same-origin'); 0"), "0");
  round_trip(page, channel, 1);
  // The earlier sort reordered `got` in place, but a new push still goes to the end, so the last
  // element is the answer to `/b`.
  EXPECT_EQ(page.js("got[got.length - 1]"), "body of /b");
  EXPECT_EQ(channel.in_flight, 0u);
  (void)channel.sender.send(net::blocked_fetch_response("stray"));
  // This answer was put straight into the channel without a spawn, so nothing had counted it as in
  // flight. It is still drained, and the count stays at zero.
  EXPECT_EQ(drain_http_callback_results(channel).size(), 1u);
  EXPECT_EQ(channel.in_flight, 0u);
  // No request carried the page's shim-only headers.
  for (const SeenRequest& request : server.requests()) {
    // The mode headers were present on the mutations, so they must be taken off between the spawn
    // and the request on the wire.
    for (const auto& [name, value] : request.headers) EXPECT_FALSE(name.starts_with("x-morva")) << name;
  }
}

// Scripts that a page inserts: fetched through the bridge, run on the answer with their load event; a 404 and a
// script the page's policy refuses get their error event, and the refused one never leaves the page.
TEST(HttpCallbacks, InsertedScriptsRunOrFail) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path == "/ok.js") {
      // The script adds to a counter rather than setting a flag, so a second run would show up as
      // 2.
      return Reply{200, {{"Content-Type", "text/javascript"}}, "globalThis.ran = (globalThis.ran || 0) + 1;"};
    }
    // Served without a content type. The script is expected to run all the same.
    if (request.path == "/inner.js") return Reply{200, {}, "globalThis.inner = true;"};
    return Reply{404, {}, "nope"};
  });
  LivePageRuntime page(
      R"(<html><head><meta http-equiv="Content-Security-Policy" content="script-src 'self'"></head>)"
      R"(<body><script id=parsed src="/parsed.js"></script></body></html>)",
      server.url("/page.html"));
  // A script starts when it enters the document. `/inner.js` is first added to a detached `box`,
  // so it is queued when the box is inserted, after the three scripts before it. `crossorigin` is
  // set before insertion, in time for the fetch to take it up. Load events are recorded twice,
  // through `onload` and through a listener, to cover both ways of hearing them.
  ASSERT_EQ(page.js("globalThis.events = []; "
                    "globalThis.add = (src, parent) => { const s = document.createElement('script'); "
                    "s.setAttribute('src', src); s.setAttribute('crossorigin', 'anonymous'); "
                    "s.onload = () => events.push('load ' + src); "
                    "s.onerror = e => events.push('error ' + src + ' ' + (e && e.message)); "
                    "s.addEventListener('load', () => events.push('listener ' + src)); "
                    "(parent || document.body).appendChild(s); return s; }; "
                    "globalThis.ok = add('/ok.js'); add('/missing.js'); add('https://evil.test/x.js'); "
                    "const box = document.createElement('div'); add('/inner.js', box); "
                    "document.body.insertBefore(box, document.body.firstChild); "
                    "document.body.appendChild(document.getElementById('parsed')); 0"),
            "0");
  HttpCallbackChannel channel;
  const std::vector<ir::IrMutation> mutations = page.runtime->tick();
  // The refused script failed during the tick, before anything was sent.
  EXPECT_EQ(page.js("events.join('|')"), "error https://evil.test/x.js blocked by CSP script-src for 'https://evil.test/x.js'");
  // Four scripts were inserted and one refused, which leaves three fetches. Moving the parser's
  // own script adds none.
  ASSERT_EQ(mutations.size(), 3u);
  EXPECT_EQ(fetch_at(mutations, 0).url, server.url("/ok.js"));
  EXPECT_EQ(fetch_at(mutations, 1).url, server.url("/missing.js"));
  EXPECT_EQ(fetch_at(mutations, 2).url, server.url("/inner.js"));
  // `crossorigin="anonymous"` becomes "omit", the match that the capitals missed in the test
  // above.
  EXPECT_EQ(fetch_at(mutations, 0).headers->at("x-morva-internal-credentials-mode"), "omit");
  // The tick has already handed over the queued fetches, so they are sent from the saved list.
  // `round_trip` would tick again and not see them.
  for (const ir::IrMutation& mutation : mutations) {
    const auto& fetch = std::get<ir::mutation::HttpFetch>(mutation);
    spawn_http_callback_fetch(channel, fetch.callback, fetch.method, fetch.headers, fetch.body, fetch.url);
  }
  // Runs until no fetch is in flight, so it needs no expected count. The limit of 1000 rounds
  // keeps a lost answer from hanging the test.
  for (int i = 0; i < 1000 && channel.in_flight > 0; ++i) {
    for (const net::FetchBridgeResponse& answer : drain_http_callback_results(channel)) {
      page.runtime->deliver_http_callback(answer);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Sorted because the answers arrive in no fixed order. The two scripts that ran give a `load`
  // and a `listener` entry each, the two that failed a single `error`, and the refused script's
  // error from the tick is not repeated.
  EXPECT_EQ(page.js("events.sort().join('|')"),
            "error /missing.js failed to fetch script: " +
                server.url("/missing.js") + " (404)|error https://evil.test/x.js blocked by CSP script-src for "
                "'https://evil.test/x.js'|listener /inner.js|listener /ok.js|load /inner.js|load /ok.js");
  EXPECT_EQ(page.js("[ran, inner].join()"), "1,true");
  // Inserted again, a script that started stays as it is (the parser's own, moved above, never started).
  ASSERT_EQ(page.js("document.body.appendChild(ok); 0"), "0");
  // Appending `ok` again moves an element that has already started, so no fetch is queued and the
  // counter below stays at 1.
  EXPECT_TRUE(page.runtime->tick().empty());
  EXPECT_EQ(page.js("ran"), "1");
  for (const SeenRequest& request : server.requests()) {
    for (const auto& [name, value] : request.headers) EXPECT_FALSE(name.starts_with("x-morva")) << name;
  }
}

// Style sheet links that a page inserts: fetched through the bridge, their sheet applies in document order when the
// answer arrives and the link gets its load event; a 404 gets the error event and no sheet. A
// link taken out of the document takes its sheet along; one whose href changes fetches the new sheet.
TEST(HttpCallbacks, InsertedStyleSheetLinksApplyFailAndLeave) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path == "/red.css") return Reply{200, {{"Content-Type", "text/css"}}, "#p{color:rgb(200,0,0)}"};
    if (request.path == "/blue.css") return Reply{200, {{"Content-Type", "text/css"}}, "#p{color:rgb(0,0,200)}"};
    // The 404 carries a valid rule on purpose: if its body were applied as a sheet, rgb(9,9,9)
    // would turn up in the lists below.
    return Reply{404, {}, "#p{color:rgb(9,9,9)}"};
  });
  LivePageRuntime page(R"(<html><head><style>#p{color:rgb(0,100,0)}</style></head><body><p id=p>x</p></body></html>)",
                       server.url("/page.html"));
  // The document's sheets in order, each as its first rule's text.
  const std::string sheets =
      "[...document.styleSheets].map(s => s.cssRules.length ? s.cssRules[0].cssText : 'none').join(' ; ')";
  // Without `before` the link goes to the end of the head. The fetches are queued as red, missing,
  // blue, while the head reads blue, style, red, missing, so document order and request order
  // differ. The handlers read `href` when the event fires, so after a change they name the new
  // address.
  ASSERT_EQ(page.js("globalThis.events = []; "
                    "globalThis.add = (href, before) => { const l = document.createElement('link'); "
                    "l.rel = 'stylesheet'; l.setAttribute('href', href); "
                    "l.onload = () => events.push('load ' + l.getAttribute('href')); "
                    "l.onerror = () => events.push('error ' + l.getAttribute('href')); "
                    "document.head.insertBefore(l, before || null); return l; }; "
                    "globalThis.red = add('/red.css'); add('/missing.css'); "
                    "globalThis.early = add('/blue.css', document.head.firstChild); 0"),
            "0");
  EXPECT_EQ(page.js("events.length"), "0") << "nothing fires before the answers";
  HttpCallbackChannel channel;
  // The 404 counts among the three answers, although it brings no sheet.
  round_trip(page, channel, 3);
  EXPECT_EQ(page.js("events.sort().join('|')"), "error /missing.css|load /blue.css|load /red.css");
  // Each sheet stands where its link does: the blue one before the page's style element, the red one after it.
  EXPECT_EQ(page.js(sheets), "#p { color: rgb(0,0,200); } ; #p { color: rgb(0,100,0); } ; #p { color: rgb(200,0,0); }");
  ASSERT_EQ(page.js("red.remove(); 0"), "0");
  // The sheet goes with the link at once, without a tick in between.
  EXPECT_EQ(page.js(sheets), "#p { color: rgb(0,0,200); } ; #p { color: rgb(0,100,0); }");
  // Appending a link that is already in the head moves it to the end, so its blue sheet now
  // follows the style element's green one.
  ASSERT_EQ(page.js("document.head.appendChild(early); 0"), "0");
  EXPECT_EQ(page.js(sheets), "#p { color: rgb(0,100,0); } ; #p { color: rgb(0,0,200); }");
  EXPECT_TRUE(page.runtime->tick().empty()) << "a link that comes back keeps its sheet";
  // `events` is emptied so that the check below sees just what the new address causes.
  ASSERT_EQ(page.js("events = []; early.setAttribute('href', '/missing.css'); 0"), "0");
  // The old sheet is gone before the new fetch is even sent. Since that fetch ends in a 404,
  // nothing replaces it.
  EXPECT_EQ(page.js(sheets), "#p { color: rgb(0,100,0); }") << "a new href drops the old sheet";
  round_trip(page, channel, 1);
  EXPECT_EQ(page.js("events.join('|')"), "error /missing.css");
  EXPECT_EQ(page.js(sheets), "#p { color: rgb(0,100,0); }");
}

TEST(HttpCallbacks, TheAnswerObject) {
  net::FetchBridgeResponse response = net::blocked_fetch_response("cb");
  // Without an error argument the answer has no `error` key, which is what lets a page test
  // `'error' in a`. The callback name "cb" is not part of the object.
  EXPECT_EQ(http_callback_answer_json(response, std::nullopt),
            R"({"status":0,"body":"","content_type":"text/plain","headers":{},"opaque":false,"response_type":"error"})");
  response.body = "\xff";  // not UTF-8: the neutral text
  // The byte 0xff cannot stand in UTF-8 text, so the body comes out empty. Passing an empty
  // optional string, unlike the `nullopt` above, writes the key with a null value.
  EXPECT_NE(http_callback_answer_json(response, std::optional<std::string>()).find(R"("body":"",)"), std::string::npos);
  EXPECT_NE(http_callback_answer_json(response, std::optional<std::string>()).find(R"("error":null)"), std::string::npos);
}

}  // namespace
}  // namespace morva::scene
