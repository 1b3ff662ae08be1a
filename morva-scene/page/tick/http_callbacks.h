// The page's HTTP fetch mutations carried to the fetch bridge and their answers back into the page: one worker per
// request, an answer channel the window drains on every loop pass, and the delivery to the script callback that
// waits under the request's callback id.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-base/channel.h"
#include "morva-ir/logic/mutation/ir_mutation.h"
#include "morva-net/fetch/fetch_bridge.h"

namespace morva::scene {

class WebPageRuntime;

struct HttpCallbackChannel {
  HttpCallbackChannel() : HttpCallbackChannel(base::channel<net::FetchBridgeResponse>()) {}
  explicit HttpCallbackChannel(
      std::pair<base::Sender<net::FetchBridgeResponse>, base::Receiver<net::FetchBridgeResponse>> parts)
      : sender(std::move(parts.first)), receiver(std::move(parts.second)) {}
  base::Sender<net::FetchBridgeResponse> sender;
  base::Receiver<net::FetchBridgeResponse> receiver;
  // Requests sent and not yet drained.
  std::size_t in_flight = 0;
};

// Starts the worker of one request (counted in flight); a worker that cannot start answers with the blocked answer
// at once, uncounted.
void spawn_http_callback_fetch(HttpCallbackChannel& channel, std::string callback, std::optional<std::string> method,
                               std::optional<std::unordered_map<std::string, std::string>> headers,
                               std::optional<std::string> body, std::string url);

// The answers that arrived, in arrival order, without waiting.
[[nodiscard]] std::vector<net::FetchBridgeResponse> drain_http_callback_results(HttpCallbackChannel& channel);

// The page object handed to `__morva_fetch_callbacks[callback]`; `error` only for a dynamic script fetch.
[[nodiscard]] std::string http_callback_answer_json(const net::FetchBridgeResponse& response,
                                                    const std::optional<std::optional<std::string>>& error);

// Hands one answer to the page's callback (a dynamic script fetch's with its error: a status outside 2xx, or an
// integrity mismatch), then runs one task-pump step.
void deliver_http_callback(WebPageRuntime& runtime, const net::FetchBridgeResponse& response);

// The page's fetches where no window drains them (the headless runners): the fetch mutations of a tick started on
// workers as the window starts them, their answers handed to the page's callbacks before its next turn.
struct PageFetches {
  HttpCallbackChannel channel;

  // Starts the fetch mutations among `mutations`; the others are not this record's.
  void start(const std::vector<ir::IrMutation>& mutations);
  // Hands the answers that arrived to the page; with requests in flight, first waits up to `longest` for one.
  void deliver(WebPageRuntime& runtime, std::chrono::steady_clock::duration longest);
};

}  // namespace morva::scene
