/*
 * Signs a user in through OpenID Connect with PKCE, keeps the tokens in a TokenStore under one
 * custody scope and renews them. start_oidc_login builds the authorization URL and remembers one
 * pending request; handle_login_callback uses that request up, exchanges the code, checks the ID
 * token and stores the set. Later, bearer_for_audience goes through fresh_token_set, which calls
 * refresh_tokens when expiry is near. Renewal runs under a lock per scope and, when a lock folder
 * is set, a lock across processes. Provider metadata and signing keys are cached behind one mutex.
 */
#include "host-functions/auth/auth_host.h"

#include <nlohmann/json.hpp>
#include <pthread.h>

#include <array>
#include <map>
#include <system_error>
#include <thread>

#include "host-functions/auth/oidc/id_token.h"
#include "host-functions/auth/oidc/token_endpoint.h"
#include "host-functions/modules/env.h"
#include "morva-js/dom_shim/core/os_random.h"
#include "morva-base/base64url.h"
#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/sha256.h"
#include "morva-scene/loader/form_submission.h"
#include "morva-scene/push/device_registration.h"
#include "platform/profile_lock/profile_lock.h"

namespace morva::host {

namespace {

using base::json::Json;

constexpr std::string_view kLogin = "host.auth.login";
constexpr std::string_view kCallback = "host.auth.callback";
constexpr std::string_view kExchange = "host.auth.exchange";
constexpr std::string_view kRefresh = "host.auth.refresh";
// The error text in check_custody_scope spells this number out, so the two have to change
// together.
constexpr std::size_t kMaxScopeBytes = 192;

HostError failed(std::string_view operation, std::string message) {
  return HostError::operation_failed(operation, std::move(message));
}

std::uint64_t system_unix_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives a negative count, which as an unsigned number would be a time in
  // the far future.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::expected<void, HostError> check_custody_scope(std::string_view scope) {
  const std::string_view trimmed = base::trim_ascii(scope);
  if (trimmed.empty()) return std::unexpected(HostError::invalid_argument("host auth scope must not be empty"));
  if (trimmed.size() > kMaxScopeBytes) {
    return std::unexpected(HostError::invalid_argument("host auth scope must be at most 192 bytes"));
  }
  for (const char c : trimmed) {
    if (!is_host_name_char(c)) {
      return std::unexpected(HostError::invalid_argument(
          "host auth scope may contain only letters, numbers, '.', '_', '-', and ':'"));
    }
  }
  return {};
}

// The port as text, empty when it is missing or the scheme's default, so that for https no port
// and 443 compare as equal.
std::string default_port_free(const base::Url& url) {
  const std::optional<std::uint16_t> port = url.port_number();
  if (!port || port == base::default_port(url.scheme())) return "";
  return std::to_string(*port);
}

// The query's pairs as application/x-www-form-urlencoded reads them; a later pair replaces an earlier one.
std::map<std::string, std::string> query_pairs(const base::Url& url) {
  std::map<std::string, std::string> pairs;
  if (!url.query()) return pairs;
  const auto decode = [](std::string_view text) {
    std::string plus(text);
    for (char& c : plus) {
      // Done before the percent decoding, so that an encoded plus survives: "a+b%2Bc" becomes "a
      // b+c". In the other order both would turn into spaces.
      if (c == '+') c = ' ';
    }
    return base::percent_decode(plus);
  };
  std::string_view rest = *url.query();
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    // Splits at the first '=', so "code=a=b" gives the value "a=b", and a name without '=' gets
    // the empty text.
    pairs[decode(piece.substr(0, eq))] = eq == std::string_view::npos ? "" : decode(piece.substr(eq + 1));
  }
  return pairs;
}

// One refresh lock per custody scope, for the life of the process.
std::shared_ptr<std::mutex> refresh_lock_for(const std::string& scope) {
  // Static, so two AuthHost objects with the same scope in this process share one lock.
  static base::Locked<std::map<std::string, std::shared_ptr<std::mutex>>> locks;
  auto held = locks.lock();
  std::shared_ptr<std::mutex>& lock = (*held)[scope];
  if (!lock) lock = std::make_shared<std::mutex>();
  // The caller gets its own reference and waits on it after the map's lock is released, so a long
  // refresh in one scope does not hold up another.
  return lock;
}

}  // namespace

// Serves as state, nonce and PKCE verifier. 32 bytes are 256 bits, or 43 base64url digits, which
// is the shortest verifier PKCE allows; fewer bytes would make it too short.
std::string random_url_token() {
  std::array<std::uint8_t, 32> bytes{};
  js::fill_os_random(bytes);
  return base::encode_base64url(bytes);
}

PkcePair pkce_pair() {
  PkcePair pair{random_url_token(), ""};
  base::Sha256 digest;
  // The hash covers the encoded text of the verifier and not its 32 raw bytes, because the text is
  // what the provider later receives and hashes. This is the "S256" method named in
  // start_oidc_login.
  digest.update(pair.verifier);
  pair.challenge = base::encode_base64url(digest.finish());
  return pair;
}

// Keeps the first id it gets and returns that from then on; while none is held, each call asks the
// registration state again. An id given to set_installation_id earlier takes its place.
std::optional<std::string> AuthHost::installation_id() {
  std::scoped_lock lock(installation_mutex_);
  if (!installation_id_) {
    // The push registration derives it from the installation key, on its own schedule.
    installation_id_ = scene::device_registration_state().lock()->device_id;
  }
  return installation_id_;
}

void AuthHost::set_installation_id(std::string id) {
  std::scoped_lock lock(installation_mutex_);
  installation_id_ = std::move(id);
}

// Checks nothing itself; create() does the checks first. Expiry times and ID token checks read the
// time through unix_now, so replacing that member moves them together.
AuthHost::AuthHost(std::string scope, AuthConfig config_in, base::Url redirect_in, std::shared_ptr<TokenStore> store)
    : custody_scope(std::move(scope)),
      config(std::move(config_in)),
      redirect(std::move(redirect_in)),
      token_store(std::move(store)),
      unix_now(system_unix_now) {}

std::expected<std::shared_ptr<AuthHost>, HostError> AuthHost::create(std::string custody_scope, AuthConfig config,
                                                                     std::shared_ptr<TokenStore> store) {
  MORVA_TRY(check_custody_scope(custody_scope));
  // The issuer is parsed here just to reject a bad one early; discovery uses the text from the
  // config.
  if (base::Result<base::Url> issuer = base::Url::parse(config.issuer); !issuer) {
    return std::unexpected(HostError::invalid_argument("issuer is not a valid URL: " + issuer.error().message()));
  }
  // The parsed form is kept for comparing callbacks, while the config's own text is what goes to
  // the provider.
  base::Result<base::Url> redirect = base::Url::parse(config.redirect_uri);
  if (!redirect) {
    return std::unexpected(HostError::invalid_argument("redirect_uri is not a valid URL: " + redirect.error().message()));
  }
  return std::make_shared<AuthHost>(std::move(custody_scope), std::move(config), std::move(*redirect), std::move(store));
}

// Returns a copy, so callers use it without the lock. A failed discovery leaves the cache empty,
// and the next call tries again.
std::expected<ProviderMetadata, HostError> AuthHost::provider_metadata() {
  std::lock_guard lock(metadata_mutex_);
  if (!metadata_) {
    // Held across the fetch: concurrent callers wait and then find the cache filled.
    MORVA_TRY_ASSIGN(metadata_, discover_provider(config.issuer));
  }
  return *metadata_;
}

std::expected<Json, HostError> AuthHost::signing_keys(bool refetch) {
  // Must come before the lock below, as provider_metadata takes the same mutex. Once it has
  // succeeded, metadata_ is filled and can be dereferenced.
  MORVA_TRY_ASSIGN(const ProviderMetadata metadata, provider_metadata());
  std::lock_guard lock(metadata_mutex_);
  if (!refetch && metadata_->jwks) return *metadata_->jwks;
  // A failed fetch returns here and leaves the keys cached earlier in place.
  MORVA_TRY_ASSIGN(Json keys, fetch_jwks(metadata));
  metadata_->jwks = std::make_shared<const Json>(keys);
  return keys;
}

// There is room for one pending request, so a second start replaces the first, whose callback is
// then refused as an unknown state. The slot is written last, so a failure on the way leaves an
// earlier request usable.
std::expected<AuthorizationRequest, HostError> AuthHost::start_oidc_login() {
  MORVA_TRY_ASSIGN(const ProviderMetadata metadata, provider_metadata());
  const PkcePair pkce = pkce_pair();
  const std::string state = random_url_token();
  const std::string nonce = random_url_token();
  base::Result<base::Url> endpoint = base::Url::parse(metadata.authorization_endpoint);
  if (!endpoint) {
    return std::unexpected(failed(kLogin, "authorization_endpoint is not a valid URL: " + endpoint.error().message()));
  }
  std::string scope;
  // Joins the names with single spaces and none in front: "openid", "email" gives "openid email".
  for (const std::string& name : config.scopes) scope += (scope.empty() ? "" : " ") + name;
  const std::string pairs = scene::form_urlencoded({{"response_type", "code"},
                                                    {"client_id", config.client_id},
                                                    {"redirect_uri", config.redirect_uri},
                                                    {"scope", scope},
                                                    {"state", state},
                                                    {"nonce", nonce},
                                                    {"code_challenge", pkce.challenge},
                                                    {"code_challenge_method", "S256"}});
  const std::string existing = endpoint->query().value_or("");
  std::string url = endpoint->serialize(true);
  const std::size_t query_at = url.find('?');
  if (query_at != std::string::npos) url.resize(query_at);
  // Keeps a query the endpoint already has: "p=1" is followed by "&" and the new pairs. The old
  // query was cut off above so that it does not appear twice.
  url += "?" + (existing.empty() ? pairs : existing + "&" + pairs);
  // The fragment has to come last, or the added pairs would become part of it.
  if (endpoint->fragment()) url += "#" + *endpoint->fragment();
  {
    std::lock_guard lock(pending_mutex_);
    // The verifier and the nonce wait here for the callback; of the verifier, the URL carries just
    // the hash.
    pending_ = PendingAuthorization{state, pkce.verifier, nonce, steady_now()};
  }
  return AuthorizationRequest{std::move(url), state};
}

// Query and fragment are left out of the comparison, since the provider adds its answer to the
// query.
bool AuthHost::matches_redirect_uri(const base::Url& url) const {
  return url.scheme() == redirect.scheme() && url.hostname() == redirect.hostname() &&
         url.has_host() == redirect.has_host() && default_port_free(url) == default_port_free(redirect) &&
         url.pathname() == redirect.pathname();
}

bool AuthHost::has_pending_authorization() {
  std::lock_guard lock(pending_mutex_);
  return pending_.has_value();
}

// Swaps the verifier after its challenge has gone out, so the two no longer belong together; does
// nothing without a pending request.
void AuthHost::replace_pending_verifier_for_testing(std::string verifier) {
  std::lock_guard lock(pending_mutex_);
  if (pending_) pending_->code_verifier = std::move(verifier);
}

// The keys are handed over as a callback, so verify_id_token decides whether the cached ones will
// do or a new fetch is needed.
std::expected<Json, HostError> AuthHost::checked_id_claims(std::string_view id_token, const ProviderMetadata& metadata) {
  return verify_id_token(id_token, IdTokenExpectations{metadata.issuer, config.client_id, unix_now()},
                         [this](bool refetch) { return signing_keys(refetch); });
}

// The order of the checks matters: first the redirect, then the state, and then the provider's
// error or code. A callback with a foreign state is turned away before anything it says is acted
// on, and leaves the pending request in place for the real one.
std::expected<Json, HostError> AuthHost::handle_login_callback(std::string_view callback) {
  base::Result<base::Url> url = base::Url::parse(callback);
  if (!url) return std::unexpected(HostError::invalid_argument("callback is not a valid URL: " + url.error().message()));
  if (!matches_redirect_uri(*url)) {
    return std::unexpected(failed(kCallback, "callback does not match the registered redirect URI"));
  }
  const std::map<std::string, std::string> query = query_pairs(*url);
  const auto state = query.find("state");
  if (state == query.end()) return std::unexpected(failed(kCallback, "callback is missing the state parameter"));
  PendingAuthorization pending;
  {
    std::lock_guard lock(pending_mutex_);
    // A request whose redirect never came is not kept open for ever.
    if (pending_ && steady_now() - pending_->started > kPendingAuthorizationLifetime) pending_.reset();
    if (!pending_ || pending_->state != state->second) {
      return std::unexpected(failed(kCallback, "unknown or already-used login state"));
    }
    pending = std::move(*pending_);
    // Used up before the outcome is known, so a repeated callback fails, and after a refusal or a
    // failed exchange the login has to start again. Moving the value out does not empty the
    // optional, hence the reset.
    pending_.reset();
  }
  if (const auto error = query.find("error"); error != query.end()) {
    std::string detail = error->second;
    if (const auto description = query.find("error_description"); description != query.end()) {
      detail += ": " + description->second;
    }
    return std::unexpected(failed(kCallback, "authorization was refused: " + detail));
  }
  const auto code = query.find("code");
  if (code == query.end()) return std::unexpected(failed(kCallback, "callback carries neither a code nor an error"));
  // The pending lock is already released, so the network calls from here on do not block a new
  // login or has_pending_authorization.
  MORVA_TRY_ASSIGN(const ProviderMetadata metadata, provider_metadata());
  // The redirect URI has to be the one sent with the authorization request, and the verifier lets
  // the provider check the earlier challenge.
  std::expected<TokenResponse, TokenEndpointFailure> response =
      post_token_request(kExchange, metadata.token_endpoint,
                         {{"grant_type", "authorization_code"},
                          {"code", code->second},
                          {"code_verifier", pending.code_verifier},
                          {"redirect_uri", config.redirect_uri},
                          {"client_id", config.client_id}});
  if (!response) return std::unexpected(token_endpoint_error(std::move(response.error()), kExchange));
  MORVA_TRY(check_bearer_token_type(response->token_type, kExchange));
  // Required here because the nonce that ties the answer to this login is inside it.
  if (!response->id_token) {
    return std::unexpected(
        failed(kExchange, "token response did not include an id_token (is the `openid` scope granted?)"));
  }
  MORVA_TRY_ASSIGN(Json claims, checked_id_claims(*response->id_token, metadata));
  const auto nonce = claims.find("nonce");
  // A nonce that is missing, not a string or different ends the login before anything is stored.
  if (nonce == claims.end() || !nonce->is_string() || nonce->get<std::string>() != pending.nonce) {
    return std::unexpected(failed(kExchange, "id_token nonce does not match this login attempt"));
  }
  return store_token_response(*response, std::move(claims));
}

// For a caller that brings its own verifier and redirect URI; pending_ is neither read nor
// changed. Without an ID token the claims are stored and returned as an empty object.
std::expected<Json, HostError> AuthHost::redeem_authorization_code(std::string_view code, std::string_view verifier,
                                                                   std::string_view redirect_uri) {
  MORVA_TRY_ASSIGN(const ProviderMetadata metadata, provider_metadata());
  std::expected<TokenResponse, TokenEndpointFailure> response =
      post_token_request(kExchange, metadata.token_endpoint,
                         {{"grant_type", "authorization_code"},
                          {"code", std::string(code)},
                          {"code_verifier", std::string(verifier)},
                          {"redirect_uri", std::string(redirect_uri)},
                          {"client_id", config.client_id}});
  if (!response) return std::unexpected(token_endpoint_error(std::move(response.error()), kExchange));
  MORVA_TRY(check_bearer_token_type(response->token_type, kExchange));
  Json claims = Json::object();
  if (response->id_token) {
    MORVA_TRY_ASSIGN(claims, checked_id_claims(*response->id_token, metadata));
  }
  return store_token_response(*response, std::move(claims));
}

std::expected<Json, HostError> AuthHost::store_token_response(const TokenResponse& response, Json claims) {
  TokenSet set;
  set.access_token = response.access_token;
  set.refresh_token = response.refresh_token;
  set.id_claims = claims;
  // An access token that cannot be decoded is no error: the set is stored without audiences, and
  // bearer_for_audience then finds no match for it.
  if (std::expected<Json, HostError> access = decode_id_token_claims(response.access_token)) {
    set.audiences = token_audiences(*access);
  }
  set.expires_at_unix = expires_at_unix_after(response.expires_in, unix_now());
  // Claims are returned after the set is stored; if storing fails, the caller gets that error and
  // not a login.
  MORVA_TRY(token_store->store(custody_scope, set));
  return claims;
}

// An error means the store failed, an empty result means no session. It does not look at the
// expiry or refresh, so the claims may belong to a token that has run out.
std::expected<std::optional<Json>, HostError> AuthHost::custodied_claims() {
  MORVA_TRY_ASSIGN(const std::optional<TokenSet> set, token_store->load(custody_scope));
  if (!set) return std::optional<Json>();
  return std::optional<Json>(set->id_claims);
}

std::expected<void, HostError> AuthHost::end_session() {
  // Clearing comes first: if it fails, no event is sent and the error goes to the caller.
  MORVA_TRY(token_store->clear(custody_scope));
  if (event_sink) event_sink->session_expired();
  return {};
}

// Threads of this process queue on the mutex before the lock between processes is tried. On return
// the locks go in reverse order, and the shared pointer, declared first, keeps the mutex alive
// until it is released.
std::expected<RefreshOutcome, HostError> AuthHost::refresh_tokens() {
  const std::shared_ptr<std::mutex> lock = refresh_lock_for(custody_scope);
  std::lock_guard held(*lock);
  // Under rotation a refresh token is good once: another process of this user must not send it too.
  std::optional<platform::ProfileLock> across_processes;
  if (refresh_lock_folder) {
    base::Result<platform::ProfileLock> acquired =
        platform::ProfileLock::acquire(*refresh_lock_folder, custody_scope + ".refresh");
    if (!acquired) return std::unexpected(failed(kRefresh, "refresh lock failed: " + acquired.error().one_line()));
    across_processes = std::move(*acquired);
  }
  return refresh_locked();
}

// Expects the caller to hold the refresh locks. SessionEnded is a normal result; errors are for
// failures that do not prove the refresh token dead.
std::expected<RefreshOutcome, HostError> AuthHost::refresh_locked() {
  // Read past any cache: the set another process stored while this one waited is the one to renew.
  MORVA_TRY_ASSIGN(std::optional<TokenSet> set, token_store->load_uncached(custody_scope));
  // Nothing was stored, so there is nothing to clear and no event to send.
  if (!set) return RefreshOutcome::SessionEnded;
  if (!set->refresh_token) {
    MORVA_TRY(end_session());
    return RefreshOutcome::SessionEnded;
  }
  MORVA_TRY_ASSIGN(const ProviderMetadata metadata, provider_metadata());
  std::expected<TokenResponse, TokenEndpointFailure> response;
  // Sends two requests at most: the second follows when the store holds a different refresh token
  // after the first was refused.
  for (int attempt = 0;; ++attempt) {
    response = post_token_request(kRefresh, metadata.token_endpoint,
                                  {{"grant_type", "refresh_token"},
                                   {"refresh_token", *set->refresh_token},
                                   {"client_id", config.client_id}});
    if (response) break;
    const auto* rejected = std::get_if<TokenRejected>(&response.error());
    // Just this answer, with a 4xx status, ends the session. A network failure or a 503 is
    // returned as an error and the stored set stays for a later try.
    const bool invalid_grant =
        rejected && rejected->error == "invalid_grant" && rejected->status >= 400 && rejected->status <= 499;
    if (!invalid_grant) return std::unexpected(token_endpoint_error(std::move(response.error()), kRefresh));
    // A writer that took no refresh lock (a sign-in meanwhile) may have replaced the token: try the new one once.
    MORVA_TRY_ASSIGN(std::optional<TokenSet> now, token_store->load_uncached(custody_scope));
    if (attempt == 0 && now && now->refresh_token && now->refresh_token != set->refresh_token) {
      // Replaces the whole set, so the claims and the refresh token carried over below also come
      // from the newer one.
      set = std::move(now);
      continue;
    }
    MORVA_TRY(end_session());
    return RefreshOutcome::SessionEnded;
  }
  MORVA_TRY(check_bearer_token_type(response->token_type, kRefresh));
  TokenSet renewed;
  // A refresh answer may come without an ID token; the claims from before are then kept.
  renewed.id_claims = set->id_claims;
  if (response->id_token) {
    MORVA_TRY_ASSIGN(renewed.id_claims, checked_id_claims(*response->id_token, metadata));
  }
  if (std::expected<Json, HostError> access = decode_id_token_claims(response->access_token)) {
    renewed.audiences = token_audiences(*access);
  }
  // A provider that does not rotate sends no new refresh token. Without keeping the old one, the
  // next refresh would find none and end the session.
  renewed.refresh_token = response->refresh_token ? response->refresh_token : set->refresh_token;
  renewed.access_token = response->access_token;
  renewed.expires_at_unix = expires_at_unix_after(response->expires_in, unix_now());
  // Stored while the locks are still held, so the next one waiting reads the renewed set.
  MORVA_TRY(token_store->store(custody_scope, renewed));
  return RefreshOutcome::Refreshed;
}

// An empty result means no session. A set without an expiry time is returned as it is and never
// refreshed here.
std::expected<std::optional<TokenSet>, HostError> AuthHost::fresh_token_set() {
  MORVA_TRY_ASSIGN(std::optional<TokenSet> set, token_store->load(custody_scope));
  if (!set || !set->expires_at_unix) return set;
  const std::uint64_t now = unix_now();
  // With now at 1000, a token that expires exactly at 1000 plus the margin is refreshed; one
  // second later and it is returned unchanged.
  if (*set->expires_at_unix > now + kRefreshMarginSeconds) return set;
  std::expected<RefreshOutcome, HostError> refreshed = refresh_tokens();
  if (!refreshed) {
    // An expiring token still serves while the issuer is out of reach; an expired one does not.
    if (*set->expires_at_unix > now) return set;
    return std::unexpected(std::move(refreshed.error()));
  }
  if (*refreshed == RefreshOutcome::SessionEnded) return std::optional<TokenSet>();
  // Loaded again because `set` still holds the tokens from before the refresh.
  return token_store->load(custody_scope);
}

// Compares the audience exactly. The empty result stands both for no session and for a token not
// meant for this audience, so a caller cannot tell them apart.
std::expected<std::optional<std::string>, HostError> AuthHost::bearer_for_audience(std::string_view audience) {
  MORVA_TRY_ASSIGN(const std::optional<TokenSet> set, fresh_token_set());
  if (!set) return std::optional<std::string>();
  for (const std::string& named : set->audiences) {
    if (named == audience) return std::optional<std::string>(set->access_token);
  }
  return std::optional<std::string>();
}

// Refreshes whatever the expiry says. False means there is no session left; a failed attempt comes
// back as an error.
std::expected<bool, HostError> AuthHost::refresh_token_set() {
  MORVA_TRY_ASSIGN(const RefreshOutcome outcome, refresh_tokens());
  return outcome == RefreshOutcome::Refreshed;
}

// One slot: a later entry replaces an earlier one that was not taken.
void AuthHost::store_pending_native(PendingNativeSignIn entry) {
  std::lock_guard lock(native_mutex_);
  native_ = std::move(entry);
}

std::optional<PendingNativeSignIn> AuthHost::take_pending_native() {
  std::lock_guard lock(native_mutex_);
  // Reads and empties the slot under one lock, so two callers cannot both receive the same entry.
  return std::exchange(native_, std::nullopt);
}

// Looks at the entry without taking it, so it may be gone by the time take_pending_native is
// called.
std::optional<std::string> AuthHost::pending_native_id() {
  std::lock_guard lock(native_mutex_);
  if (!native_) return std::nullopt;
  return native_->id;
}

// The thread is detached and nobody can join it, so `body` must own or keep alive what it uses.
// `name` is captured as a bare pointer and has to outlive the start; a string literal does.
std::expected<void, std::string> start_auth_thread(const char* name, std::function<void()> body) {
  try {
    std::thread([name, body = std::move(body)] {
      // Linux refuses names longer than 15 characters; the result is not looked at, so the thread
      // then runs without the name.
      pthread_setname_np(pthread_self(), name);
      body();
    }).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return {};
}

}  // namespace morva::host
