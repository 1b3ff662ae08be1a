#include "host-functions/modules/events/events.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <thread>

#include "host-functions/modules/intent/pending_intents.h"
#include "morva-base/json/text.h"
#include "morva-base/text.h"
#include "morva-net/http_client.h"
#include "morva-scene/push/assistant_api.h"
#include "morva-scene/push/installation_key.h"

namespace morva::host {

namespace {

using base::json::Json;

constexpr std::string_view kOperation = "host.events";
// Event payloads are small; a body beyond this is not an event.
constexpr std::size_t kMaxEventBodyBytes = std::size_t{4} << 20;

HostError failed(std::string message) { return HostError::operation_failed(kOperation, std::move(message)); }

std::expected<Json, std::string> exchange(std::string_view method, const std::string& url, std::string_view bearer,
                                          const std::optional<Json>& body, std::chrono::milliseconds timeout) {
  net::HttpClientOptions options;
  options.max_redirects = 0;
  options.browser_identity = false;
  options.deadline = std::chrono::steady_clock::now() + timeout;
  const net::HttpClient client(std::move(options));
  net::HttpRequest request;
  request.method = std::string(method);
  request.url = url;
  request.timeout = timeout;
  request.max_body_bytes = kMaxEventBodyBytes;
  request.headers.emplace_back("Authorization", "Bearer " + std::string(bearer));
  if (body) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = base::json::to_text(*body);
  }
  std::expected<net::HttpResponse, net::HttpError> response = client.send(request);
  if (!response) return std::unexpected("event request failed: " + response.error().message);
  if (response->body_error) return std::unexpected("event request failed: " + response->body_error->message);
  if (response->status < 200 || response->status > 299) {
    return std::unexpected("event request returned HTTP " + std::to_string(response->status) + " " + response->body);
  }
  base::Result<Json> parsed = base::json::parse_json_text(response->body);
  if (!parsed) return std::unexpected("event response was not JSON: " + parsed.error().message());
  return std::move(*parsed);
}

// The bearer, or why there is none, as the fetch reports it.
std::expected<std::string, HostError> event_bearer(HostCallContext& context) {
  if (!context.session) {
    const std::string reason = context.auth.unavailable.value_or("host.auth is not available in this build");
    return std::unexpected(failed("host.events needs the host.auth session for its KYX bearer (" + reason + ")"));
  }
  std::expected<std::optional<std::string>, HostError> bearer = context.session->bearer_for_audience(kLumoApiAudience);
  if (!bearer) return std::unexpected(std::move(bearer.error()));
  if (!*bearer) {
    return std::unexpected(failed("no custodied lumo-api bearer — the app needs an KYX session (host.auth.login) "
                                  "before it can fetch relay events"));
  }
  return std::move(**bearer);
}

HostResult fetch_event(HostCallContext& context, const Json& args) {
  std::expected<std::string, HostError> id = string_field(args, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  std::expected<std::string, HostError> bearer = event_bearer(context);
  if (!bearer) return std::unexpected(std::move(bearer.error()));
  base::Result<std::string> base_url = scene::checked_lumo_api_base();
  if (!base_url) return std::unexpected(failed(base_url.error().message()));
  const std::string event_url = *base_url + "/events/" + encode_path_segment(*id);

  std::expected<Json, std::string> payload = run_event_request("GET", event_url, *bearer, std::nullopt);
  if (!payload) return std::unexpected(failed(std::move(payload.error())));
  if (payload->is_object()) {
    auto held = payload->find("eventJson");
    if (held != payload->end() && !held->is_null()) return std::move(*payload);
  }
  std::optional<std::string> proof = scene::installation_proof(kEventKeyAccount, Json{{"eventId", *id}});
  if (!proof) {
    return std::unexpected(failed("this event's payload needs a signed claim, and this installation has no enrolled "
                                  "key — it can receive pushes but cannot redeem one"));
  }
  std::expected<Json, std::string> claimed =
      run_event_request("POST", event_url + "/claim", *bearer, Json{{"proof", *proof}});
  if (!claimed) return std::unexpected(failed(std::move(claimed.error())));
  return std::move(*claimed);
}

}  // namespace

std::string encode_path_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (base::is_ascii_alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

std::expected<Json, std::string> run_event_request(std::string_view method, const std::string& url,
                                                   std::string_view bearer, const std::optional<Json>& body,
                                                   std::chrono::milliseconds timeout) {
  std::expected<Json, std::string> outcome = std::unexpected(std::string("event fetch thread panicked"));
  std::thread worker([&] {
    try {
      outcome = exchange(method, url, bearer, body, timeout);
    } catch (const std::exception&) {
      outcome = std::unexpected(std::string("event fetch thread panicked"));
    }
  });
  worker.join();
  return outcome;
}

bool hold_event_links(HostCallContext& context) {
  if (!context.has_capability("host.events")) return false;
  bool empty = true;
  with_pending_intents([&](std::deque<PendingIntent>& queue) { empty = queue.empty(); });
  if (empty) return false;
  if (!context.session) return true;
  std::expected<std::optional<std::string>, HostError> bearer = context.session->bearer_for_audience(kLumoApiAudience);
  return !bearer || !*bearer;
}

HostResult run_events_method(HostCallContext& context, EventsMethod method, const Json& args) {
  switch (method) {
    case EventsMethod::FetchEvent:
      return fetch_event(context, args);
  }
  return Json(nullptr);
}

}  // namespace morva::host
