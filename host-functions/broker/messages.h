// The messages of the identity broker: a consumer app's `CodeRequest`, the broker's `CodeResponse`, and the two
// wrapped for the trip between apps by deep link. Compact JSON in UTF-8; readers ignore unknown members, accept any
// order and refuse a member given twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/json/json.h"

namespace morva::host {

inline constexpr std::size_t kMaxBrokerLineBytes = 8192;
inline constexpr std::size_t kMaxFlipPayloadBytes = 8192;

struct CodeRequest {
  std::string client_id;
  std::string code_challenge;
  std::optional<std::string> tenant_key;
};

struct CodeResponse {
  enum class Kind : std::uint8_t { Issued, ConsentRequired, WorkspaceRequired, NoSession, Unavailable, Denied };
  Kind kind = Kind::Unavailable;
  std::string code;          // Issued
  std::string redirect_uri;  // Issued
  std::uint64_t expires_in_seconds = 0;
  std::string app_name;                  // ConsentRequired
  std::vector<std::string> tenant_keys;  // WorkspaceRequired
  std::string reason;                    // Unavailable, Denied

  [[nodiscard]] static CodeResponse denied(std::string reason) { return {Kind::Denied, {}, {}, 0, {}, {}, std::move(reason)}; }
  [[nodiscard]] static CodeResponse unavailable(std::string reason) {
    return {Kind::Unavailable, {}, {}, 0, {}, {}, std::move(reason)};
  }
  [[nodiscard]] static CodeResponse no_session() { return {Kind::NoSession, {}, {}, 0, {}, {}, {}}; }
  // Consent, workspace, session or service: the user can resolve these inside the identity app.
  [[nodiscard]] bool interactive() const { return kind != Kind::Issued && kind != Kind::Denied; }
  // The variant and its fields, for diagnostics; the code is never shown.
  [[nodiscard]] std::string debug_form() const;
  friend bool operator==(const CodeResponse&, const CodeResponse&) = default;
};

[[nodiscard]] base::Result<CodeRequest> read_code_request(std::string_view text);
[[nodiscard]] std::string write_code_request(const CodeRequest& request);
[[nodiscard]] base::Result<CodeResponse> read_code_response(std::string_view text);
[[nodiscard]] std::string write_code_response(const CodeResponse& response);

// The identity service's answer to a broker authorisation, read from the parsed answer (a member given twice
// there counts once, with its later value). Absent and null optional members read as none.
struct BrokerAuthorizeResponse {
  std::string status;
  std::optional<std::string> app_name;
  std::optional<std::string> code;
  std::optional<std::string> redirect_uri;
  std::optional<std::uint64_t> expires_in_seconds;
};
[[nodiscard]] base::Result<BrokerAuthorizeResponse> read_broker_authorize_response(const base::json::Json& answer);

struct FlipRequest {
  std::string state;
  CodeRequest request;
  std::string reply_to;
};
struct FlipReply {
  std::string state;
  CodeResponse response;
};
[[nodiscard]] std::string write_flip_request(const FlipRequest& flip);
[[nodiscard]] std::string write_flip_reply(const FlipReply& flip);
[[nodiscard]] base::Result<FlipRequest> read_flip_request(std::string_view text);
[[nodiscard]] base::Result<FlipReply> read_flip_reply(std::string_view text);

// `prefix` + "?flip=" + the message's text in unpadded base64url.
[[nodiscard]] std::string flip_link(std::string_view prefix, std::string_view message_text);
// The message text of a link that continues after `prefix` with "?flip=": at most 8192 payload characters, of
// canonical unpadded base64url, decoding to UTF-8.
[[nodiscard]] base::Result<std::string> flip_payload_text(std::string_view link, std::string_view prefix);

}  // namespace morva::host
