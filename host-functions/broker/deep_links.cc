/*
 * Routes an opened URL through tests in a fixed order: sign-in redirect, flip reply, flip request;
 * a link that none of them claims is queued as a pending intent. A flip request is parsed and its
 * reply address checked, then it is either decided at once or held until
 * `answer_early_flip_request` runs. One locked set of slots carries the scheme, the
 * unsigned-callers setting, the held request and the reply's text between these calls. That lock
 * is not held while the broker decides.
 */
#include "host-functions/broker/deep_links.h"

#include <spdlog/logger.h>

#include "host-functions/auth/sign_in_slots.h"
#include "host-functions/broker/flip.h"
#include "host-functions/broker/pending_resume.h"
#include "host-functions/modules/intent/pending_intents.h"
#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-net/wake.h"
#include "morva-scene/page/runtime/broker_callback.h"

namespace morva::host {

namespace {

constexpr std::string_view kAuthorizePart = "://broker/authorize";
constexpr std::string_view kReplyPart = "://broker/reply";

spdlog::logger& inbound_log() { return base::logger("morva_scene::broker_flip::inbound"); }

// `early` has room for one request, so a later one overwrites it. An empty `broker_url_scheme`
// means that no scheme has been recorded.
struct DeepLinkSlots {
  std::optional<std::string> broker_url_scheme;
  bool unsigned_callers = false;
  std::optional<EarlyFlipRequest> early;
  std::optional<std::string> flip_sign_in_result;
};

base::Locked<DeepLinkSlots>& slots() {
  static base::Locked<DeepLinkSlots> value;
  return value;
}

// Blank text counts as absent: "  " gives nothing, " com.example " gives "com.example".
std::optional<std::string> trimmed_text(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text(base::trim_ascii(*value));
  if (text.empty()) return std::nullopt;
  return text;
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ).
bool is_url_scheme(std::string_view scheme) {
  if (scheme.empty() || !base::is_ascii_alpha(scheme.front())) return false;
  for (const char c : scheme) {
    if (!base::is_ascii_alphanumeric(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The peer is built now, while the caller's details are at hand. The arrival time comes from
// `flip_now`, the same clock that later measures the request's age.
void hold_early(FlipRequest request, const InboundCaller& caller, std::string scheme) {
  slots().lock()->early = EarlyFlipRequest{std::move(request), build_flip_peer(caller), std::move(scheme), flip_now()};
}

// False when the link is no flip link of this identity app and goes on as an ordinary link.
bool handle_authorize_link(std::string_view url, const InboundCaller& caller) {
  const std::size_t at = url.find(kAuthorizePart);
  if (at == std::string_view::npos) return false;
  const std::string scheme(url.substr(0, at));
  if (!is_url_scheme(scheme)) return false;
  const std::optional<std::string> own_scheme = slots().lock()->broker_url_scheme;
  // An unrecorded scheme passes here and is dealt with further down, once the broker context is
  // known.
  if (own_scheme && *own_scheme != scheme) return false;

  const std::string prefix = scheme + std::string(kAuthorizePart);
  base::Result<std::string> text = flip_payload_text(url, prefix);
  base::Result<FlipRequest> request = text ? read_flip_request(*text) : std::unexpected(text.error());
  if (!request) {
    inbound_log().warn("broker flip: refused a malformed request: {}", request.error().one_line());
    // True means consumed: a malformed flip request is logged and does not reach the app's script
    // as an intent.
    return true;
  }
  const std::string_view reply_to = request->reply_to;
  if (!reply_to.ends_with(kReplyPart) || reply_to.substr(0, reply_to.size() - kReplyPart.size()) == scheme) {
    inbound_log().warn("broker flip: refused reply address {}", request->reply_to);
    return true;
  }
  const std::optional<BrokerContext> context = current_broker_context();
  if (!context) {
    inbound_log().info("broker flip: request arrived before the broker was ready; holding it");
    hold_early(std::move(*request), caller, scheme);
    return true;
  }
  // Can be told only once there is a context. An app other than the identity app lets the link go
  // on as an ordinary one.
  if (context->host->config.client_id != kIdentityAppClientId) return false;
  // Without its own scheme the app cannot tell whether the link was meant for it, so the request
  // is held and the schemes are compared in `answer_early_flip_request`.
  if (!own_scheme) {
    hold_early(std::move(*request), caller, scheme);
    return true;
  }
  const BrokerPeer peer = build_flip_peer(caller);
  inbound_log().info("broker flip: request from {}", describe_peer(peer));
  const bool unsigned_permitted = slots().lock()->unsigned_callers;
  const CodeResponse answer = broker_authorize(*context->host, request->request, peer, unsigned_permitted);
  answer_flip_request(context->host, *request, unsigned_permitted, peer, answer);
  return true;
}

// Each test that claims the link returns, so a link is handled once and the intent queue gets the
// rest.
void dispatch(std::string_view url, const InboundCaller& caller) {
  if (capture_sign_in_redirect(url)) return;
  if (url.find(std::string(kReplyPart) + "?flip=") != std::string_view::npos) {
    // The text is stored before the flag is raised, so a page that sees the flag finds the text.
    // The reply's payload is not decoded on this path.
    auto held = slots().lock();
    held->flip_sign_in_result = "the broker replied but no sign-in was in flight — was the app relaunched?";
    // The page's next tick fires "zunobrokercallback" at its window.
    scene::raise_broker_callback();
    return;
  }
  if (handle_authorize_link(url, caller)) return;
  push_pending_intent(PendingIntent{std::string(url), caller.package, caller.cert_digest, caller.ios_bundle_id,
                                    caller.verified, std::nullopt});
}

}  // namespace

// Names count only when the transport verified them: an unverified package gives UnidentifiedPeer.
// A bundle id is preferred to a package, and a blank one falls through to it.
BrokerPeer build_flip_peer(const InboundCaller& caller) {
  if (const std::optional<std::string> bundle = trimmed_text(caller.ios_bundle_id); bundle && caller.verified) {
    return IosApp{*bundle};
  }
  if (const std::optional<std::string> package = trimmed_text(caller.package); package && caller.verified) {
    return AndroidApp{*package, trimmed_text(caller.cert_digest)};
  }
  return UnidentifiedPeer{};
}

void open_deep_link(std::string_view url, const InboundCaller& caller) {
  dispatch(url, caller);
  // Done here, after `dispatch`, because that returns from several places and each of them may
  // have left something for the next tick.
  net::try_wake_event_loop();
}

void set_broker_url_scheme(std::optional<std::string> scheme) { slots().lock()->broker_url_scheme = std::move(scheme); }

void set_broker_unsigned_callers(bool permitted) { slots().lock()->unsigned_callers = permitted; }

// Read and emptied under one lock, so two callers cannot both get the same request.
std::optional<EarlyFlipRequest> take_early_flip_request() { return std::exchange(slots().lock()->early, std::nullopt); }

void answer_early_flip_request(const BrokerContext& context) {
  // Taken out before the checks, so a request that is too old or names another scheme is dropped,
  // not held again.
  std::optional<EarlyFlipRequest> early = take_early_flip_request();
  if (!early) return;
  spdlog::logger& log = base::logger("morva_scene::broker_flip");
  // A request exactly as old as the lifetime is still answered.
  if (flip_now() - early->arrived > kHeldFlipLifetime) {
    log.info("broker flip: dropped a held request that aged out before the broker was ready");
    return;
  }
  // An unrecorded scheme equals no text, so `set_broker_url_scheme` must run before this call or
  // the held request is dropped.
  if (slots().lock()->broker_url_scheme != early->scheme) {
    log.info("broker flip: held request scheme does not match this broker");
    return;
  }
  log.info("broker flip: the broker is ready; answering the held request");
  const CodeResponse answer =
      broker_authorize(*context.host, early->request.request, early->peer, context.unsigned_permitted);
  answer_flip_request(context.host, early->request, context.unsigned_permitted, early->peer, answer);
}

// Reads and clears in one step, so one raise is reported once.
bool take_broker_callback_flag() { return scene::broker_callback_flag().exchange(false); }

// Reading leaves the text in its slot, unlike the flag above.
std::optional<std::string> flip_sign_in_result() { return slots().lock()->flip_sign_in_result; }

void reset_deep_links_for_testing() {
  slots().replace(DeepLinkSlots{});
  scene::broker_callback_flag().store(false);
}

}  // namespace morva::host
