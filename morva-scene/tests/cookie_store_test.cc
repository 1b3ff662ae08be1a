/*
 * Follows cookies from a response into a client's live jar, on into the `cookies` table, and back
 * into a fresh jar built from that table. The fixture gives each test a database of its own, while
 * one plain and one TLS echo server are shared by the suite. A jar is judged by its cookie-file
 * lines or by the cookies it sends, which the echo server returns as its response body. Parsing of
 * a single Set-Cookie header is tested apart, without server or database, and the last test
 * repeats the round trip between child processes that share a home folder.
 */
#include "morva-scene/ir_renderer/runner/web_loader/cookies/cookie_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>

#include "cookie_client.h"
#include "echo_server.h"
#include "morva-base/testing/child_process.h"
#include "morva-scene/database/page_database.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using testing::EchoServer;
using testing::fetch_with_jar;
using morva::base::testing::run_child;

// kFuture and kFutureEpoch are one instant in two forms: the HTTP date goes into headers and the
// `expires` column, the seconds appear in cookie-file lines. Change them together.
constexpr const char* kFuture = "Fri, 01 Jan 2100 00:00:00 GMT";
constexpr const char* kFutureEpoch = "4102444800";
constexpr const char* kPast = "Thu, 01 Jan 2015 00:00:00 GMT";

// Works on a copy, so the caller's vector keeps its order. The comparison is by bytes:
// "#HttpOnly_app.test" comes before ".app.test", and that before "app.test", which the indexed and
// listed expectations below rely on.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class CookieStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Both servers must exist before local() is called, since it reads their ports through the
    // static pointers. Only tests of this fixture can use it.
    plain_ = new EchoServer(EchoServer::Kind::Plain);
    tls_ = new EchoServer(EchoServer::Kind::Tls);
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete tls_;
  }
  void SetUp() override {
    // The file lies in the test's own scratch folder, so no rows carry over from one test to the
    // next.
    auto db = connect_page_database(root_ / "morva.db");
    ASSERT_TRUE(db.has_value());
    // A handle may also stand for an in-memory database, so a successful connect alone does not
    // show that the file is in use.
    ASSERT_FALSE((*db)->in_memory());
    db_ = *db;
  }

  // "PLAIN" and "TLS" in a URL become the ports of the local servers, to which every host name resolves.
  static std::string local(std::string url) {
    for (const auto& [word, port] : {std::pair{"PLAIN", plain_->port()}, std::pair{"TLS", tls_->port()}}) {
      if (auto at = url.find(word); at != std::string::npos) url.replace(at, std::strlen(word), std::to_string(port));
    }
    return url;
  }

  // The cookies (name=value, sorted) that an HTTP client attached to `jar` sends with a request to `url`.
  static std::vector<std::string> sent_cookies(CookieJar& jar, const std::string& url) {
    const auto fetched = fetch_with_jar(jar, local(url));
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failed fetch the body is still split and returned.
    EXPECT_EQ(fetched.error, "");
    std::vector<std::string> cookies;
    std::size_t start = 0;
    const std::string& body = fetched.body;
    while (start < body.size()) {
      // find() gives npos after the last separator, and min() turns that into the end of the body.
      // For "a=1; b=2" (8 characters) end is 3, then start is 5 and end 8, then start is 10 and
      // the loop stops. An empty body gives an empty list.
      const std::size_t end = std::min(body.find("; ", start), body.size());
      cookies.push_back(body.substr(start, end - start));
      start = end + 2;
    }
    return sorted(cookies);
  }

  // A response from `url` that sets `set_cookies`, received through a client attached to `jar` and persisted
  // as the page loader does.
  void receive(CookieJar& jar, const std::string& url, const std::vector<std::string>& set_cookies) {
    // A fatal failure here leaves only receive(), not the test that called it; the row is then not
    // written and the caller's own checks run on.
    const auto fetched = fetch_with_jar(jar, local(url), set_cookies);
    ASSERT_EQ(fetched.error, "");
    // Runs after the fetch, when the jar has already taken or refused the cookies, because the
    // table is expected to follow the jar. The URL is the one fetched, port included, so the host
    // and default path are the same for both.
    persist_cookie(db_.get(), jar, fetched.headers, local(url));
  }

  // A fresh store from the table, as the next run of the program builds it, without its standard error line.
  std::shared_ptr<CookieJar> restart() {
    ::testing::internal::CaptureStderr();
    auto jar = restore_persisted_cookies(*db_);
    ::testing::internal::GetCapturedStderr();
    return jar;
  }

  // Writes straight to the table, past all header parsing, so a test can plant rows that no
  // response would produce. `expires` takes a SqlValue so that std::monostate can stand for NULL;
  // `http_only` and `same_site` are left to the table's defaults.
  void insert_row(const std::string& domain, const std::string& path, const std::string& name,
                  const std::string& value, const SqlValue& expires, bool secure = false) {
    auto c = db_->lock();
    ASSERT_TRUE(c->execute("INSERT INTO cookies (domain, path, name, value, expires, secure) VALUES (?, ?, ?, ?, ?, ?)",
                           {domain, path, name, value, expires, std::int64_t{secure}}));
  }

  // Names come back ordered by the query and can be compared directly. Two rows that share a name
  // but differ in domain or path give that name twice. A failed query throws from value() and so
  // fails the test.
  std::vector<std::string> stored_names() {
    auto c = db_->lock();
    std::vector<std::string> names;
    const auto rows = c->query("SELECT name FROM cookies ORDER BY name").value();
    for (const auto& row : rows) {
      names.push_back(std::get<std::string>(row[0]));
    }
    return names;
  }

  static inline EchoServer* plain_ = nullptr;
  static inline EchoServer* tls_ = nullptr;
  // The order of these members matters. root_ refers into scratch_ and so must follow it, and db_
  // comes last so that its handle is released before the folder that holds the file.
  morva::base::testing::TempDir scratch_;
  const fs::path& root_ = scratch_.path();
  PageDatabaseHandle db_;
};

TEST(SetCookieTest, ParsesAsReceivedFromTheUrl) {
  // A fixed clock makes Max-Age results exact: 60 seconds later is 22:14:20 GMT, the date expected
  // below.
  constexpr std::int64_t now = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT
  struct Case {
    const char* header;
    const char* url;
    std::optional<ReceivedCookie> expected;
  };
  // After the inner braces come a flag, true when the cookie belongs to the exact host, and the
  // expiry in seconds. An empty Domain counts as none. Without a usable Path the URL's folder is
  // taken, so "/x/y/z" gives "/x/y", and "Path=rel" on "/d/e" gives "/d". Max-Age wins over
  // Expires, Max-Age=0 becomes the epoch itself, and an unreadable Expires leaves a session
  // cookie. An unknown SameSite falls back to "Lax".
  const Case cases[] = {
      {"sid=abc; Path=/account; Secure; HttpOnly; SameSite=strict; Expires=Fri, 01 Jan 2100 00:00:00 GMT",
       "https://App.Test/account/login",
       ReceivedCookie{{"app.test", "/account", "sid", "abc", kFuture, true, true, "Strict"}, true, 4102444800}},
      {" a = 1 ", "http://app.test/x/y/z",
       ReceivedCookie{{"app.test", "/x/y", "a", "1", std::nullopt, false, false, "Lax"}, true, std::nullopt}},
      {"a=1; Domain=.Example.COM; Path=rel; SameSite=weird", "https://www.example.com/d/e",
       ReceivedCookie{{"example.com", "/d", "a", "1", std::nullopt, false, false, "Lax"}, false, std::nullopt}},
      {"a=1; Domain=", "https://app.test/",
       ReceivedCookie{{"app.test", "/", "a", "1", std::nullopt, false, false, "Lax"}, true, std::nullopt}},
      {"m=1; Max-Age=60; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "https://app.test/",
       ReceivedCookie{{"app.test", "/", "m", "1", "Tue, 14 Nov 2023 22:14:20 GMT", false, false, "Lax"}, true,
                      now + 60}},
      {"m=; Max-Age=0", "https://app.test/",
       ReceivedCookie{{"app.test", "/", "m", "", "Thu, 01 Jan 1970 00:00:00 GMT", false, false, "Lax"}, true, 0}},
      {"e=1; Expires=not a date", "https://app.test/",
       ReceivedCookie{{"app.test", "/", "e", "1", std::nullopt, false, false, "Lax"}, true, std::nullopt}},
      {"s=1; Secure", "http://localhost/",
       ReceivedCookie{{"localhost", "/", "s", "1", std::nullopt, true, false, "Lax"}, true, std::nullopt}},
      {"s=1; Secure", "http://app.test/", std::nullopt},
      {"a=1; Domain=other.com", "https://www.example.com/", std::nullopt},
      {"a=1; Domain=com", "https://a.com/", std::nullopt},
      {"a=1; Domain=0.0.1", "http://10.0.0.1/", std::nullopt},
      {"noequals", "https://app.test/", std::nullopt},
      {"=v", "https://app.test/", std::nullopt},
      {"a=1", "not a url", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_set_cookie(c.header, c.url, now), c.expected) << c.header << " from " << c.url;
  }
}

TEST_F(CookieStoreTest, RestoredCookieKeepsItsAttributes) {
  auto live = CookieJar::create();
  receive(*live, "https://app.test:TLS/account/login",
          {std::string("sid=abc; Path=/account; Secure; HttpOnly; SameSite=Strict; Expires=") + kFuture,
           "plain=1; Path=/; Max-Age=3600", std::string("old=1; Path=/; Expires=") + kPast, "sess=1; Path=/"});
  // The store dropped the expired cookie at once, so the table has no row for it.
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"plain", "sess", "sid"}));
  {
    // `c` holds the database lock until the closing brace, so it is released before the restore
    // below reads the same database.
    auto c = db_->lock();
    const auto sid = c->query_row("SELECT domain, path, expires, secure, http_only, same_site FROM cookies "
                                  "WHERE name = 'sid'").value();
    EXPECT_EQ(*sid, (SqlRow{std::string("app.test"), std::string("/account"), std::string(kFuture),
                            std::int64_t{1}, std::int64_t{1}, std::string("Strict")}));
  }

  // A fresh store, as the next run of the program builds it.
  ::testing::internal::CaptureStderr();
  auto restored = restore_persisted_cookies(*db_);
  // Three rows are stored but two are restored: "sess" has no expiry and ended with the run that
  // received it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[web-rendering] restoring 2 persisted cookie(s)\n");
  const auto lines = sorted(restored->lines());
  ASSERT_EQ(lines.size(), 2u);
  // The tab-separated fields are domain, whether subdomains match, path, secure, expiry in
  // seconds, name and value; the "#HttpOnly_" prefix carries the HttpOnly flag.
  EXPECT_EQ(lines[0], std::string("#HttpOnly_app.test\tFALSE\t/account\tTRUE\t") + kFutureEpoch + "\tsid\tabc");
  // The expiry of "plain" is 3600 seconds after the moment the test ran, so only the text on
  // either side of it is compared.
  EXPECT_TRUE(lines[1].starts_with("app.test\tFALSE\t/\tFALSE\t")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("\tplain\t1")) << lines[1];

  using V = std::vector<std::string>;
  // Each request after the first breaks one rule for "sid": plain http withholds a Secure cookie,
  // "/accounts" is not below "/account" although it starts with the same letters, and a subdomain
  // gets no host-only cookie, which rules out "plain" too.
  EXPECT_EQ(sent_cookies(*restored, "https://app.test:TLS/account/x"), (V{"plain=1", "sid=abc"}));
  EXPECT_EQ(sent_cookies(*restored, "http://app.test:PLAIN/account/x"), (V{"plain=1"}));
  EXPECT_EQ(sent_cookies(*restored, "https://app.test:TLS/accounts"), (V{"plain=1"}));
  EXPECT_EQ(sent_cookies(*restored, "https://sub.app.test:TLS/account/x"), V{});
}

TEST_F(CookieStoreTest, OnlyValidPersistentRowsAreRestored) {
  ::testing::internal::CaptureStderr();
  // With nothing to restore, the message must be left out altogether rather than report zero
  // cookies.
  EXPECT_TRUE(restore_persisted_cookies(*db_)->lines().empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  insert_row("..app.test", "/", "dots", "1", std::string(kFuture));  // a leading dot marks a domain cookie
  insert_row("app.test", "/a/b", "deep", "2", std::string(kFuture), true);
  // These seven rows are each dropped for one reason: no expiry, an unreadable date, a past date,
  // a tab that would split the cookie-file line, an empty domain, a space in the host, and a path
  // without a leading "/".
  insert_row("app.test", "/", "session", "1", std::monostate{});
  insert_row("app.test", "/", "garbled", "1", std::string("soon"));
  insert_row("app.test", "/", "expired", "1", std::string(kPast));
  insert_row("app.test", "/", "tab", "a\tb", std::string(kFuture));
  insert_row("", "/", "nodomain", "1", std::string(kFuture));
  insert_row("bad host", "/", "badhost", "1", std::string(kFuture));
  insert_row("app.test", "relative", "badpath", "1", std::string(kFuture));

  ::testing::internal::CaptureStderr();
  auto restored = restore_persisted_cookies(*db_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[web-rendering] restoring 2 persisted cookie(s)\n");
  // Both leading dots of "..app.test" shrink to one, and the subdomain field turns TRUE.
  EXPECT_EQ(sorted(restored->lines()),
            (std::vector<std::string>{std::string(".app.test\tTRUE\t/\tFALSE\t") + kFutureEpoch + "\tdots\t1",
                                      std::string("app.test\tFALSE\t/a/b\tTRUE\t") + kFutureEpoch + "\tdeep\t2"}));
}

TEST_F(CookieStoreTest, LoggedOutSessionDoesNotComeBack) {
  auto live = CookieJar::create();
  receive(*live, "https://app.test:TLS/", {"sid=abc; Path=/; Max-Age=3600"});
  EXPECT_EQ(sent_cookies(*live, "https://app.test:TLS/"), std::vector<std::string>{"sid=abc"});
  EXPECT_EQ(stored_names(), std::vector<std::string>{"sid"});
  // A server logs out by sending the same name, domain and path with a lifetime of zero. This has
  // to remove the row as well as the live cookie, or the next restore would bring the session
  // back.
  receive(*live, "https://app.test:TLS/", {"sid=; Path=/; Max-Age=0"});
  EXPECT_TRUE(live->lines().empty());
  EXPECT_TRUE(stored_names().empty());
  EXPECT_EQ(sent_cookies(*live, "https://app.test:TLS/"), std::vector<std::string>{});
  EXPECT_TRUE(restore_persisted_cookies(*db_)->lines().empty());
}

// A shared sign-in cookie set for the parent domain by one subdomain keeps reaching every host of the
// domain after a restart; a host-only cookie keeps reaching its own host only.
TEST_F(CookieStoreTest, DomainCookieReachesTheWholeDomainAfterARestart) {
  auto live = CookieJar::create();
  receive(*live, "https://shop.example.test:TLS/cart",
          {"sid=abc; Domain=example.test; Path=/; Max-Age=3600", "cart=1; Path=/; Max-Age=3600"});
  {
    // The domain column alone tells the two kinds apart: a Domain attribute is stored with a
    // leading dot, a host-only cookie without one.
    auto c = db_->lock();
    const auto rows = c->query("SELECT domain, name FROM cookies ORDER BY name").value();
    EXPECT_EQ(rows, (std::vector<SqlRow>{{std::string("shop.example.test"), std::string("cart")},
                                         {std::string(".example.test"), std::string("sid")}}));
  }
  auto restored = restart();
  using V = std::vector<std::string>;
  EXPECT_EQ(sent_cookies(*restored, "https://shop.example.test:TLS/"), (V{"cart=1", "sid=abc"}));
  EXPECT_EQ(sent_cookies(*restored, "https://other.example.test:TLS/"), V{"sid=abc"});
  EXPECT_EQ(sent_cookies(*restored, "https://example.test:TLS/"), V{"sid=abc"});
  // "notexample.test" ends in the letters "example.test" but is another domain; a match needs a
  // dot before the suffix.
  EXPECT_EQ(sent_cookies(*restored, "https://notexample.test:TLS/"), V{});
}

// What the table brings back is what the HTTP client's store held: after a restart, every request carries
// the cookies the live store would have sent, its session cookies aside.
TEST_F(CookieStoreTest, TableKeepsWhatTheStoreHolds) {
  const std::string future = std::string("Expires=") + kFuture;
  struct Case {
    const char* url;
    std::vector<std::string> set_cookies;
    bool kept;  // whether the live store keeps a persistent cookie at all
  } cases[] = {
      {"http://app.test:PLAIN/x/y/z", {"a=1; Max-Age=3600"}, true},  // default path "/x/y"
      {"http://app.test:PLAIN/", {"a=1; Path=/x/; " + future}, true},
      {"http://app.test:PLAIN/", {"a=1; Path=/x/y; " + future, "a=2; Path=/x/y; " + future}, true},
      {"http://sub.app.test:PLAIN/", {"a=1; Domain=APP.Test; Max-Age=3600"}, true},
      {"http://sub.app.test:PLAIN/", {"a=1; Domain=.sub.app.test; HttpOnly; Max-Age=3600"}, true},
      {"https://app.test:TLS/", {"a=1; Secure; SameSite=None; Max-Age=3600", "b=2"}, true},
      {"http://app.test:PLAIN/", {"a=1; Secure; Max-Age=3600"}, false},
      {"http://app.test:PLAIN/", {"a=1; Domain=other.test; Max-Age=3600"}, false},
      {"http://app.test:PLAIN/", {"a=1; Max-Age=0", "b=1"}, false},
      // Where the store reads attributes its own way, the table follows it.
      {"http://app.test:PLAIN/", {"a=1; Max-Age=\"3600\""}, true},
      {"http://app.test:PLAIN/", {"a=1; Max-Age=soon; " + future}, false},
  };
  // The requests vary scheme, path and host depth, so a lost Secure flag, path or domain dot shows
  // up as a difference in at least one of them.
  const char* requests[] = {"http://app.test:PLAIN/",     "http://app.test:PLAIN/x/y/z", "http://app.test:PLAIN/x",
                            "https://app.test:TLS/x/y/",  "http://sub.app.test:PLAIN/",  "https://sub.app.test:TLS/x",
                            "http://deep.sub.app.test:PLAIN/"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set_cookies.front() + " from " + c.url);
    // All cases share one database, so rows of the previous case must go before the next jar is
    // filled.
    ASSERT_TRUE(db_->lock()->execute("DELETE FROM cookies"));
    auto live = CookieJar::create();
    receive(*live, c.url, c.set_cookies);
    // The live store without its session cookies, which are never brought back.
    auto persistent = CookieJar::create();
    for (const ReceivedCookie& cookie : live->cookies()) {
      // In the case that also sets "b=2", the live jar would still send b while the restored one
      // cannot, so comparing with the live jar directly would fail.
      if (cookie.expires_at) persistent->add_line(*cookie_file_line(cookie));
    }
    // Two empty jars would agree on every request below, so this check shows that a case tested
    // what it was meant to.
    EXPECT_EQ(!persistent->lines().empty(), c.kept);
    auto restored = restart();
    for (const char* request : requests) {
      EXPECT_EQ(sent_cookies(*restored, request), sent_cookies(*persistent, request)) << request;
    }
  }
}

TEST_F(CookieStoreTest, AttachedClientKeepsCookiesThatResponsesSet) {
  auto jar = CookieJar::create();
  // The response to /set brings a cookie, but the echoed body shows what the request carried,
  // which is still nothing.
  EXPECT_EQ(sent_cookies(*jar, "http://app.test:PLAIN/set"), std::vector<std::string>{});
  const auto lines = jar->lines();
  ASSERT_EQ(lines.size(), 1u);
  // An expiry of 0 in a cookie-file line marks a session cookie.
  EXPECT_TRUE(lines[0].starts_with("app.test\tFALSE\t/\tFALSE\t0\tfromserver\t1")) << lines[0];
  EXPECT_EQ(sent_cookies(*jar, "http://app.test:PLAIN/next"), std::vector<std::string>{"fromserver=1"});
}

TEST_F(CookieStoreTest, ClearingADomainEmptiesTableAndLiveStore) {
  insert_row("app.test", "/", "a", "1", std::string(kFuture));
  insert_row("App.Test", "/", "b", "1", std::string(kFuture));
  insert_row(".app.test", "/", "c", "1", std::string(kFuture));
  insert_row("other.test", "/", "d", "1", std::string(kFuture));
  insert_row("sub.app.test", "/", "e", "1", std::string(kFuture));
  ::testing::internal::CaptureStderr();
  auto jar = restore_persisted_cookies(*db_);
  ::testing::internal::GetCapturedStderr();
  // These two cookies have no rows, so they disappear only if clearing goes through the jar itself
  // and not just through what the table lists.
  jar->add_line(std::string(".APP.test\tTRUE\t/\tFALSE\t") + kFutureEpoch + "\tf\t1");
  jar->add_line(std::string("#HttpOnly_app.test\tFALSE\t/\tFALSE\t") + kFutureEpoch + "\tg\t1");
  // Five restored rows and two added lines; a cookie refused earlier would otherwise look like one
  // that was cleared.
  ASSERT_EQ(jar->lines().size(), 7u);

  // The leading dot and the capitals of the argument must not matter, but the match is on the
  // whole domain: "sub.app.test" keeps its cookie.
  clear_domain_cookies(db_.get(), *jar, ".App.TEST");
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"d", "e"}));
  EXPECT_EQ(sorted(jar->lines()),
            (std::vector<std::string>{std::string("other.test\tFALSE\t/\tFALSE\t") + kFutureEpoch + "\td\t1",
                                      std::string("sub.app.test\tFALSE\t/\tFALSE\t") + kFutureEpoch + "\te\t1"}));
  EXPECT_EQ(sent_cookies(*jar, "https://app.test:TLS/"), std::vector<std::string>{});
}

// The process-wide store in fresh processes: one run persists, the next restores.
TEST_F(CookieStoreTest, CookiesSurviveARestart) {
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  const morva::base::testing::EnvChanges env = {
      {"HOME", home.string()}, {"MORVA_WPT_REPORT", std::nullopt}, {"MORVA_WPT_CAPTURE", std::nullopt}};
  // Of the three cookies only "sid" can reach the next run: "old" has already expired and "sess"
  // is a session cookie.
  const auto persisted = run_child(MORVA_SCENE_PROBE, {"persist", local("https://app.test:TLS/account/login"),
                                    std::string("sid=abc; Path=/account; Secure; HttpOnly; Expires=") + kFuture,
                                    std::string("old=1; Expires=") + kPast, "sess=1"},
                                   env);
  ASSERT_EQ(persisted.exit_code, 0) << persisted.err;

  const auto next = run_child(MORVA_SCENE_PROBE, {"cookies"}, env);
  ASSERT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(next.out, std::string("#HttpOnly_app.test\tFALSE\t/account\tTRUE\t") + kFutureEpoch + "\tsid\tabc\n");
  EXPECT_NE(next.err.find("[web-rendering] restoring 1 persisted cookie(s)\n"), std::string::npos) << next.err;

  // Test-suite runs start empty and leave the database alone.
  morva::base::testing::EnvChanges wpt = env;
  wpt["MORVA_WPT_REPORT"] = "";
  // Uses the same home, where "sid" is still stored, so empty output means the table was not
  // consulted, not that it had no rows.
  const auto report = run_child(MORVA_SCENE_PROBE, {"cookies"}, wpt);
  EXPECT_EQ(report.out, "");
  EXPECT_EQ(report.err.find("restoring"), std::string::npos) << report.err;

  // The check for a missing ".morva" needs a home that no earlier child has used.
  const fs::path fresh = root_ / "fresh";
  fs::create_directories(fresh);
  const auto capture = run_child(MORVA_SCENE_PROBE, {"cookies"},
                                 {{"HOME", fresh.string()}, {"MORVA_WPT_REPORT", std::nullopt},
                                  {"MORVA_WPT_CAPTURE", "1"}});
  EXPECT_EQ(capture.exit_code, 0);
  EXPECT_FALSE(fs::exists(fresh / ".morva"));
}

}  // namespace
}  // namespace morva::scene
