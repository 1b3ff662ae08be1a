// The package cache: the path checker, the manifest's limits, what a staged folder must be, the content digest,
// the swap that promotes a staged package, and when a cached entry is reused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/sha256.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "zuno-shell/package/remote_morva/package_cache.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using morva::base::testing::LogCapture;
using morva::base::testing::TempDir;

// The shared fixture is only read; tests that change a package work on a copy of it.
const fs::path kPackage = fs::path(MORVA_TEST_DATA_DIR) / "package";

// Copies the fixture package into `folder`.
fs::path copy_package(const fs::path& folder) {
  // The copy makes the target folder itself but not the folders above it, so the parent must
  // exist. A failure throws and fails the test that asked for the copy.
  fs::copy(kPackage, folder, fs::copy_options::recursive);
  return folder;
}

// Builds a manifest whose locales appear in exactly the order given and all share one data file.
// Names and paths are inserted without JSON escaping, so callers must pass plain text.
std::string manifest_with_locales(const std::vector<std::pair<std::string, std::string>>& locales) {
  std::string text = R"({"entrypoint": {"data": "data/config.json", "view": "views/main.plov"}, "locales": {)";
  for (std::size_t i = 0; i < locales.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"" + locales[i].first + "\": {\"data\": \"data/config.json\", \"view\": \"" + locales[i].second + "\"}";
  }
  return text + "}}";
}

TEST(PackageCacheTest, PathCheckerNormalisesSafePathsAndRefusesTheRest) {
  // A single trailing slash is dropped, so "name/" becomes one segment, while "a//" in the list
  // below is refused for its empty segment.
  const std::vector<std::pair<std::string, std::vector<std::string>>> safe = {
      {"a/b/c", {"a", "b", "c"}}, {"name/", {"name"}}, {"views/main.plov", {"views", "main.plov"}}};
  for (const auto& [text, segments] : safe) {
    auto path = check_remote_package_path(text);
    ASSERT_TRUE(path) << text << ": " << path.error().message();
    EXPECT_EQ(*path, segments) << text;
    // Writing the segments back as text and checking that again must give the same segments, so a
    // normalised path can be stored and read later without changing.
    EXPECT_EQ(check_remote_package_path(package_path_text(*path)), path) << text;
  }
  // The last entry passes its length because the literal would otherwise end at the NUL; the
  // checker has to see all three characters.
  for (const std::string& text : std::vector<std::string>{"/etc/x", "a//b", "./a", "a/./b", "../x", "a/../b", "a\\b", "a%2fb", "a?b", "a#b",
                                 "c:x", "", "/", "a//", std::string("a\0b", 3)}) {
    auto path = check_remote_package_path(text);
    ASSERT_FALSE(path) << text;
    EXPECT_EQ(path.error().message(), "unsafe remote Morva package path " + text);
  }

  // The loop adds fifteen "/d" to the first "d", which makes sixteen segments, the deepest path
  // allowed. One more is refused with a message of its own.
  std::string sixteen = "d";
  for (int i = 1; i < 16; ++i) sixteen += "/d";
  EXPECT_TRUE(check_remote_package_path(sixteen));
  auto seventeen = check_remote_package_path(sixteen + "/d");
  ASSERT_FALSE(seventeen);
  EXPECT_EQ(seventeen.error().message(), "remote Morva package path exceeds its nesting limit");
}

TEST(PackageCacheTest, ManifestLimitsCountDistinctFilesAndKeepReservedNamesOut) {
  // Makes a manifest that names exactly the given number of distinct files, for counts of two or
  // more. For 2047 the loop adds 2045 locales, each with a new view, to the two files of the entry
  // point.
  auto manifest = [](std::size_t files) {
    MinimalManifest m;
    m.entrypoint = {"data.json", "views/v0.plov", std::nullopt};
    // The entry point names two files; each locale adds one view and repeats the entry's data file.
    for (std::size_t i = 1; i + 1 < files; ++i) m.locales["l" + std::to_string(i)] = {"data.json", "views/v" + std::to_string(i) + ".plov", std::nullopt};
    return m;
  };
  auto fits = check_manifest_limits(manifest(2047));
  ASSERT_TRUE(fits) << fits.error().message();
  // The shared data file is named 2046 times in this manifest but counted once; counting mentions
  // instead of distinct paths would break the limit here.
  EXPECT_EQ(fits->size(), 2047u);
  auto over = check_manifest_limits(manifest(2048));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "remote Morva manifest exceeds its file-count limit");

  // The form with a trailing slash shows that the path is normalised before it is compared with
  // the reserved names.
  for (const std::string reserved : {"meta.json", "MORVA.MANIFEST.json", "meta.json/"}) {
    MinimalManifest m;
    m.entrypoint = {"data.json", reserved, std::nullopt};
    auto refused = check_manifest_limits(m);
    ASSERT_FALSE(refused) << reserved;
    EXPECT_EQ(refused.error().message(), "remote Morva manifest targets reserved path " + reserved);
  }
  MinimalManifest nested;
  // Names are reserved only at the top of the package, so the same file name inside a folder is
  // allowed.
  nested.entrypoint = {"data.json", "sub/meta.json", "data.json"};
  auto passes = check_manifest_limits(nested);
  ASSERT_TRUE(passes);
  EXPECT_EQ(passes->size(), 2u);  // the logic file repeats the data file and counts once
}

TEST(PackageCacheTest, StagedFilesMustBeRegularFilesReachedWithoutLinks) {
  TempDir dir;
  const fs::path package = copy_package(dir.path() / "package");
  ASSERT_TRUE(validate_staged_package(package));

  fs::create_directories(dir.path() / "elsewhere");
  // The links made below lead to real files with the right content, so a refusal can come only
  // from the link itself and not from a target that cannot be read.
  fs::copy(kPackage / "views", dir.path() / "elsewhere" / "views", fs::copy_options::recursive);
  struct Case {
    std::function<void(const fs::path&)> damage;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[&](const fs::path& p) {
         // The original must go first, since a link cannot be created under a name already in use.
         fs::remove(p / "views/fr.plov");
         fs::create_symlink(dir.path() / "elsewhere/views/fr.plov", p / "views/fr.plov");
       },
       "staged package path contains a symbolic link"},
      {[&](const fs::path& p) {
         // Here the file at the end of the path is an ordinary one and the link is the folder
         // above it, so checking the last component alone would miss it.
         fs::remove_all(p / "views");
         fs::create_directory_symlink(dir.path() / "elsewhere/views", p / "views");
       },
       "staged package path contains a symbolic link"},
      {[](const fs::path& p) {
         fs::remove(p / "views/fr.plov");
         fs::create_directory(p / "views/fr.plov");
       },
       "staged package path is not a regular file"},
      {[](const fs::path& p) { fs::resize_file(p / "views/fr.plov", kPackageFileByteLimit + 1); },
       "staged package file exceeds its byte limit"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Every case gets its own copy, so the damage done by one cannot cause the error expected of
    // the next.
    const fs::path copy = copy_package(dir.path() / ("case" + std::to_string(i)));
    cases[i].damage(copy);
    auto result = validate_staged_package(copy);
    ASSERT_FALSE(result) << i;
    EXPECT_EQ(result.error().message(), cases[i].message) << i;
    // Reading a single file applies the checks by itself and does not rely on the package having
    // been validated first.
    EXPECT_FALSE(read_staged_file(copy, "views/fr.plov")) << i;
  }
  const fs::path missing = copy_package(dir.path() / "missing");
  fs::remove(missing / "views/fr.plov");
  auto result = validate_staged_package(missing);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "missing staged package path " + (missing / "views/fr.plov").string());
}

TEST(PackageCacheTest, WritingNeverReplacesAFile) {
  TempDir dir;
  // The folders a and b do not exist yet; the writer creates them on the way.
  ASSERT_TRUE(write_staged_file(dir.path(), "a/b/c.txt", "one"));
  auto again = write_staged_file(dir.path(), "a/b/c.txt", "two");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "refused to overwrite " + (dir.path() / "a/b/c.txt").string());
  EXPECT_EQ(read_staged_file(dir.path(), "a/b/c.txt"), "one");
  // A link planted where a file would go is not followed.
  fs::create_symlink(dir.path() / "target", dir.path() / "planted");
  EXPECT_FALSE(write_staged_file(dir.path(), "planted", "x"));
  EXPECT_FALSE(fs::exists(dir.path() / "target"));
}

// The framed SHA-256 of the files, taken in the order given.
std::string framed_digest(const fs::path& folder, const std::vector<std::string>& paths) {
  morva::base::Sha256 expected;
  // The text has 24 characters; the explicit length of 25 takes in the NUL after it, which a view
  // built from the literal alone would drop.
  expected.update(std::string_view("morva-package-content-v1\0", 25));
  // Feeds a number as eight bytes, lowest first, whatever the machine's own byte order: 258
  // becomes 2, 1 and six zeros.
  auto u64 = [&](std::uint64_t v) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
    expected.update(std::string_view(bytes, 8));
  };
  for (const std::string& path : paths) {
    std::ifstream in(folder / path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each path and each content is preceded by its length, so bytes cannot move between
    // neighbours unnoticed: "ab" then "c" hashes differently from "a" then "bc".
    u64(path.size());
    expected.update(path);
    u64(content.size());
    expected.update(content);
  }
  return expected.finish_hex();
}

TEST(PackageCacheTest, DigestCoversTheManifestAndListedFilesInPathOrder) {
  TempDir dir;
  const fs::path a = copy_package(dir.path() / "a");
  const auto digest = package_content_hash(a);
  ASSERT_TRUE(digest) << digest.error().message();
  EXPECT_EQ(*digest, framed_digest(a, {"MORVA.MANIFEST.json", "data/config.json", "views/fr.plov", "views/main.plov"}));

  // Files the manifest does not list take no part; any byte of a listed file, or of the manifest, does.
  ASSERT_TRUE(write_staged_file(a, "unlisted.txt", "not part of the package"));
  EXPECT_EQ(package_content_hash(a), digest);
  // The temporary stream closes at the end of this statement, so the added byte is on disk before
  // the digest is taken again.
  std::ofstream(a / "views/fr.plov", std::ios::app) << " ";
  EXPECT_NE(package_content_hash(a), digest);
  // A fresh copy is needed because the first one already differs, which would hide whether the
  // manifest's bytes count.
  const fs::path b = copy_package(dir.path() / "b");
  // A line feed at the end leaves the JSON's meaning as it was, so the digest must cover the
  // manifest's raw bytes and not its parsed content.
  std::ofstream(b / "MORVA.MANIFEST.json", std::ios::app) << "\n";
  EXPECT_NE(package_content_hash(b), digest);
}

TEST(PackageCacheTest, DigestDoesNotDependOnTheOrderLocalesAreListed) {
  // Forty locales: the manifest lists them in one order, the locale map walks them in another, and the digest
  // still takes the files sorted by path, segment by segment ("views/v10" after "views/v1", "views/v1" after
  // "data" and before "views/v2").
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> locales;
  for (int i = 39; i >= 0; --i) locales.push_back({"l" + std::to_string(i), "views/v" + std::to_string(i) + ".plov"});
  const fs::path folder = dir.path() / "package";
  ASSERT_TRUE(write_staged_file(folder, "data/config.json", "{}"));
  ASSERT_TRUE(write_staged_file(folder, "views/main.plov", "{}"));
  // Each view holds its locale's name, so no two have the same content and a swapped pair would
  // change the digest.
  for (const auto& [name, view] : locales) ASSERT_TRUE(write_staged_file(folder, view, name));
  ASSERT_TRUE(write_staged_file(folder, "MORVA.MANIFEST.json", manifest_with_locales(locales)));
  std::vector<std::string> sorted = {"MORVA.MANIFEST.json", "data/config.json", "views/main.plov"};
  for (const auto& [name, view] : locales) sorted.push_back(view);
  // Sorting whole strings matches the order by segments here because all views share one folder.
  // It would not in general: "a-b/x" sorts before "a/x" as text, since "-" comes before "/", but
  // after it by segments.
  std::sort(sorted.begin(), sorted.end());
  auto digest = package_content_hash(folder);
  ASSERT_TRUE(digest) << digest.error().message();
  EXPECT_EQ(*digest, framed_digest(folder, sorted));
}

TEST(PackageCacheTest, PromotionSwapsEntriesAndRestoresTheOldOneWhenTheSwapFails) {
  TempDir dir;
  const fs::path entry = dir.path() / "cache" / "entry";
  const fs::path first = dir.path() / "cache" / "first";
  ASSERT_TRUE(write_staged_file(first, "file.txt", "first"));
  // No entry exists yet, so this promotion has nothing to set aside.
  ASSERT_TRUE(promote_staged_package(first, entry));
  EXPECT_EQ(read_staged_file(entry, "file.txt"), "first");

  const fs::path second = dir.path() / "cache" / "second";
  ASSERT_TRUE(write_staged_file(second, "file.txt", "second"));
  ASSERT_TRUE(promote_staged_package(second, entry));
  EXPECT_EQ(read_staged_file(entry, "file.txt"), "second");
  // Only the entry is left: no previous copy, no staging folder.
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir.path() / "cache")) names.push_back(item.path().filename());
  // The staged folder was moved, not copied, and the replaced entry was removed once the swap had
  // succeeded.
  EXPECT_EQ(names, std::vector<std::string>{"entry"});

  // The second rename fails (the staged folder is gone): the old entry is back under its name.
  auto failed = promote_staged_package(dir.path() / "cache" / "vanished", entry);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "failed to promote staged Morva cache");
  EXPECT_EQ(read_staged_file(entry, "file.txt"), "second");
  // The list still holds the first scan, so it is emptied before the folder is read again.
  names.clear();
  for (const auto& item : fs::directory_iterator(dir.path() / "cache")) names.push_back(item.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"entry"});
}

TEST(PackageCacheTest, SiblingNamesAreUniqueAndStagingFoldersNew) {
  const fs::path entry = "/cache/abc";
  // The name is the entry's own with a dot in front, then the purpose, the process id and a part
  // that differs between calls. The path is only computed, so /cache need not exist.
  const fs::path one = cache_sibling_path(entry, "staging");
  const fs::path two = cache_sibling_path(entry, "previous");
  EXPECT_EQ(one.parent_path(), "/cache");
  EXPECT_TRUE(one.filename().string().starts_with(".abc.staging-" + std::to_string(::getpid()) + "-"));
  EXPECT_TRUE(two.filename().string().starts_with(".abc.previous-"));
  // The same arguments in the same process give another name, so two downloads of one package
  // cannot share a staging folder.
  EXPECT_NE(one, cache_sibling_path(entry, "staging"));
  // An empty entry path has no file name to build on, so "package" is used in its place.
  EXPECT_TRUE(cache_sibling_path("", "staging").filename().string().starts_with(".package.staging-"));

  TempDir dir;
  // The folder x does not exist beforehand and is created along with the staging folder. Lying
  // beside the entry lets the later promotion be a plain rename.
  auto staging = create_package_staging_dir(dir.path() / "x" / "entry");
  ASSERT_TRUE(staging);
  EXPECT_TRUE(fs::is_empty(*staging));
  EXPECT_EQ(staging->parent_path(), dir.path() / "x");
}

TEST(PackageCacheTest, CachedEntryIsReusedOnlyWhenItsRecordAndContentStillMatch) {
  TempDir dir;
  const fs::path entry = copy_package(dir.path() / "entry");
  auto digest = package_content_hash(entry);
  ASSERT_TRUE(digest);
  // The record can be written after the digest is taken because meta.json is not a listed file and
  // does not change it.
  ASSERT_TRUE(write_cache_meta(entry, "https://pkg.test/app", "v1", *digest));
  std::ifstream meta(entry / "meta.json");
  const std::string meta_text((std::istreambuf_iterator<char>(meta)), std::istreambuf_iterator<char>());
  // Pins the record's exact text, including the order of its fields, the indentation and the
  // absence of a line feed at the end.
  EXPECT_EQ(meta_text, "{\n  \"url\": \"https://pkg.test/app\",\n  \"version_marker\": \"v1\",\n  \"content_sha256\": \"" +
                           *digest + "\"\n}");

  EXPECT_TRUE(load_cached_package(entry, "https://pkg.test/app", "v1"));
  EXPECT_FALSE(load_cached_package(entry, "https://pkg.test/app", "v2"));
  // URLs are compared as text, so one trailing slash makes a different package address.
  EXPECT_FALSE(load_cached_package(entry, "https://pkg.test/app/", "v1"));
  {
    LogCapture log("morva_scene::remote_morva::package_cache");
    // The added space keeps the file valid JSON and the record untouched, so only the digest can
    // tell that the content has changed.
    std::ofstream(entry / "data/config.json", std::ios::app) << " ";
    EXPECT_FALSE(load_cached_package(entry, "https://pkg.test/app", "v1"));
    EXPECT_NE(log.text().find("cached Morva package digest mismatch cache_dir=" + entry.string()), std::string::npos)
        << log.text();
  }
  // A record too large to be one is passed over.
  const fs::path big = copy_package(dir.path() / "big");
  ASSERT_TRUE(write_staged_file(big, "meta.json", std::string(16'385, ' ')));
  EXPECT_FALSE(load_cached_package(big, "https://pkg.test/app", "v1"));
  // A linked entry is not a cache entry.
  fs::create_directory_symlink(entry, dir.path() / "linked");
  EXPECT_FALSE(load_cached_package(dir.path() / "linked", "https://pkg.test/app", "v1"));
}

TEST(PackageCacheTest, CacheFolderLiesInTheProfileAndIsNamedByTheUrlDigest) {
  TempDir dir;
  const std::string old_home = morva::base::env_raw("HOME").value_or("");
  // The cache folder is derived from HOME, so it is pointed at the temporary folder to keep the
  // test out of the user's own profile.
  morva::base::env_set("HOME", dir.path().string());
  auto entry = remote_package_cache_dir("https://pkg.test/apps/demo");
  // Put back before the assertion, which would otherwise leave the temporary home set for later
  // tests if it failed.
  morva::base::env_set("HOME", old_home);
  ASSERT_TRUE(entry);
  // Using the digest as the name keeps the URL's slashes and colon out of it and gives every URL a
  // name of the same length.
  EXPECT_EQ(*entry, dir.path() / ".morva/cache/morva-packages" / morva::base::sha256_hex("https://pkg.test/apps/demo"));
  // The parent is created so that a staging folder can be placed there, but the entry itself is
  // not, since an empty folder would look like an old entry to replace.
  EXPECT_TRUE(fs::is_directory(entry->parent_path()));
  EXPECT_FALSE(fs::exists(*entry));
}

}  // namespace
}  // namespace zuno::shell
