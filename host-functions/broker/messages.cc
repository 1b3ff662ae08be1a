/*
 * Converts the broker's messages between structs and JSON text, and packs such text into flip
 * links. Reading trims and parses the text, checks the record and its members, and stops at the
 * first error, which it returns as a failed Result. Writing builds a JSON object and serializes
 * it. Pipe messages and flip messages share the same helpers, so a code request or response has
 * one form on both routes. Nothing here keeps state between calls.
 */
#include "host-functions/broker/messages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>

#include "morva-base/base64url.h"
#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/utf8.h"

namespace morva::host {

namespace {

using base::json::Json;
using base::json::RepeatedKeys;

// The order must be that of `CodeResponse::Kind`, because the index is cast to the kind when
// reading and the kind to the index when writing. A name inserted in one place alone would shift
// the meaning of those after it.
constexpr std::array<std::string_view, 6> kStatuses = {"issued",      "consent_required", "workspace_required",
                                                       "no_session", "unavailable",      "denied"};

// The object of a record: every key once.
base::Result<void> check_record(const Json& value, std::string_view record) {
  if (!value.is_object()) return base::fail("invalid type: expected " + std::string(record) + " object");
  // Relies on `parse_message` keeping repeated keys: {"code":"a","code":"b"} is refused instead of
  // one value silently winning. Keys the record does not know are let through, and nested objects
  // need a call of their own.
  std::set<std::string> seen;
  for (const auto& [key, member] : value.items()) {
    if (!seen.insert(key).second) return base::fail("duplicate field `" + key + "`");
  }
  return {};
}

// The pointer leads into `object`, so it must not outlive it; null means the key is absent.
const Json* member(const Json& object, const char* name) {
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// A JSON null counts as present here and is left to the caller's type check.
base::Result<const Json*> required_member(const Json& object, const char* name) {
  const Json* value = member(object, name);
  if (!value) return base::fail(std::string("missing field `") + name + "`");
  return value;
}

// Any string is accepted, the empty one included; null and numbers fail.
base::Result<std::string> text_member(const Json& object, const char* name) {
  MORVA_TRY_ASSIGN(const Json* value, required_member(object, name));
  if (!value->is_string()) return base::fail(std::string("invalid type for `") + name + "`: expected a string");
  return value->get<std::string>();
}

// Absent and null both give an empty optional. A value of another type is an error and is not
// treated as absent.
base::Result<std::optional<std::string>> optional_text(const Json& object, const char* name) {
  const Json* value = member(object, name);
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return base::fail(std::string("invalid type for `") + name + "`: expected a string");
  return std::optional<std::string>(value->get<std::string>());
}

base::Result<std::uint64_t> unsigned_member(const Json& value, const char* name) {
  // The library stores a parsed non-negative integer as unsigned, but one set from a signed C++
  // value as signed, hence the second test. 300 passes either way; -1 and 300.0 fail.
  if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    return base::fail(std::string("invalid type for `") + name + "`: expected an unsigned 64-bit integer");
  }
  return value.get<std::uint64_t>();
}

// White space around the message is trimmed first, and repeated keys are kept so that
// `check_record` can see them.
base::Result<Json> parse_message(std::string_view text) {
  return base::json::parse_json_text(base::trim_ascii(text), RepeatedKeys::Keep);
}

// Also reads the request nested in a flip, so a rule added here applies to the pipe and to deep
// links.
base::Result<CodeRequest> code_request_from(const Json& value) {
  MORVA_TRY(check_record(value, "CodeRequest"));
  CodeRequest request;
  MORVA_TRY_ASSIGN(request.client_id, text_member(value, "clientId"));
  MORVA_TRY_ASSIGN(request.code_challenge, text_member(value, "codeChallenge"));
  MORVA_TRY_ASSIGN(request.tenant_key, optional_text(value, "tenantKey"));
  return request;
}

Json code_request_json(const CodeRequest& request) {
  Json out = Json::object();
  out["clientId"] = request.client_id;
  out["codeChallenge"] = request.code_challenge;
  // Left out instead of written as null; `optional_text` reads both the same way.
  if (request.tenant_key) out["tenantKey"] = *request.tenant_key;
  return out;
}

// The status decides which members are read. Those of another status are ignored:
// {"status":"no_session","code":"x"} gives NoSession and `code` is never looked at.
base::Result<CodeResponse> code_response_from(const Json& value) {
  MORVA_TRY(check_record(value, "CodeResponse"));
  MORVA_TRY_ASSIGN(const std::string status, text_member(value, "status"));
  const auto* found = std::find(kStatuses.begin(), kStatuses.end(), status);
  // Must come before the cast below, which would otherwise turn the end position into a kind that
  // does not exist.
  if (found == kStatuses.end()) {
    return base::fail("unknown variant `" + status + "`, expected one of issued, consent_required, "
                      "workspace_required, no_session, unavailable, denied");
  }
  CodeResponse response;
  // The distance from the start is the kind's number: "issued" gives 0, "workspace_required" 2 and
  // "denied" 5.
  response.kind = static_cast<CodeResponse::Kind>(found - kStatuses.begin());
  switch (response.kind) {
    case CodeResponse::Kind::Issued: {
      MORVA_TRY_ASSIGN(response.code, text_member(value, "code"));
      MORVA_TRY_ASSIGN(response.redirect_uri, text_member(value, "redirect_uri"));
      MORVA_TRY_ASSIGN(const Json* expires, required_member(value, "expires_in_seconds"));
      // The member must be present and a whole number from 0 up; there is no default lifetime for
      // an issued code.
      MORVA_TRY_ASSIGN(response.expires_in_seconds, unsigned_member(*expires, "expires_in_seconds"));
      break;
    }
    case CodeResponse::Kind::ConsentRequired: {
      MORVA_TRY_ASSIGN(response.app_name, text_member(value, "app_name"));
      break;
    }
    case CodeResponse::Kind::WorkspaceRequired: {
      MORVA_TRY_ASSIGN(const Json* keys, required_member(value, "tenant_keys"));
      // An empty array is accepted and gives an empty list, while one element that is not a string
      // fails the whole message.
      if (!keys->is_array()) return base::fail("invalid type for `tenant_keys`: expected a sequence");
      for (const Json& key : *keys) {
        if (!key.is_string()) return base::fail("invalid type in `tenant_keys`: expected a string");
        response.tenant_keys.push_back(key.get<std::string>());
      }
      break;
    }
    case CodeResponse::Kind::NoSession:
      break;
    case CodeResponse::Kind::Unavailable:
    case CodeResponse::Kind::Denied: {
      MORVA_TRY_ASSIGN(response.reason, text_member(value, "reason"));
      break;
    }
  }
  return response;
}

// The mirror of `code_response_from`: a member written for a kind must be one that is read for it,
// under the same name.
Json code_response_json(const CodeResponse& response) {
  Json out = Json::object();
  out["status"] = kStatuses[static_cast<std::size_t>(response.kind)];
  switch (response.kind) {
    case CodeResponse::Kind::Issued:
      out["code"] = response.code;
      out["redirect_uri"] = response.redirect_uri;
      out["expires_in_seconds"] = response.expires_in_seconds;
      break;
    case CodeResponse::Kind::ConsentRequired:
      out["app_name"] = response.app_name;
      break;
    case CodeResponse::Kind::WorkspaceRequired:
      // Set before the loop, so a response without workspaces still carries `tenant_keys` as [];
      // the reader refuses a message without it.
      out["tenant_keys"] = Json::array();
      for (const std::string& key : response.tenant_keys) out["tenant_keys"].push_back(key);
      break;
    case CodeResponse::Kind::NoSession:
      break;
    case CodeResponse::Kind::Unavailable:
    case CodeResponse::Kind::Denied:
      out["reason"] = response.reason;
      break;
  }
  return out;
}

}  // namespace

// For log lines: the code itself is left out of the Issued form, and texts are written as JSON
// strings, so quotes and line breaks in them appear escaped.
std::string CodeResponse::debug_form() const {
  switch (kind) {
    case Kind::Issued:
      return "Issued { redirect_uri: " + base::json::to_text(Json(redirect_uri)) +
             ", expires_in_seconds: " + std::to_string(expires_in_seconds) + " }";
    case Kind::ConsentRequired:
      return "ConsentRequired { app_name: " + base::json::to_text(Json(app_name)) + " }";
    case Kind::WorkspaceRequired:
      return "WorkspaceRequired { tenant_keys: " + base::json::to_text(code_response_json(*this)["tenant_keys"]) + " }";
    case Kind::NoSession:
      return "NoSession";
    case Kind::Unavailable:
      return "Unavailable { reason: " + base::json::to_text(Json(reason)) + " }";
    case Kind::Denied:
      return "Denied { reason: " + base::json::to_text(Json(reason)) + " }";
  }
  // Reached only by a kind outside the enumeration, since each listed kind returns above.
  return "Unknown";
}

base::Result<CodeRequest> read_code_request(std::string_view text) {
  MORVA_TRY_ASSIGN(const Json value, parse_message(text));
  return code_request_from(value);
}

// The text carries no line end of its own; the pipe client appends the newline that ends the
// request.
std::string write_code_request(const CodeRequest& request) { return base::json::to_text(code_request_json(request)); }

base::Result<CodeResponse> read_code_response(std::string_view text) {
  MORVA_TRY_ASSIGN(const Json value, parse_message(text));
  return code_response_from(value);
}

std::string write_code_response(const CodeResponse& response) {
  return base::json::to_text(code_response_json(response));
}

// Reads the service's own answer, whose names are camelCase where a CodeResponse uses snake_case.
// Only `status` is required, and it is kept as plain text without being compared with the known
// statuses, so its meaning and the members it needs are left to the caller.
base::Result<BrokerAuthorizeResponse> read_broker_authorize_response(const Json& answer) {
  if (!answer.is_object()) return base::fail("invalid type: expected BrokerAuthorizeResponse object");
  BrokerAuthorizeResponse out;
  MORVA_TRY_ASSIGN(out.status, text_member(answer, "status"));
  MORVA_TRY_ASSIGN(out.app_name, optional_text(answer, "appName"));
  MORVA_TRY_ASSIGN(out.code, optional_text(answer, "code"));
  MORVA_TRY_ASSIGN(out.redirect_uri, optional_text(answer, "redirectUri"));
  // Null is treated like an absent member and leaves the field as it was constructed; a negative
  // or fractional number fails the whole answer.
  if (const Json* expires = member(answer, "expiresInSeconds"); expires && !expires->is_null()) {
    MORVA_TRY_ASSIGN(out.expires_in_seconds, unsigned_member(*expires, "expiresInSeconds"));
  }
  return out;
}

std::string write_flip_request(const FlipRequest& flip) {
  Json out = Json::object();
  out["state"] = flip.state;
  // Nested as an object, not as text inside a string, in the same form that `write_code_request`
  // sends over the pipe.
  out["request"] = code_request_json(flip.request);
  out["replyTo"] = flip.reply_to;
  return base::json::to_text(out);
}

std::string write_flip_reply(const FlipReply& flip) {
  Json out = Json::object();
  out["state"] = flip.state;
  // The same object that `write_code_response` serializes, so it holds the code itself when one
  // was issued; the resulting text does not belong in a log.
  out["response"] = code_response_json(flip.response);
  return base::json::to_text(out);
}

base::Result<FlipRequest> read_flip_request(std::string_view text) {
  MORVA_TRY_ASSIGN(const Json value, parse_message(text));
  MORVA_TRY(check_record(value, "FlipRequest"));
  FlipRequest flip;
  MORVA_TRY_ASSIGN(flip.state, text_member(value, "state"));
  MORVA_TRY_ASSIGN(const Json* request, required_member(value, "request"));
  // `code_request_from` runs the record check again for the inner object, because the one above
  // sees the outer keys alone.
  MORVA_TRY_ASSIGN(flip.request, code_request_from(*request));
  MORVA_TRY_ASSIGN(flip.reply_to, text_member(value, "replyTo"));
  return flip;
}

// An error in the nested response fails the whole reply, so a caller never gets a state without
// its response.
base::Result<FlipReply> read_flip_reply(std::string_view text) {
  MORVA_TRY_ASSIGN(const Json value, parse_message(text));
  MORVA_TRY(check_record(value, "FlipReply"));
  FlipReply flip;
  MORVA_TRY_ASSIGN(flip.state, text_member(value, "state"));
  MORVA_TRY_ASSIGN(const Json* response, required_member(value, "response"));
  MORVA_TRY_ASSIGN(flip.response, code_response_from(*response));
  return flip;
}

std::string flip_link(std::string_view prefix, std::string_view message_text) {
  // Base64url needs only letters, digits, '-' and '_', so the payload can stand in a query without
  // percent escapes.
  return std::string(prefix) + "?flip=" + base::encode_base64url(message_text);
}

base::Result<std::string> flip_payload_text(std::string_view link, std::string_view prefix) {
  if (!link.starts_with(prefix) || !link.substr(prefix.size()).starts_with("?flip=")) {
    return base::fail("flip URL carries no `flip` parameter");
  }
  // 6 is the length of "?flip=". All that follows counts as payload, so a further "&x=1" makes the
  // decoding fail instead of being cut off.
  const std::string_view payload = link.substr(prefix.size() + 6);
  // Measured on the encoded text, before any memory is spent on decoding it.
  if (payload.size() > kMaxFlipPayloadBytes) return base::fail("flip payload is too large");
  std::optional<std::vector<std::uint8_t>> bytes = base::decode_base64url(payload);
  if (!bytes) {
    return base::fail("flip payload is not base64url: padding, a character outside the alphabet or spare bits");
  }
  std::string text(bytes->begin(), bytes->end());
  // Decoded bytes can be anything, so they are checked before the text reaches the JSON parser or
  // an error message.
  if (!base::is_valid_utf8(text)) return base::fail("flip payload is not valid: stream did not contain valid UTF-8");
  return text;
}

}  // namespace morva::host
