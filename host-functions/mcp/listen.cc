/*
 * Holds a server's event stream open on the calling thread and turns its notices into marks and
 * claims that other threads collect. mcp_listen sends the GET; the HTTP client hands the status
 * and headers to on_head and the body, piece by piece, to on_chunk, and decoded messages go
 * through deliver into McpSignals. A callback that finds a protocol fault stores it in failure and
 * returns false, and mcp_listen reads it once send has returned.
 */
#include "host-functions/mcp/listen.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <algorithm>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-net/loader_text.h"

namespace morva::host {

using base::json::Json;

namespace {

spdlog::logger& listen_log() { return base::logger("host_functions::mcp::listen"); }
spdlog::logger& catalog_log() { return base::logger("host_functions::mcp::catalog"); }

constexpr std::string_view kResourceUpdated = "notifications/resources/updated";

// The state of one stream. on_head decides where the body goes: to error_body for a status outside
// 200 to 299, otherwise to decoder. It refers to the ListenRequest without owning it, so it must
// not outlive the mcp_listen call.
struct StreamReader {
  const ListenRequest& request;
  bool failed_status = false;
  int status = 0;
  std::string content_type;
  BoundedBody error_body;
  SseDecoder decoder;
  std::optional<McpError> failure;

  bool on_head(int head_status, const std::vector<net::HttpHeader>& headers) {
    status = head_status;
    for (const auto& [name, value] : headers) {
      if (base::equals_ignoring_ascii_case(name, "Content-Type")) {
        // A value that fails the check is dropped, so it cannot reach the error text below; the
        // framing test then refuses the stream.
        content_type = net::is_visible_ascii(value) ? value : std::string();
        break;
      }
    }
    if (status < 200 || status > 299) {
      failed_status = true;
      // Returns true so that the body is still read: on_chunk collects it and mcp_listen puts it
      // into the HTTP error.
      return true;
    }
    // A prefix test, so that parameters are allowed, as in "text/event-stream; charset=utf-8".
    if (!content_type.starts_with("text/event-stream")) {
      failure = McpError::protocol("listening stream answered with framing '" + content_type + "', not an event stream");
      return false;
    }
    return true;
  }

  // A message that is no object or has no string method is skipped, so it does not end the stream.
  void deliver(const Json& message) {
    if (!message.is_object()) return;
    const auto method = message.find("method");
    if (method == message.end() || !method->is_string()) return;
    const std::string& name = method->get_ref<const std::string&>();
    if (name == "notifications/tools/list_changed") {
      request.signals->mark_tools_changed(request.sor_id);
    } else if (name == kResourceUpdated) {
      const auto params = message.find("params");
      if (params != message.end() && params->is_object()) {
        const auto uri = params->find("uri");
        if (uri != params->end() && uri->is_string()) {
          request.signals->push_resource_update(request.sor_id, uri->get<std::string>());
          // Leaves before the warning, which every missing or mistyped part of params falls
          // through to.
          return;
        }
      }
      listen_log().warn("MCP listening stream: {} arrived without params.uri; dropped (nothing to read)",
                        kResourceUpdated);
    }
    // Other methods, server requests such as ping included, go unanswered: the client never speaks here.
  }

  bool on_chunk(std::string_view chunk) {
    if (failed_status) return error_body.keep(chunk);
    // The decoder lives as long as the stream because an event may be split between chunks. If
    // decoding fails, nothing returned for this chunk is delivered, but messages of earlier chunks
    // have already reached the signals.
    McpResult<std::vector<Json>> messages = sse_messages(decoder, chunk);
    if (!messages) {
      failure = std::move(messages.error());
      return false;
    }
    for (const Json& message : *messages) deliver(message);
    return true;
  }
};

}  // namespace

// The mark goes in before the revision rises, so a reader who sees the new number finds the mark
// too, unless another has taken it.
void McpSignals::mark_tools_changed(const std::string& sor_id) {
  stale_sors_.with([&](std::set<std::string>& stale) { stale.insert(sor_id); });
  revision_.fetch_add(1);
}

void McpSignals::push_resource_update(const std::string& sor_id, const std::string& uri) {
  resource_updates_.with([&](std::deque<ResourceClaim>& queue) {
    const ResourceClaim claim{sor_id, uri};
    // A repeated claim keeps its old place in the queue.
    if (std::find(queue.begin(), queue.end(), claim) != queue.end()) return;
    const auto of_sor = [&](const ResourceClaim& queued) { return queued.sor_id == sor_id; };
    // Counts this server's claims only. With 64 queued for one server and 10 for another, a new
    // claim of the first erases its own oldest and leaves the 10 alone.
    if (static_cast<std::size_t>(std::count_if(queue.begin(), queue.end(), of_sor)) >= kResourceUpdateCeiling) {
      const auto oldest = std::find_if(queue.begin(), queue.end(), of_sor);
      // Logged before the erase, which invalidates oldest.
      catalog_log().warn(
          "MCP: resource-update queue for '{}' is at its 64 ceiling and nothing is draining it; dropped the oldest "
          "claim ({})",
          sor_id, oldest->uri);
      queue.erase(oldest);
    }
    queue.push_back(claim);
  });
}

// Moving out and clearing happen under one lock, so a claim pushed meanwhile is either in this
// batch or left for the next.
std::vector<ResourceClaim> McpSignals::take_resource_updates() {
  return resource_updates_.with([](std::deque<ResourceClaim>& queue) {
    std::vector<ResourceClaim> taken(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
    queue.clear();
    return taken;
  });
}

// Tests and clears in one step: of two callers racing for one mark, only one gets true.
bool McpSignals::take_stale(const std::string& sor_id) {
  return stale_sors_.with([&](std::set<std::string>& stale) { return stale.erase(sor_id) > 0; });
}

// Unlike mark_tools_changed, leaves the revision alone, so a caller watching revision() sees no
// change.
void McpSignals::mark_stale(const std::string& sor_id) {
  stale_sors_.with([&](std::set<std::string>& stale) { stale.insert(sor_id); });
}

McpResult<std::optional<std::chrono::milliseconds>> mcp_listen(const ListenRequest& request) {
  // No limit on the whole request: the stream may stay open as long as the server keeps it.
  MORVA_TRY_ASSIGN(const net::HttpClient client,
                   mcp_http_client(request.endpoint, request.egress, request.connect_timeout, std::chrono::seconds(0)));
  net::HttpRequest get{request.endpoint};
  get.headers = {{"Accept", "text/event-stream"}};
  for (net::HttpHeader& header : session_headers(request.session, request.authorization)) {
    get.headers.push_back(std::move(header));
  }
  StreamReader reader{request};
  get.on_head = [&](int status, const std::vector<net::HttpHeader>& headers) { return reader.on_head(status, headers); };
  get.on_body_chunk = [&](std::string_view chunk) { return reader.on_chunk(chunk); };
  get.stop_requested = [&] { return request.stop->load(); };
  std::expected<net::HttpResponse, net::HttpError> response = client.send(get);
  // Tested before the errors, because a stream ended by the flag is a normal end even if send
  // reports a failure.
  if (request.stop->load()) return reader.decoder.retry;
  if (!response) return std::unexpected(McpError::transport(response.error().message));
  if (reader.failed_status) return std::unexpected(reader.error_body.http_error(reader.status, response->body_error));
  if (reader.failure) return std::unexpected(*reader.failure);
  // A body that broke off is an error, while one that ended without an error returns the retry
  // delay below.
  if (response->body_error) return std::unexpected(McpError::transport(response->body_error->message));
  return reader.decoder.retry;
}

}  // namespace morva::host
