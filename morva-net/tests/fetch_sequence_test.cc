// The fetch bridge against loopback servers: redirects and their method rewrites, body and time limits, module
// fetches, the CORS preflight with its cache, the network guard on every hop, and the app's bearer token.
#include "morva-net/fetch/fetch_sequence.h"

#include <gtest/gtest.h>

#include <thread>

#include "morva-base/testing/temp_dir.h"
#include "morva-net/fetch/cors.h"
#include "morva-net/tests/loopback_server.h"

namespace morva::net {
namespace {

using testing::LoopbackServer;
using testing::Reply;
using testing::SeenRequest;

// Points HOME at a temporary directory before the first test runs, so that code which looks there
// does not touch the user's own files. The directory is a member and so lasts as long as the
// environment object.
class PrivateHome : public ::testing::Environment {
 public:
  void SetUp() override { setenv("HOME", home_.path().c_str(), 1); }

 private:
  base::testing::TempDir home_;
};
// The variable exists only to make this call during static initialisation, because an environment
// has to be registered before the tests start. GoogleTest takes ownership of the object and
// deletes it.
[[maybe_unused]] const auto* const kPrivateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

// One fetch as a test describes it. It has to stay an aggregate, since the tests fill it with
// designated initialisers, and those must follow the order of the fields here.
struct Fetch {
  std::string url;
  std::string document;
  std::string method = "GET";
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
  // Time budget in seconds: the slow-server test sets 1 against a reply that is delayed by 2
  // seconds.
  std::size_t budget = 10;
  // Can be replaced by a resolver of the test's own, which allows a made-up host name to have a
  // chosen address.
  FetchNetwork network = default_fetch_network();
};

// Takes the request by value because it adds the document header to it. The tests go through
// validation and then the fetch, as two separate steps, so an expected error may come from either.
base::Result<FetchBridgeResponse> run(Fetch fetch) {
  fetch.headers.emplace_back("x-morva-internal-document-url", fetch.document);
  MORVA_TRY_ASSIGN(ValidatedFetchRequest validated,
                   validate_fetch_request(fetch.url, fetch.method, fetch.headers, fetch.body));
  return perform_browser_fetch(std::move(validated), true, fetch.budget, fetch.network);
}

// Success includes the status, as in "ok 200", so one comparison covers both whether the fetch
// worked and how it ended.
std::string error_of(const base::Result<FetchBridgeResponse>& answer) {
  return answer ? "ok " + std::to_string(answer->status) : answer.error().one_line();
}

// "localhost" on the server's port: another origin than 127.0.0.1, in the same (local) address space.
std::string other_origin(const LoopbackServer& server) { return "http://localhost:" + std::to_string(server.port()); }

TEST(FetchSequence, FollowsTenRedirectsAndRefusesTheEleventh) {
  LoopbackServer server([](const SeenRequest& request) {
    // The number in the path is how many redirects are left. "/r/10" leads to /r/9 and so on down
    // to /r/0, which makes ten redirects and then the final reply; "/r/11" needs one more. Paths
    // must have a number after "/r/", because stoi throws otherwise.
    const int hop = std::stoi(request.path.substr(3));
    if (hop == 0) return Reply{200, {}, "end"};
    return Reply{302, {{"Location", "/r/" + std::to_string(hop - 1)}}, ""};
  });
  const auto ten = run({.url = server.url("/r/10"), .document = server.url("/")});
  ASSERT_TRUE(ten) << ten.error().one_line();
  EXPECT_EQ(ten->body, "end");
  // Document and target share an origin, so no CORS filtering applies.
  EXPECT_EQ(ten->response_type, "basic");
  EXPECT_EQ(error_of(run({.url = server.url("/r/11"), .document = server.url("/")})),
            "browser fetch exceeded its redirect limit");
}

TEST(FetchSequence, RedirectsRewriteTheMethodAsHttpSays) {
  LoopbackServer server([](const SeenRequest& request) {
    // The path chooses the redirect status: "/to/307" answers 307. The redirect target then
    // reports the method, content type and body that reached it, separated by "|".
    if (request.path.starts_with("/to/")) return Reply{std::stoi(request.path.substr(4)), {{"Location", "/echo"}}, ""};
    return Reply{200, {}, request.method + "|" + request.header("content-type") + "|" + request.body};
  });
  const auto post = [&](std::string status, std::string method) {
    return run({.url = server.url("/to/" + status), .document = server.url("/"), .method = method,
                .headers = {{"Content-Type", "text/plain"}}, .body = std::string("payload")});
  };
  // Turning POST into GET drops the body and also the content type that described it, which leaves
  // both fields empty. A 307 keeps all three.
  EXPECT_EQ(post("302", "POST")->body, "GET||");
  EXPECT_EQ(post("307", "POST")->body, "POST|text/plain|payload");
  EXPECT_EQ(post("303", "PUT")->body, "GET||");
  // HEAD is not rewritten by a 303. Its reply has no body to read the method from, so the server's
  // own log is checked instead.
  ASSERT_TRUE(post("303", "HEAD"));
  EXPECT_EQ(server.requests().back().method, "HEAD");
}

TEST(FetchSequence, BodyLimitAndTimeBudget) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path == "/slow") return Reply{.status = 200, .body = "late", .delay = std::chrono::seconds(2)};
    // "/exact" fills the limit to the last byte and "/over" goes one beyond it, which pins the
    // comparison: a body of exactly the limit is accepted. The limit of 16777216 bytes is 16 ×
    // 1024 × 1024.
    const std::size_t extra = request.path == "/over" ? 1 : 0;
    return Reply{200, {}, std::string(kMaxBridgeResponseBytes + extra, 'x')};
  });
  const auto exact = run({.url = server.url("/exact"), .document = server.url("/")});
  ASSERT_TRUE(exact) << exact.error().one_line();
  EXPECT_EQ(exact->body.size(), kMaxBridgeResponseBytes);
  EXPECT_EQ(error_of(run({.url = server.url("/over"), .document = server.url("/")})),
            "browser fetch response body exceeds the 16777216-byte limit");
  EXPECT_EQ(error_of(run({.url = server.url("/slow"), .document = server.url("/"), .budget = 1})),
            "browser fetch transport failed");
}

TEST(ModuleFetch, AnswersTheBodyOrTheStatus) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path == "/m.js") return Reply{200, {{"Content-Type", "text/javascript"}}, "export default 1;"};
    if (request.path == "/empty.js") return Reply{204, {}, ""};
    return Reply{404, {}, "missing"};
  });
  // One channel serves all the calls below. Each call waits for its answer before the next is
  // sent, so replies cannot be mixed up.
  auto [reply, replies] = base::channel<base::Result<std::string>>();
  const auto ask = [&](std::string path) {
    spawn_module_fetch_worker().send(ModuleFetchRequest{reply, server.url(path), server.url("/page")});
    std::optional<base::Result<std::string>> answer = replies.recv();
    // Two layers are unwrapped: an empty optional means that no reply came, and a reply may itself
    // hold an error. All three outcomes become text for the comparison.
    return answer && *answer ? **answer : (answer ? answer->error().one_line() : "no reply");
  };
  EXPECT_EQ(ask("/m.js"), "export default 1;");
  // A 204 without a body is a successful, empty module and not an error. The 404 below gives an
  // error with the status, and its body "missing" is not passed on.
  EXPECT_EQ(ask("/empty.js"), "");
  EXPECT_EQ(ask("/gone.js"), "module fetch returned HTTP status 404");
  EXPECT_EQ(server.requests().front().header("accept"), "application/javascript, text/javascript, */*");
}

// Answers preflights as the test's page asks through the request path's first segment.
Reply cors_server(const SeenRequest& request) {
  // Sends the caller's origin back as the allowed one, so whichever document asks is let in,
  // including one whose origin is "null".
  Reply reply{200, {{"Access-Control-Allow-Origin", request.header("origin")}}, "data"};
  // This replaces the whole header list, so it has to come before the lines that append to it.
  if (request.path.starts_with("/star")) reply.headers = {{"Access-Control-Allow-Origin", "*"}};
  if (request.method == "OPTIONS") {
    const std::string method = request.header("access-control-request-method");
    reply.headers.emplace_back("Access-Control-Allow-Methods", method);
    reply.headers.emplace_back("Access-Control-Allow-Headers", request.path.starts_with("/star") ? "*" : "x-custom");
    // The method selects the cache lifetime: PUT gets a long one, PATCH an unreadable one and
    // DELETE none, so a test can pick a caching case by method alone.
    if (method == "PUT") reply.headers.emplace_back("Access-Control-Max-Age", "86400");
    if (method == "PATCH") reply.headers.emplace_back("Access-Control-Max-Age", "x");
    if (method == "DELETE") reply.headers.emplace_back("Access-Control-Max-Age", "0");
  }
  // Sent without an expose header, to show that the page does not get to see it.
  reply.headers.emplace_back("X-Hidden", "1");
  return reply;
}

// Counts over the server's whole log, so the numbers expected in a test are running totals and not
// counts per request.
std::size_t preflights(const LoopbackServer& server) {
  std::size_t count = 0;
  for (const SeenRequest& request : server.requests()) count += request.method == "OPTIONS" ? 1 : 0;
  return count;
}

TEST(FetchCors, PreflightsOnlyWhatNeedsOneAndCachesItsAnswer) {
  LoopbackServer server(cors_server);
  const std::string document = other_origin(server) + "/page";
  const auto simple = run({.url = server.url("/a"), .document = document,
                           .headers = {{"Accept", "text/plain"}, {"Content-Language", "en"}}});
  ASSERT_TRUE(simple) << simple.error().one_line();
  EXPECT_EQ(simple->response_type, "cors");
  EXPECT_FALSE(simple->headers.contains("x-hidden"));
  // GET with Accept and Content-Language is within the safelists, so the request went out without
  // a preflight.
  EXPECT_EQ(preflights(server), 0u);
  EXPECT_EQ(server.requests().back().header("origin"), other_origin(server));

  const auto send = [&](std::string method) { return run({.url = server.url("/a"), .document = document, .method = method}); };
  ASSERT_TRUE(send("PUT"));
  ASSERT_TRUE(send("PUT"));
  EXPECT_EQ(preflights(server), 1u);  // max-age 86400 is cached (for 600 s)
  // PUT's cached answer does not cover PATCH, so the total rises from 1 to 2. The second PATCH has
  // to follow within 5 seconds to find the entry still there.
  ASSERT_TRUE(send("PATCH"));
  ASSERT_TRUE(send("PATCH"));
  EXPECT_EQ(preflights(server), 2u);  // an unreadable max-age still keeps it 5 s
  ASSERT_TRUE(send("DELETE"));
  ASSERT_TRUE(send("DELETE"));
  EXPECT_EQ(preflights(server), 4u);  // max-age 0: a preflight every time
}

TEST(FetchCors, WildcardsNeverCoverCredentials) {
  LoopbackServer server(cors_server);
  const std::string document = other_origin(server) + "/page";
  // A simple GET needs no preflight, so this refusal comes from the check of the actual response.
  EXPECT_EQ(error_of(run({.url = server.url("/star"), .document = document,
                          .headers = {{"x-morva-internal-credentials-mode", "include"}}})),
            "CORS response did not allow the document origin");
  // Without credentials, "*" in the allowed headers covers x-custom. Authorization is the
  // exception in the next case: a wildcard does not include it, and the server would have to name
  // it.
  EXPECT_EQ(error_of(run({.url = server.url("/star/h"), .document = document, .headers = {{"x-custom", "1"}}})),
            "ok 200");
  EXPECT_EQ(error_of(run({.url = server.url("/star/a"), .document = document,
                          .headers = {{"Authorization", "Bearer own"}}})),
            "CORS preflight did not allow every request header");
}

TEST(FetchCors, AppPagesSendTheNullOrigin) {
  LoopbackServer server(cors_server);
  const auto answer = run({.url = server.url("/a"), .document = "zuno-asset://app/index.html"});
  ASSERT_TRUE(answer) << answer.error().one_line();
  // The server allowed the origin it was sent, so the word "null" must match on both sides for the
  // fetch to succeed.
  EXPECT_EQ(server.requests().back().header("origin"), "null");
}

TEST(FetchGuard, RefusesMorePrivateSpacesOnEveryHop) {
  LoopbackServer server([&](const SeenRequest&) { return Reply{200, {}, "reached"}; });
  const FetchNetwork resolver{[](const std::string&, std::uint16_t port) -> base::Result<std::vector<SocketAddress>> {
    return std::vector<SocketAddress>{SocketAddress::ipv4({10, 0, 0, 5}, port)};
  }};
  EXPECT_EQ(error_of(run({.url = "http://api.test/", .document = "http://app.test/", .network = resolver})),
            "fetch from Public to more-private Private address space is forbidden");
  EXPECT_EQ(error_of(run({.url = "http://169.254.169.254/", .document = "http://app.test/"})),
            "cloud metadata destinations are forbidden");
  EXPECT_EQ(error_of(run({.url = server.url("/"), .document = "http://app.test/"})),
            "fetch from Public to more-private Local address space is forbidden");
  // The last case aimed at this server, so an empty log shows that the refusal came before a
  // request was sent.
  EXPECT_EQ(server.requests().size(), 0u);
}

// Registers the loopback server as the app's own origin, with a token for it. The registration is
// shared by the process and its callback points to this fixture, so TearDown has to clear it
// before the fixture is destroyed.
class BearerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AuthenticatedFetchOrigins origins{.app_origin = server_.url(""), .origins = {{server_.url(""), "api"}}};
    origins.bearer_for_audience = [this](std::string_view audience) -> base::Result<std::optional<std::string>> {
      ++reads_;
      // An unknown audience is not an error: the call succeeds with no token.
      if (audience != "api") return std::optional<std::string>();
      return std::optional<std::string>("t");
    };
    set_authenticated_fetch_origins(std::move(origins));
  }
  void TearDown() override { set_authenticated_fetch_origins(std::nullopt); }

  std::string authorization_of(Fetch fetch) {
    const auto answer = run(std::move(fetch));
    if (!answer) return answer.error().one_line();
    // Reads what the server received last, so after a redirect it would show the final hop.
    return server_.requests().back().header("authorization");
  }

  Reply answer(const SeenRequest& request) const {
    const std::string port = std::to_string(server_.port());
    Reply reply{200, {}, "ok"};
    if (request.path == "/away") reply = Reply{302, {{"Location", "http://localhost:" + port + "/back"}}, ""};
    if (request.path == "/back") reply = Reply{302, {{"Location", "http://127.0.0.1:" + port + "/end"}}, ""};
    // Lets the answers through the CORS check once the page and the target no longer share an
    // origin.
    reply.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return reply;
  }

  LoopbackServer server_{[this](const SeenRequest& request) { return answer(request); }};
  int reads_ = 0;
};

TEST_F(BearerTest, OnlyTheAppsOwnPageGetsItsToken) {
  const std::string app = server_.url("/page");
  EXPECT_EQ(authorization_of({.url = server_.url("/x"), .document = app}), "Bearer t");
  EXPECT_EQ(authorization_of({.url = server_.url("/x"), .document = app,
                              .headers = {{"x-morva-internal-credentials-mode", "omit"}}}),
            "");
  // The target is the same registered origin; only the page differs, and that is enough to
  // withhold the token.
  EXPECT_EQ(authorization_of({.url = server_.url("/x"), .document = other_origin(server_) + "/page"}), "");
  // A page's own header is sent as it is; it teaches the process nothing.
  EXPECT_EQ(authorization_of({.url = server_.url("/x"), .document = app, .headers = {{"Authorization", "Bearer own"}}}),
            "Bearer own");
  EXPECT_EQ(authorization_of({.url = server_.url("/x"), .document = app}), "Bearer t");
}

TEST_F(BearerTest, ARedirectToAnotherOriginDropsItForGood) {
  const auto answer = run({.url = server_.url("/away"), .document = server_.url("/page")});
  ASSERT_TRUE(answer) << answer.error().one_line();
  const auto requests = server_.requests();
  // Stops the test here if a hop is missing, because the lines below index the list.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer t");
  EXPECT_EQ(requests[1].header("authorization"), "");
  EXPECT_EQ(requests[2].header("authorization"), "");  // back at the app's origin, still none
}

}  // namespace
}  // namespace morva::net
