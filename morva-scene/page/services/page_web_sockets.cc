/*
 * Connects a page's script to its socket workers through one shared host record. Calls from the
 * script go through the natives: connect takes an id, applies the refusal rules and starts a
 * worker, and the other natives look up that worker's command channel by id. Events come back over
 * a single channel, filled by the workers and by refuse, and wait there until
 * deliver_socket_events drains it and runs the page's dispatch function. A refused socket
 * therefore looks to the page like one that failed: it has an id, and its error and close arrive
 * later.
 */
#include "morva-scene/page/services/page_web_sockets.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/overloaded.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

extern const std::string_view kWebSocketScript;

namespace {

spdlog::logger& socket_log() {
  static spdlog::logger& logger = base::logger("morva_scene::web_page_runtime::sockets");
  return logger;
}

constexpr std::string_view kMixedContentBlocked = "Mixed Content WebSocket blocked";
constexpr std::string_view kConnectionLimit = "WebSocket connection limit reached";

// An error and an unclean 1006 close for a socket that never reached the network.
void refuse(WebSocketHost& host, std::uint64_t id, std::string message) {
  // The error goes first, then the close. The count is raised before each send, so a receiver that
  // takes the event at once cannot bring it below zero, and it is lowered again when the send
  // fails.
  for (auto& payload : {net::WebSocketEvent{id, net::WebSocketError{std::move(message)}},
                        net::WebSocketEvent{id, net::WebSocketClosed{net::kWebSocketAbnormalClose, "", false}}}) {
    host.events.pending->fetch_add(1);
    if (!host.events.sender.send(payload)) host.events.pending->fetch_sub(1);
  }
}

// Ids start at 1, so 0 matches no socket and a command for it is dropped.
std::uint64_t socket_id(const js::NativeArgs& args) {
  return web::double_to_u64_count(js::native_arg_f64(args, 0, 0));
}

void send_command(const WebSocketHostHandle& host, std::uint64_t id, net::WebSocketCommand command) {
  const auto held = host.borrow();
  const auto at = held->outbound.find(id);
  // A socket without a worker, or whose worker is gone: dropped.
  if (at != held->outbound.end()) (void)at->second.send(std::move(command));
}

// Bad protocols throw before an id is taken. Every later refusal still uses up an id and returns
// it normally, so the page learns of it through events and not through an exception.
base::Result<js::ScriptValue> connect(const WebSocketHostHandle& host, const js::NativeArgs& args) {
  std::string url = js::native_arg_string(args, 0);
  const std::string protocols_text = js::native_arg_string(args, 1);
  const bool page_blocked = js::native_arg_bool(args, 2);
  std::vector<std::string> protocols;
  base::Result<base::json::Json> parsed = base::json::parse_json_text(protocols_text);
  // Carries on either the syntax error or the error of valid JSON with the wrong shape: ["chat"]
  // is accepted, while "chat" alone is not.
  base::Result<void> read = parsed ? base::json::read_json(*parsed, protocols) : base::Result<void>(std::unexpected(parsed.error()));
  if (!read) return base::fail("invalid WebSocket protocols: " + read.error().one_line());

  // The host stays borrowed until the return, which is why refuse takes the record itself and not
  // the handle.
  auto held = host.borrow_mut();
  const std::uint64_t id = held->next_id++;
  // Copied here because the job below moves the url away. Refused sockets keep this entry too, but
  // get none in outbound or open.
  held->urls[id] = url;
  // A metadata service is refused for what it is before any other rule; the worker checks the rest of the
  // network guard, whose name lookup must not hold up the page.
  if (base::Result<void> metadata = net::refuse_metadata_target(url); !metadata) {
    refuse(*held, id, metadata.error().one_line());
    return js::ScriptValue::number(static_cast<double>(id));
  }
  if (page_blocked || is_mixed_content_socket(held->page_url, url)) {
    refuse(*held, id, std::string(kMixedContentBlocked));
    return js::ScriptValue::number(static_cast<double>(id));
  }
  // Counts sockets whose worker was started and whose close event has not been delivered. With 200
  // of them the next connect is refused, and a place becomes free only when deliver_socket_events
  // handles a close.
  if (held->outbound.size() >= kMaxOpenWebSockets) {
    refuse(*held, id, std::string(kConnectionLimit));
    return js::ScriptValue::number(static_cast<double>(id));
  }
  auto [commands, command_receiver] = base::channel<net::WebSocketCommand>();
  // The worker gets the receiving end of the commands and the host keeps the sending end. The
  // copied event sink shares the pending counter, so events from workers and from refuse are
  // counted together.
  net::WebSocketJob job{.commands = std::move(command_receiver),
                        .events = held->events,
                        .url = std::move(url),
                        .protocols = std::move(protocols),
                        .origin = held->origin,
                        .socket_id = id,
                        .page_url = held->page_url};
  if (base::Result<void> started = held->start_worker(std::move(job)); !started) {
    refuse(*held, id, started.error().one_line());
    return js::ScriptValue::number(static_cast<double>(id));
  }
  // Recorded only after a successful start, so a failed one takes no place under the limit. Events
  // the worker sends before this point wait in the channel.
  held->outbound.emplace(id, std::move(commands));
  held->open[id] = false;
  return js::ScriptValue::number(static_cast<double>(id));
}

base::Result<js::ScriptValue> send_text(const WebSocketHostHandle& host, const js::NativeArgs& args) {
  const std::uint64_t id = socket_id(args);
  std::string text = js::native_arg_string(args, 1);
  send_command(host, id, net::WebSocketSendText{std::move(text)});
  return js::ScriptValue::undefined();
}

base::Result<js::ScriptValue> send_binary(const WebSocketHostHandle& host, const js::NativeArgs& args) {
  const std::uint64_t id = socket_id(args);
  // Decoded before the id is looked up, so bad Base64 throws even when the socket has no worker.
  std::optional<std::string> bytes = base::decode_base64_strict(js::native_arg_string(args, 1));
  if (!bytes) return base::fail("invalid WebSocket binary payload: not standard Base64");
  send_command(host, id, net::WebSocketSendBinary{std::move(*bytes)});
  return js::ScriptValue::undefined();
}

base::Result<js::ScriptValue> close(const WebSocketHostHandle& host, const js::NativeArgs& args) {
  const std::uint64_t id = socket_id(args);
  double code = js::native_arg_f64(args, 1, 0);
  // std::clamp would let a NaN through, and converting that to an integer is undefined.
  if (std::isnan(code)) code = 0;
  // Clamping comes before the cast because an out-of-range double has no defined conversion
  // either: 70000 becomes 65535, -5 becomes 0, and 1000.9 is cut to 1000.
  const auto clamped = static_cast<std::uint16_t>(std::clamp(code, 0.0, 65535.0));
  std::string reason = js::native_arg_string(args, 2);
  net::WebSocketCloseRequest request;
  // With code 0 the reason is dropped as well, since the two travel as one pair.
  if (clamped != 0) request.code_and_reason = std::pair(clamped, std::move(reason));
  send_command(host, id, std::move(request));
  return js::ScriptValue::undefined();
}

// Adapts a function that takes the host into a native that takes only the arguments. Each closure
// keeps its own copy of the handle.
template <auto Native>
js::NativeFn over(const WebSocketHostHandle& host) {
  return [host](const js::NativeArgs& args) { return Native(host, args); };
}

}  // namespace

WebSocketHost::WebSocketHost(std::string page_url_in, std::string origin_in)
    : WebSocketHost(std::move(page_url_in), std::move(origin_in), base::channel<net::WebSocketEvent>()) {}

// The channel is made once and passed in as a pair, because its two ends go into different
// members.
WebSocketHost::WebSocketHost(
    std::string page_url_in, std::string origin_in,
    std::pair<base::Sender<net::WebSocketEvent>, base::Receiver<net::WebSocketEvent>> channel)
    : page_url(std::move(page_url_in)),
      origin(std::move(origin_in)),
      events{std::move(channel.first), std::make_shared<std::atomic<std::int64_t>>(0)},
      event_receiver(std::move(channel.second)) {}

bool is_mixed_content_socket(std::string_view page_url, std::string_view socket_url) {
  const base::Result<base::Url> page = base::Url::parse(page_url);
  const base::Result<base::Url> socket = base::Url::parse(socket_url);
  // A URL that does not parse is not reported as mixed content. Neither is a wss: socket, nor any
  // socket of a page that is not https.
  if (!page || page->scheme() != "https" || !socket || socket->scheme() != "ws") return false;
  const std::string host = socket->hostname();
  // The leading dot matters: "app.localhost" passes as local, but "notlocalhost" does not. The
  // IPv6 loopback is compared with its brackets.
  return !(host == "localhost" || host == "127.0.0.1" || host == "[::1]" || host.ends_with(".localhost"));
}

// The script is evaluated last, so the natives already exist when it runs. The first step that
// fails ends the installation with its error.
base::Result<void> install_web_socket_host(js::EngineRealm& realm, const WebSocketHostHandle& host) {
  MORVA_TRY(js::register_global_fn(realm, "__morva_ws_connect", over<connect>(host)));
  MORVA_TRY(js::register_global_fn(realm, "__morva_ws_send", over<send_text>(host)));
  MORVA_TRY(js::register_global_fn(realm, "__morva_ws_send_binary", over<send_binary>(host)));
  MORVA_TRY(js::register_global_fn(realm, "__morva_ws_close", over<close>(host)));
  MORVA_TRY(js::eval_builtin_script(realm, "morva:web-socket", kWebSocketScript));
  return {};
}

std::string socket_event_json(const net::WebSocketEvent& event) {
  using base::json::Json;
  // There is one lambda per payload kind and no catch-all, so a new kind does not compile until it
  // is given its JSON here.
  const Json detail = std::visit(
      base::Overloaded{
          [](const net::WebSocketOpen& open) {
            return Json{{"type", "open"}, {"protocol", open.protocol}, {"extensions", open.extensions}};
          },
          [](const net::WebSocketText& text) {
            return Json{{"type", "message"}, {"data", text.text}, {"origin", ""}};
          },
          [](const net::WebSocketBinary& binary) {
            // JSON cannot hold raw bytes, so they go as Base64, and the binary flag tells them
            // apart from a text message: the bytes 1, 2, 3 become "AQID".
            return Json{{"type", "message"}, {"data", base::encode_base64(binary.bytes)}, {"binary", true},
                        {"origin", ""}};
          },
          [](const net::WebSocketBuffered& buffered) { return Json{{"type", "buffered"}, {"bytes", buffered.bytes}}; },
          [](const net::WebSocketError& error) { return Json{{"type", "error"}, {"message", error.message}}; },
          [](const net::WebSocketClosed& closed) {
            return Json{{"type", "close"}, {"code", closed.code}, {"reason", closed.reason},
                        {"wasClean", closed.was_clean}};
          },
      },
      event.payload);
  return base::json::to_text(detail);
}

// Works in two phases. The first drains the channel and updates the host under a borrow; the
// second runs the script without one, because handlers may call natives that borrow the host
// again. Events caused by those handlers, such as a refused connect, wait for the next call.
void deliver_socket_events(js::ScriptEngine& engine, const WebSocketHostHandle& host) {
  std::vector<net::WebSocketEvent> arrived;
  {
    auto held = host.borrow_mut();
    while (std::optional<net::WebSocketEvent> event = held->event_receiver.try_recv()) arrived.push_back(std::move(*event));
    // Lowered by the whole batch before any dispatch: after three events are taken from a count of
    // three, undelivered() is already 0 while the first handler runs.
    held->events.pending->fetch_sub(static_cast<std::int64_t>(arrived.size()));
    // The whole batch is applied before the page hears of any of it. If an open and a close of one
    // socket arrive together, the open handler already finds no worker, and what it sends is
    // dropped.
    for (const net::WebSocketEvent& event : arrived) {
      if (std::holds_alternative<net::WebSocketOpen>(event.payload)) {
        // Uses find and not the index operator, so that no entry is created for an id the map does
        // not hold.
        if (const auto at = held->open.find(event.socket_id); at != held->open.end()) at->second = true;
      } else if (std::holds_alternative<net::WebSocketClosed>(event.payload)) {
        // Nothing more can be sent to that worker.
        held->outbound.erase(event.socket_id);
        if (const auto at = held->open.find(event.socket_id); at != held->open.end()) at->second = false;
      }
    }
  }
  for (const net::WebSocketEvent& event : arrived) {
    // JSON text is also a JavaScript expression, so the detail goes straight into the call as its
    // second argument.
    const std::string source = "globalThis.__morva_ws_dispatch(" + std::to_string(event.socket_id) + ", " +
                               socket_event_json(event) + ");";
    // A failure does not leave the loop: the microtasks still run and the remaining events are
    // still dispatched, which matters because they have already left the channel.
    if (base::Result<void> ran = js::try_eval(engine, source); !ran) {
      socket_log().error("failed to dispatch WebSocket event error={}", ran.error().one_line());
    }
    (void)js::pump_microtasks(engine);
  }
}

}  // namespace morva::scene
