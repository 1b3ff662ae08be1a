// The remote package loader against a local server: the origin gate, the probe, both download roads, the cache,
// redirects checked before they are followed, and the bundle's digest.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/sha256.h"
#include "morva-base/shell_slots.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/tar_builder.h"
#include "morva-base/testing/temp_dir.h"
#include "zuno-shell/package/remote_morva/package_cache.h"
#include "zuno-shell/package/remote_morva/remote_package.h"
#include "zuno-shell/tests/package_server.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using morva::base::testing::LogCapture;
using morva::base::testing::TarBuilder;
using morva::base::testing::TempDir;
using testing::PackageServer;
using testing::ReceivedRequest;
using testing::Route;

const fs::path kPackage = fs::path(MORVA_TEST_DATA_DIR) / "package";
// The order matters: it is the order in which the manifest test expects the files to be requested.
const std::vector<std::string> kFiles = {"MORVA.MANIFEST.json", "data/config.json", "views/main.plov",
                                         "views/fr.plov"};

// Reads bytes unchanged, which the digest and the cache comparisons depend on; an unreadable file
// gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

// Reduces requests to lines such as "GET /pkg/data/config.json", so a whole exchange can be
// compared at once, order included.
std::vector<std::string> request_lines(const std::vector<ReceivedRequest>& requests) {
  std::vector<std::string> lines;
  for (const auto& r : requests) lines.push_back(r.method + " " + r.path);
  return lines;
}

// Each test gets its own home folder, and so its own cache, and its own server, whose origin is
// the only trusted one. Tests change what the server offers by setting routes again, since a later
// route for the same method and path replaces the earlier one.
class RemotePackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    morva::base::env_set("HOME", home_.path().string());
    // The server's port is known only once it runs, so the trusted origin is set here from the
    // live server.
    morva::base::env_set(kTrustedOriginsVar, server_.url(""));
  }
  // The environment belongs to the whole process; without this the origin of a stopped server
  // would stay trusted for later tests.
  void TearDown() override { morva::base::env_unset(kTrustedOriginsVar); }

  // Serves the fixture package file by file under `base` ("/pkg/"), announced with `marker`.
  void serve_package(const std::string& base, const std::string& marker) {
    // The loader learns of a package from this OPTIONS answer; the files behind it are plain GET
    // routes.
    server_.route("OPTIONS", base, Route{200, {{"X-Morva-Sha", marker}}, ""});
    for (const auto& file : kFiles) server_.route("GET", base + file, Route{200, {}, read_file(kPackage / file)});
  }

  // Takes the builder by value so that a caller can put extra entries in first, such as a link or
  // one more file; the fixture's files follow them. The result is a tar archive compressed with
  // Brotli.
  std::string bundle_of(TarBuilder tar) {
    for (const auto& file : kFiles) tar.file(file, read_file(kPackage / file));
    return morva::base::testing::brotli_compress(tar.end().bytes());
  }

  void serve_bundle(const std::string& path, const std::string& bundle, const std::string& marker,
                    const std::string& type = "application/morva") {
    // The marker's header is in lower case here and in mixed case in serve_package; HTTP header
    // names ignore case, and the loader has to as well.
    server_.route("OPTIONS", path, Route{200, {{"x-morva-sha", marker}}, ""});
    server_.route("GET", path, Route{200, {{"Content-Type", type}}, bundle});
  }

  morva::base::Result<RemotePackageOutcome> load(const std::string& url) { return load_remote_package(client_, url); }

  fs::path cache_root() const { return home_.path() / ".morva/cache/morva-packages"; }

  // Everything in the cache root: entry folders, and any staging or previous folder left behind.
  std::vector<std::string> cache_names() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, a cache root that does not exist yields an empty listing instead of an
    // exception, so tests can ask for an empty cache before anything was stored.
    for (const auto& item : fs::directory_iterator(cache_root(), ec)) names.push_back(item.path().filename());
    return names;
  }

  TempDir home_;
  PackageServer server_;
  const morva::net::HttpClient client_{remote_package_client_options()};
};

// The package is being served, so the unset variable is the one reason for the refusal. The
// refusal is no error: the caller gets NotAPackage and may treat the URL as an ordinary one.
TEST_F(RemotePackageTest, WithoutTrustedOriginsNothingIsRequested) {
  morva::base::env_unset(kTrustedOriginsVar);
  serve_package("/pkg/", "v1");
  LogCapture log("morva_scene::remote_morva");
  auto outcome = load(server_.url("/pkg/"));
  ASSERT_TRUE(outcome) << outcome.error().one_line();
  EXPECT_TRUE(std::holds_alternative<NotAPackage>(*outcome));
  const std::string text = log.text();
  EXPECT_NE(text.find("remote Morva package loading denied by temporary origin gate url=" + server_.url("/pkg/") +
                      " env=MORVA_REMOTE_PACKAGE_TRUSTED_ORIGINS"),
            std::string::npos)
      << text;
  // One newline means that exactly one line was logged for the refused load.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  // The gate has to come before the probe: even the OPTIONS request may not leave for an origin
  // that is not trusted.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(RemotePackageTest, TrustedOriginsAreHttpsOrLoopback) {
  const std::vector<std::string> origins = parse_trusted_origins(
      " https://pkg.test:443 ,,https://pkg.test/path,http://pkg.test,https://user@pkg.test,https://q.test/?a,"
      "http://127.0.0.1:8080/,http://localhost:9,https://pkg.test:8443,http://[::1]:5");
  EXPECT_EQ(origins, (std::vector<std::string>{"https://pkg.test", "http://127.0.0.1:8080", "http://localhost:9",
                                               "https://pkg.test:8443", "http://[::1]:5"}));

  serve_package("/pkg/", "v1");
  const std::string port = std::to_string(server_.port());
  // A listed origin admits only itself: another scheme, a credential or another port is refused unasked.
  for (const std::string& url : std::vector<std::string>{"https://127.0.0.1:" + port + "/pkg/", "http://user:pw@127.0.0.1:" + port + "/pkg/",
                                "http://127.0.0.1:1/pkg/", "not a url"}) {
    auto outcome = load(url);
    ASSERT_TRUE(outcome) << url;
    EXPECT_TRUE(std::holds_alternative<NotAPackage>(*outcome)) << url;
  }
  // Checked after all four URLs: not one of them led to a request.
  EXPECT_TRUE(server_.requests().empty());
}

// A URL counts as a package only if the probe succeeds and carries a marker that is not blank. The
// four routes each miss this in one way: no marker, a failing status, a marker of spaces, and a
// redirect.
TEST_F(RemotePackageTest, ProbeDecidesWhetherTheUrlIsAPackage) {
  server_.route("OPTIONS", "/plain", Route{200, {}, ""});
  server_.route("OPTIONS", "/fail", Route{500, {{"x-morva-sha", "v1"}}, ""});
  server_.route("OPTIONS", "/blank", Route{200, {{"x-morva-sha", "  "}}, ""});
  server_.route("OPTIONS", "/moved", Route{302, {{"Location", "/pkg/"}, {"x-morva-sha", "v1"}}, ""});
  for (const std::string path : {"/plain", "/fail", "/blank", "/moved"}) {
    auto outcome = load(server_.url(path));
    ASSERT_TRUE(outcome) << path << ": " << outcome.error().one_line();
    EXPECT_TRUE(std::holds_alternative<NotAPackage>(*outcome)) << path;
  }
  // "OPTIONS /pkg/" is absent from the list, so the probe did not follow the redirect of "/moved".
  // No GET follows a failed probe either.
  EXPECT_EQ(request_lines(server_.requests()),
            (std::vector<std::string>{"OPTIONS /plain", "OPTIONS /fail", "OPTIONS /blank", "OPTIONS /moved"}));
  EXPECT_EQ(server_.requests()[0].accept, "application/morva+json");

  // An unreachable server: a warning, and not a package.
  morva::base::env_set(kTrustedOriginsVar, "http://127.0.0.1:1");
  LogCapture log("morva_scene::remote_morva");
  // The trusted origin was changed to this address just before; otherwise the gate would refuse
  // the URL and the connection would not be tried.
  auto outcome = load("http://127.0.0.1:1/pkg/");
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(std::holds_alternative<NotAPackage>(*outcome));
  EXPECT_NE(log.text().find("OPTIONS probe failed; treating URL as non-Morva"), std::string::npos) << log.text();
}

// Loads the same URL three times: from the network, from the cache, and from the network again
// after the cached copy was altered. The list of requests after each load shows which road was
// taken.
TEST_F(RemotePackageTest, ManifestRoadCachesThePackageAndChecksItBeforeReuse) {
  serve_package("/pkg/", " v1 ");
  const std::string url = server_.url("/pkg/");
  {
    LogCapture log("morva_scene::remote_morva");
    auto outcome = load(url);
    ASSERT_TRUE(outcome) << outcome.error().one_line();
    ASSERT_TRUE(std::holds_alternative<morva::ir::IrPackage>(*outcome));
    const auto& package = std::get<morva::ir::IrPackage>(*outcome);
    // The entry's folder is named after the SHA-256 of the URL, not of the marker, so a new
    // version of a package takes the place of the old one.
    const fs::path entry = cache_root() / morva::base::sha256_hex(url);
    EXPECT_EQ(package.root, entry);
    // Loading also sets the process-wide package root, so code that asks for it sees the cached
    // folder and not the server's URL.
    EXPECT_EQ(morva::base::current_package_root(), entry);
    EXPECT_NE(log.text().find("Downloaded and cached remote Morva package url=" + url), std::string::npos);
    auto meta = read_cache_meta(read_file(entry / "meta.json"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->version_marker, "v1");  // trimmed
    EXPECT_EQ(meta->url, url);
    // The entry is the only name in the cache root, so no staging folder outlives a successful
    // download.
    EXPECT_EQ(cache_names(), std::vector<std::string>{entry.filename()});
  }
  EXPECT_EQ(request_lines(server_.requests()),
            (std::vector<std::string>{"OPTIONS /pkg/", "GET /pkg/MORVA.MANIFEST.json", "GET /pkg/data/config.json",
                                      "GET /pkg/views/main.plov", "GET /pkg/views/fr.plov"}));
  EXPECT_EQ(server_.requests()[1].accept, "application/morva+json");

  // Forgets the first load, so that the next list holds only what the second one asked for.
  server_.clear_requests();
  {
    LogCapture log("morva_scene::remote_morva");
    auto again = load(url);
    ASSERT_TRUE(again && std::holds_alternative<morva::ir::IrPackage>(*again));
    EXPECT_NE(log.text().find("Loaded remote Morva package from cache url=" + url), std::string::npos) << log.text();
    // The cache saves the downloads but not the probe: the marker has to be asked for each time to
    // know whether the entry is still current.
    EXPECT_EQ(request_lines(server_.requests()), std::vector<std::string>{"OPTIONS /pkg/"});
  }

  // One edited byte in the cache: the entry is passed over and the package downloaded again.
  const fs::path entry = cache_root() / morva::base::sha256_hex(url);
  // The temporary stream closes at the end of this statement, so the extra space is on disk before
  // the next load reads the file.
  std::ofstream(entry / "views/main.plov", std::ios::app) << " ";
  server_.clear_requests();
  {
    // The mismatch is logged under the cache's own target, not the one captured above.
    LogCapture cache_log("morva_scene::remote_morva::package_cache");
    auto third = load(url);
    ASSERT_TRUE(third && std::holds_alternative<morva::ir::IrPackage>(*third));
    EXPECT_NE(cache_log.text().find("cached Morva package digest mismatch"), std::string::npos) << cache_log.text();
  }
  // Five requests are one probe and the four files, a full download; the marker is still "v1", so
  // only the digest can have ruled out the entry.
  EXPECT_EQ(server_.requests().size(), 5u);
  // The altered file was replaced by the served bytes.
  EXPECT_EQ(read_file(entry / "views/main.plov"), read_file(kPackage / "views/main.plov"));
  EXPECT_EQ(cache_names(), std::vector<std::string>{entry.filename()});
}

// The first target is another origin, the second the same origin outside "/pkg/". For both it is
// not enough that the load fails: the target must not be contacted at all, which the request logs
// of the two servers show.
TEST_F(RemotePackageTest, RedirectsAreCheckedBeforeTheyAreFollowed) {
  // A second server has another port and therefore another origin, although the host is the same.
  PackageServer other;
  // "*" answers every method, so a followed redirect would succeed here and show up in the log.
  other.route("*", "/pkg/views/main.plov", Route{200, {}, read_file(kPackage / "views/main.plov")});
  const std::string url = server_.url("/pkg/");
  struct Case {
    std::string location;
    std::string message;
  };
  const std::vector<Case> cases = {
      {other.url("/pkg/views/main.plov"), "remote Morva package response changed origin"},
      {server_.url("/elsewhere/views/main.plov"), "remote Morva package response escaped its package path"},
  };
  for (const auto& c : cases) {
    serve_package("/pkg/", "v1");
    // Set after serve_package, which has just put the ordinary route for this file back.
    server_.route("GET", "/pkg/views/main.plov", Route{302, {{"Location", c.location}}, ""});
    server_.clear_requests();
    auto outcome = load(url);
    ASSERT_FALSE(outcome) << c.message;
    EXPECT_EQ(outcome.error().message(), c.message);
    EXPECT_TRUE(other.requests().empty());
    // The redirect stays on this server, so a request that followed it would appear in this log.
    for (const auto& request : server_.requests()) EXPECT_NE(request.path, "/elsewhere/views/main.plov");
    EXPECT_TRUE(cache_names().empty()) << "no staging folder is left behind";
  }

  // A redirect that stays within the package is followed.
  serve_package("/pkg/", "v1");
  server_.route("GET", "/pkg/views/main.plov", Route{307, {{"Location", "/pkg/views/moved.plov"}}, ""});
  server_.route("GET", "/pkg/views/moved.plov", Route{200, {}, read_file(kPackage / "views/main.plov")});
  // The failed loads stored nothing, so this one downloads every file and really meets the
  // redirect.
  auto followed = load(url);
  ASSERT_TRUE(followed) << followed.error().one_line();
  EXPECT_TRUE(std::holds_alternative<morva::ir::IrPackage>(*followed));
}

// A failed update must not cost the user the version that worked. The first load stores an entry
// under "v1"; each case then announces "v2" with a manifest that cannot be used.
TEST_F(RemotePackageTest, ManifestRoadFailuresKeepThePreviousEntry) {
  serve_package("/pkg/", "v1");
  const std::string url = server_.url("/pkg/");
  ASSERT_TRUE(load(url));
  const fs::path entry = cache_root() / morva::base::sha256_hex(url);
  // Kept as the raw text, so any rewrite of the entry's metadata would be noticed.
  const std::string meta = read_file(entry / "meta.json");

  struct Case {
    Route manifest;
    std::string chain;
  };
  // The first body is 1,048,577 bytes, one more than the limit of 1,048,576, so it fails on size
  // before its content matters. The others are an HTTP error and a body that is no JSON.
  const std::vector<Case> cases = {
      {Route{200, {}, std::string(1'048'577, ' ')}, "Morva manifest body exceeds the 1048576-byte limit"},
      {Route{404, {}, ""}, "HTTP error fetching Morva manifest from " + server_.url("/pkg/MORVA.MANIFEST.json")},
      {Route{200, {}, "{not json"}, "failed to parse Morva manifest JSON"},
  };
  for (const auto& c : cases) {
    // A new marker: the cached entry is not current, so the loader downloads.
    serve_package("/pkg/", "v2");
    server_.route("GET", "/pkg/MORVA.MANIFEST.json", c.manifest);
    auto outcome = load(url);
    ASSERT_FALSE(outcome) << c.chain;
    // Compares only the start, since one_line() may go on with the underlying cause.
    EXPECT_TRUE(outcome.error().one_line().starts_with(c.chain)) << outcome.error().one_line();
    EXPECT_EQ(read_file(entry / "meta.json"), meta);
    EXPECT_EQ(cache_names(), std::vector<std::string>{entry.filename()});
  }
}

// Takes one bundle URL through four answers: a bundle that matches its digest, one that does not,
// one with an opaque marker, and a response of another content type.
TEST_F(RemotePackageTest, BundleRoadUnpacksVerifiesAndReplaces) {
  const std::string bundle = bundle_of(TarBuilder());
  // The digest is taken over the compressed bytes, as they are sent, not over the unpacked files.
  const std::string digest = morva::base::sha256_hex(bundle);
  serve_bundle("/apps/demo", bundle, digest);
  const std::string url = server_.url("/apps/demo");
  auto outcome = load(url);
  ASSERT_TRUE(outcome) << outcome.error().one_line();
  ASSERT_TRUE(std::holds_alternative<morva::ir::IrPackage>(*outcome));
  // A bundle needs one probe and one GET, where the manifest road fetches each file by itself.
  EXPECT_EQ(request_lines(server_.requests()), (std::vector<std::string>{"OPTIONS /apps/demo", "GET /apps/demo"}));
  EXPECT_EQ(server_.requests()[1].accept, "application/morva");

  // Announced under one digest, served with other bytes: refused, the entry stays.
  const fs::path entry = cache_root() / morva::base::sha256_hex(url);
  const std::string meta = read_file(entry / "meta.json");
  const std::string other = bundle_of(TarBuilder().file("extra.txt", "x"));
  serve_bundle("/apps/demo", other, digest);
  // The marker equals the one the entry was stored with, yet the expected error can only come from
  // newly fetched bytes, so here an unchanged marker does not lead to a silent reuse of the entry.
  auto mismatch = load(url);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message(), "remote Morva bundle does not match its x-morva-sha marker");
  EXPECT_EQ(read_file(entry / "meta.json"), meta);

  // An opaque marker is only a version: the new bundle replaces the entry.
  serve_bundle("/apps/demo", other, "release-2");
  auto replaced = load(url);
  ASSERT_TRUE(replaced) << replaced.error().one_line();
  // Only the second bundle has this file, so its presence shows that the new content was unpacked.
  EXPECT_TRUE(fs::exists(entry / "extra.txt"));
  EXPECT_EQ(cache_names(), std::vector<std::string>{entry.filename()});

  // Served as something else: an ordinary page.
  serve_bundle("/apps/demo", other, "release-3", "text/plain");
  // The marker is present and new, but the GET's content type has the last word: the outcome is
  // NotAPackage, not an error.
  auto plain = load(url);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(std::holds_alternative<NotAPackage>(*plain));
}

TEST_F(RemotePackageTest, BundleWithALinkFailsAndLeavesNoStagingFolder) {
  // '2' is the tar type of a symbolic link; its character code is the 0x32 in the message. The
  // link comes first in the archive, ahead of the fixture's files.
  const std::string bundle = bundle_of(TarBuilder().entry("views/link", '2'));
  serve_bundle("/apps/linked/initial_ir", bundle, "v1");
  auto outcome = load(server_.url("/apps/linked/initial_ir"));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "remote Morva archive contains unsupported entry type 0x32");
  // The refusal comes while the archive is being unpacked, so whatever was staged by then has to
  // be removed again.
  EXPECT_TRUE(cache_names().empty());
}

// Empty segments are ignored, so "/apps//demo" and "/apps/demo/" equal "/apps/demo". After the
// name only "initial_ir" may follow: "/apps/demo/view" has another last part, and
// "/apps/a/b/initial_ir" has two names.
TEST(RemotePackageRoadTest, BundlePathsAreOneAppName) {
  for (const std::string path : {"/apps/demo", "/apps/demo/", "/apps//demo", "/apps/demo/initial_ir"}) {
    EXPECT_TRUE(is_bundle_path(path)) << path;
  }
  for (const std::string path : {"/apps/demo/view", "/apps/", "/apps", "/pkg/demo", "/apps/a/b/initial_ir"}) {
    EXPECT_FALSE(is_bundle_path(path)) << path;
  }
}

}  // namespace
}  // namespace zuno::shell
