// What an agent sends to a page's MCP server, answered line by line as the transports hand the lines over. Input:
// the bytes a peer sends, cut into lines as a transport cuts them; each line is answered by a page with an app's
// actions, a data document and controls for the UI tools. What must hold: nothing crashes; a blank line or a
// notification gets no answer, every other line exactly one; an answer is a JSON-RPC 2.0 envelope with the
// request's own id (null when the line is no JSON object with one) and either a result or an error with one of
// the protocol's codes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/json/text.h"
#include "morva-base/utf8.h"
#include "morva-js/fuzz/v8_leak_suppressions.h"
#include "morva-mcp/dispatcher.h"
#include "morva-mcp/line_reader.h"
#include "morva-mcp/protocol.h"
#include "morva-mcp/tests/agent_page.h"

namespace {

using morva::base::json::Json;

constexpr std::string_view kPage = R"(<!doctype html><body>
<h1>Orders</h1>
<form id="order"><input id="q" name="q"><select id="size"><option>S</option><option>L</option></select>
<textarea id="note"></textarea><button id="go" type="button">Go</button></form>
<div style="height: 3000px"><p id="far">far below</p></div>
<script>
__ZUNO_AGENT_HOST__.registerActions({appId: "demo", actions: [
    {name: "search", state: "callable", inputSchema: {type: "object", required: ["q"],
                                                      properties: {q: {type: "string"}}}},
    {name: "place", state: "callable", requiredScope: "orders.write"},
    {name: "refuses", state: "callable"}, {name: "throws", state: "callable"}, {name: "hidden"}],
  invoke: function (request) {
    var answer = {ok: true, requestId: request.requestId, actionName: request.actionName, output: request.input};
    if (request.actionName === "throws") throw new Error("out of stock");
    if (request.actionName === "refuses") {
      answer = {ok: false, requestId: request.requestId, actionName: request.actionName,
                error: {code: "sold_out", message: "nothing left"}};
    }
    return answer;
  }});
__ZUNO_AGENT_HOST__.setDataDocument({appId: "demo", screen: "Orders", entities: {orders: [1, 2]},
                                     forms: {order: {q: ""}}});
</script></body>)";

morva::scene::WebPageRuntime& runtime() {
  static morva::scene::HeadlessPage* const page = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mcp-requests-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "index.html";
    std::ofstream(file) << kPage;
    morva::base::Result<morva::scene::HeadlessPage> built = morva::mcp::testing::build_agent_page(
        file, {.agent_ui = true, .scopes = std::vector<std::string>{"ui.operate"}});
    if (!built) morva::fuzz::fail("the page builds", built.error().one_line());
    std::filesystem::remove_all(folder);
    return new morva::scene::HeadlessPage(std::move(*built));
  }();
  return *page->runtime;
}

bool known_code(const Json& code) {
  if (!code.is_number_integer()) return false;
  for (const int known : {morva::mcp::kParseError, morva::mcp::kInvalidRequest, morva::mcp::kMethodNotFound,
                          morva::mcp::kInvalidParams, morva::mcp::kInternalError}) {
    if (code.get<int>() == known) return true;
  }
  return false;
}

void check_answer(const morva::mcp::InputLine& line) {
  const std::optional<std::string> answer = morva::mcp::answer_input_line(runtime(), line);
  const std::string_view trimmed = morva::base::trim_white_space(line.text);
  const morva::base::Result<Json> request = morva::base::json::parse_json_text(trimmed);
  const bool is_object = request && request->is_object();
  if (trimmed.empty() || (is_object && !request->contains("id"))) {
    morva::fuzz::check(!answer.has_value(), "a blank line or a notification gets no answer", line.text,
                       answer.value_or(""));
    return;
  }
  morva::fuzz::check(answer.has_value(), "a request gets an answer", line.text);
  const morva::base::Result<Json> envelope = morva::base::json::parse_json_text(*answer);
  morva::fuzz::check(envelope && envelope->is_object(), "an answer is a JSON object", line.text, *answer);
  morva::fuzz::check(envelope->value("jsonrpc", "") == "2.0", "an answer says jsonrpc 2.0", line.text, *answer);
  const Json expected_id = is_object ? request->at("id") : Json();
  morva::fuzz::check(envelope->contains("id") && envelope->at("id") == expected_id,
                     "an answer carries the request's id", line.text, *answer);
  const bool has_result = envelope->contains("result");
  const bool has_error = envelope->contains("error");
  morva::fuzz::check(has_result != has_error, "an answer holds a result or an error", line.text, *answer);
  if (has_error) {
    const Json& error = envelope->at("error");
    morva::fuzz::check(error.is_object() && known_code(error.value("code", Json())) &&
                           error.value("message", Json()).is_string(),
                       "an error has a protocol code and a message", line.text, *answer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)runtime();
  morva::mcp::LineFramer framer;
  const auto answer = [](morva::mcp::InputLine line) { check_answer(line); };
  // The transports end a session at text that is not UTF-8; the lines before it were answered.
  if (framer.feed(morva::fuzz::as_text(data, size), answer)) (void)framer.finish(answer);
  return 0;
}
