// Reloading: the hot-reload flag, the development server's origin, reloading a document from its source with the
// remote cache fallback, and the scene part a reload starts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "morva-base/shell_slots.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/page/navigation/reload.h"
#include "morva-scene/paint/image_source.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using base::testing::ScopedEnv;
using base::testing::TempDir;

// Writes the smallest package these tests load: the manifest's entrypoint points at d.json and
// v.plov, so the three names must change together. In the view, "root" must match the id of its
// single box node.
void write_package(const TempDir& dir, const std::string& folder) {
  dir.write(folder + "/MORVA.MANIFEST.json",
            R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", "data": "d.json", "view": "v.plov"}})");
  dir.write(folder + "/d.json", R"({"document_id": "d", "nodes": []})");
  dir.write(folder + "/v.plov", R"({"view_id": "main", "root": "root", "nodes": [{"id": "root", "type": "box"}]})");
}

// The refresh flag is shared by the whole process, so it is drained first; a raise left by an
// earlier test would make the first request return true. A request returns whether one was already
// pending, and a take returns the flag and clears it. Two raises therefore give one true take,
// then false.
TEST(ReloadTest, RaisesBeforeAPassMakeOneReload) {
  (void)take_hmr_refresh();
  EXPECT_FALSE(request_hmr_refresh());
  EXPECT_TRUE(request_hmr_refresh());
  EXPECT_TRUE(take_hmr_refresh());
  EXPECT_FALSE(take_hmr_refresh());
}

TEST(ReloadTest, DevelopmentPagesAreThoseOfTheServersOrigin) {
  {
    ScopedEnv env{{"MORVA_ZUNO_DEV_URL", std::nullopt}};
    EXPECT_FALSE(matches_dev_url_origin("http://localhost:5173/"));
  }
  {
    // A value of spaces alone counts as no server, so nothing matches. The braces end each
    // override before the next one sets the same variable.
    ScopedEnv env{{"MORVA_ZUNO_DEV_URL", "   "}};
    EXPECT_FALSE(matches_dev_url_origin("http://localhost:5173/"));
  }
  // The spaces around the value and its /app/ path play no part in the match. Of the refused URLs,
  // the first differs only in port (5174 against 5173) and the second only in scheme.
  ScopedEnv env{{"MORVA_ZUNO_DEV_URL", " http://localhost:5173/app/ "}};
  EXPECT_TRUE(matches_dev_url_origin("http://localhost:5173/other/page?x=1"));
  EXPECT_FALSE(matches_dev_url_origin("http://localhost:5174/"));
  EXPECT_FALSE(matches_dev_url_origin("https://localhost:5173/"));
  EXPECT_FALSE(matches_dev_url_origin("file:///srv/app/index.html"));
}

class ReloadSourceTest : public ::testing::Test {
 protected:
  // Both settings are global and would leak into the next test. The installed loader also captures
  // locals of the test body by reference, so it must not be called once that body has returned.
  void TearDown() override {
    set_remote_package_loader(nullptr);
    base::set_active_package_root(std::nullopt);
  }
  TempDir dir_;
};

TEST_F(ReloadSourceTest, BuiltInPagesReloadAsTheBlankDocument) {
  auto reloaded = reload_document_source(*net::page_loader_client(), BuiltInSource{});
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(reloaded->entry_view.view_id, "blank");
}

TEST_F(ReloadSourceTest, AFolderReloadsFromDiskAndABrokenCachedOneFromItsRemotePackage) {
  write_package(dir_, "good");
  const std::string good = (dir_.path() / "good").string();
  // A reload's lines are progress; its failures are not.
  const base::testing::ShownProgress shown{"reload", "HMR"};
  ::testing::internal::CaptureStderr();
  auto reloaded = reload_document_source(*net::page_loader_client(), PathSource{good});
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("✓ Successfully reloaded package from: " + good),
            std::string::npos);
  ASSERT_TRUE(reloaded.has_value());
  // A successful reload also makes the folder the active package root, which is why TearDown
  // clears it.
  EXPECT_EQ(base::current_package_root(), fs::path(good));

  // A cached folder whose files no longer pass the checks, with the URL it was fetched from.
  dir_.write("cache/MORVA.MANIFEST.json", "{broken");
  dir_.write("cache/meta.json", R"({"url": "http://127.0.0.1:9/pkg", "version_marker": "v1"})");
  std::vector<std::string> asked;
  // Stands in for the network: it records the URL it is asked for and answers with the good
  // folder's package, so nothing has to listen on port 9.
  set_remote_package_loader([&](const net::HttpClient&, const std::string& url)
                                -> base::Result<std::optional<ir::IrPackage>> {
    asked.push_back(url);
    return ir::load_package(good);
  });
  const std::string cache = (dir_.path() / "cache").string();
  ::testing::internal::CaptureStderr();
  auto remote = reload_document_source(*net::page_loader_client(), PathSource{cache});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(remote.has_value()) << remote.error().one_line();
  // One call, with the URL exactly as meta.json spells it.
  EXPECT_EQ(asked, std::vector<std::string>{"http://127.0.0.1:9/pkg"});
  EXPECT_NE(printed.find("attempting remote cache fallback"), std::string::npos);
  EXPECT_NE(printed.find("[HMR] ✓ Successfully reloaded remote package from URL: http://127.0.0.1:9/pkg"),
            std::string::npos);

  // The remote serves no package: the folder's own load error is the one reported.
  set_remote_package_loader(
      [](const net::HttpClient&, const std::string&) -> base::Result<std::optional<ir::IrPackage>> {
        // A successful result holding an empty optional: the fetch did not fail, it just found no
        // package.
        return std::optional<ir::IrPackage>();
      });
  ::testing::internal::CaptureStderr();
  auto none = reload_document_source(*net::page_loader_client(), PathSource{cache});
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Remote cache fallback found no Morva package"),
            std::string::npos);
  ASSERT_FALSE(none.has_value());
  // Loading the same broken folder directly gives the expected error, so the test does not depend
  // on its wording.
  EXPECT_EQ(none.error(), ir::load_package(cache).error());
}

TEST_F(ReloadSourceTest, MissingOrMalformedCacheMetadataIsReported) {
  dir_.write("bare/MORVA.MANIFEST.json", "{broken");
  const std::string bare = (dir_.path() / "bare").string();
  ::testing::internal::CaptureStderr();
  auto failed = reload_document_source(*net::page_loader_client(), PathSource{bare});
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[HMR] No cache metadata found at " + bare + "/meta.json"),
            std::string::npos);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), ir::load_package(bare).error()) << "the folder's own error after the line";

  // Valid JSON but without a url. Unlike a missing meta.json, this replaces the folder's own error
  // with one about the metadata.
  dir_.write("bare/meta.json", R"({"version_marker": "v1"})");
  auto malformed = reload_document_source(*net::page_loader_client(), PathSource{bare});
  ASSERT_FALSE(malformed.has_value());
  EXPECT_EQ(malformed.error().message(), "failed to parse cache metadata JSON at " + bare + "/meta.json");
}

TEST(RunnerSceneTest, TheScenesCachesAreThisUsersPrivateFolders) {
  TempDir dir;
  // Must come before create, which derives both cache paths from this folder.
  set_image_cache_folder(dir.path() / "image-cache");
  const RunnerScene scene = RunnerScene::create(true);
  ASSERT_TRUE(scene.remote_asset_cache.has_value());
  ASSERT_TRUE(scene.data_uri_cache.has_value());
  EXPECT_EQ(*scene.remote_asset_cache, dir.path() / "image-cache" / "morva-remote-assets");
  EXPECT_EQ(*scene.data_uri_cache, dir.path() / "image-cache" / "morva-data-uri");
  struct stat info {};
  ASSERT_EQ(::stat(scene.data_uri_cache->c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: 0700 gives the owner full access
  // and everyone else none.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
  EXPECT_TRUE(scene.theme_dark);
  EXPECT_EQ(scene.palette, scene_palette(false)) << "the light palette whatever the theme";
  // Shows the two palettes differ, without which the check above would prove nothing.
  EXPECT_NE(scene_palette(true), scene_palette(false));
  // The folder setting outlives this test while the temporary directory does not, so it goes back
  // to an empty path.
  set_image_cache_folder(fs::path());
}

}  // namespace
}  // namespace morva::scene
