/*
 * Loads pages over HTTP, following redirects itself so that each new target can be inspected
 * before it is requested. A fetch ends as a page response, as a redirect handed back to the
 * caller, or as a failure. A body that broke off can then be read through one fresh fetch, and the
 * HTML can be cached under its final URL for as long as its headers allow. The login redirect
 * registry and the HTML cache are shared by the process and reached through their locked wrappers.
 */
#include "morva-net/page_fetch.h"

#include <spdlog/logger.h>

#include <charconv>
#include <map>

#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-net/loader_text.h"

namespace morva::net {

namespace {

// The first request plus ten followed redirects.
constexpr int kMaxRequests = 11;

base::Locked<std::vector<std::string>>& login_redirect_registry() {
  static auto* registry = new base::Locked<std::vector<std::string>>();
  return *registry;
}

// An entry is valid strictly before `expiry`, which is on the steady clock, so changes to the wall
// clock don't affect it.
struct HtmlCacheEntry {
  std::string html;
  std::chrono::steady_clock::time_point expiry;
};

base::Locked<std::map<std::string, HtmlCacheEntry>>& html_cache() {
  static auto* cache = new base::Locked<std::map<std::string, HtmlCacheEntry>>();
  return *cache;
}

// The whole text must be decimal digits that fit: "60" is read, while "60s", "-1", an empty text
// and an overflowing number give nothing.
std::optional<std::uint64_t> parse_u64(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Query and fragment are left out, so a login redirect matches its registered URI whatever
// parameters were added to it.
bool same_path_target(const base::Url& a, const base::Url& b) {
  return a.scheme() == b.scheme() && a.has_host() == b.has_host() && a.hostname() == b.hostname() &&
         a.port_number() == b.port_number() && a.pathname() == b.pathname();
}

}  // namespace

base::Result<std::string> resolve_redirect_location(std::string_view current, std::string_view location) {
  // An absolute Location is used as it is. Otherwise it is joined to the current URL: "c" seen at
  // path /a/b leads to /a/c.
  if (auto absolute = base::Url::parse(location)) return absolute->href();
  const auto base = base::Url::parse(current);
  if (!base) return base::fail("invalid redirect base URL " + std::string(current) + ": " + base.error().one_line());
  auto joined = base::Url::parse(location, &*base);
  if (!joined) {
    return base::fail("invalid redirect Location " + std::string(location) + ": " + joined.error().one_line());
  }
  return joined->href();
}

// Duplicates are found by exact text. The URI isn't parsed here; one that doesn't parse is stored
// but never matches a lookup.
void register_login_redirect_uri(std::string uri) {
  login_redirect_registry().with([&](std::vector<std::string>& uris) {
    if (std::find(uris.begin(), uris.end(), uri) == uris.end()) uris.push_back(std::move(uri));
  });
}

bool is_login_redirect_uri(std::string_view url) {
  const auto parsed = base::Url::parse(url);
  if (!parsed) return false;
  return login_redirect_registry().with([&](const std::vector<std::string>& uris) {
    for (const std::string& entry : uris) {
      const auto registered = base::Url::parse(entry);
      if (registered && same_path_target(*parsed, *registered)) return true;
    }
    return false;
  });
}

bool is_transient_body_error(const HttpError& error) {
  switch (error.kind) {
    case HttpErrorKind::Body:
    case HttpErrorKind::Decode:
      return true;
    case HttpErrorKind::Other:
      // This kind is recognised by its message text alone, so rewording that message where it is
      // produced would turn off the retry.
      return error.message.find("response body") != std::string::npos;
    default:
      return false;
  }
}

// The redirect logic works only with a client that returns 3xx responses instead of following
// them. The time-out applies to each request, so with 30 seconds a chain of eleven may take 330.
// `on_headers` goes with every request, redirect hops included.
PageFetchOutcome fetch_with_redirects(const HttpClient& client, std::string_view url, std::string_view accept,
                                      std::size_t timeout_secs, const std::function<void(int status)>& on_headers) {
  std::string current(url);
  for (int request = 0; request < kMaxRequests; ++request) {
    HttpRequest get{current, {{"Accept", std::string(accept)}}, std::chrono::seconds(timeout_secs), kMaxPageBodyBytes};
    get.on_headers = on_headers;
    auto response = client.send(get);
    if (!response) return FetchFailed{response.error().message, response.error().kind};
    if (response->status < 300 || response->status > 399) return PageResponse{std::move(*response)};
    const auto location = response->header("location");
    // A 3xx without a usable Location, such as a 304, is returned as the page response instead of
    // failing.
    if (!location || !is_visible_ascii(*location) || base::trim_ascii(*location).empty()) {
      return PageResponse{std::move(*response)};
    }
    auto target = resolve_redirect_location(current, base::trim_ascii(*location));
    if (!target) return FetchFailed{target.error().message()};
    // Checked on the resolved URL, before any request goes to it: a non-HTTP scheme or a
    // registered login URI is left to the caller.
    if (!is_http_url(*target) || is_login_redirect_uri(*target)) return NativeRedirect{std::move(*target)};
    // The next relative Location is resolved against this hop, not against the first URL.
    current = std::move(*target);
  }
  return FetchFailed{"too many redirects while loading " + std::string(url)};
}

PageFetchOutcome fetch_with_redirects(std::string_view url, std::string_view accept, std::size_t timeout_secs) {
  return fetch_with_redirects(*shared_page_client(), url, accept, timeout_secs);
}

// Returns the decoded HTML with the URL it came from. The retry starts again at the requested URL
// and may be redirected elsewhere, so the second response supplies both values. There is one
// retry; a second body error is final.
base::Result<std::pair<std::string, std::string>> read_html_body_with_retry(const HttpClient& client,
                                                                            std::string_view requested_url,
                                                                            const HttpResponse& response,
                                                                            std::size_t timeout_secs) {
  if (!response.body_error) return std::pair{base::utf8_with_replacement(response.body), response.url};
  const HttpError& error = *response.body_error;
  if (!is_transient_body_error(error)) return base::fail(error.message);

  base::write_stderr_line("[web-rendering] retrying HTML body read after transient failure: " +
                          std::string(requested_url) + " (" + error.message + ")");
  base::logger("morva_scene::web_loader")
      .warn("retrying HTML fetch after response-body read failure url={} error={}", requested_url, error.message);
  auto outcome = fetch_with_redirects(client, requested_url, "text/html,application/xhtml+xml", timeout_secs);
  if (auto* failed = std::get_if<FetchFailed>(&outcome)) return base::fail(failed->message);
  if (auto* native = std::get_if<NativeRedirect>(&outcome)) {
    return base::fail("unexpected native redirect while reading HTML body: " + native->target);
  }
  // The two other outcomes have returned above, so the page response is the one left.
  const HttpResponse& second = std::get<PageResponse>(outcome).response;
  if (second.body_error) return base::fail(second.body_error->message);
  return std::pair{base::utf8_with_replacement(second.body), second.url};
}

std::optional<std::string> html_cache_lookup(const std::string& key) {
  return html_cache().with([&](std::map<std::string, HtmlCacheEntry>& cache) -> std::optional<std::string> {
    const auto found = cache.find(key);
    if (found == cache.end()) return std::nullopt;
    if (std::chrono::steady_clock::now() < found->second.expiry) return found->second.html;
    // Expired entries are dropped when their key is looked up; there is no separate sweep.
    cache.erase(found);
    return std::nullopt;
  });
}

// Stores the page if its headers allow it and returns the time to live; an empty result means
// nothing was stored. "max-age=600" with an Age of 100 is kept for 500 seconds.
std::optional<std::chrono::duration<double>> html_cache_policy(const std::string& final_url,
                                                               std::span<const HttpHeader> headers,
                                                               const std::string& html) {
  std::optional<std::uint64_t> max_age;
  std::optional<std::uint64_t> age;
  for (const auto& [name, value] : headers) {
    // The first Age that can be read counts; an unreadable one leaves room for a later header.
    if (base::equals_ignoring_ascii_case(name, "age") && !age && is_visible_ascii(value)) {
      age = parse_u64(base::trim_ascii(value));
      continue;
    }
    if (!base::equals_ignoring_ascii_case(name, "cache-control") || !is_visible_ascii(value)) continue;
    for (std::string_view part : base::split_at(value, ',')) {
      const std::string directive = base::ascii_lowercase(base::trim_ascii(part));
      // One of these directives rules out storing, whatever max-age was seen before it.
      if (directive == "no-store" || directive == "no-cache" || directive == "private") return std::nullopt;
      if (directive.starts_with("max-age=")) {
        // The last readable max-age wins, and 8 is the length of "max-age=".
        if (auto seconds = parse_u64(std::string_view(directive).substr(8))) max_age = seconds;
      }
    }
  }
  if (!max_age || *max_age == 0) return std::nullopt;
  std::uint64_t ttl = *max_age;
  if (age) {
    // Also keeps the unsigned subtraction below from wrapping around when Age exceeds max-age.
    if (*age >= *max_age) return std::nullopt;
    ttl = *max_age - *age;
  }
  // A time to live beyond a century is kept for a century: the expiry instant must stay representable.
  constexpr std::uint64_t kLongest = 100ull * 365 * 24 * 3600;
  ttl = std::min(ttl, kLongest);
  const auto expiry = std::chrono::steady_clock::now() + std::chrono::seconds(ttl);
  html_cache().with([&](std::map<std::string, HtmlCacheEntry>& cache) { cache[final_url] = {html, expiry}; });
  return std::chrono::duration<double>(static_cast<double>(ttl));
}

void html_cache_clear() {
  html_cache().with([](std::map<std::string, HtmlCacheEntry>& cache) { cache.clear(); });
}

}  // namespace morva::net
