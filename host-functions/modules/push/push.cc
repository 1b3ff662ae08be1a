#include "host-functions/modules/push/push.h"

#include <spdlog/logger.h>

#include <mutex>

#include "morva-base/env.h"
#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"

namespace morva::host {

namespace {

using base::json::Json;

struct ConnectRequest {
  std::string client_id;
};

constexpr auto describe(std::type_identity<ConnectRequest>) {
  return base::record<ConnectRequest>("ConnectRequest", base::field("clientId", &ConnectRequest::client_id));
}

struct Starter {
  std::mutex mutex;
  HubFeedStarter start;
};

Starter& starter() {
  static Starter* const instance = new Starter();
  return *instance;
}

spdlog::logger& log() { return base::logger("morva_scene::web_page_runtime::host_functions"); }

HostError invalid(std::string message) { return HostError::invalid_argument(std::move(message)); }

}  // namespace

void set_hub_feed_starter(HubFeedStarter start) {
  std::lock_guard lock(starter().mutex);
  starter().start = std::move(start);
}

HostResult run_push_method(PushMethod /*method*/, std::string_view args_text) {
  base::Result<Json> parsed = base::json::parse_json_text(args_text, base::json::RepeatedKeys::Keep);
  if (!parsed) return std::unexpected(invalid(parsed.error().message()));
  base::Result<ConnectRequest> request = base::json::deserialize<ConnectRequest>(*parsed);
  if (!request) return std::unexpected(invalid(request.error().message()));
  const std::string client_id(base::trim_ascii(request->client_id));
  if (client_id.empty()) return std::unexpected(invalid("host.push.connect requires a non-empty clientId"));
  log().info("host.push.connect: dispatching for clientId={}", client_id);
  HubFeedStarter start;
  {
    std::lock_guard lock(starter().mutex);
    start = starter().start;
  }
  if (!start) {
    return std::unexpected(
        HostError::operation_failed("host.push", "host.push.connect: the hub feed is not available in this build"));
  }
  start(client_id);
  return Json(nullptr);
}

}  // namespace morva::host
