/*
 * Reads and writes cookies as rows of the page database, and registers that table as the place the
 * network layer gets its cookie storage from. Each method takes the database lock for its whole
 * body, so one method must not call another while holding it. Cookies cross the boundary as
 * StoredCookie values, with a missing expiry stored as NULL and the flags as integers.
 */
#include "morva-scene/database/cookie_table.h"

#include <cstdint>
#include <string>

namespace morva::scene {

namespace {

// stored_cookies() reads these columns by position, so a change of order here must be made there
// too.
const char* kSelectCookies =
    "SELECT domain, path, name, value, expires, secure, http_only, same_site FROM cookies";
// A cookie with the same domain, path and name replaces the old row, since those three are the
// table's primary key.
const char* kInsertCookie =
    "INSERT OR REPLACE INTO cookies (domain, path, name, value, expires, secure, http_only, same_site) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
const char* kDeleteCookie = "DELETE FROM cookies WHERE domain = ? AND path = ? AND name = ?";
// Rows written by earlier versions may carry leading dots or capitals; they belong to the domain too.
const char* kDeleteDomainCookies = "DELETE FROM cookies WHERE lower(ltrim(domain, '.')) = ?";

}  // namespace

std::vector<net::StoredCookie> CookieTable::stored_cookies() {
  auto connection = database_->lock();
  auto rows = connection->query(kSelectCookies);
  // A failed query looks the same to the caller as an empty table.
  if (!rows) return {};
  std::vector<net::StoredCookie> cookies;
  cookies.reserve(rows->size());
  for (const SqlRow& row : *rows) {
    const auto* domain = std::get_if<std::string>(&row[0]);
    const auto* path = std::get_if<std::string>(&row[1]);
    const auto* name = std::get_if<std::string>(&row[2]);
    const auto* value = std::get_if<std::string>(&row[3]);
    const auto* expires = std::get_if<std::string>(&row[4]);
    const auto* secure = std::get_if<std::int64_t>(&row[5]);
    const auto* http_only = std::get_if<std::int64_t>(&row[6]);
    const auto* same_site = std::get_if<std::string>(&row[7]);
    // The pointer is null both for NULL and for a wrong type, so only a real NULL is accepted as
    // no expiry.
    const bool expires_ok = expires || std::holds_alternative<std::monostate>(row[4]);
    // A row that cannot make a cookie, a failing column read included, gives no rows at all.
    if (!domain || !path || !name || !value || !expires_ok || !secure || !http_only || !same_site) return {};
    cookies.push_back(net::StoredCookie{*domain, *path, *name, *value,
                                        expires ? std::optional<std::string>(*expires) : std::nullopt,
                                        *secure != 0, *http_only != 0, *same_site});
  }
  return cookies;
}

base::Result<void> CookieTable::store_cookie(const net::StoredCookie& c) {
  auto connection = database_->lock();
  MORVA_TRY(connection->execute(kInsertCookie, {c.domain, c.path, c.name, c.value,
                                                c.expires ? SqlValue(*c.expires) : SqlValue(),
                                                std::int64_t{c.secure}, std::int64_t{c.http_only}, c.same_site}));
  return {};
}

base::Result<void> CookieTable::delete_cookie(std::string_view domain, std::string_view path, std::string_view name) {
  auto connection = database_->lock();
  MORVA_TRY(connection->execute(kDeleteCookie, {std::string(domain), std::string(path), std::string(name)}));
  return {};
}

void CookieTable::delete_domain_cookies(std::string_view domain) {
  auto connection = database_->lock();
  (void)connection->execute(kDeleteDomainCookies, {std::string(domain)});
}

void keep_cookies_in_page_database() {
  // Each call wraps the same process-wide database in a new CookieTable, or gives null when no
  // database could be prepared.
  net::set_cookie_storage_source([]() -> std::shared_ptr<net::CookieStorage> {
    auto database = page_database();
    if (!database) return nullptr;
    return std::make_shared<CookieTable>(*database);
  });
}

}  // namespace morva::scene
