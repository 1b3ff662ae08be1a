// Authenticated requests to the identity service's own API: the app names a method and a path under the issuer,
// the host adds the custodied access token as a bearer and renews it once on a 401. Each request runs on its own
// "zuno-issuer-request" thread; the page keeps the ones in flight in its `IssuerRequestTable` and the script polls
// them by id.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host-functions/auth/auth_host.h"
#include "host-functions/host_call.h"
#include "morva-base/channel.h"
#include "morva-base/json/json.h"

namespace morva::host {

inline constexpr std::size_t kMaxPendingIssuerRequests = 64;
inline constexpr int kIssuerRequestTimeoutSeconds = 15;
inline constexpr std::string_view kBrokerAuthorizePath = "/api/broker/authorize";

struct IssuerResponse {
  std::uint16_t status = 0;
  std::optional<base::json::Json> body;  // none when the body is empty or no JSON
};

// One exchange with the issuer: "Authorization: Bearer TOKEN", the body as JSON when there is one, 15 s at most.
// Every status is an answer; a transport failure is OperationFailed "host.auth.request".
[[nodiscard]] std::expected<IssuerResponse, HostError> send_issuer_request(std::string_view method,
                                                                          std::string_view url,
                                                                          std::string_view bearer,
                                                                          const std::optional<base::json::Json>& body);

// The URL of an issuer-relative path, or InvalidArgument. Besides the textual rules ("/" first, no "//" first, no
// "://", no ".."), the path may hold no "%2e" in any case, no "\", no control character and no space, and the
// joined URL must keep the issuer's origin and path.
[[nodiscard]] std::expected<std::string, HostError> issuer_request_url(std::string_view issuer, std::string_view path);

// {"status": N, "body": JSON or null}, with one renewal of the tokens after a 401. The method and path are checked
// before custody is read.
[[nodiscard]] std::expected<base::json::Json, HostError> authenticated_request(
    AuthHost& host, std::string_view method, std::string_view path, const std::optional<base::json::Json>& body);

// The page's requests still to collect, used on the UI thread only.
class IssuerRequestTable {
 public:
  // Starts the request on its own thread and answers {"requestPending": id}.
  [[nodiscard]] HostResult start(const std::shared_ptr<AuthHost>& host, std::string method, std::string path,
                                 std::optional<base::json::Json> body);
  // The pending object again while the request runs, then its outcome. `answered_broker_authorisation` runs
  // when a collected request answered a broker authorisation.
  [[nodiscard]] HostResult poll(const base::json::Json& args, const std::function<void()>& answered_broker_authorisation);

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  void set_next_id_for_testing(std::uint64_t id) { next_id_ = id; }

 private:
  struct Entry {
    base::Receiver<std::expected<base::json::Json, HostError>> receiver;
    bool broker_authorisation = false;
  };
  std::map<std::uint64_t, Entry> entries_;
  std::uint64_t next_id_ = 0;
};

// The request of host.auth.deviceApps: the identity app's apps of this device.
[[nodiscard]] HostResult start_device_apps_request(IssuerRequestTable& table, const std::shared_ptr<AuthHost>& host);

}  // namespace morva::host
