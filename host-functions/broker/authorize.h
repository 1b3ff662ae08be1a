// The broker's decision on one code request: who is calling, whether the identity service registers that caller
// for the requested client, which workspace, and the code the service issues. Never fails: every problem becomes
// a `CodeResponse`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host-functions/auth/auth_host.h"
#include "host-functions/broker/messages.h"

namespace morva::host {

struct SignedDesktopApp {
  std::string identity;
};
struct UnsignedDesktopApp {
  std::optional<int> pid;
};
struct AndroidApp {
  std::string package;
  std::optional<std::string> cert_digest;
};
struct IosApp {
  std::string bundle_id;
};
struct UnidentifiedPeer {};
using BrokerPeer = std::variant<SignedDesktopApp, UnsignedDesktopApp, AndroidApp, IosApp, UnidentifiedPeer>;

[[nodiscard]] std::string describe_peer(const BrokerPeer& peer);

// One registration row of the identity service; every member may be absent.
struct BrokerApp {
  std::optional<std::string> client_id;
  std::optional<std::string> tenant_key;
  std::optional<std::string> desktop_signing_identity;
  std::optional<std::string> android_package;
  std::optional<std::string> android_cert_digest;
  std::optional<std::string> ios_bundle_id;
};

struct BrokerRegistration {
  std::optional<std::string> desktop_signing_identity;
  std::optional<std::string> android_package;
  std::optional<std::string> android_cert_digest;
  std::optional<std::string> ios_bundle_id;
};

// How a call to the identity service failed: the kind decides the answer, the text is shown.
struct ServiceFailure {
  enum class Kind { LoginRequired, Unavailable, Refused };
  Kind kind = Kind::Unavailable;
  std::string text;
  [[nodiscard]] CodeResponse answer() const;
};

// An issuer request of the broker: the answer's body on a 2xx status, else a failure.
[[nodiscard]] std::expected<base::json::Json, ServiceFailure> kyx_json_request(AuthHost& host, std::string_view method,
                                                                              std::string_view path,
                                                                              const std::optional<base::json::Json>& body);

// Nothing when the caller matches; else the refusal's text. Unsigned callers permitted: only positive mismatches
// refuse.
[[nodiscard]] std::optional<std::string> match_caller_registration(const BrokerPeer& caller,
                                                                   const BrokerRegistration& registration,
                                                                   bool unsigned_permitted);

// The rows of `client_id` merged for `caller`; a field registered with two values refuses (the Denied answer).
[[nodiscard]] std::expected<BrokerRegistration, CodeResponse> merge_registration(const std::vector<BrokerApp>& rows,
                                                                                 std::string_view client_id,
                                                                                 const BrokerPeer& caller);

[[nodiscard]] CodeResponse broker_authorize(AuthHost& host, const CodeRequest& request, const BrokerPeer& caller,
                                            bool unsigned_permitted);

}  // namespace morva::host
