// HTTP cookies: one process-wide cookie store of the HTTP client (libcurl's cookie engine behind a share
// handle) that every HTTP client of the page loader and the fetch bridge attaches to, and the storage that keeps
// persistent cookies across runs (the page database's `cookies` table, behind an interface the database
// implements).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"

namespace morva::net {

// One stored cookie: a row of the `cookies` table.
struct StoredCookie {
  // A leading dot marks a domain cookie, sent to the domain and its subdomains, as in the cookie-file form;
  // without one the cookie is host-only (rows written before domain cookies kept their dot stay so).
  std::string domain;
  std::string path = "/";
  std::string name;
  std::string value;
  std::optional<std::string> expires;  // an HTTP date; absent for a cookie that ends with the session
  bool secure = false;
  bool http_only = false;
  std::string same_site = "Lax";

  friend bool operator==(const StoredCookie&, const StoredCookie&) = default;
};

// A cookie as a response set it: the row (its domain without the dot), plus what the row does not keep.
struct ReceivedCookie {
  StoredCookie stored;
  // Set without a Domain attribute: sent to the setting host only, not to its subdomains.
  bool host_only = true;
  // Unix seconds; absent for a session cookie.
  std::optional<std::int64_t> expires_at;

  friend bool operator==(const ReceivedCookie&, const ReceivedCookie&) = default;
};

// The limits of RFC 6265, section 6.1: a cookie's name and value together, the cookies of one domain, and all
// the cookies the store keeps. Past the second and third the oldest cookie goes first.
inline constexpr std::size_t kMaxCookieBytes = 4096;
inline constexpr std::size_t kMaxCookiesPerDomain = 50;
inline constexpr std::size_t kMaxCookies = 3000;

// Parses one Set-Cookie header value as received from `url` at Unix time `now` (RFC 6265, section 5.2-5.3).
// Nothing when the cookie is to be ignored: no name, a name and value longer than kMaxCookieBytes together, a
// Domain the host does not domain-match, or the Secure flag on a cookie that did not come over a secure
// connection (the HTTP client refuses those too).
[[nodiscard]] std::optional<ReceivedCookie> parse_set_cookie(std::string_view header_value, std::string_view url,
                                                             std::int64_t now);

// The line in the HTTP client's cookie-file form ("#HttpOnly_" prefix, domain, subdomain flag, path, secure
// flag, expiry, name, value, separated by tabs); nothing when a field cannot be written that way.
[[nodiscard]] std::optional<std::string> cookie_file_line(const ReceivedCookie& cookie);

// The HTTP client's cookie store. Attached easy handles send the cookies that match each request and keep
// the cookies that responses set; the store itself is thread-safe.
class CookieJar {
 public:
  [[nodiscard]] static std::shared_ptr<CookieJar> create();
  ~CookieJar();
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // Makes `easy` (a libcurl easy handle, CURL*) use this store and turns its cookie engine on. The store must
  // outlive the handle: keep a reference for as long as the handle lives, or detach it with CURLOPT_SHARE set
  // to null.
  [[nodiscard]] base::Result<void> attach(void* easy) const;

  // Adds (or replaces) one cookie given as a cookie-file line; an expired one removes its match.
  void add_line(const std::string& line);
  // Every cookie that has not expired, in cookie-file form as CURLINFO_COOKIELIST gives them.
  [[nodiscard]] std::vector<std::string> lines() const;
  // The same cookies, read back from their lines (a domain cookie's domain without its dot).
  [[nodiscard]] std::vector<ReceivedCookie> cookies() const;
  // Removes every cookie whose domain equals `domain`, ignoring ASCII case and leading dots.
  // Returns how many were removed.
  std::size_t remove_domain(std::string_view domain);
  // Holds the store to the limits: a cookie longer than kMaxCookieBytes goes, then the oldest cookies of a
  // domain past kMaxCookiesPerDomain, then the oldest past kMaxCookies. Age is the order the store first held
  // each cookie in (a replaced cookie keeps its age). Returns the cookies removed.
  std::vector<ReceivedCookie> enforce_limits();

 private:
  CookieJar();

  // The libcurl share handle, its locks and the store's own easy handle.
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

using HttpHeader = std::pair<std::string, std::string>;

// Where persistent cookies are kept between runs, keyed by domain, path and name. Safe to use from any thread.
class CookieStorage {
 public:
  virtual ~CookieStorage() = default;
  // Every stored cookie; none at all when any of them cannot be read.
  [[nodiscard]] virtual std::vector<StoredCookie> stored_cookies() = 0;
  // Writes `cookie` in place of the one with the same domain, path and name.
  [[nodiscard]] virtual base::Result<void> store_cookie(const StoredCookie& cookie) = 0;
  // Deletes the cookie with that domain, path and name, when there is one.
  [[nodiscard]] virtual base::Result<void> delete_cookie(std::string_view domain, std::string_view path,
                                                         std::string_view name) = 0;
  // Deletes every cookie of `domain` (ASCII lower case, no leading dot), whatever the leading dots and case its
  // stored domain has. Failures are dropped.
  virtual void delete_domain_cookies(std::string_view domain) = 0;
};

// Gives the process's cookie storage, or none when there is no place to keep cookies.
using CookieStorageSource = std::function<std::shared_ptr<CookieStorage>()>;
// Names where the process keeps its cookies: the program sets it at start-up, before its first request. Without a
// source, cookies last as long as the process.
void set_cookie_storage_source(CookieStorageSource source);
// The storage the source gives; none without a source.
[[nodiscard]] std::shared_ptr<CookieStorage> process_cookie_storage();

// True when MORVA_WPT_REPORT is set (to anything), or MORVA_WPT_CAPTURE is "1": test-suite runs start with no
// persisted cookies.
[[nodiscard]] bool wpt_report_enabled();

// The process-wide store, filled from the process's cookie storage by the first call (on whichever thread) and
// kept for the rest of the process.
[[nodiscard]] std::shared_ptr<CookieJar> shared_cookie_jar();

// A new store holding the persisted cookies that are still valid (see restore_persisted_cookies(CookieStorage&)).
// Empty when WPT reporting is on or the process keeps no cookies.
[[nodiscard]] std::shared_ptr<CookieJar> restore_persisted_cookies();
// A new store filled from `storage` with each cookie's domain, path, expiry and flags. Cookies that have
// expired, and session cookies (no expiry), are not brought back. Writes
// "[web-rendering] restoring N persisted cookie(s)" when N > 0 cookies are restored.
[[nodiscard]] std::shared_ptr<CookieJar> restore_persisted_cookies(CookieStorage& storage);

// What `document.cookie` reads on a page at `url`: the "name=value" pairs the store would send with a request
// for it (RFC 6265, section 5.4: domain, path and Secure matched, longer paths first), HttpOnly cookies left
// out, joined by "; ". Empty for a URL without a host.
[[nodiscard]] std::string script_cookie_text(const CookieJar& jar, std::string_view url);
// A `document.cookie` write on a page at `url`, into the store the network uses: the line is read as a
// Set-Cookie value from a non-HTTP API, so a line with HttpOnly, or one that would replace an HttpOnly cookie,
// is ignored (RFC 6265, section 5.3, step 10), as is one parse_set_cookie refuses. A kept cookie is persisted as
// a response's cookies are, and the store is held to its limits. Whether the cookie was kept.
bool set_script_cookie(CookieStorage* storage, CookieJar& jar, std::string_view line, std::string_view url);
// Through the process's storage and the shared store.
bool set_script_cookie(std::string_view line, std::string_view url);
// Deletes from the process's storage the cookies the shared store removed to keep its limits.
void forget_evicted_cookies(const CookieJar& jar, const std::vector<ReceivedCookie>& evicted);

// Deletes a domain's cookies from the storage and from the shared store. The domain matches with or without
// leading dots and in any ASCII case. Failures are dropped.
void clear_domain_cookies(std::string_view domain);
void clear_domain_cookies(CookieStorage* storage, CookieJar& jar, std::string_view domain);

// Keeps in the storage what the HTTP client's store holds after a response from `url` whose headers are
// `headers`, received through a client attached to the store: the client's cookie engine has already taken
// the response's Set-Cookie headers, so each cookie they name (by domain, path and name) is written as the
// store holds it, replacing the stored one with the same key, and a cookie the store does not hold (refused,
// expired or deleted by the response) is deleted. The SameSite attribute, which the store does not keep, comes
// from the header. A cookie that cannot be written is logged as "failed to persist cookie"; without a storage
// nothing happens. Returns what became of the cookies the headers named.
struct PersistedCookies {
  std::size_t stored = 0;   // written to the storage, new or replacing a row
  std::size_t removed = 0;  // deleted because the response expired them
  std::size_t refused = 0;  // not kept: the store would not take them (too long, or refused by its rules)
};
PersistedCookies persist_cookie(std::span<const HttpHeader> headers, std::string_view url);
PersistedCookies persist_cookie(CookieStorage* storage, CookieJar& jar, std::span<const HttpHeader> headers,
                                std::string_view url);

}  // namespace morva::net
