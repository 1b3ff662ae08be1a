/*
 * Decides whether a page may send a request to a URL and ties the connection to the addresses that
 * were checked. A target is resolved, its addresses are classified and compared with the
 * document's space, and the approved list is turned into pinning entries, either for one hop of a
 * page client or for a cached fetch client. The client factory does no address check of its own,
 * so its caller must pass it a list the guard has approved. The client cache and the request gate
 * are shared by the whole process, each under its own mutex.
 */
#include "morva-net/network_guard.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>

#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::net {

namespace {

// Instance-metadata services of the three largest cloud providers, by name and by address.
constexpr std::array<std::string_view, 5> kMetadataHosts = {
    "metadata", "metadata.google.internal", "instance-data", "instance-data.ec2.internal",
    "metadata.azure.com"};
constexpr std::array<std::string_view, 5> kMetadataAddresses = {"fd00:ec2::254", "fd20:ce::254", "100.100.100.200",
                                                                "169.254.169.254", "169.254.170.2"};

// The result is a view into the argument and must not outlive it. "localhost.." gives "localhost";
// a host made only of dots gives an empty view.
std::string_view without_trailing_dots(std::string_view host) {
  while (host.ends_with('.')) host.remove_suffix(1);
  return host;
}

// Reads four bytes, so offset may be at most 12. The callers use 0 for plain IPv4, 2 for 6to4, and
// 12 for mapped and NAT64 addresses.
std::array<std::uint8_t, 4> octets_at(const SocketAddress& address, std::size_t offset) {
  return {address.bytes[offset], address.bytes[offset + 1], address.bytes[offset + 2], address.bytes[offset + 3]};
}

// A port written in the URL wins over the scheme's default. The result is empty when neither
// exists, and callers must handle that.
std::optional<std::uint16_t> port_of(const base::Url& url) {
  if (url.port_number()) return url.port_number();
  return base::default_port(url.scheme());
}

// The defaulted comparison gives the ordering std::map needs and covers every field, including the
// order of the addresses. The budget belongs to the key because the time-outs are fixed when a
// client is built.
struct PinnedClientKey {
  std::string scheme;
  std::string host;
  std::vector<SocketAddress> addresses;
  std::uint16_t port = 0;
  bool cookies = false;
  std::chrono::nanoseconds budget{0};
  friend auto operator<=>(const PinnedClientKey&, const PinnedClientKey&) = default;
};

// `lock` guards `clients`. Callers get shared pointers, so a client stays alive for its users
// after its entry is gone.
struct PinnedClientCache {
  std::mutex lock;
  std::map<PinnedClientKey, std::shared_ptr<const HttpClient>> clients;
};
// The object is created on first use and never destroyed, so code that still runs during process
// exit can lock it.
PinnedClientCache& pinned_client_cache() {
  static auto* cache = new PinnedClientCache();
  return *cache;
}
// When the map already holds this many entries, the next insertion empties it first; there is no
// eviction of single entries.
constexpr std::size_t kPinnedClientCacheLimit = 32;

// `in_flight` is read and changed only under `lock`; `freed` is signalled when a permit gives its
// slot back.
struct RemoteRequestGate {
  std::mutex lock;
  std::condition_variable freed;
  std::size_t in_flight = 0;
};
RemoteRequestGate& remote_request_gate() {
  static auto* gate = new RemoteRequestGate();
  return *gate;
}

// Rounds up so that a short budget doesn't become a zero time-out: 2.5 s gives 3, while 0 or a
// negative duration gives 1.
std::size_t whole_seconds_up(std::chrono::nanoseconds duration) {
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(duration).count();
  return static_cast<std::size_t>(std::max<std::int64_t>(seconds, 1));
}

}  // namespace

std::string_view address_space_name(AddressSpace space) {
  switch (space) {
    case AddressSpace::Public:
      return "Public";
    case AddressSpace::Private:
      return "Private";
    case AddressSpace::Local:
      return "Local";
  }
  // Reached only by a value outside the enumerators.
  return "Public";
}

// `v6` stays false and the last twelve bytes stay zero. Equality compares all sixteen bytes, so
// leftovers there would make equal IPv4 addresses differ.
SocketAddress SocketAddress::ipv4(std::array<std::uint8_t, 4> octets, std::uint16_t port) {
  SocketAddress address;
  std::copy(octets.begin(), octets.end(), address.bytes.begin());
  address.port = port;
  return address;
}

std::optional<SocketAddress> SocketAddress::parse(std::string_view text, std::uint16_t port) {
  // inet_pton reads up to a terminating NUL, which a string_view doesn't promise, hence the copy.
  const std::string owned(text);
  SocketAddress address;
  address.port = port;
  if (inet_pton(AF_INET, owned.c_str(), address.bytes.data()) == 1) return address;
  if (inet_pton(AF_INET6, owned.c_str(), address.bytes.data()) == 1) {
    address.v6 = true;
    return address;
  }
  return std::nullopt;
}

std::string SocketAddress::address_text() const {
  char buffer[INET6_ADDRSTRLEN] = {};
  inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), buffer, sizeof buffer);
  return buffer;
}

// The ranges don't overlap, so the order of the tests doesn't affect the result. Whatever no test
// names is Public.
AddressSpace classify_ipv4(std::array<std::uint8_t, 4> o) {
  const auto [a, b, c, d] = o;
  if (a == 0) return AddressSpace::Local;
  if (a == 10) return AddressSpace::Private;
  if (a == 100 && b >= 64 && b <= 127) return AddressSpace::Private;
  if (a == 127) return AddressSpace::Local;
  if (a == 198 && (b == 18 || b == 19)) return AddressSpace::Private;
  if (a == 172 && b >= 16 && b <= 31) return AddressSpace::Private;
  if (a == 192 && b == 168) return AddressSpace::Private;
  if (a == 169 && b == 254) return AddressSpace::Local;
  if (a == 255 && b == 255 && c == 255 && d == 255) return AddressSpace::Private;
  if (a >= 224 && a <= 239) return AddressSpace::Private;
  return AddressSpace::Public;
}

AddressSpace classify_ip(const SocketAddress& address) {
  if (!address.v6) return classify_ipv4(octets_at(address, 0));
  const auto& b = address.bytes;
  const bool first_ten_zero = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; });
  // ::ffff:a.b.c.d
  if (first_ten_zero && b[10] == 0xff && b[11] == 0xff) return classify_ipv4(octets_at(address, 12));
  // NAT64 (RFC 6052 well-known prefix 64:ff9b::/96) translates to the IPv4 address in the last four bytes.
  static constexpr std::array<std::uint8_t, 12> kNat64 = {0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::equal(kNat64.begin(), kNat64.end(), b.begin())) return classify_ipv4(octets_at(address, 12));
  // 6to4 (RFC 3056) carries the IPv4 address in bytes 2 to 5.
  if (b[0] == 0x20 && b[1] == 0x02) return classify_ipv4(octets_at(address, 2));
  const bool first_fifteen_zero = std::all_of(b.begin(), b.begin() + 15, [](std::uint8_t x) { return x == 0; });
  // The unspecified address :: and the loopback ::1.
  if (first_fifteen_zero && (b[15] == 0 || b[15] == 1)) return AddressSpace::Local;
  // The mask keeps the top two bits of the second byte, so fe80 to febf match here and fec0 to
  // feff match the next test.
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return AddressSpace::Local;  // fe80::/10 link-local
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return AddressSpace::Private;  // fec0::/10 site-local
  if ((b[0] & 0xfe) == 0xfc) return AddressSpace::Private;  // fc00::/7 unique local
  if (b[0] == 0xff) return AddressSpace::Private;           // multicast
  return AddressSpace::Public;
}

// The suffix includes its dot, so "notlocalhost" doesn't match.
bool is_localhost_host(std::string_view host) {
  const std::string lower = base::ascii_lowercase(without_trailing_dots(host));
  return lower == "localhost" || lower.ends_with(".localhost");
}

AddressSpace document_address_space(std::string_view document_url) {
  const auto url = base::Url::parse(document_url);
  if (url && (url->scheme() == "zuno-asset" || url->scheme() == "file")) return AddressSpace::Local;
  if (!url || !url->has_host() || url->hostname().empty()) return AddressSpace::Public;
  const std::string host = url->hostname();
  if (is_localhost_host(host)) return AddressSpace::Local;
  std::string_view plain = host;
  // The URL keeps an IPv6 host in brackets; the address inside is what gets reached.
  if (plain.size() > 2 && plain.front() == '[' && plain.back() == ']') plain = plain.substr(1, plain.size() - 2);
  if (const auto address = SocketAddress::parse(plain)) return classify_ip(*address);
  return AddressSpace::Public;
}

base::Result<std::vector<SocketAddress>> system_resolver(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo may list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return base::fail("name lookup failed");
  std::vector<SocketAddress> addresses;
  // Each address is copied out of the list, which is freed only after the loop. Entries of other
  // families are skipped, so the result can be empty even though the lookup succeeded.
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    SocketAddress address;
    address.port = port;
    if (entry->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      std::memcpy(address.bytes.data(), &in->sin_addr, 4);
    } else if (entry->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
      address.v6 = true;
      std::memcpy(address.bytes.data(), &in6->sin6_addr, 16);
    } else {
      continue;
    }
    addresses.push_back(address);
  }
  freeaddrinfo(found);
  return addresses;
}

base::Result<void> refuse_metadata_target(std::string_view target_url) {
  const auto url = base::Url::parse(target_url);
  // A URL without a host passes here; guard_fetch_target refuses it with its own message.
  if (!url || !url->has_host()) return {};
  const std::string host = url->hostname();
  const std::string name = base::ascii_lowercase(without_trailing_dots(host));
  if (std::find(kMetadataHosts.begin(), kMetadataHosts.end(), name) != kMetadataHosts.end()) {
    return base::fail("cloud metadata destinations are forbidden");
  }
  std::string_view literal = host;
  if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']') {
    literal = literal.substr(1, literal.size() - 2);
  }
  if (const auto address = SocketAddress::parse(literal)) {
    for (std::string_view metadata : kMetadataAddresses) {
      // Both sides are parsed with port 0, so a match doesn't depend on the target's port.
      // Comparing parsed addresses also catches other spellings of the same IPv6 address.
      if (SocketAddress::parse(metadata) == address) return base::fail("cloud metadata destinations are forbidden");
    }
  }
  return {};
}

// Every refusal returns at once, so the order of the steps decides which reason is reported. The
// addresses in the result are the ones to connect to; resolving the name again would undo the
// check.
base::Result<GuardedTarget> guard_fetch_target(std::string_view target_url, AddressSpace document_space,
                                               const HostResolver& resolver) {
  const auto url = base::Url::parse(target_url);
  if (!url || !url->has_host() || url->hostname().empty()) return base::fail("fetch target has no host");
  const std::string host = url->hostname();
  MORVA_TRY(refuse_metadata_target(target_url));
  const auto port = port_of(*url);
  if (!port) return base::fail("fetch target has no usable port");

  std::vector<SocketAddress> addresses;
  std::string_view literal = host;
  if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']') {
    literal = literal.substr(1, literal.size() - 2);
  }
  // Localhost names never reach the resolver, so no DNS answer can point them away from the
  // loopback addresses.
  if (is_localhost_host(host)) {
    addresses = {SocketAddress::ipv4({127, 0, 0, 1}, *port), *SocketAddress::parse("::1", *port)};
  } else if (const auto address = SocketAddress::parse(literal, *port)) {
    addresses = {*address};
  } else {
    auto resolved = resolver(host, *port);
    if (!resolved) return base::fail("fetch target DNS resolution failed");
    addresses = std::move(*resolved);
    // The resolver may be supplied by the caller, so its ports are overwritten with the one the
    // request will use.
    for (SocketAddress& address : addresses) address.port = *port;
  }
  // std::unique removes only neighbouring duplicates, so the list must be sorted first. The fixed
  // order also gives the same client cache key when DNS returns the same addresses in another
  // order.
  std::sort(addresses.begin(), addresses.end(), [](const SocketAddress& a, const SocketAddress& b) {
    return std::tie(a.v6, a.bytes, a.port) < std::tie(b.v6, b.bytes, b.port);
  });
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  // Must come before the call to front() below, which needs at least one element.
  if (addresses.empty()) return base::fail("fetch target DNS returned no addresses");

  const AddressSpace space = classify_ip(addresses.front());
  for (const SocketAddress& address : addresses) {
    if (classify_ip(address) != space) return base::fail("fetch target DNS answers span address spaces");
  }
  // The earlier check saw only the host as written; this one catches an ordinary name that
  // resolves to a metadata address. The port is copied because equality includes it.
  for (const SocketAddress& address : addresses) {
    for (std::string_view metadata : kMetadataAddresses) {
      const auto forbidden = SocketAddress::parse(metadata, address.port);
      if (forbidden && *forbidden == address) return base::fail("cloud metadata destinations are forbidden");
    }
  }
  // Relies on the numeric order of the enum. Public (0) to Private (1) is refused; equal spaces
  // pass, and so does Local (2) to Public.
  if (document_space < space) {
    return base::fail("fetch from " + std::string(address_space_name(document_space)) + " to more-private " +
                      std::string(address_space_name(space)) + " address space is forbidden");
  }
  return GuardedTarget{space, std::move(addresses)};
}

std::vector<std::string> pinned_host_entries(std::string_view host, std::uint16_t port,
                                             const std::vector<SocketAddress>& addresses) {
  const bool literal = SocketAddress::parse(host).has_value() || (host.starts_with('[') && host.ends_with(']'));
  if (literal || addresses.empty()) return {};
  // The name goes to exactly these addresses: the client never asks a resolver itself.
  std::string entry = std::string(host) + ":" + std::to_string(port) + ":";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i != 0) entry += ",";
    entry += addresses[i].v6 ? "[" + addresses[i].address_text() + "]" : addresses[i].address_text();
  }
  return {std::move(entry)};
}

base::Result<std::shared_ptr<const HttpClient>> pinned_fetch_client(std::string_view target_url,
                                                                    const std::vector<SocketAddress>& addresses,
                                                                    bool with_cookies,
                                                                    std::chrono::nanoseconds budget) {
  const auto url = base::Url::parse(target_url);
  if (!url || !url->has_host() || url->hostname().empty()) return base::fail("fetch target has no host");
  const auto port = port_of(*url);
  if (!port) return base::fail("fetch target has no usable port");
  PinnedClientKey key{base::ascii_lowercase(url->scheme()), base::ascii_lowercase(url->hostname()), addresses,
                      *port, with_cookies, budget};
  PinnedClientCache& cache = pinned_client_cache();
  {
    // The lock is released before the client is built. Two threads may therefore build one for the
    // same key; the later insertion replaces the earlier, and both callers hold a working client.
    const std::scoped_lock guard(cache.lock);
    if (const auto found = cache.clients.find(key); found != cache.clients.end()) return found->second;
  }

  HttpClientOptions options;
  if (with_cookies) options.cookie_jar = shared_cookie_jar();
  // A redirect would lead to a target that hasn't been checked, and a proxy would make the
  // connection in the client's place; both would bypass the pinned addresses.
  options.max_redirects = 0;
  options.no_proxy = true;
  // The connect time-out is capped by the budget, so it can't exceed the time-out of the whole
  // request.
  options.connect_timeout_secs = std::min(whole_seconds_up(budget), web_resource_timeout());
  options.request_timeout_secs = whole_seconds_up(budget);
  options.pinned_hosts = pinned_host_entries(url->hostname(), *port, addresses);
  auto client = std::make_shared<const HttpClient>(std::move(options));

  const std::scoped_lock guard(cache.lock);
  if (cache.clients.size() >= kPinnedClientCacheLimit) cache.clients.clear();
  cache.clients.insert_or_assign(std::move(key), client);
  return client;
}

// The choice is made when this is called, not at each lookup. A test environment that can't be
// read gives the system resolver, as one that is off does.
HostResolver default_host_resolver() {
  const auto environment = read_wpt_test_environment();
  if (!environment || !*environment) return system_resolver;
  // Test runs resolve only the harness's names, to the loopback addresses the table gives.
  auto hosts = (**environment).hosts;
  return [hosts = std::move(hosts)](const std::string& host,
                                    std::uint16_t port) -> base::Result<std::vector<SocketAddress>> {
    const auto found = hosts.find(host);
    // A name missing from the table fails instead of falling back to the system's DNS.
    if (found == hosts.end()) return base::fail("WPT external DNS is disabled");
    const std::optional<SocketAddress> address = SocketAddress::parse(found->second, port);
    if (!address) return base::fail("WPT IP address");
    return std::vector<SocketAddress>{*address};
  };
}

// A listed host whose table entry isn't a valid address falls through to the ordinary
// classification by URL.
AddressSpace fetch_document_space(const base::Url& document_url) {
  const auto environment = read_wpt_test_environment();
  if (environment && *environment && document_url.has_host()) {
    const auto found = (**environment).hosts.find(document_url.hostname());
    if (found != (**environment).hosts.end()) {
      if (const auto address = SocketAddress::parse(found->second)) return classify_ip(*address);
    }
  }
  return document_address_space(document_url.href());
}

base::Result<GuardedTarget> guard_page_request(std::string_view target_url, std::string_view page_url,
                                               const HostResolver& resolver) {
  const auto page = base::Url::parse(page_url);
  const AddressSpace space = page ? fetch_document_space(*page) : AddressSpace::Public;
  return guard_fetch_target(target_url, space, resolver ? resolver : default_host_resolver());
}

// The guard keeps its own copies of the page URL and the resolver, since it can be called after
// the arguments are gone. A refusal becomes a one-line error text.
HopGuard page_hop_guard(std::string_view page_url, HostResolver resolver) {
  return [page = std::string(page_url), resolver = std::move(resolver)](
             const std::string& url) -> std::expected<std::vector<std::string>, std::string> {
    const auto target = guard_page_request(url, page, resolver);
    if (!target) return std::unexpected(target.error().one_line());
    const auto parsed = base::Url::parse(url);
    const auto port = parsed ? port_of(*parsed) : std::nullopt;
    // guard_page_request has already refused a URL that doesn't parse or has no port; this test
    // keeps the dereferences below valid.
    if (!parsed || !port) return std::vector<std::string>{};
    return pinned_host_entries(parsed->hostname(), *port, target->addresses);
  };
}

HttpClient guarded_page_client(const HttpClient& client, std::string_view page_url, HostResolver resolver) {
  return client.guarded_by(page_hop_guard(page_url, std::move(resolver)));
}

RemoteRequestPermit::~RemoteRequestPermit() {
  // A permit that was moved from holds nothing, so a slot is given back once however often the
  // permit moves.
  if (!held_) return;
  RemoteRequestGate& gate = remote_request_gate();
  {
    const std::scoped_lock guard(gate.lock);
    if (gate.in_flight > 0) --gate.in_flight;
  }
  // One slot was freed, so one waiter is woken. Notifying after the unlock lets it take the mutex
  // at once.
  gate.freed.notify_one();
}

base::Result<RemoteRequestPermit> acquire_remote_request_slot(std::chrono::milliseconds wait) {
  RemoteRequestGate& gate = remote_request_gate();
  // Set before the mutex is taken, so time spent waiting for the lock counts against `wait`.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::unique_lock lock(gate.lock);
  // The predicate is checked before sleeping and after each wake-up, so spurious wake-ups are
  // harmless and a zero wait still succeeds when a slot is free.
  if (!gate.freed.wait_until(lock, deadline, [&] { return gate.in_flight < kRemoteRequestLimit; })) {
    return base::fail("remote request concurrency limit is saturated");
  }
  ++gate.in_flight;
  // The permit moves into the result while the gate is still locked. The emptied temporary returns
  // early from its destructor; otherwise it would lock the same mutex again.
  return RemoteRequestPermit();
}

}  // namespace morva::net
