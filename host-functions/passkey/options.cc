/*
 * Turns the publicKey options of a passkey create or get into a checked request. The JSON is first
 * read into plain structs through their describe records; then the rp id is settled against the
 * issuer, binary fields are decoded, and the remaining values get defaults or limits. The first
 * check that fails ends the reading with an invalid-argument error, so a request that comes back
 * has passed them all. Nothing is shared between calls but the Public Suffix List, loaded once.
 */
#include "host-functions/passkey/options.h"

#include <libpsl.h>

#include <algorithm>
#include <array>

#include "morva-base/base64url.h"
#include "morva-base/env.h"
#include "morva-base/json/codec.h"
#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::host {

namespace {

using base::json::Json;

struct RelyingPartyJson {
  std::optional<std::string> id;
  std::optional<std::string> name;
};
struct UserJson {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> display_name;
};
// Only the id is kept from a WebAuthn credential descriptor; its type and transports do not reach
// the request.
struct CredentialDescriptorJson {
  std::string id;
};
struct AuthenticatorSelectionJson {
  std::optional<std::string> user_verification;
};
// The shape of the page's JSON before any check: binary values are still base64url text, and the
// optionals tell an absent member from one that was given.
struct CreationOptionsJson {
  RelyingPartyJson rp;
  UserJson user;
  std::string challenge;
  std::optional<std::uint64_t> timeout;
  std::optional<std::vector<CredentialDescriptorJson>> exclude_credentials;
  std::optional<AuthenticatorSelectionJson> authenticator_selection;
};
// Unlike the creation options, rpId and userVerification stand at the top level here and not in
// nested objects.
struct AssertionOptionsJson {
  std::string challenge;
  std::optional<std::string> rp_id;
  std::optional<std::uint64_t> timeout;
  std::optional<std::vector<CredentialDescriptorJson>> allow_credentials;
  std::optional<std::string> user_verification;
};

using base::Presence;

// The describe overloads tie JSON member names to struct fields, whose spelling can differ, as
// displayName and display_name do. Each std::optional field is marked Presence::Default; a new
// optional member needs the same mark.
constexpr auto describe(std::type_identity<RelyingPartyJson>) {
  return base::record<RelyingPartyJson>("RelyingPartyJson", base::field("id", &RelyingPartyJson::id, Presence::Default),
                                        base::field("name", &RelyingPartyJson::name, Presence::Default));
}
constexpr auto describe(std::type_identity<UserJson>) {
  return base::record<UserJson>("UserJson", base::field("id", &UserJson::id),
                                base::field("name", &UserJson::name, Presence::Default),
                                base::field("displayName", &UserJson::display_name, Presence::Default));
}
constexpr auto describe(std::type_identity<CredentialDescriptorJson>) {
  return base::record<CredentialDescriptorJson>("CredentialDescriptorJson",
                                                base::field("id", &CredentialDescriptorJson::id));
}
constexpr auto describe(std::type_identity<AuthenticatorSelectionJson>) {
  return base::record<AuthenticatorSelectionJson>(
      "AuthenticatorSelectionJson",
      base::field("userVerification", &AuthenticatorSelectionJson::user_verification, Presence::Default));
}
constexpr auto describe(std::type_identity<CreationOptionsJson>) {
  return base::record<CreationOptionsJson>(
      "CreationOptionsJson", base::field("rp", &CreationOptionsJson::rp), base::field("user", &CreationOptionsJson::user),
      base::field("challenge", &CreationOptionsJson::challenge),
      base::field("timeout", &CreationOptionsJson::timeout, Presence::Default),
      base::field("excludeCredentials", &CreationOptionsJson::exclude_credentials, Presence::Default),
      base::field("authenticatorSelection", &CreationOptionsJson::authenticator_selection, Presence::Default));
}
constexpr auto describe(std::type_identity<AssertionOptionsJson>) {
  return base::record<AssertionOptionsJson>(
      "AssertionOptionsJson", base::field("challenge", &AssertionOptionsJson::challenge),
      base::field("rpId", &AssertionOptionsJson::rp_id, Presence::Default),
      base::field("timeout", &AssertionOptionsJson::timeout, Presence::Default),
      base::field("allowCredentials", &AssertionOptionsJson::allow_credentials, Presence::Default),
      base::field("userVerification", &AssertionOptionsJson::user_verification, Presence::Default));
}

// Returns the bare error and not a result, because the functions here have different success
// types; each wraps it in std::unexpected.
HostError invalid(std::string message) { return HostError::invalid_argument(std::move(message)); }

// The common public suffixes, refused even where the Public Suffix List cannot be read.
constexpr std::array<std::string_view, 17> kCommonPublicSuffixes = {
    "com", "org", "net", "edu", "gov", "int", "mil", "io", "co", "app", "dev", "co.uk", "org.uk", "com.au", "co.in",
    "co.jp", "com.br"};

// Lower case, without trailing dots.
std::string normalised_domain(std::string_view text) {
  while (text.ends_with('.')) text.remove_suffix(1);
  // "Example.COM." becomes "example.com". A text of dots alone becomes empty, which the callers
  // refuse.
  return base::ascii_lowercase(text);
}

// Loaded on first use and kept for the life of the process, so callers must not free it. It can be
// null when neither source has data, and is_public_suffix allows for that.
const psl_ctx_t* public_suffix_list() {
  // The list the system keeps current when it has one, else the library's own copy.
  static const psl_ctx_t* list = [] {
    if (psl_ctx_t* latest = psl_latest(nullptr)) return static_cast<const psl_ctx_t*>(latest);
    return psl_builtin();
  }();
  return list;
}

// An absent list gives the same result as an empty one. One id that does not decode fails the
// whole list and is not skipped.
std::expected<std::vector<PasskeyBytes>, HostError> decode_credential_ids(
    std::string_view field, const std::optional<std::vector<CredentialDescriptorJson>>& list) {
  std::vector<PasskeyBytes> ids;
  if (!list) return ids;
  for (const CredentialDescriptorJson& entry : *list) {
    MORVA_TRY_ASSIGN(PasskeyBytes id, decode_passkey_field(field, entry.id));
    ids.push_back(std::move(id));
  }
  return ids;
}

// The emptiness check is kept out of decode_passkey_field, which also serves fields that have no
// such rule.
std::expected<PasskeyBytes, HostError> check_passkey_challenge(std::string_view text) {
  MORVA_TRY_ASSIGN(PasskeyBytes challenge, decode_passkey_field("challenge", text));
  if (challenge.empty()) return std::unexpected(invalid("host.passkey requires a non-empty challenge"));
  return challenge;
}

template <class Options>
std::expected<Options, HostError> read_options(const Json& public_key, std::string_view prefix) {
  // The prefix says which call was wrong, and the reader's own message follows it on one line.
  base::Result<Options> read = base::json::deserialize<Options>(public_key);
  if (!read) return std::unexpected(invalid(std::string(prefix) + read.error().one_line()));
  return std::move(*read);
}

// The rp id the options name, else the issuer's host; checked against the issuer.
std::expected<std::string, HostError> relying_party(const std::optional<std::string>& named, std::string_view issuer) {
  std::string rp_id;
  // An rp id given as an empty string counts as named: it is not replaced by the issuer's host but
  // refused by the check below.
  if (named) {
    rp_id = *named;
  } else {
    // The default goes through the same check as a named id, so an issuer whose host is itself a
    // public suffix is refused too.
    MORVA_TRY_ASSIGN(rp_id, check_passkey_origin(issuer));
  }
  return check_passkey_rp_id(rp_id, issuer);
}

}  // namespace

std::expected<std::string, HostError> check_passkey_origin(std::string_view origin) {
  base::Result<base::Url> url = base::Url::parse(base::trim_ascii(origin));
  if (!url) return std::unexpected(invalid("host.passkey could not parse the page origin"));
  if (!url->has_host()) return std::unexpected(invalid("host.passkey requires a page origin with a host"));
  const std::string host = normalised_domain(url->hostname());
  // has_host cannot catch a host made only of dots, which is empty once normalised.
  if (host.empty()) return std::unexpected(invalid("host.passkey requires a page origin with a host"));
  // The leading dot matters: "app.localhost" is local, "notlocalhost" is not.
  const bool local = host == "localhost" || host.ends_with(".localhost");
  if (url->scheme() != "https" && !(url->scheme() == "http" && local)) {
    return std::unexpected(invalid("host.passkey requires an https page origin (or localhost)"));
  }
  return host;
}

// Compares exactly, so the domain must already be normalised: "COM" or "com." would not match the
// table.
bool is_public_suffix(std::string_view domain) {
  if (std::find(kCommonPublicSuffixes.begin(), kCommonPublicSuffixes.end(), domain) != kCommonPublicSuffixes.end()) {
    return true;
  }
  const psl_ctx_t* list = public_suffix_list();
  // libpsl needs a null-terminated string, which a string_view does not promise. Without a list,
  // only the common suffixes above are recognised.
  const std::string text(domain);
  // Listed rules only: the implicit "*" rule would make every unlisted single label (localhost) a suffix.
  return list && psl_is_public_suffix2(list, text.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

std::expected<std::string, HostError> check_passkey_rp_id(std::string_view rp_id, std::string_view origin) {
  // The origin is checked first, so an unusable issuer is reported before anything about the rp
  // id. Both names are normalised the same way, which lets the comparison below be byte for byte.
  MORVA_TRY_ASSIGN(const std::string host, check_passkey_origin(origin));
  const std::string rp = normalised_domain(base::trim_ascii(rp_id));
  if (rp.empty()) return std::unexpected(invalid("host.passkey requires a non-empty rpId"));
  if (rp.find_first_of("/:") != std::string::npos) {
    return std::unexpected(invalid("host.passkey rpId is a domain, not a URL (no scheme, port, or path)"));
  }
  // Must come before the suffix test: for the host "shop.co.uk", the rp id "co.uk" would pass that
  // test and cover unrelated sites.
  if (is_public_suffix(rp)) {
    return std::unexpected(invalid("host.passkey refuses a public-suffix rpId — it would span every site under it"));
  }
  // The character before the suffix must be a dot. For "login.example.com" (17 characters) and
  // "example.com" (11), index 17 - 11 - 1 = 5 is the dot, so it is accepted; in "badexample.com"
  // index 2 is 'd', so it is refused. Equal names are settled first, as the index would otherwise
  // wrap below zero.
  if (rp == host || (host.ends_with(rp) && host[host.size() - rp.size() - 1] == '.')) return rp;
  return std::unexpected(
      invalid("host.passkey rpId '" + rp + "' is not a registrable suffix of the page domain '" + host + "'"));
}

std::expected<PasskeyBytes, HostError> decode_passkey_field(std::string_view field, std::string_view text) {
  // Limits the encoded text before any decoding work. At 65536 characters, four to three bytes, a
  // field decodes to at most 49152 bytes.
  if (text.size() > kMaxPasskeyFieldBytes) {
    return std::unexpected(invalid("host.passkey " + std::string(field) + " is too long"));
  }
  std::optional<std::vector<std::uint8_t>> bytes = base::decode_base64url(text);
  if (!bytes) {
    return std::unexpected(invalid("host.passkey " + std::string(field) +
                                   " is not base64url: expected unpadded URL-safe base64 with no spare bits"));
  }
  return std::move(*bytes);
}

// The match is case-sensitive, so "Required" becomes "preferred". An unknown value is not an
// error, which lets a page send values added to WebAuthn later.
std::string parse_user_verification(const std::optional<std::string>& text) {
  if (text && (*text == "required" || *text == "discouraged")) return *text;
  return "preferred";
}

std::uint32_t passkey_timeout_ms(std::optional<std::uint64_t> timeout) {
  if (!timeout || *timeout == 0) return kDefaultPasskeyTimeoutMs;
  // The limit is applied in 64 bits, before narrowing. A timeout of 4294967297 gives 120000; cast
  // first, it would wrap to 1.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*timeout, kLongestPasskeyTimeoutMs));
}

std::expected<PasskeyCreateRequest, HostError> read_create_options(const Json& public_key, std::string_view issuer) {
  MORVA_TRY_ASSIGN(CreationOptionsJson options,
                   read_options<CreationOptionsJson>(public_key, "host.passkey.create options are invalid: "));
  PasskeyCreateRequest request;
  // The rp id is settled early because the rp name below falls back to it.
  MORVA_TRY_ASSIGN(request.rp_id, relying_party(options.rp.id, issuer));
  MORVA_TRY_ASSIGN(request.user_id, decode_passkey_field("user.id", options.user.id));
  if (request.user_id.empty()) return std::unexpected(invalid("host.passkey.create requires a non-empty user.id"));
  // The origin is the issuer's; the options have no say in it. Trimmed as check_passkey_origin
  // trims it before parsing.
  request.origin = std::string(base::trim_ascii(issuer));
  // A missing name falls back to the checked rp id, while the user's names fall back to empty
  // text.
  request.rp_name = options.rp.name.value_or(request.rp_id);
  request.user_name = options.user.name.value_or("");
  request.user_display_name = options.user.display_name.value_or("");
  MORVA_TRY_ASSIGN(request.challenge, check_passkey_challenge(options.challenge));
  MORVA_TRY_ASSIGN(request.exclude_credentials, decode_credential_ids("excludeCredentials", options.exclude_credentials));
  // A missing authenticatorSelection and one without userVerification both end as "preferred".
  request.user_verification = parse_user_verification(
      options.authenticator_selection ? options.authenticator_selection->user_verification : std::nullopt);
  request.timeout_ms = passkey_timeout_ms(options.timeout);
  return request;
}

// The same path as read_create_options without the user and rp names, as a sign-in learns the user
// from the credential.
std::expected<PasskeyGetRequest, HostError> read_get_options(const Json& public_key, std::string_view issuer) {
  MORVA_TRY_ASSIGN(AssertionOptionsJson options,
                   read_options<AssertionOptionsJson>(public_key, "host.passkey.get options are invalid: "));
  PasskeyGetRequest request;
  MORVA_TRY_ASSIGN(request.rp_id, relying_party(options.rp_id, issuer));
  request.origin = std::string(base::trim_ascii(issuer));
  MORVA_TRY_ASSIGN(request.challenge, check_passkey_challenge(options.challenge));
  // May come out empty, which is not refused: in WebAuthn, a request that names no credential
  // leaves the choice to the discoverable ones.
  MORVA_TRY_ASSIGN(request.allow_credentials, decode_credential_ids("allowCredentials", options.allow_credentials));
  request.user_verification = parse_user_verification(options.user_verification);
  request.timeout_ms = passkey_timeout_ms(options.timeout);
  return request;
}

}  // namespace morva::host
