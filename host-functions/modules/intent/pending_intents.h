// The links routed to this app that wait for its page: a process-wide first-in first-out queue, created on first
// use and outliving page reloads, so that a link that arrives before a page subscribes waits for it. The deep-link
// dispatcher appends; the intent module drains.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace morva::host {

struct PendingIntent {
  std::string url;
  // Who sent the link, as far as the transport could tell.
  std::optional<std::string> package;
  std::optional<std::string> cert_digest;
  std::optional<std::string> ios_bundle_id;
  bool verified = false;
  // The one-time token with which the app may answer the sender; never handed to app code.
  std::optional<std::string> reply_token;
};

// Appends one link (any thread).
void push_pending_intent(PendingIntent intent);

// Runs `drain` on the queue under its lock (any thread); the lock is held only for that call.
void with_pending_intents(const std::function<void(std::deque<PendingIntent>&)>& drain);

}  // namespace morva::host
