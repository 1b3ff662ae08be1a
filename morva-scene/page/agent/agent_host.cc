/*
 * Reaches the page's agent host by evaluating small scripts and reading their text answers as
 * JSON. A listing that cannot be read becomes an empty one, while a failed invocation becomes a
 * `ToolFailure` with a code. An invocation first checks its arguments against the declaration in
 * the caller's listing, then runs the invocation script. If the answer is pending, it pumps the
 * engine and polls one global slot, which the script clears and the page's host fills.
 */
#include "morva-scene/page/agent/agent_host.h"

#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <exception>
#include <optional>
#include <utility>

#include "morva-base/json/text.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

namespace {

using base::json::Json;

constexpr std::string_view kListActionsScript =
    "(function() { var host = globalThis.__ZUNO_AGENT_HOST__; "
    "if (!host || typeof host.listActions !== 'function') return '[]'; "
    "try { return JSON.stringify(host.listActions()); } catch (e) { return '[]'; } })()";

constexpr std::string_view kListDataDocumentsScript =
    "(function() { var host = globalThis.__ZUNO_AGENT_HOST__; "
    "if (!host || typeof host.listDataDocuments !== 'function') return '[]'; "
    "try { return JSON.stringify(host.listDataDocuments()); } catch (e) { return '[]'; } })()";

// Comparing and marking happen in one evaluation, so no other page code runs between them. With
// revision 3 and last notified 1, the answer is '1' and 3 is recorded; the next check answers '0'.
// Several changes between two checks are therefore reported as one. A missing or non-numeric
// counter counts as 0.
constexpr std::string_view kRevisionCheckScript =
    "(function() { var state = globalThis.__MORVA_ZUNO_AGENT_HOST_STATE__; if (!state) return '0'; "
    "var revision = typeof state.revision === 'number' ? state.revision : 0; "
    "var notified = typeof state.lastNotifiedRevision === 'number' ? state.lastNotifiedRevision : 0; "
    "if (revision !== notified) { state.lastNotifiedRevision = revision; return '1'; } return '0'; })()";

// The text parsed as a JSON array; an empty array for anything else.
Json parse_array(const std::string& text) {
  base::Result<Json> parsed = base::json::parse_json_text(text);
  if (!parsed || !parsed->is_array()) return Json::array();
  return std::move(*parsed);
}

// The arguments checked against a declared input schema. A schema is compiled anew for every call, and a
// reference to another document is never fetched: it makes the schema invalid.
std::optional<ToolFailure> check_input(const Json& schema_value, const Json& arguments) {
  // The validator reads the library's plain value type; member order does not matter to a check.
  const nlohmann::json schema_document = schema_value;
  valijson::Schema schema;
  try {
    // The declared schema is read by the rules of JSON Schema draft 7. A schema the parser cannot
    // take throws, and the failure is coded `invalid_schema`, so that the caller can tell a bad
    // declaration from bad arguments.
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    valijson::adapters::NlohmannJsonAdapter adapter(schema_document);
    parser.populateSchema(adapter, schema);
  } catch (const std::exception& error) {
    return ToolFailure{"invalid_schema", std::string("ZUNO action inputSchema is invalid: ") + error.what()};
  }
  // The adapter refers to the value it wraps and does not own it, so the converted copy is a named
  // local that outlives the validation.
  const nlohmann::json target_document = arguments;
  valijson::adapters::NlohmannJsonAdapter target(target_document);
  valijson::ValidationResults results;
  valijson::Validator validator;
  bool valid = false;
  // A throw during validation is also put down to the schema; only a completed check that fails
  // gives `invalid_input`.
  try {
    valid = validator.validate(schema, target, &results);
  } catch (const std::exception& error) {
    return ToolFailure{"invalid_schema", std::string("ZUNO action inputSchema is invalid: ") + error.what()};
  }
  if (valid) return std::nullopt;
  std::string errors;
  // Two errors "a" and "b" are reported as "a; b"; the fallback below keeps the message from
  // ending in a bare colon.
  for (const valijson::ValidationResults::Error& error : results) {
    if (!errors.empty()) errors += "; ";
    errors += error.description;
  }
  if (errors.empty()) errors = "input does not satisfy schema";
  return ToolFailure{"invalid_input", "ZUNO action input failed schema validation: " + errors};
}

std::string invocation_script(std::string_view app_id, std::string_view action_name, const Json& arguments,
                              std::string_view request_id) {
  const std::string request = json_quote(request_id);
  const std::string action = json_quote(action_name);
  // The slot is emptied before the handler is called, so that the result of an earlier invocation
  // is not taken for this one's. Names and the request id go in as quoted literals, and the
  // arguments as their JSON text, which is a JavaScript expression as it stands. A missing host
  // answers with the same ok/error object a failed action gives, so `outcome_of` needs no special
  // case.
  return "(function() { var slotName = " + json_quote(kInvokeResultSlot) +
         "; globalThis[slotName] = \"\"; var host = globalThis.__ZUNO_AGENT_HOST__; "
         "if (!host || typeof host.__morvaInvokeAction !== 'function') return JSON.stringify({ok: false, requestId: " +
         request + ", actionName: " + action +
         ", error: {code: 'host_unavailable', message: 'ZUNO agent host is not installed'}}); "
         "return host.__morvaInvokeAction(" +
         json_quote(app_id) + ", " + action + ", " + base::json::to_text(arguments) + ", " + request +
         ", slotName); })()";
}

// The final result text read as the outcome.
ToolOutcome outcome_of(const std::string& text) {
  // Text that does not parse is treated as a null result and ends in the default failure below.
  base::Result<Json> parsed = base::json::parse_json_text(text);
  const Json result = parsed ? std::move(*parsed) : Json();
  if (result.is_object()) {
    const auto ok = result.find("ok");
    // Only a boolean true is success; `"ok": 1` or `"ok": "true"` counts as failure.
    if (ok != result.end() && ok->is_boolean() && ok->get<bool>()) {
      const auto output = result.find("output");
      // A success without an output is still a success, answered with null.
      return output == result.end() ? Json() : *output;
    }
  }
  // Code and message are replaced independently: an error of `{"code": "x"}` gives the code "x"
  // with this default message.
  ToolFailure failure{"action_failed", "ZUNO action invocation failed"};
  if (result.is_object()) {
    const auto error = result.find("error");
    if (error != result.end() && error->is_object()) {
      const auto code = error->find("code");
      const auto message = error->find("message");
      if (code != error->end() && code->is_string()) failure.code = code->get<std::string>();
      if (message != error->end() && message->is_string()) failure.message = message->get<std::string>();
    }
  }
  return std::unexpected(std::move(failure));
}

}  // namespace

// The JSON writer adds the quotes and escapes: `say "hi"` becomes `"say \"hi\""`.
std::string json_quote(std::string_view text) { return base::json::to_text(Json(std::string(text))); }

std::string list_agent_actions(WebPageRuntime& runtime) {
  return runtime.eval_to_text(std::string(kListActionsScript)).value_or("[]");
}

std::vector<Json> list_data_documents(WebPageRuntime& runtime) {
  base::Result<std::string> text = runtime.eval_to_text(std::string(kListDataDocumentsScript));
  if (!text) return {};
  Json documents = parse_array(*text);
  return std::vector<Json>(std::make_move_iterator(documents.begin()), std::make_move_iterator(documents.end()));
}

Json agent_action_groups(WebPageRuntime& runtime) { return parse_array(list_agent_actions(runtime)); }

// Only an object with a boolean true `pending` is still waiting. Unreadable text counts as
// settled, so that polling stops and `outcome_of` turns it into a failure.
bool invocation_is_pending(std::string_view text) {
  base::Result<Json> parsed = base::json::parse_json_text(text);
  if (!parsed || !parsed->is_object()) return false;
  const auto pending = parsed->find("pending");
  return pending != parsed->end() && pending->is_boolean() && pending->get<bool>();
}

ToolOutcome invoke_agent_host_action(WebPageRuntime& runtime, const Json& groups, std::string_view app_id,
                                     std::string_view action_name, const Json& arguments,
                                     std::string_view request_id) {
  // An action that is not in the listing, or that declares no schema, is not refused here: its
  // arguments go to the page unchecked and the page's answer decides.
  if (const Json* declaration = find_action_declaration(groups, app_id, action_name)) {
    const auto schema = declaration->find("inputSchema");
    if (schema != declaration->end()) {
      if (std::optional<ToolFailure> refused = check_input(*schema, arguments)) return std::unexpected(*refused);
    }
  }

  base::Result<std::string> answer =
      runtime.eval_to_text(invocation_script(app_id, action_name, arguments, request_id));
  if (!answer) return std::unexpected(ToolFailure{"invoke_eval_failed", answer.error().one_line()});
  // A handler that finishes at once is answered from the script's return value; the slot matters
  // only for a pending one.
  if (!invocation_is_pending(*answer)) return outcome_of(*answer);

  // `|| ''` turns an undefined slot into empty text, which the loop reads as no result yet.
  const std::string read_slot = "globalThis." + std::string(kInvokeResultSlot) + " || ''";
  // Each attempt pumps before it reads, so a result produced by the eighth step is still picked
  // up. Nothing here cancels a handler that outlasts the loop: it may yet settle in the page after
  // `action_pending` was answered.
  for (int attempt = 0; attempt < kInvocationPumpAttempts; ++attempt) {
    (void)js::pump_step_with_frame(runtime.engine);
    base::Result<std::string> slot = runtime.eval_to_text(read_slot);
    if (!slot) return std::unexpected(ToolFailure{"invoke_eval_failed", slot.error().one_line()});
    if (!slot->empty() && !invocation_is_pending(*slot)) return outcome_of(*slot);
  }
  return std::unexpected(
      ToolFailure{"action_pending", "ZUNO action did not settle during the synchronous invocation pump"});
}

bool take_tool_list_revision(WebPageRuntime& runtime) {
  base::Result<std::string> answer = runtime.eval_to_text(std::string(kRevisionCheckScript));
  return answer && *answer == "1";
}

}  // namespace morva::scene
