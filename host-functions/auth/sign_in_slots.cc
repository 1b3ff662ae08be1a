/*
 * Holds the process-wide state that sign-in shares between threads: redirect prefixes, captured
 * callback URLs, two host slots and pending events. A redirect URI has to be registered before
 * capture_sign_in_redirect will claim a matching URL; the URL then waits in a queue until
 * take_login_callback asks for it. Each store has its own lock, and no function holds two of them
 * at once.
 */
#include "host-functions/auth/sign_in_slots.h"

#include <algorithm>
#include <deque>

#include "morva-base/locked.h"

namespace morva::host {

namespace {

// Built on first use, which C++ makes thread-safe, and so independent of the order in which other
// globals are initialised. The other stores follow the same pattern.
base::Locked<std::vector<std::string>>& redirect_prefixes() {
  static base::Locked<std::vector<std::string>> prefixes;
  return prefixes;
}

base::Locked<std::deque<std::string>>& login_callback_queue() {
  static base::Locked<std::deque<std::string>> queue;
  return queue;
}

base::Locked<std::shared_ptr<AuthHost>>& in_window_login_slot() {
  static base::Locked<std::shared_ptr<AuthHost>> slot;
  return slot;
}

base::Locked<std::shared_ptr<AuthHost>>& current_host_slot() {
  static base::Locked<std::shared_ptr<AuthHost>> slot;
  return slot;
}

base::Locked<std::vector<std::string>>& auth_event_queue() {
  static base::Locked<std::vector<std::string>> queue;
  return queue;
}

}  // namespace

void register_sign_in_redirect_prefix(const std::string& redirect_uri) {
  auto prefixes = redirect_prefixes().lock();
  // Registering the same text again changes nothing, so a repeated sign-in does not grow the list.
  if (std::find(prefixes->begin(), prefixes->end(), redirect_uri) == prefixes->end()) prefixes->push_back(redirect_uri);
}

bool capture_sign_in_redirect(std::string_view url) {
  bool registered = false;
  {
    // The inner scope releases this lock before the callback queue is locked.
    auto prefixes = redirect_prefixes().lock();
    registered = std::any_of(prefixes->begin(), prefixes->end(),
                             [&](const std::string& prefix) { return url.starts_with(prefix); });
  }
  if (!registered) return false;
  // Copies the text, since the view belongs to the caller and the entry may wait long after this
  // call.
  login_callback_queue().lock()->emplace_back(url);
  return true;
}

std::optional<std::string> take_login_callback(std::string_view redirect_uri) {
  auto queue = login_callback_queue().lock();
  // Takes the oldest match and leaves the rest in order, so callbacks for another redirect URI
  // stay queued for their own taker.
  auto it = std::find_if(queue->begin(), queue->end(),
                         [&](const std::string& url) { return url.starts_with(redirect_uri); });
  if (it == queue->end()) return std::nullopt;
  // Moved out before erase, which destroys the element.
  std::string url = std::move(*it);
  queue->erase(it);
  return url;
}

void set_current_sign_in_host(std::shared_ptr<AuthHost> host) { *current_host_slot().lock() = std::move(host); }

// Copies the pointer under the lock, so the host stays alive for the caller even if the slot is
// replaced meanwhile.
std::shared_ptr<AuthHost> current_sign_in_host() { return *current_host_slot().lock(); }

void set_in_window_login(std::shared_ptr<AuthHost> host) { *in_window_login_slot().lock() = std::move(host); }

std::shared_ptr<AuthHost> take_in_window_login() {
  auto slot = in_window_login_slot().lock();
  // Reads and empties the slot under one lock, so two concurrent callers cannot both receive the
  // same login.
  return std::exchange(*slot, nullptr);
}

std::shared_ptr<AuthHost> peek_in_window_login() { return *in_window_login_slot().lock(); }

void QueueAuthEventSink::session_expired() { auth_event_queue().lock()->emplace_back("session-expired"); }

std::vector<std::string> take_auth_events() {
  auto queue = auth_event_queue().lock();
  // Hands over all events in order and leaves the queue empty, so each event is delivered once.
  return std::exchange(*queue, {});
}

// Clears the stores one after another, not as one step, so no sign-in should be running meanwhile.
void reset_sign_in_state_for_testing() {
  redirect_prefixes().lock()->clear();
  login_callback_queue().lock()->clear();
  *in_window_login_slot().lock() = nullptr;
  *current_host_slot().lock() = nullptr;
  auth_event_queue().lock()->clear();
}

}  // namespace morva::host
