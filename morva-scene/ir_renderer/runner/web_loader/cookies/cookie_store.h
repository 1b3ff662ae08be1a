// HTTP cookies: one process-wide cookie store of the HTTP client (libcurl's cookie engine behind a share
// handle) that every HTTP client of the page loader and the fetch bridge attaches to, and the `cookies` table
// of the page database that keeps persistent cookies across runs.
#pragma once

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"

namespace morva::scene {

class PageDatabase;

// One row of the `cookies` table.
struct StoredCookie {
  std::string domain;  // without leading dots
  std::string path = "/";
  std::string name;
  std::string value;
  std::optional<std::string> expires;  // an HTTP date; absent for a cookie that ends with the session
  bool secure = false;
  bool http_only = false;
  std::string same_site = "Lax";

  friend bool operator==(const StoredCookie&, const StoredCookie&) = default;
};

// A cookie as a response set it: the row, plus what the row does not keep.
struct ReceivedCookie {
  StoredCookie stored;
  // Set without a Domain attribute: sent to the setting host only, not to its subdomains.
  bool host_only = true;
  // Unix seconds; absent for a session cookie.
  std::optional<std::int64_t> expires_at;

  friend bool operator==(const ReceivedCookie&, const ReceivedCookie&) = default;
};

// Parses one Set-Cookie header value as received from `url` at Unix time `now` (RFC 6265, section 5.2-5.3).
// Nothing when the cookie is to be ignored: no name, a Domain the host does not domain-match, or the Secure
// flag on a cookie that did not come over a secure connection (the HTTP client refuses those too).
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

  // Makes `easy` use this store and turns its cookie engine on. The store must outlive the handle: keep a
  // reference for as long as the handle lives, or detach it with CURLOPT_SHARE set to null.
  [[nodiscard]] base::Result<void> attach(CURL* easy) const;

  // Adds (or replaces) one cookie given as a cookie-file line; an expired one removes its match.
  void add_line(const std::string& line);
  // Every cookie that has not expired, in cookie-file form as CURLINFO_COOKIELIST gives them.
  [[nodiscard]] std::vector<std::string> lines() const;
  // Removes every cookie whose domain equals `domain`, ignoring ASCII case and leading dots.
  // Returns how many were removed.
  std::size_t remove_domain(std::string_view domain);

 private:
  CookieJar();
  static void lock_data(CURL* handle, curl_lock_data data, curl_lock_access access, void* user);
  static void unlock_data(CURL* handle, curl_lock_data data, void* user);

  CURLSH* share_ = nullptr;
  // A handle of the store's own through which cookies are added and listed; used under the cookie lock.
  CURL* editor_ = nullptr;
  // One lock per kind of shared data. Recursive, so that a sequence of edits can hold the cookie lock while
  // libcurl takes it again for each step.
  mutable std::array<std::recursive_mutex, CURL_LOCK_DATA_LAST> locks_;
};

using HttpHeader = std::pair<std::string, std::string>;

// True when MORVA_WPT_REPORT is set (to anything), or MORVA_WPT_CAPTURE is "1": test-suite runs start with no
// persisted cookies.
[[nodiscard]] bool wpt_report_enabled();

// The process-wide store, filled from the database by the first call (on whichever thread) and kept for the
// rest of the process.
[[nodiscard]] std::shared_ptr<CookieJar> shared_cookie_jar();

// A new store holding the persisted cookies that are still valid (see restore_persisted_cookies(PageDatabase&)).
// Empty when WPT reporting is on or there is no database.
[[nodiscard]] std::shared_ptr<CookieJar> restore_persisted_cookies();
// A new store filled from `database`'s `cookies` table with each cookie's domain, path, expiry and flags.
// Rows that have expired, and session cookies (no expiry), are not brought back. Writes
// "[web-rendering] restoring N persisted cookie(s)" when N > 0 cookies are restored.
[[nodiscard]] std::shared_ptr<CookieJar> restore_persisted_cookies(PageDatabase& database);

// Deletes a domain's cookies from the table and from the shared store. The domain matches with or without
// leading dots and in any ASCII case. Failures are dropped.
void clear_domain_cookies(std::string_view domain);
void clear_domain_cookies(PageDatabase* database, CookieJar& jar, std::string_view domain);

// Takes the Set-Cookie headers of a response received from `url`: adds each cookie to the shared store and
// writes it to the table (replacing the row with the same domain, path and name). A row that cannot be
// written is logged as "failed to persist cookie"; without a database only the store is changed.
void persist_cookie(std::span<const HttpHeader> headers, std::string_view url);
void persist_cookie(PageDatabase* database, CookieJar& jar, std::span<const HttpHeader> headers,
                    std::string_view url);

}  // namespace morva::scene
