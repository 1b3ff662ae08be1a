/*
 * Checks the arguments of the action methods and answers null when they pass; no action is listed
 * or run here. For an invoke the text is parsed as JSON, read into a record and checked member by
 * member, and the first failure is returned as an invalid-argument error.
 */
#include "host-functions/modules/actions.h"

#include "morva-base/env.h"
#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"

namespace morva::host {

namespace {

using base::json::Json;

constexpr std::size_t kMaxActionNameBytes = 256;

// Any JSON value, taken as it is.
struct AnyJsonCodec {
  // Lets "input" have any shape, since its meaning belongs to the action.
  [[nodiscard]] base::Result<void> read(const Json& value, Json& out) const {
    out = value;
    return {};
  }
  [[nodiscard]] Json write(const Json& value) const { return value; }
};

HostError invalid(std::string message) { return HostError::invalid_argument(std::move(message)); }

// Gives the error, or nothing when the value passes. The checks look at the trimmed text but leave
// the member as it came: 256 bytes with a space on each side pass, and the spaces stay.
std::optional<HostError> check_required(std::string_view name, std::string_view value) {
  const std::string_view trimmed = base::trim_ascii(value);
  if (trimmed.empty()) return invalid("host.actions.invoke requires " + std::string(name));
  if (trimmed.size() > kMaxActionNameBytes) return invalid("host.actions.invoke " + std::string(name) + " is too long");
  if (trimmed.find('\0') != std::string_view::npos) {
    return invalid("host.actions.invoke " + std::string(name) + " cannot contain NUL bytes");
  }
  return std::nullopt;
}

}  // namespace

constexpr auto describe(std::type_identity<ActionInvokeRequest>) {
  using base::Presence;
  // The field order is also the order of the elements in the array form, so reordering changes
  // what callers must send.
  return base::record<ActionInvokeRequest>(
      "ActionInvokeRequest", base::field("appId", &ActionInvokeRequest::app_id),
      base::field("actionName", &ActionInvokeRequest::action_name),
      base::field("requestId", &ActionInvokeRequest::request_id, Presence::Default),
      base::field("input", &ActionInvokeRequest::input, Presence::Default, AnyJsonCodec{}));
}

std::expected<ActionInvokeRequest, HostError> read_action_invoke_request(std::string_view args_text) {
  // Repeated keys survive the parsing so that a member given twice can be refused when the record
  // is read.
  base::Result<Json> parsed = base::json::parse_json_text(args_text, base::json::RepeatedKeys::Keep);
  if (!parsed) return std::unexpected(invalid(parsed.error().message()));
  base::Result<ActionInvokeRequest> request = base::json::deserialize<ActionInvokeRequest>(*parsed);
  if (!request) return std::unexpected(invalid(request.error().message()));
  if (auto bad = check_required("appId", request->app_id)) return std::unexpected(std::move(*bad));
  if (auto bad = check_required("actionName", request->action_name)) return std::unexpected(std::move(*bad));
  // Unlike the two names, a request id may be empty and has no length limit here.
  if (request->request_id.find('\0') != std::string::npos) {
    return std::unexpected(invalid("host.actions.invoke requestId cannot contain NUL bytes"));
  }
  return std::move(*request);
}

HostResult run_actions_method(ActionsMethod method, std::string_view args_text) {
  if (method == ActionsMethod::List) {
    // Parsed only so that malformed arguments are reported; the value is not used.
    HostResult parsed = parse_host_args(args_text);
    if (!parsed) return parsed;
    return Json(nullptr);
  }
  auto request = read_action_invoke_request(args_text);
  if (!request) return std::unexpected(std::move(request.error()));
  return Json(nullptr);
}

}  // namespace morva::host
