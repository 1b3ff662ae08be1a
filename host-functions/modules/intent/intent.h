// host.intent: how an app exchanges links with the rest of the desktop. `launch` hands a URL to the desktop (web
// and mail links to the desktop's handler; any other scheme is refused with a warning, since the desktop would start
// whatever program registered it), `reply` checks an answer to a caller, and `takePending`/`takePendingDetailed`
// drain the links routed to this app. Capability "host.intent".
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 4> kIntentMethods = {"launch", "reply", "takePending",
                                                                   "takePendingDetailed"};
enum class IntentMethod { Launch, Reply, TakePending, TakePendingDetailed };

inline constexpr std::size_t kMaxIntentUrlBytes = 4096;
inline constexpr std::size_t kMaxReplyTokenChars = 128;

// The URL (trimmed) against the launch rules; `operation` names the method in the messages.
[[nodiscard]] std::expected<void, HostError> validate_intent_url(std::string_view url, std::string_view operation);

// A URL as the log may show it: its scheme and host only ("myapp://event"), since links carry one-time codes and
// tokens in their paths and queries.
[[nodiscard]] std::string intent_url_for_log(std::string_view url);

// Hands a URL to the desktop: http, https and mailto go to its URL handler; others are logged as not launched.
void launch_intent_url(std::string_view url);

// Whether a link, after its "://", names the event host ("event?" or "event/").
[[nodiscard]] bool is_event_link(std::string_view url);

[[nodiscard]] HostResult run_intent_method(HostCallContext& context, IntentMethod method, std::string_view args_text);

}  // namespace morva::host
