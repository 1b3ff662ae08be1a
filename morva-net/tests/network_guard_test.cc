/*
 * Checks how addresses and page URLs are sorted into address spaces, which fetch targets the guard
 * refuses, and how many remote requests may be in flight. A resolver built from a table supplies
 * the DNS answers, so the verdicts do not depend on a real lookup. The target checks compare the
 * exact refusal text, because several rules could refuse the same target and only the text tells
 * which one did.
 */
#include <gtest/gtest.h>

#include <thread>

#include "morva-net/network_guard.h"

namespace morva::net {
namespace {

// Uses EXPECT because ASSERT cannot return from a function with a result. A text that does not
// parse is reported here and then counts as Public, so the loop can go on.
AddressSpace space_of(const char* text) {
  const auto address = SocketAddress::parse(text);
  EXPECT_TRUE(address.has_value()) << text;
  return address ? classify_ip(*address) : AddressSpace::Public;
}

TEST(NetworkGuard, AddressSpaces) {
  const std::vector<std::pair<const char*, AddressSpace>> cases = {
      {"172.15.0.1", AddressSpace::Public},    {"172.32.0.1", AddressSpace::Public},
      {"172.16.0.1", AddressSpace::Private},   {"172.31.255.255", AddressSpace::Private},
      {"100.64.0.1", AddressSpace::Private},   {"100.128.0.1", AddressSpace::Public},
      {"169.254.1.1", AddressSpace::Local},    {"0.1.2.3", AddressSpace::Local},
      {"239.1.1.1", AddressSpace::Private},    {"255.255.255.255", AddressSpace::Private},
      {"198.18.0.1", AddressSpace::Private},   {"127.0.0.1", AddressSpace::Local},
      {"8.8.8.8", AddressSpace::Public},       {"::ffff:10.0.0.1", AddressSpace::Private},
      {"fe80::1", AddressSpace::Local},        {"fd12::1", AddressSpace::Private},
      {"2001:db8::1", AddressSpace::Public},   {"::1", AddressSpace::Local},
      {"::", AddressSpace::Local},             {"ff02::1", AddressSpace::Private},
      // IPv4 carried inside IPv6 is classified by the IPv4 address.
      {"64:ff9b::a00:5", AddressSpace::Private}, {"64:ff9b::7f00:1", AddressSpace::Local},
      {"64:ff9b::808:808", AddressSpace::Public}, {"2002:a00:5::1", AddressSpace::Private},
      {"2002:a9fe:a9fe::", AddressSpace::Local},  {"2002:808:808::1", AddressSpace::Public},
      {"fec0::1", AddressSpace::Private},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(space_of(text), expected) << text;
}

TEST(NetworkGuard, LocalhostNamesAndDocumentSpaces) {
  // Case and trailing dots, even two of them, make no difference, and subdomains of localhost
  // count as well.
  for (const char* host : {"localhost", "LOCALHOST.", "app.localhost", "a.b.LocalHost.."}) {
    EXPECT_TRUE(is_localhost_host(host)) << host;
  }
  // localhost has to be the last label and a whole one: a longer word that ends in it does not
  // match, nor does a name that goes on after it.
  for (const char* host : {"localhost.example", "notlocalhost", "example.com"}) {
    EXPECT_FALSE(is_localhost_host(host)) << host;
  }
  // The space follows from the URL alone, as no resolver is passed in. A name other than localhost
  // therefore counts as Public, wherever it would resolve to.
  const std::vector<std::pair<const char*, AddressSpace>> documents = {
      {"http://1.2.3.4/", AddressSpace::Public},         {"http://10.0.0.2/", AddressSpace::Private},
      {"file:///tmp/a.html", AddressSpace::Local},       {"zuno-asset://app/index.html", AddressSpace::Local},
      {"http://localhost:8080/", AddressSpace::Local},   {"https://example.com/", AddressSpace::Public},
      {"http://[::1]/", AddressSpace::Local},            {"about:blank", AddressSpace::Public},
  };
  for (const auto& [url, expected] : documents) EXPECT_EQ(document_address_space(url), expected) << url;
}

// Names the test decides; any other name fails to resolve.
HostResolver fake_resolver(std::map<std::string, std::vector<std::string>> table, int* calls = nullptr) {
  // The resolver owns its copy of the table but only borrows the counter, which must outlive it.
  return [table = std::move(table), calls](const std::string& host, std::uint16_t port)
             -> base::Result<std::vector<SocketAddress>> {
    if (calls != nullptr) ++*calls;
    const auto found = table.find(host);
    if (found == table.end()) return base::fail("no such host");
    std::vector<SocketAddress> addresses;
    // The parse result is used unchecked, so each address in a table has to be valid. The
    // requested port is put on each of them.
    for (const std::string& text : found->second) addresses.push_back(*SocketAddress::parse(text, port));
    return addresses;
  };
}

// Gives the refusal text, or an empty string when the target is approved, so one comparison covers
// both outcomes.
std::string refusal(std::string_view target, std::string_view document, const HostResolver& resolver) {
  const auto result = guard_fetch_target(target, document_address_space(document), resolver);
  return result ? "" : result.error().message();
}

TEST(NetworkGuard, TargetChecks) {
  int calls = 0;
  // split.test mixes a public and a private address. public.test is out of order and holds a
  // duplicate, for the check on sorting below.
  const HostResolver resolver = fake_resolver({{"evil.test", {"10.0.0.5"}},
                                               {"split.test", {"8.8.8.8", "10.0.0.1"}},
                                               {"public.test", {"8.8.4.4", "8.8.8.8", "8.8.4.4"}},
                                               {"nat64.test", {"64:ff9b::a00:5"}},
                                               {"empty.test", {}}},
                                              &calls);
  EXPECT_EQ(refusal("http://evil.test/x", "http://1.2.3.4/", resolver),
            "fetch from Public to more-private Private address space is forbidden");
  // The same target that was refused to a public page is open to a private one, and on the next
  // line to a local file. A page may reach its own space and less private ones, with Local the
  // most private.
  EXPECT_EQ(refusal("http://evil.test/x", "http://10.0.0.2/", resolver), "");
  EXPECT_EQ(refusal("http://evil.test/x", "file:///tmp/page.html", resolver), "");
  EXPECT_EQ(refusal("http://nat64.test/", "https://example.com/", resolver),
            "fetch from Public to more-private Private address space is forbidden");
  EXPECT_EQ(refusal("http://169.254.169.254/latest/meta-data", "file:///x", resolver),
            "cloud metadata destinations are forbidden");
  // This name is not in the table, so a lookup would have ended in the resolution error. The
  // metadata text shows that the name itself was recognised, in spite of its case and trailing
  // dots.
  EXPECT_EQ(refusal("http://METADATA.google.internal../", "file:///x", resolver),
            "cloud metadata destinations are forbidden");
  EXPECT_EQ(refusal("http://127.0.0.1:9/", "https://example.com/", resolver),
            "fetch from Public to more-private Local address space is forbidden");
  // A local page could reach either address by itself; it is the mixture that is refused.
  EXPECT_EQ(refusal("http://split.test/", "file:///x", resolver), "fetch target DNS answers span address spaces");
  EXPECT_EQ(refusal("http://empty.test/", "file:///x", resolver), "fetch target DNS returned no addresses");
  EXPECT_EQ(refusal("http://unknown.test/", "file:///x", resolver), "fetch target DNS resolution failed");
  EXPECT_EQ(refusal("data:text/plain,x", "file:///x", resolver), "fetch target has no host");

  // The checks above have already called the resolver, so the counter starts again for the next
  // one.
  calls = 0;
  const auto local = guard_fetch_target("http://LocalHost.:8080/", AddressSpace::Local, resolver);
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(calls, 0);  // localhost names never reach a resolver
  ASSERT_EQ(local->addresses.size(), 2u);
  EXPECT_EQ(local->addresses[0].address_text(), "127.0.0.1");
  EXPECT_EQ(local->addresses[1].address_text(), "::1");
  // The port comes from the URL, although no resolver supplied these addresses.
  EXPECT_EQ(local->addresses[1].port, 8080);

  const auto public_target = guard_fetch_target("https://public.test/", AddressSpace::Public, resolver);
  ASSERT_TRUE(public_target.has_value());
  ASSERT_EQ(public_target->addresses.size(), 2u);  // sorted, duplicates removed
  EXPECT_EQ(public_target->addresses[0].address_text(), "8.8.4.4");
  // The URL names no port, so the default of https is used.
  EXPECT_EQ(public_target->addresses[0].port, 443);
}

TEST(NetworkGuard, RemoteRequestGateBoundsRequestsInFlight) {
  // Keeps the permits alive, since a slot stays taken for as long as its permit exists.
  std::vector<RemoteRequestPermit> held;
  for (std::size_t i = 0; i < kRemoteRequestLimit; ++i) {
    auto permit = acquire_remote_request_slot(std::chrono::milliseconds(0));
    ASSERT_TRUE(permit.has_value());
    held.push_back(std::move(*permit));
  }
  // All slots are held by this test, so nothing can free one during the 50 ms and the wait has to
  // end in an error.
  const auto saturated = acquire_remote_request_slot(std::chrono::milliseconds(50));
  ASSERT_FALSE(saturated.has_value());
  EXPECT_EQ(saturated.error().message(), "remote request concurrency limit is saturated");

  // A slot given back while someone waits lets that waiter in.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Destroying the last permit gives its slot back. The main thread does not touch the vector
    // again until this thread has been joined.
    held.pop_back();
  });
  // The wait of 5 seconds is far longer than the 50 ms before the release, so a slow machine does
  // not make the test fail.
  const auto waited = acquire_remote_request_slot(std::chrono::seconds(5));
  release.join();
  EXPECT_TRUE(waited.has_value());
}

}  // namespace
}  // namespace morva::net
