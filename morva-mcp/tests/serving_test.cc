// The page served without a window: its build and its failures, and the serving loop over a queue of lines.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "agent_page.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-mcp/headless.h"
#include "morva-mcp/protocol.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::mcp {
namespace {

using base::testing::TempDir;

// Steps are built with an empty grant list. Whatever the build prints to stderr is captured and
// dropped, so a page that fails on purpose does not fill the test log; the failure still reaches
// the caller through the returned result.
base::Result<HeadlessRuntime> build_app(const TempDir& app) {
  ::testing::internal::CaptureStderr();
  // Kept in a variable rather than returned at once, because the capture has to be ended on
  // success and failure alike: gtest allows one stderr capture at a time.
  base::Result<HeadlessRuntime> built = build_headless_page_runtime(app.path().string(), testing::steps_with_grants({}));
  (void)::testing::internal::GetCapturedStderr();
  return built;
}

// Serves `lines`, then keeps the reader open for `linger` (the page ticks meanwhile); the lines written.
std::vector<std::string> serve(HeadlessRuntime& headless, const std::vector<InputLine>& lines,
                               std::chrono::milliseconds linger = std::chrono::milliseconds(0)) {
  // The reader is registered before its thread starts, so the serving loop cannot look at the
  // queue before the reader is counted.
  LineQueue queue;
  queue.add_reader();
  // The thread uses `queue`, `lines` and `linger` by reference, which holds only because it is
  // joined before this function returns.
  std::thread reader([&] {
    for (const InputLine& line : lines) queue.push(line);
    std::this_thread::sleep_for(linger);
    queue.reader_done();
  });
  std::vector<std::string> written;
  // The loop runs on the calling thread until the reader is done. Each line is copied, since a
  // string_view does not own its text.
  base::Result<void> served = serve_mcp_lines(headless, queue, [&](std::string_view line) -> base::Result<void> {
    written.emplace_back(line);
    return {};
  });
  reader.join();
  // EXPECT rather than ASSERT: gtest's fatal checks need a function that returns void.
  EXPECT_TRUE(served);
  return written;
}

InputLine line(std::string text) { return {.text = std::move(text)}; }

// Three failures share one directory, each reached by adding a file: no index.html, then a script
// that throws, then a page that is not UTF-8.
TEST(HeadlessServingTest, TheBuildFailsWithTheStepThatFailed) {
  TempDir app;
  auto missing = build_app(app);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().one_line(),
            "cannot resolve " + (app.path() / "index.html").string() + ": No such file or directory");

  // The first script succeeds and the second throws, which gives the "1 of 2" in the message.
  app.write("index.html", "<!doctype html><script>var a = 1;</script><script>throw new Error('boom');</script>");
  auto thrown = build_app(app);
  ASSERT_FALSE(thrown);
  EXPECT_TRUE(thrown.error().one_line().starts_with("1 of 2 page scripts failed: ")) << thrown.error().one_line();
  EXPECT_NE(thrown.error().one_line().find("boom"), std::string::npos) << thrown.error().one_line();

  // The byte 0xff never occurs in UTF-8, so reading fails before any markup matters.
  app.write("page.html", "\xff\xfe<p>");
  // Given the file itself instead of its directory, so the throwing index.html still lying there
  // plays no part.
  auto unreadable = build_headless_page_runtime((app.path() / "page.html").string());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().one_line(),
            "failed to read " + (app.path() / "page.html").string() + ": stream did not contain valid UTF-8");
}

// The load handler registers "demo" during the build, before serving starts, so it is listed but
// not announced. The timer registers "later" while the loop runs, which is announced.
TEST(HeadlessServingTest, LinesAreAnsweredInOrderAndOnlyLaterRegistrationsAreAnnounced) {
  TempDir app;
  app.write("index.html", R"(<!doctype html><body><script>
function register(appId) {
  __ZUNO_AGENT_HOST__.registerActions({appId: appId, actions: [{name: "go", state: "callable"}],
    invoke: function (r) { return {ok: true, requestId: r.requestId, actionName: r.actionName, output: 1}; }});
}
addEventListener("load", function () { register("demo"); setTimeout(function () { register("later"); }, 100); });
</script></body>)");
  auto built = build_app(app);
  ASSERT_TRUE(built) << built.error().one_line();
  // Six lines go in. The ping, the broken line, the oversized line and the list request give four
  // answers, and the announcement makes five. The 400 ms linger outlasts the page's 100 ms timer.
  const std::vector<std::string> written = serve(
      *built,
      {line(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), line(R"({"jsonrpc":"2.0","method":"notifications/x"})"),
       line("{"), InputLine{.oversized = true}, line(""), line(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})")},
      std::chrono::milliseconds(400));
  ASSERT_EQ(written.size(), 5u) << "a notification and a blank line get no answer";
  EXPECT_EQ(written[0], R"({"jsonrpc":"2.0","id":1,"result":{}})");
  EXPECT_EQ(written[1], kParseErrorLine);
  EXPECT_EQ(written[2], kParseErrorLine);
  EXPECT_NE(written[3].find(R"("name":"demo:go")"), std::string::npos) << "the load handler's registration";
  EXPECT_EQ(written[4], kToolListChangedLine) << "the timer's registration, once, with no request sent";
}

TEST(HeadlessServingTest, EachOperationSeesTheMutationsBeforeIt) {
  TempDir app;
  app.write("index.html", R"(<!doctype html><body><button id="add">add</button><script>
var added = 0;
document.getElementById("add").addEventListener("click", function () {
  added += 1;
  var p = document.createElement("p");
  p.id = "p" + added;
  p.textContent = "row " + added;
  document.body.appendChild(p);
});
</script></body>)");
  auto built = build_app(app);
  ASSERT_TRUE(built) << built.error().one_line();
  // The lambda ends the borrow of the document before serving starts, when the click handler has
  // to change that document.
  const std::string add = [&] {
    const auto document = built->page.documents.document.borrow();
    return std::to_string(document->id_index.at("add"));
  }();
  const std::string click = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ui:click",)"
                            R"("arguments":{"nodeId":")" + add + R"("}}})";
  const std::string snapshot = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"ui:snapshot"}})";
  // All four lines may be queued before the first is handled, so a snapshot showing exactly the
  // earlier clicks proves that each operation finishes before the next begins. The ids repeat, so
  // answers are told apart by position.
  const std::vector<std::string> written = serve(*built, {line(click), line(snapshot), line(click), line(snapshot)});
  ASSERT_EQ(written.size(), 4u);
  EXPECT_NE(written[1].find("row 1"), std::string::npos) << written[1];
  EXPECT_EQ(written[1].find("row 2"), std::string::npos);
  EXPECT_NE(written[3].find("row 2"), std::string::npos) << written[3];
  EXPECT_EQ(written[3].find(R"("bounds":null)"), std::string::npos) << "the second mutation is laid out too";
}

TEST(HeadlessServingTest, ScriptsThePageInsertsLaterAreFetchedBetweenTurns) {
  // The page's own origin is its file: the script comes from another origin, which lets it be read.
  net::testing::LoopbackServer server([](const net::testing::SeenRequest&) {
    return net::testing::Reply{.headers = {{"Content-Type", "text/javascript"}, {"Access-Control-Allow-Origin", "*"}},
                               .body = "window.loadedLater = 'yes';"};
  });
  TempDir app;
  // The timer inserts the script element after parsing, and the loop has to fetch and run it while
  // no request arrives. `outcome` is kept only to explain a failure.
  app.write("index.html", R"(<!doctype html><body><script>
setTimeout(function () {
  var s = document.createElement("script");
  s.src = ")" + server.url("/later.js") + R"(";
  s.onload = function () { window.outcome = "load"; };
  s.onerror = function (e) { window.outcome = "error " + (e && e.message); };
  document.body.appendChild(s);
}, 0);
</script></body>)");
  auto built = build_app(app);
  ASSERT_TRUE(built) << built.error().one_line();
  (void)serve(*built, {}, std::chrono::milliseconds(1500));
  EXPECT_EQ(server.count("/later.js"), 1u);
  // Read after serving has ended: the runtime outlives the loop and keeps the page's globals.
  EXPECT_EQ(built->runtime().eval_to_text("window.loadedLater").value_or("?"), "yes")
      << built->runtime().eval_to_text("window.outcome").value_or("?");
}

}  // namespace
}  // namespace morva::mcp
