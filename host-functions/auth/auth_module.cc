/*
 * Answers the page's host.auth calls, picking the handler by method name. A login or native step
 * runs on a detached thread that sends one outcome down a channel; the receiver is parked in the
 * page's slot, and loginPoll must be called until it collects that outcome. Login branches on the
 * client id: the identity app gets an authorization URL to open, other apps go through the broker
 * worker. The claims and verifySession calls instead wait briefly for their thread. Workers and
 * broker hooks are process-wide and can be replaced behind locks.
 */
#include "host-functions/auth/auth_module.h"

#include <nlohmann/json.hpp>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <variant>

#include "host-functions/auth/issuer_requests.h"
#include "host-functions/auth/native_sign_in.h"
#include "host-functions/auth/oidc/token_endpoint.h"
#include "host-functions/auth/sign_in_slots.h"
#include "host-functions/dispatch.h"
#include "morva-base/channel.h"
#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-net/cookie_store.h"
#include "morva-scene/page/navigation/sign_in_completion.h"
#include "morva-scene/push/device_registration.h"

namespace morva::host {

namespace {

using base::json::Json;

constexpr std::string_view kAuth = "host.auth";
constexpr std::string_view kLogin = "host.auth.login";
constexpr auto kCustodyWait = std::chrono::seconds(5);

template <class T>
using Outcome = std::expected<T, HostError>;

HostResult failed(std::string_view operation, std::string message) {
  return std::unexpected(HostError::operation_failed(operation, std::move(message)));
}

// Without the identity app's broker client there is no broker to reach.
Outcome<BrokerLoginOutcome> no_broker(std::shared_ptr<AuthHost>) {
  // With this worker login still answers loginPreparing; the failure reaches the page at
  // loginPoll, through broker_answer.
  return BrokerLoginOutcome{BrokerLoginOutcome::Kind::Unreachable, nullptr, ""};
}

// Built on first use, so a setter finds a ready slot whatever the order of static initialisation.
// It holds no_broker at first, and again after an empty worker is set, so login can call its copy
// untested.
base::Locked<BrokerLoginWorker>& broker_worker_slot() {
  static base::Locked<BrokerLoginWorker> slot{no_broker};
  return slot;
}

base::Locked<IdentityBrokerHooks>& broker_hooks_slot() {
  static base::Locked<IdentityBrokerHooks> slot;
  return slot;
}

base::Locked<NativeLoginWorker>& native_worker_slot() {
  static base::Locked<NativeLoginWorker> slot{run_native_sign_in_step};
  return slot;
}

}  // namespace

// One page's work in progress. The slot holds at most one sign-in preparation, while issuer
// requests have a table of their own and do not occupy it. The call context keeps this state
// between calls; without that, loginPoll would not find what login started.
struct AuthPageState {
  struct Idle {};
  struct Direct {
    base::Receiver<Outcome<AuthorizationRequest>> receiver;
  };
  struct Broker {
    base::Receiver<Outcome<BrokerLoginOutcome>> receiver;
  };
  struct Native {
    base::Receiver<Outcome<Json>> receiver;
    // Fixed when the step starts, since the poll that collects the answer no longer knows which
    // step it was.
    bool may_sign_in = false;
  };
  std::variant<Idle, Direct, Broker, Native> slot;
  IssuerRequestTable requests;
};

void set_broker_login_worker(BrokerLoginWorker worker) {
  *broker_worker_slot().lock() = worker ? std::move(worker) : BrokerLoginWorker(no_broker);
}

void set_native_login_worker(NativeLoginWorker worker) {
  *native_worker_slot().lock() = worker ? std::move(worker) : NativeLoginWorker(run_native_sign_in_step);
}

void set_identity_broker_hooks(IdentityBrokerHooks hooks) { broker_hooks_slot().replace(std::move(hooks)); }

void after_identity_sign_in() {
  const IdentityBrokerHooks hooks = broker_hooks_slot().get();
  if (hooks.after_identity_sign_in) hooks.after_identity_sign_in();
}

std::shared_ptr<AuthPageState> new_auth_page_state() { return std::make_shared<AuthPageState>(); }

namespace {

HostResult login(AuthPageState& page, const std::shared_ptr<AuthHost>& host) {
  // A preparation stays in the slot until a poll collects it, even when its thread has long
  // finished, so a second login fails until then.
  if (!std::holds_alternative<AuthPageState::Idle>(page.slot)) return failed(kLogin, "sign-in is already starting");
  // The identity app signs in for itself and gets a URL to open, with completeLogin or
  // pollCallback finishing the work. Another app asks the broker worker, whose outcome already
  // carries the claims or the reason there are none.
  if (host->config.client_id == kIdentityAppClientId) {
    auto [sender, receiver] = base::channel<Outcome<AuthorizationRequest>>();
    auto started = start_auth_thread("zuno-login", [host, sender = std::move(sender)]() mutable {
      sender.send(host->start_oidc_login());
    });
    if (!started) return failed(kLogin, started.error());
    // Filled only once the thread has started: a failed start leaves the slot idle, so the page
    // can call login again.
    page.slot = AuthPageState::Direct{std::move(receiver)};
  } else {
    // The lock lasts for this copy alone. Held while the worker runs, it would block another
    // page's login and set_broker_login_worker.
    BrokerLoginWorker worker = *broker_worker_slot().lock();
    auto [sender, receiver] = base::channel<Outcome<BrokerLoginOutcome>>();
    auto started = start_auth_thread("zuno-login", [host, worker = std::move(worker), sender = std::move(sender)]() mutable {
      sender.send(worker(host));
    });
    if (!started) return failed(kLogin, started.error());
    page.slot = AuthPageState::Broker{std::move(receiver)};
  }
  return Json{{"loginPreparing", true}};
}

// The arguments a native step reads, checked before anything else.
std::expected<Json, HostError> native_args(std::string_view step, const Json& args) {
  // Only the members a step needs are copied, so others in the page's arguments do not reach the
  // worker. The steps resendOtp and beginPasskeyLogin match no branch and pass on an empty object.
  Json read = Json::object();
  const auto text = [&](const char* name) -> std::expected<void, HostError> {
    MORVA_TRY_ASSIGN(read[name], string_field(args, name));
    return {};
  };
  const auto any = [&](const char* name, const char* missing) -> std::expected<void, HostError> {
    if (!args.is_object() || !args.contains(name)) return std::unexpected(HostError::invalid_argument(missing));
    read[name] = args[name];
    return {};
  };
  if (step == "passwordLogin") {
    MORVA_TRY(text("username"));
    MORVA_TRY(text("password"));
  } else if (step == "verifyOtp") {
    MORVA_TRY(text("code"));
  } else if (step == "finishPasskeyLogin") {
    MORVA_TRY(any("credential", "host.auth.finishPasskeyLogin requires a credential"));
  } else if (step == "signup") {
    MORVA_TRY(any("body", "host.auth.signup requires a body"));
  }
  return read;
}

HostResult start_native_step(AuthPageState& page, const std::shared_ptr<AuthHost>& host, std::string_view step,
                             const Json& args) {
  // Arguments are checked before the slot, so a bad call learns what is wrong with it even while
  // another sign-in runs, and it does not occupy the slot.
  MORVA_TRY_ASSIGN(Json read, native_args(step, args));
  if (!std::holds_alternative<AuthPageState::Idle>(page.slot)) {
    return failed(kAuth, "another authentication request is already running");
  }
  // The steps after which a session may exist.
  const bool may_sign_in = step == "passwordLogin" || step == "verifyOtp" || step == "finishPasskeyLogin";
  NativeLoginWorker worker = *native_worker_slot().lock();
  auto [sender, receiver] = base::channel<Outcome<Json>>();
  // The step name is a view, so the detached thread takes a string of its own; the shared pointer
  // likewise keeps the host alive for as long as the worker needs it.
  auto started = start_auth_thread(
      "zuno-login", [host, worker = std::move(worker), step = std::string(step), read = std::move(read),
                     sender = std::move(sender)]() mutable { sender.send(worker(host, step, read)); });
  if (!started) return failed(kLogin, started.error());
  page.slot = AuthPageState::Native{std::move(receiver), may_sign_in};
  return Json{{"loginPreparing", true}};
}

HostResult start_request(AuthPageState& page, const std::shared_ptr<AuthHost>& host, const Json& args) {
  MORVA_TRY_ASSIGN(std::string method, string_field(args, "method"));
  MORVA_TRY_ASSIGN(std::string path, string_field(args, "path"));
  std::optional<Json> body;
  if (args.contains("body") && !args["body"].is_null()) body = args["body"];
  return page.requests.start(host, std::move(method), std::move(path), std::move(body));
}

HostResult native_answer(Outcome<Json> outcome, bool may_sign_in) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  const Json& value = *outcome;
  // The hook runs only when the step can sign in and the answer is an object whose `sub` is text
  // other than blanks. So {"sub": "u1"} from verifyOtp runs it, while {"sub": " "} does not, nor
  // does a `sub` in a signup answer.
  if (may_sign_in && value.is_object() && value.contains("sub") && value["sub"].is_string() &&
      !base::trim_ascii(value["sub"].get<std::string>()).empty()) {
    // A session now exists: broker requests that waited for one go on.
    after_identity_sign_in();
  }
  return std::move(*outcome);
}

HostResult broker_answer(Outcome<BrokerLoginOutcome> outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  switch (outcome->kind) {
    case BrokerLoginOutcome::Kind::Claims:
      return Json{{"brokered", true}, {"claims", std::move(outcome->claims)}};
    case BrokerLoginOutcome::Kind::ReturnedEarly:
      return failed(kLogin, "Vantrel ID returned before sign-in completed; update and relaunch Vantrel ID");
    case BrokerLoginOutcome::Kind::Refused:
      return failed(kLogin, "Vantrel ID refused this app's sign-in request: " + outcome->reason);
    case BrokerLoginOutcome::Kind::Unreachable:
      break;
  }
  return failed(kLogin, "the Vantrel ID desktop broker is not reachable");
}

HostResult direct_answer(Outcome<AuthorizationRequest> outcome, const std::shared_ptr<AuthHost>& host) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  // Both records are made at the poll, before the page receives the URL, so the sign-in is already
  // known when the page opens it.
  set_in_window_login(host);
  scene::set_pending_in_window_login(scene::PendingInWindowLogin{outcome->state, host->config.client_id});
  Json answer = Json::object();
  answer["authorizeUrl"] = outcome->authorization_url;
  answer["state"] = outcome->state;
  answer["redirectUri"] = host->config.redirect_uri;
  answer["inWindow"] = true;
  return answer;
}

HostResult login_poll(AuthPageState& page, const std::shared_ptr<AuthHost>& host) {
  // The slot is emptied first and refilled only when no result is there yet. A poll that finds
  // nothing puts the state back and answers loginPreparing; the next, with the result in, returns
  // it and leaves the slot idle. An error also frees the slot, so login can start again.
  auto state = std::exchange(page.slot, AuthPageState::Idle{});
  if (std::holds_alternative<AuthPageState::Idle>(state)) return failed(kLogin, "no sign-in preparation is pending");
  const auto collect = [&](auto& receiver, auto answer) -> HostResult {
    base::RecvStatus status = base::RecvStatus::Empty;
    auto outcome = receiver.try_recv(&status);
    if (!outcome) {
      // The sender went away without sending a result. Further polls could not bring one, so the
      // preparation is dropped.
      if (status == base::RecvStatus::Disconnected) {
        return failed(kLogin, "sign-in preparation stopped before returning a result");
      }
      // This moves the variant that `receiver` refers into, so the receiver must not be used after
      // it.
      page.slot = std::move(state);
      return Json{{"loginPreparing", true}};
    }
    return answer(std::move(*outcome));
  };
  if (auto* direct = std::get_if<AuthPageState::Direct>(&state)) {
    return collect(direct->receiver, [&](auto outcome) { return direct_answer(std::move(outcome), host); });
  }
  if (auto* native = std::get_if<AuthPageState::Native>(&state)) {
    const bool may_sign_in = native->may_sign_in;
    return collect(native->receiver, [may_sign_in](auto outcome) { return native_answer(std::move(outcome), may_sign_in); });
  }
  auto& broker = std::get<AuthPageState::Broker>(state);
  return collect(broker.receiver, [](auto outcome) { return broker_answer(std::move(outcome)); });
}

// Keeps three results apart: an error, JSON null when custody holds no claims, and the claims
// themselves.
HostResult claims_result(Outcome<std::optional<Json>> claims) {
  if (!claims) return std::unexpected(std::move(claims.error()));
  return *claims ? std::move(**claims) : Json(nullptr);
}

// Custody can block on the user's keyring: the work runs on its own thread, and the UI thread waits 5 s at most.
template <class T>
Outcome<T> wait_for_custody(const char* label, std::function<Outcome<T>()> work) {
  // The work must own what it touches, as the callers ensure by capturing the host pointer by
  // value: after a timeout the thread is not stopped, and its result goes unread.
  auto [sender, receiver] = base::channel<Outcome<T>>();
  auto started = start_auth_thread("auth-custody", [work = std::move(work), sender = std::move(sender)]() mutable {
    sender.send(work());
  });
  if (!started) {
    return std::unexpected(HostError::operation_failed(kAuth, "failed to spawn the custody worker: " + started.error()));
  }
  std::optional<Outcome<T>> outcome = receiver.recv_timeout(kCustodyWait);
  if (outcome) return std::move(*outcome);
  std::fprintf(stderr,
               "[broker] %s: keychain access exceeded %llds — a macOS keychain authorization prompt is likely pending "
               "(rebuilds re-raise it); approve it, or delete the app's custody item\n",
               label, static_cast<long long>(kCustodyWait.count()));
  return std::unexpected(HostError::operation_failed(
      kAuth, "keychain access is blocked, likely by a pending macOS authorization prompt — approve it and retry"));
}

// Tells whether the custodied session still holds. With a refresh token a renewal is asked for
// even if the access token has time left, so the stored expiry does not decide. SessionEnded gives
// false, but a renewal that fails otherwise is returned as an error.
Outcome<bool> verify_session(const std::shared_ptr<AuthHost>& host) {
  MORVA_TRY_ASSIGN(const std::optional<TokenSet> set, host->token_store->load(host->custody_scope));
  if (!set) return false;
  // Without an expiry the set counts as live. With one the bound is strict: an expiry of 1000 is
  // live at 999 and over at 1000.
  if (!set->refresh_token) {
    // Nothing can renew it: it lives exactly until it expires.
    return !set->expires_at_unix || *set->expires_at_unix > host->unix_now();
  }
  MORVA_TRY_ASSIGN(const RefreshOutcome outcome, host->refresh_tokens());
  return outcome == RefreshOutcome::Refreshed;
}

// The order matters because clearing custody removes the tokens that the first two steps need. A
// load that fails does not stop the sign-out: the push step gets no identity, revocation is
// skipped, and custody is still cleared.
HostResult logout(const std::shared_ptr<AuthHost>& host) {
  // 1. The push device is unregistered with the session's own token, read without waiting on the network.
  Outcome<std::optional<TokenSet>> kept = host->token_store->load(host->custody_scope);
  std::optional<scene::RegistrationIdentity> identity;
  if (kept && *kept) identity = scene::RegistrationIdentity{host->config.client_id, (*kept)->access_token};
  scene::push_registration_sign_out(identity);
  // 2. Revocation at the identity service, in the background.
  if (kept && *kept) {
    // The thread gets copies, as custody is cleared while it may still be running. Its start is
    // not checked, so sign-out goes on without revocation when no thread can be had.
    const TokenSet set = **kept;
    (void)start_auth_thread("zuno-revoke", [issuer = host->config.issuer, set, client = host->config.client_id] {
      revoke_custody_tokens(issuer, set.access_token, set.refresh_token, client);
    });
  }
  // 3. Custody.
  Outcome<bool> removed = host->token_store->clear(host->custody_scope);
  if (!removed) return std::unexpected(std::move(removed.error()));
  // 4. Single sign-out: the identity service's session cookie goes with the tokens.
  if (base::Result<base::Url> issuer = base::Url::parse(host->config.issuer); issuer && issuer->has_host()) {
    const std::string domain = issuer->hostname();
    net::clear_domain_cookies(domain);
    base::progress("host.auth", "single sign-out: expired shared KYX session cookie for " + domain);
  }
  return *removed;
}

HostResult complete_login(const std::shared_ptr<AuthHost>& host, std::string_view url) {
  Outcome<Json> claims = host->handle_login_callback(url);
  if (!claims) return std::unexpected(std::move(claims.error()));
  return std::move(*claims);
}

enum class AuthMethod {
  Login,
  LoginPoll,
  PasswordLogin,
  VerifyOtp,
  ResendOtp,
  BeginPasskeyLogin,
  FinishPasskeyLogin,
  Signup,
  CompleteLogin,
  PollCallback,
  Claims,
  VerifySession,
  Logout,
  TakeEvents,
  PendingConsents,
  DeviceApps,
  Request,
  RequestPoll,
};

// The array size must match the rows. With fewer than 18, the rest would be filled with an empty
// name and the first enumerator, so an empty method name would start a login.
constexpr std::array<std::pair<std::string_view, AuthMethod>, 18> kMethods = {{
    {"login", AuthMethod::Login},
    {"loginPoll", AuthMethod::LoginPoll},
    {"passwordLogin", AuthMethod::PasswordLogin},
    {"verifyOtp", AuthMethod::VerifyOtp},
    {"resendOtp", AuthMethod::ResendOtp},
    {"beginPasskeyLogin", AuthMethod::BeginPasskeyLogin},
    {"finishPasskeyLogin", AuthMethod::FinishPasskeyLogin},
    {"signup", AuthMethod::Signup},
    {"completeLogin", AuthMethod::CompleteLogin},
    {"pollCallback", AuthMethod::PollCallback},
    {"claims", AuthMethod::Claims},
    {"verifySession", AuthMethod::VerifySession},
    {"logout", AuthMethod::Logout},
    {"takeEvents", AuthMethod::TakeEvents},
    {"pendingConsents", AuthMethod::PendingConsents},
    {"deviceApps", AuthMethod::DeviceApps},
    {"request", AuthMethod::Request},
    {"requestPoll", AuthMethod::RequestPoll},
}};

}  // namespace

// Checks run in a fixed order: capability, an available host, readable arguments, a known name.
// The first that fails gives the answer, so malformed arguments are reported even for an unknown
// method.
HostResult dispatch_auth_method(HostCallContext& context, std::string_view method, std::string_view args_text) {
  if (!context.has_capability("host.auth")) return std::unexpected(HostError::CapabilityDenied{"host.auth"});
  if (!context.auth.state) {
    return failed(kAuth, context.auth.unavailable.value_or("host.auth is not available in this build"));
  }
  HostResult args = parse_host_args(args_text);
  if (!args) return args;
  const auto* entry = std::find_if(kMethods.begin(), kMethods.end(), [&](const auto& row) { return row.first == method; });
  if (entry == kMethods.end()) {
    return std::unexpected(HostError::invalid_argument("unknown host.auth method: " + std::string(method)));
  }
  const std::shared_ptr<AuthHost> host = context.auth.state;
  if (!context.auth_page) context.auth_page = new_auth_page_state();
  AuthPageState& page = *context.auth_page;
  switch (entry->second) {
    case AuthMethod::Login:
      return login(page, host);
    case AuthMethod::LoginPoll:
      return login_poll(page, host);
    case AuthMethod::CompleteLogin: {
      std::expected<std::string, HostError> url = string_field(*args, "url");
      if (!url) return std::unexpected(std::move(url.error()));
      return complete_login(host, *url);
    }
    case AuthMethod::PollCallback: {
      std::optional<std::string> url = take_login_callback(host->config.redirect_uri);
      // No redirect yet is an ordinary answer, null, so the page can go on polling.
      if (!url) return Json(nullptr);
      return complete_login(host, *url);
    }
    case AuthMethod::Claims:
      return claims_result(
          wait_for_custody<std::optional<Json>>("claims", [host] { return host->custodied_claims(); }));
    case AuthMethod::VerifySession: {
      Outcome<bool> live = wait_for_custody<bool>("verifySession", [host] { return verify_session(host); });
      if (!live) return std::unexpected(std::move(live.error()));
      return *live;
    }
    case AuthMethod::Logout:
      return logout(host);
    case AuthMethod::PasswordLogin:
    case AuthMethod::VerifyOtp:
    case AuthMethod::ResendOtp:
    case AuthMethod::BeginPasskeyLogin:
    case AuthMethod::FinishPasskeyLogin:
    case AuthMethod::Signup:
      return start_native_step(page, host, entry->first, *args);
    case AuthMethod::TakeEvents: {
      Json names = Json::array();
      for (std::string& name : take_auth_events()) names.push_back(std::move(name));
      return names;
    }
    case AuthMethod::Request:
      return start_request(page, host, *args);
    case AuthMethod::RequestPoll:
      // The identity app has acted on a broker authorisation: the requests that waited for it go on.
      return page.requests.poll(*args, after_identity_sign_in);
    case AuthMethod::DeviceApps:
      return start_device_apps_request(page.requests, host);
    case AuthMethod::PendingConsents: {
      const IdentityBrokerHooks hooks = broker_hooks_slot().get();
      // Without a hook the page gets an empty array and not an error.
      return hooks.pending_consents ? hooks.pending_consents() : Json::array();
    }
  }
  return failed(kAuth, "host.auth." + std::string(method) + " is not available in this build");
}

}  // namespace morva::host
