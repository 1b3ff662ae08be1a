// Where a page's network requests may go. Documents and targets fall into address spaces (public, private,
// local); a document may not reach a more private space than its own, nor any cloud instance-metadata
// service. Each target is resolved once and its approved addresses are pinned into the client that sends the
// request, so that a second lookup cannot lead elsewhere (DNS rebinding). The remote request gate bounds how
// many remote requests run at once across the process.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-net/http_client.h"

namespace morva::net {

// Ordered from least to most private.
enum class AddressSpace : std::uint8_t { Public = 0, Private = 1, Local = 2 };
[[nodiscard]] std::string_view address_space_name(AddressSpace space);

// An IPv4 or IPv6 address with a port. IPv4 addresses use the first four bytes of `bytes`.
struct SocketAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
  std::uint16_t port = 0;

  [[nodiscard]] static SocketAddress ipv4(std::array<std::uint8_t, 4> octets, std::uint16_t port);
  // The address text in plain form ("10.0.0.5", "::1"), nothing for anything else (brackets included).
  [[nodiscard]] static std::optional<SocketAddress> parse(std::string_view text, std::uint16_t port = 0);
  [[nodiscard]] std::string address_text() const;  // without brackets or port
  friend auto operator<=>(const SocketAddress&, const SocketAddress&) = default;
};

[[nodiscard]] AddressSpace classify_ipv4(std::array<std::uint8_t, 4> octets);
// IPv6 addresses that carry an IPv4 address (mapped, NAT64 64:ff9b::/96, 6to4 2002::/16) are classified by
// that address, so that a private IPv4 host cannot be reached through its IPv6 spelling.
[[nodiscard]] AddressSpace classify_ip(const SocketAddress& address);

// "localhost" and every name under ".localhost", trailing dots and letter case ignored.
[[nodiscard]] bool is_localhost_host(std::string_view host);

[[nodiscard]] AddressSpace document_address_space(std::string_view document_url);

// Asks for the addresses of a host name; the system resolver unless a test installs its own.
using HostResolver = std::function<base::Result<std::vector<SocketAddress>>(const std::string& host, std::uint16_t port)>;
[[nodiscard]] base::Result<std::vector<SocketAddress>> system_resolver(const std::string& host, std::uint16_t port);

struct GuardedTarget {
  AddressSpace space = AddressSpace::Public;
  std::vector<SocketAddress> addresses;  // sorted: IPv4 first, then by address, then by port; no duplicates
};

// The check of one hop: the target's space and the addresses to pin, or the reason the request is refused.
[[nodiscard]] base::Result<GuardedTarget> guard_fetch_target(std::string_view target_url, AddressSpace document_space,
                                                             const HostResolver& resolver = system_resolver);
// The part of that check that needs no lookup: a cloud metadata service named by its host name or address
// ("cloud metadata destinations are forbidden"). Run before any other refusal, so that such a request is
// refused for what it is, whatever page makes it.
[[nodiscard]] base::Result<void> refuse_metadata_target(std::string_view target_url);

// The resolver of page requests: the system's, or the test environment's host table while it is on.
[[nodiscard]] HostResolver default_host_resolver();
// The address space of a document, with the test environment's host table deciding for the hosts it lists.
[[nodiscard]] AddressSpace fetch_document_space(const base::Url& document_url);

// Every request a page causes besides fetch() and XHR (scripts, sheets and their imports, fonts, frames, form
// submissions, sockets, navigations) passes the same check against the page's address space. A page URL that
// does not parse counts as public. `resolver` empty: default_host_resolver().
[[nodiscard]] base::Result<GuardedTarget> guard_page_request(std::string_view target_url, std::string_view page_url,
                                                             const HostResolver& resolver = {});
// The hop guard of a page's HTTP requests: guard_page_request on every hop, its connection pinned to the
// approved addresses.
[[nodiscard]] HopGuard page_hop_guard(std::string_view page_url, HostResolver resolver = {});
// `client` with page_hop_guard(page_url, resolver) on every hop.
[[nodiscard]] HttpClient guarded_page_client(const HttpClient& client, std::string_view page_url,
                                             HostResolver resolver = {});

// The client setting (HttpClientOptions::pinned_hosts) that sends connections to `host` and `port` only to
// `addresses`, with no name lookup of the client's own; none for an address literal, reached as written.
[[nodiscard]] std::vector<std::string> pinned_host_entries(std::string_view host, std::uint16_t port,
                                                           const std::vector<SocketAddress>& addresses);

// A client for the target whose connections go only to `addresses`: no proxy, no redirects, the budget as
// its whole-request time-out. Clients are cached by (scheme, host, addresses, port, cookies, budget).
[[nodiscard]] base::Result<std::shared_ptr<const HttpClient>> pinned_fetch_client(
    std::string_view target_url, const std::vector<SocketAddress>& addresses, bool with_cookies,
    std::chrono::nanoseconds budget);

// One slot of the remote request gate, given back when destroyed.
class RemoteRequestPermit {
 public:
  RemoteRequestPermit(RemoteRequestPermit&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  RemoteRequestPermit& operator=(RemoteRequestPermit&&) = delete;
  ~RemoteRequestPermit();

 private:
  friend base::Result<RemoteRequestPermit> acquire_remote_request_slot(std::chrono::milliseconds wait);
  RemoteRequestPermit() = default;
  bool held_ = true;
};

inline constexpr std::size_t kRemoteRequestLimit = 16;
// Waits up to `wait` (5 seconds in production) for one of the 16 slots.
[[nodiscard]] base::Result<RemoteRequestPermit> acquire_remote_request_slot(
    std::chrono::milliseconds wait = std::chrono::seconds(5));

}  // namespace morva::net
