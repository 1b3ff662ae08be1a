// A page's WebSockets in a constructed runtime: the mixed-content block decided by the host, the open-socket
// limit and a worker that cannot start (each an error and an unclean 1006 close, no network), socket ids, bad
// protocol lists, the script's checks, the tick's delivery of events, and a real socket to a loopback echo
// server.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-net/tests/socket_echo_server.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/services/page_web_sockets.h"

namespace morva::scene {
namespace {

// A runtime built from a page address alone, together with the host that its scripts' sockets go
// through. Tests start sockets in script, replace the workers if no network is wanted, put events
// into the host's channel and call deliver() to pass them on to the page.
struct SocketPage {
  explicit SocketPage(std::string url = "https://app.test/index.html") {
    PageRuntimeInputs inputs;
    inputs.page_url = url;
    base::Result<std::unique_ptr<WebPageRuntime>> made = construct_web_page_runtime(inputs);
    if (!made) ADD_FAILURE() << made.error().one_line();
    runtime = std::move(*made);
    // The host construction installed, whose natives the page's class calls.
    if (runtime->web_sockets) host = *runtime->web_sockets;
    EXPECT_TRUE(runtime->web_sockets.has_value());
    // The page's watch() records each event of a socket as "id:type" plus its message, data or
    // close details. It returns the socket, so it can wrap a constructor call.
    js("globalThis.seen = []; globalThis.watch = function (ws) {"
       " ['open', 'message', 'error', 'close'].forEach(function (t) { ws.addEventListener(t, function (e) {"
       " seen.push(ws._id + ':' + t + (t === 'message' ? '=' + e.data : '') + (t === 'error' ? '=' + e.message : '')"
       " + (t === 'close' ? '=' + e.code + ',' + e.wasClean : '')); }); }); return ws; };");
  }

  // Workers that start without running; the jobs are kept so their channels stay open.
  void fake_workers(base::Result<void> answer = {}) {
    // The function captures this, so the page object must stay where it is while the host can call
    // it. An attempt is counted and its job kept even when the answer is a failure.
    host.borrow_mut()->start_worker = [this, answer](net::WebSocketJob job) -> base::Result<void> {
      ++started;
      jobs.push_back(std::make_unique<net::WebSocketJob>(std::move(job)));
      return answer;
    };
  }

  // A script error comes back as text, so it shows in the failed comparison instead of being lost.
  std::string js(const std::string& source) {
    base::Result<std::string> text = js::eval_to_string(runtime->engine, source);
    return text ? *text : "error: " + text.error().one_line();
  }
  // Runs the statement in a function of its own and turns an exception into "name: message", so
  // the kind of error is compared too.
  std::string thrown(const std::string& statement) {
    return js("(function () { try { " + statement + "; return 'no throw'; } catch (e) { return e.name + ': ' + "
              "e.message; } })()");
  }
  std::string seen() { return js("seen.join(' ')"); }
  // Runs only the delivery of socket events, without the timers, frames and other phases of a
  // tick.
  void deliver() { deliver_socket_events(runtime->engine, host); }

  std::unique_ptr<WebPageRuntime> runtime;
  // A placeholder that gives the handle a value until the constructor replaces it with the host of
  // the runtime.
  WebSocketHostHandle host = WebSocketHostHandle::make("about:blank", "");
  int started = 0;
  std::vector<std::unique_ptr<net::WebSocketJob>> jobs;
};

TEST(PageWebSockets, PlainSocketsFromASecurePageAreBlockedByTheHost) {
  SocketPage page;
  page.fake_workers();
  EXPECT_EQ(page.js("watch(new WebSocket('ws://example.test/')).readyState"), "0");
  // The page's own call cannot lift the block.
  EXPECT_EQ(page.js("__morva_ws_connect('ws://example.test/', '[]', false)"), "2");
  // Two blocked attempts with an error and a close each make 4 events, which wait until deliver()
  // is called.
  EXPECT_EQ(page.host.borrow()->undelivered(), 4);
  page.deliver();
  // Socket 2 is missing here because it was made through the native, with no socket object for
  // watch() to listen on.
  EXPECT_EQ(page.seen(), "1:error=Mixed Content WebSocket blocked 1:close=1006,false");
  EXPECT_EQ(page.host.borrow()->undelivered(), 0);
  EXPECT_EQ(page.started, 0);
  // Loopback names and secure sockets go to a worker.
  page.js("new WebSocket('ws://localhost:1/'); new WebSocket('ws://a.localhost/'); new WebSocket('wss://x.test/');"
          "new WebSocket('https://x.test/')");
  // The two loopback names, the wss address and the https address each get a worker. The https
  // address is turned into wss, as the job's URL shows.
  EXPECT_EQ(page.started, 4);
  EXPECT_EQ(page.jobs.back()->url, "wss://x.test/");
  EXPECT_EQ(page.jobs.back()->origin, "https://app.test");
  // The worker checks the target against the page's address space.
  EXPECT_EQ(page.jobs.back()->page_url, "https://app.test/index.html");
  // A metadata service is refused for what it is, before the mixed-content rule and without a worker.
  page.js("watch(new WebSocket('ws://169.254.169.254/')); watch(new WebSocket('wss://metadata.google.internal/'))");
  page.deliver();
  // The new ids are 7 and 8, since 1 and 2 were blocked and 3 to 6 went to workers. The wss
  // attempt is refused as well, so a secure scheme does not help.
  EXPECT_EQ(page.seen(),
            "1:error=Mixed Content WebSocket blocked 1:close=1006,false "
            "7:error=cloud metadata destinations are forbidden 7:close=1006,false "
            "8:error=cloud metadata destinations are forbidden 8:close=1006,false");
  EXPECT_EQ(page.started, 4);

  // A private address is not a loopback one, so it still counts as mixed content. On a plain http
  // page the same kind of socket is not mixed at all.
  EXPECT_TRUE(is_mixed_content_socket("https://p/", "ws://10.0.0.1/"));
  EXPECT_FALSE(is_mixed_content_socket("https://p/", "ws://[::1]:80/"));
  EXPECT_FALSE(is_mixed_content_socket("https://p/", "ws://127.0.0.1/"));
  EXPECT_FALSE(is_mixed_content_socket("http://p/", "ws://example.test/"));
}

TEST(PageWebSockets, IdsRiseAndThe201stOpenSocketIsRefusedWithoutAThread) {
  SocketPage page;
  page.fake_workers();
  // The faked workers never report an end, so all 200 sockets stay in the host and fill the limit.
  EXPECT_EQ(page.js("var all = []; for (var i = 0; i < 200; i++) all.push(new WebSocket('wss://x.test/'));"
                    " all[0]._id + ',' + all[199]._id"),
            "1,200");
  // The refused socket still gets an id, and its constructor does not throw. The page learns of
  // the refusal from the events.
  EXPECT_EQ(page.js("watch(new WebSocket('wss://x.test/'))._id"), "201");
  EXPECT_EQ(page.started, 200);
  page.deliver();
  EXPECT_EQ(page.seen(), "201:error=WebSocket connection limit reached 201:close=1006,false");
  // A closed socket makes room; ids go on rising.
  {
    // Plays the worker of socket 5 and reports its close. The pending count goes up before the
    // send, as delivery counts it down.
    auto held = page.host.borrow_mut();
    held->events.pending->fetch_add(1);
    held->events.sender.send(net::WebSocketEvent{5, net::WebSocketClosed{1000, "", true}});
  }
  page.deliver();
  // 200 less the closed one is 199, so the refused socket 201 never took a place.
  EXPECT_EQ(page.host.borrow()->outbound.size(), 199u);
  EXPECT_EQ(page.js("new WebSocket('wss://x.test/')._id"), "202");
  // The 200 first sockets and the one that took the free place were started, the refused one was
  // not.
  EXPECT_EQ(page.started, 201);
}

TEST(PageWebSockets, AWorkerThatCannotStartGivesItsReasonAndAnAbnormalClose) {
  SocketPage page;
  page.fake_workers(base::fail("Resource temporarily unavailable"));
  page.js("watch(new WebSocket('wss://x.test/'))");
  page.deliver();
  EXPECT_EQ(page.seen(), "1:error=Resource temporarily unavailable 1:close=1006,false");
  // The entry is removed after the failed start, so such sockets do not use up places under the
  // limit.
  EXPECT_TRUE(page.host.borrow()->outbound.empty());
}

TEST(PageWebSockets, TheNativesAndTheScriptRefuseWhatTheyCannotSend) {
  SocketPage page;
  page.fake_workers();
  // rfind with position 0 returns 0 only if the text starts with the prefix, so the detail after
  // it is left open. '[1]' is valid JSON but not a list of strings, and 'nope' in the next call is
  // not JSON.
  EXPECT_EQ(page.thrown("__morva_ws_connect('wss://x.test/', '[1]', false)").rfind("Error: invalid WebSocket "
                                                                                   "protocols: ",
                                                                                   0),
            0u);
  EXPECT_EQ(page.thrown("__morva_ws_connect('wss://x.test/', 'nope', false)").rfind("Error: invalid WebSocket "
                                                                                    "protocols: ",
                                                                                    0),
            0u);
  // No socket has been opened at this point, so the payload is checked before the id is looked up.
  EXPECT_EQ(page.thrown("__morva_ws_send_binary(1, '!!')"),
            "Error: invalid WebSocket binary payload: not standard Base64");
  // The workers are faked and never open a socket, which is why send() is refused. The pair at the
  // end marks the limit: a close frame holds at most 125 bytes, 2 of them for the code, so 123
  // bytes of reason pass and 124 do not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"new WebSocket('wss://x.test/#f')", "SyntaxError: Invalid WebSocket URL"},
      {"new WebSocket('ftp://x.test/')", "SyntaxError: Invalid WebSocket URL"},
      {"new WebSocket('wss://x.test/', ['a', 'a'])", "SyntaxError: Invalid or repeated WebSocket protocol"},
      {"new WebSocket('wss://x.test/', ['a b'])", "SyntaxError: Invalid or repeated WebSocket protocol"},
      {"new WebSocket('wss://x.test/', '')", "SyntaxError: Invalid or repeated WebSocket protocol"},
      {"new WebSocket('wss://x.test/').send('x')", "InvalidStateError: WebSocket is not open"},
      {"new WebSocket('wss://x.test/').close(1001)", "InvalidAccessError: Invalid WebSocket close code"},
      {"new WebSocket('wss://x.test/').close(4000, 'x'.repeat(124))",
       "SyntaxError: WebSocket close reason exceeds 123 UTF-8 bytes"},
      {"new WebSocket('wss://x.test/').close(4000, 'x'.repeat(123))", "no throw"},
  };
  for (const auto& [statement, expected] : cases) EXPECT_EQ(page.thrown(statement), expected) << statement;
  // The first job belongs to the send() case, the first statement whose constructor succeeds. It
  // names no protocol, so the list is empty.
  EXPECT_EQ(page.jobs.front()->protocols, std::vector<std::string>{});
}

TEST(PageWebSockets, EventsBecomeThePagesDetailsInArrivalOrder) {
  using net::WebSocketEvent;
  // A message carries an empty origin here, and binary data is marked and sent as Base64, because
  // the details are passed as JSON text.
  EXPECT_EQ(socket_event_json(WebSocketEvent{1, net::WebSocketBinary{std::string("\x01\x02\x03", 3)}}),
            R"({"type":"message","data":"AQID","binary":true,"origin":""})");
  EXPECT_EQ(socket_event_json(WebSocketEvent{1, net::WebSocketClosed{1000, "bye", true}}),
            R"({"type":"close","code":1000,"reason":"bye","wasClean":true})");
  EXPECT_EQ(socket_event_json(WebSocketEvent{1, net::WebSocketOpen{"chat", ""}}),
            R"({"type":"open","protocol":"chat","extensions":""})");
  EXPECT_EQ(socket_event_json(WebSocketEvent{1, net::WebSocketBuffered{7}}), R"({"type":"buffered","bytes":7})");

  SocketPage page;
  page.fake_workers();
  // The handler notes h at once and m from a promise, so their order shows when microtasks run. It
  // works next to the listeners added by watch().
  page.js("var ws = watch(new WebSocket('wss://x.test/')); ws.binaryType = 'arraybuffer'; var order = [];"
          "ws.onmessage = function (e) { order.push('h' + e.data); Promise.resolve().then(function () {"
          " order.push('m' + e.data); }); };");
  // Stands in for the worker: the event is counted as pending and then sent, and the borrow ends
  // before deliver() needs the host.
  const auto send = [&](net::WebSocketEvent event) {
    auto held = page.host.borrow_mut();
    held->events.pending->fetch_add(1);
    held->events.sender.send(std::move(event));
  };
  send({1, net::WebSocketOpen{"chat", ""}});
  send({1, net::WebSocketText{"a"}});
  send({1, net::WebSocketText{"b"}});
  page.deliver();
  EXPECT_TRUE(page.host.borrow()->open.at(1));
  // Each event's microtasks run before the next event.
  EXPECT_EQ(page.js("order.join() + ' ' + ws.readyState + ' ' + ws.protocol"), "ha,ma,hb,mb 1 chat");
  // The character is one unit in script but two bytes in UTF-8, and the amount is counted in
  // bytes.
  EXPECT_EQ(page.js("ws.send('\\u00e9'); ws.bufferedAmount"), "2");
  send({1, net::WebSocketBinary{std::string("\x01\x02\x03", 3)}});
  // Reports more bytes than the 2 that are waiting. The amount read below is 0 and does not go
  // negative.
  send({1, net::WebSocketBuffered{5}});
  send({1, net::WebSocketClosed{1000, "bye", true}});
  base::testing::LogCapture log("morva_scene::web_page_runtime::sockets");
  page.deliver();
  EXPECT_EQ(page.js("ws.bufferedAmount + ' ' + ws.readyState"), "0 3");
  EXPECT_TRUE(page.host.borrow()->outbound.empty());
  // After a close the command sender is gone, but the id remains with false.
  EXPECT_FALSE(page.host.borrow()->open.at(1));
  // The buffered report leaves no entry, as it is not an event for the page. The binary message
  // prints as an ArrayBuffer because the script chose that binaryType.
  EXPECT_EQ(page.seen(), "1:open 1:message=a 1:message=b 1:message=[object ArrayBuffer] 1:close=1000,true");

  // Without the dispatcher each event is logged and the next one still delivered.
  page.js("delete globalThis.__morva_ws_dispatch");
  // Socket 9 was never created. That makes no difference here, as the call fails on the missing
  // dispatcher for both events.
  send({9, net::WebSocketText{"x"}});
  send({9, net::WebSocketText{"y"}});
  page.deliver();
  std::size_t failures = 0;
  for (std::size_t at = log.text().find("failed to dispatch WebSocket event"); at != std::string::npos;
       at = log.text().find("failed to dispatch WebSocket event", at + 1)) {
    ++failures;
  }
  EXPECT_EQ(failures, 2u);
}

TEST(PageWebSockets, ALoopbackPagesSocketOpensAndEchoes) {
  // The workers are not faked in this test, so a real one connects. The server is declared before
  // the page and therefore outlives it.
  net::testing::EchoSocketServer server({});
  // A page of this machine may reach this machine (a public page may not: the network guard).
  SocketPage page("http://127.0.0.1:8000/index.html");
  // The page is plain http, so the mixed-content rule does not apply. The handler sends only once
  // the socket is open, since send() throws before that.
  page.js("var echo = watch(new WebSocket('ws://localhost:" + std::to_string(server.port()) +
          "/chat')); echo.onopen = function () { echo.send('hi'); };");
  // One limit of ten seconds covers both waits. If it runs out, the loops end and the comparisons
  // show what had arrived.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The worker only queues its events, so the loop has to deliver them itself on this thread,
  // where the page's scripts run.
  while (page.js("seen.length") != "2" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    page.deliver();
  }
  EXPECT_EQ(page.seen(), "1:open 1:message=hi");
  page.js("echo.close(1000)");
  while (page.js("seen.length") != "3" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    page.deliver();
  }
  // The page's own code comes back and the close is clean, unlike the 1006 of the sockets that
  // were refused.
  EXPECT_EQ(page.js("seen[2]"), "1:close=1000,true");
}

}  // namespace
}  // namespace morva::scene
