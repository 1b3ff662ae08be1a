#include "morva-net/cookie_store.h"

#include <curl/curl.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>

#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::net {

namespace {

// The latest expiry written: the last second of the year 9999, which every HTTP date parser accepts.
constexpr std::int64_t kLatestExpiry = 253402300799;

std::string_view trim_wsp(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view strip_leading_dots(std::string_view domain) {
  while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  return domain;
}

// The domain as cookies are compared: ASCII lower case, no leading dots.
std::string normalize_domain(std::string_view domain) { return base::ascii_lowercase(strip_leading_dots(domain)); }

bool is_ip_address(std::string_view host) {
  if (host.starts_with('[')) return true;  // IPv6, bracketed as URL hosts are
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || base::is_ascii_digit(c); });
}

// RFC 6265, section 5.1.3.
bool domain_matches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.' &&
         !is_ip_address(host);
}

// RFC 6265, section 5.1.4: the directory of the request path.
std::string default_path(std::string_view uri_path) {
  if (uri_path.empty() || uri_path.front() != '/') return "/";
  const auto last = uri_path.rfind('/');
  if (last == 0) return "/";
  return std::string(uri_path.substr(0, last));
}

std::string http_date(std::int64_t unix_seconds) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

// Unix seconds of an HTTP date, by the HTTP client's own date parser.
std::optional<std::int64_t> parse_http_date(const std::string& text) {
  const time_t t = curl_getdate(text.c_str(), nullptr);
  if (t == -1) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> parse_max_age(std::string_view value) {
  // RFC 6265, section 5.2.2: an optional "-" then digits only.
  std::string_view digits = value;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), base::is_ascii_digit)) {
    return std::nullopt;
  }
  std::int64_t seconds = 0;
  for (char c : digits) {
    if (seconds > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
      seconds = std::numeric_limits<std::int64_t>::max();
      break;
    }
    seconds = seconds * 10 + (c - '0');
  }
  return negative ? -seconds : seconds;
}

struct UrlParts {
  std::string scheme;
  std::string host;
  std::string path;
};

std::optional<UrlParts> split_url(std::string_view url) {
  auto parsed = base::Url::parse(url);
  if (!parsed || !parsed->has_host()) return std::nullopt;
  // The URL parser already lower-cases the scheme and special hosts.
  return UrlParts{parsed->scheme(), parsed->hostname(), parsed->pathname()};
}

// Where the HTTP client accepts and sends Secure cookies: TLS, and the loopback host names.
bool is_secure_context(const UrlParts& url) {
  return url.scheme == "https" || url.scheme == "wss" || url.host == "localhost" || url.host == "127.0.0.1" ||
         url.host == "[::1]";
}

// Whether the name and value of a Set-Cookie value, trimmed, pass kMaxCookieBytes together.
bool exceeds_cookie_size(std::string_view header_value) {
  const std::string_view pair = header_value.substr(0, header_value.find(';'));
  const auto equals = pair.find('=');
  if (equals == std::string_view::npos) return false;
  return trim_wsp(pair.substr(0, equals)).size() + trim_wsp(pair.substr(equals + 1)).size() > kMaxCookieBytes;
}

bool has_line_breaking_char(std::string_view text) {
  return text.find_first_of(std::string_view("\t\r\n\0", 4)) != std::string_view::npos;
}

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// The path as the HTTP client compares cookies: without a closing slash unless it is "/" (the client keeps
// a default path with its closing slash).
std::string_view comparable_path(std::string_view path) {
  if (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  return path;
}

// Whether two cookies are one to the HTTP client, which replaces a cookie by another of the same name,
// domain (in any case), host-only flag and path.
bool same_cookie(const ReceivedCookie& a, const ReceivedCookie& b) {
  return a.stored.name == b.stored.name && a.host_only == b.host_only &&
         base::equals_ignoring_ascii_case(a.stored.domain, b.stored.domain) &&
         comparable_path(a.stored.path) == comparable_path(b.stored.path);
}

// The `domain` column of a cookie: a domain cookie keeps the leading dot of the cookie-file form.
std::string row_domain(const ReceivedCookie& cookie) {
  return cookie.host_only ? cookie.stored.domain : "." + cookie.stored.domain;
}

// A cookie of the store read back from its cookie-file line (see cookie_file_line); nothing for a line of
// another shape.
std::optional<ReceivedCookie> read_cookie_file_line(std::string_view line) {
  ReceivedCookie cookie;
  cookie.stored.http_only = line.starts_with(kHttpOnlyPrefix);
  if (cookie.stored.http_only) line.remove_prefix(kHttpOnlyPrefix.size());
  std::array<std::string_view, 6> fields;
  for (std::string_view& field : fields) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    field = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  const auto& [domain, subdomains, path, secure, expiry, name] = fields;
  std::int64_t expires_at = 0;
  const auto [end, ec] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expires_at);
  if (ec != std::errc() || end != expiry.data() + expiry.size() || name.empty()) return std::nullopt;
  cookie.host_only = subdomains != "TRUE";
  cookie.stored.domain = std::string(strip_leading_dots(domain));
  cookie.stored.path = std::string(path);
  cookie.stored.secure = secure == "TRUE";
  cookie.stored.name = std::string(name);
  cookie.stored.value = std::string(line);
  // 0 is a session cookie.
  if (expires_at != 0) {
    cookie.expires_at = expires_at;
    cookie.stored.expires = http_date(expires_at);
  }
  return cookie;
}

// The cookie a row brings back, or nothing when it must stay out of the store: a session cookie or one
// that has expired, or a row whose domain, path or fields cannot make a cookie.
std::optional<std::string> restored_line(const StoredCookie& row, std::int64_t now) {
  if (!row.expires) return std::nullopt;
  const auto expires_at = parse_http_date(*row.expires);
  if (!expires_at || *expires_at <= now) return std::nullopt;
  const std::string domain(strip_leading_dots(row.domain));
  if (domain.empty() || !row.path.starts_with('/')) return std::nullopt;
  const auto url = split_url(std::string(row.secure ? "https" : "http") + "://" + domain + row.path);
  if (!url || url->host != base::ascii_lowercase(domain)) return std::nullopt;
  // A dot marks a domain cookie. Rows without one come back host-only, which keeps an older row, written
  // before domain cookies kept their dot, from reaching hosts it may never have been sent to.
  ReceivedCookie cookie{row, !row.domain.starts_with('.'), expires_at};
  cookie.stored.domain = domain;
  return cookie_file_line(cookie);
}

// An expired cookie added to the store replaces its match but stays listed until the HTTP client next
// matches cookies for a request; it is never sent, so it is not listed either.
bool has_expired(const ReceivedCookie& cookie, std::int64_t now) {
  return cookie.expires_at && *cookie.expires_at <= now;
}

base::Locked<CookieStorageSource>& cookie_storage_source() {
  // Never destroyed: detached workers may persist cookies while the process exits.
  static auto* source = new base::Locked<CookieStorageSource>();
  return *source;
}

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<ReceivedCookie> parse_set_cookie(std::string_view header_value, std::string_view url,
                                               std::int64_t now) {
  const auto request = split_url(url);
  if (!request || request->host.empty()) return std::nullopt;

  const auto semicolon = header_value.find(';');
  const std::string_view pair = header_value.substr(0, semicolon);
  const auto equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = trim_wsp(pair.substr(0, equals));
  if (name.empty()) return std::nullopt;

  ReceivedCookie cookie;
  cookie.stored.name = std::string(name);
  cookie.stored.value = std::string(trim_wsp(pair.substr(equals + 1)));
  if (exceeds_cookie_size(header_value)) return std::nullopt;

  std::optional<std::string> domain_attribute;
  std::optional<std::string> path_attribute;
  std::optional<std::string> expires_text;
  std::optional<std::int64_t> expires_from_date;
  std::optional<std::int64_t> max_age;

  std::string_view rest = semicolon == std::string_view::npos ? std::string_view() : header_value.substr(semicolon + 1);
  while (!rest.empty()) {
    const auto next = rest.find(';');
    const std::string_view av = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    const auto eq = av.find('=');
    const std::string_view key = trim_wsp(av.substr(0, eq));
    const std::string_view val = eq == std::string_view::npos ? std::string_view() : trim_wsp(av.substr(eq + 1));
    if (base::equals_ignoring_ascii_case(key, "expires")) {
      if (auto at = parse_http_date(std::string(val))) {
        expires_text = std::string(val);
        expires_from_date = at;
      }
    } else if (base::equals_ignoring_ascii_case(key, "max-age")) {
      if (auto seconds = parse_max_age(val)) max_age = seconds;
    } else if (base::equals_ignoring_ascii_case(key, "domain")) {
      if (!val.empty()) domain_attribute = normalize_domain(val);
    } else if (base::equals_ignoring_ascii_case(key, "path")) {
      path_attribute = (!val.empty() && val.front() == '/') ? std::optional<std::string>(val) : std::nullopt;
    } else if (base::equals_ignoring_ascii_case(key, "secure")) {
      cookie.stored.secure = true;
    } else if (base::equals_ignoring_ascii_case(key, "httponly")) {
      cookie.stored.http_only = true;
    } else if (base::equals_ignoring_ascii_case(key, "samesite")) {
      if (base::equals_ignoring_ascii_case(val, "strict")) cookie.stored.same_site = "Strict";
      if (base::equals_ignoring_ascii_case(val, "lax")) cookie.stored.same_site = "Lax";
      if (base::equals_ignoring_ascii_case(val, "none")) cookie.stored.same_site = "None";
    }
  }

  // Max-Age wins over Expires; the row keeps an absolute date either way.
  if (max_age) {
    const std::int64_t at = *max_age <= 0 ? 0 : (*max_age >= kLatestExpiry - now ? kLatestExpiry : now + *max_age);
    cookie.expires_at = at;
    cookie.stored.expires = http_date(at);
  } else if (expires_from_date) {
    cookie.expires_at = expires_from_date;
    cookie.stored.expires = expires_text;
  }

  if (domain_attribute && !domain_attribute->empty()) {
    // A Domain the host does not domain-match, or a single label such as a top-level domain, is refused.
    if (*domain_attribute != request->host &&
        (!domain_matches(request->host, *domain_attribute) || domain_attribute->find('.') == std::string::npos)) {
      return std::nullopt;
    }
    cookie.stored.domain = *domain_attribute;
    cookie.host_only = false;
  } else {
    cookie.stored.domain = request->host;
  }
  cookie.stored.path = path_attribute.value_or(default_path(request->path));

  if (cookie.stored.secure && !is_secure_context(*request)) return std::nullopt;
  return cookie;
}

std::optional<std::string> cookie_file_line(const ReceivedCookie& cookie) {
  const StoredCookie& c = cookie.stored;
  for (const std::string* field : {&c.domain, &c.path, &c.name, &c.value}) {
    if (has_line_breaking_char(*field)) return std::nullopt;
  }
  if (c.domain.empty() || c.name.empty()) return std::nullopt;
  std::string line;
  if (c.http_only) line += kHttpOnlyPrefix;
  if (!cookie.host_only) line += '.';
  line += c.domain;
  line += cookie.host_only ? "\tFALSE\t" : "\tTRUE\t";
  line += c.path;
  line += c.secure ? "\tTRUE\t" : "\tFALSE\t";
  // 0 means a session cookie to the HTTP client, so a cookie that expired at the epoch is written as 1.
  line += std::to_string(cookie.expires_at ? std::max<std::int64_t>(*cookie.expires_at, 1) : 0);
  line += '\t';
  line += c.name;
  line += '\t';
  line += c.value;
  return line;
}

struct CookieJar::Engine {
  CURLSH* share = nullptr;
  // A handle of the store's own through which cookies are added and listed; used under the cookie lock.
  CURL* editor = nullptr;
  // One lock per kind of shared data. Recursive, so that a sequence of edits can hold the cookie lock while
  // libcurl takes it again for each step.
  std::array<std::recursive_mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock_data(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Engine*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock_data(CURL*, curl_lock_data data, void* user) {
    static_cast<Engine*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }
  std::recursive_mutex& cookie_lock() { return locks[CURL_LOCK_DATA_COOKIE]; }

  // The age of each cookie held, by its key (cookie_age_key), under the cookie lock: the order the store first
  // held them in, which the limits evict by.
  std::map<std::string, std::uint64_t> ages;
  std::uint64_t next_age = 0;
};

CookieJar::CookieJar() : engine_(std::make_unique<Engine>()) {
  ensure_curl_initialised();
  Engine& e = *engine_;
  e.share = curl_share_init();
  e.editor = curl_easy_init();
  if (!e.share || !e.editor || curl_share_setopt(e.share, CURLSHOPT_LOCKFUNC, &Engine::lock_data) != CURLSHE_OK ||
      curl_share_setopt(e.share, CURLSHOPT_UNLOCKFUNC, &Engine::unlock_data) != CURLSHE_OK ||
      curl_share_setopt(e.share, CURLSHOPT_USERDATA, &e) != CURLSHE_OK ||
      curl_share_setopt(e.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK ||
      curl_easy_setopt(e.editor, CURLOPT_SHARE, e.share) != CURLE_OK) {
    base::invariant_failed("failed to create the HTTP cookie store");
  }
}

CookieJar::~CookieJar() {
  curl_easy_setopt(engine_->editor, CURLOPT_SHARE, nullptr);
  curl_easy_cleanup(engine_->editor);
  curl_share_cleanup(engine_->share);
}

std::shared_ptr<CookieJar> CookieJar::create() { return std::shared_ptr<CookieJar>(new CookieJar()); }

base::Result<void> CookieJar::attach(void* easy) const {
  if (curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_SHARE, engine_->share) != CURLE_OK) {
    return base::fail("failed to attach an HTTP client to the cookie store");
  }
  // An empty cookie file name reads nothing and turns the engine on, so responses' cookies are kept.
  if (curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_COOKIEFILE, "") != CURLE_OK) {
    return base::fail("failed to turn on the HTTP client's cookie engine");
  }
  return {};
}

void CookieJar::add_line(const std::string& line) {
  std::lock_guard lock(engine_->cookie_lock());
  curl_easy_setopt(engine_->editor, CURLOPT_COOKIELIST, line.c_str());
}

std::vector<std::string> CookieJar::lines() const {
  std::lock_guard lock(engine_->cookie_lock());
  curl_slist* list = nullptr;
  std::vector<std::string> out;
  if (curl_easy_getinfo(engine_->editor, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (curl_slist* item = list; item; item = item->next) {
      const auto cookie = read_cookie_file_line(item->data);
      if (!cookie || !has_expired(*cookie, now)) out.emplace_back(item->data);
    }
  }
  curl_slist_free_all(list);
  return out;
}

std::vector<ReceivedCookie> CookieJar::cookies() const {
  std::vector<ReceivedCookie> out;
  for (const std::string& line : lines()) {
    if (auto cookie = read_cookie_file_line(line)) out.push_back(std::move(*cookie));
  }
  return out;
}

std::size_t CookieJar::remove_domain(std::string_view domain) {
  const std::string wanted = normalize_domain(domain);
  // The HTTP client can only clear the whole store, so the other cookies are put back; holding the cookie
  // lock throughout keeps other threads from seeing or adding to the store in between.
  std::lock_guard lock(engine_->cookie_lock());
  const std::vector<std::string> all = lines();
  std::vector<std::string> kept;
  for (const std::string& line : all) {
    const auto cookie = read_cookie_file_line(line);
    if (!cookie || normalize_domain(cookie->stored.domain) != wanted) kept.push_back(line);
  }
  const std::size_t removed = all.size() - kept.size();
  if (removed == 0) return 0;
  curl_easy_setopt(engine_->editor, CURLOPT_COOKIELIST, "ALL");
  for (const std::string& line : kept) curl_easy_setopt(engine_->editor, CURLOPT_COOKIELIST, line.c_str());
  return removed;
}

namespace {

// A cookie's identity to the HTTP client (see same_cookie).
std::string cookie_age_key(const ReceivedCookie& cookie) {
  return normalize_domain(cookie.stored.domain) + (cookie.host_only ? "\th\t" : "\td\t") +
         std::string(comparable_path(cookie.stored.path)) + "\t" + cookie.stored.name;
}

// RFC 6265, section 5.1.4.
bool path_matches(std::string_view request_path, std::string_view cookie_path) {
  if (request_path == cookie_path) return true;
  if (!request_path.starts_with(cookie_path)) return false;
  return cookie_path.ends_with('/') || request_path[cookie_path.size()] == '/';
}

// Deletes the rows of cookies the store no longer holds because of its limits. Failures are dropped: the row
// comes back at most until the next run, whose store is held to the limits again.
void delete_rows(CookieStorage* storage, const std::vector<ReceivedCookie>& removed) {
  if (!storage) return;
  for (const ReceivedCookie& cookie : removed) {
    (void)storage->delete_cookie(row_domain(cookie), cookie.stored.path, cookie.stored.name);
  }
}

}  // namespace

std::vector<ReceivedCookie> CookieJar::enforce_limits() {
  std::lock_guard lock(engine_->cookie_lock());
  struct Aged {
    ReceivedCookie cookie;
    std::uint64_t age = 0;
    std::string key;
  };
  std::vector<Aged> held;
  std::map<std::string, std::uint64_t> ages;
  // Cookies new since the last call (a response may set many) are aged in the order the HTTP client lists them,
  // which is the order it took those of a domain in.
  for (ReceivedCookie& cookie : cookies()) {
    std::string key = cookie_age_key(cookie);
    const auto known = engine_->ages.find(key);
    const std::uint64_t age = known != engine_->ages.end() ? known->second : engine_->next_age++;
    ages.insert_or_assign(key, age);
    held.push_back({std::move(cookie), age, std::move(key)});
  }
  // Cookies that went (expired, replaced by an expired one, cleared) are forgotten with their age.
  engine_->ages = std::move(ages);
  // Newest first: what is kept is counted from the newest, so the oldest are the ones past a limit.
  std::sort(held.begin(), held.end(), [](const Aged& a, const Aged& b) { return a.age > b.age; });
  std::vector<bool> removed(held.size(), false);
  std::map<std::string, std::size_t> per_domain;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < held.size(); ++i) {
    const StoredCookie& c = held[i].cookie.stored;
    if (c.name.size() + c.value.size() > kMaxCookieBytes) {
      removed[i] = true;
      continue;
    }
    std::size_t& of_domain = per_domain[normalize_domain(c.domain)];
    if (of_domain >= kMaxCookiesPerDomain || kept >= kMaxCookies) {
      removed[i] = true;
      continue;
    }
    ++of_domain;
    ++kept;
  }
  std::vector<ReceivedCookie> evicted;
  for (std::size_t i = 0; i < held.size(); ++i) {
    if (!removed[i]) continue;
    ReceivedCookie gone = held[i].cookie;
    // An expired copy replaces the cookie, and the store never lists or sends it again.
    gone.expires_at = 1;
    if (const auto line = cookie_file_line(gone)) {
      curl_easy_setopt(engine_->editor, CURLOPT_COOKIELIST, line->c_str());
    }
    engine_->ages.erase(held[i].key);
    evicted.push_back(std::move(held[i].cookie));
  }
  return evicted;
}

std::string script_cookie_text(const CookieJar& jar, std::string_view url) {
  const auto request = split_url(url);
  if (!request || request->host.empty()) return {};
  const bool secure = is_secure_context(*request);
  const std::string_view request_path = request->path.empty() ? std::string_view("/") : request->path;
  std::vector<ReceivedCookie> sent;
  for (ReceivedCookie& cookie : jar.cookies()) {
    const StoredCookie& c = cookie.stored;
    if (c.http_only || (c.secure && !secure)) continue;
    const std::string domain = normalize_domain(c.domain);
    if (cookie.host_only ? request->host != domain : !domain_matches(request->host, domain)) continue;
    if (!path_matches(request_path, comparable_path(c.path))) continue;
    sent.push_back(std::move(cookie));
  }
  // Longer paths first; the store's order otherwise (RFC 6265, section 5.4, step 2).
  std::stable_sort(sent.begin(), sent.end(), [](const ReceivedCookie& a, const ReceivedCookie& b) {
    return comparable_path(a.stored.path).size() > comparable_path(b.stored.path).size();
  });
  std::string text;
  for (const ReceivedCookie& cookie : sent) {
    if (!text.empty()) text += "; ";
    text += cookie.stored.name + "=" + cookie.stored.value;
  }
  return text;
}

bool set_script_cookie(CookieStorage* storage, CookieJar& jar, std::string_view line, std::string_view url) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const std::optional<ReceivedCookie> cookie = parse_set_cookie(line, url, now);
  if (!cookie || cookie->stored.http_only) return false;
  const std::vector<ReceivedCookie> held = jar.cookies();
  if (std::any_of(held.begin(), held.end(),
                  [&](const ReceivedCookie& h) { return h.stored.http_only && same_cookie(h, *cookie); })) {
    return false;
  }
  const std::optional<std::string> file_line = cookie_file_line(*cookie);
  if (!file_line) return false;
  jar.add_line(*file_line);
  delete_rows(storage, jar.enforce_limits());
  const std::vector<HttpHeader> headers{{"set-cookie", std::string(line)}};
  (void)persist_cookie(storage, jar, headers, url);
  return true;
}

bool set_script_cookie(std::string_view line, std::string_view url) {
  const auto storage = process_cookie_storage();
  return set_script_cookie(storage.get(), *shared_cookie_jar(), line, url);
}

void forget_evicted_cookies(const CookieJar& jar, const std::vector<ReceivedCookie>& evicted) {
  if (evicted.empty() || &jar != shared_cookie_jar().get()) return;
  const auto storage = process_cookie_storage();
  delete_rows(storage.get(), evicted);
}

bool wpt_report_enabled() {
  if (base::env_present("MORVA_WPT_REPORT")) return true;
  return base::env_raw("MORVA_WPT_CAPTURE") == std::optional<std::string>("1");
}

void set_cookie_storage_source(CookieStorageSource source) { (void)cookie_storage_source().replace(std::move(source)); }

std::shared_ptr<CookieStorage> process_cookie_storage() {
  const CookieStorageSource source = cookie_storage_source().get();
  return source ? source() : nullptr;
}

std::shared_ptr<CookieJar> restore_persisted_cookies(CookieStorage& storage) {
  auto jar = CookieJar::create();
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  std::vector<std::string> lines;
  for (const StoredCookie& row : storage.stored_cookies()) {
    if (auto line = restored_line(row, now)) lines.push_back(std::move(*line));
  }
  if (!lines.empty()) {
    base::progress("web-rendering", "restoring " + std::to_string(lines.size()) + " persisted cookie(s)");
  }
  for (const std::string& line : lines) jar->add_line(line);
  return jar;
}

std::shared_ptr<CookieJar> restore_persisted_cookies() {
  if (wpt_report_enabled()) return CookieJar::create();
  const auto storage = process_cookie_storage();
  if (!storage) return CookieJar::create();
  return restore_persisted_cookies(*storage);
}

std::shared_ptr<CookieJar> shared_cookie_jar() {
  // Never destroyed: detached worker threads may still use the store while the process exits.
  static std::once_flag once;
  static std::shared_ptr<CookieJar>* cell = nullptr;
  std::call_once(once, [] { cell = new std::shared_ptr<CookieJar>(restore_persisted_cookies()); });
  return *cell;
}

void clear_domain_cookies(CookieStorage* storage, CookieJar& jar, std::string_view domain) {
  const std::string wanted = normalize_domain(domain);
  if (wanted.empty()) return;
  if (storage) storage->delete_domain_cookies(wanted);
  jar.remove_domain(wanted);
}

void clear_domain_cookies(std::string_view domain) {
  const auto storage = process_cookie_storage();
  clear_domain_cookies(storage.get(), *shared_cookie_jar(), domain);
}

PersistedCookies persist_cookie(CookieStorage* storage, CookieJar& jar, std::span<const HttpHeader> headers,
                                std::string_view url) {
  PersistedCookies outcome;
  if (!storage) return outcome;
  // The headers only say which cookies the response touched; what each one now is, the store says.
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  std::vector<ReceivedCookie> touched;
  for (const auto& [name, value] : headers) {
    if (!base::equals_ignoring_ascii_case(name, "set-cookie")) continue;
    auto cookie = parse_set_cookie(value, url, now);
    // A cookie past the size limit is refused; one that the cookie-file form cannot carry never reaches the table.
    if (!cookie) {
      if (exceeds_cookie_size(value)) ++outcome.refused;
      continue;
    }
    if (cookie_file_line(*cookie)) {
      touched.push_back(std::move(*cookie));
    } else {
      ++outcome.refused;
    }
  }
  if (touched.empty()) return outcome;
  const std::vector<ReceivedCookie> held = jar.cookies();
  for (const ReceivedCookie& cookie : touched) {
    const auto found =
        std::find_if(held.begin(), held.end(), [&](const ReceivedCookie& h) { return same_cookie(h, cookie); });
    const std::string domain = row_domain(cookie);
    const StoredCookie& c = cookie.stored;
    auto written = [&] {
      if (found == held.end()) return storage->delete_cookie(domain, c.path, c.name);
      const StoredCookie& h = found->stored;
      return storage->store_cookie(
          StoredCookie{domain, c.path, c.name, h.value, h.expires, h.secure, h.http_only, c.same_site});
    }();
    // The cookie's value is a secret: only its failure is logged.
    if (!written) {
      base::logger("morva_scene::cookies").warn("failed to persist cookie: {}", written.error().message());
    } else if (found != held.end()) {
      ++outcome.stored;
    } else if (has_expired(cookie, now)) {
      ++outcome.removed;
    } else {
      // Named by the response and not expired, yet not in the store: the HTTP client would not keep it.
      ++outcome.refused;
    }
  }
  return outcome;
}

PersistedCookies persist_cookie(std::span<const HttpHeader> headers, std::string_view url) {
  auto jar = shared_cookie_jar();
  const auto storage = process_cookie_storage();
  return persist_cookie(storage.get(), *jar, headers, url);
}

}  // namespace morva::net
