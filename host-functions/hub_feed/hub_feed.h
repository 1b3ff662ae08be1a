// The assistant hub's event feed: an app connected to push keeps one Server-Sent Events subscription to the hub.
// The feed carries no data for the app: an event of a kind that means "something changed" nudges the app to
// reconcile, as the link "lumo://push?sync=1" among its pending intents. The subscription reconnects for as long as
// the process lives, waiting 3 s after a failure, twice as long after each further one, at most 60 s.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"

namespace morva::host {

inline constexpr std::string_view kHubNudgeLink = "lumo://push?sync=1";
inline constexpr std::size_t kHubFeedBufferLimit = 1048576;
inline constexpr std::chrono::seconds kHubFeedFirstDelay{3};
inline constexpr std::chrono::seconds kHubFeedLongestDelay{60};

// MORVA_LUMO_HUB_SSE_URL when set and not empty, else the hub on this machine.
[[nodiscard]] std::string hub_feed_endpoint();
// The endpoint with the client id and the channel as a form-encoded query, so that no client id adds parameters.
[[nodiscard]] std::string hub_feed_url(std::string_view endpoint, std::string_view client_id);

// The events of a stream as its chunks arrive: each cut at the first blank line ("\n\n", else "\r\n\r\n").
class HubFeedBuffer {
 public:
  // The events the chunk completes, or the failure text once the unseparated rest exceeds the limit.
  [[nodiscard]] base::Result<std::vector<std::string>> feed(std::string_view chunk);

 private:
  std::string buffer_;
};

// The event's kind: `payload.type` when the event's JSON has a `payload`, else its own `type`.
[[nodiscard]] std::optional<std::string> hub_event_kind(std::string_view event);
// "maker_notification" and "po_decision" nudge the app.
[[nodiscard]] bool hub_event_nudges(std::string_view event);

// Starts the process's subscription for `client_id`, or keeps the running one of that client id; a subscription
// of another client id, or one that has ended, is cancelled first.
void start_hub_feed(const std::string& client_id);

// For tests: what each wait of the given length really lasts (every wait is recorded through it), and the end of
// the subscription.
void set_hub_feed_wait(std::function<std::chrono::milliseconds(std::chrono::seconds)> wait);
void stop_hub_feed_for_testing();

}  // namespace morva::host
