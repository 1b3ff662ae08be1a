// A page's WebSockets: the host record, the four natives the page's `WebSocket` class calls, the class itself,
// and the tick's step that hands the sockets' events to the page.
//
// Each socket is one worker thread of the network library ("web-socket-<id>"), which talks to the page only
// through its command channel and the page's event channel. Socket ids start at 1 and are never reused.
// - `__morva_ws_connect` (url, protocols JSON, blocked) answers the id. Protocols that are not a JSON array of
//   texts throw "invalid WebSocket protocols: <reason>". The host decides mixed content itself from the page's
//   URL (an https page, a ws: socket, a host other than the loopback names); the page's flag can only add to
//   that. A cloud metadata target is refused first, with the network guard's text; the worker checks the rest of
//   the guard against the page's URL. A blocked socket, a page that already has 200 sockets open, or a worker that cannot be started gets
//   an error event ("Mixed Content WebSocket blocked", "WebSocket connection limit reached", or the start's
//   reason) and a close event with code 1006, unclean, and never contacts the network.
// - `__morva_ws_send` (id, text), `__morva_ws_send_binary` (id, Base64; bad Base64 throws "invalid WebSocket
//   binary payload: not standard Base64") and `__morva_ws_close` (id, code, reason; code 0 sends a close frame
//   without one) reach the socket's worker; a command for a socket without a worker is dropped.
// - `deliver_socket_events` (the tick's socket step): every waiting event in arrival order; an open event marks
//   its socket open and a close event ends its connection before the page hears of either; then each event as
//   `__morva_ws_dispatch(id, detail)`, a microtask checkpoint after each, a failed dispatch logged and the next
//   one delivered.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "morva-base/channel.h"
#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-net/web_socket_host.h"

namespace morva::scene {

inline constexpr std::size_t kMaxOpenWebSockets = 200;

// Starts one socket's worker; the network library's thread start unless a test gives another.
using WebSocketWorkerStart = std::function<base::Result<void>(net::WebSocketJob)>;

struct WebSocketHost {
  // `origin` is sent as the handshake's Origin (empty: none, an opaque origin).
  WebSocketHost(std::string page_url, std::string origin);
  WebSocketHost(std::string page_url, std::string origin,
                std::pair<base::Sender<net::WebSocketEvent>, base::Receiver<net::WebSocketEvent>> channel);

  std::string page_url;
  std::string origin;
  // The page's event channel: the workers and the host send, the tick receives.
  net::WebSocketEventSink events;
  base::Receiver<net::WebSocketEvent> event_receiver;
  // The sockets whose worker runs, until their close event is delivered: the connections.
  std::map<std::uint64_t, base::Sender<net::WebSocketCommand>> outbound;
  // Every socket the page opened, and whether it is open.
  std::map<std::uint64_t, std::string> urls;
  std::map<std::uint64_t, bool> open;
  std::uint64_t next_id = 1;
  WebSocketWorkerStart start_worker = net::start_web_socket_worker;

  // Events sent and not yet delivered (the tick's has-work test reads it).
  [[nodiscard]] std::int64_t undelivered() const { return events.pending->load(); }
};

using WebSocketHostHandle = base::SharedCell<WebSocketHost>;

// Whether an https page's socket to `socket_url` would be plain ws: to a host that is not the machine itself.
[[nodiscard]] bool is_mixed_content_socket(std::string_view page_url, std::string_view socket_url);

// Registers the four natives over the host, in their order, then evaluates the `WebSocket` script.
[[nodiscard]] base::Result<void> install_web_socket_host(js::EngineRealm& realm, const WebSocketHostHandle& host);

// The page's JSON of one event ({"type":"open","protocol":…,"extensions":…} and the others).
[[nodiscard]] std::string socket_event_json(const net::WebSocketEvent& event);

// The tick's socket step.
void deliver_socket_events(js::ScriptEngine& engine, const WebSocketHostHandle& host);

}  // namespace morva::scene
