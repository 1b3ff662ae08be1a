// host.consent: which scopes a grant may add, the user's say over it, and the registry file it rewrites.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "host-functions/dispatch.h"
#include "host-functions/install.h"
#include "host-functions/modules/consent/consent.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::host {
namespace {

using base::json::Json;
using base::testing::TempDir;

constexpr const char* kManifest = R"({
  "name": "Ledger",
  "capabilities": ["host.consent"],
  "auth": {"scopes": ["openid", "b:x", "a:y", "a:z"]},
  "mcp": {"sors": [{"id": "alpha", "scopeFamily": "a"}, {"id": "beta", "scopeFamily": "b"}]}
})";

std::string error_of(const HostResult& result) { return result ? "<no error>" : result.error().to_string(); }

class ConsentTest : public ::testing::Test {
 protected:
  ConsentTest() {
    HostAppProfile profile = host_app_from_manifest(Json::parse(kManifest));
    state_ = page_consent_state(profile, folder_.path(), GrantedCapabilities{"host.consent", "host.fs"});
    state_.prompter = [this](const std::string& caption, const std::string& text) {
      prompts_.push_back(caption + "|" + text);
      return answer_;
    };
  }
  HostResult call(ConsentMethod method, std::string_view args = "{}") { return run_consent_method(state_, method, args); }
  std::string registry() const {
    return base::read_file_bytes((folder_.path() / "registry.json").string()).value_or("<none>");
  }

  TempDir folder_;
  ConsentState state_;
  bool answer_ = true;
  std::vector<std::string> prompts_;
};

TEST_F(ConsentTest, DeclaredScopesFollowTheManifestAndBelongToTheirRow) {
  EXPECT_EQ(state_.declared, (std::vector<ConsentEntry>{{"beta", "b:x"}, {"alpha", "a:y"}, {"alpha", "a:z"}}));
  EXPECT_EQ(base::json::to_text(*call(ConsentMethod::ListDeclared)),
            R"([{"sorId":"beta","scope":"b:x"},{"sorId":"alpha","scope":"a:y"},{"sorId":"alpha","scope":"a:z"}])");
  EXPECT_EQ(state_.app_label, "Ledger");
}

TEST_F(ConsentTest, AGrantTheUserAcceptsAddsOnlyDeclaredScopesAndKeepsTheRegistrysCapabilities) {
  folder_.write("registry.json", R"({"capabilities": ["host.fs"], "scopes": []})");
  EXPECT_EQ(*call(ConsentMethod::Grant, R"({"scopes":["a:y","zz"]})"), Json(nullptr));
  EXPECT_EQ(registry(), "{\n  \"capabilities\": [\n    \"host.fs\"\n  ],\n  \"scopes\": [\n    \"a:y\"\n  ]\n}");
  ASSERT_EQ(prompts_.size(), 1u);
  EXPECT_EQ(prompts_[0].substr(0, prompts_[0].find('|')), "Consent request");
  EXPECT_NE(prompts_[0].find("Ledger"), std::string::npos);
  EXPECT_NE(prompts_[0].find("a:y"), std::string::npos);
  EXPECT_EQ(prompts_[0].find("zz"), std::string::npos) << "an undeclared scope is never offered";

  // Granted scopes are not asked again, and the list comes back in byte order.
  EXPECT_TRUE(call(ConsentMethod::Grant, R"({"scopes":["b:x"]})"));
  EXPECT_TRUE(call(ConsentMethod::Grant, R"({"scopes":["a:y","b:x"]})"));
  EXPECT_EQ(prompts_.size(), 2u);
  EXPECT_EQ(base::json::to_text(*call(ConsentMethod::ListConsented)), R"(["a:y","b:x"])");
}

TEST_F(ConsentTest, ARefusedOrUnaskableGrantChangesNothing) {
  answer_ = false;
  EXPECT_EQ(*call(ConsentMethod::Grant, R"({"scopes":["a:y"]})"), Json(nullptr));
  EXPECT_TRUE(state_.granted->empty());
  EXPECT_EQ(registry(), "<none>");

  state_.prompter = nullptr;
  EXPECT_TRUE(call(ConsentMethod::Grant, R"({"scopes":["a:y"]})"));
  EXPECT_TRUE(state_.granted->empty());
  EXPECT_EQ(registry(), "<none>");
}

TEST_F(ConsentTest, AGrantOrRevokeThatChangesNothingWritesNoRegistry) {
  // A registry made without a question would pass, at the next start, as the user's consent.
  EXPECT_EQ(*call(ConsentMethod::Grant, R"({"scopes":[]})"), Json(nullptr));
  EXPECT_EQ(*call(ConsentMethod::Grant, R"({"scopes":["undeclared"]})"), Json(nullptr));
  EXPECT_EQ(*call(ConsentMethod::Revoke, R"({"scopes":["a:y"]})"), Json(nullptr));
  EXPECT_TRUE(prompts_.empty());
  EXPECT_EQ(registry(), "<none>");
}

TEST_F(ConsentTest, AFirstWriteKeepsThePagesCapabilities) {
  ASSERT_TRUE(call(ConsentMethod::Grant, R"({"scopes":["a:z"]})"));
  const Json written = Json::parse(registry());
  EXPECT_EQ(written["capabilities"], Json::parse(R"(["host.consent","host.fs"])"));
  EXPECT_EQ(written["scopes"], Json::parse(R"(["a:z"])"));
}

TEST_F(ConsentTest, RevokeNeedsNoDeclarationOrQuestionAndKeepsOtherWritersCapabilities) {
  state_.granted->insert({"a:y", "old"});
  folder_.write("registry.json", R"({"capabilities": "edited elsewhere", "scopes": ["a:y","old"]})");
  EXPECT_EQ(*call(ConsentMethod::Revoke, R"({"scopes":["old","never"]})"), Json(nullptr));
  EXPECT_TRUE(prompts_.empty());
  EXPECT_EQ(registry(), "{\n  \"capabilities\": \"edited elsewhere\",\n  \"scopes\": [\n    \"a:y\"\n  ]\n}");
}

TEST_F(ConsentTest, BadArgumentsChangeNothing) {
  const struct {
    ConsentMethod method;
    const char* args;
    const char* error;
  } cases[] = {
      {ConsentMethod::Grant, "{}", "host.consent requires a scopes array"},
      {ConsentMethod::Revoke, R"({"scopes":"a:y"})", "host.consent requires a scopes array"},
      {ConsentMethod::Grant, R"({"scopes":["a:y",1,"a:z"]})", "scopes must be strings"},
      {ConsentMethod::Revoke, R"({"scopes":[null]})", "scopes must be strings"},
  };
  state_.granted->insert("a:z");
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(call(c.method, c.args)), c.error) << c.args;
  }
  EXPECT_FALSE(call(ConsentMethod::Grant, "{scopes"));
  EXPECT_EQ(*state_.granted, ConsentedScopes{"a:z"});
  EXPECT_TRUE(prompts_.empty());
  EXPECT_EQ(registry(), "<none>");
}

TEST_F(ConsentTest, AFailedWriteIsLoggedAndTheChangeStays) {
  state_.consent_folder = folder_.path() / "missing";
  base::testing::LogCapture capture("morva_scene::web_page_runtime::host_functions::consent");
  EXPECT_EQ(*call(ConsentMethod::Grant, R"({"scopes":["a:y"]})"), Json(nullptr));
  EXPECT_EQ(*state_.granted, ConsentedScopes{"a:y"});
  EXPECT_NE(capture.text().find("host.consent: failed to persist " + (folder_.path() / "missing/registry.json").string()),
            std::string::npos)
      << capture.text();
}

TEST(ConsentPageTest, APageRewritesTheRegistryBesideItsManifestThroughTheBridge) {
  base::testing::ScopedEnv env{{"MORVA_ZUNO_DEV_URL", std::nullopt}, {"MORVA_ZUNO_DEV_MANIFEST", std::nullopt}};
  TempDir app;
  app.write("zuno-package.json", kManifest);
  app.write("registry.json", R"({"capabilities":["host.consent"],"scopes":["b:x"]})");
  const std::string url = base::Url::from_file_path(app.write("web/index.html", "<p>").string())->href();
  base::Result<PageHostState> page = build_host_call_context(url, {});
  ASSERT_TRUE(page);
  HostCallContext& context = *page->context;
  ASSERT_TRUE(context.consent.state);
  EXPECT_EQ(base::json::to_text(*dispatch_host_method(context, "consent", "listConsented", "")), R"(["b:x"])");
  context.consent.state->prompter = [](const std::string&, const std::string&) { return true; };
  ASSERT_TRUE(dispatch_host_method(context, "consent", "grant", R"({"scopes":["a:y"]})"));
  EXPECT_EQ(Json::parse(*base::read_file_bytes((app.path() / "registry.json").string()))["scopes"],
            Json::parse(R"(["a:y","b:x"])"));
  EXPECT_FALSE(std::filesystem::exists(app.path() / "web/registry.json"));

  context.granted = std::make_shared<const GrantedCapabilities>();
  EXPECT_EQ(error_of(dispatch_host_method(context, "consent", "listConsented", "")),
            "capability 'host.consent' is not granted");
}

}  // namespace
}  // namespace morva::host
