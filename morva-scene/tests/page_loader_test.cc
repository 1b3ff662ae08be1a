// The page loader end to end against a loopback HTTP server: redirects, the HTML cache, body retries, the
// browser identity, view-package announcements, cookies kept in the page database, scripts, style sheets with
// @import, and web fonts through the disk cache. Runs the morva-loadpage tool where a fresh process (its own
// home folder, its own environment) is what the check needs.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "integrity_token.h"
#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/database/sqlite.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/loader/subresources.h"
#include "morva-scene/loader/web_fonts.h"
#include "morva-scene/tests/open_watch.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;

// In-process loads keep their cookies in memory (no cookie storage is set here) and their caches in the home
// folder: a folder of the test's own.
class PrivateHome : public ::testing::Environment {
 public:
  // Google Test runs this before the first test, so the in-process loads find the private folder
  // when they look up HOME.
  void SetUp() override { setenv("HOME", home_.path().c_str(), 1); }

 private:
  // The folder lives as long as the environment object, which Google Test keeps until the tests
  // are over. A shorter life would leave HOME pointing to a removed folder.
  base::testing::TempDir home_;
};
// The variable exists just so that the registration runs during static initialisation, before main
// starts the tests. Google Test takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] const auto* const kPrivateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

using base::testing::ChildResult;
using base::testing::EnvChanges;
using base::testing::TempDir;
using net::testing::LoopbackServer;
using net::testing::Reply;
using net::testing::route_table;

std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  // The search goes on one character after each match, so overlapping matches are counted too:
  // "aa" occurs twice in "aaa".
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// morva-loadpage with a home folder of its own, writing the loader's progress lines.
ChildResult loadpage(const TempDir& home, const std::vector<std::string>& args, EnvChanges env = {}) {
  // Emplacing does not replace an entry that the caller has already passed. A test can therefore
  // set MORVA_WPT_REPORT itself, while the other tests get it without a value whatever the
  // environment of the test run holds.
  env.emplace("HOME", home.path().string());
  env.emplace("MORVA_LOG", "info");
  env.emplace("MORVA_WPT_REPORT", std::nullopt);
  env.emplace("MORVA_WPT_CAPTURE", std::nullopt);
  return base::testing::run_child(MORVA_LOADPAGE, args, env);
}

std::string sri(const EVP_MD* md, const char* name, std::string_view body) {
  return testing::integrity_token(md, name, body);
}

// The path carries the state: its last segment is the hop, and its first decides whether the chain
// ends at 10 or at 11. Each answer redirects to the next number until the end is reached, so one
// handler serves both chains.
TEST(PageLoaderRedirects, TenHopsAreFollowedAndAnEleventhFails) {
  LoopbackServer server([](const net::testing::SeenRequest& request) {
    const int hop = std::stoi(request.path.substr(request.path.find_last_of('/') + 1));
    const int last = request.path.starts_with("/ten/") ? 10 : 11;
    if (hop == last) return Reply{200, {{"Content-Type", "text/html"}}, "<p>end</p>"};
    const std::string prefix = request.path.substr(0, request.path.find_last_of('/') + 1);
    return Reply{302, {{"Location", prefix + std::to_string(hop + 1)}}, ""};
  });
  const TempDir home;
  const ChildResult ten = loadpage(home, {server.url("/ten/0")});
  EXPECT_EQ(ten.exit_code, 0) << ten.err;
  // The start line is written once for the load and not for each hop, although eleven requests
  // were made for /ten/0 to /ten/10.
  EXPECT_EQ(occurrences(ten.err, "GET start: "), 1u) << ten.err;
  EXPECT_NE(ten.out.find("final URL: " + server.url("/ten/10")), std::string::npos) << ten.out;

  const ChildResult eleven = loadpage(home, {server.url("/eleven/0")});
  EXPECT_NE(eleven.err.find("too many redirects while loading " + server.url("/eleven/0")), std::string::npos)
      << eleven.err;
  EXPECT_NE(eleven.err.find("retrying page load after empty result (attempt 1/1)"), std::string::npos);
  // The failed load counts as an empty result and is tried once more, hence two requests for the
  // first address. The limit is hit when /eleven/10 answers with the eleventh redirect, so
  // /eleven/11 is never asked for.
  EXPECT_EQ(server.count("/eleven/0"), 2u);
  EXPECT_EQ(server.count("/eleven/11"), 0u);
}

TEST(PageLoaderRedirects, OtherSchemesAreLeftToTheRunner) {
  LoopbackServer server(route_table({{"/go", Reply{302, {{"Location", "myapp://signed-in?code=1"}}, ""}}}));
  // The loader can't fetch a myapp address, so it stops there and hands the address back as the
  // final URL without any HTML.
  const PageLoadResult result = load_page(*net::page_loader_client(), server.url("/go"));
  EXPECT_FALSE(result.html);
  EXPECT_EQ(result.final_url, "myapp://signed-in?code=1");
}

TEST(PageLoaderCache, CacheControlDecidesWhetherTheSecondLoadRequests) {
  // The Age header is taken off the lifetime: 60 seconds less 20 already spent leaves the 40.0
  // that the store line reports below.
  LoopbackServer server(route_table({
      {"/fresh", Reply{200, {{"Cache-Control", "max-age=60"}, {"Age", "20"}}, "<p>fresh</p>"}},
      {"/private", Reply{200, {{"Cache-Control", "max-age=60, private"}}, "<p>private</p>"}},
      {"/zero", Reply{200, {{"Cache-Control", "max-age=0"}}, "<p>zero</p>"}},
  }));
  const TempDir home;
  // Both addresses go to one run of the tool, so the second load can be answered from the cache
  // that the first one filled.
  const ChildResult fresh = loadpage(home, {server.url("/fresh"), server.url("/fresh")});
  EXPECT_EQ(server.count("/fresh"), 1u);
  EXPECT_NE(fresh.err.find("HTML cache store (ttl 40.0s"), std::string::npos) << fresh.err;
  EXPECT_NE(fresh.err.find("HTML cache hit"), std::string::npos);
  EXPECT_EQ(occurrences(fresh.err, "GET start: "), 1u);
  // A private answer is not stored in spite of its 60 seconds, and a lifetime of 0 leaves nothing
  // to reuse. Both pages are therefore requested twice.
  for (const char* path : {"/private", "/zero"}) {
    const ChildResult twice = loadpage(home, {server.url(path), server.url(path)});
    EXPECT_EQ(server.count(path), 2u) << path;
    EXPECT_EQ(twice.err.find("HTML cache hit"), std::string::npos) << path;
  }
}

TEST(PageLoaderBody, ABodyCutShortIsFetchedOnceMore) {
  // The first answer breaks off in the middle of its body; the second is whole.
  std::atomic<int> answers{0};
  LoopbackServer server([&](const net::testing::SeenRequest&) {
    // The counter is raised after it is compared, so just the first request sees 0 and gets the
    // broken body. It is atomic because the handler may run on a thread of the server.
    if (answers++ == 0) return Reply{200, {}, std::string(2000, 'x'), {}, std::chrono::milliseconds(1)};
    return Reply{200, {}, "<p>whole</p>"};
  });
  const TempDir home;
  const ChildResult result = loadpage(home, {server.url("/cut")});
  EXPECT_EQ(server.count("/cut"), 2u) << result.err;
  EXPECT_NE(result.err.find("retrying HTML body read after transient failure: " + server.url("/cut")),
            std::string::npos)
      << result.err;
  // The 12 bytes are exactly "<p>whole</p>". Had the start of the broken body been kept, the count
  // would be larger.
  EXPECT_NE(result.out.find("html: 12 bytes"), std::string::npos) << result.out;
}

// The two pages stall in different phases: /trickle sends its headers and then a byte at a time,
// while /silent sends nothing for 1.5 seconds. A limit on the wait for the next byte would never
// end the first, since a byte comes every 100 ms. A limit of one second on the whole load ends
// both.
TEST(PageLoaderBody, OneDeadlineBoundsTheWholeLoad) {
  // A byte every 100 ms: the body would take ten seconds.
  LoopbackServer server(route_table({
      {"/trickle", Reply{200, {}, std::string(100, 'x'), {}, {}, std::chrono::milliseconds(100)}},
      {"/silent", Reply{200, {}, "late", std::chrono::milliseconds(1500)}},
  }));
  const TempDir home;
  for (const char* path : {"/trickle", "/silent"}) {
    const auto start = std::chrono::steady_clock::now();
    const ChildResult result = loadpage(home, {server.url(path)}, {{"MORVA_WEB_PAGE_TIMEOUT_SECS", "1"}});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exit_code, 1) << path;
    // Neither the body nor the page is asked for again after a time-out.
    EXPECT_EQ(server.count(path), 1u) << path << result.err;
    EXPECT_EQ(occurrences(result.err, "timed out"), 1u) << path << result.err;
    EXPECT_EQ(result.err.find("retrying"), std::string::npos) << path << result.err;
    // Three seconds leave room for starting the tool and for the one-second limit, yet stay far
    // below the ten seconds that the full body would take.
    EXPECT_LT(took, std::chrono::milliseconds(3000)) << path;
  }
  // This further load comes after the request counts were checked, since it adds one for /trickle.
  // The response line in its output proves that the time ran out in the body and not before the
  // headers.
  const ChildResult trickled = loadpage(home, {server.url("/trickle")}, {{"MORVA_WEB_PAGE_TIMEOUT_SECS", "1"}});
  EXPECT_NE(trickled.err.find("GET response received (200 OK)"), std::string::npos) << trickled.err;
  EXPECT_NE(trickled.err.find("HTML body read failed for '" + server.url("/trickle") +
                              "': timed out reading the response body of " + server.url("/trickle")),
            std::string::npos)
      << trickled.err;
}

// The limits apply to the decoded size, as the compressed zeros are tiny on the wire. Pages and
// scripts may decode to 32 MiB and style sheets to 8 MiB, so 40 and 9 MiB are refused and the 1
// MiB sheet passes.
TEST(PageLoaderBody, CompressedBodiesStopAtTheirLimitWithoutARetry) {
  const std::size_t mib = std::size_t{1} << 20;
  const auto gzip = [](std::string body) {
    return Reply{200, {{"Content-Encoding", "gzip"}}, std::move(body)};
  };
  LoopbackServer server(route_table({
      {"/bomb", gzip(net::testing::gzip_of_zeros(40 * mib))},
      {"/page", Reply{200, {}, "<link rel=stylesheet href=bomb.css><link rel=stylesheet href=fine.css>"
                               "<script src=bomb.js></script>"}},
      {"/bomb.css", gzip(net::testing::gzip_of_zeros(9 * mib))},
      {"/fine.css", gzip(net::testing::gzip_of_zeros(mib))},
      {"/bomb.js", gzip(net::testing::gzip_of_zeros(40 * mib))},
  }));
  ::testing::internal::CaptureStderr();
  // The retrying loader is used on purpose. A body over its limit would be over it again, so the
  // empty result must not lead to a second request.
  const PageLoadResult bomb = load_page_with_retry(*net::page_loader_client(), server.url("/bomb"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(bomb.empty());
  EXPECT_NE(err.find("HTML body read failed for '" + server.url("/bomb") + "': response body of " +
                     server.url("/bomb") + " exceeds the limit of 32 MiB (counted after decoding)"),
            std::string::npos)
      << err;
  EXPECT_EQ(server.count("/bomb"), 1u);

  const PageLoadResult page = load_page(*net::page_loader_client(), server.url("/page"));
  ASSERT_TRUE(page.html);
  // The two kinds fail differently: a refused style sheet is missing from the list, while a
  // refused script keeps its place without a body.
  ASSERT_EQ(page.stylesheets.size(), 1u);
  EXPECT_EQ(page.stylesheets[0].css.size(), mib);
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_FALSE(page.scripts[0].body);
  // A dropped style sheet is named as the page wrote it, bomb.css, and a dropped script by its
  // absolute address. The comparison also fixes the order, with the sheets before the scripts.
  const std::vector<DroppedResource> dropped{
      {"stylesheet", "bomb.css",
       "failed to fetch stylesheet from " + server.url("/bomb.css") + ": response body of " + server.url("/bomb.css") +
           " exceeds the limit of 8 MiB (counted after decoding)"},
      {"script", server.url("/bomb.js"),
       "response body of " + server.url("/bomb.js") + " exceeds the limit of 32 MiB (counted after decoding)"},
  };
  EXPECT_EQ(page.dropped, dropped);
  EXPECT_EQ(server.count("/bomb.css"), 1u);
  EXPECT_EQ(server.count("/bomb.js"), 1u);
}

TEST(PageLoaderIdentity, RequestsCarryTheDesktopBrowserHeaders) {
  LoopbackServer server(route_table({{"/", Reply{200, {}, "<p>hi</p>"}}}));
  const PageLoadResult result = load_page(*net::page_loader_client(), server.url("/"));
  ASSERT_TRUE(result.html);
  const auto requests = server.requests();
  // The page has no subresources, so a second request would mean a retry or an unasked fetch.
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.header("user-agent"),
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/147.0.0.0 Safari/537.36");
  // The first request for a page also accepts the view-package type. The plain HTML request that
  // follows a package which did not load leaves that type out.
  EXPECT_EQ(request.header("accept"), "text/html,application/xhtml+xml,application/morva+json");
  EXPECT_EQ(request.header("accept-language"), "en-US,en;q=0.9");
  EXPECT_EQ(request.header("sec-ch-ua-platform"), "\"macOS\"");
  // The header has to be sent with a pair of quotes as its value, which differs from not sending
  // it.
  EXPECT_EQ(request.header("sec-ch-ua-model"), "\"\"");
  EXPECT_EQ(request.header("sec-ch-ua-full-version-list"),
            "\"Google Chrome\";v=\"147.0.7727.138\", \"Not.A/Brand\";v=\"8.0.0.0\", \"Chromium\";v=\"147.0.7727.138\"");
  EXPECT_NE(request.header("accept-encoding").find("gzip"), std::string::npos);
}

TEST(PageLoaderPackages, AnAnnouncedPackageThatDoesNotLoadFallsBackToHtml) {
  LoopbackServer server([](const net::testing::SeenRequest& request) {
    // The server tells the two requests apart by what they accept. It announces a package to the
    // first, and gives the real page only to a request that does not ask for packages.
    if (request.header("accept").find("application/morva+json") != std::string::npos) {
      return Reply{200, {{"X-Morva-Sha", "abc"}, {"Set-Cookie", "announce=1"}}, "{}"};
    }
    return Reply{200, {}, "<p>html</p>"};
  });
  const TempDir home;
  const ChildResult result = loadpage(home, {server.url("/app")});
  EXPECT_NE(result.err.find("X-Morva-Sha=abc present but package load returned None: " + server.url("/app")),
            std::string::npos)
      << result.err;
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].header("accept").find("application/morva+json"), std::string::npos);
  EXPECT_EQ(requests[1].header("accept"), "text/html,application/xhtml+xml");
  EXPECT_NE(result.out.find("html: 11 bytes"), std::string::npos) << result.out;
  // The announcing answer set a cookie, but that answer was passed over in favour of the HTML one,
  // which sets none. Nothing may therefore be stored.
  EXPECT_EQ(result.err.find("persisting"), std::string::npos);
}

TEST(PageLoaderPackages, AnAnnouncedPackageIsShownWhenItHasItsEntryDocuments) {
  LoopbackServer server(route_table({{"/app", Reply{200, {{"X-Morva-Sha", "abc"}}, "<p>html</p>"}}}));
  std::atomic<int> calls{0};
  // The loader is a hook for the whole process and holds a reference to the local counter. It has
  // to be cleared before this test returns, or a later load would call it with the counter gone.
  set_remote_package_loader([&](const net::HttpClient&, const std::string& url) -> base::Result<std::optional<ir::IrPackage>> {
    ++calls;
    ir::IrPackage package = ir::empty_package();
    // The fragment is not sent to the server, so both loads get the same answer. It does reach
    // this hook, which uses it to choose between a complete and an empty package.
    if (url.ends_with("#whole")) {
      package.data_documents.emplace("data.json", ir::DataDocument{});
      package.view_documents.emplace("view.json", ir::IrViewDocument{});
    }
    return package;
  });
  const PageLoadResult whole = load_page(*net::page_loader_client(), server.url("/app#whole"));
  ASSERT_TRUE(whole.package);
  EXPECT_FALSE(whole.html);
  EXPECT_EQ(whole.package->kind, PackageKind::Remote);
  // Without its entry documents the package is dropped and the page is read as HTML.
  const PageLoadResult partial = load_page(*net::page_loader_client(), server.url("/app#partial"));
  EXPECT_FALSE(partial.package);
  ASSERT_TRUE(partial.html);
  EXPECT_EQ(*partial.html, "<p>html</p>");
  EXPECT_EQ(calls, 2);
  set_remote_package_loader(nullptr);
  // The empty package lacks both documents, and the missing data document is the one reported.
  EXPECT_EQ(lookup_entry_documents(ir::empty_package()).error().message(), "missing data document 'data.json'");
}

TEST(PageLoaderLocal, BlankAndFilePages) {
  // The blank page is built in, so it has a fixed text and no final address, and nothing is
  // requested for it.
  const PageLoadResult blank = load_page_with_retry(*net::page_loader_client(), "about:blank");
  ASSERT_TRUE(blank.html);
  EXPECT_EQ(*blank.html, "<!doctype html><html><head><title></title></head><body></body></html>");
  EXPECT_TRUE(blank.scripts.empty());
  EXPECT_FALSE(blank.final_url);
  const TempDir dir;
  // The byte FF cannot occur in UTF-8. A local page that is not valid UTF-8 gives an empty result,
  // whereas a script from the network is decoded with replacement characters.
  const fs::path bad = dir.write("bad.html", std::string("<p>\xff</p>"));
  const fs::path good = dir.write("good.html", "<style>p{}</style><script>go()</script>");
  EXPECT_TRUE(load_page_with_retry(*net::page_loader_client(), base::Url::from_file_path(bad.string())->href()).empty());
  const PageLoadResult page = load_page(*net::page_loader_client(), base::Url::from_file_path(good.string())->href());
  ASSERT_TRUE(page.html);
  EXPECT_EQ(page.stylesheet_texts, std::vector<std::string>{"p{}"});
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_EQ(page.scripts[0].body, "go()");
}

TEST(PageLoaderCookies, ResponseCookiesAreKeptAndDeletedInThePageDatabase) {
  std::atomic<int> phase{0};
  LoopbackServer server([&](const net::testing::SeenRequest&) {
    // The phase changes what the same address answers between the two runs: first it sets two
    // cookies, then it deletes one. It is atomic because the test changes it while the server may
    // read it.
    if (phase == 0) {
      return Reply{200, {{"Set-Cookie", "sid=abc; Path=/app; HttpOnly"}, {"Set-Cookie", "long=1; Max-Age=3600"}},
                   "<p>1</p>"};
    }
    return Reply{200, {{"Set-Cookie", "sid=; Max-Age=0; Path=/app"}}, "<p>2</p>"};
  });
  const TempDir home;
  const ChildResult set = loadpage(home, {server.url("/app/")});
  EXPECT_NE(set.err.find("persisting 2 cookie(s) from " + server.url("/app/")), std::string::npos) << set.err;
  const fs::path db = home.path() / ".morva" / "morva.db";
  struct stat info {};
  ASSERT_EQ(::stat(db.c_str(), &info), 0);
  // The database holds session cookies in plain text, so the file must be readable and writable by
  // its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  {
    // The connection is closed at the end of this block, before the next run of the tool opens the
    // same database.
    auto connection = Connection::open(db.string());
    ASSERT_TRUE(connection);
    const auto row = connection->query_row(
        "SELECT value, path, same_site, http_only, secure, expires FROM cookies WHERE name = 'sid'");
    ASSERT_TRUE(row && *row);
    // The cookie named no SameSite rule and is kept as Lax. HttpOnly is stored as 1 and the absent
    // Secure as 0, and without a lifetime its expiry is NULL.
    EXPECT_EQ(std::get<std::string>((**row)[0]), "abc");
    EXPECT_EQ(std::get<std::string>((**row)[1]), "/app");
    EXPECT_EQ(std::get<std::string>((**row)[2]), "Lax");
    EXPECT_EQ(std::get<std::int64_t>((**row)[3]), 1);
    EXPECT_EQ(std::get<std::int64_t>((**row)[4]), 0);
    EXPECT_TRUE(std::holds_alternative<std::monostate>((**row)[5]));
  }
  // The next run restores the lasting cookie and sends it; Max-Age=0 deletes the other row.
  phase = 1;
  // The home folder is the same, so the run finds both rows. Only one is restored, because sid has
  // no expiry and ended with the first run.
  const ChildResult cleared = loadpage(home, {server.url("/app/")});
  EXPECT_NE(cleared.err.find("restoring 1 persisted cookie(s)"), std::string::npos) << cleared.err;
  EXPECT_EQ(server.requests().back().header("cookie"), "long=1");
  auto connection = Connection::open(db.string());
  ASSERT_TRUE(connection);
  const auto rows = connection->query("SELECT name FROM cookies");
  ASSERT_TRUE(rows);
  // The deletion has to reach the database by name and path even though sid was not restored into
  // memory. Otherwise its row would still be here next to the lasting one.
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(std::get<std::string>((*rows)[0][0]), "long");
}

TEST(PageLoaderCookies, ACookieTheStoreRefusesIsNotReportedAsKept) {
  // The first cookie's value of 5000 characters is more than the store takes. The second is
  // ordinary and must be kept all the same, so one refusal does not spoil the rest of the answer.
  LoopbackServer server(route_table({
      {"/", Reply{200, {{"Set-Cookie", "huge=" + std::string(5000, 'v') + "; Max-Age=3600"},
                        {"Set-Cookie", "fine=1; Max-Age=3600"}},
                  "<p>1</p>"}},
  }));
  const TempDir home;
  const ChildResult result = loadpage(home, {server.url("/")});
  // The two lines split the count: one cookie kept and one refused. Reporting two as kept would
  // contradict the single row found below.
  EXPECT_NE(result.err.find("persisting 1 cookie(s) from " + server.url("/")), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("1 cookie(s) from " + server.url("/") + " not kept: the cookie store refused them"),
            std::string::npos)
      << result.err;
  auto connection = Connection::open((home.path() / ".morva" / "morva.db").string());
  ASSERT_TRUE(connection);
  const auto rows = connection->query("SELECT name FROM cookies");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(std::get<std::string>((*rows)[0][0]), "fine");
}

TEST(PageLoaderCookies, TestRunsStartWithoutStoredCookiesAndLoopbackOnly) {
  LoopbackServer server([](const net::testing::SeenRequest&) {
    return Reply{200, {{"Set-Cookie", "keep=1; Max-Age=3600"}}, "<p>1</p>"};
  });
  const TempDir home;
  // This ordinary run stores a lasting cookie. Without it, the missing cookie in the next run
  // would prove nothing.
  ASSERT_EQ(loadpage(home, {server.url("/")}).exit_code, 0);
  const std::string cert = home.write("root.pem", "-----BEGIN CERTIFICATE-----\n").string();
  // The report variable makes this a test run, which leaves the stored cookies alone: there is no
  // restoring line and the request carries no cookie, although the home folder is the same.
  const ChildResult wpt = loadpage(home, {server.url("/")},
                                   {{"MORVA_WPT_REPORT", "1"},
                                    {"MORVA_WPT_HOST_RESOLUTION", R"({"127.0.0.1":"127.0.0.1"})"},
                                    {"MORVA_EXTRA_ROOT_CERT", cert}});
  EXPECT_EQ(wpt.exit_code, 0) << wpt.err;
  EXPECT_EQ(wpt.err.find("restoring"), std::string::npos) << wpt.err;
  EXPECT_EQ(server.requests().back().header("cookie"), "");
  const ChildResult outside = loadpage(home, {server.url("/")},
                                       {{"MORVA_WPT_REPORT", ""},
                                        {"MORVA_WPT_HOST_RESOLUTION", R"({"127.0.0.1":"10.0.0.1"})"},
                                        {"MORVA_EXTRA_ROOT_CERT", cert}});
  EXPECT_NE(outside.exit_code, 0);
  EXPECT_NE(outside.err.find("WPT DNS must be loopback-only"), std::string::npos) << outside.err;
}

TEST(PageLoaderScripts, BlockingScriptsLoadInParallelInDocumentOrder) {
  // Not UTF-8: integrity is a matter of the bytes as sent, on the first use and on every cached one.
  const std::string good = "good('\xff');";
  // The three slow scripts take a second each. Loaded one after another they would need three
  // seconds, so the limit of two seconds below is met only if they overlap.
  LoopbackServer server(route_table({
      {"/a.js", Reply{200, {}, "a();", std::chrono::milliseconds(1000)}},
      {"/b.js", Reply{200, {}, "b();", std::chrono::milliseconds(1000)}},
      {"/c.js", Reply{200, {}, "c();", std::chrono::milliseconds(1000)}},
      {"/good.js", Reply{200, {}, good}},
      {"/bad.js", Reply{200, {}, good}},
  }));
  const std::string html = "<script src=/a.js></script><script type=importmap>{}</script>"
                           "<script src=/b.js></script><script src=/c.js></script>"
                           "<script src=/good.js integrity='" + sri(EVP_sha512(), "sha512", "nope") + " " +
                           sri(EVP_sha256(), "sha256", good) + "'></script>"
                           "<script src=/bad.js integrity='" + sri(EVP_sha256(), "sha256", "nope") + "'></script>";
  const auto start = std::chrono::steady_clock::now();
  const web::ParsedHtml page = web::ParsedHtml::parse(html);
  const auto scripts = load_page_scripts(*net::page_loader_client(), server.url("/"), page.document());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_EQ(scripts.size(), 5u);
  const std::vector<std::string> bodies = {"a();", "b();", "c();"};
  // The index counts all script elements of the page, including the import map at 1, which is not
  // loaded. That is why b.js has 2 and five results end at index 5.
  const std::vector<std::uint32_t> indexes = {0, 2, 3, 4, 5};
  for (std::size_t i = 0; i < scripts.size(); ++i) EXPECT_EQ(scripts[i].script_index, indexes[i]);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(scripts[i].body, bodies[i]);
  EXPECT_EQ(scripts[3].body, "good('\xEF\xBF\xBD');");  // the text the page runs is decoded with replacement
  EXPECT_FALSE(scripts[3].error);
  EXPECT_EQ(scripts[4].error, "integrity hash mismatch");
  EXPECT_FALSE(scripts[4].body);
  // The second use of a cached script is checked again, over the bytes as received.
  const auto again = load_page_scripts(*net::page_loader_client(), server.url("/"), page.document());
  EXPECT_EQ(again[4].error, "integrity hash mismatch");
  EXPECT_FALSE(again[3].error);
  // A fetch time of 0 and the single request show that the second use came from the cache. The
  // wrong hash of bad.js is still caught there, so a cached script is not accepted unchecked.
  EXPECT_EQ(again[3].fetch_ms, 0u);
  EXPECT_EQ(server.count("/good.js"), 1u);
}

TEST(PageLoaderScripts, PolicyBlocksInlineScripts) {
  // The policy allows scripts from https addresses alone. The inline script has no such address,
  // and the test server speaks http, so x.js is blocked as well.
  LoopbackServer server(route_table({{"/", Reply{200, {},
      "<meta http-equiv=Content-Security-Policy content=\"default-src 'none'; script-src https:\">"
      "<script>inline()</script><script src=/x.js></script>"}}}));
  const PageLoadResult result = load_page(*net::page_loader_client(), server.url("/"));
  ASSERT_EQ(result.scripts.size(), 2u);
  EXPECT_EQ(result.scripts[0].error, "blocked by CSP script-src inline policy");
  EXPECT_FALSE(result.scripts[0].body);
  EXPECT_EQ(result.scripts[1].error, "blocked by CSP script-src for '" + server.url("/x.js") + "'");
  // The check comes before the fetch, so the blocked script is never requested. Both scripts keep
  // their places in the list, with an error where the body would be.
  EXPECT_EQ(server.count("/x.js"), 0u);
}

TEST(PageLoaderStyles, ImportsAreInlinedTenLevelsDeepWithAbsoluteUrls) {
  std::map<std::string, Reply> routes;
  routes["/css/main.css"] = Reply{200, {}, "@charset \"utf-8\";\n@import url(deep/i1.css);\n@import 'sub/pic.css' screen;\n.main{}"};
  // Each of the twelve sheets imports the next, so the chain is longer than the ten levels that
  // are followed and its end shows where the inlining stops.
  for (int i = 1; i <= 12; ++i) {
    routes["/css/deep/i" + std::to_string(i) + ".css"] =
        Reply{200, {}, "@import url(i" + std::to_string(i + 1) + ".css);\n.l" + std::to_string(i) + "{}"};
  }
  // The sheet has one address to rewrite and two to leave alone: the data URL has nothing to
  // resolve, and the one in the comment is not a rule.
  routes["/css/sub/pic.css"] = Reply{
      200, {}, "a{background:url('img/a.png')} b{background:url(data:image/png;base64,AA)} /* url(img/b.png) */"};
  // The capital in Stylesheet must not matter, while the alternate sheet is not loaded at all. The
  // inline style brings an import of its own.
  routes["/page1"] = Reply{200, {}, "<link rel=Stylesheet href=css/main.css><link rel='alternate stylesheet' href=x.css>"
                                    "<link rel=stylesheet href='file:///etc/passwd'><style>@import 'y.css';</style>"};
  routes["/page2"] = Reply{200, {}, "<link rel=stylesheet href=/css/main.css>"};
  LoopbackServer server(route_table(routes));
  const TempDir home;
  const ChildResult run = loadpage(home, {server.url("/page1"), server.url("/page2")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Both pages link the same sheet under different spellings, css/main.css and /css/main.css. They
  // resolve to one address, so the second page takes the text from the cache.
  EXPECT_EQ(server.count("/css/main.css"), 1u);
  EXPECT_NE(run.err.find("stylesheet cache hit"), std::string::npos) << run.err;
  EXPECT_EQ(server.count("/x.css"), 0u);
  EXPECT_EQ(occurrences(run.out, "sheet: "), 3u) << run.out;  // main and inline on page 1, main on page 2

  // Emptying this process's text cache makes the load below fetch and inline the sheets anew.
  clear_resource_text_cache();
  const auto sheets = load_page_stylesheets(*net::page_loader_client(), server.url("/page1"),
                                            web::ParsedHtml::parse(routes["/page1"].body).document());
  ASSERT_EQ(sheets.size(), 2u);  // the local file is never read for a page from the network
  const std::string& css = sheets[0].css;
  // The main sheet imports i1 at the first level, so i10 is the tenth and the last to be inlined.
  // i11 is left out, and the import that names it stays in the text.
  EXPECT_NE(css.find(".l10{}"), std::string::npos);
  EXPECT_EQ(css.find(".l11{}"), std::string::npos);
  // The sheet at depth 10 keeps its own rule, its URL made absolute like every url() of an imported sheet.
  EXPECT_NE(css.find("@import url(" + server.url("/css/deep/i11.css") + ");"), std::string::npos) << css;
  // The media condition of the import becomes a block around the imported rules. The picture is
  // resolved against the folder of pic.css, /css/sub/, and not against the page or the main sheet.
  EXPECT_NE(css.find("@media screen {\na{background:url('" + server.url("/css/sub/img/a.png") + "')}"),
            std::string::npos)
      << css;
  EXPECT_NE(css.find("url(data:image/png;base64,AA)"), std::string::npos);
  EXPECT_NE(css.find("/* url(img/b.png) */"), std::string::npos);
  EXPECT_EQ(sheets[1].source, "inline");
  // Imports inside a style element are not inlined: the text stays as written, with its relative
  // address.
  EXPECT_EQ(sheets[1].css, "@import 'y.css';");
}

TEST(PageLoaderFonts, FontsComeFromTheDiskCacheOnTheSecondRun) {
  const auto ttf = zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono);
  // Mono lists a missing file first and a real font second, and Bad gets an answer of 200 that is
  // no font. The two messages below keep a failed request apart from unusable content.
  LoopbackServer server(route_table({
      {"/page", Reply{200, {}, "<style>@font-face{font-family:Mono;src:url(f.woff) format('woff'),"
                               "url(f.ttf) format('truetype')}@font-face{font-family:Bad;src:url(bad.ttf)}</style>"}},
      {"/f.ttf", Reply{200, {}, std::string(ttf.begin(), ttf.end())}},
      {"/f.woff", Reply{404, {}, ""}},
      {"/bad.ttf", Reply{200, {}, "<html>not a font</html>"}},
  }));
  const TempDir home;
  const ChildResult first = loadpage(home, {"--fonts", server.url("/page")});
  EXPECT_NE(first.err.find("[web-fonts] Failed to load Mono: HTTP 404 fetching font " + server.url("/f.woff")),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("[web-fonts] Failed to load Bad: unknown font format"), std::string::npos);

  // A new home folder gives an empty cache, so the next run has to be a miss.
  const TempDir home2;
  LoopbackServer ttf_server(route_table({
      {"/page", Reply{200, {}, "<style>@font-face{font-family:Mono;src:url(f.ttf)}</style>"}},
      {"/f.ttf", Reply{200, {}, std::string(ttf.begin(), ttf.end())}},
  }));
  const ChildResult miss = loadpage(home2, {"--fonts", ttf_server.url("/page")});
  EXPECT_NE(miss.err.find("[web-fonts] cached: Mono"), std::string::npos) << miss.err;
  // This is a new process with the same home folder, so the font can come from nowhere but the
  // disk. The size in the output matches the served file, and the server saw one request for both
  // runs.
  const ChildResult hit = loadpage(home2, {"--fonts", ttf_server.url("/page")});
  EXPECT_NE(hit.err.find("[web-fonts] cache hit: Mono"), std::string::npos) << hit.err;
  EXPECT_NE(hit.out.find("font loaded: Mono weight 400 (" + std::to_string(ttf.size()) + " bytes)"), std::string::npos);
  EXPECT_EQ(ttf_server.count("/f.ttf"), 1u);
  // Nothing but the cache files is left in the private folder.
  const fs::path folder = home2.path() / ".morva" / "font-cache";
  std::size_t files = 0;
  // A leftover temporary file would show up either by its extension or in the count of one.
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().extension(), ".ttf");
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST(PageLoaderFonts, APageFromTheNetworkReadsNoLocalFont) {
  const auto ttf = zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono);
  const TempDir dir;
  // The planted file is a real, readable font. If it were opened it would load, so an empty result
  // can only come from the refusal.
  const fs::path planted = dir.write("planted.ttf", std::string(ttf.begin(), ttf.end()));
  const std::string file_url = base::Url::from_file_path(planted.string())->href();
  LoopbackServer server(route_table({
      {"/page", Reply{200, {}, "<style>@font-face{font-family:Local;src:url(" + file_url + ")}"
                               "@font-face{font-family:Asset;src:url(zuno-asset://app/f.ttf)}</style>"}},
  }));
  const PageLoadResult page = load_page(*net::page_loader_client(), server.url("/page"));
  ASSERT_EQ(page.fonts.size(), 2u);
  // The watch begins after the file was written, since writing it would count as a touch. The next
  // line makes sure that it works, because an unarmed watch would report "not touched" whatever
  // happened.
  testing::OpenWatch watch(planted);
  ASSERT_TRUE(watch.armed());
  std::vector<DroppedResource> dropped;
  ::testing::internal::CaptureStderr();
  // Loading the page merely listed the two fonts. The refusal happens here, where the page's
  // address is passed along to decide whether a local source is allowed.
  const auto fonts = load_web_font_files(page.fonts, server.url("/page"), *net::page_loader_client(), &dropped);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fonts.empty());
  EXPECT_FALSE(watch.touched()) << "the planted font was opened";
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
  const std::vector<DroppedResource> expected{
      {"font", file_url, "local font refused for a page from " + origin + ": " + file_url},
      {"font", "zuno-asset://app/f.ttf", "local font refused for a page from " + origin + ": zuno-asset://app/f.ttf"},
  };
  EXPECT_EQ(dropped, expected);
  EXPECT_NE(err.find("[web-fonts] Failed to load Local: local font refused"), std::string::npos) << err;
  // Nothing went into the font cache.
  const auto folder = font_cache_folder();
  ASSERT_TRUE(folder);
  // The cache names its files by address and extension, so both extensions are tried for both
  // addresses.
  for (const std::string& url : {file_url, std::string("zuno-asset://app/f.ttf")}) {
    for (const char* extension : {"ttf", "otf"}) EXPECT_FALSE(fs::exists(font_cache_key(*folder, url, extension)));
  }
}

TEST(PageLoaderLocal, AnAppReadsNothingOutsideItsFolder) {
  const auto ttf = zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono);
  const std::string font(ttf.begin(), ttf.end());
  const TempDir dir;
  const fs::path app = dir.mkdir("app");
  const fs::path outside_png = dir.write("x.png", "planted");
  const fs::path outside_font = dir.write("f.ttf", font);
  dir.write("app/img/in.png", "inside");
  dir.write("app/fonts/in.ttf", font);
  // The links lie inside the app's folder but lead out of it. A check of the path as written would
  // let them through, so the real target has to be checked.
  fs::create_symlink(outside_png, app / "img" / "link.png");
  fs::create_symlink(outside_font, app / "fonts" / "link.ttf");
  // One image is inside the folder, and four try to leave it: by a plain parent step, by the same
  // step percent-encoded, by an absolute file address and by a link.
  dir.write("app/index.html",
            "<link rel=stylesheet href=style.css>"
            "<img src=img/in.png><img src=../x.png><img src=%2e%2e/x.png><img src=file://" + outside_png.string() +
                "><img src=img/link.png>");
  // The sheet repeats this for fonts, with one inside, one a level up and one behind a link. Its
  // background also names the outside picture, which the watch would notice.
  dir.write("app/style.css",
            "@font-face{font-family:In;src:url(fonts/in.ttf)}@font-face{font-family:Up;src:url(../f.ttf)}"
            "@font-face{font-family:Link;src:url(fonts/link.ttf)}body{background:url(../x.png)}");
  // The watches start after the files and links are in place, so that making them is not counted.
  // They follow the outside files themselves, whichever name is used to reach them.
  testing::OpenWatch png_watch(outside_png);
  testing::OpenWatch font_watch(outside_font);
  ASSERT_TRUE(png_watch.armed() && font_watch.armed());
  const TempDir home;
  const std::string index = base::Url::from_file_path((app / "index.html").string())->href();
  // The variable tells the tool which folder the app may read. The page and its style sheet are
  // inside it, so the run succeeds in spite of the refused resources.
  const ChildResult result = loadpage(home, {"--fonts", index}, {{"MORVA_ZUNO_APP_PATH", app.string()}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("image: img/in.png -> " + (app / "img" / "in.png").string()), std::string::npos)
      << result.out;
  // All four are dropped with the same message, each named as the page wrote it. The message does
  // not tell whether a file exists outside the folder.
  for (const std::string& source :
       {std::string("../x.png"), std::string("%2e%2e/x.png"), "file://" + outside_png.string(),
        std::string("img/link.png")}) {
    EXPECT_NE(result.out.find("dropped image " + source + ": no such file inside the app's folder"), std::string::npos)
        << source << "\n" << result.out;
  }
  EXPECT_NE(result.out.find("font loaded: In weight 400"), std::string::npos) << result.out;
  EXPECT_EQ(occurrences(result.out, "font loaded:"), 1u) << result.out;
  // A refused font is named by its resolved address. The linked one below is reported under the
  // link's own path and not under that of the file it leads to.
  EXPECT_NE(result.out.find("dropped font " + base::Url::from_file_path(outside_font.string())->href() +
                            ": failed to read " + outside_font.string() + ": outside the app's folder"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("dropped font " + base::Url::from_file_path((app / "fonts/link.ttf").string())->href()),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(png_watch.touched());
  EXPECT_FALSE(font_watch.touched());
}

}  // namespace
}  // namespace morva::scene
