// The modules' methods on their own: host.env's map and key rule, host.path's operations, host.actions' checks.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "host-functions/lexical_path.h"
#include "host-functions/modules/actions.h"
#include "host-functions/modules/env.h"
#include "host-functions/modules/path.h"
#include "morva-base/testing/scoped_env.h"

namespace morva::host {
namespace {

using base::json::Json;
using base::testing::ScopedEnv;

// The placeholder text makes a call that unexpectedly succeeds show up as a plain string mismatch,
// and error() is read only when there is an error.
std::string error_of(const HostResult& result) { return result ? "<no error>" : result.error().to_string(); }

// A helper that returns a value cannot use ASSERT macros, so a map that fails to build is recorded
// with ADD_FAILURE and the caller goes on with an empty one.
EnvMap env_of(const char* manifest, std::string_view page_url = "file:///apps/a/web/index.html") {
  auto env = build_env_map(host_app_from_manifest(Json::parse(manifest)), page_url);
  if (!env) ADD_FAILURE() << env.error().to_string();
  return env.value_or(EnvMap{});
}

TEST(HostEnvTest, MapHoldsTheManifestThenTheRuntimeAndPageFacts) {
  // With the process variable unset and no issuer in the manifest, runtime.kyxIssuer has no
  // source, so the exact key list below must not contain it.
  ScopedEnv unset({{"MORVA_KYX_ISSUER", std::nullopt}});
  // The manifest lists B before A and claims runtime.os itself. The keys still come out sorted,
  // and the runtime's own "linux" replaces the claimed "windows".
  const EnvMap env = env_of(R"({"env":{"B":"2","A":"1","runtime.os":"windows"}})");
  std::vector<std::string> keys;
  for (const auto& [key, value] : env) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B", "app.origin", "app.pageUrl", "runtime.arch",
                                            "runtime.executable", "runtime.name", "runtime.os"}));
  EXPECT_EQ(env.at("runtime.os"), "linux");
  // A file page has an opaque origin, which serialises as the string "null", not as a JSON null.
  // The https page further down keeps its non-default port 8443.
  EXPECT_EQ(env.at("app.origin"), "null");
  EXPECT_EQ(env.at("app.pageUrl"), "file:///apps/a/web/index.html");
  EXPECT_EQ(env.at("runtime.arch"), runtime_arch());
  EXPECT_TRUE(std::filesystem::path(env.at("runtime.executable")).is_absolute());
  EXPECT_EQ(env_of("{}", "https://app.test:8443/x").at("app.origin"), "https://app.test:8443");
}

TEST(HostEnvTest, KyxIssuerPrefersTheProcessEnvironment) {
  const char* manifest = R"({"env":{"MORVA_KYX_ISSUER":"https://manifest"}})";
  {
    // The inner scope ends before the blank value is set. Only runtime.kyxIssuer follows the
    // process; the manifest's entry keeps its own value under its own key.
    ScopedEnv process({{"MORVA_KYX_ISSUER", "https://process"}});
    const EnvMap env = env_of(manifest);
    EXPECT_EQ(env.at("runtime.kyxIssuer"), "https://process");
    EXPECT_EQ(env.at("MORVA_KYX_ISSUER"), "https://manifest");
  }
  // A value of only spaces counts as absent. From the process it falls back to the manifest, and
  // from the manifest it leaves the key out of the map.
  ScopedEnv blank({{"MORVA_KYX_ISSUER", "  "}});
  EXPECT_EQ(env_of(manifest).at("runtime.kyxIssuer"), "https://manifest");
  EXPECT_FALSE(env_of(R"({"env":{"MORVA_KYX_ISSUER":" "}})").contains("runtime.kyxIssuer"));
}

TEST(HostEnvTest, AManifestKeyThatBreaksTheRuleFailsTheMap) {
  // One bad key fails the whole build; it is not dropped to keep the rest.
  auto env = build_env_map(host_app_from_manifest(Json::parse(R"({"env":{"a b":"x"}})")), "about:blank");
  ASSERT_FALSE(env);
  EXPECT_EQ(env.error().to_string(), "host env keys may contain only letters, numbers, '.', '_', '-', and ':'");
}

TEST(HostEnvTest, GetAndHasCheckTheTrimmedKeyAndLookUpTheKeyAsGiven) {
  const EnvMap env{{"runtime.os", "linux"}, {"a", "1"}, {std::string(128, 'k'), "long"}};
  auto get = [&](const std::string& key) {
    return run_env_method(env, EnvMethod::Get, Json{{"key", key}});
  };
  EXPECT_EQ(*get("runtime.os"), Json("linux"));
  // A well-formed key that is not in the map answers null, not an error, and the lookup is
  // case-sensitive.
  EXPECT_EQ(*get("RUNTIME.OS"), Json(nullptr));
  // The check sees "a" after trimming and passes, but the lookup uses " a " and finds nothing. In
  // "a b" the space is inside, survives trimming and fails the check.
  EXPECT_EQ(*get(" a "), Json(nullptr));
  EXPECT_EQ(*get(std::string(128, 'k')), Json("long"));
  EXPECT_EQ(error_of(get("")), "host env keys must not be empty");
  EXPECT_EQ(error_of(get(std::string(129, 'k'))), "host env keys must be at most 128 bytes");
  EXPECT_EQ(error_of(get("a b")), "host env keys may contain only letters, numbers, '.', '_', '-', and ':'");
  EXPECT_EQ(*run_env_method(env, EnvMethod::Has, Json{{"key", "a"}}), Json(true));
  EXPECT_EQ(*run_env_method(env, EnvMethod::Has, Json{{"key", " a"}}), Json(false));
  EXPECT_EQ(error_of(run_env_method(env, EnvMethod::Has, Json{{"key", 1}})), "missing string field: key");
}

TEST(HostPathTest, OperationsFollowThePlatformRulesInSlashForm) {
  struct Case {
    PathMethod method;
    const char* args;
    const char* answer;
  };
  using enum PathMethod;
  // Join drops empty and non-string segments, so ["a",7,"..","b"] becomes a, .., b and then "b". A
  // rooted segment restarts the path but keeps the drive: "C:/x" with "/y" gives "C:/y". Another
  // drive replaces everything. A share is a root: from "//h/s/a", the first ".." removes a and the
  // second has nothing left to remove, giving "//h/s/b".
  const Case cases[] = {
      {Join, R"({"segments":["a","","b/c"]})", "a/b/c"},
      {Join, R"({"segments":["a","","b\\c"]})", "a/b/c"},
      {Join, R"({"segments":[]})", "."},
      {Join, R"({"segments":["a","/b"]})", "/b"},
      {Join, R"({"segments":["C:/x","D:y"]})", "D:y"},
      {Join, R"({"segments":["C:/x","/y"]})", "C:/y"},
      {Join, R"({"segments":["a",7,"..","b"]})", "b"},
      {Join, R"({"segments":["//h/s/a","../../b"]})", "//h/s/b"},
      {Normalize, R"({"path":"a/./b/../c/"})", "a/c"},
      {Normalize, R"({"path":"../a"})", "../a"},
      {Normalize, R"({"path":"/../a"})", "/a"},
      {Normalize, R"({"path":"/a/b/../c"})", "/a/c"},
      {Normalize, R"({"path":""})", "."},
      {Normalize, R"({"path":"C:\\x\\..\\y"})", "C:/y"},
      {Basename, R"({"path":"dir/file.txt"})", "file.txt"},
      {Basename, R"({"path":"dir/"})", "dir"},
      {Basename, R"({"path":".."})", ""},
      {Basename, R"({"path":"C:"})", ""},
      {Dirname, R"({"path":"a.txt"})", "."},
      {Dirname, R"({"path":"/a"})", "/"},
      {Dirname, R"({"path":"C:/x/y"})", "C:/x"},
      {Dirname, R"({"path":"/"})", "."},
      {Dirname, R"({"path":"a/b/."})", "a"},
      {Extname, R"({"path":"a.tar.gz"})", ".gz"},
      {Extname, R"({"path":".bashrc"})", ""},
      {Extname, R"({"path":"a."})", "."},
      {Extname, R"({"path":"x.d/file"})", ""},
  };
  for (const Case& c : cases) {
    const HostResult answer = run_path_method(c.method, Json::parse(c.args));
    ASSERT_TRUE(answer) << c.args << ": " << answer.error().to_string();
    // The failure label indexes kPathMethods by the enum's value, so that table must stay in the
    // order of PathMethod.
    EXPECT_EQ(*answer, Json(c.answer)) << kPathMethods[static_cast<std::size_t>(c.method)] << " " << c.args;
  }
  EXPECT_EQ(error_of(run_path_method(PathMethod::Join, Json::parse(R"({"segments":3})"))),
            "host.path.join requires segments");
  EXPECT_EQ(error_of(run_path_method(PathMethod::Basename, Json::parse("{}"))), "missing string field: path");
}

TEST(HostPathTest, SlashFormReplacesIllFormedText) {
  // A lone 0xFF byte is not valid UTF-8 and becomes U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(to_slash_path("a\\b\xff"), "a/b\xEF\xBF\xBD");
  const LexicalPath share = lex_path("\\\\host\\share\\x");
  // Host and share together form the prefix, so names starts after them. Unlike to_slash_path, the
  // prefix keeps its backslashes.
  EXPECT_EQ(share.prefix, "\\\\host\\share");
  EXPECT_EQ(share.names, std::vector<std::string>{"x"});
}

TEST(HostActionsTest, InvokeChecksEachMemberAndRefusesWhatTheReaderRefuses) {
  struct Case {
    std::string args;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"appId":"a","actionName":"b"})", ""},
      {R"(["a","b"])", ""},
      {R"({"appId":"a","actionName":")" + std::string(256, 'x') + R"("})", ""},
      {R"({"appId":"a","actionName":")" + std::string(257, 'x') + R"("})", "host.actions.invoke actionName is too long"},
      {R"({"appId":" ","actionName":"x"})", "host.actions.invoke requires appId"},
      {R"({"appId":"a","actionName":"  "})", "host.actions.invoke requires actionName"},
      {R"({"appId":"a\u0000b","actionName":"x"})", "host.actions.invoke appId cannot contain NUL bytes"},
      {R"({"appId":"a","actionName":"x","requestId":"r\u0000"})", "host.actions.invoke requestId cannot contain NUL bytes"},
  };
  for (const Case& c : cases) {
    auto request = read_action_invoke_request(c.args);
    EXPECT_EQ(request ? std::string() : request.error().to_string(), c.error) << c.args;
  }
  // The array form is positional, app id first. What it leaves out defaults to an empty request id
  // and a null input.
  const auto pair = read_action_invoke_request(R"(["a","b"])");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->request_id, "");
  EXPECT_TRUE(pair->input.is_null());
  // These fail on shape: too few elements, a repeated name, a missing or mistyped member, text
  // after the object, and text that is not JSON. Only the wire code is compared, so the wording
  // may change.
  for (const char* refused : {R"(["a"])", R"({"appId":"a","appId":"b","actionName":"x"})", R"({"appId":"a"})",
                              R"({"appId":1,"actionName":"x"})", R"({"appId":"a","actionName":"x"} x)", "undefined"}) {
    auto request = read_action_invoke_request(refused);
    ASSERT_FALSE(request) << refused;
    EXPECT_EQ(request.error().wire_code(), "invalid_argument") << refused;
  }
  EXPECT_EQ(*run_actions_method(ActionsMethod::Invoke, R"({"appId":"a","actionName":"b","input":{"n":1}})"),
            Json(nullptr));
  EXPECT_FALSE(run_actions_method(ActionsMethod::List, "{"));
}

}  // namespace
}  // namespace morva::host
