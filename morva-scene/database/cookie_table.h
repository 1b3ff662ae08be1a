// The page database's `cookies` table as the network's cookie storage: one row per cookie, keyed by domain, path
// and name, with the cookie-file form's leading dot kept on the domain of a domain cookie.
#pragma once

#include <string_view>
#include <vector>

#include "morva-net/cookie_store.h"
#include "morva-scene/database/page_database.h"

namespace morva::scene {

class CookieTable final : public net::CookieStorage {
 public:
  explicit CookieTable(PageDatabaseHandle database) : database_(std::move(database)) {}

  [[nodiscard]] std::vector<net::StoredCookie> stored_cookies() override;
  [[nodiscard]] base::Result<void> store_cookie(const net::StoredCookie& cookie) override;
  [[nodiscard]] base::Result<void> delete_cookie(std::string_view domain, std::string_view path,
                                                 std::string_view name) override;
  void delete_domain_cookies(std::string_view domain) override;

 private:
  PageDatabaseHandle database_;
};

// Keeps the process's cookies in the process-wide page database (see page_database()) from now on. The program
// calls it at start-up, before its first request.
void keep_cookies_in_page_database();

}  // namespace morva::scene
