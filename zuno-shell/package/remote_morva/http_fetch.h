// The blocking HTTP requests of the remote package loader: a client that follows no redirect on its own (the
// loader checks each hop before requesting it), the process-wide gate that bounds concurrent remote requests,
// bodies read under a byte limit, and a time budget shared by several requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"

namespace zuno::shell {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string accept;  // the "Accept" header
  std::chrono::milliseconds timeout{30'000};
  std::uint64_t body_limit = 0;  // a longer body, announced or received, is not kept
  std::string body_label;        // names the body in the messages about it
};

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order, names as sent
  std::string url;                                           // the URL that answered
  std::string body;
  // Why the body is not whole: it was longer than the limit, or reading it failed after the headers came.
  std::optional<morva::base::Error> body_error;

  // The first header of that name, compared without regard to ASCII case.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends one request and waits for its whole answer. A 3xx answer is returned as it is, never followed. Fails
  // only when no answer came (connection, time-out before the headers, a refused URL).
  [[nodiscard]] virtual morva::base::Result<HttpResponse> send(const HttpRequest& request) = 0;
};

// The client over libcurl: http and https only, certificates verified, no redirects, no cookies.
class CurlHttpClient final : public HttpClient {
 public:
  [[nodiscard]] morva::base::Result<HttpResponse> send(const HttpRequest& request) override;
};

// The response's body under `limit`: "{label} exceeds the {limit}-byte limit" when it is longer (announced or
// received), "failed to read {label}" with the cause when reading it failed.
[[nodiscard]] morva::base::Result<std::string> read_response_limited(HttpResponse&& response, std::uint64_t limit,
                                                                     std::string_view label);

// The time left of a budget that began at `start`; "{label} exceeded its time budget" when none is left.
[[nodiscard]] morva::base::Result<std::chrono::milliseconds> remaining_fetch_budget(
    std::chrono::steady_clock::time_point start, std::chrono::seconds budget, std::string_view label);

inline constexpr std::size_t kRemoteRequestSlots = 16;
inline constexpr std::chrono::seconds kRemoteRequestSlotWait{5};

// One slot of the process-wide remote request gate, given back when it goes.
class RemoteRequestSlot {
 public:
  RemoteRequestSlot(RemoteRequestSlot&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  RemoteRequestSlot& operator=(RemoteRequestSlot&&) = delete;
  ~RemoteRequestSlot();

 private:
  friend morva::base::Result<RemoteRequestSlot> acquire_remote_request_slot();
  RemoteRequestSlot() = default;
  bool held_ = true;
};

// Waits at most kRemoteRequestSlotWait for a free slot; "remote request concurrency limit is saturated" when
// none came.
[[nodiscard]] morva::base::Result<RemoteRequestSlot> acquire_remote_request_slot();
// Gives a slot back and wakes one waiter; RemoteRequestSlot calls it.
void release_remote_request_slot();

}  // namespace zuno::shell
