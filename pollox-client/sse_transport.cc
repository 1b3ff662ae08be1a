#include "pollox-client/sse_transport.h"

#include <spdlog/logger.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "morva-base/log.h"

namespace pollox {

namespace {

spdlog::logger& log() { return morva::base::logger("pollox_client::connection"); }

std::vector<Header> bearer_headers(const std::optional<std::string>& token) {
  std::vector<Header> headers;
  if (token) headers.emplace_back("Authorization", "Bearer " + *token);
  return headers;
}

std::string joined_channels(const std::vector<PushChannel>& channels) {
  std::string out;
  for (const PushChannel channel : channels) {
    if (!out.empty()) out += ',';
    out += wire_name(channel);
  }
  return out;
}

}  // namespace

std::string sse_url(const ConnectParams& params, std::optional<std::uint64_t> resume_cursor) {
  // The client id, the channel names and the cursor need no percent-encoding.
  std::string url = params.server_url + "/rps/sse?client_id=" + params.client_id.to_string();
  if (!params.channels.empty()) {
    const std::string channels = joined_channels(params.channels);
    url += "&capabilities=" + channels + "&channels=" + channels;
  }
  if (resume_cursor) url += "&resume_cursor=" + std::to_string(*resume_cursor);
  return url;
}

Task<morva::base::Result<std::optional<std::string>>> next_sse_chunk(HttpBodyStream& body) {
  co_return co_await body.next_chunk();
}

namespace {

Task<void> read_sse_stream(std::shared_ptr<HttpBodyStream> body, QueueSender<InboundMessage> inbound,
                           TaskHandle control) {
  SseDecoder decoder;
  for (;;) {
    auto chunk = co_await next_sse_chunk(*body);
    if (control->aborted()) co_return;
    if (!chunk) {
      log().warn("SSE stream error e={}", chunk.error().one_line());
      co_await inbound.send(TransportClosed{});
      co_return;
    }
    if (!*chunk) co_return;
    for (const std::string& data : decoder.feed(**chunk)) {
      auto decoded = classify_frame_text(data);
      if (!decoded) continue;
      InboundMessage item = std::visit([](auto&& message) -> InboundMessage { return std::move(message); },
                                       std::move(*decoded));
      // Unlike the WebSocket reader, a closed queue does not end the stream: the item is dropped.
      (void)co_await inbound.send(std::move(item));
    }
    if (decoder.overflowed()) {
      log().warn("SSE stream error e=an event or line exceeds {} bytes", kMaxSseEventBytes);
      co_await inbound.send(TransportClosed{});
      co_return;
    }
  }
}

}  // namespace

Task<ConnectResult<Connection>> connect_sse(const ConnectParams& params, std::optional<std::uint64_t> resume_cursor) {
  HttpRequest request;
  request.url = sse_url(params, resume_cursor);
  auto endpoint = parse_endpoint(request.url);
  if (!endpoint) {
    co_return std::unexpected(ConnectError{PushErrorKind::Transport, "SSE connect failed: " + endpoint.error().one_line()});
  }
  if (!endpoint->tls && !endpoint->loopback) {
    co_return std::unexpected(ConnectError{PushErrorKind::Transport, "refusing plain-text push to a non-loopback host"});
  }
  request.headers = bearer_headers(params.token);
  request.headers.emplace_back("Accept", "text/event-stream");
  auto response = co_await open_http_stream(std::move(request), params.limits.connect, params.limits.sse_stall);
  if (!response) {
    if (response.error().timed_out) co_return std::unexpected(ConnectError{PushErrorKind::Timeout, "timeout"});
    co_return std::unexpected(ConnectError{PushErrorKind::Transport, "SSE connect failed: " + response.error().message});
  }
  if (response->status < 200 || response->status > 299) {
    co_return std::unexpected(ConnectError{
        PushErrorKind::AuthRejected, "SSE returned " + std::to_string(response->status) + " " + response->reason});
  }
  auto [inbound_sender, inbound_receiver] = make_queue<InboundMessage>(kInboundQueueCapacity);
  const Executor executor = co_await asio::this_coro::executor;
  auto reader = std::make_shared<TaskControl>(executor);
  std::shared_ptr<HttpBodyStream> body(std::move(response->body));
  reader->set_abort_action([weak = std::weak_ptr<HttpBodyStream>(body)] {
    if (auto held = weak.lock()) held->abort();
  });
  asio::co_spawn(executor, read_sse_stream(std::move(body), std::move(inbound_sender), reader), asio::detached);
  SseTransport transport{params.server_url + "/rps/ack", reader, params.client_id, params.token, params.limits};
  co_return Connection{std::move(transport), std::move(inbound_receiver)};
}

Task<void> post_ack(const SseTransport& transport, PushChannel channel, std::uint64_t cursor) {
  HttpRequest request;
  request.method = "POST";
  request.url = transport.ack_url;
  request.headers = bearer_headers(transport.token);
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = encode_ack_body(transport.client_id, channel, cursor);
  (void)co_await http_request(std::move(request), transport.limits.connect);
}

}  // namespace pollox
