/*
 * Decides whether a page gets a passkey host and answers the calls made on it. A begin reads the
 * page's publicKey options against the host's issuer, passes the request to the platform and
 * answers pending; later polls answer null or the finished credential as WebAuthn JSON. The
 * address of the PasskeyHost identifies the page to the platform, so begin and poll must use the
 * same object, not a copy.
 */
#include "host-functions/passkey/module.h"

#include <nlohmann/json.hpp>

#include "morva-base/base64url.h"
#include "morva-base/env.h"
#include "morva-base/url.h"

namespace morva::host {

namespace {

using base::json::Json;

HostResult invalid(std::string message) { return std::unexpected(HostError::invalid_argument(std::move(message))); }

std::string encoded(const PasskeyBytes& bytes) { return base::encode_base64url(bytes); }

// The members every credential answer starts with, in order.
Json credential_head(const PasskeyBytes& credential_id) {
  Json out = Json::object();
  out["id"] = encoded(credential_id);
  // The same text as id: JSON has no binary form for the raw bytes.
  out["rawId"] = encoded(credential_id);
  out["type"] = "public-key";
  out["authenticatorAttachment"] = "platform";
  out["clientExtensionResults"] = Json::object();
  return out;
}

// The variant's alternative tells a registration from a sign-in, so no record of which method
// began the ceremony is needed.
Json credential_json(const PasskeyOutcome& outcome) {
  if (const auto* created = std::get_if<CreatedCredential>(&outcome)) {
    Json out = credential_head(created->credential_id);
    Json response = Json::object();
    response["clientDataJSON"] = encoded(created->client_data_json);
    response["attestationObject"] = encoded(created->attestation_object);
    response["transports"] = created->transports;
    out["response"] = std::move(response);
    return out;
  }
  const auto& assertion = std::get<PasskeyAssertion>(outcome);
  Json out = credential_head(assertion.credential_id);
  Json response = Json::object();
  response["clientDataJSON"] = encoded(assertion.client_data_json);
  response["authenticatorData"] = encoded(assertion.authenticator_data);
  response["signature"] = encoded(assertion.signature);
  // Written as an explicit null when absent, so the member is there in every assertion.
  response["userHandle"] = assertion.user_handle ? Json(encoded(*assertion.user_handle)) : Json(nullptr);
  out["response"] = std::move(response);
  return out;
}

// Makes a url that spells out its scheme's default port equal to one that leaves it out, as with
// https and :443.
std::optional<std::uint16_t> effective_port(const base::Url& url) {
  if (url.port_number()) return url.port_number();
  return base::default_port(url.scheme());
}

// A url that does not parse matches nothing, not even another such url. Paths and queries play no
// part.
bool same_origin(std::string_view page_url, std::string_view issuer) {
  base::Result<base::Url> page = base::Url::parse(page_url);
  base::Result<base::Url> home = base::Url::parse(base::trim_ascii(issuer));
  return page && home && page->scheme() == home->scheme() && page->hostname() == home->hostname() &&
         effective_port(*page) == effective_port(*home);
}

// Points into `args`, so it is good only while they live. Null when the member is missing or is no
// object.
const Json* public_key_options(const Json& args) {
  if (!args.is_object()) return nullptr;
  const auto found = args.find("publicKey");
  if (found == args.end() || !found->is_object()) return nullptr;
  return &*found;
}

HostResult pending() { return Json{{"pending", true}}; }

}  // namespace

// Worked out afresh on each call. The issuer is checked first, and the authenticator is asked only
// when that passes.
bool PasskeyHost::is_available() const { return check_passkey_origin(issuer).has_value() && platform->is_available(); }

std::expected<std::shared_ptr<PasskeyHost>, std::string> passkey_availability(
    std::string_view page_url, const std::optional<std::string>& issuer, bool issuer_check_waived,
    std::shared_ptr<PasskeyPlatform> platform) {
  if (!issuer) return std::unexpected("host.passkey requires a configured identity issuer");
  // The waiver lifts only this comparison. The issuer must still pass check_passkey_origin through
  // is_available below, so a plain http issuer outside localhost gives no host.
  if (!issuer_check_waived && !same_origin(page_url, *issuer)) {
    return std::unexpected("host.passkey refuses a page that is not the identity issuer's own origin");
  }
  auto host = std::make_shared<PasskeyHost>(PasskeyHost{*issuer, std::move(platform)});
  if (!host->is_available()) return std::unexpected("host.passkey has no platform authenticator on this platform");
  return host;
}

HostResult run_passkey_method(PasskeyHost& host, PasskeyMethod method, const Json& args) {
  switch (method) {
    case PasskeyMethod::IsAvailable:
      return host.is_available();
    case PasskeyMethod::BeginCreate: {
      const Json* options = public_key_options(args);
      if (!options) return invalid("host.passkey requires a publicKey options object");
      // The issuer, not the page's url, sets the origin and bounds the rp id, also when the issuer
      // check was waived.
      MORVA_TRY_ASSIGN(PasskeyCreateRequest request, read_create_options(*options, host.issuer));
      MORVA_TRY(host.platform->begin_create(&host, std::move(request)));
      return pending();
    }
    case PasskeyMethod::BeginGet: {
      const Json* options = public_key_options(args);
      if (!options) return invalid("host.passkey requires a publicKey options object");
      MORVA_TRY_ASSIGN(PasskeyGetRequest request, read_get_options(*options, host.issuer));
      MORVA_TRY(host.platform->begin_get(&host, std::move(request)));
      return pending();
    }
    case PasskeyMethod::Poll: {
      MORVA_TRY_ASSIGN(std::optional<PasskeyOutcome> outcome, host.platform->poll(&host));
      // Null covers a ceremony still running, none begun, an outcome already collected, and one
      // that belongs to another page.
      if (!outcome) return Json(nullptr);
      return credential_json(*outcome);
    }
  }
  return invalid("unknown host.passkey method");
}

}  // namespace morva::host
