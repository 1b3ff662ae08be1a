// The asset road's network step against loopback servers: origins through a redirect chain, opaque answers, the
// network guard and the preflight.
#include "morva-net/asset_policy.h"

#include <gtest/gtest.h>

#include "morva-net/tests/loopback_server.h"

namespace morva::net {
namespace {

using testing::LoopbackServer;
using testing::Reply;
using testing::SeenRequest;

AssetTransport transport_for(const std::string& page_url) {
  const base::Url url = *base::Url::parse(page_url);
  AssetTransport transport{.page_url = url};
  const base::Origin origin = url.origin();
  transport.origin = AssetOrigin{.opaque = origin.opaque, .text = origin.serialize()};
  transport.secure = base::is_secure_origin(url);
  return transport;
}

// The cancel flag stays false for the whole call, so an error seen by these tests comes from the
// policy or the network and not from a cancellation.
std::expected<AssetResponse, std::string> load(const AssetTransport& transport, AssetRequest request) {
  const std::atomic<bool> cancelled{false};
  return check_asset_request_policy(transport, request, cancelled);
}

TEST(AssetNetwork, ARedirectChainThroughAnotherOriginSpeaksForNoPage) {
  LoopbackServer page([](const SeenRequest&) { return Reply{200, {}, ""}; });
  LoopbackServer other([&](const SeenRequest& request) {
    // Echoing the Origin header grants whatever origin the request names, "null" included, so both
    // hops pass the CORS check.
    Reply reply{200, {{"Access-Control-Allow-Origin", request.header("origin")}}, "b"};
    if (request.path == "/a") {
      reply.status = 302;
      // The port is read when a request arrives, since the server has none until its constructor,
      // which takes this handler, has run.
      reply.headers.emplace_back("Location", "http://127.0.0.1:" + std::to_string(other.port()) + "/b");
    }
    return reply;
  });
  const std::string a = "http://localhost:" + std::to_string(other.port()) + "/a";
  const auto response = load(transport_for(page.url("/")), {.url = a});
  ASSERT_TRUE(response) << response.error();
  const auto requests = other.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("origin"), page.url(""));
  // The first hop was already foreign to the page and redirected to yet another origin, so the
  // second request no longer names the page.
  EXPECT_EQ(requests[1].header("origin"), "null");
  EXPECT_EQ(response->type, "cors");
  EXPECT_TRUE(response->redirected);
  EXPECT_EQ(response->url, other.url("/b"));
}

TEST(AssetNetwork, NoCorsAnswersAreOpaqueAndImagesStayReadable) {
  LoopbackServer server([](const SeenRequest&) { return Reply{200, {{"X-A", "1"}}, "secret"}; });
  const AssetTransport transport = transport_for("http://localhost:" + std::to_string(server.port()) + "/");
  const auto opaque = load(transport, {.url = server.url("/x"), .mode = "no-cors"});
  ASSERT_TRUE(opaque) << opaque.error();
  EXPECT_EQ(opaque->type, "opaque");
  EXPECT_FALSE(opaque->origin_clean);
  const auto image = load(transport, {.url = server.url("/x"), .mode = "no-cors", .kind = "image"});
  ASSERT_TRUE(image);
  // The image kind lifts the opaque filter from type and body, while origin_clean still records
  // that the bytes came from another origin without a grant.
  EXPECT_EQ(image->type, "basic");
  EXPECT_FALSE(image->origin_clean);  // its pixels still taint a canvas
  EXPECT_EQ(image->body, "secret");
  // A video plays the same way.
  const auto media = load(transport, {.url = server.url("/x"), .mode = "no-cors", .kind = "media-source"});
  ASSERT_TRUE(media);
  EXPECT_FALSE(media->origin_clean);
  EXPECT_EQ(media->body, "secret");
  // Without any grant, a cors request is refused.
  EXPECT_EQ(load(transport, {.url = server.url("/x")}).error(), "TypeError: invalid CORS allow-origin header");
}

TEST(AssetNetwork, EveryHopPassesTheNetworkGuard) {
  LoopbackServer server([](const SeenRequest&) { return Reply{302, {{"Location", "http://169.254.169.254/"}}, ""}; });
  AssetTransport transport = transport_for("http://app.test/");
  transport.resolver = [](const std::string&, std::uint16_t port) -> base::Result<std::vector<SocketAddress>> {
    return std::vector<SocketAddress>{SocketAddress::ipv4({10, 0, 0, 5}, port)};
  };
  EXPECT_EQ(load(transport, {.url = "http://api.test/"}).error(),
            "TypeError: fetch from Public to more-private Private address space is forbidden");
  EXPECT_EQ(load(transport, {.url = "http://169.254.169.254/"}).error(),
            "TypeError: cloud metadata destinations are forbidden");
  EXPECT_EQ(load(transport, {.url = server.url("/")}).error(),
            "TypeError: fetch from Public to more-private Local address space is forbidden");
  // The refusals come before any connection: the third load named this server, yet it saw no
  // request.
  EXPECT_EQ(server.requests().size(), 0u);

  // A local page reaches the loopback server; the redirect out of it is checked again, and the metadata service
  // is refused for being one, not as plain http from a secure context.
  const AssetTransport local = transport_for(server.url("/page"));
  // The first hop is allowed because page and target are both on loopback; its 302 then leads to
  // the metadata address, where the chain stops.
  EXPECT_EQ(load(local, {.url = server.url("/")}).error(), "TypeError: cloud metadata destinations are forbidden");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(AssetNetwork, PreflightAndRedirectModes) {
  LoopbackServer server([](const SeenRequest& request) {
    Reply reply{200, {{"Access-Control-Allow-Origin", "*"}}, "ok"};
    // The preflight's grants reach just the OPTIONS answer; the request that follows it needs only
    // the Allow-Origin header.
    if (request.method == "OPTIONS") {
      reply.headers.emplace_back("Access-Control-Allow-Methods", "put");  // compared exactly: not PUT
      reply.headers.emplace_back("Access-Control-Allow-Headers", "*");
    }
    // The redirect carries a CORS grant too, so a missing one cannot be what decides the redirect
    // modes below.
    if (request.path == "/moved") reply = Reply{301, {{"Location", "/x"}, {"Access-Control-Allow-Origin", "*"}}, ""};
    return reply;
  });
  const AssetTransport transport = transport_for("http://localhost:" + std::to_string(server.port()) + "/");
  // The method has become PUT by the time it is compared, so the "put" in the server's list does
  // not cover it.
  EXPECT_EQ(load(transport, {.url = server.url("/x"), .method = "put"}).error(), "TypeError: CORS preflight denied");
  // The "*" in Access-Control-Allow-Headers does not cover Authorization, which has to be listed
  // by name; X-Custom below is covered.
  EXPECT_EQ(load(transport, {.url = server.url("/x"), .headers = {{"Authorization", "t"}}}).error(),
            "TypeError: CORS preflight denied");
  const auto custom = load(transport, {.url = server.url("/x"), .headers = {{"X-Custom", "1"}}});
  ASSERT_TRUE(custom) << custom.error();
  // The last request seen is the real one after the OPTIONS: a preflight lists header names but
  // does not carry the header itself.
  EXPECT_EQ(server.requests().back().header("x-custom"), "1");

  EXPECT_EQ(load(transport, {.url = server.url("/moved"), .redirect = "error"}).error(),
            "TypeError: redirect is forbidden");
  const auto manual = load(transport, {.url = server.url("/moved"), .redirect = "manual"});
  ASSERT_TRUE(manual);
  EXPECT_EQ(manual->type, "opaqueredirect");
  // Manual mode hides the server's 301 behind status 0, so a caller has to recognise the redirect
  // by its type.
  EXPECT_EQ(manual->status, 0);
}

}  // namespace
}  // namespace morva::net
