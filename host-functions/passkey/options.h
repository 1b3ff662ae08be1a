// The options of a passkey ceremony as a page gives them (the WebAuthn JSON forms, binary values as unpadded
// base64url), checked and normalised into the request the authenticator receives. The relying-party id must be the
// identity issuer's host or a registrable suffix of it, never a public suffix.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/host_error.h"
#include "morva-base/json/json.h"

namespace morva::host {

using PasskeyBytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kMaxPasskeyFieldBytes = 65536;
inline constexpr std::uint32_t kDefaultPasskeyTimeoutMs = 60000;
inline constexpr std::uint32_t kLongestPasskeyTimeoutMs = 120000;

struct PasskeyCreateRequest {
  std::string origin;
  std::string rp_id;
  std::string rp_name;
  PasskeyBytes user_id;
  std::string user_name;
  std::string user_display_name;
  PasskeyBytes challenge;
  std::vector<PasskeyBytes> exclude_credentials;
  std::string user_verification = "preferred";
  std::uint32_t timeout_ms = kDefaultPasskeyTimeoutMs;
};

struct PasskeyGetRequest {
  std::string origin;
  std::string rp_id;
  PasskeyBytes challenge;
  std::vector<PasskeyBytes> allow_credentials;
  std::string user_verification = "preferred";
  std::uint32_t timeout_ms = kDefaultPasskeyTimeoutMs;
};

// The origin's host in lower case without trailing dots; https, or http for localhost and its subdomains.
[[nodiscard]] std::expected<std::string, HostError> check_passkey_origin(std::string_view origin);
// The rp id normalised (trimmed, lower case, no trailing dots), when it is the origin's host or a registrable
// suffix of it that is no public suffix.
[[nodiscard]] std::expected<std::string, HostError> check_passkey_rp_id(std::string_view rp_id, std::string_view origin);
// Whether the domain is a public suffix: one of the common ones, or named by the Public Suffix List (its ICANN or
// private section).
[[nodiscard]] bool is_public_suffix(std::string_view domain);
[[nodiscard]] std::expected<PasskeyBytes, HostError> decode_passkey_field(std::string_view field, std::string_view text);
// "required" and "discouraged" as they are; anything else "preferred".
[[nodiscard]] std::string parse_user_verification(const std::optional<std::string>& text);
// 60 s when absent or 0, else at most 120 s.
[[nodiscard]] std::uint32_t passkey_timeout_ms(std::optional<std::uint64_t> timeout);

// The `publicKey` options of a create or get against the identity issuer.
[[nodiscard]] std::expected<PasskeyCreateRequest, HostError> read_create_options(const base::json::Json& public_key,
                                                                                 std::string_view issuer);
[[nodiscard]] std::expected<PasskeyGetRequest, HostError> read_get_options(const base::json::Json& public_key,
                                                                           std::string_view issuer);

}  // namespace morva::host
