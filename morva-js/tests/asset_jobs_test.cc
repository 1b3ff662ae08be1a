// Asset jobs in a page engine: admission limits, the shared id sequence, fetch answers (local and over loopback),
// the network guard on the page's fetches, object URLs with their budget, and the reset of a page's assets with
// its media files.
#include "morva-js/assets/asset_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "morva-base/testing/temp_dir.h"
#include "morva-base/url.h"
#include "morva-js/assets/object_urls.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/tests/engine_test_support.h"
#include "morva-js/tests/web_data_test_support.h"
#include "morva-net/tests/loopback_server.h"

namespace morva::js {
namespace {

using net::testing::LoopbackServer;
using net::testing::Reply;
using net::testing::SeenRequest;
using testing::make_engine;
using testing::run;

namespace fs = std::filesystem;

// gtest runs the environment's SetUp before the first test, so the engines made in the tests find
// HOME already pointing into the temporary directory.
class PrivateHome : public ::testing::Environment {
 public:
  // The last argument 1 makes setenv overwrite a HOME that is already set. The media cache test
  // looks for its folder under this path, and without the call it would look in the wrong home.
  void SetUp() override { setenv("HOME", home_.path().c_str(), 1); }
  base::testing::TempDir home_;
};
// gtest takes ownership of the registered environment and deletes it, so this pointer is borrowed
// and must not be deleted here. It is kept because the media cache test reads `home_` through it.
PrivateHome* const kHome = static_cast<PrivateHome*>(::testing::AddGlobalTestEnvironment(new PrivateHome));

constexpr std::string_view kOnePixelPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

// Starts a job from script; its outcome lands in `globalThis.out[name]` ("ok" and the value's JSON, or the
// exception's name and message).
std::string start(ScriptEngine& engine, std::string_view name, std::string_view request, std::string_view bytes = "undefined") {
  // The request and bytes are spliced in as JavaScript source, so a request is an object literal
  // and not JSON. The comma expression ends in 'started', so the call returns without waiting for
  // the promise. Use a new name for each job of an engine: `out` outlives the call, and settle
  // would hand back the earlier outcome of a reused name.
  return run(engine, "(globalThis.out = globalThis.out || {}, __morva_asset_job(" + std::string(request) + ", " +
                         std::string(bytes) + ").then(v => out['" + std::string(name) +
                         "'] = 'ok ' + JSON.stringify(v), e => out['" + std::string(name) +
                         "'] = e.name + ': ' + e.message), 'started')");
}

// Pumps until the job settled (at most 10 s).
std::string settle(ScriptEngine& engine, std::string_view name) {
  // A missing entry reads as "undefined". A stored outcome can't look like that, since start
  // writes either "ok " or an exception name with a colon.
  const std::string read = "String(globalThis.out && out['" + std::string(name) + "'])";
  for (int i = 0; i < 2000; ++i) {
    (void)pump_step_with_frame(engine);
    // Reads after the pump, so a job delivered in this round is noticed without another sleep.
    const std::string value = run(engine, read);
    if (value != "undefined") return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Returned as text, so the caller's comparison fails and shows why.
  return "not settled";
}

std::string request_answer(ScriptEngine& engine, std::string_view request) {
  // Asks for admission without a promise: the answer is the JSON text with an id or an error,
  // available at once and before the job has run.
  return run(engine, "__morva_asset_request(JSON.stringify(" + std::string(request) + "))");
}

// Checks the count limits first and the byte budget second. The loops that fill the places don't
// pump, so jobs that may already be finished still count as pending.
TEST(AssetJobs, AdmissionLimits) {
  ScriptEngine engine = make_engine();
  for (int i = 0; i < 4; ++i) ASSERT_NE(request_answer(engine, "{kind: 'fetch', url: 'data:,x'}").find("id"), std::string::npos);
  // Four pending: one more job of another kind waits, a fetch is still admitted.
  EXPECT_EQ(request_answer(engine, "{kind: 'image', url: 'data:,x'}"),
            R"({"error":"QuotaExceededError: too many pending asset jobs"})");
  // A request without a kind falls under the lower limit of four, like the image above, and not
  // under the one for fetches.
  EXPECT_EQ(request_answer(engine, "{url: 'data:,x'}"), R"({"error":"QuotaExceededError: too many pending asset jobs"})");
  // Brings the pending fetches from 4 to 16, so the next one is the seventeenth and is refused.
  for (int i = 4; i < 16; ++i) ASSERT_NE(request_answer(engine, "{kind: 'fetch', url: 'data:,x'}").find("id"), std::string::npos);
  EXPECT_EQ(request_answer(engine, "{kind: 'fetch', url: 'data:,x'}"),
            R"({"error":"QuotaExceededError: too many pending asset jobs"})");
  // Delivered jobs leave the count.
  for (int i = 0; i < 100 && !engine.assets.borrow()->jobs.empty(); ++i) {
    (void)pump_step_with_frame(engine);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Tells a drained queue from a loop that ran out of rounds. The byte checks below need the free
  // places, because a bitmap job would otherwise be refused for the count and not for its size.
  EXPECT_TRUE(engine.assets.borrow()->jobs.empty());

  // Queues from C++ without a script, which gives exact control over the number of bytes.
  const auto answer_for = [&](std::size_t size) {
    return queue_asset_job(engine.assets, R"({"kind":"bitmap"})", std::vector<std::uint8_t>(size));
  };
  // The refused job must not be charged to the budget, or the next one, which needs all of it,
  // would fail too.
  EXPECT_EQ(answer_for(net::kAssetByteBudget + 1), R"({"error":"QuotaExceededError: asset byte budget exceeded"})");
  // A job of exactly the budget is admitted, so the limit is inclusive.
  EXPECT_NE(answer_for(net::kAssetByteBudget).find("\"id\""), std::string::npos);
}

TEST(AssetJobs, IdsAndImageTokensShareOneSequence) {
  ScriptEngine engine = make_engine();
  ASSERT_EQ(start(engine, "image", "{kind: 'image', url: '" + std::string(kOnePixelPng) + "'}"), "started");
  const std::string image = settle(engine, "image");
  // The job takes the first number and its decoded image the second, so the two requests below get
  // 3 and 4.
  EXPECT_NE(image.find("\"image\":2"), std::string::npos) << image;
  EXPECT_NE(image.find("\"width\":1"), std::string::npos) << image;
  EXPECT_EQ(request_answer(engine, "{kind: 'fetch', url: 'data:,a'}"), R"({"id":3})");
  EXPECT_EQ(request_answer(engine, "{kind: 'fetch', url: 'data:,b'}"), R"({"id":4})");
}

// A 1 x 1 PNG, as served bytes.
std::string one_pixel_png_bytes() {
  // Decodes what follows the comma of the data URL. Text that is not valid base64 would give an
  // empty body here and show up later as a failed image load.
  return base::decode_base64_strict(kOnePixelPng.substr(kOnePixelPng.find(',') + 1)).value_or("");
}

// A server whose "/hold" and "/fill" answers each wait until their path is released, so the jobs that asked for
// them stay pending; any other path is a PNG.
class HoldingServer {
 public:
  // The handler keeps `this` and reads the flags and the PNG bytes from the server's side while
  // the test goes on, hence the atomics and the ban on copying.
  HoldingServer()
      : server_([this](const SeenRequest& request) {
          if (request.path == "/hold" || request.path == "/fill") {
            // A flag goes from false to true and never back, so requests that arrive after the
            // release are answered without waiting.
            const std::atomic<bool>& released = request.path == "/hold" ? hold_released_ : fill_released_;
            while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return Reply{200, {}, "held"};
          }
          return Reply{200, {{"Content-Type", "image/png"}}, png_};
        }) {}
  // Runs before the members are destroyed, so no handler is left looping on a flag while the
  // server goes down, even when a test returns early on a failed assertion.
  ~HoldingServer() { release("/hold"), release("/fill"); }
  // A copy's handler would still point at the object it was copied from.
  HoldingServer(const HoldingServer&) = delete;
  HoldingServer& operator=(const HoldingServer&) = delete;
  // A path other than "/hold" releases "/fill".
  void release(std::string_view path) { (path == "/hold" ? hold_released_ : fill_released_).store(true); }
  LoopbackServer& server() { return server_; }

 private:
  // The order of the members matters: `server_` comes last, so the bytes and flags its handler
  // uses are set up before it and destroyed after it.
  std::string png_ = one_pixel_png_bytes();
  std::atomic<bool> hold_released_{false};
  std::atomic<bool> fill_released_{false};
  LoopbackServer server_;
};

// Pumps until every job left the host (at most 10 s).
void pump_until_idle(ScriptEngine& engine) {
  // The borrow is a temporary that ends with the condition, so this loop holds none while it
  // pumps.
  for (int i = 0; i < 2000 && !engine.assets.borrow()->jobs.empty(); ++i) {
    (void)pump_step_with_frame(engine);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  (void)pump_step_with_frame(engine);
}

TEST(AssetJobs, LoadsBeyondTheHostsPlacesWaitInOrderWhileFetchesAreStillRefused) {
  HoldingServer holding;
  LoopbackServer& server = holding.server();
  ScriptEngine engine = testing::make_web_data_engine(server.url("/"));
  const std::string hold = "{kind: 'fetch', url: '" + server.url("/hold") + "'}";
  // Three held fetches leave the other kinds one place: the image loads can only start one after another.
  for (const char* name : {"h1", "h2", "h3"}) start(engine, name, hold);
  // Kept as a global, so that a later script can abort the fifth load through it.
  run(engine, "globalThis.stop = new AbortController()");
  // The last one is a media element's load, which waits the same way.
  for (int i = 1; i <= 6; ++i) {
    // The number in the query lets the list of requests at the end show which loads were sent and
    // in which order.
    const std::string request = std::string("{kind: '") + (i == 6 ? "media-source" : "image") + "', url: '" +
                                server.url("/img?" + std::to_string(i)) + "', mode: 'no-cors'}";
    if (i == 5) {
      // Written out by hand because start has no parameter for the signal. It stores the bare
      // exception name, so the check below expects "AbortError" without a message. The `out`
      // object exists already from the held fetches.
      run(engine, "__morva_asset_job(" + request + ", undefined, stop.signal).then(v => out.i5 = 'ok', "
                  "e => out.i5 = e.name)");
    } else {
      start(engine, "i" + std::to_string(i), request);
    }
  }
  // A waiting load aborted before it started never reaches the server; jobs that read the page's decoded images
  // at once are refused rather than kept waiting.
  run(engine, "stop.abort()");
  // Three held fetches and the first load make four pending. The answer is about the quota and not
  // about image 99, so admission is decided before the image matters.
  start(engine, "bitmap", "{kind: 'bitmap', image: 99}");
  EXPECT_EQ(settle(engine, "i5"), "AbortError");
  EXPECT_EQ(settle(engine, "bitmap"), "QuotaExceededError: too many pending asset jobs");
  // Fetches fill the host's other places; the seventeenth pending fetch is refused.
  const std::string fill = "{kind: 'fetch', url: '" + server.url("/fill") + "'}";
  // Fills by the size of the queue and not by a fixed count, because settling i5 and the bitmap
  // pumped the engine and some loads may have finished meanwhile.
  for (int i = 0; engine.assets.borrow()->jobs.size() < 16; ++i) start(engine, "f" + std::to_string(i), fill);
  start(engine, "over", fill);
  // The refused fetch was not queued, so the size stays at the limit.
  EXPECT_EQ(engine.assets.borrow()->jobs.size(), 16u);
  EXPECT_EQ(settle(engine, "over"), "QuotaExceededError: too many pending asset jobs");

  // With the fetches done the loads go on one after another.
  holding.release("/fill");
  // The three fetches of "/hold" are still pending and leave the loads a single place, so each one
  // starts after the one before it has left.
  for (const char* name : {"i1", "i2", "i3", "i4"}) {
    const std::string outcome = settle(engine, name);
    EXPECT_TRUE(outcome.starts_with("ok ") && outcome.find("\"width\":1") != std::string::npos) << name << " " << outcome;
  }
  // A media element's load answers with a token for the stored source, not with a width like the
  // images.
  EXPECT_TRUE(settle(engine, "i6").starts_with("ok {\"mediaToken\":"));
  holding.release("/hold");
  pump_until_idle(engine);
  const std::string held = settle(engine, "h1");
  // The fetch answer carries the body as base64 text, so the served word does not appear in it as
  // such.
  EXPECT_TRUE(held.starts_with("ok {\"status\":200") && held.find("\"body\":\"aGVsZA==\"") != std::string::npos) << held;
  std::vector<std::string> images;
  for (const SeenRequest& request : server.requests()) {
    if (request.path.starts_with("/img")) images.push_back(request.path);
  }
  // The list skips 5 because that load was aborted while waiting. The others arrive in the order
  // in which they were started.
  EXPECT_EQ(images, (std::vector<std::string>{"/img?1", "/img?2", "/img?3", "/img?4", "/img?6"}));
}

TEST(AssetJobs, FetchAnswers) {
  ScriptEngine engine = make_engine("http://app.test/");
  // The URL names no media type, so the answer carries the default type of data URLs, and the
  // empty body still counts as a success.
  start(engine, "empty", "{kind: 'fetch', url: 'data:;base64,'}");
  EXPECT_EQ(settle(engine, "empty"),
            R"(ok {"status":200,"statusText":"OK","url":"data:;base64,",)"
            R"("headers":{"content-type":"text/plain;charset=US-ASCII"},"body":"","type":"basic","redirected":false})");
  start(engine, "local", "{kind: 'fetch', url: 'file:///etc/hostname'}");
  EXPECT_EQ(settle(engine, "local"), "TypeError: network pages cannot read local resources");

  LoopbackServer server([](const SeenRequest&) { return Reply{200, {{"X-Secret", "1"}}, "secret"}; });
  // The page uses the host name localhost, while server.url spells the host differently. Same
  // machine and port, yet another origin, which is what makes the no-cors answer opaque.
  ScriptEngine local_page = make_engine("http://localhost:" + std::to_string(server.port()) + "/");
  start(local_page, "opaque", "{kind: 'fetch', url: '" + server.url("/x") + "', mode: 'no-cors'}");
  // Nothing the server sent may show: status 200, the header and the body are all blanked, and
  // even the URL is left out.
  EXPECT_EQ(settle(local_page, "opaque"),
            R"(ok {"status":0,"statusText":"","url":"","headers":{},"body":"","type":"opaque","redirected":false})");
}

TEST(AssetJobs, PageFetchesPassTheNetworkGuard) {
  LoopbackServer server([](const SeenRequest&) { return Reply{200, {}, "reached"}; });
  // An address literal puts the page in the public address space without a name lookup.
  ScriptEngine engine = make_engine("https://93.184.216.34/");
  {
    auto assets = engine.assets.borrow_mut();
    // Works on a copy and swaps it in, so whoever still shares the old transport keeps its
    // resolver. The surrounding block ends the mutable borrow before the first job starts.
    auto transport = std::make_shared<net::AssetTransport>(*assets->transport);
    // Answers every name with the private address 10.0.0.5. The test needs no DNS, and the guard
    // has to judge the resolved address, as the name printer.test gives nothing away.
    transport->resolver = [](const std::string&, std::uint16_t port) -> base::Result<std::vector<net::SocketAddress>> {
      return std::vector<net::SocketAddress>{net::SocketAddress::ipv4({10, 0, 0, 5}, port)};
    };
    assets->transport = std::move(transport);
  }
  start(engine, "lan", "{kind: 'fetch', url: 'https://printer.test/'}");
  EXPECT_EQ(settle(engine, "lan"), "TypeError: fetch from Public to more-private Private address space is forbidden");
  // This address has a message of its own, apart from the general one about address spaces.
  start(engine, "metadata", "{kind: 'fetch', url: 'https://169.254.169.254/latest'}");
  EXPECT_EQ(settle(engine, "metadata"), "TypeError: cloud metadata destinations are forbidden");
  start(engine, "loopback", "{kind: 'fetch', url: 'http://127.0.0.1:" + std::to_string(server.port()) + "/'}");
  EXPECT_EQ(settle(engine, "loopback"), "TypeError: fetch from Public to more-private Local address space is forbidden");
  // Proves that the loopback fetch was stopped before a request went out, not merely that its
  // answer was withheld.
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST(ObjectUrls, BudgetRevokeAndOrigins) {
  ScriptEngine engine = make_engine("https://a.test/");
  ScriptEngine other = make_engine("https://b.test/");
  // Fills the 4096 places of the page. A call with bytes and a type creates a URL, while a call
  // with just a URL revokes it.
  ASSERT_EQ(run(engine, "globalThis.urls = []; for (let i = 0; i < 4096; i++) urls.push(__morva_object_url('', "
                        "new Uint8Array([1]), 'text/plain')); urls.every(u => u.startsWith('blob:https://a.test/'))"),
            "true");
  EXPECT_EQ(run(engine, "__morva_object_url('', new Uint8Array([1]), 'text/plain')"), "");
  // Another origin's revoke leaves the URL alone; the page's own frees a place.
  EXPECT_EQ(run(other, "__morva_object_url('" + run(engine, "urls[0]") + "')"), "");
  // Still full, which shows that the revoke from the other page freed nothing.
  EXPECT_EQ(run(engine, "__morva_object_url('', new Uint8Array([1]), 'text/plain')"), "");
  // Revoking and creating in one script: the place is free again as soon as the revoke returns.
  EXPECT_EQ(run(engine, "__morva_object_url(urls[0]); __morva_object_url('', new Uint8Array([2]), 'x/y').length > 5"),
            "true");

  // This URL was never revoked. It is held in C++ so that both pages and the check after the reset
  // can use the same text.
  const std::string url = run(engine, "urls[1]");
  start(engine, "blob", "{kind: 'fetch', url: '" + url + "'}");
  EXPECT_NE(settle(engine, "blob").find(R"("headers":{"content-type":"text/plain"},"body":"AQ==")"), std::string::npos);
  start(other, "foreign", "{kind: 'fetch', url: '" + url + "'}");
  EXPECT_EQ(settle(other, "foreign"), "TypeError: cross-origin blob URL");

  // The reset drops the remaining URLs, so the same text that was fetched a moment ago is now
  // unknown.
  reset_page_assets(*engine.assets.borrow_mut());
  start(engine, "revoked", "{kind: 'fetch', url: '" + url + "'}");
  EXPECT_EQ(settle(engine, "revoked"), "TypeError: revoked or unknown blob URL");
}

TEST(MediaSources, FilesLiveInThePrivateCacheAndGoWithTheReset) {
  LoopbackServer server([](const SeenRequest& request) {
    // The type comes in mixed case and with a parameter, and must still be recognised as a
    // playlist. Such a source is answered as streaming, without a token.
    if (request.path == "/live.m3u8") return Reply{200, {{"Content-Type", "Audio/X-MpegURL; charset=utf-8"}}, "x"};
    return Reply{200, {{"Content-Type", "video/mp4"}}, "media bytes"};
  });
  ScriptEngine engine = make_engine(server.url("/"));
  start(engine, "stream", "{kind: 'media-source', url: '" + server.url("/live.m3u8") + "'}");
  EXPECT_EQ(settle(engine, "stream"), R"(ok {"streaming":true})");
  // Served as video/mp4 under a path ending in .WEBM, so the stored file's extension shows that it
  // comes from the URL, with its case kept.
  start(engine, "file", "{kind: 'media-source', url: '" + server.url("/clip.WEBM") + "'}");
  EXPECT_EQ(settle(engine, "file").substr(0, 17), R"(ok {"mediaToken":)");

  const fs::path folder = kHome->home_.path() / ".morva" / "media-cache";
  // Exactly the owner's three permissions: a bit for the group or for others fails the check as
  // well.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  // The playlist left no file behind. The whole folder is counted, so files of engines from
  // earlier tests in this process must be gone too.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().starts_with("morva-media-"));
  EXPECT_EQ(files[0].extension(), ".WEBM");
  reset_page_assets(*engine.assets.borrow_mut());
  EXPECT_FALSE(fs::exists(files[0]));

  // A cache folder someone replaced by a link is not used: nothing is written where it points.
  base::testing::TempDir elsewhere;
  fs::remove_all(folder);
  fs::create_directory_symlink(elsewhere.path(), folder);
  start(engine, "planted", "{kind: 'media-source', url: '" + server.url("/clip.mp4") + "'}");
  // Compares the exception's name and leaves the message after it open.
  EXPECT_EQ(settle(engine, "planted").substr(0, 18), "NotReadableError: ");
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  // Removes the link itself and not its target, so later tests in this process don't run into it.
  fs::remove(folder);
}

TEST(MediaSources, ARetainedSourceKeepsWhetherItsPicturesMayBeReadBack) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path == "/shared.mp4") return Reply{200, {{"Access-Control-Allow-Origin", "*"}}, "shared bytes"};
    return Reply{200, {{"Content-Type", "video/mp4"}}, "media bytes"};
  });
  // An empty map gives false next to the failed expectation, and the check before begin() keeps
  // the lambda from dereferencing the end iterator.
  const auto retained_clean = [](ScriptEngine& engine) {
    auto assets = engine.assets.borrow();
    EXPECT_EQ(assets->retained_media_sources.size(), 1u);
    return !assets->retained_media_sources.empty() && assets->retained_media_sources.begin()->second.origin_clean;
  };
  // The localhost pages are of another origin than the server, as in the opaque fetch above. The
  // last case omits credentials because a wildcard Access-Control-Allow-Origin does not cover
  // requests that carry them.
  const struct {
    const char* what;
    std::string page;
    std::string request;
    bool clean;
  } cases[] = {
      {"same origin", server.url("/"), "url: '" + server.url("/clip.mp4") + "'", true},
      {"another origin, no CORS", "http://localhost:" + std::to_string(server.port()) + "/",
       "url: '" + server.url("/clip.mp4") + "', mode: 'no-cors'", false},
      {"another origin that allows it", "http://localhost:" + std::to_string(server.port()) + "/",
       "url: '" + server.url("/shared.mp4") + "', mode: 'cors', credentials: 'omit'", true},
  };
  for (const auto& c : cases) {
    // A new engine for each case, so exactly one source is retained when the lambda looks.
    ScriptEngine engine = make_engine(c.page);
    start(engine, "video", "{kind: 'media-source', " + c.request + "}");
    EXPECT_EQ(settle(engine, "video").substr(0, 17), R"(ok {"mediaToken":)") << c.what;
    EXPECT_EQ(retained_clean(engine), c.clean) << c.what;
  }
}

TEST(MediaSources, ExtensionsOfTheUrlPath) {
  // The query is cut off and the case is kept.
  EXPECT_EQ(media_extension("https://a.test/v/clip.MKV?x=1"), "MKV");
  EXPECT_EQ(media_extension("https://a.test/v/clip"), "mp4");
  // An extension that is too long is replaced by the default, just like a missing one.
  EXPECT_EQ(media_extension("https://a.test/v/clip.verylongext"), "mp4");
  // The dot belongs to a folder, so the last path segment has no extension and the default
  // applies.
  EXPECT_EQ(media_extension("https://a.test/v.d/clip"), "mp4");
}

}  // namespace
}  // namespace morva::js
