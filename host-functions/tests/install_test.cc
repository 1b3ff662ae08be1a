// The installation of one page: where its profile comes from, what is granted, and what the engine is left with.
#include <gtest/gtest.h>

#include <string>

#include "host-functions/install.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/push/assistant_api.h"

namespace morva::host {
namespace {

using base::testing::ScopedEnv;
using base::testing::TempDir;

class HostInstallTest : public ::testing::Test {
 protected:
  // A built app: the manifest above the page folder web/.
  std::string app_page(const std::string& manifest) {
    app_.write("zuno-package.json", manifest);
    return base::Url::from_file_path(app_.write("web/index.html", "<p>").string())->href();
  }
  static GrantedCapabilities granted_for(std::string_view url, const std::vector<std::string>& runtime = {}) {
    base::Result<PageHostState> state = build_host_call_context(url, runtime);
    if (!state) ADD_FAILURE() << state.error().one_line();
    return state ? *state->context->granted : GrantedCapabilities{};
  }

  ScopedEnv env_{{"MORVA_ZUNO_DEV_URL", std::nullopt}, {"MORVA_ZUNO_DEV_MANIFEST", std::nullopt}};
  TempDir app_;
};

TEST_F(HostInstallTest, AFilePageTakesItsAppsManifestLessWhatTheRegistryWithholds) {
  const std::string url = app_page(R"({"capabilities":["host.env","host.path"]})");
  EXPECT_EQ(granted_for(url, {"host.actions"}), (GrantedCapabilities{"host.actions", "host.env", "host.path"}));
  app_.write("registry.json", R"({"capabilities":["host.path"],"scopes":["s"]})");
  base::Result<PageHostState> state = build_host_call_context(url, {"host.actions"});
  ASSERT_TRUE(state);
  EXPECT_EQ(*state->context->granted, GrantedCapabilities{"host.path"});
  EXPECT_TRUE(state->registry_found);
}

TEST_F(HostInstallTest, ADevelopmentPageReadsTheNamedManifestOrIsGrantedNothing) {
  const std::string manifest = app_.write("dev.json", R"({"schema":"morva.zuno.dev.package.v1","capabilities":["host.env"]})");
  ScopedEnv dev({{"MORVA_ZUNO_DEV_URL", "http://127.0.0.1:5173/"}, {"MORVA_ZUNO_DEV_MANIFEST", manifest}});
  EXPECT_EQ(granted_for("http://127.0.0.1:5173/app/"), GrantedCapabilities{"host.env"});
  // Another origin is not the development server's page.
  EXPECT_TRUE(granted_for("http://127.0.0.1:5174/").empty());

  ScopedEnv missing({{"MORVA_ZUNO_DEV_MANIFEST", (app_.path() / "none.json").string()}});
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(granted_for("http://127.0.0.1:5173/app/").empty());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[zuno-dev] manifest unreadable, granting nothing: could not read ZUNO dev manifest " +
                     (app_.path() / "none.json").string() + ": No such file or directory"),
            std::string::npos)
      << err;
}

TEST_F(HostInstallTest, ANetworkPageHasNoManifest) {
  EXPECT_TRUE(granted_for("https://app.test/").empty());
  EXPECT_EQ(granted_for("https://app.test/", {"host.env"}), GrantedCapabilities{"host.env"});
}

TEST_F(HostInstallTest, InstallingPublishesTheGrantsAndTheAssistantBase) {
  const std::string url =
      app_page(R"({"capabilities":["host.path","media.camera.capture"]})");
  base::Result<js::ScriptEngine> engine = js::create_script_engine(js::page_security_origin(url, false));
  ASSERT_TRUE(engine);
  engine->capabilities.borrow_mut()->insert("stale");
  base::Result<scene::HostInstallResult> result = install_host_functions(*engine, url);
  ASSERT_TRUE(result) << result.error().one_line();
  EXPECT_EQ(*engine->capabilities.borrow(), (js::CapabilitySet{"host.path", "media.camera.capture"}));
  EXPECT_EQ(result->granted_capabilities, (js::CapabilitySet{"host.path", "media.camera.capture"}));
  EXPECT_TRUE(result->camera_granted);
  EXPECT_FALSE(result->registry_found);
  EXPECT_TRUE(result->trusted_app_origin);
  EXPECT_EQ(result->host_origin, "file:" + (app_.path() / "web").string());
  EXPECT_EQ(js::eval_to_string(*engine, "JSON.stringify([__ZUNO_CAPABILITIES__, morva.platform, typeof host.path])"),
            R"([["host.path","media.camera.capture"],"linux","object"])");
}

TEST_F(HostInstallTest, TheAssistantBaseOverrideFollowsTheManifest) {
  ScopedEnv no_base({{"LUMO_API_BASE", std::nullopt}});
  ASSERT_TRUE(build_host_call_context(app_page(R"({"lumoApiBase":"https://lumo.test/api"})"), {}));
  EXPECT_EQ(scene::lumo_api_base(), "https://lumo.test/api");
  scene::clear_lumo_api_base_override();
}

}  // namespace
}  // namespace morva::host
