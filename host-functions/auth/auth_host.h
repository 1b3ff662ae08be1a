// The sign-in host of one app: its OIDC settings, the custody of its tokens, and the steps of an authorization-code
// sign-in with PKCE (RFC 7636): the authorization URL, the redirect's check and code exchange, the id token's
// checks, and keeping the custodied tokens fresh. Shared by the page's host calls, the sign-in workers and the
// process-wide sign-in slots; every member that changes sits behind a mutex of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/auth/oidc/provider.h"
#include "host-functions/custody/custody.h"
#include "host-functions/host_call.h"
#include "morva-base/url.h"

namespace morva::host {

inline constexpr std::string_view kIdentityAppClientId = "vantrel-id";
// A token that expires within this many seconds is renewed before it is handed out.
inline constexpr std::uint64_t kRefreshMarginSeconds = 30;
// How long an authorization request waits for its redirect.
inline constexpr std::chrono::minutes kPendingAuthorizationLifetime{10};

struct AuthConfig {
  std::string issuer;
  std::string client_id;
  std::string redirect_uri;
  std::vector<std::string> scopes;
};

// Told when the custodied session ends on the identity service's word.
class AuthEventSink {
 public:
  virtual ~AuthEventSink() = default;
  [[nodiscard]] virtual std::string debug_form() const = 0;
  virtual void session_expired() = 0;
};

// What the redirect of one authorization request must prove. Never logged, never shown.
struct PendingAuthorization {
  std::string state;
  std::string code_verifier;
  std::string nonce;
  std::chrono::steady_clock::time_point started;
};

// The one-time-code challenge or passkey ceremony of a native sign-in awaiting its next step. Never logged.
struct PendingNativeSignIn {
  std::string id;  // the challengeId or ceremonyId
  std::string code_verifier;
};

struct AuthorizationRequest {
  std::string authorization_url;
  std::string state;
};

enum class RefreshOutcome { Refreshed, SessionEnded };

struct AuthHost final : HostSession {
  using UnixClock = std::function<std::uint64_t()>;
  using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

  // Checks the scope rule and parses the issuer and redirect URI (InvalidArgument on failure).
  [[nodiscard]] static std::expected<std::shared_ptr<AuthHost>, HostError> create(std::string custody_scope,
                                                                                 AuthConfig config,
                                                                                 std::shared_ptr<TokenStore> store);

  const std::string custody_scope;
  const AuthConfig config;
  const base::Url redirect;
  const std::shared_ptr<TokenStore> token_store;
  // The user's ".morva" folder: refreshes of one custody scope take a profile lock there, so two processes never
  // send one refresh token twice. None: refreshes exclude each other within this process only.
  std::optional<std::filesystem::path> refresh_lock_folder;
  std::shared_ptr<AuthEventSink> event_sink;
  UnixClock unix_now;
  SteadyClock steady_now = std::chrono::steady_clock::now;
  // This installation's id at the identity service, sent with the device's app list and broker authorisations:
  // the push device id ("zuno-...") once the installation key has given one, kept from then on; none before.
  [[nodiscard]] std::optional<std::string> installation_id();
  void set_installation_id(std::string id);

  // ---- Provider metadata, cached for the host's life (a failure is not cached) ----
  [[nodiscard]] std::expected<ProviderMetadata, HostError> provider_metadata();
  // The issuer's keys: the cached set, or with `refetch` a new fetch that replaces it.
  [[nodiscard]] std::expected<base::json::Json, HostError> signing_keys(bool refetch);

  // ---- Sign-in ----
  // Builds the authorization URL and keeps what its redirect must prove, replacing an earlier request.
  [[nodiscard]] std::expected<AuthorizationRequest, HostError> start_oidc_login();
  // Whether the redirect URI's scheme, host, port (a default one counts as none) and path are the URL's.
  [[nodiscard]] bool matches_redirect_uri(const base::Url& url) const;
  // Completes the sign-in from its redirect: the claims of the new session.
  [[nodiscard]] std::expected<base::json::Json, HostError> handle_login_callback(std::string_view callback);
  // Redeems a code obtained another way (its own verifier and redirect URI); no nonce to check.
  [[nodiscard]] std::expected<base::json::Json, HostError> redeem_authorization_code(std::string_view code,
                                                                                    std::string_view verifier,
                                                                                    std::string_view redirect_uri);
  [[nodiscard]] bool has_pending_authorization();

  // ---- Custody ----
  [[nodiscard]] std::expected<std::optional<base::json::Json>, HostError> custodied_claims();
  [[nodiscard]] std::expected<void, HostError> end_session();
  [[nodiscard]] std::expected<RefreshOutcome, HostError> refresh_tokens();
  // The custodied set, renewed first when it expires within 30 s; an expiring set is returned when the renewal
  // fails only while it has not expired yet.
  [[nodiscard]] std::expected<std::optional<TokenSet>, HostError> fresh_token_set();

  // ---- HostSession ----
  [[nodiscard]] std::expected<std::optional<std::string>, HostError> bearer_for_audience(
      std::string_view audience) override;
  [[nodiscard]] std::expected<bool, HostError> refresh_token_set() override;

  // ---- Native sign-in: at most one entry, a new one replacing the old ----
  void store_pending_native(PendingNativeSignIn entry);
  [[nodiscard]] std::optional<PendingNativeSignIn> take_pending_native();
  [[nodiscard]] std::optional<std::string> pending_native_id();

  // For tests: the verifier of the pending request replaced, to show that the token endpoint checks it.
  void replace_pending_verifier_for_testing(std::string verifier);

  AuthHost(std::string scope, AuthConfig config, base::Url redirect, std::shared_ptr<TokenStore> store);

 private:
  [[nodiscard]] std::expected<base::json::Json, HostError> checked_id_claims(std::string_view id_token,
                                                                            const ProviderMetadata& metadata);
  [[nodiscard]] std::expected<base::json::Json, HostError> store_token_response(const struct TokenResponse& response,
                                                                               base::json::Json claims);
  [[nodiscard]] std::expected<RefreshOutcome, HostError> refresh_locked();

  std::mutex metadata_mutex_;
  std::optional<ProviderMetadata> metadata_;
  std::mutex pending_mutex_;
  std::optional<PendingAuthorization> pending_;
  std::mutex native_mutex_;
  std::optional<PendingNativeSignIn> native_;
  std::mutex installation_mutex_;
  std::optional<std::string> installation_id_;
};

// 32 random bytes as unpadded base64url (43 characters).
[[nodiscard]] std::string random_url_token();
struct PkcePair {
  std::string verifier;
  std::string challenge;  // S256
};
[[nodiscard]] PkcePair pkce_pair();

// Starts a detached thread with that name (at most 15 characters); the system's text when none could be started.
[[nodiscard]] std::expected<void, std::string> start_auth_thread(const char* name, std::function<void()> body);

}  // namespace morva::host
