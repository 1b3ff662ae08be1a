// The page database's `cookies` table as the network's cookie storage, and the process-wide store kept in it
// across fresh processes (each with a home folder of its own).
#include "morva-scene/database/cookie_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-net/tests/echo_server.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using morva::base::testing::run_child;
using net::StoredCookie;

// Rows hold kFuture, while the child process prints kFutureEpoch for it in a cookie-file line, so
// both must name the same instant.
constexpr const char* kFuture = "Fri, 01 Jan 2100 00:00:00 GMT";
constexpr const char* kFutureEpoch = "4102444800";
constexpr const char* kPast = "Thu, 01 Jan 2015 00:00:00 GMT";

class CookieTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = connect_page_database(scratch_.path() / "morva.db");
    ASSERT_TRUE(db.has_value());
    ASSERT_FALSE((*db)->in_memory());
    db_ = *db;
  }

  // Reads through a new CookieTable on the same handle, so the result comes from the database and
  // not from the object under test. The names are sorted because no row order is assumed. An
  // unreadable table also gives an empty list here.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const StoredCookie& cookie : CookieTable(db_).stored_cookies()) out.push_back(cookie.name);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Declared before db_, so the database handle is released before the folder that holds its file.
  base::testing::TempDir scratch_;
  PageDatabaseHandle db_;
};

TEST_F(CookieTableTest, RowsAreKeyedByDomainPathAndName) {
  CookieTable table(db_);
  const StoredCookie sid{"app.test", "/account", "sid", "abc", kFuture, true, true, "Strict"};
  ASSERT_TRUE(table.store_cookie(sid));
  // The fields left out take their defaults, spelled out in the comparison of rows[0] below: no
  // expiry, neither secure nor HttpOnly, and "Lax".
  ASSERT_TRUE(table.store_cookie(StoredCookie{".app.test", "/", "wide", "1"}));
  // The same key replaces the row; another path is another cookie.
  ASSERT_TRUE(table.store_cookie(StoredCookie{"app.test", "/account", "sid", "def", kFuture, true, true, "Strict"}));
  ASSERT_TRUE(table.store_cookie(StoredCookie{"app.test", "/other", "sid", "ghi"}));
  auto rows = table.stored_cookies();
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return std::tie(a.path, a.name) < std::tie(b.path, b.name); });
  // Four stores leave three rows, as "def" took the place of "abc". Sorted by path they are "/",
  // "/account" and "/other".
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (StoredCookie{".app.test", "/", "wide", "1", std::nullopt, false, false, "Lax"}));
  EXPECT_EQ(rows[1], (StoredCookie{"app.test", "/account", "sid", "def", kFuture, true, true, "Strict"}));
  EXPECT_EQ(rows[2].value, "ghi");

  ASSERT_TRUE(table.delete_cookie("app.test", "/other", "sid"));
  // Deleting a cookie that is not there counts as success, and the remaining "sid" under
  // "/account" stays, since the path is part of the key.
  ASSERT_TRUE(table.delete_cookie("app.test", "/missing", "sid"));
  EXPECT_EQ(names(), (std::vector<std::string>{"sid", "wide"}));
}

TEST_F(CookieTableTest, ADomainIsDeletedWhateverItsDotsAndCase) {
  CookieTable table(db_);
  // Each name contains its domain as written, so the names that remain show which spellings were
  // matched. One call removes the first four; another domain and a subdomain stay.
  for (const char* domain : {"app.test", "App.Test", ".app.test", "..APP.test", "other.test", "sub.app.test"}) {
    ASSERT_TRUE(table.store_cookie(StoredCookie{domain, "/", std::string("c-") + domain, "1", kFuture}));
  }
  table.delete_domain_cookies("app.test");
  EXPECT_EQ(names(), (std::vector<std::string>{"c-other.test", "c-sub.app.test"}));
}

TEST_F(CookieTableTest, ATableThatCannotBeReadGivesNoCookies) {
  CookieTable table(db_);
  ASSERT_TRUE(table.store_cookie(StoredCookie{"app.test", "/", "good", "1", kFuture}));
  // Raw SQL puts text where a flag belongs, which store_cookie() would not write. A single such
  // row makes the whole read come back empty, the good row included, rather than giving a partial
  // list.
  ASSERT_TRUE(db_->lock()->execute(
      "INSERT INTO cookies (domain, path, name, value, secure) VALUES ('app.test', '/', 'bad', '1', 'yes')"));
  EXPECT_TRUE(table.stored_cookies().empty());
}

// The process-wide store in fresh processes: one run persists, the next restores.
TEST(ProcessCookies, CookiesSurviveARestart) {
  const net::testing::EchoServer tls(net::testing::EchoServer::Kind::Tls);
  const base::testing::TempDir scratch;
  const fs::path home = scratch.path() / "home";
  fs::create_directories(home);
  // Both runs share this home, which is how the second finds the first one's cookies. MORVA_LOG
  // asks for the info lines of web-rendering, because the restore message is looked for on
  // standard error below.
  const morva::base::testing::EnvChanges env = {
      {"HOME", home.string()},
      {"MORVA_WPT_REPORT", std::nullopt},
      {"MORVA_WPT_CAPTURE", std::nullopt},
      {"MORVA_LOG", "web-rendering=info"}};
  const std::string url = "https://app.test:" + std::to_string(tls.port()) + "/account/login";
  const auto persisted = run_child(MORVA_SCENE_PROBE, {"persist", url,
                                    std::string("sid=abc; Path=/account; Secure; HttpOnly; Expires=") + kFuture,
                                    std::string("old=1; Expires=") + kPast, "sess=1"},
                                   env);
  ASSERT_EQ(persisted.exit_code, 0) << persisted.err;

  const auto next = run_child(MORVA_SCENE_PROBE, {"cookies"}, env);
  ASSERT_EQ(next.exit_code, 0) << next.err;
  // Only "sid" comes back: "old" was past its date when it was received and "sess" has no expiry.
  EXPECT_EQ(next.out, std::string("#HttpOnly_app.test\tFALSE\t/account\tTRUE\t") + kFutureEpoch + "\tsid\tabc\n");
  EXPECT_NE(next.err.find("[web-rendering] restoring 1 persisted cookie(s)\n"), std::string::npos) << next.err;

  // Test-suite runs start empty and leave the database alone.
  morva::base::testing::EnvChanges wpt = env;
  wpt["MORVA_WPT_REPORT"] = "";
  // The home still holds the stored "sid", so the empty output shows that this run did not load
  // it.
  const auto report = run_child(MORVA_SCENE_PROBE, {"cookies"}, wpt);
  EXPECT_EQ(report.out, "");
  EXPECT_EQ(report.err.find("restoring"), std::string::npos) << report.err;

  const fs::path fresh = scratch.path() / "fresh";
  fs::create_directories(fresh);
  const auto capture = run_child(MORVA_SCENE_PROBE, {"cookies"},
                                 {{"HOME", fresh.string()}, {"MORVA_WPT_REPORT", std::nullopt},
                                  {"MORVA_WPT_CAPTURE", "1"}});
  EXPECT_EQ(capture.exit_code, 0);
  // The folder would appear in this unused home if the run had opened the database there.
  EXPECT_FALSE(fs::exists(fresh / ".morva"));
}

}  // namespace
}  // namespace morva::scene
