/*
 * Decides whether a calling app may get an authorization code for the signed-in user, and asks KYX
 * for it. `broker_authorize` fetches the registration rows, merges those of the client, checks
 * them against the calling peer, settles on one tenant and posts the request. KYX calls go through
 * `kyx_json_request`, whose `ServiceFailure` becomes a `CodeResponse` through `answer`. The caller
 * check must stay ahead of the tenant choice, because the workspace answer lists the user's
 * tenants. Nothing is kept here between calls; the session belongs to the `AuthHost`.
 */
#include "host-functions/broker/authorize.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>

#include "host-functions/auth/issuer_requests.h"
#include "morva-base/env.h"
#include "morva-base/text.h"

namespace morva::host {

namespace {

using base::json::Json;

std::string trimmed(std::string_view text) { return std::string(base::trim_ascii(text)); }

// A registered value counts when it is not blank.
std::optional<std::string> registered(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

// Reduces a digest to its letters and digits in lower case, so that notation does not matter:
// `AB:CD:01` and `abcd01` both give `abcd01`. Text with neither gives an empty key.
std::string digest_key(std::string_view digest) {
  std::string key;
  for (const char c : digest) {
    if (base::is_ascii_alphanumeric(c)) key.push_back(base::ascii_lower(c));
  }
  return key;
}

// The messages the issuer request gives when there is no session to use.
bool is_login_required(const HostError& error) {
  const auto* failed = std::get_if<HostError::OperationFailed>(&error.value());
  if (!failed) return false;
  // The whole message is compared, so rewording one of these texts where it is raised would make
  // `kyx_json_request` report an unavailable service instead of a missing session.
  static constexpr std::array<std::string_view, 3> kTexts = {
      "no KYX session — login required", "the KYX session expired and could not be renewed — login again",
      "session vanished during refresh — login required"};
  return std::find(kTexts.begin(), kTexts.end(), failed->message) != kTexts.end();
}

// One malformed row fails the whole list as a refusal; a row skipped instead could hide a conflict
// from `merge_registration`.
std::expected<std::vector<BrokerApp>, ServiceFailure> fetch_broker_apps(AuthHost& host) {
  std::expected<Json, ServiceFailure> body = kyx_json_request(host, "GET", "/api/broker/apps", std::nullopt);
  if (!body) return std::unexpected(std::move(body.error()));
  const auto refused = [](std::string text) {
    return std::unexpected(ServiceFailure{ServiceFailure::Kind::Refused, std::move(text)});
  };
  if (!body->is_array()) return refused("invalid type: expected a sequence of BrokerApp");
  std::vector<BrokerApp> rows;
  for (const Json& row : *body) {
    if (!row.is_object()) return refused("invalid type: expected BrokerApp object");
    BrokerApp app;
    const std::array<std::pair<const char*, std::optional<std::string>*>, 6> fields = {{
        {"clientId", &app.client_id},
        {"tenantKey", &app.tenant_key},
        {"desktopSigningIdentity", &app.desktop_signing_identity},
        {"androidPackage", &app.android_package},
        {"androidCertDigest", &app.android_cert_digest},
        {"iosBundleId", &app.ios_bundle_id},
    }};
    for (const auto& [name, slot] : fields) {
      auto found = row.find(name);
      // A missing or null field leaves its slot unset, which the later checks read as not
      // registered; a value of another type is refused.
      if (found == row.end() || found->is_null()) continue;
      if (!found->is_string()) return refused(std::string("invalid type for `") + name + "`: expected a string");
      *slot = found->get<std::string>();
    }
    rows.push_back(std::move(app));
  }
  return rows;
}

}  // namespace

// `LoginRequired` drops the text, as the no-session answer takes none. A refusal leaves the switch
// and becomes a denial that carries it.
CodeResponse ServiceFailure::answer() const {
  switch (kind) {
    case Kind::LoginRequired:
      return CodeResponse::no_session();
    case Kind::Unavailable:
      return CodeResponse::unavailable(text);
    case Kind::Refused:
      break;
  }
  return CodeResponse::denied(text);
}

std::string describe_peer(const BrokerPeer& peer) {
  if (const auto* signed_app = std::get_if<SignedDesktopApp>(&peer)) return signed_app->identity;
  if (const auto* unsigned_app = std::get_if<UnsignedDesktopApp>(&peer)) {
    return unsigned_app->pid ? "unsigned pid " + std::to_string(*unsigned_app->pid) : "unsigned peer";
  }
  if (const auto* android = std::get_if<AndroidApp>(&peer)) return android->package;
  if (const auto* ios = std::get_if<IosApp>(&peer)) return ios->bundle_id;
  return "unidentified";
}

// Sorts failures of the request and HTTP statuses into three kinds. 200 to 299 gives the body, 401
// asks for a login, other values from 1 to 499 refuse (302 as well as 403), and the rest, such as
// 503, count as unavailable.
std::expected<Json, ServiceFailure> kyx_json_request(AuthHost& host, std::string_view method, std::string_view path,
                                                     const std::optional<Json>& body) {
  std::expected<Json, HostError> answer = authenticated_request(host, method, path, body);
  if (!answer) {
    if (is_login_required(answer.error())) {
      return std::unexpected(ServiceFailure{ServiceFailure::Kind::LoginRequired, answer.error().to_string()});
    }
    return std::unexpected(ServiceFailure{ServiceFailure::Kind::Unavailable, "KYX unavailable: " + answer.error().to_string()});
  }
  const Json& status_value = (*answer)["status"];
  // The status must be stored as an unsigned number. A missing one, a text or a signed integer
  // counts as 0, which fits none of the ranges below and ends as unavailable.
  const std::uint64_t status = status_value.is_number_unsigned() ? status_value.get<std::uint64_t>() : 0;
  if (status >= 200 && status <= 299) return (*answer)["body"];
  const std::string request = std::to_string(status) + " for " + std::string(method) + " " + std::string(path);
  if (status == 401) return std::unexpected(ServiceFailure{ServiceFailure::Kind::LoginRequired, "KYX answered " + request});
  if (status >= 1 && status <= 499) {
    return std::unexpected(ServiceFailure{ServiceFailure::Kind::Refused, "KYX answered " + request});
  }
  return std::unexpected(ServiceFailure{ServiceFailure::Kind::Unavailable, "KYX unavailable: answered " + request});
}

// No value means the caller is accepted; a text is the reason for refusing it.
// `unsigned_permitted` forgives an unsigned desktop app or a registration that lacks the field,
// but a registered value that differs is refused in either mode.
std::optional<std::string> match_caller_registration(const BrokerPeer& caller, const BrokerRegistration& registration,
                                                     bool unsigned_permitted) {
  const bool strict = !unsigned_permitted;
  if (const auto* app = std::get_if<SignedDesktopApp>(&caller)) {
    const std::optional<std::string> known = registered(registration.desktop_signing_identity);
    if (!known) {
      if (!strict) return std::nullopt;
      return "caller is signed as '" + app->identity +
             "' but the app's registration names no desktop signing identity to match it against";
    }
    if (*known == app->identity) return std::nullopt;
    return "caller is signed as '" + app->identity + "' but the app is registered to '" + *known + "'";
  }
  if (const auto* app = std::get_if<UnsignedDesktopApp>(&caller)) {
    if (!strict) return std::nullopt;
    const std::string who = app->pid ? "pid " + std::to_string(*app->pid) : "peer";
    return "caller (" + who +
           ") carries no code signature; set MORVA_BROKER_ALLOW_UNSIGNED_CALLERS=1 on a development machine to "
           "permit this";
  }
  if (const auto* app = std::get_if<AndroidApp>(&caller)) {
    const std::optional<std::string> package = registered(registration.android_package);
    if (!package) {
      // Without a registered package the permissive mode does not stop here: the certificate below
      // is still compared if one is registered.
      if (strict) {
        return "caller is the Android app '" + app->package +
               "' but the app's registration names no Android package to match it against";
      }
    } else if (*package != app->package) {
      return "caller is the Android app '" + app->package + "' but the app is registered to '" + *package + "'";
    }
    const std::optional<std::string> digest = registered(registration.android_cert_digest);
    if (!digest) {
      if (!strict) return std::nullopt;
      return "Android app '" + app->package +
             "' matches its registration, but no signing certificate is registered to bind that name to a build";
    }
    if (!app->cert_digest) {
      return "Android app '" + app->package + "' presented no signing certificate to match against its registration";
    }
    const std::string key = digest_key(*app->cert_digest);
    // Two digests without a letter or digit would both reduce to an empty key and compare equal,
    // hence the test for an empty one.
    if (!key.empty() && key == digest_key(*digest)) return std::nullopt;
    return "Android app '" + app->package + "' is signed by a different certificate than the one it is registered with";
  }
  if (const auto* app = std::get_if<IosApp>(&caller)) {
    const std::optional<std::string> known = registered(registration.ios_bundle_id);
    if (!known) {
      if (!strict) return std::nullopt;
      return "caller is the iOS app '" + app->bundle_id +
             "' but the app's registration names no iOS bundle id to match it against";
    }
    if (*known == app->bundle_id) return std::nullopt;
    return "caller is the iOS app '" + app->bundle_id + "' but the app is registered to '" + *known + "'";
  }
  // An `UnidentifiedPeer` ends here and is refused whatever `unsigned_permitted` says.
  return "the peer could not be identified on this platform";
}

// A client can have rows for several tenants, so values are gathered over all of its rows. `X` and
// `X` with spaces around it count as one, `X` and `Y` are a conflict that denies, and blank values
// are ignored. Fields are merged singly, so a package and a digest may come from different rows.
std::expected<BrokerRegistration, CodeResponse> merge_registration(const std::vector<BrokerApp>& rows,
                                                                   std::string_view client_id,
                                                                   const BrokerPeer& caller) {
  BrokerRegistration merged;
  const auto gather = [&](std::optional<std::string> BrokerApp::*field, std::optional<std::string>& out,
                          std::string_view plural) -> std::expected<void, CodeResponse> {
    std::set<std::string> values;
    for (const BrokerApp& row : rows) {
      // A row without a client id compares unequal to every client and is skipped.
      if (row.client_id != client_id) continue;
      if (std::optional<std::string> value = registered(row.*field)) values.insert(std::move(*value));
    }
    if (values.size() > 1) {
      return std::unexpected(CodeResponse::denied("app '" + std::string(client_id) + "' is registered with conflicting " +
                                                  std::string(plural)));
    }
    if (!values.empty()) out = *values.begin();
    return {};
  };
  MORVA_TRY(gather(&BrokerApp::desktop_signing_identity, merged.desktop_signing_identity, "desktop signing identities"));
  // The mobile fields are merged just for a caller of that platform, so conflicting Android
  // packages do not turn away an iOS app.
  if (std::holds_alternative<IosApp>(caller)) {
    MORVA_TRY(gather(&BrokerApp::ios_bundle_id, merged.ios_bundle_id, "iOS bundle ids"));
  } else if (std::holds_alternative<AndroidApp>(caller)) {
    MORVA_TRY(gather(&BrokerApp::android_package, merged.android_package, "Android packages"));
    MORVA_TRY(gather(&BrokerApp::android_cert_digest, merged.android_cert_digest, "Android signing certificates"));
  }
  return merged;
}

CodeResponse broker_authorize(AuthHost& host, const CodeRequest& request, const BrokerPeer& caller,
                              bool unsigned_permitted) {
  // These two kinds can be judged without a registration, so a refused one costs no request to
  // KYX. A permitted unsigned app goes on and passes the same check again below.
  if (std::holds_alternative<UnidentifiedPeer>(caller) || std::holds_alternative<UnsignedDesktopApp>(caller)) {
    if (std::optional<std::string> refusal = match_caller_registration(caller, {}, unsigned_permitted)) {
      return CodeResponse::denied(std::move(*refusal));
    }
  }
  std::expected<std::vector<BrokerApp>, ServiceFailure> rows = fetch_broker_apps(host);
  if (!rows) return rows.error().answer();
  std::expected<BrokerRegistration, CodeResponse> registration = merge_registration(*rows, request.client_id, caller);
  if (!registration) return std::move(registration.error());
  if (std::optional<std::string> refusal = match_caller_registration(caller, *registration, unsigned_permitted)) {
    return CodeResponse::denied(std::move(*refusal));
  }
  std::string tenant = request.tenant_key ? trimmed(*request.tenant_key) : std::string();
  if (tenant.empty()) {
    rows = fetch_broker_apps(host);
    if (!rows) return rows.error().answer();
    std::set<std::string> tenants;
    for (const BrokerApp& row : *rows) {
      if (row.client_id == request.client_id && registered(row.tenant_key)) tenants.insert(*row.tenant_key);
    }
    if (tenants.empty()) {
      return CodeResponse::denied("app '" + request.client_id + "' is not registered in any workspace this user belongs to");
    }
    // With two or more tenants the choice goes back to the caller; the set makes the list sorted
    // and free of duplicates.
    if (tenants.size() > 1) {
      CodeResponse workspace{CodeResponse::Kind::WorkspaceRequired, {}, {}, 0, {}, {}, {}};
      workspace.tenant_keys.assign(tenants.begin(), tenants.end());
      return workspace;
    }
    tenant = *tenants.begin();
  }
  // Claims that cannot be read end the request before KYX is asked for a code. Their content is
  // not used here, and having none is no failure.
  if (std::expected<std::optional<Json>, HostError> claims = host.custodied_claims(); !claims) {
    return CodeResponse::denied(claims.error().to_string());
  }
  Json body = Json::object();
  body["clientId"] = request.client_id;
  body["tenantKey"] = tenant;
  body["codeChallenge"] = request.code_challenge;
  const std::optional<std::string> device = host.installation_id();
  // The key is sent in either case, as null when the host has no installation id.
  body["deviceId"] = device ? Json(*device) : Json(nullptr);
  // Consent is never given from here: a `CONSENT_REQUIRED` answer goes back to the caller with the
  // app's name, and no code is issued.
  body["approveConsent"] = false;
  std::expected<Json, ServiceFailure> answer = kyx_json_request(host, "POST", kBrokerAuthorizePath, body);
  if (!answer) return answer.error().answer();
  base::Result<BrokerAuthorizeResponse> read = read_broker_authorize_response(*answer);
  if (!read) return CodeResponse::denied(read.error().one_line());
  if (read->status == "ISSUED") {
    // Both values are dereferenced below, so an answer lacking either has to be turned away first.
    // A lifetime that is left out counts as 60 seconds.
    if (!read->code || !read->redirect_uri) return CodeResponse::denied("KYX reported ISSUED without a code and redirect uri");
    return CodeResponse{CodeResponse::Kind::Issued, *read->code, *read->redirect_uri, read->expires_in_seconds.value_or(60),
                        {}, {}, {}};
  }
  if (read->status == "CONSENT_REQUIRED") {
    return CodeResponse{CodeResponse::Kind::ConsentRequired, {}, {}, 0, read->app_name.value_or(""), {}, {}};
  }
  // A status not handled above denies, so a new one on the KYX side yields no code until it gets a
  // branch here.
  return CodeResponse::denied("KYX answered an unknown broker status '" + read->status + "'");
}

}  // namespace morva::host
