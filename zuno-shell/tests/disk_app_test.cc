// Discovery of a built app folder: app root and index page, local asset references, identity.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "morva-base/text.h"
#include "morva-scene/loader/app_assets.h"
#include "zuno-shell/package/disk_app.h"
#include "zuno-shell/tests/test_support.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_app;

// Turns either outcome of a discovery into one string, so a table of expected errors can be
// compared with a single EXPECT_EQ. An unexpected success gives "(discovered)", which then shows
// up as a plain mismatch, and error() is not asked of a launch that holds a value.
std::string discovery_failure(const fs::path& path) {
  auto launch = discover_disk_app(path);
  if (launch) return "(discovered)";
  return launch.error().render();
}

// Pins two texts for an error value. message() is the sentence that appears in rendered output,
// while debug_form() writes the variant's name and its fields with quoted strings. The values are
// built by hand, so no file named here has to exist.
TEST(DiskAppErrorTest, MessagesAndDebugForms) {
  using E = DiskAppError;
  struct Case {
    DiskAppError error;
    std::string message;
    std::string debug;
  };
  // The MissingLocalAsset row keeps the reference as the page wrote it, with its leading space and
  // query: " app.js?v=1" stays whole in both texts, while the resolved path beside it is the bare
  // /app/app.js.
  const Case cases[] = {
      {E::ReadInput{"/a/b", "Permission denied"}, "failed to read /a/b: Permission denied",
       R"(ReadInput { path: "/a/b", source: "Permission denied" })"},
      {E::MissingIndexHtml{"/app", "/app/index.html"}, "missing index.html for app root /app at /app/index.html",
       R"(MissingIndexHtml { app_root: "/app", index_html: "/app/index.html" })"},
      {E::InputFileMustBeIndexHtml{"/app/Index.html"}, "direct ZUNO app file must be index.html: /app/Index.html",
       R"(InputFileMustBeIndexHtml { path: "/app/Index.html" })"},
      {E::IndexHasNoParent{"index.html"}, "index.html has no parent directory: index.html",
       R"(IndexHasNoParent { path: "index.html" })"},
      {E::UnsupportedInputKind{"/dev/null"}, "unsupported ZUNO app input kind: /dev/null",
       R"(UnsupportedInputKind { path: "/dev/null" })"},
      {E::MissingLocalAsset{" app.js?v=1", "/app/app.js"}, "missing local asset ' app.js?v=1' resolved to /app/app.js",
       R"(MissingLocalAsset { reference: " app.js?v=1", resolved_path: "/app/app.js" })"},
      {E::AssetEscapesAppRoot{"../x.css", "/x.css", "/app"}, "local asset '../x.css' resolves outside app root /app: /x.css",
       R"(AssetEscapesAppRoot { reference: "../x.css", resolved_path: "/x.css", app_root: "/app" })"},
      {E::InvalidLaunchUrl{"/app/index.html"}, "failed to create file URL for index.html at /app/index.html",
       R"(InvalidLaunchUrl { index_html: "/app/index.html" })"},
      {E::IndexEscapesAppRoot{"/app/index.html", "/etc/passwd", "/app"},
       "index.html at /app/index.html leads to /etc/passwd, outside the app folder /app: the entry page must be a "
       "file inside the app folder",
       R"(IndexEscapesAppRoot { index_html: "/app/index.html", resolved_path: "/etc/passwd", app_root: "/app" })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug_form(), c.debug);
  }
}

TEST(DiskAppTest, InputKindsAndIndexPage) {
  TempDir dir;
  const fs::path empty = dir.mkdir("empty");
  // The name differs from index.html in case alone. A file given directly must match exactly, so
  // this one is refused by name before its content matters.
  const fs::path other = dir.write("app/Index.html", "<p>");
  // A named pipe exists but is neither a folder nor a regular file, which makes it the sample for
  // the unsupported kind. Nothing ever writes to it, so a discovery that opened it for a blocking
  // read would hang the test instead of failing it.
  const fs::path fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The byte E9 is followed by "<", which cannot continue a UTF-8 sequence, so the page is not
  // valid UTF-8. The name and place of the file are fine, and the failure comes from reading its
  // text. The C++ escape also ends at "<" because that is no hex digit; a letter from a to f there
  // would be taken into it.
  const fs::path latin1 = dir.write("latin/index.html", "<p>caf\xe9</p>");
  const fs::path missing = dir.path() / "missing";
  const std::string wrap = "failed to discover ZUNO disk app from ";

  // The expected strings hold the whole rendered error: the outer line names the path as it was
  // given, and the part after "Caused by:" names the specific fault. For the empty folder the two
  // paths differ, since the cause also names the index.html that was looked for.
  const std::pair<fs::path, std::string> cases[] = {
      {missing, wrap + missing.string() + "\n\nCaused by:\n    failed to read " + missing.string() +
                    ": No such file or directory"},
      {empty, wrap + empty.string() + "\n\nCaused by:\n    missing index.html for app root " + empty.string() + " at " +
                  (empty / "index.html").string()},
      {other, wrap + other.string() + "\n\nCaused by:\n    direct ZUNO app file must be index.html: " + other.string()},
      {fifo, wrap + fifo.string() + "\n\nCaused by:\n    unsupported ZUNO app input kind: " + fifo.string()},
      {latin1, wrap + latin1.string() + "\n\nCaused by:\n    failed to read " + latin1.string() +
                   ": stream did not contain valid UTF-8"},
  };
  for (const auto& [path, rendered] : cases) EXPECT_EQ(discovery_failure(path), rendered);
}

TEST(DiskAppTest, FolderAndDirectIndexGiveTheSameLaunch) {
  TempDir dir;
  const fs::path root = write_app(dir, "site", R"(<script src="app.js"></script><link rel="stylesheet" href="a.css">)");
  // Both files named by the page have to exist, even if empty, because discovery fails on a
  // missing local asset. Their content plays no part here.
  dir.write("site/app.js", "");
  dir.write("site/a.css", "");
  fs::create_directory_symlink(root, dir.path() / "link");

  // Four spellings of one app: the folder, its index page, and both again through the directory
  // link. The results are compared with the real folder in every round, so a launch that kept the
  // "link" spelling in its root, index path or URL would fail.
  for (const fs::path& input : {root, root / "index.html", dir.path() / "link", dir.path() / "link" / "index.html"}) {
    auto launch = discover_disk_app(input);
    ASSERT_TRUE(launch.has_value()) << launch.error().render();
    EXPECT_EQ(launch->app_root, root) << input;
    EXPECT_EQ(launch->index_path, root / "index.html") << input;
    EXPECT_EQ(launch->launch_url, "file://" + (root / "index.html").string());
    EXPECT_EQ(launch->universal_name, "test-app");
    EXPECT_EQ(launch->native_url_scheme, "dev.example.test");
    EXPECT_EQ(launch->product_name, "Test App");
    EXPECT_EQ(launch->script_count, 1u);
    EXPECT_EQ(launch->stylesheet_count, 1u);
  }
  // The app's files are registered under its parent folder.
  auto registry = morva::scene::app_asset_registry();
  // The registry is read after the loop, whose last input went through "link". The prefix must
  // still be "site", so the registration follows the resolved root and not the path given. File
  // root and prefix together lead back to the app folder.
  EXPECT_EQ(registry->file_root, dir.path());
  EXPECT_EQ(registry->reader->prefix, "site");
}

TEST(DiskAppTest, AnIndexPageLinkedOutOfTheAppIsRefused) {
  TempDir dir;
  const fs::path root = write_app(dir, "app");
  const fs::path secret = dir.write("secret.txt", "not the app's");
  // The page made by write_app has to go first, as create_symlink throws when something already
  // has that name.
  fs::remove(root / "index.html");
  fs::create_symlink(secret, root / "index.html");
  // With the direct input, the app folder is still the one that holds the link. Taking the folder
  // of the link's target instead would make secret.txt look like a file inside its own app, and
  // the refusal would never happen.
  for (const fs::path& input : {root, root / "index.html"}) {
    EXPECT_EQ(discovery_failure(input), "failed to discover ZUNO disk app from " + input.string() +
                                            "\n\nCaused by:\n    index.html at " + (root / "index.html").string() +
                                            " leads to " + secret.string() + ", outside the app folder " +
                                            root.string() + ": the entry page must be a file inside the app folder");
  }
  // A link that stays inside the app is the app's own page.
  const fs::path page = dir.write("app/pages/home.html", "<p>home</p>");
  // The link now leads to app/pages/home.html. The launch succeeds although the target is not
  // called index.html, so the name rule applies to the path of the entry and not to what it points
  // at. index_path also stays the link's own path, and app_root does not move to "pages".
  fs::remove(root / "index.html");
  fs::create_symlink(page, root / "index.html");
  for (const fs::path& input : {root, root / "index.html"}) {
    auto launch = discover_disk_app(input);
    ASSERT_TRUE(launch) << launch.error().render();
    EXPECT_EQ(launch->app_root, root);
    EXPECT_EQ(launch->index_path, root / "index.html");
  }
}

TEST(DiskAppTest, LocalReferencesMustExistInsideTheAppRoot) {
  TempDir dir;
  dir.write("outside.css", "");
  dir.write("site/local.js", "");
  // The rows with an empty cause expect a complete launch, which also needs a valid name and
  // scheme. Without this manifest they would fail on identity, whatever their references do.
  dir.write("site/zuno.config.json", R"({"appUniversalName":"refs","nativeUrlScheme":"dev.x.refs"})");
  const fs::path site = dir.path() / "site";
  const std::string wrap = "failed to discover ZUNO disk app from " + site.string() + "\n\nCaused by:\n    ";
  struct Case {
    std::string head;
    std::string cause;  // empty: discovery succeeds
  };
  // The first two rows differ in whether the target exists. ../outside.css is there, so it
  // resolves to a path above the root and is reported as escaping. ../nowhere.css cannot be
  // resolved, so it is reported as missing, with the joined path still holding its "..".
  const Case cases[] = {
      {R"(<link rel="stylesheet" href="../outside.css">)",
       "local asset '../outside.css' resolves outside app root " + site.string() + ": " +
           (dir.path() / "outside.css").string()},
      {R"(<link rel="stylesheet" href="../nowhere.css">)",
       "missing local asset '../nowhere.css' resolved to " + (site / "../nowhere.css").string()},
      {R"(<script src="missing.js"></script>)",
       "missing local asset 'missing.js' resolved to " + (site / "missing.js").string()},
      // Scripts are checked before style sheets, whatever their order in the page.
      {R"(<link rel="stylesheet" href="gone.css"><script src="gone.js"></script>)",
       "missing local asset 'gone.js' resolved to " + (site / "gone.js").string()},
      // A query and a fragment are not part of the file.
      {R"(<script src=" local.js?v=3#top "></script><script src="/local.js#x"></script>)", ""},
      // Remote, data, fragment and other scheme references are not checked.
      {R"(<script src="HTTPS://cdn.example/x.js"></script><script src="//cdn.example/y.js"></script>)"
       R"(<script src="data:text/javascript,1"></script><script src="#frag"></script>)"
       R"(<script src="blob:x://y"></script><script src=""></script><link rel="stylesheet" href="http://h/x.css">)",
       ""},
      // Only script[src] and link[rel~=stylesheet][href] are references; a template's contents are not part of
      // the page.
      {R"(<link rel="icon" href="missing.ico"><script>var a;</script><link rel="stylesheet">)"
       R"(<link rel="stylesheets" href="missing.css"><template><script src="inert.js"></script></template>)",
       ""},
      // rel is a list of words, matched without regard to case.
      {R"(<link rel="Alternate  StyleSheet" href="alt.css">)",
       "missing local asset 'alt.css' resolved to " + (site / "alt.css").string()},
  };
  for (const auto& c : cases) {
    // Each round overwrites the same index page and leaves the other files alone, so the head
    // markup is the one thing that changes between cases.
    dir.write("site/index.html", "<!doctype html><head>" + c.head + "</head><body>");
    auto launch = discover_disk_app(site);
    if (c.cause.empty()) {
      EXPECT_TRUE(launch.has_value()) << c.head << "\n" << (launch ? "" : launch.error().render());
      continue;
    }
    // ASSERT rather than EXPECT, so that the test ends here on an unexpected success and the next
    // line does not ask a launch with a value for its error.
    ASSERT_FALSE(launch.has_value()) << c.head;
    EXPECT_EQ(launch.error().render(), wrap + c.cause) << c.head;
  }
}

TEST(DiskAppTest, CountsOnlyTheLocalReferences) {
  TempDir dir;
  // Three scripts and one style sheet are named, and the expected script count is 2. The https one
  // is left out, while a.js and /a.js?v=2 count separately although both lead to the same file:
  // references are counted, not distinct files.
  const fs::path root = write_app(dir, "app",
                                  R"(<script src="a.js"></script><script src="https://h/b.js"></script>)"
                                  R"(<script src="/a.js?v=2"></script><link rel="stylesheet" href="s.css">)");
  dir.write("app/a.js", "");
  dir.write("app/s.css", "");
  auto launch = discover_disk_app(root);
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  EXPECT_EQ(launch->script_count, 2u);
  EXPECT_EQ(launch->stylesheet_count, 1u);
}

TEST(DiskAppTest, ResolvesAgainstThePageFolderOrTheAppRoot) {
  TempDir dir;
  const fs::path root = dir.mkdir("site");
  // The page sits one folder below the root, so the two possible starting points differ and a
  // mix-up between them shows. With the page directly in the root, near.js and /near.js would name
  // the same file.
  const fs::path index = dir.write("site/pages/index.html", "");
  dir.write("site/root.js", "");
  dir.write("site/pages/near.js", "");
  dir.write("secret.css", "");
  fs::create_symlink(dir.path() / "secret.css", root / "pages" / "linked.css");

  // "/" starts from the app root, not from the page's folder.
  auto rooted = resolve_local_asset(root, index, "/root.js", LocalAssetKind::Script);
  ASSERT_TRUE(rooted.has_value()) << rooted.error().message();
  EXPECT_EQ(rooted->path, root / "root.js");
  EXPECT_EQ(rooted->kind, LocalAssetKind::Script);
  // The query and fragment are cut off to find the file, but the result keeps the reference
  // exactly as written.
  auto near = resolve_local_asset(root, index, "near.js?x#y", LocalAssetKind::Script);
  ASSERT_TRUE(near.has_value()) << near.error().message();
  EXPECT_EQ(near->path, root / "pages" / "near.js");
  EXPECT_EQ(near->reference, "near.js?x#y");
  auto misplaced = resolve_local_asset(root, index, "/near.js", LocalAssetKind::Script);
  ASSERT_FALSE(misplaced.has_value());
  EXPECT_EQ(misplaced.error().message(), "missing local asset '/near.js' resolved to " + (root / "near.js").string());

  // A link inside the app that points outside it is outside it.
  auto linked = resolve_local_asset(root, index, "linked.css", LocalAssetKind::Stylesheet);
  ASSERT_FALSE(linked.has_value());
  // resolved_path must be the link's target, secret.css in the temporary folder. Checking the
  // joined path site/pages/linked.css alone would find it inside the root and let it through.
  EXPECT_EQ(linked.error().debug_form(),
            "AssetEscapesAppRoot { reference: \"linked.css\", resolved_path: \"" + (dir.path() / "secret.css").string() +
                "\", app_root: \"" + root.string() + "\" }");
  // A folder is not a file.
  dir.mkdir("site/pages/folder.css");
  // The path exists and lies inside the root, so existence alone must not be enough for an asset.
  // Which error is returned is left open.
  EXPECT_FALSE(resolve_local_asset(root, index, "folder.css", LocalAssetKind::Stylesheet).has_value());
}

TEST(DiskAppTest, ClassifiesReferences) {
  const std::pair<const char*, bool> cases[] = {
      {"app.js", true},         {"./a/b.css", true},        {"/abs.js", true},       {"  spaced.js ", true},
      {"../up.css", true},      {"", false},                {"   ", false},          {"#x", false},
      {"//cdn/x.js", false},    {"http://h/x", false},      {"HTTPS://h/x", false},  {"Data:text/css,a", false},
      {"javascript:void 0", false}, {"mailto:a@b", false},  {"tel:1", false},        {"zuno-asset://x", false},
      {"a/b?u=x://y", false},   {"blob:abc", true},
  };
  for (const auto& [reference, local] : cases) EXPECT_EQ(is_local_asset_reference(reference), local) << reference;
}

TEST(DiskAppTest, IdentityComesFromTheManifestCandidatesInOrder) {
  TempDir dir;
  // Beside the app folder: the placeholder product name and a universal name; in the app: invalid JSON;
  // in a parent folder: the real product name and the scheme.
  dir.write("project/dist/index.html", "<p>");
  dir.write("project/zuno-package.json", R"({"productName":"zuno-app","appUniversalName":"notes"})");
  dir.write("project/dist/zuno-package.json", "{not json");
  dir.write("project/dist/zuno.config.json", R"({"productName":5,"name":"Shadowed","native_url_scheme":"dev.x.n"})");
  dir.write("project/zuno.config.json", R"({"name":"Notes","nativeUrlScheme":"dev.x.other"})");
  // Each value is settled separately. The name "notes" comes from project/zuno-package.json. The
  // scheme dev.x.n comes from the config in dist, ahead of dev.x.other in the parent. For the
  // product name, the placeholder "zuno-app" is passed over, and the numeric productName in dist
  // keeps "Shadowed" beside it from being used, which leaves "Notes". The broken JSON in dist does
  // no harm because every key was found elsewhere.
  auto launch = discover_disk_app(dir.path() / "project" / "dist");
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  EXPECT_EQ(launch->universal_name, "notes");
  EXPECT_EQ(launch->native_url_scheme, "dev.x.n");
  EXPECT_EQ(launch->product_name, "Notes");

  // Four folders at most are searched for zuno.config.json.
  dir.write("deep/zuno.config.json", R"({"appUniversalName":"deep","nativeUrlScheme":"dev.x.deep"})");
  // Counting from the app folder, the search covers app, c, b and a. The manifest in deep would be
  // the fifth folder, so this launch has no identity. The later copy in deep/a/b is in the third
  // folder and is found.
  dir.write("deep/a/b/c/app/index.html", "<p>");
  auto too_deep = discover_disk_app(dir.path() / "deep/a/b/c/app");
  ASSERT_FALSE(too_deep.has_value());
  dir.write("deep/a/b/zuno.config.json", R"({"appUniversalName":"deep","nativeUrlScheme":"dev.x.deep"})");
  EXPECT_TRUE(discover_disk_app(dir.path() / "deep/a/b/c/app").has_value());
}

TEST(DiskAppTest, IdentityFailures) {
  TempDir dir;
  const std::string example = R"({ "appUniversalName": "qvb", "nativeUrlScheme": "com.vantrel.qvb" })";
  struct Case {
    std::string manifest;
    std::string message;
  };
  const fs::path root = dir.path() / "app";
  // The rows go through the checks in turn: name absent, name malformed, scheme absent, scheme
  // malformed. A scheme of one blank counts as absent, not as malformed. The last two rows also
  // use other accepted spellings of the keys, universalName, app_universal_name and
  // native_url_scheme, and get past the name check with them.
  const Case cases[] = {
      {R"({"nativeUrlScheme":"dev.x.a"})",
       "ZUNO app-shell launch requires appUniversalName. Add it to zuno.config.json next to your app project, for "
       "example: " + example + ". App root: " + root.string()},
      {R"({"appUniversalName":"Bad\"Name","nativeUrlScheme":"dev.x.a"})",
       "ZUNO appUniversalName must be lowercase letters, numbers, or hyphens and start with a letter or number; got "
       "\"Bad\\\"Name\" for " + root.string()},
      {R"({"universalName":"ok","native_url_scheme":" "})",
       "ZUNO app-shell launch requires nativeUrlScheme for native OAuth callbacks. Add a reverse-DNS scheme to "
       "zuno.config.json, for example: " + example + ". App root: " + root.string()},
      {R"({"app_universal_name":"ok","nativeUrlScheme":"nodots"})",
       "ZUNO nativeUrlScheme must be a reverse-DNS private-use URL scheme such as com.vantrel.qvb; got \"nodots\" for " +
           root.string()},
  };
  dir.write("app/index.html", "<p>");
  for (const auto& c : cases) {
    dir.write("app/zuno-package.json", c.manifest);
    auto launch = discover_disk_app(root);
    ASSERT_FALSE(launch.has_value()) << c.manifest;
    // Identity errors are rendered as one bare sentence, without the "failed to discover" line and
    // the "Caused by:" part that file and asset errors carry.
    EXPECT_EQ(launch.error().render(), c.message);
  }
}

// A key that went missing because its manifest did not parse, or gave it another type, is reported as that fault.
TEST(DiskAppTest, AManifestThatDoesNotReadIsReportedForTheKeyItLeftMissing) {
  TempDir dir;
  const fs::path config = dir.path() / "app" / "zuno.config.json";
  struct Case {
    std::string manifest;
    std::string message;
  };
  const Case cases[] = {
      {"{\n  \"appUniversalName\": \"a\",\n  \"nativeUrlScheme\": ,\n}",
       "zuno.config.json is not valid JSON at line 3 column 22: " + config.string()},
      {"{\"appUniversalName\": \"a\", \"nativeUrlScheme\": \"dev.x.a\"", 
       "zuno.config.json is not valid JSON at line 1 column 55: " + config.string()},
      {R"({"appUniversalName": 7, "nativeUrlScheme": "dev.x.a"})",
       "appUniversalName must be a string in " + config.string()},
      {R"({"appUniversalName": "a", "native_url_scheme": ["dev.x.a"]})",
       "native_url_scheme must be a string in " + config.string()},
      {R"(["appUniversalName"])", "zuno.config.json must hold a JSON object: " + config.string()},
  };
  dir.write("app/index.html", "<p>");
  for (const auto& c : cases) {
    // The same file is replaced in each round, so no key from an earlier case can fill in for one
    // that is missing now.
    dir.write("app/zuno.config.json", c.manifest);
    auto launch = discover_disk_app(dir.path() / "app");
    ASSERT_FALSE(launch.has_value()) << c.manifest;
    EXPECT_EQ(launch.error().render(), c.message);
  }
}

}  // namespace
}  // namespace zuno::shell

namespace zuno::shell {
namespace {

// Runs the real asset folder from the source tree through the same discovery as any other app, so
// a missing asset or a bad identity in the default app fails here and not at a user's first start.
TEST(DefaultAppTest, TheAppShippedWithTheShellIsAValidBuiltApp) {
  const fs::path assets = fs::path(MORVA_SOURCE_DIR) / "zuno-shell" / "assets";
  auto launch = discover_disk_app(assets);
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  EXPECT_EQ(launch->product_name, "Zuno");
  EXPECT_EQ(launch->stylesheet_count, 1u);
}

// Resolution falls back to the default app beside the executable (CliTest checks that it looks there); the build
// keeps that copy the same as the sources.
TEST(DefaultAppTest, TheBuildCopiesTheDefaultAppBesideTheExecutable) {
  const fs::path assets = fs::path(MORVA_SOURCE_DIR) / "zuno-shell" / "assets";
  const fs::path beside = fs::path(ZUNO_SHELL_EXE).parent_path() / ZUNO_SHELL_DEFAULT_APP_DIR;
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(assets)) {
    // Folders are skipped because they have no bytes to compare. Their structure is still checked,
    // as the relative path below keeps the subfolders.
    if (!entry.is_regular_file()) continue;
    ++files;
    const fs::path copy = beside / fs::relative(entry.path(), assets);
    // A copy that cannot be read becomes "<missing>" and fails as a mismatch naming its path, and
    // the loop goes on to the remaining files. The source side uses value() since the file was
    // just listed and is expected to be readable.
    EXPECT_EQ(morva::base::read_file_bytes(copy.string()).value_or("<missing>"),
              morva::base::read_file_bytes(entry.path().string()).value())
        << copy;
  }
  // Without this count an empty asset folder would pass, as the loop would have compared nothing.
  EXPECT_GT(files, 0u);
  // Equal bytes are not the whole requirement: the copy must also work as an app where it stands,
  // with its identity and assets found from that folder.
  auto launch = discover_disk_app(beside);
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  EXPECT_EQ(launch->product_name, "Zuno");
}

}  // namespace
}  // namespace zuno::shell
