/*
 * Loads one resource for a page and applies the web's origin rules on the way.
 * check_asset_request_policy validates the request, then loops over the current URL: data, blob
 * and local URLs are answered at once, while http(s) goes to NetworkSequence one hop at a time
 * until a response, a failure or the redirect limit. What redirects change, such as the method,
 * body, headers and request origin, lives in that sequence, so its hops must run in order. Header
 * names are lowercased before they are stored, because later lookups compare them exactly.
 * Failures worded here begin with an error name such as TypeError.
 */
#include "morva-net/asset_policy.h"

#include <algorithm>
#include <array>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-net/fetch/cors.h"
#include "morva-net/fetch/fetch_bridge.h"
#include "morva-net/fetch/fetch_sequence.h"
#include "morva-net/http_client.h"
#include "morva-net/loader_text.h"

namespace morva::net {

namespace {

using Failure = std::unexpected<std::string>;

// Headers a request may not set for itself; step adds its own origin header, for instance. Entries
// must be lowercase, and the array size must match the list: too large a size would leave empty
// entries that match an empty name.
constexpr std::array<std::string_view, 21> kDroppedHeaderNames = {
    "cookie",         "cookie2",        "set-cookie",        "origin",  "host",
    "connection",     "content-length", "referer",           "accept-encoding",
    "transfer-encoding", "upgrade",     "te",                "trailer", "via",
    "access-control-request-method",    "access-control-request-headers",
    "date",           "dnt",            "expect",            "keep-alive", "permissions-policy"};

// Expects a lowercased name. The prefixes cover whole families, such as sec-fetch-mode, that the
// list does not spell out.
bool is_dropped_header(std::string_view name) {
  return name.starts_with("sec-") || name.starts_with("proxy-") ||
         std::find(kDroppedHeaderNames.begin(), kDroppedHeaderNames.end(), name) != kDroppedHeaderNames.end();
}

std::string ascii_uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // ASCII letters differ by 32 between the cases, so 'g' (103) becomes 'G' (71). Other bytes
    // stay as they are, whatever the locale.
    if (base::is_ascii_lower(c)) c = static_cast<char>(c - 32);
  }
  return out;
}

// Inserts keeping the first position of a repeated name and its last value.
void put_header(std::vector<HttpHeader>& headers, std::string name, std::string value) {
  // The comparison is exact, so callers lowercase the name first; otherwise `Accept` and `accept`
  // would become two entries.
  const auto found = std::find_if(headers.begin(), headers.end(), [&](const HttpHeader& h) { return h.first == name; });
  if (found != headers.end()) {
    found->second = std::move(value);
  } else {
    headers.emplace_back(std::move(name), std::move(value));
  }
}

// Removes each match and does nothing when there is none. The name must be lowercase, like the
// stored ones.
void remove_header(std::vector<HttpHeader>& headers, std::string_view name) {
  std::erase_if(headers, [&](const HttpHeader& h) { return h.first == name; });
}

// A fragment is not part of an HTTP request, so this form is used both for sending and for the URL
// a response reports.
std::string without_fragment(const base::Url& url) { return url.serialize(true); }

// Either part alone is enough, so a URL with a user name and no password counts too.
bool has_url_credentials(const base::Url& url) { return !url.username().empty() || !url.password().empty(); }

// Shared by the data, blob and local answers. The status and the flags not set here keep the
// defaults of AssetResponse.
AssetResponse local_response(std::string body, std::string content_type, const base::Url& url) {
  AssetResponse response;
  response.body = std::move(body);
  response.url = without_fragment(url);
  response.status_text = "OK";
  response.type = "basic";
  response.headers.emplace_back("content-type", std::move(content_type));
  return response;
}

// Splits the URL at its first comma into type and body. The body is percent-decoded before base64,
// so "data:text/plain;base64,SGk%3D" gives "SGk=" and then "Hi".
std::expected<AssetResponse, std::string> data_response(const base::Url& url) {
  const std::string text = without_fragment(url);
  const std::string_view rest = std::string_view(text).substr(5);  // after "data:"
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return Failure("TypeError: invalid data URL");
  std::string_view meta = rest.substr(0, comma);
  std::string body = base::percent_decode(rest.substr(comma + 1));
  if (meta.ends_with(";base64")) {
    const std::optional<std::string> decoded = base::decode_base64_strict(body);
    if (!decoded) return Failure("TypeError: invalid data base64");
    body = *decoded;
  }
  // Checked after decoding, so the budget counts the bytes handed out and not the longer URL text.
  // A body of exactly the budget passes.
  if (body.size() > kAssetByteBudget) return Failure("QuotaExceededError: resource exceeds byte budget");
  while (meta.ends_with(";base64")) meta.remove_suffix(7);
  // Both "data:,Hi" and "data:;base64,SGk=" reach this point with an empty type and get the
  // default.
  const std::string type = meta.empty() ? "text/plain;charset=US-ASCII" : std::string(meta);
  return local_response(std::move(body), type, url);
}

std::expected<AssetResponse, std::string> object_url_response(const AssetTransport& transport, const base::Url& url) {
  // A transport without an object URL lookup is treated as if the URL were unknown.
  const std::optional<ObjectUrlContent> content =
      transport.object_urls ? transport.object_urls(url.href()) : std::nullopt;
  if (!content) return Failure("TypeError: revoked or unknown blob URL");
  // Compares keys and not origin texts: two different opaque origins both read "null" as text,
  // which would let one open the other's blobs.
  if (content->origin_key != origin_key(transport.origin)) return Failure("TypeError: cross-origin blob URL");
  // Content without bytes gives an empty body, not a failure.
  return local_response(content->bytes ? *content->bytes : std::string(), content->type, url);
}

std::expected<AssetResponse, std::string> local_resource_response(const AssetTransport& transport,
                                                                  const base::Url& url) {
  // The page's scheme is tested before the reader is called, so a network page cannot cause a
  // local read.
  const std::string& page_scheme = transport.page_url.scheme();
  if (page_scheme != "file" && page_scheme != "zuno-asset") {
    return Failure("TypeError: network pages cannot read local resources");
  }
  if (!transport.local_reader) return Failure("TypeError: resource outside application root");
  LocalResourceAnswer answer = transport.local_reader(url);
  // The two refusals are handled first, because std::get below throws if the variant holds
  // anything but a resource.
  if (std::holds_alternative<OutsideAppRoot>(answer)) return Failure("TypeError: resource outside application root");
  if (auto* error = std::get_if<std::string>(&answer)) return Failure(std::move(*error));
  LocalResource& resource = std::get<LocalResource>(answer);
  if (resource.bytes.size() > kAssetByteBudget) return Failure("QuotaExceededError: resource exceeds byte budget");
  return local_response(std::move(resource.bytes), std::move(resource.content_type), url);
}

// The header as text: visible ASCII and tab, anything else (or an absent header) the empty text.
std::string header_text(const HttpResponse& response, std::string_view name) {
  const std::optional<std::string_view> value = response.header(name);
  // An unreadable Location thus looks like an absent one, and step returns that redirect answer as
  // the final response.
  return value && is_visible_ascii(*value) ? std::string(*value) : std::string();
}

std::expected<void, std::string> check_cors_allow_origin(const HttpResponse& response, std::string_view origin,
                                                         bool credentialed) {
  // Exactly one header is required; a second one is refused even if it repeats the first.
  if (response.header_values("access-control-allow-origin").size() != 1) {
    return Failure("TypeError: invalid CORS allow-origin header");
  }
  const std::string allowed = header_text(response, "access-control-allow-origin");
  // An exact match serves both kinds of request, but one with credentials also needs
  // allow-credentials to be "true". The "*" below is enough only without credentials. An opaque
  // page sends "null" and matches only that word or "*".
  if (allowed == origin) {
    if (!credentialed || header_text(response, "access-control-allow-credentials") == "true") return {};
    return Failure("TypeError: CORS response denied");
  }
  if (allowed == "*" && !credentialed) return {};
  return Failure("TypeError: CORS response denied");
}

// One request of the job through a client pinned to the guard's addresses.
struct NetworkHop {
  // A reference, so the guarded target must outlive the hop. In step both are locals of the same
  // call.
  const GuardedTarget& target;
  bool with_cookies = false;
};

std::expected<HttpResponse, std::string> send_hop(const NetworkHop& hop, HttpRequest request) {
  // The client connects to the addresses the guard has checked. A fresh name lookup here could
  // give different ones.
  const auto client = pinned_fetch_client(request.url, hop.target.addresses, hop.with_cookies, std::chrono::seconds(30));
  if (!client) return Failure("TypeError: " + client.error().one_line());
  // One byte above the budget lets a body of exactly the budget through, while a longer one can
  // still be recognised in final_response.
  request.max_body_bytes = kAssetByteBudget + 1;
  auto response = (*client)->send(request);
  if (!response) return Failure("TypeError: " + response.error().message);
  return std::move(*response);
}

// Asks the server, before the real request, whether the method and the listed headers are allowed.
// Success is an empty value; a refusal ends the load, and the real request is not sent.
std::expected<void, std::string> asset_preflight(const NetworkHop& hop, const std::string& url,
                                                 const std::string& origin, const std::string& method,
                                                 const std::vector<std::string>& unsafe_names, bool credentialed) {
  std::string names;
  // Joins the names with commas and no leading one: x-a and x-b give "x-a,x-b".
  for (const std::string& name : unsafe_names) names += (names.empty() ? "" : ",") + name;
  HttpRequest options{.url = url, .method = "OPTIONS"};
  options.headers = {{"origin", origin}, {"access-control-request-method", method},
                     {"access-control-request-headers", names}};
  // A preflight carries no cookies, even when the request it announces does.
  const NetworkHop without_cookies{hop.target, false};
  auto response = send_hop(without_cookies, std::move(options));
  if (!response) return Failure(std::move(response.error()));
  if (auto allowed = check_cors_allow_origin(*response, origin, false); !allowed) return allowed;
  if (response->status < 200 || response->status > 299) return Failure("TypeError: CORS preflight denied");
  const std::vector<std::string> methods = header_value_list(response->headers, "access-control-allow-methods");
  // With credentials a "*" is no wildcard, so the method must then be named.
  const bool method_wildcard = !credentialed && std::find(methods.begin(), methods.end(), "*") != methods.end();
  // A safelisted method needs no grant (Fetch Standard, CORS-preflight fetch); the others are compared exactly.
  if (!is_cors_safelisted_method(method) && std::find(methods.begin(), methods.end(), method) == methods.end() &&
      !method_wildcard) {
    return Failure("TypeError: CORS preflight denied");
  }
  const std::vector<std::string> allowed = header_value_list(response->headers, "access-control-allow-headers");
  // Header names ignore case, so the server's list is lowercased to match the names, which
  // check_asset_request_policy has already lowercased. Methods are not treated this way.
  std::vector<std::string> lowered;
  for (const std::string& item : allowed) lowered.push_back(base::ascii_lowercase(item));
  for (const std::string& name : unsafe_names) {
    const bool listed = std::find(lowered.begin(), lowered.end(), name) != lowered.end();
    // Even without credentials "*" does not cover authorization, which the server has to name.
    const bool wildcard =
        !credentialed && std::find(lowered.begin(), lowered.end(), "*") != lowered.end() && name != "authorization";
    if (!listed && !wildcard) return Failure("TypeError: CORS preflight denied");
  }
  return {};
}

// A URL without such an origin gives nullopt. That differs from any origin text, so comparisons in
// step count it as another origin.
std::optional<std::string> origin_of(const base::Url& url) {
  const base::Result<FetchOrigin> origin = http_fetch_origin(url);
  if (!origin) return std::nullopt;
  return origin->serialization;
}

// The http(s) part of the redirect loop.
class NetworkSequence {
 public:
  // Keeps references to the transport and the request, so both must outlive the sequence. The
  // method, body and headers are owned, because redirects rewrite them.
  NetworkSequence(const AssetTransport& transport, const AssetRequest& request, std::string method,
                  std::optional<std::string> body, std::vector<HttpHeader> headers)
      : transport_(transport),
        request_(request),
        method_(std::move(method)),
        body_(std::move(body)),
        headers_(std::move(headers)),
        request_origin_(origin_text(transport.origin)),
        document_space_(fetch_document_space(transport.page_url)) {}

  // The final response, or the next URL to follow.
  std::expected<std::variant<AssetResponse, base::Url>, std::string> step(const base::Url& url) {
    // Taken on the first hop and kept for the following ones, so a redirect chain uses one slot.
    // Resources answered locally take none.
    if (!permit_) {
      auto permit = acquire_remote_request_slot();
      if (!permit) return Failure("TypeError: " + permit.error().one_line());
      permit_.emplace(std::move(*permit));
    }
    const std::optional<std::string> url_origin = origin_of(url);
    // "null" matches no origin, not even an equal one. Since a chain that has left the page's
    // origin turns to "null" when it moves on, it stays cross-origin even if it comes back to
    // where the page lives.
    const bool cross_origin = request_origin_ == "null" || url_origin != request_origin_;
    if (cross_origin && request_.mode == "same-origin") return Failure("TypeError: cross-origin request denied");
    // Nothing resets this flag, so one cross-origin hop in no-cors mode marks the whole chain.
    if (cross_origin && request_.mode == "no-cors") opaque_ = true;
    if (auto metadata = refuse_metadata_target(url.href()); !metadata) {
      return Failure("TypeError: " + metadata.error().one_line());
    }
    // Tested on each hop, so a redirect from https down to http is stopped as well as a direct
    // http URL.
    if ((transport_.secure || transport_.page_url.scheme() == "https") && url.scheme() == "http" &&
        !base::is_secure_origin(url)) {
      return Failure("TypeError: insecure mixed content");
    }
    // Worked out anew for each hop: "same-origin" stops sending cookies once the chain leaves the
    // page's origin, "include" goes on, and "omit" sends none.
    const bool credentialed =
        request_.credentials == "include" || (request_.credentials == "same-origin" && !cross_origin);
    const bool cors = cross_origin && request_.mode == "cors";

    const FetchNetwork network = transport_.resolver ? FetchNetwork{transport_.resolver} : default_fetch_network();
    // The guard runs on each hop, since a redirect can name a new host. The result stays in this
    // local, so the preflight and the request that follows use the same addresses.
    auto target = guard_fetch_target(url.href(), document_space_, network.resolver);
    if (!target) return Failure("TypeError: " + target.error().one_line());
    const NetworkHop hop{*target, credentialed};
    const std::string target_text = without_fragment(url);

    if (cors) {
      std::vector<std::string> unsafe;
      for (const auto& [name, value] : headers_) {
        if (!is_cors_safelisted_header(name, value)) unsafe.push_back(name);
      }
      // A plain GET with only safelisted headers goes out directly; a PUT, or a GET with a custom
      // header, asks first. This is repeated on each cross-origin hop, as the grant of one server
      // says nothing about the next.
      if (!is_cors_safelisted_method(method_) || !unsafe.empty()) {
        if (auto passed = asset_preflight(hop, target_text, request_origin_, method_, unsafe, credentialed);
            !passed) {
          return Failure(std::move(passed.error()));
        }
      }
    }
    if (!is_http_token(method_)) return Failure("TypeError: invalid method");

    HttpRequest outgoing{.url = target_text, .method = method_};
    // Same-origin GET and HEAD go without an origin header. A value from the caller cannot collide
    // with this one, because the name is on the dropped list.
    if (cross_origin || (method_ != "GET" && method_ != "HEAD")) outgoing.headers.emplace_back("origin", request_origin_);
    for (const HttpHeader& header : headers_) outgoing.headers.push_back(header);
    if (body_ && !body_->empty()) outgoing.body = body_;
    auto response = send_hop(hop, std::move(outgoing));
    if (!response) return Failure(std::move(response.error()));
    // Comes before the CORS check and the redirect handling, so cookies of a denied or redirecting
    // response are kept too. Failing to store them does not fail the load.
    if (credentialed) (void)persist_cookie(response->headers, target_text);
    // A redirect answer must pass as well, before its Location is looked at.
    if (cors) {
      if (auto allowed = check_cors_allow_origin(*response, request_origin_, credentialed); !allowed) {
        return Failure(std::move(allowed.error()));
      }
    }

    const bool redirect_status = response->status == 301 || response->status == 302 || response->status == 303 ||
                                 response->status == 307 || response->status == 308;
    const std::string location = header_text(*response, "location");
    if (redirect_status && !location.empty()) {
      // The policy is applied before the target is parsed, so with "error" or "manual" even an
      // invalid Location makes no difference.
      if (request_.redirect == "error") return Failure("TypeError: redirect is forbidden");
      if (request_.redirect == "manual") {
        // The caller learns only that a redirect took place: status 0, with no headers, no body
        // and no target.
        AssetResponse manual{.url = target_text, .type = "opaqueredirect", .status = 0, .origin_clean = false,
                             .redirected = redirected_};
        return manual;
      }
      // A relative Location is resolved against the URL of this hop, not against the page.
      base::Result<base::Url> next = base::Url::parse(location, &url);
      if (!next) return Failure("TypeError: invalid redirect URL");
      // Credentials meant for one origin must not reach another. The header is gone for the rest
      // of the chain, even if that returns to the first origin.
      if (origin_of(*next) != url_origin) remove_header(headers_, "authorization");
      // A 303 turns any method but HEAD into GET, while 301 and 302 do so only for POST. A PUT
      // answered with 301 therefore stays a PUT with its body, and 307 and 308 change nothing.
      if ((response->status == 303 && method_ != "HEAD") ||
          ((response->status == 301 || response->status == 302) && method_ == "POST")) {
        method_ = "GET";
        body_.reset();
        // Without a body its type would describe nothing, and a type such as application/json
        // could call for a preflight.
        remove_header(headers_, "content-type");
      }
      // The caller's loop picks the handler by scheme, so without this test a server could
      // redirect a page to a data, blob or file URL.
      if (next->scheme() != "http" && next->scheme() != "https") {
        return Failure("TypeError: HTTP redirect to a local or unsupported scheme");
      }
      // A chain that left the page's origin and moves on to yet another one no longer speaks for the page.
      if (url_origin != origin_text(transport_.origin) && origin_of(*next) != url_origin) request_origin_ = "null";
      redirected_ = true;
      // Only names the next URL; the caller counts the redirects and checks the URL before the
      // next step.
      return std::move(*next);
    }
    return final_response(*response, target_text, cross_origin, credentialed);
  }

  [[nodiscard]] bool redirected() const { return redirected_; }
  void note_redirect() { redirected_ = true; }

 private:
  std::expected<std::variant<AssetResponse, base::Url>, std::string> final_response(const HttpResponse& response,
                                                                                  const std::string& url,
                                                                                  bool cross_origin,
                                                                                  bool credentialed) {
    AssetResponse out;
    const bool filter = cross_origin && request_.mode == "cors";
    // Only a cross-origin response is filtered, and there `credentialed` means "include".
    const CorsExposure exposure(response.headers,
                                credentialed ? CredentialsMode::Include : CredentialsMode::SameOrigin);
    for (const auto& [raw_name, value] : response.headers) {
      std::string name = base::ascii_lowercase(raw_name);
      // Cookies are left out for same-origin responses too; persist_cookie has already had its
      // turn with them.
      if (name == "set-cookie" || name == "set-cookie2") continue;
      if (filter && !exposure.shows(name)) continue;
      // A value with unusual bytes becomes empty, but the name stays visible.
      put_header(out.headers, std::move(name), is_visible_ascii(value) ? value : std::string());
    }
    if (response.body_error) {
      // The client stops a body beyond its limit and reports it as an error; the message matches
      // the size check below, so callers see one kind of failure.
      if (response.body_error->kind == HttpErrorKind::TooLarge) {
        return Failure("QuotaExceededError: response exceeds byte budget");
      }
      return Failure("TypeError: " + response.body_error->message);
    }
    // The client's limit is the budget plus one, so a body that is one byte over can arrive whole
    // and is caught here.
    if (response.body.size() > kAssetByteBudget) return Failure("QuotaExceededError: response exceeds byte budget");
    out.body = response.body;
    out.url = url;
    out.status = static_cast<std::uint16_t>(response.status);
    out.status_text = reason_phrase(response.status);
    out.redirected = redirected_;
    // Images and media play across origins without CORS: their bytes reach the decoder, never the script, and the
    // response stays not origin-clean so that a canvas drawing them is tainted.
    const bool embedded = request_.kind == "image" || request_.kind == "media-source";
    const bool opaque = opaque_ && !embedded;
    if (!cross_origin) {
      out.type = "basic";
    } else if (opaque) {
      out.type = "opaque";
    } else {
      // In this branch "basic" means an image or media source loaded in no-cors mode, since a
      // cross-origin request in same-origin mode was refused earlier.
      out.type = request_.mode == "cors" ? "cors" : "basic";
    }
    // Uses the chain's flag and not the local `opaque`, so embedded images and media are marked
    // not clean as well.
    out.origin_clean = !opaque_;
    return out;
  }

  const AssetTransport& transport_;
  const AssetRequest& request_;
  std::string method_;
  std::optional<std::string> body_;
  std::vector<HttpHeader> headers_;
  // Starts as the page's origin and may turn to "null" in step. It is both what is sent and what
  // the CORS answers must match.
  std::string request_origin_;
  // Worked out once from the page's URL, so redirects do not change the space the guard compares
  // with.
  AddressSpace document_space_;
  // Empty until the first hop, because the slot is asked for in step, where a failure can be
  // returned.
  std::optional<RemoteRequestPermit> permit_;
  bool opaque_ = false;
  bool redirected_ = false;
};

}  // namespace

// The form used in headers and CORS checks, where opaque origins all look the same.
std::string origin_text(const AssetOrigin& origin) { return origin.opaque ? "null" : origin.text; }

// Tells opaque origins apart by their id, as in "opaque:7", and so suits ownership checks but not
// headers.
std::string origin_key(const AssetOrigin& origin) {
  return origin.opaque ? "opaque:" + std::to_string(origin.opaque_id) : origin.text;
}

// The transport's own resolver takes precedence; without one, relative URLs are resolved against
// the page.
base::Result<base::Url> resolve_asset_url(const AssetTransport& transport, std::string_view url) {
  if (transport.resolve) return transport.resolve(url);
  return base::Url::parse(url, &transport.page_url);
}

// Tests the request as a whole before the loop, so a malformed one fails without taking a slot or
// reaching the network.
std::expected<AssetResponse, std::string> check_asset_request_policy(const AssetTransport& transport,
                                                                     const AssetRequest& request,
                                                                     const std::atomic<bool>& cancelled) {
  base::Result<base::Url> resolved = resolve_asset_url(transport, request.url);
  if (!resolved) return Failure("TypeError: " + resolved.error().one_line());
  base::Url url = std::move(*resolved);
  if (has_url_credentials(url)) return Failure("TypeError: URL credentials are forbidden");
  // Later comparisons expect uppercase, so "get" and "Post" are accepted and "trace" is caught
  // below.
  std::string method = ascii_uppercase(request.method);
  if (method == "CONNECT" || method == "TRACE" || method == "TRACK") {
    return Failure("TypeError: forbidden request method");
  }
  std::optional<std::string> body;
  // An empty text means no body; text that is not valid base64 is an error and is not sent as it
  // stands.
  if (!request.body_base64.empty()) {
    body = base::decode_base64_strict(request.body_base64);
    if (!body) return Failure("TypeError: invalid binary request body");
    if (body->size() > kAssetByteBudget) return Failure("QuotaExceededError: request body exceeds byte budget");
  }
  const auto one_of = [](std::string_view value, std::array<std::string_view, 3> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
  };
  // The words must match exactly, case included. Later code compares against the same words and
  // has no branch for an unknown one.
  if (!one_of(request.mode, {"cors", "no-cors", "same-origin"}) ||
      !one_of(request.credentials, {"omit", "same-origin", "include"}) ||
      !one_of(request.redirect, {"follow", "error", "manual"})) {
    return Failure("TypeError: invalid request policy");
  }
  std::vector<HttpHeader> headers;
  for (const auto& [raw_name, value] : request.headers) {
    std::string name = base::ascii_lowercase(raw_name);
    // Dropped headers vanish without an error, so the request goes on without them.
    if (!is_dropped_header(name)) put_header(headers, std::move(name), value);
  }
  // step sends no preflight in this mode, so only methods and headers that need none may pass:
  // other methods fail, other headers are removed.
  if (request.mode == "no-cors") {
    if (method != "GET" && method != "HEAD" && method != "POST") return Failure("TypeError: no-cors method");
    std::erase_if(headers, [](const HttpHeader& h) { return !is_cors_safelisted_header(h.first, h.second); });
  }

  // The method is copied, because the loop below still reads it.
  NetworkSequence network(transport, request, method, body, std::move(headers));
  std::size_t redirects = 0;
  for (;;) {
    // Looked at between hops only; a request that is already running is not interrupted by it.
    if (cancelled.load(std::memory_order_acquire)) return Failure("AbortError: cancelled");
    // The first URL has passed this test already; here it catches a redirect target with a user
    // name or password.
    if (has_url_credentials(url)) return Failure("TypeError: URL credentials are forbidden");
    const std::string& scheme = url.scheme();
    // This is the method as first asked for, not as rewritten by redirects. That is enough,
    // because step refuses redirects to other schemes and only the first URL can get here with
    // one.
    if (scheme != "http" && scheme != "https" && method != "GET" && method != "HEAD") {
      return Failure("TypeError: resource method must be GET/HEAD");
    }
    if (scheme == "data") return data_response(url);
    if (scheme == "blob") return object_url_response(transport, url);
    if (scheme == "file" || scheme == "zuno-asset") return local_resource_response(transport, url);
    if (scheme != "http" && scheme != "https") return Failure("TypeError: unsupported asset URL scheme");
    auto outcome = network.step(url);
    if (!outcome) return Failure(std::move(outcome.error()));
    if (auto* response = std::get_if<AssetResponse>(&*outcome)) return std::move(*response);
    // With a limit of n, n redirects are followed and the next one fails, so at most n + 1 hops
    // are made.
    if (redirects == kMaxAssetRedirects) return Failure("TypeError: too many redirects");
    ++redirects;
    url = std::get<base::Url>(std::move(*outcome));
  }
}

// Looks for a whole word in a blank-separated list, ignoring ASCII case. An absent or empty value
// holds no token.
bool has_sandbox_token(std::optional<std::string_view> value, std::string_view token) {
  if (!value) return false;
  std::size_t i = 0;
  const std::string_view text = *value;
  while (i < text.size()) {
    while (i < text.size() && std::string_view(" \t\n\f\r").find(text[i]) != std::string_view::npos) ++i;
    // Here i is at the start of a word or at the end of the text. For " a b" the words found are
    // [1, 2) and [3, 4).
    std::size_t end = i;
    while (end < text.size() && std::string_view(" \t\n\f\r").find(text[end]) == std::string_view::npos) ++end;
    // Trailing blanks leave end equal to i, and the length test keeps that empty piece from
    // matching an empty token. Comparing whole words keeps "allow-forms" from matching
    // "allow-forms-x".
    if (end > i && base::equals_ignoring_ascii_case(text.substr(i, end - i), token)) return true;
    i = end;
  }
  return false;
}

}  // namespace morva::net
