/*
 * Runs one step of a native sign-in at the identity service and turns the authorization code it
 * yields into a session. `run_native_sign_in_step` checks the step name and the client id, then
 * picks the function for the step. Password sign-in may finish at once or leave a pending record
 * in the `AuthHost`, holding an id and a PKCE verifier; a passkey sign-in always goes through such
 * a record. `verifyOtp` and `finishPasskeyLogin` take that record, so they work only after the
 * step that stored it.
 */
#include "host-functions/auth/native_sign_in.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>

#include "host-functions/auth/oidc/native_login.h"

namespace morva::host {

namespace {

using base::json::Json;
template <class T>
using Outcome = std::expected<T, HostError>;

std::unexpected<HostError> step_failed(std::string_view operation, std::string message) {
  return std::unexpected(HostError::operation_failed(operation, std::move(message)));
}

// A missing member, one of another type and an empty string all count as missing, so callers can
// rely on a non-empty text.
Outcome<std::string> required_text_field(std::string_view operation, const Json& answer, const char* name) {
  if (answer.is_object() && answer.contains(name) && answer[name].is_string()) {
    std::string text = answer[name].get<std::string>();
    if (!text.empty()) return text;
  }
  return step_failed(operation, std::string("KYX response is missing ") + name);
}

Outcome<Json> password_login(AuthHost& host, std::string_view operation, const Json& args) {
  // Each attempt draws a new pair. Only the challenge goes out with the password; the verifier is
  // kept back until the code is redeemed, and the two must come from the same pair.
  const PkcePair pkce = pkce_pair();
  Json body = Json::object();
  body["username"] = args["username"];
  body["password"] = args["password"];
  body["clientId"] = host.config.client_id;
  body["redirectUri"] = host.config.redirect_uri;
  body["codeChallenge"] = pkce.challenge;
  MORVA_TRY_ASSIGN(const Json answer,
                   post_native_login_request(host.config.issuer, operation, "/api/auth/native-login/password", body));
  // An answer without a textual status becomes "", which matches neither case below and ends in
  // the invalid response error.
  const std::string status = answer.is_object() && answer.contains("status") && answer["status"].is_string()
                                 ? answer["status"].get<std::string>()
                                 : std::string();
  if (status == "ISSUED") {
    MORVA_TRY_ASSIGN(const std::string code, required_text_field(operation, answer, "code"));
    return host.redeem_authorization_code(code, pkce.verifier, host.config.redirect_uri);
  }
  if (status == "OTP_REQUIRED") {
    MORVA_TRY_ASSIGN(std::string challenge, required_text_field(operation, answer, "challengeId"));
    // The verifier has to outlive this call: the code will come from the OTP step and can be
    // redeemed only with the verifier behind the challenge sent above.
    host.store_pending_native(PendingNativeSignIn{std::move(challenge), pkce.verifier});
    Json result = Json::object();
    result["status"] = "OTP_REQUIRED";
    // The answer is known to be an object here, since its status was read from it. A missing
    // address is passed on as null.
    result["maskedEmail"] = answer.contains("maskedEmail") ? answer["maskedEmail"] : Json(nullptr);
    return result;
  }
  return step_failed(operation, "KYX returned an invalid native sign-in response");
}

Outcome<Json> verify_otp(AuthHost& host, std::string_view operation, const Json& args) {
  // Taking the record removes it from the host. It is put back only when the request fails; once
  // the service has answered, it is used up, even if the answer carries no code.
  std::optional<PendingNativeSignIn> pending = host.take_pending_native();
  if (!pending) return step_failed(operation, "no OTP sign-in is pending");
  Json body = Json::object();
  body["challengeId"] = pending->id;
  body["code"] = args["code"];
  // The result is kept whole instead of returning early through the macro, because a failure must
  // first restore the pending record.
  Outcome<Json> answer = post_native_login_request(host.config.issuer, operation, "/api/auth/native-login/otp", body);
  if (!answer) {
    // The user may try another code against the same challenge.
    host.store_pending_native(std::move(*pending));
    return answer;
  }
  MORVA_TRY_ASSIGN(const std::string code, required_text_field(operation, *answer, "code"));
  return host.redeem_authorization_code(code, pending->code_verifier, host.config.redirect_uri);
}

Outcome<Json> resend_otp(AuthHost& host, std::string_view operation) {
  // Only the id is read and the record stays in place, so a following `verifyOtp` still finds its
  // challenge and verifier.
  std::optional<std::string> challenge = host.pending_native_id();
  if (!challenge) return step_failed(operation, "no OTP sign-in is pending");
  Json body = Json::object();
  body["challengeId"] = *challenge;
  return post_native_login_request(host.config.issuer, operation, "/api/auth/native-login/otp/resend", body);
}

Outcome<Json> begin_passkey_login(AuthHost& host, std::string_view operation) {
  const PkcePair pkce = pkce_pair();
  Json body = Json::object();
  body["clientId"] = host.config.client_id;
  body["redirectUri"] = host.config.redirect_uri;
  body["codeChallenge"] = pkce.challenge;
  MORVA_TRY_ASSIGN(const Json answer, post_native_login_request(host.config.issuer, operation,
                                                                "/api/auth/native-login/passkey/options", body));
  MORVA_TRY_ASSIGN(std::string ceremony, required_text_field(operation, answer, "ceremonyId"));
  // `required_text_field` has already established that the answer is an object, so looking up a
  // member is valid here.
  if (!answer.contains("publicKey")) return step_failed(operation, "KYX response is missing publicKey");
  // Stored only after both fields are present, so an incomplete answer leaves no half-started
  // ceremony. The ceremony id stays with the host; the script gets just `publicKey`.
  host.store_pending_native(PendingNativeSignIn{std::move(ceremony), pkce.verifier});
  return Json{{"publicKey", answer["publicKey"]}};
}

Outcome<Json> finish_passkey_login(AuthHost& host, std::string_view operation, const Json& args) {
  // Unlike in `verify_otp`, the record is not put back after a failure: another attempt has to
  // start with `beginPasskeyLogin`, which brings a new ceremony and a new verifier.
  std::optional<PendingNativeSignIn> pending = host.take_pending_native();
  if (!pending) return step_failed(operation, "no passkey sign-in is pending");
  Json body = Json::object();
  body["ceremonyId"] = pending->id;
  body["credential"] = args["credential"];
  MORVA_TRY_ASSIGN(const Json answer, post_native_login_request(host.config.issuer, operation,
                                                                "/api/auth/native-login/passkey/verify", body));
  MORVA_TRY_ASSIGN(const std::string code, required_text_field(operation, answer, "code"));
  return host.redeem_authorization_code(code, pending->code_verifier, host.config.redirect_uri);
}

}  // namespace

Outcome<Json> run_native_sign_in_step(std::shared_ptr<AuthHost> host, std::string_view step, const Json& args) {
  // Operation names outlive the errors that carry them.
  static constexpr std::array<std::string_view, 6> kOperations = {
      "host.auth.passwordLogin",      "host.auth.verifyOtp",          "host.auth.resendOtp",
      "host.auth.beginPasskeyLogin", "host.auth.finishPasskeyLogin", "host.auth.signup"};
  const auto* found = std::find_if(kOperations.begin(), kOperations.end(),
                                   [&](std::string_view name) { return name.substr(10) == step; });
  if (found == kOperations.end()) {
    return std::unexpected(HostError::invalid_argument("unknown native sign-in step: " + std::string(step)));
  }
  const std::string_view operation = *found;
  if (host->config.client_id != kIdentityAppClientId) {
    return step_failed(operation, "bundled authentication is available only to Vantrel ID");
  }
  if (step == "passwordLogin") return password_login(*host, operation, args);
  if (step == "verifyOtp") return verify_otp(*host, operation, args);
  if (step == "resendOtp") return resend_otp(*host, operation);
  if (step == "beginPasskeyLogin") return begin_passkey_login(*host, operation);
  if (step == "finishPasskeyLogin") return finish_passkey_login(*host, operation, args);
  // The table lookup leaves "signup" as the one step not handled above. Its answer goes back as
  // received: no code is redeemed and no pending record is touched.
  return post_native_login_request(host->config.issuer, operation, "/api/auth/signup", args["body"]);
}

}  // namespace morva::host
