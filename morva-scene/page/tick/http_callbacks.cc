/*
 * Runs page requests on detached threads and brings the answers back to JavaScript callbacks. The
 * callback id travels as the request id and returns in the response, where it selects both the
 * waiting callback and any pending script fetch record. Workers only send into the channel; the
 * in-flight count is changed by the code that starts and drains requests, so it needs no lock as
 * long as those calls stay on one thread.
 */
#include "morva-scene/page/tick/http_callbacks.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <system_error>
#include <thread>
#include <variant>

#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

namespace {

using base::json::Json;

}  // namespace

void spawn_http_callback_fetch(HttpCallbackChannel& channel, std::string callback, std::optional<std::string> method,
                               std::optional<std::unordered_map<std::string, std::string>> headers,
                               std::optional<std::string> body, std::string url) {
  net::FetchBridgeRequest request{.request_id = std::move(callback),
                                  .url = std::move(url),
                                  .method = method.value_or("GET"),
                                  .body = std::move(body)};
  if (headers) request.headers.assign(headers->begin(), headers->end());
  // Copied before the request moves into the thread's lambda, because the catch block needs the id
  // after that move.
  const std::string id = request.request_id;
  try {
    std::thread([request = std::move(request), sender = channel.sender]() mutable {
      net::browser_fetch_worker(std::move(request), sender);
    }).detach();
    // Reached only when the thread was created, since a failed start throws past it.
    ++channel.in_flight;
  } catch (const std::system_error&) {
    base::logger("morva_scene::browser_fetch").warn("browser fetch blocked reason=fetch worker could not start");
    (void)channel.sender.send(net::blocked_fetch_response(id));
  }
}

std::vector<net::FetchBridgeResponse> drain_http_callback_results(HttpCallbackChannel& channel) {
  std::vector<net::FetchBridgeResponse> answers;
  while (std::optional<net::FetchBridgeResponse> answer = channel.receiver.try_recv()) {
    answers.push_back(std::move(*answer));
  }
  // Blocked answers sit in the channel without having been counted, so a drain can return more
  // than the count. With 1 in flight and 2 answers the result is 0, where a plain unsigned
  // subtraction would wrap.
  channel.in_flight = answers.size() > channel.in_flight ? 0 : channel.in_flight - answers.size();
  return answers;
}

std::string http_callback_answer_json(const net::FetchBridgeResponse& response,
                                      const std::optional<std::optional<std::string>>& error) {
  // Texts that cannot be written as JSON strings (bytes that are not UTF-8) fall back to their neutral value.
  const auto text = [](const std::string& value, std::string_view fallback) {
    try {
      return Json(value).dump();
    } catch (const Json::exception&) {
      return Json(std::string(fallback)).dump();
    }
  };
  std::string headers = "{}";
  try {
    // If one header cannot be encoded, dump throws before the assignment and the whole set stays
    // an empty object.
    headers = Json(response.headers).dump();
  } catch (const Json::exception&) {
  }
  std::string out = "{\"status\":" + std::to_string(response.status) + ",\"body\":" + text(response.body, "") +
                    ",\"content_type\":" + text(response.content_type, "text/plain") + ",\"headers\":" + headers +
                    ",\"opaque\":" + (response.opaque ? "true" : "false") +
                    ",\"response_type\":" + text(response.response_type, "error");
  // The two optional levels give three outcomes: outer empty writes no error key, inner empty
  // writes null, and a text writes that string.
  if (error) {
    std::string value = "null";
    if (*error) {
      try {
        value = Json(**error).dump();
      } catch (const Json::exception&) {
      }
    }
    out += ",\"error\":" + value;
  }
  return out + "}";
}

void WebPageRuntime::deliver_http_callback(const net::FetchBridgeResponse& response) {
  // The qualifier is needed because the member's own name hides the free function here.
  scene::deliver_http_callback(*this, response);
}

void deliver_http_callback(WebPageRuntime& runtime, const net::FetchBridgeResponse& response) {
  const std::string& callback = response.request_id;
  std::optional<std::optional<std::string>> error;
  if (const auto pending = runtime.pending_script_fetches.find(callback); pending != runtime.pending_script_fetches.end()) {
    // The record is moved out first, as erasing the entry destroys it while its URL and integrity
    // value are still needed below.
    const PendingScriptFetch record = std::move(pending->second);
    runtime.pending_script_fetches.erase(pending);
    // Sets the outer level with an empty inner one, so a script fetch that passes the checks
    // reports a null error.
    error.emplace();
    // The status is judged first, so the body is verified only for 200 to 299; a 404 reports the
    // URL followed by (404).
    if (response.status < 200 || response.status > 299) {
      *error = "failed to fetch script: " + record.url + " (" + std::to_string(response.status) + ")";
    } else if (record.integrity) {
      if (base::Result<void> verified = verify_subresource_integrity(*record.integrity, response.body); !verified) {
        *error = verified.error().one_line();
      }
    }
  }
  // The id is written as a JSON string to escape quotes, and a callback that is no longer
  // registered makes the script do nothing.
  const std::string script =
      "(function(){var c=globalThis.__morva_fetch_callbacks&&globalThis.__morva_fetch_callbacks[" +
      Json(callback).dump() + "];if(c)c(" + http_callback_answer_json(response, error) + ");})()";
  // A callback that throws is logged and nothing more, so the pump step below and the remaining
  // answers still go ahead.
  if (base::Result<void> ran = js::try_eval(runtime.engine, script); !ran) {
    base::logger("morva_scene::web_page_runtime::http_callbacks")
        .error("failed to resolve HTTP callback callback={} error={}", callback, ran.error().one_line());
  }
  (void)js::pump_step_with_frame(runtime.engine);
}

void PageFetches::start(const std::vector<ir::IrMutation>& mutations) {
  for (const ir::IrMutation& mutation : mutations) {
    if (const auto* fetch = std::get_if<ir::mutation::HttpFetch>(&mutation)) {
      spawn_http_callback_fetch(channel, fetch->callback, fetch->method, fetch->headers, fetch->body, fetch->url);
    }
  }
}

void PageFetches::deliver(WebPageRuntime& runtime, std::chrono::steady_clock::duration longest) {
  std::vector<net::FetchBridgeResponse> answers;
  // With nothing in flight, or a zero wait, this goes straight to the drain and does not block.
  if (channel.in_flight > 0 && longest > std::chrono::steady_clock::duration::zero()) {
    if (std::optional<net::FetchBridgeResponse> first = channel.receiver.recv_timeout(longest)) {
      // This answer bypasses the drain, which lowers the count for the ones it takes itself.
      --channel.in_flight;
      answers.push_back(std::move(*first));
    }
  }
  for (net::FetchBridgeResponse& answer : drain_http_callback_results(channel)) answers.push_back(std::move(answer));
  // Callbacks run only after the drain has finished, so answers that arrive while they run are
  // left for the next call.
  for (const net::FetchBridgeResponse& answer : answers) deliver_http_callback(runtime, answer);
}

}  // namespace morva::scene
