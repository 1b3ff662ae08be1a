/*
 * Runs the host.intent calls: it opens links through the desktop, checks replies, and hands the
 * app the links waiting in the pending queue. run_intent_method decodes the argument text into a
 * typed request and validates it before acting. Launch and reply answer null; the two take methods
 * remove links from the queue and answer an array. A link to be opened passes two gates,
 * validate_intent_url and then the platform's own scheme test, and log lines carry only the
 * shortened form from intent_url_for_log.
 */
#include "host-functions/modules/intent/intent.h"

#include <spdlog/logger.h>

#include <deque>

#include "host-functions/modules/events/events.h"
#include "host-functions/modules/intent/pending_intents.h"
#include "morva-base/env.h"
#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "platform/url_opener/url_opener.h"

namespace morva::host {

namespace {

using base::json::Json;

spdlog::logger& log() { return base::logger("morva_scene::web_page_runtime::host_functions::intent"); }

HostError invalid(std::string message) { return HostError::invalid_argument(std::move(message)); }

struct IntentLaunchRequest {
  std::string url;
};

struct IntentReplyRequest {
  std::string reply_token;
  std::string url;
};

// Ties the JSON keys to the struct's members. The tag argument carries only the type, so the
// overload is picked without an instance and found through the struct's own namespace.
constexpr auto describe(std::type_identity<IntentLaunchRequest>) {
  return base::record<IntentLaunchRequest>("IntentLaunchRequest", base::field("url", &IntentLaunchRequest::url));
}

constexpr auto describe(std::type_identity<IntentReplyRequest>) {
  return base::record<IntentReplyRequest>("IntentReplyRequest",
                                          base::field("replyToken", &IntentReplyRequest::reply_token),
                                          base::field("url", &IntentReplyRequest::url));
}

// Checks the form only: after trimming, 1 to kMaxReplyTokenChars ASCII letters, digits or '-'. "
// ab-12 " passes; "ab_12" and a token of blanks fail.
bool valid_reply_token(std::string_view token) {
  const std::string_view trimmed = base::trim_ascii(token);
  if (trimmed.empty() || trimmed.size() > kMaxReplyTokenChars) return false;
  for (const char c : trimmed) {
    if (!base::is_ascii_alphanumeric(c) && c != '-') return false;
  }
  return true;
}

Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// "package" and "cert_digest" are present even when unknown, then as null, while "ios_bundle_id"
// is left out when there is none. Readers must allow for both forms.
Json caller_json(const PendingIntent& intent) {
  Json caller = Json::object();
  caller["package"] = optional_text(intent.package);
  caller["cert_digest"] = optional_text(intent.cert_digest);
  caller["verified"] = intent.verified;
  if (intent.ios_bundle_id) caller["ios_bundle_id"] = *intent.ios_bundle_id;
  return caller;
}

// Everything handed out, in order; event links stay queued (in their order) while `hold` is set.
std::vector<PendingIntent> take_pending(bool hold) {
  std::vector<PendingIntent> taken;
  // The split and the write-back share one with_pending_intents call; with two calls, a link
  // queued in between would be overwritten by `kept`. With links event A, other B, event C and
  // `hold` set, B is taken and A, C stay; without it all three are taken.
  with_pending_intents([&](std::deque<PendingIntent>& queue) {
    std::deque<PendingIntent> kept;
    for (PendingIntent& intent : queue) {
      if (hold && is_event_link(intent.url)) {
        kept.push_back(std::move(intent));
      } else {
        taken.push_back(std::move(intent));
      }
    }
    // The queue's elements have been moved from by now, so it must be replaced even when every
    // link was taken.
    queue = std::move(kept);
  });
  return taken;
}

// Unreadable JSON and fields that do not fit the request both come back as invalid arguments with
// the decoder's own message, so callers just pass the error on.
template <class Request>
std::expected<Request, HostError> read_request(std::string_view args_text) {
  base::Result<Json> parsed = base::json::parse_json_text(args_text, base::json::RepeatedKeys::Keep);
  if (!parsed) return std::unexpected(invalid(parsed.error().message()));
  base::Result<Request> request = base::json::deserialize<Request>(*parsed);
  if (!request) return std::unexpected(invalid(request.error().message()));
  // `*request` is an lvalue inside a base::Result, so without the move its strings would be
  // copied.
  return std::move(*request);
}

}  // namespace

// Checks the trimmed text but returns no text, so whoever uses the URL must trim it too, as
// launch_intent_url does. `operation` serves only to name the call in errors.
std::expected<void, HostError> validate_intent_url(std::string_view url, std::string_view operation) {
  const std::string op(operation);
  const std::string_view trimmed = base::trim_ascii(url);
  if (trimmed.empty()) return std::unexpected(invalid(op + " requires a url"));
  if (trimmed.size() > kMaxIntentUrlBytes) return std::unexpected(invalid(op + " url is too long"));
  // Code that takes a C string stops at a NUL, so the link opened could differ from the one
  // checked.
  if (trimmed.find('\0') != std::string_view::npos) return std::unexpected(invalid(op + " url cannot contain NUL bytes"));
  const std::size_t colon = trimmed.find(':');
  const std::string_view scheme = colon == std::string_view::npos ? std::string_view{} : trimmed.substr(0, colon);
  bool scheme_ok = !scheme.empty() && base::is_ascii_alpha(scheme.front());
  for (const char c : scheme) {
    if (!base::is_ascii_alphanumeric(c) && c != '+' && c != '-' && c != '.') scheme_ok = false;
  }
  if (!scheme_ok) return std::unexpected(invalid(op + ": url must include a scheme, e.g. mossbell://event?id=..."));
  for (const std::string_view refused : {"file", "content", "javascript", "data"}) {
    // Schemes are case-insensitive, so "JavaScript:" must be caught as well as "javascript:".
    if (base::equals_ignoring_ascii_case(scheme, refused)) {
      return std::unexpected(invalid(op + ": url scheme is not allowed (local-resource or executable scheme)"));
    }
  }
  return {};
}

std::string intent_url_for_log(std::string_view url) {
  url = base::trim_ascii(url);
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return "<no scheme>";
  std::string shown(url.substr(0, colon + 1));
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return shown;
  rest.remove_prefix(2);
  // When none of these characters occurs the search gives npos, and substr then takes the whole
  // rest.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials before the host are as secret as the query.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return shown + "//" + std::string(authority);
}

// Expects a URL that has passed validate_intent_url. Failures are only logged: the function
// returns nothing, so the app gets null whether or not a program opened.
void launch_intent_url(std::string_view url) {
  url = base::trim_ascii(url);
  if (!platform::external_url_scheme_allowed(url)) {
    log().warn("host.intent.launch: no system launcher on this platform for {}", intent_url_for_log(url));
    return;
  }
  if (base::Result<void> opened = platform::open_external_url(url); !opened) {
    log().warn("host.intent.launch: the desktop could not open {}", intent_url_for_log(url));
  }
}

bool is_event_link(std::string_view url) {
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return false;
  const std::string_view target = url.substr(separator + 3);
  return target.starts_with("event?") || target.starts_with("event/");
}

HostResult run_intent_method(HostCallContext& context, IntentMethod method, std::string_view args_text) {
  switch (method) {
    case IntentMethod::Launch: {
      std::expected<IntentLaunchRequest, HostError> request = read_request<IntentLaunchRequest>(args_text);
      if (!request) return std::unexpected(std::move(request.error()));
      if (auto checked = validate_intent_url(request->url, "host.intent.launch"); !checked) {
        return std::unexpected(std::move(checked.error()));
      }
      launch_intent_url(request->url);
      return Json(nullptr);
    }
    case IntentMethod::Reply: {
      std::expected<IntentReplyRequest, HostError> request = read_request<IntentReplyRequest>(args_text);
      if (!request) return std::unexpected(std::move(request.error()));
      if (!valid_reply_token(request->reply_token)) {
        return std::unexpected(invalid("host.intent.reply requires a valid one-time reply token"));
      }
      if (auto checked = validate_intent_url(request->url, "host.intent.reply"); !checked) {
        return std::unexpected(std::move(checked.error()));
      }
      // Valid arguments still end in null, so an app sees an error only for bad input. Neither the
      // token nor the URL is written to the log.
      log().warn("host.intent.reply: no native reply capability on this platform");
      return Json(nullptr);
    }
    case IntentMethod::TakePending:
    case IntentMethod::TakePendingDetailed: {
      // Asked once before the queue is entered, so one call treats all its event links alike.
      const bool hold = hold_event_links(context);
      Json answer = Json::array();
      // The links have already left the queue here, and both methods drain the same one. A link
      // taken through TakePending is therefore not seen again by TakePendingDetailed, and its
      // caller and reply token are dropped.
      for (const PendingIntent& intent : take_pending(hold)) {
        if (method == IntentMethod::TakePending) {
          answer.push_back(intent.url);
          continue;
        }
        Json entry = Json::object();
        entry["url"] = intent.url;
        entry["caller"] = caller_json(intent);
        entry["replyToken"] = optional_text(intent.reply_token);
        answer.push_back(std::move(entry));
      }
      return answer;
    }
  }
  // Every case above returns; this line only gives the function a result for a value outside the
  // enum.
  return Json(nullptr);
}

}  // namespace morva::host
