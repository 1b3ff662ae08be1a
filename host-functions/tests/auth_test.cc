// host.auth against a loopback issuer: discovery, the authorization request and its redirect, the code exchange
// with the id token's checks, refresh with rotation, sign-out, and the dispatch rules in front of them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <limits>
#include <set>
#include <thread>

#include "host-functions/auth/auth_host.h"
#include "host-functions/auth/auth_module.h"
#include "host-functions/auth/issuer_requests.h"
#include "host-functions/auth/oidc/id_token.h"
#include "host-functions/auth/oidc/native_login.h"
#include "host-functions/auth/oidc/provider.h"
#include "host-functions/auth/oidc/token_endpoint.h"
#include "host-functions/auth/sign_in_slots.h"
#include "host-functions/dispatch.h"
#include "host-functions/tests/auth_fixture.h"
#include "host-functions/tests/fake_issuer.h"
#include "host-functions/tests/host_test_support.h"
#include "morva-base/base64url.h"
#include "morva-base/json/text.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/page/navigation/sign_in_completion.h"
#include "morva-scene/push/device_registration.h"
#include "platform/credential_store.h"

namespace morva::host {
namespace {

using base::json::Json;
using testing::AuthTest;
using testing::call;
using testing::Custody;
using testing::FakeIssuer;
using testing::kRedirect;


TEST(AuthDispatchTest, CapabilityAvailabilityAndArgumentsComeFirstInThatOrder) {
  auto denied = testing::context_with({});
  // The method does not exist, yet the missing capability is what gets reported, so a page without
  // the grant learns nothing about method names.
  EXPECT_EQ(call(*denied, "noSuchMethod")["error"], "capability 'host.auth' is not granted");
  auto unavailable = testing::context_with({"host.auth"});
  unavailable->auth.unavailable =
      "host.auth requires an `auth` section ({ clientId, redirectUri, scopes }) in zuno-package.json";
  // The argument text is broken JSON, but the reason for being unavailable wins: arguments are
  // read only once the module can be used.
  EXPECT_EQ(call(*unavailable, "claims", "{")["error"],
            "host.auth failed: host.auth requires an `auth` section ({ clientId, redirectUri, scopes }) in "
            "zuno-package.json");
}

TEST(AuthDispatchTest, CustodyScopeRule) {
  const AuthConfig config{"https://id.example", "app", "app://cb", {"openid"}};
  // The Custody is a temporary and takes its folder with it. The store shares ownership of the
  // entries, and this test only creates hosts, so it never needs the folder.
  const std::shared_ptr<TokenStore> store = Custody().store();
  // Spaces around a scope are accepted and kept as given, although the same spaces alone count as
  // empty in the last refused case.
  EXPECT_EQ(AuthHost::create(" scope.1 ", config, store).value()->custody_scope, " scope.1 ");
  // 193 bytes is one over the limit, and the slash is outside the allowed characters.
  const std::pair<std::string, std::string> refused[] = {
      {std::string(193, 'a'), "host auth scope must be at most 192 bytes"},
      {"a/b", "host auth scope may contain only letters, numbers, '.', '_', '-', and ':'"},
      {"  ", "host auth scope must not be empty"},
  };
  for (const auto& [scope, message] : refused) {
    auto made = AuthHost::create(scope, config, store);
    ASSERT_FALSE(made) << scope;
    EXPECT_EQ(made.error().to_string(), message);
  }
  AuthConfig bad_redirect = config;
  bad_redirect.redirect_uri = "not a url";
  EXPECT_TRUE(AuthHost::create("s", bad_redirect, store).error().to_string().starts_with("redirect_uri is not a valid URL: "));
}

TEST(AuthTokenTextTest, JwtPayloadsAudiencesAndTokenTypes) {
  // Only the middle segment is real. Decoding reads the claims and does not look at the header or
  // the signature, so the letters around it do no harm.
  const auto payload = [](std::string_view json) { return "h." + base::encode_base64url(json) + ".s"; };
  // Two segments and four are refused alike. The empty payload of a..c decodes to nothing and so
  // fails one step later, as JSON. Padding and the plus sign of ordinary base64 fail in the
  // decoding step itself.
  const std::pair<std::string, std::string> refused[] = {
      {"a.b", "token is not a three-segment JWT"},
      {"a.b.c.d", "token is not a three-segment JWT"},
      {"a..c", "JWT payload is not JSON: "},
      {"h." + base::encode_base64url(std::string_view("{}")) + "=.s", "JWT payload is not base64url: "},
      {"h.e30+.s", "JWT payload is not base64url: "},
  };
  for (const auto& [token, message] : refused) {
    auto claims = decode_id_token_claims(token);
    ASSERT_FALSE(claims) << token;
    EXPECT_TRUE(claims.error().to_string().starts_with("host.auth.claims failed: " + message)) << claims.error().to_string();
  }
  // Any JSON value passes this step, so a caller cannot assume that the claims are an object.
  EXPECT_EQ(decode_id_token_claims(payload("[1]")).value(), Json::array({1}));
  // The number in the list is skipped and the strings around it stay; a lone string, as in the
  // next check, reads as a list of one.
  EXPECT_EQ(token_audiences(decode_id_token_claims(payload(R"({"aud":["a",2,"b"]})")).value()),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(token_audiences(Json{{"aud", "one"}}), std::vector<std::string>{"one"});
  for (const char* type : {"Bearer", "BEARER", "bearer"}) EXPECT_TRUE(check_bearer_token_type(type, "host.auth.exchange"));
  EXPECT_EQ(check_bearer_token_type("mac", "host.auth.exchange").error().to_string(),
            "host.auth.exchange failed: unsupported token_type 'mac': only Bearer tokens are supported");
  // Adding 100 to the largest 64-bit value stops at that value. Wrapping round would give 99, and
  // the token would look long expired.
  EXPECT_EQ(expires_at_unix_after(std::uint64_t{18446744073709551615ull}, 100), 18446744073709551615ull);
  EXPECT_EQ(expires_at_unix_after(std::nullopt, 100), std::nullopt);
}

TEST_F(AuthTest, TokenEndpointAnswersAreReadAsTheyCome) {
  const std::string endpoint = issuer.origin() + "/token";
  // The message uses the best the body offers: error code and description joined by a colon, the
  // code alone, or the HTTP status line when the body is not JSON.
  const struct {
    int status;
    std::string body;
    std::optional<std::string> error;
    std::string message;
  } rejected[] = {
      {400, R"({"error":"invalid_grant","error_description":"bad code"})", "invalid_grant", "invalid_grant: bad code"},
      {400, R"({"error":"invalid_grant"})", "invalid_grant", "invalid_grant"},
      {502, "<html>bad gateway</html>", std::nullopt, "HTTP 502 Bad Gateway"},
  };
  for (const auto& c : rejected) {
    issuer.control({{"token_raw", {{"status", c.status}, {"body", c.body}}}});
    auto answer = post_token_request("host.auth.refresh", endpoint, {{"grant_type", "refresh_token"}});
    ASSERT_FALSE(answer) << c.body;
    // The error is one of two types: TokenRejected when the endpoint answered and refused,
    // HostError when its answer could not be used, as in the malformed case below.
    const auto* rejection = std::get_if<TokenRejected>(&answer.error());
    ASSERT_NE(rejection, nullptr) << c.body;
    EXPECT_EQ(rejection->status, c.status);
    EXPECT_EQ(rejection->error, c.error);
    EXPECT_EQ(rejection->message, c.message);
  }
  issuer.control({{"token_raw", {{"status", 200}, {"body", R"({"access_token":"a"})"}}}});
  auto malformed = post_token_request("host.auth.refresh", endpoint, {});
  ASSERT_FALSE(malformed);
  EXPECT_EQ(std::get<HostError>(malformed.error()).to_string(),
            "host.auth.refresh failed: token response is malformed: missing field `token_type`");
  // A negative lifetime fails the whole answer, while a null one, in the next request, reads as no
  // lifetime given.
  issuer.control({{"token_raw", {{"status", 200}, {"body", R"({"access_token":"a","token_type":"x","expires_in":-1})"}}}});
  EXPECT_FALSE(post_token_request("host.auth.refresh", endpoint, {}));
  // The unknown token type passes here. Refusing types other than Bearer is left to
  // check_bearer_token_type.
  issuer.control({{"token_raw", {{"status", 200}, {"body", R"({"access_token":"a","token_type":"x","expires_in":null})"}}}});
  auto accepted = post_token_request("host.auth.refresh", endpoint, {{"note", "a b&c=d"}});
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->expires_in, std::nullopt);
  // The value holds a space, an ampersand and an equals sign; had they not been escaped, it would
  // come back cut short or split into a second field.
  EXPECT_EQ(issuer.requests_to("/token").back()["form"]["note"], "a b&c=d");
}

TEST_F(AuthTest, NativeSignInPostsResolveAgainstTheIssuer) {
  issuer.control({{"prefix", "/realm"}});
  // A path with a leading slash resolves against the origin, so the issuer's /realm/ is dropped
  // and the request lands on /api/echo.
  EXPECT_EQ(post_native_login_request(issuer.origin() + "/realm/", "host.auth.passwordLogin", "/api/echo",
                                      Json{{"u", 1}})
                .value(),
            (Json{{"u", 1}}));
  // Without the leading slash the path resolves inside the issuer's folder: /api/ and signup give
  // /api/signup.
  EXPECT_EQ(post_native_login_request(issuer.origin() + "/api/", "host.auth.signup", "signup", Json::object())
                .error()
                .to_string(),
            "host.auth.signup failed: refused /api/signup");
  EXPECT_TRUE(post_native_login_request("not a url", "host.auth.signup", "/api/echo", Json::object()).error().to_string().starts_with("host.auth.signup failed: "));
  const Json sent = issuer.log();
  // Two of the three posts arrived. The one whose issuer is no URL failed before anything was
  // sent.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["path"], "/api/echo");
}

TEST_F(AuthTest, DiscoveryKeepsTheIssuerPathAndChecksWhatItReads) {
  issuer.control({{"prefix", "/realm"}, {"discovery_redirect", true}});
  // The trailing slashes are removed before the well-known path is added, while /realm stays in
  // front of it. The redirect to the moved document is followed.
  auto metadata = discover_provider(issuer.origin() + "/realm///");
  ASSERT_TRUE(metadata) << metadata.error().to_string();
  EXPECT_EQ(metadata->token_endpoint, issuer.origin() + "/token");
  const Json fetched = issuer.log();
  ASSERT_EQ(fetched.size(), 2u);
  EXPECT_EQ(fetched[0]["path"], "/realm/.well-known/openid-configuration");
  EXPECT_EQ(fetched[1]["path"], "/moved/openid-configuration");

  const std::string realm = issuer.origin() + "/realm";
  // Settings of the fake issuer stay until changed: the first case turns the redirect off for the
  // rest, the second puts the status back to 200, and the loop resets only the document. The
  // issuer comparison is exact, so /Realm is not /realm.
  const struct {
    Json control;
    std::string message;
  } cases[] = {
      {{{"discovery_redirect", false}, {"discovery_status", 500}},
       "OIDC discovery returned HTTP 500 Internal Server Error"},
      {{{"discovery_status", 200}, {"document", {{"issuer", "{origin}/Realm"}}}},
       "discovery document claims issuer '" + issuer.origin() + "/Realm' but was fetched from '" + realm + "'"},
      {{{"document", {{"token_endpoint", nullptr}}}}, "OIDC discovery document is malformed: missing field `token_endpoint`"},
      {{{"document", {{"token_endpoint", "http://example.com/token"}}}},
       "token_endpoint must use https unless its host is loopback"},
  };
  for (const auto& c : cases) {
    issuer.control(c.control);
    auto failed = discover_provider(realm);
    ASSERT_FALSE(failed) << c.message;
    EXPECT_EQ(failed.error().to_string(), "host.auth.discover failed: " + c.message);
    issuer.control({{"document", Json::object()}});
  }
  EXPECT_EQ(discover_provider("http://example.com").error().to_string(),
            "host.auth.discover failed: issuer must use https unless its host is loopback");
}

TEST_F(AuthTest, SignInInTheWindowKeepsTheTokensAndShowsOnlyClaims) {
  auto context = context_for(host);
  const std::string redirect = authorize_redirect(*context);
  ASSERT_FALSE(redirect.empty());
  const Json authorize = issuer.requests_to("/authorize")[0];
  const Json query = [&] {
    Json pairs = Json::object();
    // The host is a placeholder that makes the logged query parse as a URL.
    base::Result<base::Url> url = base::Url::parse("http://x/?" + authorize["query"].get<std::string>());
    for (std::string piece : {"response_type", "client_id", "redirect_uri", "scope", "state", "nonce",
                              "code_challenge", "code_challenge_method"}) {
      // The equals sign matters: without it, code_challenge would be found inside
      // code_challenge_method.
      pairs[piece] = url->search().find(piece + "=") != std::string::npos;
    }
    return pairs;
  }();
  for (const auto& [name, present] : query.items()) EXPECT_TRUE(present.get<bool>()) << name;
  // The configured scopes are joined by a space, which the query writes as a plus sign.
  EXPECT_NE(authorize["query"].get<std::string>().find("scope=openid+profile"), std::string::npos);
  EXPECT_NE(authorize["query"].get<std::string>().find("redirect_uri=zuno-test%3A%2F%2Fauth%2Fcallback"),
            std::string::npos);
  // Starting the login also records this host as the one signing in within the window.
  EXPECT_EQ(peek_in_window_login(), host);

  const Json claims = call(*context, "completeLogin", base::json::to_text(Json{{"url", redirect}}));
  EXPECT_EQ(claims["value"]["sub"], "user-1") << claims.dump();
  EXPECT_EQ(call(*context, "claims")["value"]["name"], "Test User");
  // The page got claims only. The tokens are checked where they are kept, in custody.
  const std::optional<TokenSet> set = kept();
  ASSERT_TRUE(set);
  // This is the API that the access token is for, not the client id that the id token's audience
  // has to name.
  EXPECT_EQ(set->audiences, std::vector<std::string>{"lumo-api"});
  EXPECT_TRUE(set->refresh_token);
  EXPECT_TRUE(set->expires_at_unix);
  const Json token_request = issuer.requests_to("/token")[0]["form"];
  EXPECT_EQ(token_request["grant_type"], "authorization_code");
  // 43 characters is the shortest verifier that PKCE allows.
  EXPECT_EQ(token_request["code_verifier"].get<std::string>().size(), 43u);
  // The same redirect again: its state is spent.
  EXPECT_EQ(call(*context, "completeLogin", base::json::to_text(Json{{"url", redirect}}))["error"],
            "host.auth.callback failed: unknown or already-used login state");
}

TEST_F(AuthTest, RedirectMustMatchAndCarryTheLiveState) {
  AuthConfig config{issuer.origin(), "vantrel-id", "https://app.example/cb", {"openid"}};
  auto https_host = AuthHost::create("s", config, custody.store()).value();
  // 443 is the default port of https, so the address with it equals the registered one without.
  // The query plays no part in the match.
  EXPECT_TRUE(https_host->matches_redirect_uri(base::Url::parse("https://app.example:443/cb?code=1").value()));
  // Path, scheme, host and port are each wrong once. The host app.example.org begins with the
  // right name and would slip through a plain prefix comparison.
  for (const char* other : {"https://app.example/other", "http://app.example/cb", "https://app.example.org/cb",
                            "https://app.example:8443/cb"}) {
    EXPECT_FALSE(https_host->matches_redirect_uri(base::Url::parse(other).value())) << other;
  }

  auto context = context_for(host);
  const std::string redirect = authorize_redirect(*context);
  // Keeps the question mark, so the query can be appended to another address as it is.
  const std::string query = redirect.substr(redirect.find('?'));
  const auto complete = [&](const std::string& url) {
    return call(*context, "completeLogin", base::json::to_text(Json{{"url", url}}));
  };
  EXPECT_EQ(complete("zuno-test://auth/elsewhere" + query)["error"],
            "host.auth.callback failed: callback does not match the registered redirect URI");
  // The genuine state comes first and a forged one follows; the repeated parameter is not accepted
  // on the strength of the first.
  EXPECT_EQ(complete(std::string(kRedirect) + query + "&state=forged")["error"],
            "host.auth.callback failed: unknown or already-used login state");
  // Neither refusal above spent the request, so the genuine redirect still signs in. Otherwise a
  // stray callback could end a login under way.
  EXPECT_EQ(complete(redirect)["value"]["sub"], "user-1");
}

TEST_F(AuthTest, TheAuthorizationUrlKeepsTheEndpointsOwnQuery) {
  issuer.control({{"document", {{"authorization_endpoint", "{origin}/authorize?tenant=a%20b"}}}});
  auto request = host->start_oidc_login();
  ASSERT_TRUE(request) << request.error().to_string();
  // The endpoint's query is kept byte for byte, with its %20, and the request's parameters follow
  // after an ampersand, not a second question mark.
  EXPECT_TRUE(request->authorization_url.starts_with(issuer.origin() + "/authorize?tenant=a%20b&response_type=code&"))
      << request->authorization_url;
  // The state uses only the base64url alphabet, so it needs no escaping in a query and comes back
  // unchanged.
  EXPECT_EQ(request->state.size(), 43u);
  EXPECT_EQ(request->state.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);

  // An endpoint without a scheme is refused; it is not resolved against the issuer.
  issuer.control({{"document", {{"authorization_endpoint", "authorize"}}}});
  // A new host has no login of its own yet, so the last check speaks only for the one that failed.
  auto fresh = make_host(custody.store());
  EXPECT_EQ(fresh->start_oidc_login().error().to_string(),
            "host.auth.login failed: authorization_endpoint is not a valid URL: invalid URL");
  EXPECT_FALSE(fresh->has_pending_authorization());
}

TEST_F(AuthTest, ARefusedAuthorizationSpendsTheRequest) {
  issuer.control({{"authorize_error", "access_denied"}});
  auto context = context_for(host);
  const std::string redirect = authorize_redirect(*context);
  const auto complete = [&](const std::string& url) {
    return call(*context, "completeLogin", base::json::to_text(Json{{"url", url}}))["error"];
  };
  // Without its state the redirect proves nothing, and the request stays open.
  EXPECT_EQ(complete(std::string(kRedirect) + "?error=access_denied"),
            "host.auth.callback failed: callback is missing the state parameter");
  // This redirect carries the live state, so the refusal is believed and ends the request. The
  // plus sign in the description is read as a space.
  EXPECT_EQ(complete(redirect + "&error_description=user+cancelled"),
            "host.auth.callback failed: authorization was refused: access_denied: user cancelled");
  EXPECT_FALSE(host->has_pending_authorization());
  // No code was issued, so there was nothing to exchange.
  EXPECT_EQ(issuer.requests_to("/token"), Json::array());
}

// A custody store whose reads hang, as a keyring behind an unanswered unlock prompt does.
class HangingStore final : public TokenStore {
 public:
  std::string debug_form() const override { return "HangingStore"; }
  HostExpected<std::optional<TokenSet>> load(std::string_view) override {
    // Six seconds outlasts the five that the claims call waits. An answer within 5.9 seconds
    // therefore came without waiting for this read to end.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    return std::optional<TokenSet>();
  }
  HostExpected<void> store(std::string_view, const TokenSet&) override { return {}; }
  // Answers that there was nothing to clear, in line with a store that holds no tokens.
  HostExpected<bool> clear(std::string_view) override { return false; }
};

TEST_F(AuthTest, ClaimsWaitFiveSecondsAtMostForCustody) {
  auto context = context_for(make_host(std::make_shared<HangingStore>()));
  ::testing::internal::CaptureStderr();
  const auto started = std::chrono::steady_clock::now();
  const Json answer = call(*context, "claims");
  const auto waited = std::chrono::steady_clock::now() - started;
  // The capture has to end before the checks, both to read the line and to let their own output
  // through.
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer["error"],
            "host.auth failed: keychain access is blocked, likely by a pending macOS authorization prompt — approve it "
            "and retry");
  EXPECT_LT(waited, std::chrono::milliseconds(5900));
  EXPECT_NE(printed.find("[broker] claims: keychain access exceeded 5s"), std::string::npos) << printed;
}

TEST_F(AuthTest, AnAuthorizationRequestLapsesAfterTenMinutes) {
  auto context = context_for(host);
  const std::string redirect = authorize_redirect(*context);
  const auto started = std::chrono::steady_clock::now();
  // Moves only the host's clock, so the ten minutes pass without waiting. A lapsed request is then
  // reported in the same words as a spent one.
  host->steady_now = [started] { return started + std::chrono::minutes(11); };
  EXPECT_EQ(call(*context, "completeLogin", base::json::to_text(Json{{"url", redirect}}))["error"],
            "host.auth.callback failed: unknown or already-used login state");
}

TEST_F(AuthTest, IdTokensThatFailACheckLeaveCustodyEmpty) {
  // Each case breaks one thing about an otherwise good token. exp_offset counts seconds from now:
  // 61 seconds past expiry is refused here, while 50 seconds past is accepted after the loop.
  const struct {
    Json control;
    std::string message;
  } cases[] = {
      {{{"id_key", "other"}}, "id_token signature does not verify against the issuer's keys"},
      {{{"id_alg", "none"}}, "id_token uses an unsupported signing algorithm 'none'"},
      {{{"id_claims", {{"iss", "https://evil.example"}}}},
       "id_token issuer 'https://evil.example' is not the discovered issuer '" + issuer.origin() + "'"},
      {{{"id_claims", {{"aud", "someone-else"}}}}, "id_token audience does not name this app's client id"},
      {{{"id_claims", {{"exp_offset", -61}}}}, "id_token has expired"},
      {{{"id_claims", {{"nonce", "replayed"}}}}, "id_token nonce does not match this login attempt"},
  };
  for (const auto& c : cases) {
    // Settings last from round to round, so the good key, algorithm and claims are restored first.
    // Otherwise the previous fault could answer in place of the one under test.
    issuer.control({{"id_key", "main"}, {"id_alg", "RS256"}, {"id_claims", Json::object()}});
    issuer.control(c.control);
    auto context = context_for(host);
    const std::string redirect = authorize_redirect(*context);
    EXPECT_EQ(call(*context, "completeLogin", base::json::to_text(Json{{"url", redirect}}))["error"],
              "host.auth.exchange failed: " + c.message);
    // The checks come before storing: a token that fails one must leave nothing behind.
    EXPECT_FALSE(kept()) << c.message;
  }
  // Within the leeway the token is taken.
  issuer.control({{"id_claims", {{"exp_offset", -50}}}});
  sign_in();
}

TEST_F(AuthTest, TheTokenEndpointChecksTheVerifierAndItsRedirectsAreNotFollowed) {
  auto context = context_for(host);
  const std::string redirect = authorize_redirect(*context);
  // The challenge went out with the authorization request, so changing the verifier now makes the
  // two disagree at the issuer.
  host->replace_pending_verifier_for_testing(std::string(43, 'A'));
  EXPECT_EQ(call(*context, "completeLogin", base::json::to_text(Json{{"url", redirect}}))["error"],
            "host.auth.exchange failed: token endpoint rejected the request: invalid_grant: PKCE verification failed");

  FakeIssuer elsewhere;
  ASSERT_TRUE(elsewhere.ok());
  // A 307 asks the client to repeat the POST, body and all. Following it would hand the code and
  // the verifier to the second server.
  issuer.control({{"token_redirect", elsewhere.origin() + "/token"}});
  // The failed exchange used up the first request, so a new login is needed.
  const std::string second = authorize_redirect(*context);
  EXPECT_EQ(call(*context, "completeLogin", base::json::to_text(Json{{"url", second}}))["error"],
            "host.auth.exchange failed: token endpoint rejected the request: HTTP 307 Temporary Redirect");
  // An empty log at the second issuer proves that the redirect was not followed.
  EXPECT_EQ(elsewhere.log(), Json::array());
  EXPECT_FALSE(kept());
}

TEST_F(AuthTest, FreshTokensAreRenewedThirtySecondsAhead) {
  sign_in();
  // Taken by value, because the refresh below replaces the stored set and its expiry.
  const std::uint64_t expires = *kept()->expires_at_unix;
  const std::string first_access = kept()->access_token;
  // With 31 seconds left the stored token is used, and the token endpoint has seen only the
  // sign-in's exchange. With 30 left the set is renewed.
  host->unix_now = [expires] { return expires - 31; };
  EXPECT_EQ(host->fresh_token_set().value()->access_token, first_access);
  EXPECT_TRUE(issuer.requests_to("/token").size() == 1);
  host->unix_now = [expires] { return expires - 30; };
  auto renewed = host->fresh_token_set();
  ASSERT_TRUE(renewed && *renewed);
  EXPECT_NE((*renewed)->access_token, first_access);
  EXPECT_EQ(issuer.requests_to("/token").back()["form"]["grant_type"], "refresh_token");
  EXPECT_EQ(host->bearer_for_audience("lumo-api").value(), (*renewed)->access_token);
  // An audience the token does not name gives no bearer, which is not an error.
  EXPECT_EQ(host->bearer_for_audience("other-api").value(), std::nullopt);
}

TEST_F(AuthTest, RefreshFailuresEndTheSessionOnlyOnInvalidGrant) {
  sign_in();
  const std::uint64_t expires = *kept()->expires_at_unix;
  // Five seconds left is inside the renewal margin, so asking for a fresh set tries to refresh
  // first.
  host->unix_now = [expires] { return expires - 5; };
  (void)take_auth_events();

  issuer.control({{"token_status", 500}, {"token_error", "server_error"}});
  // The explicit refresh reports the failure, while fresh_token_set below falls back on the stored
  // set.
  EXPECT_EQ(host->refresh_token_set().error().to_string(), "host.auth.refresh failed: token endpoint rejected the request: server_error: forced");
  EXPECT_TRUE(kept());
  // Down, or refusing for its own reasons: the expiring set still serves until it expires.
  EXPECT_TRUE(host->fresh_token_set().value());
  // One second past expiry there is nothing left to fall back on, so the refresh error comes
  // through.
  host->unix_now = [expires] { return expires + 1; };
  EXPECT_EQ(host->fresh_token_set().error().to_string(), "host.auth.refresh failed: token endpoint rejected the request: server_error: forced");

  // Unlike the server error, this answer means that the refresh token itself is dead. The session
  // reads as ended, custody is emptied and one event is queued.
  issuer.control({{"token_status", 400}, {"token_error", "invalid_grant"}});
  auto context = context_for(host);
  EXPECT_EQ(call(*context, "verifySession")["value"], false);
  EXPECT_FALSE(kept());
  EXPECT_EQ(call(*context, "takeEvents")["value"], Json::array({"session-expired"}));
  // Taking the events empties the queue, so a page hears of the expiry once.
  EXPECT_EQ(call(*context, "takeEvents")["value"], Json::array());
}

TEST_F(AuthTest, TwoProcessesUnderRotationKeepTheNewestToken) {
  sign_in();
  // A second process: its own read cache over the same store, filled before the first one refreshes.
  auto second = make_host(custody.store());
  ASSERT_TRUE(second->token_store->load(second->custody_scope).value());
  ASSERT_EQ(host->refresh_token_set().value(), true);
  const std::string newest = *kept()->refresh_token;
  // This host's cache still holds the token that the first refresh spent. Succeeding means it read
  // custody again before sending.
  ASSERT_EQ(second->refresh_token_set().value(), true) << "the second process sent a spent refresh token";
  // It made a refresh of its own and did not just adopt the first host's result.
  EXPECT_NE(*kept()->refresh_token, newest);
  // No refresh token went out twice.
  std::set<std::string> sent;
  // Exchanges of an authorization code are skipped; they carry no refresh token. For the rest,
  // insert reports false on a token already seen.
  for (const Json& request : issuer.requests_to("/token")) {
    if (request["form"]["grant_type"] != "refresh_token") continue;
    EXPECT_TRUE(sent.insert(request["form"]["refresh_token"].get<std::string>()).second) << request.dump();
  }
  // One refresh for each host.
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(take_auth_events(), std::vector<std::string>{});
}

TEST_F(AuthTest, VerifySessionWithoutRefreshTokenHoldsUntilExpiry) {
  // An opaque access token without a refresh token, expiring at second 1000. The session holds at
  // 999 and has ended at 1000, so the expiry second itself is already too late.
  TokenSet set{"opaque", std::nullopt, Json{{"sub", "u"}}, {}, std::uint64_t{1000}};
  ASSERT_TRUE(host->token_store->store(host->custody_scope, set));
  auto context = context_for(host);
  host->unix_now = [] { return std::uint64_t{999}; };
  EXPECT_EQ(call(*context, "verifySession")["value"], true);
  host->unix_now = [] { return std::uint64_t{1000}; };
  EXPECT_EQ(call(*context, "verifySession")["value"], false);
  // With nothing to refresh, the clock alone decides and the issuer is never asked.
  EXPECT_EQ(issuer.log(), Json::array());
}

TEST_F(AuthTest, LogoutRevokesAndClears) {
  sign_in();
  // Copied first, because after the logout custody no longer has the tokens to compare with.
  const TokenSet set = *kept();
  auto context = context_for(host);
  const morva::base::testing::ShownProgress shown{"host.auth"};  // the sign-out's line is progress
  ::testing::internal::CaptureStderr();
  const Json first = call(*context, "logout");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // True means that there was a session to end; the second logout finds none and answers false.
  EXPECT_EQ(first["value"], true);
  EXPECT_NE(printed.find("[host.auth] single sign-out: expired shared KYX session cookie for 127.0.0.1\n"),
            std::string::npos);
  EXPECT_EQ(call(*context, "logout")["value"], false);
  EXPECT_EQ(call(*context, "claims")["value"], nullptr);
  Json revoked;
  // The revocations can arrive after logout has answered, so wait up to five seconds for both.
  for (int i = 0; i < 500 && revoked.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    revoked = issuer.requests_to("/revoke");
  }
  ASSERT_EQ(revoked.size(), 2u);
  // The refresh token is revoked before the access token, each with its own hint.
  EXPECT_EQ(revoked[0]["form"]["token_type_hint"], "refresh_token");
  EXPECT_EQ(revoked[0]["form"]["token"], *set.refresh_token);
  EXPECT_EQ(revoked[1]["form"]["token_type_hint"], "access_token");
  EXPECT_EQ(revoked[1]["form"]["client_id"], "vantrel-id");
}

TEST_F(AuthTest, CapturedRedirectsReachOnlyTheirOwnApp) {
  register_sign_in_redirect_prefix(std::string(kRedirect));
  register_sign_in_redirect_prefix("other-app://cb");
  // The scheme is right, but the address lies under neither registered prefix, so it is not
  // captured.
  EXPECT_FALSE(capture_sign_in_redirect("zuno-test://elsewhere?code=1"));
  ASSERT_TRUE(capture_sign_in_redirect("other-app://cb?code=1&state=2"));
  auto context = context_for(host);
  // The other app's redirect is waiting, but this host must not take it. It sees nothing, which is
  // null and not an error.
  EXPECT_EQ(call(*context, "pollCallback")["value"], nullptr);
  const std::string redirect = authorize_redirect(*context);
  ASSERT_TRUE(capture_sign_in_redirect(redirect));
  EXPECT_EQ(call(*context, "pollCallback")["value"]["sub"], "user-1");
  // The other app's redirect is still there, untouched by this app's sign-in.
  EXPECT_EQ(take_login_callback("other-app://cb"), "other-app://cb?code=1&state=2");
}

TEST_F(AuthTest, LoginStartsOneStepAtATime) {
  auto context = context_for(host);
  EXPECT_EQ(call(*context, "loginPoll")["error"], "host.auth.login failed: no sign-in preparation is pending");
  EXPECT_TRUE(call(*context, "login").contains("value"));
  // The first login has not been polled to its end, so a second is refused and does not replace
  // it.
  EXPECT_EQ(call(*context, "login")["error"], "host.auth.login failed: sign-in is already starting");
  // A client id other than the identity app's signs in through the desktop broker. None can be
  // reached in this test, so polling ends in that error.
  auto consumer = context_for(make_host(custody.store(), "notes-app"));
  Json answer = call(*consumer, "login");
  for (int i = 0; i < 500 && answer.contains("value"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    answer = call(*consumer, "loginPoll");
  }
  EXPECT_EQ(answer["error"], "host.auth.login failed: the Vantrel ID desktop broker is not reachable");
}

TEST_F(AuthTest, NativeStepsReadTheirArgumentsFirstAndRunOneAtATime) {
  std::vector<std::string> ran;
  // Puts a recorder in place of the worker, so the test sees which steps ran and with which
  // arguments, without the issuer answering them.
  set_native_login_worker([&ran](std::shared_ptr<AuthHost>, std::string_view step, const Json& args) -> HostExpected<Json> {
    ran.push_back(std::string(step) + " " + args.dump());
    return Json{{"sub", step == "passwordLogin" ? "user-1" : " "}};
  });
  auto context = context_for(host);
  ASSERT_TRUE(call(*context, "login").contains("value"));
  // Reading the arguments comes before the busy check: these two calls fail on their arguments
  // although a login is running, and resendOtp, which needs none, meets the busy check.
  EXPECT_EQ(call(*context, "passwordLogin", R"({"username":"u"})")["error"], "missing string field: password");
  EXPECT_EQ(call(*context, "finishPasskeyLogin")["error"], "host.auth.finishPasskeyLogin requires a credential");
  EXPECT_EQ(call(*context, "resendOtp")["error"], "host.auth failed: another authentication request is already running");
  // The sign-in request finishes; then one native step at a time.
  Json answer;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    answer = call(*context, "loginPoll");
  } while (answer["value"].contains("loginPreparing"));
  // The key has to be there, but null will do as its value. The call further up failed because it
  // had no such key.
  EXPECT_EQ(call(*context, "finishPasskeyLogin", R"({"credential":null})")["value"], (Json{{"loginPreparing", true}}));
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    answer = call(*context, "loginPoll");
  } while (answer["value"].contains("loginPreparing"));
  EXPECT_EQ(answer["value"], (Json{{"sub", " "}}));
  // Steps refused for their arguments or for being busy never reached the worker.
  EXPECT_EQ(ran, std::vector<std::string>{R"(finishPasskeyLogin {"credential":null})"});
  // The worker refers to a local of this test, so it must be taken out before that local is gone.
  set_native_login_worker(nullptr);
}

// ---- Native sign-in ----

// Runs one native step through host.auth and waits for its outcome.
Json native_step(HostCallContext& context, std::string_view step, const Json& args = Json::object()) {
  Json answer = call(context, step, base::json::to_text(args));
  // Waits at most 1000 times 10 ms, or ten seconds. A step can end with an error or with null, so
  // value is checked to be an object before its key is looked up.
  for (int i = 0; i < 1000 && answer.contains("value") && answer["value"].is_object() &&
                  answer["value"].contains("loginPreparing");
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    answer = call(context, "loginPoll");
  }
  return answer;
}

// Counts the sign-ins the identity broker hears of, for as long as it lives.
class IdentitySignInCount {
 public:
  // The hook points at this object, so the destructor has to take it out again before the counter
  // is gone.
  IdentitySignInCount() { set_identity_broker_hooks({[this] { ++count; }, {}}); }
  ~IdentitySignInCount() { set_identity_broker_hooks({}); }
  // Atomic, so that a hook called off the test's thread is counted correctly.
  std::atomic<int> count = 0;
};

// Sets the answers for one path, used one per request in the order given. Where a body says
// {code}, the fake issuer puts in an authorization code that can be redeemed.
void script_native(const FakeIssuer& issuer, std::string_view path, Json answers) {
  issuer.control({{"native", {{std::string(path), std::move(answers)}}}});
}

constexpr std::string_view kPasswordPath = "/api/auth/native-login/password";
constexpr std::string_view kOtpPath = "/api/auth/native-login/otp";

TEST_F(AuthTest, NativeStepsAreTheIdentityAppsAlone) {
  auto consumer = context_for(make_host(custody.store(), "notes-app"));
  // Each step gets the arguments it needs, so the refusal can only be about which app is asking.
  const std::vector<std::pair<std::string, Json>> steps = {
      {"passwordLogin", {{"username", "u"}, {"password", "p"}}},
      {"verifyOtp", {{"code", "1"}}},
      {"resendOtp", Json::object()},
      {"beginPasskeyLogin", Json::object()},
      {"finishPasskeyLogin", {{"credential", Json::object()}}},
      {"signup", {{"body", Json::object()}}},
  };
  for (const auto& [step, args] : steps) {
    EXPECT_EQ(native_step(*consumer, step, args)["error"],
              "host.auth." + step + " failed: bundled authentication is available only to Vantrel ID");
  }
  // The refusal comes before any request is sent.
  EXPECT_EQ(issuer.log(), Json::array());
}

TEST_F(AuthTest, PasswordSignInRedeemsTheIssuedCodeAndServesWaitingDesktopApps) {
  // Has to be in place before the step starts, or the sign-in would go uncounted.
  IdentitySignInCount heard;
  script_native(issuer, kPasswordPath, Json::array({{{"status", 200}, {"body", {{"status", "ISSUED"}, {"code", "{code}"}}}}}));
  auto context = context_for(host);
  const Json answer = native_step(*context, "passwordLogin", {{"username", "ada"}, {"password", "pw"}});
  EXPECT_EQ(answer["value"]["sub"], "user-1") << answer.dump();
  ASSERT_TRUE(kept());
  const Json sent = issuer.requests_to(kPasswordPath)[0]["json"];
  // The members are compared as a list, so their order is fixed as well as their names.
  std::vector<std::string> members;
  for (const auto& [name, value] : sent.items()) members.push_back(name);
  EXPECT_EQ(members, (std::vector<std::string>{"username", "password", "clientId", "redirectUri", "codeChallenge"}));
  EXPECT_EQ(sent["clientId"], "vantrel-id");
  EXPECT_EQ(sent["redirectUri"], kRedirect);
  // The issuer checked the verifier against the challenge sent with the password.
  EXPECT_EQ(issuer.requests_to("/token")[0]["form"]["grant_type"], "authorization_code");
  EXPECT_EQ(heard.count, 1);
}

TEST_F(AuthTest, PasswordAnswersThatAreNoSignIn) {
  constexpr std::string_view kInvalid = "host.auth.passwordLogin failed: KYX returned an invalid native sign-in response";
  struct Case {
    std::string reply;  // the service's answer
    Json expected;
  };
  // The status must be ISSUED in capitals and come with a code. An OTP answer needs a challengeId,
  // which is not shown to the page, while a missing maskedEmail becomes null. On a refusal a text
  // in detail is passed on, but a message that is no text gives the general wording and detail is
  // not tried.
  const std::vector<Case> cases = {
      {R"({"status":200,"body":{"status":"CONSENT_REQUIRED"}})", {{"error", kInvalid}}},
      {R"({"status":200,"body":{"code":"c"}})", {{"error", kInvalid}}},
      {R"({"status":200,"body":{"status":"issued","code":"c"}})", {{"error", kInvalid}}},
      {R"({"status":200,"body":{"status":"ISSUED"}})",
       {{"error", "host.auth.passwordLogin failed: KYX response is missing code"}}},
      {R"({"status":200,"body":{"status":"OTP_REQUIRED","challengeId":""}})",
       {{"error", "host.auth.passwordLogin failed: KYX response is missing challengeId"}}},
      {R"({"status":200,"body":{"status":"OTP_REQUIRED","challengeId":"ch"}})",
       {{"value", Json::parse(R"({"status":"OTP_REQUIRED","maskedEmail":null})")}}},
      {R"({"status":200,"body":{"status":"OTP_REQUIRED","challengeId":"ch","maskedEmail":"a***@x"}})",
       {{"value", Json::parse(R"({"status":"OTP_REQUIRED","maskedEmail":"a***@x"})")}}},
      {R"({"status":403,"body":{"message":42,"detail":"d"}})",
       {{"error", "host.auth.passwordLogin failed: KYX refused the request"}}},
      {R"({"status":403,"body":{"detail":"locked"}})", {{"error", "host.auth.passwordLogin failed: locked"}}},
  };
  auto context = context_for(host);
  for (const Case& test : cases) {
    script_native(issuer, kPasswordPath, Json::array({Json::parse(test.reply)}));
    EXPECT_EQ(native_step(*context, "passwordLogin", {{"username", "u"}, {"password", "p"}}), test.expected)
        << test.reply;
  }
  // None of these answers may store tokens, and that includes the ones that ask for a one-time
  // code.
  EXPECT_FALSE(kept());
}

TEST_F(AuthTest, AWrongCodeKeepsTheChallengeForTheNextTry) {
  auto context = context_for(host);
  // Nothing has opened a challenge yet, so the step fails without one.
  EXPECT_EQ(native_step(*context, "verifyOtp", {{"code", "1"}})["error"],
            "host.auth.verifyOtp failed: no OTP sign-in is pending");
  script_native(issuer, kPasswordPath,
                Json::array({{{"status", 200}, {"body", {{"status", "OTP_REQUIRED"}, {"challengeId", "ch-1"}}}}}));
  ASSERT_TRUE(native_step(*context, "passwordLogin", {{"username", "u"}, {"password", "p"}}).contains("value"));
  // The first try is refused and the second gets a code to redeem.
  script_native(issuer, kOtpPath, Json::array({{{"status", 400}, {"body", {{"message", "bad"}}}},
                                               {{"status", 200}, {"body", {{"code", "{code}"}}}}}));
  EXPECT_EQ(native_step(*context, "verifyOtp", {{"code", "000000"}})["error"], "host.auth.verifyOtp failed: bad");
  script_native(issuer, "/api/auth/native-login/otp/resend", Json::array({{{"status", 200}, {"body", {{"sent", true}}}}}));
  // The service's answer to a resend goes to the page as it came.
  EXPECT_EQ(native_step(*context, "resendOtp")["value"], (Json{{"sent", true}}));
  EXPECT_EQ(native_step(*context, "verifyOtp", {{"code", "123456"}})["value"]["sub"], "user-1");
  // The page sent only the codes. The challenge id comes from the host, which kept it through the
  // refusal and the resend.
  const Json tries = issuer.requests_to(kOtpPath);
  ASSERT_EQ(tries.size(), 2u);
  EXPECT_EQ(tries[0]["json"], (Json{{"challengeId", "ch-1"}, {"code", "000000"}}));
  EXPECT_EQ(tries[1]["json"], (Json{{"challengeId", "ch-1"}, {"code", "123456"}}));
  EXPECT_EQ(issuer.requests_to("/api/auth/native-login/otp/resend")[0]["json"], (Json{{"challengeId", "ch-1"}}));
  // Spent by the sign-in.
  EXPECT_EQ(native_step(*context, "resendOtp")["error"], "host.auth.resendOtp failed: no OTP sign-in is pending");
}

TEST_F(AuthTest, PasskeySignInAndSignup) {
  constexpr std::string_view kOptions = "/api/auth/native-login/passkey/options";
  constexpr std::string_view kVerify = "/api/auth/native-login/passkey/verify";
  auto context = context_for(host);
  // An answer without publicKey fails the step and leaves no ceremony open, as the call to finish
  // shows.
  script_native(issuer, kOptions, Json::array({{{"status", 200}, {"body", {{"ceremonyId", "cer"}}}}}));
  EXPECT_EQ(native_step(*context, "beginPasskeyLogin")["error"],
            "host.auth.beginPasskeyLogin failed: KYX response is missing publicKey");
  EXPECT_EQ(native_step(*context, "finishPasskeyLogin", {{"credential", 1}})["error"],
            "host.auth.finishPasskeyLogin failed: no passkey sign-in is pending");
  // Here publicKey is present but null. That counts as an answer and goes to the page; only a
  // missing key is an error.
  script_native(issuer, kOptions,
                Json::array({{{"status", 200}, {"body", {{"ceremonyId", "cer"}, {"publicKey", nullptr}}}}}));
  EXPECT_EQ(native_step(*context, "beginPasskeyLogin")["value"], (Json{{"publicKey", nullptr}}));
  script_native(issuer, kVerify, Json::array({{{"status", 200}, {"body", {{"code", "{code}"}}}}}));
  EXPECT_EQ(native_step(*context, "finishPasskeyLogin", {{"credential", {{"id", "k"}}}})["value"]["sub"], "user-1");
  // The ceremony id was never shown to the page. The host adds it to the credential when the step
  // is finished.
  EXPECT_EQ(issuer.requests_to(kVerify)[0]["json"], (Json{{"ceremonyId", "cer"}, {"credential", {{"id", "k"}}}}));

  // An answer without a body reads as null. The argument named body is sent as the whole payload,
  // not wrapped in another object.
  script_native(issuer, "/api/auth/signup", Json::array({{{"status", 204}}}));
  EXPECT_EQ(native_step(*context, "signup", {{"body", {{"email", "a@x"}}}})["value"], nullptr);
  EXPECT_EQ(issuer.requests_to("/api/auth/signup")[0]["json"], (Json{{"email", "a@x"}}));
}

// ---- Issuer requests ----

Json poll_request(HostCallContext& context, const Json& started) {
  Json answer = started;
  // The first id is 0, so the loop asks whether the key is there and not whether its value is set.
  // After five seconds it gives up and returns the pending answer.
  for (int i = 0; i < 1000 && answer.contains("value") && answer["value"].is_object() &&
                  answer["value"].contains("requestPending");
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    answer = call(context, "requestPoll", base::json::to_text(Json{{"id", answer["value"]["requestPending"]}}));
  }
  return answer;
}

Json issuer_request(HostCallContext& context, const Json& args) {
  return poll_request(context, call(context, "request", base::json::to_text(args)));
}

TEST_F(AuthTest, IssuerRequestsCarryTheBearerAndKeepTheServicesStatus) {
  sign_in();
  auto context = context_for(host);
  // The lower-case method reaches the issuer as GET, and the query travels with the path.
  const Json first = call(*context, "request", R"({"method":"get","path":"/api/items?x=1"})");
  EXPECT_EQ(first["value"], (Json{{"requestPending", 0}}));
  EXPECT_EQ(poll_request(*context, first)["value"],
            Json::parse(R"({"status":200,"body":{"method":"GET","path":"/api/items","query":"x=1","body":null}})"));
  const Json seen = issuer.requests_to("/api/items")[0];
  EXPECT_EQ(seen["authorization"], "Bearer " + kept()->access_token);
  EXPECT_EQ(seen["content_type"], nullptr);

  // A null body counts as no body, so no content type is sent with it either. The object in the
  // next request is sent as JSON.
  EXPECT_EQ(issuer_request(*context, {{"method", "POST"}, {"path", "/api/null"}, {"body", nullptr}})["value"]["body"]["body"],
            nullptr);
  EXPECT_EQ(issuer.requests_to("/api/null")[0]["content_type"], nullptr);
  EXPECT_EQ(issuer_request(*context, {{"method", "PUT"}, {"path", "/api/put"}, {"body", {{"a", 1}}}})["value"]["body"]["body"],
            (Json{{"a", 1}}));
  EXPECT_EQ(issuer.requests_to("/api/put")[0]["content_type"], "application/json");

  struct Case {
    std::string reply;
    std::string result;
  };
  // The service's status is a result and not an error, even when it is 500. An absent body and one
  // that is not JSON both read as null.
  const std::vector<Case> cases = {
      {R"({"status":204})", R"({"status":204,"body":null})"},
      {R"({"status":500,"raw":"<html>down</html>"})", R"({"status":500,"body":null})"},
      {R"({"status":200,"body":"ok"})", R"({"status":200,"body":"ok"})"},
      {R"({"status":403,"body":{"e":1}})", R"({"status":403,"body":{"e":1}})"},
  };
  for (const Case& test : cases) {
    issuer.control({{"api", Json::array({Json::parse(test.reply)})}});
    EXPECT_EQ(issuer_request(*context, {{"method", "DELETE"}, {"path", "/api/x"}})["value"], Json::parse(test.result))
        << test.reply;
  }
}

TEST_F(AuthTest, IssuerRequestsRefuseOtherMethodsAndPathsBeforeCustody) {
  auto context = context_for(host);  // no session: a request that got as far as custody would say so
  // The method is put into capitals before it is checked, which is why the message says PATCH.
  EXPECT_EQ(issuer_request(*context, {{"method", "patch"}, {"path", "/a"}})["error"],
            "host.auth.request method must be GET/POST/PUT/DELETE, got 'PATCH'");
  EXPECT_EQ(issuer_request(*context, {{"method", "HEAD"}, {"path", "/a"}})["error"],
            "host.auth.request method must be GET/POST/PUT/DELETE, got 'HEAD'");
  // A path that starts with two slashes would name another host, and the encoded dots could climb
  // out of the folder. Backslashes, blanks and control bytes are refused as well. The rule is
  // deliberately blunt: it also turns away /a..b and a full URL inside a query.
  for (const std::string path : {"a", "//evil.test/a", "/a?u=http://x", "/a..b", "/%2E%2e/x", "/%2e", "/a\\b",
                                 "/a b", "/a\tb", "/a\x7f"}) {
    EXPECT_EQ(issuer_request(*context, {{"method", "GET"}, {"path", path}})["error"],
              "host.auth.request path must be issuer-relative ('/…')")
        << path;
  }
  // A path that passes gets as far as custody and fails there for want of a session.
  EXPECT_EQ(issuer_request(*context, {{"method", "GET"}, {"path", "/api/a"}})["error"],
            "host.auth.request failed: no KYX session — login required");
  EXPECT_EQ(issuer.log(), Json::array());
  // The issuer's own path stays in front, once.
  EXPECT_EQ(issuer_request_url("https://id.test/realm//", "/api/a?q=1").value(), "https://id.test/realm/api/a?q=1");
  EXPECT_EQ(issuer_request_url("https://id.test", "/").value(), "https://id.test/");
  // Joined after a query or fragment of the issuer, the path would no longer be one.
  EXPECT_FALSE(issuer_request_url("https://id.test/realm?tenant=1", "/api/a"));
  EXPECT_FALSE(issuer_request_url("https://id.test/realm#top", "/api/a"));
}

TEST_F(AuthTest, AnIssuerRequestRenewsTheTokensOnceOnA401) {
  sign_in();
  auto context = context_for(host);
  const std::string before = kept()->access_token;
  // The first answer makes the host renew its tokens and send the request again, so the page sees
  // only the 200.
  issuer.control({{"api", Json::array({{{"status", 401}}, {{"status", 200}, {"body", "fine"}}})}});
  EXPECT_EQ(issuer_request(*context, {{"method", "GET"}, {"path", "/api/me"}})["value"],
            (Json{{"status", 200}, {"body", "fine"}}));
  const Json hits = issuer.requests_to("/api/me");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["authorization"], "Bearer " + before);
  EXPECT_EQ(hits[1]["authorization"], "Bearer " + kept()->access_token);
  EXPECT_NE(before, kept()->access_token);

  // When the answer after the renewal is again 401, it goes to the page with its status and body.
  // There is no third attempt.
  issuer.control({{"api", Json::array({{{"status", 401}}, {{"status", 401}, {"body", {{"error", "no"}}}}})}});
  EXPECT_EQ(issuer_request(*context, {{"method", "GET"}, {"path", "/api/again"}})["value"],
            (Json{{"status", 401}, {"body", {{"error", "no"}}}}));
  int refreshes = 0;
  for (const Json& request : issuer.requests_to("/token")) refreshes += request["form"]["grant_type"] == "refresh_token";
  // One refresh for each of the two requests so far; the second 401 did not start another.
  EXPECT_EQ(refreshes, 2);

  // This time the renewal itself is refused for good. The page gets an error instead of the 401,
  // and custody is emptied.
  issuer.control({{"api", Json::array({{{"status", 401}}})}, {"token_status", 400}, {"token_error", "invalid_grant"}});
  EXPECT_EQ(issuer_request(*context, {{"method", "GET"}, {"path", "/api/gone"}})["error"],
            "host.auth.request failed: the KYX session expired and could not be renewed — login again");
  EXPECT_FALSE(kept());
}

TEST_F(AuthTest, TheRequestTableHoldsSixtyFourAndPollsByUnsignedId) {
  auto context = context_for(host);
  // A fraction, a negative number, a string and a missing id are all refused with the same
  // message.
  for (const std::string_view id : {R"({"id":1.5})", R"({"id":-1})", R"({"id":"0"})", "{}"}) {
    EXPECT_EQ(call(*context, "requestPoll", id)["error"], "host.auth.requestPoll requires an id") << id;
  }
  std::vector<Json> started;
  // None of these is polled, and an unpolled request keeps its place even if it has already failed
  // for want of a session. That is how 64 of them fill the table.
  for (int i = 0; i < 64; ++i) started.push_back(call(*context, "request", R"({"method":"GET","path":"/api/a"})"));
  EXPECT_EQ(started.back()["value"], (Json{{"requestPending", 63}}));
  EXPECT_EQ(call(*context, "request", R"({"method":"GET","path":"/api/a"})")["error"],
            "host.auth.request failed: too many issuer requests are still pending");
  // Polling hands over the outcome and frees the place.
  EXPECT_EQ(poll_request(*context, started[5])["error"], "host.auth.request failed: no KYX session — login required");
  // An outcome is handed out once; after that the id is unknown.
  EXPECT_EQ(call(*context, "requestPoll", R"({"id":5})")["error"], "unknown host.auth request id");
  // The free place is used again but the id is not: the new request gets 64 and not 5, so a late
  // poll cannot receive another request's answer.
  EXPECT_EQ(call(*context, "request", R"({"method":"GET","path":"/api/a"})")["value"], (Json{{"requestPending", 64}}));

  IssuerRequestTable table;
  // At the largest id the table refuses to start a request. Wrapping round to 0 would bring old
  // ids back.
  table.set_next_id_for_testing(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(table.start(host, "GET", "/a", std::nullopt).error().to_string(),
            "host.auth.request failed: request ids exhausted");
}

TEST_F(AuthTest, DeviceAppsAndBrokerAuthorisationAnswers) {
  auto consumer = context_for(make_host(custody.store(), "notes-app"));
  EXPECT_EQ(call(*consumer, "deviceApps")["error"], "host.auth.deviceApps is available only to Vantrel ID");
  // Plain issuer requests are open to a consumer app. The id is 0, so the refused deviceApps call
  // used none up.
  EXPECT_EQ(call(*consumer, "request", R"({"method":"GET","path":"/x"})")["value"], (Json{{"requestPending", 0}}));

  sign_in();
  auto context = context_for(host);
  // The device's list needs the push device id: none before the installation key has given one, then that one, kept.
  const auto device_apps_query = [&] { return poll_request(*context, call(*context, "deviceApps"))["value"]["body"]["query"]; };
  EXPECT_EQ(device_apps_query(), "");
  // The lock is held for this statement only, so the request that follows can read the state.
  scene::device_registration_state().lock()->device_id = "zuno-abc";
  EXPECT_EQ(device_apps_query(), "deviceId=zuno-abc");
  // The id is gone from the shared state but still goes out, so a copy was kept when it was first
  // seen.
  scene::device_registration_state().lock()->device_id.reset();
  EXPECT_EQ(device_apps_query(), "deviceId=zuno-abc");
  EXPECT_EQ(issuer.requests_to("/api/broker/apps")[0]["method"], "GET");

  // The identity app acting on a broker authorisation answers the desktop apps that wait; other requests do not.
  IdentitySignInCount heard;
  // The X at the end shows that the start of the path is what counts.
  ASSERT_TRUE(issuer_request(*context, {{"method", "POST"}, {"path", "/api/broker/authorizeX"}}).contains("value"));
  ASSERT_TRUE(issuer_request(*context, {{"method", "POST"}, {"path", "/api/other"}}).contains("value"));
  // Only the broker authorisation is counted. The sign-in at the top came before the counter was
  // in place.
  EXPECT_EQ(heard.count, 1);
}

}  // namespace
}  // namespace morva::host
