#include "pollox-client/websocket_transport.h"

#include <spdlog/logger.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "morva-base/log.h"
#include "morva-base/overloaded.h"
#include "pollox-client/links.h"

namespace pollox {

namespace {

spdlog::logger& log() { return morva::base::logger("pollox_client::connection"); }

ConnectError transport_error(std::string message) { return ConnectError{PushErrorKind::Transport, std::move(message)}; }
ConnectError auth_rejected(std::string message) { return ConnectError{PushErrorKind::AuthRejected, std::move(message)}; }
ConnectError timed_out() { return ConnectError{PushErrorKind::Timeout, "timeout"}; }

std::optional<std::uint64_t> largest_cursor(const CursorMap& cursors) {
  std::optional<std::uint64_t> largest;
  for (const auto& [channel, cursor] : cursors) largest = std::max(largest.value_or(0), cursor);
  return largest;
}

op::Auth auth_operation(const ConnectParams& params) {
  op::Auth auth;
  auth.client_id = params.client_id;
  auth.token = params.token;
  auth.capabilities = params.channels;
  auth.resume_cursor = largest_cursor(params.cursors);
  auth.resume_cursors = params.cursors;
  return auth;
}

// What the server's first reply means.
ConnectResult<void> judge_auth_reply(const WsRead& reply) {
  switch (reply.kind) {
    case WsRead::Kind::End: return std::unexpected(transport_error("connection closed before auth reply"));
    case WsRead::Kind::Error: return std::unexpected(transport_error("auth reply read error: " + reply.error));
    case WsRead::Kind::TimedOut: return std::unexpected(timed_out());
    case WsRead::Kind::Close:
      if (reply.close_code == 0 && reply.close_reason.empty()) return std::unexpected(auth_rejected("unknown"));
      return std::unexpected(auth_rejected(reply.close_reason));
    case WsRead::Kind::Binary:
      return std::unexpected(
          transport_error("unexpected auth reply type: Binary(" + std::to_string(reply.data.size()) + " bytes)"));
    case WsRead::Kind::Text: break;
  }
  auto op = decode_system_op_text(reply.data);
  if (!op) return std::unexpected(auth_rejected("invalid auth reply: " + op.error().one_line()));
  if (std::holds_alternative<op::AuthOk>(*op)) return {};
  if (const auto* error = std::get_if<op::Error>(&*op)) return std::unexpected(auth_rejected(error->message));
  return std::unexpected(auth_rejected("expected AuthOk, got " + debug_text(*op)));
}

// Turns the link's messages into inbound items until the link ends, the queue closes or the task is aborted.
Task<void> read_websocket(std::shared_ptr<WsLink> link, QueueSender<InboundMessage> inbound, TaskHandle control) {
  for (;;) {
    WsRead got = co_await link->read();
    if (control->aborted()) co_return;
    switch (got.kind) {
      case WsRead::Kind::End: co_return;
      case WsRead::Kind::Error:
      case WsRead::Kind::TimedOut:
        log().warn("WS read error e={}", got.kind == WsRead::Kind::TimedOut ? "timeout" : got.error);
        co_await inbound.send(TransportClosed{});
        co_return;
      case WsRead::Kind::Close: co_await inbound.send(TransportClosed{}); co_return;
      case WsRead::Kind::Binary: continue;
      case WsRead::Kind::Text: break;
    }
    auto decoded = classify_inbound_text(got.data);
    if (!decoded) {
      log().warn("failed to parse inbound WS message");
      continue;
    }
    InboundMessage item = std::visit([](auto&& message) -> InboundMessage { return std::move(message); },
                                     std::move(*decoded));
    if (!co_await inbound.send(std::move(item))) co_return;
  }
}

// Sends the client's queued messages until the queue ends, a write fails, a close is asked for or the task is
// aborted.
Task<void> write_outbound(std::shared_ptr<WsLink> link, std::shared_ptr<QueueReceiver<OutboundMessage>> outbound,
                          TaskHandle control) {
  for (;;) {
    auto next = co_await outbound->recv();
    if (control->aborted()) break;
    if (!next || std::holds_alternative<CloseRequest>(*next)) {
      (void)co_await link->close();
      break;
    }
    morva::base::Result<std::string> text = std::visit(
        morva::base::Overloaded{
            [](const Frame& frame) {
              auto encoded = encode_frame(frame);
              if (!encoded) log().warn("failed to serialize outbound frame e={}", encoded.error().one_line());
              return encoded;
            },
            [](const SystemOp& op) {
              auto encoded = encode_system_op(op);
              if (!encoded) log().warn("failed to serialize outbound system op e={}", encoded.error().one_line());
              return encoded;
            },
            [](const CloseRequest&) -> morva::base::Result<std::string> { return morva::base::fail("close"); },
        },
        *next);
    if (!text) continue;
    if (!co_await link->write_text(std::move(*text))) break;
  }
  // Senders now see the queue closed: the client's next send reports it.
  outbound->close();
}

}  // namespace

std::string websocket_url(std::string_view server_url) {
  std::string url;
  if (server_url.starts_with("http://")) {
    url = "ws://" + std::string(server_url.substr(7));
  } else if (server_url.starts_with("https://")) {
    url = "wss://" + std::string(server_url.substr(8));
  } else if (server_url.starts_with("ws://") || server_url.starts_with("wss://")) {
    url = std::string(server_url);
  } else {
    // No scheme: the encrypted one, since the auth operation carries the token.
    url = "wss://" + std::string(server_url);
  }
  return url + "/rps";
}

Task<ConnectResult<Connection>> connect_websocket(const ConnectParams& params) {
  auto endpoint = parse_endpoint(websocket_url(params.server_url));
  if (!endpoint) co_return std::unexpected(transport_error("WebSocket connect failed: " + endpoint.error().one_line()));
  if (!endpoint->tls && !endpoint->loopback) {
    co_return std::unexpected(transport_error("refusing plain-text push to a non-loopback host"));
  }
  auto opened = co_await open_websocket(*endpoint, params.limits.connect);
  if (!opened) {
    if (opened.error().timed_out) co_return std::unexpected(timed_out());
    co_return std::unexpected(transport_error("WebSocket connect failed: " + opened.error().message));
  }
  std::shared_ptr<WsLink> link = std::move(*opened);

  auto auth = encode_system_op(auth_operation(params));
  if (!auth) co_return std::unexpected(transport_error(auth.error().one_line()));
  link->set_read_limit(params.limits.auth_reply, /*keep_alive=*/false);
  if (auto sent = co_await link->write_text(std::move(*auth)); !sent) {
    co_return std::unexpected(transport_error("failed to send auth: " + sent.error().one_line()));
  }
  if (auto judged = judge_auth_reply(co_await link->read()); !judged) co_return std::unexpected(judged.error());
  log().debug("auth handshake complete client_id={}", params.client_id.to_string());

  link->set_read_limit(params.limits.websocket_idle, /*keep_alive=*/true);
  auto [inbound_sender, inbound_receiver] = make_queue<InboundMessage>(kInboundQueueCapacity);
  auto [outbound_sender, outbound_receiver] = make_queue<OutboundMessage>(kOutboundQueueCapacity);
  auto outbound = std::make_shared<QueueReceiver<OutboundMessage>>(std::move(outbound_receiver));
  const Executor executor = co_await asio::this_coro::executor;
  auto reader = std::make_shared<TaskControl>(executor);
  auto writer = std::make_shared<TaskControl>(executor);
  reader->set_abort_action([link] { link->abort(); });
  writer->set_abort_action([link, outbound] {
    link->abort();
    outbound->close();
  });
  asio::co_spawn(executor, read_websocket(link, std::move(inbound_sender), reader), asio::detached);
  asio::co_spawn(executor, write_outbound(link, outbound, writer), asio::detached);
  co_return Connection{WebSocketTransport{std::move(outbound_sender), reader, writer}, std::move(inbound_receiver)};
}

}  // namespace pollox
