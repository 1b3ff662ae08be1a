// The HTTP client's cookie store against local echo servers (plain and TLS): Set-Cookie parsing, what attached
// clients send, and what a storage keeps and brings back after a restart.
#include "morva-base/testing/log_capture.h"
#include "morva-net/cookie_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "morva-net/http_client.h"
#include "morva-net/tests/cookie_client.h"
#include "morva-net/tests/echo_server.h"
#include "morva-net/tests/loopback_server.h"

namespace morva::net {
namespace {

using testing::EchoServer;
using testing::fetch_with_jar;

constexpr const char* kFuture = "Fri, 01 Jan 2100 00:00:00 GMT";
constexpr const char* kFutureEpoch = "4102444800";
constexpr const char* kPast = "Thu, 01 Jan 2015 00:00:00 GMT";

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A storage in memory with the table's key (domain, path, name).
class MemoryCookieStorage final : public CookieStorage {
 public:
  std::vector<StoredCookie> rows;

  std::vector<StoredCookie> stored_cookies() override { return rows; }
  base::Result<void> store_cookie(const StoredCookie& cookie) override {
    (void)delete_cookie(cookie.domain, cookie.path, cookie.name);
    rows.push_back(cookie);
    return {};
  }
  base::Result<void> delete_cookie(std::string_view domain, std::string_view path, std::string_view name) override {
    std::erase_if(rows, [&](const StoredCookie& c) { return c.domain == domain && c.path == path && c.name == name; });
    return {};
  }
  void delete_domain_cookies(std::string_view domain) override {
    std::erase_if(rows, [&](const StoredCookie& c) { return c.domain == domain; });
  }
};

class CookieStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plain_ = new EchoServer(EchoServer::Kind::Plain);
    tls_ = new EchoServer(EchoServer::Kind::Tls);
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete tls_;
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
    EXPECT_EQ(fetched.error, "");
    std::vector<std::string> cookies;
    std::size_t start = 0;
    const std::string& body = fetched.body;
    while (start < body.size()) {
      const std::size_t end = std::min(body.find("; ", start), body.size());
      cookies.push_back(body.substr(start, end - start));
      start = end + 2;
    }
    return sorted(cookies);
  }

  // A response from `url` that sets `set_cookies`, received through a client attached to `jar` and persisted
  // as the page loader does.
  void receive(CookieJar& jar, const std::string& url, const std::vector<std::string>& set_cookies) {
    const auto fetched = fetch_with_jar(jar, local(url), set_cookies);
    ASSERT_EQ(fetched.error, "");
    persist_cookie(&storage_, jar, fetched.headers, local(url));
  }

  // A fresh store from the storage, as the next run of the program builds it, without its standard error line.
  std::shared_ptr<CookieJar> restart() {
    ::testing::internal::CaptureStderr();
    auto jar = restore_persisted_cookies(storage_);
    ::testing::internal::GetCapturedStderr();
    return jar;
  }

  void insert_row(const std::string& domain, const std::string& path, const std::string& name,
                  const std::string& value, std::optional<std::string> expires, bool secure = false) {
    storage_.rows.push_back(StoredCookie{domain, path, name, value, std::move(expires), secure});
  }

  const StoredCookie* stored(std::string_view name) const {
    const auto found = std::find_if(storage_.rows.begin(), storage_.rows.end(),
                                    [&](const StoredCookie& c) { return c.name == name; });
    return found == storage_.rows.end() ? nullptr : &*found;
  }

  std::vector<std::string> stored_names() const {
    std::vector<std::string> names;
    for (const StoredCookie& cookie : storage_.rows) names.push_back(cookie.name);
    return sorted(names);
  }

  static inline EchoServer* plain_ = nullptr;
  static inline EchoServer* tls_ = nullptr;
  MemoryCookieStorage storage_;
};

TEST(SetCookieTest, ParsesAsReceivedFromTheUrl) {
  constexpr std::int64_t now = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT
  struct Case {
    const char* header;
    const char* url;
    std::optional<ReceivedCookie> expected;
  };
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
  const morva::base::testing::ShownProgress shown{"web-rendering"};
  auto live = CookieJar::create();
  receive(*live, "https://app.test:TLS/account/login",
          {std::string("sid=abc; Path=/account; Secure; HttpOnly; SameSite=Strict; Expires=") + kFuture,
           "plain=1; Path=/; Max-Age=3600", std::string("old=1; Path=/; Expires=") + kPast, "sess=1; Path=/"});
  // The store dropped the expired cookie at once, so the storage has nothing for it.
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"plain", "sess", "sid"}));
  ASSERT_TRUE(stored("sid"));
  EXPECT_EQ(*stored("sid"), (StoredCookie{"app.test", "/account", "sid", "abc", kFuture, true, true, "Strict"}));

  // A fresh store, as the next run of the program builds it.
  ::testing::internal::CaptureStderr();
  auto restored = restore_persisted_cookies(storage_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[web-rendering] restoring 2 persisted cookie(s)\n");
  const auto lines = sorted(restored->lines());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string("#HttpOnly_app.test\tFALSE\t/account\tTRUE\t") + kFutureEpoch + "\tsid\tabc");
  EXPECT_TRUE(lines[1].starts_with("app.test\tFALSE\t/\tFALSE\t")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("\tplain\t1")) << lines[1];

  using V = std::vector<std::string>;
  EXPECT_EQ(sent_cookies(*restored, "https://app.test:TLS/account/x"), (V{"plain=1", "sid=abc"}));
  EXPECT_EQ(sent_cookies(*restored, "http://app.test:PLAIN/account/x"), (V{"plain=1"}));
  EXPECT_EQ(sent_cookies(*restored, "https://app.test:TLS/accounts"), (V{"plain=1"}));
  EXPECT_EQ(sent_cookies(*restored, "https://sub.app.test:TLS/account/x"), V{});
}

TEST_F(CookieStoreTest, OnlyValidPersistentRowsAreRestored) {
  const morva::base::testing::ShownProgress shown{"web-rendering"};
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(restore_persisted_cookies(storage_)->lines().empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  insert_row("..app.test", "/", "dots", "1", std::string(kFuture));  // a leading dot marks a domain cookie
  insert_row("app.test", "/a/b", "deep", "2", std::string(kFuture), true);
  insert_row("app.test", "/", "session", "1", std::nullopt);
  insert_row("app.test", "/", "garbled", "1", std::string("soon"));
  insert_row("app.test", "/", "expired", "1", std::string(kPast));
  insert_row("app.test", "/", "tab", "a\tb", std::string(kFuture));
  insert_row("", "/", "nodomain", "1", std::string(kFuture));
  insert_row("bad host", "/", "badhost", "1", std::string(kFuture));
  insert_row("app.test", "relative", "badpath", "1", std::string(kFuture));

  ::testing::internal::CaptureStderr();
  auto restored = restore_persisted_cookies(storage_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[web-rendering] restoring 2 persisted cookie(s)\n");
  EXPECT_EQ(sorted(restored->lines()),
            (std::vector<std::string>{std::string(".app.test\tTRUE\t/\tFALSE\t") + kFutureEpoch + "\tdots\t1",
                                      std::string("app.test\tFALSE\t/a/b\tTRUE\t") + kFutureEpoch + "\tdeep\t2"}));
}

TEST_F(CookieStoreTest, LoggedOutSessionDoesNotComeBack) {
  auto live = CookieJar::create();
  receive(*live, "https://app.test:TLS/", {"sid=abc; Path=/; Max-Age=3600"});
  EXPECT_EQ(sent_cookies(*live, "https://app.test:TLS/"), std::vector<std::string>{"sid=abc"});
  EXPECT_EQ(stored_names(), std::vector<std::string>{"sid"});
  receive(*live, "https://app.test:TLS/", {"sid=; Path=/; Max-Age=0"});
  EXPECT_TRUE(live->lines().empty());
  EXPECT_TRUE(stored_names().empty());
  EXPECT_EQ(sent_cookies(*live, "https://app.test:TLS/"), std::vector<std::string>{});
  EXPECT_TRUE(restore_persisted_cookies(storage_)->lines().empty());
}

// A shared sign-in cookie set for the parent domain by one subdomain keeps reaching every host of the
// domain after a restart; a host-only cookie keeps reaching its own host only.
TEST_F(CookieStoreTest, DomainCookieReachesTheWholeDomainAfterARestart) {
  auto live = CookieJar::create();
  receive(*live, "https://shop.example.test:TLS/cart",
          {"sid=abc; Domain=example.test; Path=/; Max-Age=3600", "cart=1; Path=/; Max-Age=3600"});
  ASSERT_TRUE(stored("cart") && stored("sid"));
  EXPECT_EQ(stored("cart")->domain, "shop.example.test");
  EXPECT_EQ(stored("sid")->domain, ".example.test");
  auto restored = restart();
  using V = std::vector<std::string>;
  EXPECT_EQ(sent_cookies(*restored, "https://shop.example.test:TLS/"), (V{"cart=1", "sid=abc"}));
  EXPECT_EQ(sent_cookies(*restored, "https://other.example.test:TLS/"), V{"sid=abc"});
  EXPECT_EQ(sent_cookies(*restored, "https://example.test:TLS/"), V{"sid=abc"});
  EXPECT_EQ(sent_cookies(*restored, "https://notexample.test:TLS/"), V{});
}

// What the storage brings back is what the HTTP client's store held: after a restart, every request carries
// the cookies the live store would have sent, its session cookies aside.
TEST_F(CookieStoreTest, StorageKeepsWhatTheStoreHolds) {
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
      // Where the store reads attributes its own way, the storage follows it.
      {"http://app.test:PLAIN/", {"a=1; Max-Age=\"3600\""}, true},
      {"http://app.test:PLAIN/", {"a=1; Max-Age=soon; " + future}, false},
  };
  const char* requests[] = {"http://app.test:PLAIN/",     "http://app.test:PLAIN/x/y/z", "http://app.test:PLAIN/x",
                            "https://app.test:TLS/x/y/",  "http://sub.app.test:PLAIN/",  "https://sub.app.test:TLS/x",
                            "http://deep.sub.app.test:PLAIN/"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set_cookies.front() + " from " + c.url);
    storage_.rows.clear();
    auto live = CookieJar::create();
    receive(*live, c.url, c.set_cookies);
    // The live store without its session cookies, which are never brought back.
    auto persistent = CookieJar::create();
    for (const ReceivedCookie& cookie : live->cookies()) {
      if (cookie.expires_at) persistent->add_line(*cookie_file_line(cookie));
    }
    EXPECT_EQ(!persistent->lines().empty(), c.kept);
    auto restored = restart();
    for (const char* request : requests) {
      EXPECT_EQ(sent_cookies(*restored, request), sent_cookies(*persistent, request)) << request;
    }
  }
}

TEST_F(CookieStoreTest, PersistingSaysWhatBecameOfEachCookie) {
  auto jar = CookieJar::create();
  const std::string url = local("http://app.test:PLAIN/");
  const auto fetched =
      fetch_with_jar(*jar, url, {"kept=1; Max-Age=3600", "gone=; Max-Age=0", "huge=" + std::string(5000, 'v') + "; Max-Age=3600"});
  ASSERT_EQ(fetched.error, "");
  const PersistedCookies outcome = persist_cookie(&storage_, *jar, fetched.headers, url);
  EXPECT_EQ(outcome.stored, 1u);
  EXPECT_EQ(outcome.removed, 1u);
  // The HTTP client keeps no cookie longer than it allows: the row must not claim it.
  EXPECT_EQ(outcome.refused, 1u);
  EXPECT_EQ(stored_names(), std::vector<std::string>{"kept"});
  // Without a storage nothing is persisted, and nothing is counted.
  const PersistedCookies none = persist_cookie(nullptr, *jar, fetched.headers, url);
  EXPECT_EQ(none.stored + none.removed + none.refused, 0u);
}

TEST_F(CookieStoreTest, AttachedClientKeepsCookiesThatResponsesSet) {
  auto jar = CookieJar::create();
  EXPECT_EQ(sent_cookies(*jar, "http://app.test:PLAIN/set"), std::vector<std::string>{});
  const auto lines = jar->lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("app.test\tFALSE\t/\tFALSE\t0\tfromserver\t1")) << lines[0];
  EXPECT_EQ(sent_cookies(*jar, "http://app.test:PLAIN/next"), std::vector<std::string>{"fromserver=1"});
}

TEST_F(CookieStoreTest, ClearingADomainEmptiesStorageAndLiveStore) {
  insert_row("app.test", "/", "a", "1", std::string(kFuture));
  insert_row("app.test", "/x", "b", "1", std::string(kFuture));
  insert_row("app.test", "/", "c", "1", std::string(kFuture));
  insert_row("other.test", "/", "d", "1", std::string(kFuture));
  insert_row("sub.app.test", "/", "e", "1", std::string(kFuture));
  ::testing::internal::CaptureStderr();
  auto jar = restore_persisted_cookies(storage_);
  ::testing::internal::GetCapturedStderr();
  jar->add_line(std::string(".APP.test\tTRUE\t/\tFALSE\t") + kFutureEpoch + "\tf\t1");
  jar->add_line(std::string("#HttpOnly_app.test\tFALSE\t/\tFALSE\t") + kFutureEpoch + "\tg\t1");
  ASSERT_EQ(jar->lines().size(), 7u);

  // The storage is asked for the domain as compared: lower case, without its dots.
  clear_domain_cookies(&storage_, *jar, ".App.TEST");
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"d", "e"}));
  EXPECT_EQ(sorted(jar->lines()),
            (std::vector<std::string>{std::string("other.test\tFALSE\t/\tFALSE\t") + kFutureEpoch + "\td\t1",
                                      std::string("sub.app.test\tFALSE\t/\tFALSE\t") + kFutureEpoch + "\te\t1"}));
  EXPECT_EQ(sent_cookies(*jar, "https://app.test:TLS/"), std::vector<std::string>{});
}

// document.cookie and the network share one store: a page reads what a server set (not its HttpOnly cookies),
// and what the page sets goes with the next request and comes back after a restart.
TEST_F(CookieStoreTest, ScriptsAndTheNetworkShareOneStore) {
  auto jar = CookieJar::create();
  const std::string page = local("http://app.test:PLAIN/page");
  receive(*jar, page, {"server=1; Max-Age=3600", "secret=2; HttpOnly; Max-Age=3600"});
  EXPECT_EQ(script_cookie_text(*jar, page), "server=1");

  EXPECT_TRUE(set_script_cookie(&storage_, *jar, "mine=3; Max-Age=3600", page));
  // HttpOnly is the server's alone: script can neither set such a cookie nor replace one.
  EXPECT_FALSE(set_script_cookie(&storage_, *jar, "forged=1; HttpOnly", page));
  EXPECT_FALSE(set_script_cookie(&storage_, *jar, "secret=overwritten", page));
  EXPECT_EQ(script_cookie_text(*jar, page), "server=1; mine=3");
  EXPECT_EQ(sent_cookies(*jar, "http://app.test:PLAIN/next"),
            (std::vector<std::string>{"mine=3", "secret=2", "server=1"}));

  // Paths, hosts and Secure are matched as for a request: longer paths first.
  EXPECT_TRUE(set_script_cookie(&storage_, *jar, "deep=4; Path=/page", page));
  EXPECT_EQ(script_cookie_text(*jar, local("http://app.test:PLAIN/page/x")), "deep=4; server=1; mine=3");
  EXPECT_EQ(script_cookie_text(*jar, local("http://app.test:PLAIN/pages")), "server=1; mine=3");
  EXPECT_EQ(script_cookie_text(*jar, local("http://other.test:PLAIN/")), "");

  auto restored = restart();
  EXPECT_EQ(script_cookie_text(*restored, page), "server=1; mine=3");
  EXPECT_EQ(sent_cookies(*restored, "http://app.test:PLAIN/"),
            (std::vector<std::string>{"mine=3", "secret=2", "server=1"}));
  // A script's Max-Age=0 deletes its cookie from the store and from the storage.
  EXPECT_TRUE(set_script_cookie(&storage_, *restored, "mine=; Max-Age=0", page));
  EXPECT_EQ(script_cookie_text(*restored, page), "server=1");
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"deep", "secret", "server"}));
}

// RFC 6265's limits: 4,096 bytes of name and value, 50 cookies a domain, 3,000 in all, the oldest evicted first,
// whether the cookie comes from a script or from a server.
TEST_F(CookieStoreTest, TheStoreKeepsTheLimitsEvictingTheOldest) {
  const std::string page = "http://app.test/";
  {
    auto jar = CookieJar::create();
    EXPECT_TRUE(set_script_cookie(&storage_, *jar, "n=" + std::string(4095, 'v'), page));
    EXPECT_FALSE(set_script_cookie(&storage_, *jar, "m=" + std::string(4096, 'v'), page));
    EXPECT_EQ(jar->cookies().size(), 1u);
  }
  {
    storage_.rows.clear();
    auto jar = CookieJar::create();
    for (int i = 0; i <= 50; ++i) {
      ASSERT_TRUE(set_script_cookie(&storage_, *jar, "c" + std::to_string(i) + "=1; Max-Age=3600", page));
    }
    const std::string text = script_cookie_text(*jar, page);
    EXPECT_EQ(text.find("c0="), std::string::npos) << text;
    EXPECT_NE(text.find("c1=1"), std::string::npos);
    EXPECT_NE(text.find("c50=1"), std::string::npos);
    EXPECT_EQ(jar->cookies().size(), 50u);
    EXPECT_EQ(stored("c0"), nullptr);
    EXPECT_EQ(storage_.rows.size(), 50u);
  }
  {
    // 61 domains of 50: the first domain's cookies are the oldest, and go.
    auto jar = CookieJar::create();
    for (int d = 0; d <= 60; ++d) {
      for (int i = 0; i < 50; ++i) {
        jar->add_line("d" + std::to_string(d) + ".test\tFALSE\t/\tFALSE\t" + kFutureEpoch + "\tc" +
                      std::to_string(i) + "\t1");
      }
      (void)jar->enforce_limits();
    }
    EXPECT_EQ(jar->cookies().size(), kMaxCookies);
    EXPECT_EQ(script_cookie_text(*jar, "http://d0.test/"), "");
    EXPECT_NE(script_cookie_text(*jar, "http://d1.test/"), "");
    EXPECT_NE(script_cookie_text(*jar, "http://d60.test/"), "");
  }
}

TEST(CookieLimitsTest, AServersCookiesAreHeldToTheLimitsAsTheyArrive) {
  testing::LoopbackServer server([](const testing::SeenRequest& request) {
    testing::Reply reply;
    if (request.path == "/huge") reply.headers.emplace_back("Set-Cookie", "huge=" + std::string(4093, 'v'));
    // The HTTP client itself takes at most 50 Set-Cookie headers from one response.
    if (request.path == "/many") {
      for (int i = 0; i < 50; ++i) reply.headers.emplace_back("Set-Cookie", "s" + std::to_string(i) + "=1");
    }
    if (request.path == "/one-more") reply.headers.emplace_back("Set-Cookie", "s50=1");
    reply.body = request.header("cookie");
    return reply;
  });
  auto jar = CookieJar::create();
  HttpClientOptions options;
  options.cookie_jar = jar;
  const HttpClient client(std::move(options));
  ASSERT_TRUE(client.get(HttpRequest{server.url("/huge")}));
  EXPECT_EQ(jar->cookies().size(), 0u);
  ASSERT_TRUE(client.get(HttpRequest{server.url("/many")}));
  ASSERT_TRUE(client.get(HttpRequest{server.url("/one-more")}));
  const auto sent = client.get(HttpRequest{server.url("/echo")});
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->body.find("s0="), std::string::npos) << sent->body;
  EXPECT_NE(sent->body.find("s50=1"), std::string::npos) << sent->body;
  EXPECT_EQ(jar->cookies().size(), 50u);
}

}  // namespace
}  // namespace morva::net
