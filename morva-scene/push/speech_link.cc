/*
 * Checks a speech URL, opens a push connection for it in a coroutine, and carries JSON both ways
 * between that coroutine and the callers. Outgoing messages pass through a bounded queue whose
 * sender sits in a process-wide slot; frames and status events come back through a process-wide
 * deque. The slot's generation number tells links apart, so a link that ends late cannot empty its
 * successor's slot. A start swaps the slot first, then asks the older link to close, and spawns
 * the new task last.
 */
#include "morva-scene/push/speech_link.h"

#include <atomic>
#include <deque>
#include <optional>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/loopback.h"
#include "morva-base/url.h"
#include "morva-net/wake.h"
#include "morva-scene/push/runtimes.h"
#include "pollox-client/client.h"

namespace morva::scene {

namespace {

using base::json::Json;

// Asks the link's task to say goodbye and end.
struct CloseLink {};
using SpeechOutbound = std::variant<Json, CloseLink>;
// Messages sent while the connection is still being made wait here too; once the queue is full,
// the caller gets an error instead of blocking.
inline constexpr std::size_t kSpeechOutboundCapacity = 64;

struct SessionSlot {
  pollox::QueueSender<SpeechOutbound> sender;
  // Zero belongs to no link, as the first link gets 1.
  std::uint64_t generation = 0;
};

// The link's task runs on a runtime that outlives the process's static destructors (it is never stopped), so what
// it touches is never destroyed either: a connection still failing while the process ends must not reach a freed
// slot or queue.
base::Locked<SessionSlot>& session_slot() {
  static auto* slot = new base::Locked<SessionSlot>();
  return *slot;
}
std::atomic<std::uint64_t> generations{0};

base::Locked<std::deque<Json>>& event_queue() {
  static auto* queue = new base::Locked<std::deque<Json>>();
  return *queue;
}

// The window's event-loop wake-up, quiet while there is no event loop yet.
base::Locked<std::function<void()>>& event_waker() {
  static auto* wake = new base::Locked<std::function<void()>>(std::function<void()>(net::try_wake_event_loop));
  return *wake;
}

Json status_event(std::string_view type) {
  Json event = Json::object();
  event["type"] = std::string(type);
  return event;
}

Json error_event(std::string_view code, std::string_view message) {
  Json event = status_event("error");
  event["code"] = std::string(code);
  event["message"] = std::string(message);
  return event;
}

// Empties the slot if it still belongs to this link; a slot a newer start took over stays.
void clear_speech_session(std::uint64_t generation) {
  // Declared before the lock so that it is destroyed after it: the sender is let go with the slot
  // unlocked.
  pollox::QueueSender<SpeechOutbound> released;
  auto slot = session_slot().lock();
  if (slot->sender && slot->generation == generation) released = std::exchange(slot->sender, {});
}

// Takes its strings by value, since the coroutine runs on after start_speech_link has returned and
// the caller's views may be gone.
pollox::Task<void> run_speech_push_connection(std::string base_url, std::string token,
                                              pollox::QueueReceiver<SpeechOutbound> outbound,
                                              std::uint64_t generation) {
  pollox::PushClientConfig config;
  config.server_url = std::move(base_url);
  config.token = std::move(token);
  config.reconnect = pollox::ReconnectPolicy{true, std::nullopt, std::chrono::milliseconds(100),
                                             std::chrono::seconds(30), 2.0, true};
  config.client_id = pollox::Uuid::new_v4();
  config.transport = pollox::TransportPreference::WebSocketOnly;
  pollox::PushClient client(std::move(config));
  client.subscribe({pollox::PushChannel::Speech});
  client.set_handler(pollox::PushChannel::Speech, [](pollox::Frame frame) { push_speech_event(std::move(frame.payload)); });

  auto connected = co_await client.connect();
  if (!connected) {
    // start_speech_link succeeds without waiting for the connection, so a failure to connect can
    // reach the page only as an event.
    push_speech_event(error_event("transport_connect_failed", connected.error().text()));
    clear_speech_session(generation);
    co_return;
  }
  push_speech_event(status_event("transport_connected"));
  for (;;) {
    auto next = co_await outbound.recv();
    // An empty result ends the loop just as CloseLink does, and both go on to the disconnect
    // below.
    if (!next || std::holds_alternative<CloseLink>(*next)) break;
    auto sent = co_await client.send(pollox::PushChannel::Speech, std::move(std::get<Json>(*next)));
    if (!sent) {
      push_speech_event(error_event("transport_send_failed", pollox::send_error_text(sent.error())));
      break;
    }
  }
  co_await client.disconnect();
  clear_speech_session(generation);
}

}  // namespace

base::Result<std::string> speech_base_url(std::string_view text) {
  auto url = base::Url::parse(text);
  if (!url) return base::fail("invalid speech URL");
  if (url->scheme() != "http" && url->scheme() != "https") return base::fail("speech URL must use http or https");
  if (url->scheme() == "http" && !base::is_loopback_host(*url)) {
    return base::fail("speech URL must use https unless its host is loopback");
  }
  if (url->query() || url->fragment()) return base::fail("speech URL must not contain query or fragment");
  std::string path = url->pathname();
  while (path.ends_with('/')) path.pop_back();
  if (!path.ends_with("/rps")) return base::fail("speech URL must end in /rps");
  path.resize(path.size() - 4);
  url->set_pathname(path);
  std::string base_url = url->href();
  while (base_url.ends_with('/')) base_url.pop_back();
  return base_url;
}

base::Result<void> start_speech_link(std::string_view url, std::string_view token) {
  // The checks that can fail all come before the slot is touched, so a refused start leaves the
  // current link and its events alone.
  MORVA_TRY_ASSIGN(std::string base_url, speech_base_url(url));
  if (base::trim_ascii(token).empty()) return base::fail("speech transport token is required");
  MORVA_TRY_ASSIGN(pollox::Runtime * runtime, speech_push_runtime());

  auto [sender, receiver] = pollox::make_queue<SpeechOutbound>(kSpeechOutboundCapacity);
  const std::uint64_t generation = generations.fetch_add(1) + 1;
  pollox::QueueSender<SpeechOutbound> older;
  {
    auto slot = session_slot().lock();
    // Sender and generation change under one lock, so clear_speech_session never sees the new
    // sender with the old number.
    older = std::exchange(slot->sender, sender);
    slot->generation = generation;
  }
  if (older) (void)older.try_send(CloseLink{});
  older.release();
  sender.release();
  event_queue().lock()->clear();
  runtime->spawn(run_speech_push_connection(std::move(base_url), std::string(token), std::move(receiver), generation));
  return {};
}

base::Result<void> send_speech_message(const Json& message) {
  std::string text = base::json::to_text(message);
  // Counted in bytes of the serialised text: 65536 pass, 65537 are refused.
  if (text.size() > kSpeechMessageLimit) {
    return base::fail("speech message exceeds " + std::to_string(kSpeechMessageLimit) + " bytes");
  }
  pollox::QueueSender<SpeechOutbound> sender;
  {
    auto slot = session_slot().lock();
    if (!slot->sender) return base::fail("speech transport is not connected");
    // Copied out so that try_send runs without the slot's lock.
    sender = slot->sender;
  }
  if (sender.try_send(message) != pollox::TrySend::Sent) return base::fail("speech transport queue is full or closed");
  return {};
}

void close_speech_link() {
  // The lock ends with this statement, before CloseLink is sent. Events already queued stay for
  // the page to take.
  pollox::QueueSender<SpeechOutbound> sender = std::exchange(session_slot().lock()->sender, {});
  if (sender) (void)sender.try_send(CloseLink{});
}

Json take_speech_events() {
  std::deque<Json> events;
  // The swap keeps the lock short; events pushed while the array is built wait for the next call.
  event_queue().lock()->swap(events);
  Json out = Json::array();
  for (auto& event : events) out.push_back(std::move(event));
  return out;
}

void push_speech_event(Json event) {
  {
    auto queue = event_queue().lock();
    // At 256 events the oldest makes room, so the size never passes the limit.
    if (queue->size() >= kSpeechEventLimit) queue->pop_front();
    queue->push_back(std::move(event));
  }
  // Woken after the queue's lock is released.
  const std::function<void()> wake = event_waker().get();
  if (wake) wake();
}

void set_speech_event_waker(std::function<void()> wake) { (void)event_waker().replace(std::move(wake)); }

}  // namespace morva::scene
