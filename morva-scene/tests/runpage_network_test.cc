// morva-runpage over HTTP: a page from a loopback server whose deferred script and module graph come through the
// loader's sub-resource requests.
#include <gtest/gtest.h>

#include <string>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-net/tests/loopback_server.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::net::testing::LoopbackServer;
using morva::net::testing::Reply;
using morva::net::testing::route_table;

Reply javascript(std::string body) { return Reply{200, {{"Content-Type", "text/javascript"}}, std::move(body)}; }

TEST(RunPageNetworkTest, AnHttpPageLoadsItsScriptsAndModulesThroughTheLoader) {
  LoopbackServer server(route_table({
      {"/app/page.html", Reply{200,
                               {{"Content-Type", "text/html"}},
                               "<script src=deferred.js defer></script><script type=module src=main.js></script>"}},
      {"/app/deferred.js", javascript("globalThis.seen = [isSecureContext, typeof location];")},
      {"/app/main.js", javascript("import {n} from './lib/n.js'; seen.push(n);")},
      {"/app/lib/n.js", javascript("export const n = 5;")},
  }));
  morva::base::testing::TempDir home;
  zog::text::testing::TestFonts fonts;
  const auto result = morva::base::testing::run_child(
      MORVA_RUNPAGE, {server.url("/app/page.html"), "--eval", "seen"},
      {{"FONTCONFIG_FILE", fonts.config_file().string()}, {"HOME", home.path().string()}});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "[true,\"object\",5]\n");
  EXPECT_EQ(server.count("/app/lib/n.js"), 1u);
  for (const auto& request : server.requests()) {
    if (request.path.ends_with(".js")) {
      EXPECT_EQ(request.header("Accept"), "application/javascript, text/javascript, */*") << request.path;
    }
  }
}

TEST(RunPageNetworkTest, AnExternalImportMapComesThroughTheLoaderBeforeTheModulesLoad) {
  LoopbackServer server(route_table({
      {"/page.html",
       Reply{200,
             {{"Content-Type", "text/html"}},
             "<script type=importmap src=/maps/map.json></script><script type=module>import {n} from 'lib'; "
             "globalThis.n = n;</script>"}},
      {"/maps/map.json",
       Reply{200, {{"Content-Type", "application/importmap+json"}}, R"({"imports": {"lib": "./n.js"}})"}},
      {"/maps/n.js", javascript("export const n = 'mapped';")},
  }));
  morva::base::testing::TempDir home;
  zog::text::testing::TestFonts fonts;
  const auto result = morva::base::testing::run_child(
      MORVA_RUNPAGE, {server.url("/page.html"), "--eval", "n"},
      {{"FONTCONFIG_FILE", fonts.config_file().string()}, {"HOME", home.path().string()}});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "\"mapped\"\n");
  bool seen = false;
  for (const auto& request : server.requests()) {
    if (request.path != "/maps/map.json") continue;
    seen = true;
    EXPECT_EQ(request.header("Accept"), "application/importmap+json, application/json, text/plain, */*");
  }
  EXPECT_TRUE(seen);
}

}  // namespace
