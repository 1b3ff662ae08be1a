// host.events: action requests that reach the app from outside. Only an event id travels in the inbound link; the
// payload is fetched here from the assistant's event API with the signed-in user's bearer, and redeemed with a
// signed claim of this installation when the payload is held back. Capability "host.events"; one method,
// "fetchEvent", which waits on the calling thread (at most 10 seconds per exchange).
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 1> kEventsMethods = {"fetchEvent"};
enum class EventsMethod { FetchEvent };

// The audience whose token the event API takes, and the installation key account that signs claims.
inline constexpr std::string_view kLumoApiAudience = "lumo-api";
inline constexpr std::string_view kEventKeyAccount = "lumo-app";
// The bound of one exchange: the script thread waits for it and nothing else of the page runs meanwhile.
inline constexpr std::chrono::seconds kEventRequestTimeout{10};

// `text` as one percent-encoded path segment: only ASCII letters, digits, '-', '.', '_' and '~' stay as they are.
[[nodiscard]] std::string encode_path_segment(std::string_view text);

// One exchange with the event API, on a thread of its own that the caller waits for: the parsed JSON answer, or
// the failure text ("event request failed: …", "event request returned HTTP {status} {body}",
// "event response was not JSON: …").
[[nodiscard]] std::expected<base::json::Json, std::string> run_event_request(
    std::string_view method, const std::string& url, std::string_view bearer,
    const std::optional<base::json::Json>& body, std::chrono::milliseconds timeout = kEventRequestTimeout);

// While the app has no bearer for the event API, inbound event links wait in the intent queue.
[[nodiscard]] bool hold_event_links(HostCallContext& context);

[[nodiscard]] HostResult run_events_method(HostCallContext& context, EventsMethod method, const base::json::Json& args);

}  // namespace morva::host
