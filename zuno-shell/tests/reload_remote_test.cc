// A package reload whose cached folder no longer loads falls back to the remote package its "meta.json" names,
// served here by a local server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/shell_slots.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/page/navigation/reload.h"
#include "zuno-shell/package/remote_morva/remote_package.h"
#include "zuno-shell/package/scene_remote_loader.h"
#include "zuno-shell/tests/package_server.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using testing::PackageServer;
using testing::Route;

const fs::path kPackage = fs::path(MORVA_TEST_DATA_DIR) / "package";

// Binary mode keeps the bytes as they are on disk; a file that cannot be opened reads as empty.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

TEST(ReloadRemoteTest, ABrokenCachedFolderReloadsFromTheServerItCameFrom) {
  morva::base::testing::TempDir home;
  // Keeps the package cache inside the temporary folder.
  morva::base::env_set("HOME", home.path().string());
  PackageServer server;
  // An empty path gives the bare origin, the form in which trusted origins are listed.
  morva::base::env_set(kTrustedOriginsVar, server.url(""));
  server.route("OPTIONS", "/pkg/", Route{200, {{"X-Morva-Sha", "v1"}}, ""});
  for (const char* file : {"MORVA.MANIFEST.json", "data/config.json", "views/main.plov", "views/fr.plov"}) {
    server.route("GET", std::string("/pkg/") + file, Route{200, {}, read_file(kPackage / file)});
  }
  // This manifest is no JSON, so loading the folder itself must fail; only then does the url in
  // the meta.json beside it come into play.
  const fs::path cached = home.write("stale/MORVA.MANIFEST.json", "{not json").parent_path();
  home.write("stale/meta.json", "{\"url\": \"" + server.url("/pkg/") + "\", \"version_marker\": \"v0\"}");

  // The loader sits in a process-wide slot. It is emptied again, and the variable unset, before
  // the first ASSERT, so a failure cannot leak either into later tests.
  morva::scene::set_remote_package_loader(shell_remote_package_loader());
  const morva::base::testing::ShownProgress shown{"HMR"};  // the reload's lines are progress
  ::testing::internal::CaptureStderr();
  auto reloaded = morva::scene::reload_document_source(*morva::net::page_loader_client(),
                                                       morva::scene::PathSource{cached.string()});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  morva::scene::set_remote_package_loader(nullptr);
  morva::base::env_unset(kTrustedOriginsVar);

  ASSERT_TRUE(reloaded.has_value()) << reloaded.error().one_line() << "\n" << printed;
  EXPECT_NE(printed.find("[HMR] Detected remote Morva cache; reloading from URL: " + server.url("/pkg/")),
            std::string::npos);
  EXPECT_NE(printed.find("[HMR] \u2713 Successfully reloaded remote package from URL: " + server.url("/pkg/")),
            std::string::npos)
      << printed;
  // The broken folder has no views, so nodes here must come from the served package.
  EXPECT_FALSE(reloaded->entry_view.nodes.empty());
  // The reload must also move the process-wide package root to the new package, away from the
  // stale folder.
  EXPECT_EQ(morva::base::current_package_root(), reloaded->package.root);
}

}  // namespace
}  // namespace zuno::shell
