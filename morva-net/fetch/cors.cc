/*
 * Decides which cross-origin requests need a preflight and whether a response grants access,
 * working from header text alone. The preflight function ties the pieces together: it looks in a
 * process-wide cache, sends an OPTIONS request on a miss, puts the answer through the same access
 * check as any response, matches the method and header lists, and caches a full grant. Refusals
 * and transport failures come back as errors and are not cached. The safelist checks expect header
 * names already in lower case, and the mutex-guarded cache is the only state shared between calls.
 */
#include "morva-net/fetch/cors.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <tuple>

#include "morva-base/env.h"
#include "morva-base/text.h"

namespace morva::net {

namespace {

// Counts the value alone, whatever the header's name: 128 bytes may still be safelisted, 129 may
// not.
constexpr std::size_t kMaxSafelistedValueBytes = 128;
constexpr std::chrono::seconds kMaxPreflightLifetime{600};
constexpr std::chrono::seconds kDefaultPreflightLifetime{5};

// Empty text is refused explicitly, because all_of alone would accept it. A sign, space or decimal
// point fails too.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), base::is_ascii_digit);
}

// A run of digits as a number; digits too many to hold count as the largest value.
std::uint64_t digits_value(std::string_view digits) {
  // Callers pass text that all_digits accepted, so overflow is the only error from_chars can
  // report here.
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars leaves the value untouched on overflow, so without this line an oversized number
  // would read as 0.
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  return value;
}

bool has_unsafe_byte(std::string_view value) {
  return std::any_of(value.begin(), value.end(),
                     [](char c) { return is_cors_unsafe_request_header_byte(static_cast<unsigned char>(c)); });
}

bool is_language_byte(char c) {
  return base::is_ascii_alphanumeric(c) || c == ' ' || c == '*' || c == ',' || c == '-' || c == '.' || c == ';' ||
         c == '=';
}

// The returned view points into `headers` and is good only while that vector stays alive and
// unchanged.
std::optional<std::string_view> first_header(const std::vector<HttpHeader>& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (base::equals_ignoring_ascii_case(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

// The first value of a header when it is visible ASCII, trimmed.
std::optional<std::string_view> visible_first_value(const std::vector<HttpHeader>& headers, std::string_view name) {
  const auto value = first_header(headers, name);
  if (!value || !is_visible_ascii(*value)) return std::nullopt;
  return base::trim_ascii(*value);
}

// What a cached grant is tied to: it is reused only when all fields match. The defaulted
// comparison orders keys for std::map. The header names must arrive sorted and without duplicates,
// as cors_unsafe_header_names returns them; the same names in another order would form a different
// key and miss.
struct PreflightCacheKey {
  std::string document_origin;
  std::string target_origin;
  std::string method;
  std::vector<std::string> unsafe_header_names;
  CredentialsMode credentials = CredentialsMode::SameOrigin;
  AddressSpace target_space = AddressSpace::Public;
  friend auto operator<=>(const PreflightCacheKey&, const PreflightCacheKey&) = default;
};

// `lock` guards `expiries`. The times are on the steady clock, so a change of the wall clock
// neither extends nor cuts short a grant.
struct PreflightCache {
  std::mutex lock;
  std::map<PreflightCacheKey, std::chrono::steady_clock::time_point> expiries;
};
PreflightCache& preflight_cache() {
  // Created by the first call and never freed, so a thread still running at process exit cannot
  // meet a destroyed mutex or map.
  static auto* cache = new PreflightCache();
  return *cache;
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += separator;
    out += name;
  }
  return out;
}

}  // namespace

bool is_cors_safelisted_method(std::string_view method) {
  return base::equals_ignoring_ascii_case(method, "GET") || base::equals_ignoring_ascii_case(method, "HEAD") ||
         base::equals_ignoring_ascii_case(method, "POST");
}

bool is_cors_unsafe_request_header_byte(unsigned char byte) {
  if (byte < 32) return byte != '\t';
  if (byte == 127) return true;
  // Bytes of 128 and above are not in this set and count as allowed, so non-ASCII text alone does
  // not make an accept value unsafe.
  return std::string_view("\"():<>?@[\\]{}").find(static_cast<char>(byte)) != std::string_view::npos;
}

bool is_cors_safelisted_header(std::string_view name, std::string_view value) {
  if (value.size() > kMaxSafelistedValueBytes) return false;
  if (name == "accept") return !has_unsafe_byte(value);
  if (name == "accept-language" || name == "content-language") {
    return std::all_of(value.begin(), value.end(), is_language_byte);
  }
  if (name == "content-type") {
    if (has_unsafe_byte(value)) return false;
    // Parameters are cut off before the comparison: "Text/Plain; charset=utf-8" becomes
    // "text/plain". Without a semicolon, find gives npos and substr keeps the whole value.
    const std::string essence = base::ascii_lowercase(base::trim_ascii(value.substr(0, value.find(';'))));
    return essence == "application/x-www-form-urlencoded" || essence == "multipart/form-data" ||
           essence == "text/plain";
  }
  if (name == "range") {
    std::string_view range = base::trim_ascii(value);
    if (!range.starts_with("bytes=")) return false;
    range.remove_prefix(6);
    // Splits at the first dash. "bytes=0-499" gives "0" and "499" and passes; "bytes=500-" passes
    // with an empty end; "bytes=-500" fails on its empty start; "bytes=0-1,5-9" fails because the
    // end "1,5-9" is not all digits.
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) return false;
    const std::string_view start = range.substr(0, dash);
    const std::string_view end = range.substr(dash + 1);
    if (!all_digits(start)) return false;
    if (end.empty()) return true;
    return all_digits(end) && digits_value(end) >= digits_value(start);
  }
  return false;
}

std::vector<std::string> cors_unsafe_header_names(const std::vector<HttpHeader>& headers) {
  std::vector<std::string> names;
  for (const auto& [name, value] : headers) {
    std::string lower = base::ascii_lowercase(name);
    // Each header is judged on its own value, so a repeated name is listed as soon as one of its
    // values is unsafe.
    if (!is_cors_safelisted_header(lower, value)) names.push_back(std::move(lower));
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> cors_unsafe_header_names(const std::map<std::string, std::string>& headers) {
  return cors_unsafe_header_names(std::vector<HttpHeader>(headers.begin(), headers.end()));
}

std::vector<std::string> header_value_list(const std::vector<HttpHeader>& headers, std::string_view name) {
  std::vector<std::string> values;
  const auto value = first_header(headers, name);
  if (!value || !is_visible_ascii(*value)) return values;
  for (std::string_view piece : base::split_at(*value, ',')) {
    piece = base::trim_ascii(piece);
    if (!piece.empty()) values.emplace_back(piece);
  }
  return values;
}

base::Result<void> check_cors_response(const std::vector<HttpHeader>& headers, std::string_view document_origin,
                                       CredentialsMode credentials) {
  const auto allowed = visible_first_value(headers, "access-control-allow-origin");
  if (!allowed) return base::fail("CORS response omitted Access-Control-Allow-Origin");
  if (*allowed != document_origin) {
    // "*" is enough only without credentials; under Include it falls through to the error, and the
    // exact origin is required.
    if (*allowed == "*" && credentials != CredentialsMode::Include) return {};
    return base::fail("CORS response did not allow the document origin");
  }
  if (credentials == CredentialsMode::Include) {
    const auto granted = visible_first_value(headers, "access-control-allow-credentials");
    if (!granted || !base::equals_ignoring_ascii_case(*granted, "true")) {
      return base::fail("credentialed CORS response omitted allow-credentials");
    }
  }
  return {};
}

bool is_cors_safelisted_response_header(std::string_view lower_name) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "cache-control", "content-language", "content-length", "content-type", "expires", "last-modified", "pragma"};
  return std::find(kNames.begin(), kNames.end(), lower_name) != kNames.end();
}

CorsExposure::CorsExposure(const std::vector<HttpHeader>& headers, CredentialsMode credentials) {
  for (const std::string& name : header_value_list(headers, "access-control-expose-headers")) {
    std::string lower = base::ascii_lowercase(name);
    // Under Include a "*" is merely stored as a literal name, so it exposes no other header.
    if (lower == "*" && credentials != CredentialsMode::Include) all_ = true;
    names_.insert(std::move(lower));
  }
}

bool CorsExposure::shows(std::string_view lower_name) const {
  // Tested before `all_`, so neither "*" nor an explicit listing can reveal these two.
  if (lower_name == "set-cookie" || lower_name == "set-cookie2") return false;
  return all_ || is_cors_safelisted_response_header(lower_name) || names_.contains(lower_name);
}

// "30" gives 30 seconds, "900" gives 600, "0" gives an entry that the next lookup discards, and
// "-1" or "abc" gives the default of 5. The cap is applied to the unsigned number, before the
// cast, so a huge value cannot turn negative.
std::chrono::seconds preflight_lifetime(const std::vector<HttpHeader>& headers) {
  const auto value = visible_first_value(headers, "access-control-max-age");
  if (!value || !all_digits(*value)) return kDefaultPreflightLifetime;
  const std::uint64_t seconds = digits_value(*value);
  return seconds >= static_cast<std::uint64_t>(kMaxPreflightLifetime.count())
             ? kMaxPreflightLifetime
             : std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

// The lock is held only around the two uses of the map, not during the network exchange. Two
// threads that miss on the same key may therefore both send a preflight.
base::Result<void> cors_preflight(const PreflightRequest& request, std::chrono::nanoseconds remaining) {
  PreflightCacheKey key{request.document_origin, request.target_origin, request.method, request.unsafe_header_names,
                        request.credentials,     request.target_space};
  PreflightCache& cache = preflight_cache();
  {
    const std::scoped_lock guard(cache.lock);
    const auto now = std::chrono::steady_clock::now();
    // Expired entries leave the map only here. Because the sweep runs first, finding the key
    // afterwards means the grant is still live.
    std::erase_if(cache.expiries, [&](const auto& entry) { return entry.second <= now; });
    if (cache.expiries.contains(key)) return {};
  }
  // Comes after the cache lookup, so a cached grant still succeeds when the time budget is spent.
  if (remaining.count() <= 0) return base::fail("browser fetch exceeded its time budget");
  MORVA_TRY_ASSIGN(const auto client, pinned_fetch_client(request.target_url, request.addresses, false, remaining));

  HttpRequest options{.url = request.target_url, .method = "OPTIONS"};
  options.headers.emplace_back("origin", request.document_origin);
  options.headers.emplace_back("access-control-request-method", request.method);
  if (!request.unsafe_header_names.empty()) {
    options.headers.emplace_back("access-control-request-headers", joined(request.unsafe_header_names, ", "));
  }
  const auto response = client->send(options);
  if (!response) return base::fail("CORS preflight transport failed");
  if (response->status < 200 || response->status > 299) return base::fail("CORS preflight returned a non-success status");
  // Uses the real request's credentials mode, so under Include the preflight answer itself must
  // name the origin and allow credentials.
  MORVA_TRY(check_cors_response(response->headers, request.document_origin, request.credentials));

  const bool credentialed = request.credentials == CredentialsMode::Include;
  // GET, HEAD and POST pass even when the answer does not list them.
  if (!is_cors_safelisted_method(request.method)) {
    const std::vector<std::string> methods = header_value_list(response->headers, "access-control-allow-methods");
    const bool allowed = std::any_of(methods.begin(), methods.end(), [&](const std::string& method) {
      return base::equals_ignoring_ascii_case(method, request.method) || (method == "*" && !credentialed);
    });
    if (!allowed) return base::fail("CORS preflight did not allow the request method");
  }
  std::set<std::string, std::less<>> allowed_headers;
  for (const std::string& name : header_value_list(response->headers, "access-control-allow-headers")) {
    // Lower-cased to match the request's names, which are compared byte for byte below.
    allowed_headers.insert(base::ascii_lowercase(name));
  }
  const bool wildcard = allowed_headers.contains("*") && !credentialed;
  for (const std::string& name : request.unsafe_header_names) {
    // The wildcard never covers credentials a request carries in its Authorization header.
    if (allowed_headers.contains(name) || (wildcard && name != "authorization")) continue;
    return base::fail("CORS preflight did not allow every request header");
  }

  // The lifetime runs from the arrival of the answer, not from the sending of the request.
  const auto expiry = std::chrono::steady_clock::now() + preflight_lifetime(response->headers);
  const std::scoped_lock guard(cache.lock);
  // Overwrites an entry another thread may have stored meanwhile; a plain insert would keep that
  // older expiry.
  cache.expiries.insert_or_assign(std::move(key), expiry);
  return {};
}

}  // namespace morva::net
