// The HTTP client against a loopback server: the shared clients and their cookie jar, a client pinned to the
// address the network guard approved, and the options of a client without the browser identity (the remote
// package loader's: no automatic redirects, no cookies, its own headers only, bodies under a limit).
#include "morva-net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "morva-base/testing/temp_dir.h"
#include "morva-net/network_guard.h"
#include "morva-net/tests/loopback_server.h"

namespace morva::net {
namespace {

using testing::LoopbackServer;
using testing::Reply;
using testing::route_table;
using testing::SeenRequest;

// The shared clients keep their cookies in memory here: no cookie storage is set, and the home folder is the
// test's own all the same.
class PrivateHome : public ::testing::Environment {
 public:
  // The last argument makes setenv replace a HOME that is already set. googletest runs SetUp after
  // static initialisation and before the first test, so code that reads HOME from a static
  // initialiser would still see the old value.
  void SetUp() override { setenv("HOME", home_.path().c_str(), 1); }

 private:
  // HOME holds just the path of this folder, so the object has to live as long as tests may use
  // it. As a member of the environment it does.
  base::testing::TempDir home_;
};
// The initialiser registers the environment before main runs the tests. googletest owns the object
// from then on, so nothing here may delete it; the pointer exists only to give the call a place to
// run.
[[maybe_unused]] const auto* const kPrivateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

// The starting point of the PlainClient and BoundedClient tests. max_redirects is left at its
// default, and the redirect test below relies on that default handing a 302 back instead of
// following it.
HttpClientOptions package_options() {
  HttpClientOptions options;
  options.browser_identity = false;
  options.connect_timeout_secs = 0;
  return options;
}

// One client receives the cookie and another sends it, which shows that the jar belongs to both.
// The anonymous and asset clients then visit the same host, where a shared jar would have given
// them the cookie too.
TEST(SharedClients, CookiesAreSharedByTheClientsThatCarryThem) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path == "/set") return Reply{200, {{"Set-Cookie", "shared=1; Path=/"}}, ""};
    return Reply{200, {}, ""};
  });
  // The requests run one after another, and the server records each before answering it, so the
  // indexes below follow this order: 0 is /set, 1 is /page, 2 is /anonymous and 3 is /asset.
  ASSERT_TRUE(page_loader_client()->get(HttpRequest{server.url("/set")}));
  ASSERT_TRUE(shared_page_client()->get(HttpRequest{server.url("/page")}));
  ASSERT_TRUE(anonymous_client()->get(HttpRequest{server.url("/anonymous")}));
  ASSERT_TRUE(asset_http_client()->get(HttpRequest{server.url("/asset")}));
  const auto requests = server.requests();
  // Has to be fatal, since the lines below index up to 3.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].header("cookie"), "shared=1");
  // header() gives an empty string for an absent header, so this passes when no Cookie header was
  // sent.
  EXPECT_EQ(requests[2].header("cookie"), "");
  EXPECT_EQ(requests[3].header("cookie"), "");
  // A request's own header takes the place of the default one.
  ASSERT_TRUE(page_loader_client()->get(HttpRequest{server.url("/accept"), {{"Accept", "text/plain"}}}));
  EXPECT_EQ(server.requests().back().header("accept"), "text/plain");
}

// ---- The pinned client: a name the system cannot resolve reaches the address the guard approved.

TEST(PinnedFetchClient, ConnectsOnlyToTheApprovedAddress) {
  LoopbackServer server([](const SeenRequest&) { return Reply{200, {}, "pinned"}; });
  // Gives the loopback address for whatever name is asked and keeps the port of the URL. The
  // .invalid domain is reserved and never resolves, so a client that did its own lookup could not
  // reach the server.
  const HostResolver resolver = [](const std::string&, std::uint16_t port) -> base::Result<std::vector<SocketAddress>> {
    return std::vector<SocketAddress>{SocketAddress::ipv4({127, 0, 0, 1}, port)};
  };
  const std::string url = "http://pinned.invalid:" + std::to_string(server.port()) + "/x";
  // The target resolves to loopback, which is in the Local space, so the guard approves it only
  // because the asking side is Local as well.
  const auto target = guard_fetch_target(url, AddressSpace::Local, resolver);
  ASSERT_TRUE(target.has_value()) << target.error().message();
  // The approved addresses are passed on as the guard returned them. Resolving the name a second
  // time could give an address that was never checked.
  const auto client = pinned_fetch_client(url, target->addresses, false, std::chrono::seconds(5));
  ASSERT_TRUE(client.has_value());
  const auto response = (*client)->send(HttpRequest{url});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(response->body, "pinned");
  // Pinning changes where the connection goes, not what the request says: the Host header still
  // carries the name and port of the URL instead of 127.0.0.1.
  EXPECT_EQ(server.requests().front().header("Host"), "pinned.invalid:" + std::to_string(server.port()));
  // The same key gives the cached client.
  EXPECT_EQ(pinned_fetch_client(url, target->addresses, false, std::chrono::seconds(5)).value(), *client);
}

// ---- A client without the browser identity.

TEST(PlainClient, SendsOnlyItsOwnHeadersAndLeavesRedirectsToTheCaller) {
  LoopbackServer server(route_table({
      {"/probe", Reply{200, {{"X-Morva-Sha", "abc"}}, ""}},
      {"/moved", Reply{302, {{"Location", "/elsewhere"}}, ""}},
  }));
  const HttpClient client(package_options());
  // OPTIONS and a custom Accept value show that the method and the headers go out as the caller
  // gave them.
  HttpRequest probe{server.url("/probe"), {{"Accept", "application/morva+json"}}};
  probe.method = "OPTIONS";
  const auto answer = client.send(probe);
  ASSERT_TRUE(answer) << answer.error().message;
  // The server sent this name as X-Morva-Sha, so the lookup on the response ignores case.
  EXPECT_EQ(answer->header("x-morva-sha"), "abc");
  const SeenRequest seen = server.requests().front();
  EXPECT_EQ(seen.method, "OPTIONS");
  EXPECT_EQ(seen.header("accept"), "application/morva+json");
  // Headers that a browser would add by itself. The name is streamed into the failure message
  // because the loop would otherwise not tell which one was present.
  for (const char* name : {"user-agent", "accept-language", "accept-encoding", "sec-ch-ua", "cookie"}) {
    EXPECT_EQ(seen.header(name), "") << name;
  }

  // A redirect status is an ordinary answer here, not an error. The caller gets the 302 with its
  // Location and decides what to do.
  const auto moved = client.send(HttpRequest{server.url("/moved")});
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->header("location"), "/elsewhere");
  // Asks the server instead of the client: a followed redirect would have left a request for
  // /elsewhere, even though that path would only get a 404.
  EXPECT_EQ(server.count("/elsewhere"), 0u);
}

// Two bodies around one limit of 1024 bytes: 4096 is refused, and exactly 1024 is accepted, so the
// limit itself is still allowed.
TEST(PlainClient, BodiesOverTheLimitAreNotKept) {
  LoopbackServer server(route_table({
      {"/big", Reply{200, {}, std::string(4096, 'x')}},
      {"/fits", Reply{200, {}, std::string(1024, 'x')}},
  }));
  const HttpClient client(package_options());
  HttpRequest request{server.url("/big")};
  request.max_body_bytes = 1024;
  // The announced length alone refuses the body.
  const auto big = client.send(request);
  // Exceeding the limit does not fail the request as a whole. The status stays readable and the
  // reason is put in body_error, so callers have to check both.
  ASSERT_TRUE(big) << big.error().message;
  EXPECT_EQ(big->status, 200);
  ASSERT_TRUE(big->body_error);
  EXPECT_EQ(big->body_error->kind, HttpErrorKind::TooLarge);
  EXPECT_EQ(big->body_error->message,
            "response body of " + server.url("/big") + " exceeds the limit of 1024 bytes (counted after decoding)");

  // Only the URL changes; the limit of 1024 set above still applies to this request.
  request.url = server.url("/fits");
  const auto fits = client.send(request);
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_FALSE(fits->body_error);
  EXPECT_EQ(fits->body.size(), 1024u);
}

// The three numbers depend on each other. The client gives up after 300 ms, the server answers
// after 3000 ms, and the bound of 2500 ms lies between them. If 300 were read as seconds, the
// reply would arrive first and the request would succeed.
TEST(PlainClient, TimeOutsAreInMilliseconds) {
  LoopbackServer server([](const SeenRequest&) { return Reply{200, {}, "late", std::chrono::milliseconds(3000)}; });
  const HttpClient client(package_options());
  HttpRequest request{server.url("/slow")};
  request.timeout = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  const auto answer = client.send(request);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, HttpErrorKind::Timeout) << answer.error().message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

// Each path fails at a different stage. /trickle needs 100 times 50 ms, or 5 seconds, for its
// body, so the 300 ms run out after the headers. /silent sends nothing for a second. /cut
// announces 2000 bytes, sends 1000 and closes after 1 ms. /giant-cookie has a header of over 200
// KiB.
TEST(PlainClient, FailuresSayWhatHappened) {
  LoopbackServer server(route_table({
      {"/trickle", Reply{200, {}, std::string(100, 'x'), {}, {}, std::chrono::milliseconds(50)}},
      {"/silent", Reply{200, {}, "late", std::chrono::milliseconds(1000)}},
      {"/cut", Reply{200, {}, std::string(2000, 'x'), {}, std::chrono::milliseconds(1)}},
      {"/giant-cookie", Reply{200, {{"Set-Cookie", "big=" + std::string(200 * 1024, 'c')}}, "ok"}},
  }));
  // message is the expected beginning of the error text, not always the whole: the one for /cut
  // ends in a colon and a space, after which the client adds its own detail. headers_arrived tells
  // where the error is expected, in body_error when true and in the failed result when false.
  struct Case {
    const char* path;
    HttpErrorKind kind;
    std::string message;
    bool headers_arrived;
  };
  const std::vector<Case> cases = {
      {"/trickle", HttpErrorKind::Timeout,
       "timed out reading the response body of " + server.url("/trickle") + " (time-out 300 ms)", true},
      {"/silent", HttpErrorKind::Timeout,
       "timed out waiting for a response from " + server.url("/silent") + " (time-out 300 ms)", false},
      {"/cut", HttpErrorKind::Body, "error reading response body of " + server.url("/cut") + ": ", true},
      {"/giant-cookie", HttpErrorKind::Other,
       "error sending request for url (" + server.url("/giant-cookie") + "): a response header is too long", false},
  };
  const HttpClient client(package_options());
  for (const Case& c : cases) {
    HttpRequest request{server.url(c.path)};
    request.timeout = std::chrono::milliseconds(300);
    const auto answer = client.send(request);
    // A failure before the headers are complete makes the result itself an error, while a later
    // one sits in body_error of a valid answer. Taking whichever exists lets one loop check both
    // kinds.
    const std::optional<HttpError> error =
        !answer ? std::optional(answer.error()) : answer->body_error;
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(answer.has_value(), c.headers_arrived) << c.path;
    EXPECT_EQ(error->kind, c.kind) << c.path << ": " << error->message;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error->message.rfind(c.message, 0), 0u) << c.path << ": " << error->message;
  }
}

TEST(PlainClient, HeadersAreReportedBeforeTheBodyIsRead) {
  LoopbackServer server(route_table({
      {"/slow-body", Reply{200, {}, std::string(10, 'x'), {}, {}, std::chrono::milliseconds(60)}},
      {"/moved", Reply{302, {{"Location", "/slow-body"}}, ""}},
  }));
  // With 0 the slow body is requested directly; with 5 the request starts at /moved and reaches
  // the same body through a 302. The callback should hear the same single status both times.
  for (const int redirects : {0, 5}) {
    HttpClientOptions options = package_options();
    options.max_redirects = redirects;
    const HttpClient client(options);
    std::vector<int> heard;
    std::chrono::steady_clock::time_point heard_at;
    HttpRequest request{server.url(redirects == 0 ? "/slow-body" : "/moved")};
    // The callback writes to locals by reference, so they are declared before the request and are
    // read only after send has returned.
    request.on_headers = [&](int status) {
      heard.push_back(status);
      heard_at = std::chrono::steady_clock::now();
    };
    const auto answer = client.send(request);
    const auto done = std::chrono::steady_clock::now();
    // body_error is checked here as well, because a body that broke off early would make the
    // timing below meaningless.
    ASSERT_TRUE(answer && !answer->body_error);
    EXPECT_EQ(answer->body.size(), 10u);
    // A redirect the client follows is not a response of the caller's.
    EXPECT_EQ(heard, std::vector<int>{200}) << redirects;
    // Ten bytes, each 60 ms apart, were still to come when the headers were reported.
    EXPECT_GT(done - heard_at, std::chrono::milliseconds(400));
  }
}

// The pieces leave at about 0, 80, 160 and 240 ms. The body callback returns false once it has
// seen "stop,", so "never" must not be delivered.
TEST(PlainClient, AStreamedBodyArrivesInPiecesUntilTheCallerEndsIt) {
  using std::chrono::milliseconds;
  LoopbackServer server([](const SeenRequest&) {
    Reply reply{200, {{"Content-Type", "text/plain"}}, ""};
    reply.pieces = {{"one,", milliseconds(0)}, {"two,", milliseconds(80)}, {"stop,", milliseconds(80)},
                    {"never", milliseconds(80)}};
    // Keeps the connection open long after the last piece. The end of the request can then come
    // only from the callback, not from the server closing.
    reply.hold = std::chrono::seconds(20);
    return reply;
  });
  const HttpClient client(package_options());
  HttpRequest request{server.url("/feed"), {{"Accept", "text/plain"}}};
  int head_status = 0;
  std::string head_type;
  std::string seen;
  // Runs before any body chunk; returning true lets the body follow. The name is compared with
  // exact case, so the test also expects header names to arrive as the server wrote them.
  request.on_head = [&](int status, const std::vector<HttpHeader>& headers) {
    head_status = status;
    for (const auto& [name, value] : headers) {
      if (name == "Content-Type") head_type = value;
    }
    return true;
  };
  // A chunk need not match a piece sent by the server, so the marker is looked for in all the text
  // so far and not in the chunk alone.
  request.on_body_chunk = [&](std::string_view chunk) {
    seen += chunk;
    return seen.find("stop,") == std::string::npos;
  };
  const auto answer = client.send(request);
  ASSERT_TRUE(answer) << answer.error().message;
  // Ending the stream from the callback counts as a normal finish, even though the server had more
  // to send.
  EXPECT_FALSE(answer->body_error);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(head_status, 200);
  EXPECT_EQ(head_type, "text/plain");
  EXPECT_EQ(seen, "one,two,stop,");
  EXPECT_EQ(answer->body, "") << "a streamed body is not kept";
  // Only the request's own headers went out: no Expect, no User-Agent.
  const SeenRequest sent = server.requests().at(0);
  EXPECT_EQ(sent.header("Accept"), "text/plain");
  EXPECT_EQ(sent.header("User-Agent"), "");

  // A head the caller refuses ends the request before any of the body.
  seen.clear();
  // on_body_chunk is still set from the first request and still appends to seen. That is why seen
  // was cleared, and why an empty string afterwards proves that no chunk was delivered.
  request.on_head = [](int, const std::vector<HttpHeader>&) { return false; };
  const auto refused = client.send(request);
  ASSERT_TRUE(refused) << refused.error().message;
  EXPECT_EQ(refused->status, 200);
  EXPECT_EQ(seen, "");
}

// /silent sends nothing at all, and /open sends its headers and one piece before going quiet. In
// both cases no arriving data can wake the client, so it has to look at stop_requested while it
// waits.
TEST(PlainClient, AStopCheckEndsARequestWhileNothingArrives) {
  using std::chrono::milliseconds;
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path == "/silent") return Reply{200, {}, "late", std::chrono::seconds(20)};
    Reply reply{200, {}, ""};
    reply.pieces = {{"first", milliseconds(0)}};
    reply.hold = std::chrono::seconds(20);
    return reply;
  });
  const HttpClient client(package_options());
  // Atomic because the stopper thread sets it while the request is reading it. The loop resets it
  // for each path, once the previous stopper has been joined.
  std::atomic<bool> stop{false};
  for (const char* path : {"/silent", "/open"}) {
    stop = false;
    HttpRequest request{server.url(path)};
    std::string seen;
    // Never ends the request itself, so that only the stop check can.
    request.on_body_chunk = [&](std::string_view chunk) {
      seen += chunk;
      return true;
    };
    request.stop_requested = [&] { return stop.load(); };
    std::thread stopper([&] {
      std::this_thread::sleep_for(milliseconds(200));
      stop = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const auto answer = client.send(request);
    const auto took = std::chrono::steady_clock::now() - started;
    // Joined before the assertions: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable would end the whole process.
    stopper.join();
    // Both would have waited twenty seconds.
    EXPECT_LT(took, std::chrono::seconds(3)) << path;
    // Stopped before a response began, there is no answer to return and the result is an error.
    // Stopped during the body, the answer is valid and keeps what had arrived.
    if (std::string_view(path) == "/silent") {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().message, "request stopped");
    } else {
      ASSERT_TRUE(answer) << answer.error().message;
      EXPECT_FALSE(answer->body_error);
      EXPECT_EQ(seen, "first");
    }
  }
}

TEST(BrowserClient, DecodedBytesCountAgainstTheLimit) {
  const std::size_t mib = std::size_t{1} << 20;
  // Zeros shrink to about a thousandth, so the 64 MiB body is roughly 64 KiB on the wire. That is
  // far below the limit of 4 MiB, so only a count of the decoded bytes can refuse it.
  LoopbackServer server(route_table({
      {"/bomb", Reply{200, {{"Content-Encoding", "gzip"}}, testing::gzip_of_zeros(64 * mib)}},
      {"/small", Reply{200, {{"Content-Encoding", "gzip"}}, testing::gzip_of_zeros(2 * mib)}},
  }));
  HttpClientOptions options;
  const HttpClient client(options);
  HttpRequest request{server.url("/bomb"), {}, {}, 4 * mib};
  const auto bomb = client.send(request);
  ASSERT_TRUE(bomb) << bomb.error().message;
  ASSERT_TRUE(bomb->body_error);
  EXPECT_EQ(bomb->body_error->kind, HttpErrorKind::TooLarge);
  EXPECT_EQ(bomb->body_error->message,
            "response body of " + server.url("/bomb") + " exceeds the limit of 4 MiB (counted after decoding)");
  // Some decoded bytes may remain in the body, but never more than the limit.
  EXPECT_LE(bomb->body.size(), 4 * mib);

  request.url = server.url("/small");
  const auto small = client.send(request);
  ASSERT_TRUE(small);
  ASSERT_FALSE(small->body_error) << small->body_error->message;
  // Comparing the whole body also tests gzip_of_zeros: at 2 MiB its second block is the repeated
  // one, and a decoder that checks the trailer needs the right CRC and length.
  EXPECT_EQ(small->body, std::string(2 * mib, '\0'));
}

// The deadline of 400 ms has to win over the request's own time-out of 20 seconds. The server
// answers at 1500 ms, so finishing within 1400 ms shows that the client gave up instead of
// receiving the reply.
TEST(BoundedClient, NoRequestRunsPastTheDeadline) {
  LoopbackServer server([](const SeenRequest&) { return Reply{200, {}, "late", std::chrono::milliseconds(1500)}; });
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(400);
  // The client that bounded_by is called on is a temporary and is gone after this line; only the
  // returned one is used.
  const HttpClient bounded = HttpClient(package_options()).bounded_by(deadline);
  HttpRequest request{server.url("/slow")};
  request.timeout = std::chrono::seconds(20);
  const auto first = bounded.send(request);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind, HttpErrorKind::Timeout) << first.error().message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
  // Past the deadline a request is not even made. (The transfer's own timer counts whole milliseconds, so the first
  // request may give up a fraction of one before the deadline.)
  std::this_thread::sleep_until(deadline + std::chrono::milliseconds(1));
  const auto second = bounded.send(request);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "the time-out passed before " + server.url("/slow") + " was requested");
  // One request reached the server, the first. The second was turned down before a connection was
  // made.
  EXPECT_EQ(server.count("/slow"), 1u);
  // A later deadline does not lift an earlier one.
  EXPECT_EQ(bounded.bounded_by(start + std::chrono::hours(1)).options().deadline, bounded.options().deadline);
}

// A page's guarded client checks every hop against the page's address space before anything is sent: a name
// that resolves to loopback is refused to a public page, a redirect to a metadata service is refused after the
// first hop, and a loopback page follows its redirects hop by hop through connections pinned to the approved
// addresses (the name "app.test" is never looked up by the client itself).
TEST(GuardedPageClient, EveryHopPassesThePagesGuard) {
  LoopbackServer server(route_table({
      {"/named", Reply{200, {}, "named"}},
      {"/to-metadata", Reply{302, {{"Location", "http://169.254.169.254/latest"}}, ""}},
      {"/to-final", Reply{303, {{"Location", "/final"}}, ""}},
      {"/final", Reply{200, {}, "done"}},
  }));
  // Sends whatever name is asked to loopback, so printer.test and app.test both lead to the test
  // server while the guard sees a Local address.
  const HostResolver to_loopback = [](const std::string&, std::uint16_t port) -> base::Result<std::vector<SocketAddress>> {
    return std::vector<SocketAddress>{SocketAddress::ipv4({127, 0, 0, 1}, port)};
  };
  const HttpClient base(HttpClientOptions{.max_redirects = 10});
  const std::string port = std::to_string(server.port());

  // The page's URL holds a public address, which puts the page in the Public space. Nothing is
  // fetched from that address; it only sets what the page may reach.
  const HttpClient public_page = guarded_page_client(base, "http://93.184.216.34/", to_loopback);
  const auto refused = public_page.get(HttpRequest{"http://printer.test:" + port + "/named"});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, HttpErrorKind::Refused);
  EXPECT_EQ(refused.error().message, "fetch from Public to more-private Local address space is forbidden");
  // The server exists and would have answered, so a count of zero shows that the refusal came
  // before the request was sent.
  EXPECT_EQ(server.count("/named"), 0u);

  const HttpClient local_page = guarded_page_client(base, server.url("/page"), to_loopback);
  // The first hop is allowed and answered with a 302. The address it points to is link-local and
  // so in the page's own Local space, which means that only the separate metadata rule can refuse
  // it.
  const auto metadata = local_page.send(HttpRequest{.url = server.url("/to-metadata"), .method = "POST", .body = "x"});
  ASSERT_FALSE(metadata.has_value());
  EXPECT_EQ(metadata.error().message, "cloud metadata destinations are forbidden");

  const auto followed = local_page.get(HttpRequest{.url = "http://app.test:" + port + "/to-final", .method = "POST",
                                                   .body = "x"});
  ASSERT_TRUE(followed.has_value()) << followed.error().message;
  EXPECT_EQ(followed->body, "done");
  // The relative Location is resolved against the named URL, so the final URL keeps app.test and
  // does not show the pinned address.
  EXPECT_EQ(followed->url, "http://app.test:" + port + "/final");
  // 303 turned the POST into a GET without its body.
  const auto seen = server.requests();
  // Calling back() on an empty vector is undefined, so this check has to be fatal.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().method, "GET");
  EXPECT_EQ(seen.back().body, "");
}

}  // namespace
}  // namespace morva::net
