/*
 * Checks how a manifest's JSON becomes a host app profile and what is derived from it: keychain
 * service names, shared custody, API origins, scopes per MCP row, file roots and granted
 * capabilities. The first tests parse literal manifests; the AppFilesTest ones write manifests and
 * registries into a temporary app folder and look them up from its web/ folder. A value of the
 * wrong type counts as absent, while a parent manifest or registry that exists but cannot be read
 * grants nothing. The last test covers the development manifest reader and its error texts.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "host-functions/app_profile.h"
#include "host-functions/dev_manifest.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"

namespace morva::host {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using base::testing::ScopedEnv;
using base::testing::TempDir;

HostAppProfile profile_of(const char* manifest) { return host_app_from_manifest(Json::parse(manifest)); }

TEST(HostAppProfileTest, TakesIdAndNameOnlyWhenTheyAreStrings) {
  struct Case {
    const char* manifest;
    std::optional<std::string> app_id;
    std::optional<std::string> name;
  };
  // Valid JSON is not enough: the top-level array has no members, so both fields stay empty.
  // productName does not stand in for name, and the spaces around a name are kept.
  const Case cases[] = {
      {R"({"appId":"dev.example.notes","name":"Notes"})", "dev.example.notes", "Notes"},
      {R"({"appId":7,"name":["Notes"]})", std::nullopt, std::nullopt},
      {R"({"productName":"Notes"})", std::nullopt, std::nullopt},
      {R"(["appId","name"])", std::nullopt, std::nullopt},
      {R"({"name":" spaced "})", std::nullopt, " spaced "},
  };
  for (const auto& c : cases) {
    auto profile = profile_of(c.manifest);
    EXPECT_EQ(profile.app_id, c.app_id) << c.manifest;
    EXPECT_EQ(profile.name, c.name) << c.manifest;
  }
}

TEST(HostAppProfileTest, KeysOfTheWrongTypeCountAsAbsent) {
  // The number 7 is dropped without losing the rest of the list. Order and the repeated host.fs
  // stay, since only the granted set removes duplicates.
  EXPECT_EQ(profile_of(R"({"capabilities":["host.fs",7,"host.env","host.fs"]})").capabilities,
            (std::vector<std::string>{"host.fs", "host.env", "host.fs"}));
  // One bad entry costs only itself: B has a number for a value and goes, A stays.
  EXPECT_EQ(profile_of(R"({"env":{"B":2,"A":"1"}})").env, (EnvMap{{"A", "1"}}));
  EXPECT_FALSE(profile_of(R"({"sharedAuthCustody":"yes"})").shared_auth_custody);
  EXPECT_TRUE(profile_of(R"({"sharedAuthCustody":true})").shared_auth_custody);
  // The agent UI switch belongs to the development form only, and only the JSON value true sets it.
  EXPECT_FALSE(profile_of(R"({"schema":"morva.zuno.dev.package.v1","agentUi":{"enabled":"true"}})").agent_ui_enabled);
  EXPECT_FALSE(profile_of(R"({"agentUi":{"enabled":true}})").agent_ui_enabled);
  EXPECT_TRUE(profile_of(R"({"schema":"morva.zuno.dev.package.v1","agentUi":{"enabled":true}})").agent_ui_enabled);
  // auth is an object and is kept; mcp is an array here, so it reads as null, the same as a
  // missing section.
  const HostAppProfile sections = profile_of(R"({"auth":{"clientId":"c"},"mcp":[],"lumoApiBase":"https://a/api"})");
  EXPECT_NE(sections.auth, nullptr);
  EXPECT_EQ(sections.mcp, nullptr);
  EXPECT_EQ(sections.lumo_api_base, "https://a/api");
}

TEST(HostAppProfileTest, ServiceNamesFollowTheCredentialStoreRules) {
  // Capitals become lower case, the slash and the space each become a dash, and the trailing
  // exclamation marks leave no dash behind.
  EXPECT_EQ(keychain_slug("Com.Example/My App!!"), "com.example-my-app");
  // Nothing usable is left of this id, so a fixed word takes its place.
  EXPECT_EQ(keychain_slug("!!!"), "app");
  // 100 letters are cut to 64. Long ids can therefore share a slug; the hash of the full id at the
  // end of a service name still tells them apart.
  EXPECT_EQ(keychain_slug(std::string(100, 'a')).size(), 64u);
  // The hash is part of the service name, so a change in its result would look for existing
  // entries under another name.
  EXPECT_EQ(fnv1a_hex(""), "cbf29ce484222325");
  EXPECT_EQ(fnv1a_hex("a"), "af63dc4c8601ec8c");
  // The id is the app id, else the name, else the caller's fallback.
  const std::string url = "file:///apps/notes/web/index.html";
  EXPECT_EQ(vault_keychain_service(url, profile_of(R"({"appId":"a","name":"b"})")), "dev.morva.zuno.vault.a." + fnv1a_hex("a"));
  EXPECT_EQ(auth_keychain_service(url, profile_of(R"({"name":"b"})")), "dev.morva.zuno.auth.b." + fnv1a_hex("b"));
  EXPECT_EQ(vault_keychain_service(url, HostAppProfile{}),
            "dev.morva.zuno.vault." + keychain_slug(url) + "." + fnv1a_hex(url));
  // The slug turns App into app, but the hash covers the second argument, a bar and the first
  // argument as written.
  EXPECT_EQ(shared_auth_keychain_service("App", "https://id"),
            "dev.morva.zuno.auth.shared.app." + fnv1a_hex("https://id|App"));
}

TEST(HostAppProfileTest, SharedCustodyFromTheEnvironmentOrTheManifest) {
  // TRUE switches custody on whatever its case, while yes does not count. With no value the
  // variable is unset for the round.
  for (const auto& [value, on] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {"1", true}, {"TRUE", true}, {"yes", false}, {std::nullopt, false}}) {
    ScopedEnv env({{"MORVA_SHARED_AUTH_CUSTODY", value}});
    EXPECT_EQ(shared_auth_custody_on(HostAppProfile{}), on) << value.value_or("unset");
    // The manifest's true is enough by itself, whatever the variable holds in this round.
    EXPECT_TRUE(shared_auth_custody_on(profile_of(R"({"sharedAuthCustody":true})")));
  }
}

TEST(HostAppProfileTest, ApiOriginsKeepSchemeHostAndPortAndATrimmedAudience) {
  // Port 8443 is kept and the path dropped, while 443 is the default for https and disappears. The
  // blank audience, the mailto address, the numeric audience and the bare string are each skipped
  // without failing the entries around them.
  const Json auth = Json::parse(R"({"apiOrigins":[
      {"origin":"https://h:8443/p/","audience":"  api "},
      {"origin":"https://h:443/","audience":"default-port"},
      {"origin":"https://blank","audience":"  "},
      {"origin":"mailto:x@y","audience":"a"},
      {"origin":"https://n","audience":7},
      "https://x"]})");
  EXPECT_EQ(parse_api_origins(&auth),
            (std::vector<ApiOrigin>{{"https://h:8443", "api"}, {"https://h", "default-port"}}));
  EXPECT_TRUE(parse_api_origins(nullptr).empty());
}

TEST(HostAppProfileTest, AuthScopesGoToTheFirstRowOfTheirFamily) {
  // The family is the part before the colon, so crm:read and crm both go to row a, which comes
  // before row b. openid goes nowhere, because the one row that names it has a number for an id.
  const HostAppProfile profile = profile_of(R"({
      "auth":{"scopes":["openid","crm:read","crm","mail:send"]},
      "mcp":{"sors":[{"id":"a","scopeFamily":"crm"},{"id":"b","scopeFamily":"crm"},{"id":"c","scopeFamily":"mail"},
                     {"id":7,"scopeFamily":"openid"}]}})");
  EXPECT_EQ(auth_scopes_by_mcp_row(profile), (std::map<std::string, std::vector<std::string>>{
                                                 {"a", {"crm:read", "crm"}}, {"c", {"mail:send"}}}));
}

TEST(HostAppProfileTest, FileRootsExpandUnderTheHomeFolder) {
  // HOME is unset so that USERPROFILE has to supply the home folder.
  ScopedEnv env({{"HOME", std::nullopt}, {"USERPROFILE", "/home/ana"}});
  // The blank root and the number are dropped from the result, and /abs passes through unchanged.
  const HostAppProfile profile = profile_of(R"({"fsRoots":["~","~/Docs"," ","/abs",3]})");
  EXPECT_EQ(expand_fs_roots(profile), (std::vector<fs::path>{"/home/ana", "/home/ana/Docs", "/abs"}));
  // Without a home folder the roots that start with a tilde are left out, not turned into paths
  // such as /Docs.
  ScopedEnv no_home({{"USERPROFILE", ""}});
  EXPECT_EQ(expand_fs_roots(profile), (std::vector<fs::path>{"/abs"}));
}

// A built app: web/ holds the page, the app folder above it the manifest and the registry.
class AppFilesTest : public ::testing::Test {
 protected:
  fs::path web() const { return app_.path() / "web"; }
  TempDir app_;
  // Collects what is logged under this target, for the tests that look for the failing-closed
  // message.
  base::testing::LogCapture log_{"morva_scene::web_page_runtime::host_functions::metadata"};
};

TEST_F(AppFilesTest, TheParentManifestAloneDecides) {
  app_.write("web/zuno-package.json", R"({"capabilities":["host.fs"]})");
  ASSERT_TRUE(find_app_manifest(web()));
  EXPECT_EQ((*find_app_manifest(web()))["capabilities"][0], "host.fs");

  // A file the app wrote into its own folder cannot add to the manifest above it.
  app_.write("zuno-package.json", R"({"capabilities":["host.env"]})");
  EXPECT_EQ(*find_app_manifest(web()), Json::parse(R"({"capabilities":["host.env"]})"));

  // A broken parent manifest gives an empty object, not an absent one. Falling back to the copy in
  // web/ would grant host.fs here.
  app_.write("zuno-package.json", "{");
  EXPECT_EQ(*find_app_manifest(web()), Json::object());
  EXPECT_NE(log_.text().find("host: " + (app_.path() / "zuno-package.json").string() +
                             " exists but could not be read as JSON \u2014 failing closed (no grants)"),
            std::string::npos)
      << log_.text();
  EXPECT_TRUE(host_app_from_manifest(*find_app_manifest(web())).capabilities.empty());
}

TEST_F(AppFilesTest, NoManifestWithoutAReadablePageFolderFile) {
  EXPECT_FALSE(find_app_manifest(web()));
  // With nothing in the folder above, a broken file in web/ counts as no manifest at all.
  app_.write("web/zuno-package.json", "{");
  EXPECT_FALSE(find_app_manifest(web()));
}

TEST_F(AppFilesTest, ARegistryThatCannotBeReadFailsClosed) {
  const HostAppProfile declared = profile_of(R"({"capabilities":["host.env","host.path"]})");
  auto granted_with = [&](std::optional<ConsentRecord> record) {
    HostAppProfile profile = declared;
    profile.consent_record = std::move(record);
    return granted_capabilities(profile, {"media.camera.capture"});
  };
  // No registry file means no consent record, and then all declared capabilities are granted,
  // along with the one passed in.
  EXPECT_EQ(granted_with(find_consent_record(web())),
            (std::set<std::string, std::less<>>{"host.env", "host.path", "media.camera.capture"}));

  app_.write("registry.json", R"({"capabilities":["host.env",4],"scopes":["crm:read"]})");
  const std::optional<ConsentRecord> record = find_consent_record(web());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->scopes, std::vector<std::string>{"crm:read"});
  // With a record, a capability must appear in it to be granted: host.path and the camera
  // capability do not, and 4 is no string.
  EXPECT_EQ(granted_with(record), (std::set<std::string, std::less<>>{"host.env"}));

  // Broken JSON and a folder in the registry's place must both give a record that grants nothing.
  // Giving no record would grant everything declared, as in the first case above.
  for (const bool folder : {false, true}) {
    // Clears what the previous step left under the name, or the folder could not take its place.
    fs::remove_all(app_.path() / "registry.json");
    if (folder) {
      app_.mkdir("registry.json");
    } else {
      app_.write("registry.json", "{");
    }
    const std::optional<ConsentRecord> broken = find_consent_record(web());
    ASSERT_TRUE(broken) << folder;
    EXPECT_TRUE(granted_with(broken).empty()) << folder;
    EXPECT_NE(log_.text().find("exists but is not valid JSON \u2014 failing closed (no grants)"), std::string::npos);
  }
}

TEST(DevManifestTest, ReadsJsonAndNamesThePathInEachFailure) {
  const TempDir scratch;
  const fs::path& dir = scratch.path();
  // The temporary stream is closed at the end of the statement, so the text is on disk before it
  // is read.
  std::ofstream(dir / "good.json") << R"({"appUniversalName":"notes"})";
  std::ofstream(dir / "bad.json") << "{not json";

  auto good = read_dev_manifest(dir / "good.json");
  ASSERT_TRUE(good.has_value()) << good.error().render();
  EXPECT_EQ((*good)["appUniversalName"], "notes");

  auto missing = read_dev_manifest(dir / "missing.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "could not read ZUNO dev manifest " + (dir / "missing.json").string());
  EXPECT_EQ(missing.error().causes(), std::vector<std::string>{"No such file or directory"});

  // A folder exists but cannot be read as a file, so it fails with the reading error and not the
  // JSON one.
  auto folder = read_dev_manifest(dir);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().message(), "could not read ZUNO dev manifest " + dir.string());

  auto bad = read_dev_manifest(dir / "bad.json");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "ZUNO dev manifest is not valid JSON: " + (dir / "bad.json").string());
  ASSERT_EQ(bad.error().causes().size(), 1u);
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test. The byte number after it is left open.
  EXPECT_EQ(bad.error().causes()[0].rfind("syntax error at byte ", 0), 0u) << "the cause quotes none of the file";
}

}  // namespace
}  // namespace morva::host
