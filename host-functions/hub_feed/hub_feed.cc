#include "host-functions/hub_feed/hub_feed.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "host-functions/broker/deep_links.h"
#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/utf8.h"
#include "morva-net/loader_text.h"
#include "morva-scene/loader/form_submission.h"
#include "morva-scene/push/runtimes.h"
#include "pollox-client/links.h"
#include "pollox-client/sse_transport.h"

namespace morva::host {

namespace {

using base::json::Json;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kDefaultHubEndpoint = "http://127.0.0.1:9300/rps/sse";
// The hub may stay silent for long: a connection is given up only when the hub closes it.
constexpr auto kConnectLimit = std::chrono::seconds(30);
constexpr auto kSilenceLimit = std::chrono::hours(24 * 365);
// A cancelled subscription notices within this while it waits to reconnect.
constexpr auto kWaitStep = std::chrono::milliseconds(100);

spdlog::logger& feed_log() { return base::logger("morva_scene::lumo_push_sync"); }

struct Subscription {
  std::string client_id;
  pollox::TaskHandle control;
  std::shared_ptr<std::atomic<bool>> finished;
};

struct Registry {
  std::mutex mutex;
  std::optional<Subscription> running;
  std::function<milliseconds(seconds)> wait;
};

Registry& registry() {
  static Registry value;
  return value;
}

milliseconds real_wait(seconds delay) {
  std::function<milliseconds(seconds)> wait;
  {
    std::scoped_lock lock(registry().mutex);
    wait = registry().wait;
  }
  return wait ? wait(delay) : std::chrono::duration_cast<milliseconds>(delay);
}

// Waits `delay` in short steps, so that a cancelled subscription ends soon; false once cancelled.
pollox::Task<bool> wait_unless_cancelled(milliseconds delay, const pollox::TaskHandle& control) {
  const auto until = std::chrono::steady_clock::now() + delay;
  while (!control->aborted() && std::chrono::steady_clock::now() < until) {
    co_await pollox::sleep_for(std::min<std::chrono::steady_clock::duration>(kWaitStep, until - std::chrono::steady_clock::now()));
  }
  co_return !control->aborted();
}

struct ReadOutcome {
  bool ended = false;  // the hub closed the stream
  std::string failure;
};

// Reads one connection's events until it fails or ends; nothing once cancelled.
pollox::Task<std::optional<ReadOutcome>> read_feed(const std::string& url, const pollox::TaskHandle& control) {
  pollox::HttpRequest request;
  request.url = url;
  request.headers.emplace_back("Accept", "text/event-stream");
  auto response = co_await pollox::open_http_stream(std::move(request), kConnectLimit, kSilenceLimit);
  if (control->aborted()) co_return std::nullopt;
  if (!response) co_return ReadOutcome{false, response.error().message};
  if (response->status < 200 || response->status > 299) {
    co_return ReadOutcome{false, "HTTP " + net::status_with_reason(static_cast<int>(response->status))};
  }
  feed_log().info("lumo push-sync: subscribed to hub at {}", url);
  std::shared_ptr<pollox::HttpBodyStream> body(std::move(response->body));
  control->set_abort_action([weak = std::weak_ptr<pollox::HttpBodyStream>(body)] {
    if (auto held = weak.lock()) held->abort();
  });
  HubFeedBuffer buffer;
  ReadOutcome outcome;
  for (;;) {
    auto chunk = co_await pollox::next_sse_chunk(*body);
    if (control->aborted()) co_return std::nullopt;
    if (!chunk) {
      outcome.failure = chunk.error().one_line();
      break;
    }
    if (!*chunk) {
      outcome.ended = true;
      break;
    }
    base::Result<std::vector<std::string>> events = buffer.feed(**chunk);
    if (!events) {
      outcome.failure = events.error().one_line();
      break;
    }
    for (const std::string& event : *events) {
      if (!hub_event_nudges(event)) continue;
      open_deep_link(kHubNudgeLink);
      feed_log().info("lumo push-sync: nudged app to reconcile");
    }
  }
  control->set_abort_action(nullptr);
  co_return outcome;
}

pollox::Task<void> push_sync_task(std::string client_id, std::string endpoint, pollox::TaskHandle control,
                                  std::shared_ptr<std::atomic<bool>> finished) {
  const std::string url = hub_feed_url(endpoint, client_id);
  seconds delay = kHubFeedFirstDelay;
  for (;;) {
    std::optional<ReadOutcome> outcome = co_await read_feed(url, control);
    if (!outcome) break;
    if (outcome->ended) {
      delay = kHubFeedFirstDelay;
      feed_log().warn("lumo push-sync: SSE stream ended; reconnecting in {}s", delay.count());
    } else {
      feed_log().warn("lumo push-sync: SSE error: {}; reconnecting in {}s", outcome->failure, delay.count());
    }
    if (!co_await wait_unless_cancelled(real_wait(delay), control)) break;
    delay = std::min(delay * 2, kHubFeedLongestDelay);
  }
  *finished = true;
}

}  // namespace

std::string hub_feed_endpoint() {
  const std::optional<std::string> named = base::env_raw("MORVA_LUMO_HUB_SSE_URL");
  if (named && !named->empty()) return *named;
  return std::string(kDefaultHubEndpoint);
}

std::string hub_feed_url(std::string_view endpoint, std::string_view client_id) {
  return std::string(endpoint) + "?" +
         scene::form_urlencoded({{"client_id", std::string(client_id)}, {"channels", "events"}});
}

base::Result<std::vector<std::string>> HubFeedBuffer::feed(std::string_view chunk) {
  // Each chunk decodes on its own: a character split between two chunks becomes replacement characters.
  buffer_ += base::utf8_with_replacement(chunk);
  if (buffer_.size() > kHubFeedBufferLimit) {
    return base::fail("SSE frame exceeded " + std::to_string(kHubFeedBufferLimit) + " bytes without a terminator");
  }
  std::vector<std::string> events;
  for (;;) {
    std::size_t at = buffer_.find("\n\n");
    std::size_t separator = 2;
    if (at == std::string::npos) {
      at = buffer_.find("\r\n\r\n");
      separator = 4;
    }
    if (at == std::string::npos) break;
    events.push_back(buffer_.substr(0, at));
    buffer_.erase(0, at + separator);
  }
  return events;
}

std::optional<std::string> hub_event_kind(std::string_view event) {
  std::string data;
  std::size_t start = 0;
  while (start <= event.size()) {
    std::size_t end = event.find('\n', start);
    if (end == std::string_view::npos) end = event.size();
    std::string_view line = event.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("data:")) {
      line.remove_prefix(5);
      line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t\f\v")));
      data += line;
    }
    start = end + 1;
  }
  if (data.empty()) return std::nullopt;
  base::Result<Json> value = base::json::parse_json_text(data);
  if (!value || !value->is_object()) return std::nullopt;
  const Json* holder = &*value;
  if (const auto payload = value->find("payload"); payload != value->end()) holder = &*payload;
  if (!holder->is_object()) return std::nullopt;
  const auto type = holder->find("type");
  if (type == holder->end() || !type->is_string()) return std::nullopt;
  return type->get<std::string>();
}

bool hub_event_nudges(std::string_view event) {
  const std::optional<std::string> kind = hub_event_kind(event);
  return kind && (*kind == "maker_notification" || *kind == "po_decision");
}

void start_hub_feed(const std::string& client_id) {
  std::scoped_lock lock(registry().mutex);
  std::optional<Subscription>& running = registry().running;
  if (running && running->client_id == client_id && !*running->finished) return;
  if (running) running->control->abort();
  running.reset();
  base::Result<pollox::Runtime*> runtime = scene::push_sync_runtime();
  if (!runtime) {
    feed_log().warn("lumo push-sync: {}", runtime.error().one_line());
    return;
  }
  const std::string endpoint = hub_feed_endpoint();
  feed_log().info("lumo push-sync: warm-push subscription starting for {} (hub {})", client_id, endpoint);
  auto control = std::make_shared<pollox::TaskControl>((*runtime)->executor());
  auto finished = std::make_shared<std::atomic<bool>>(false);
  (*runtime)->spawn(push_sync_task(client_id, endpoint, control, finished));
  running = Subscription{client_id, std::move(control), std::move(finished)};
}

void set_hub_feed_wait(std::function<milliseconds(seconds)> wait) {
  std::scoped_lock lock(registry().mutex);
  registry().wait = std::move(wait);
}

void stop_hub_feed_for_testing() {
  std::scoped_lock lock(registry().mutex);
  if (registry().running) registry().running->control->abort();
  registry().running.reset();
}

}  // namespace morva::host
