// morva-runpage over HTTP: a page from a loopback server whose deferred script and module graph come through the
// loader's sub-resource requests, and whose slow images hold its load event.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-net/tests/loopback_server.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::net::testing::LoopbackServer;
using morva::net::testing::Reply;
using morva::net::testing::route_table;

// Each test serves a page and its resources from a loopback server, runs the morva-runpage tool on
// it as a child process and compares the JSON printed for an --eval expression. What the tool
// asked for is checked through the requests the server recorded. The child gets its own HOME and
// font configuration, so the user's settings do not reach it.
Reply javascript(std::string body) { return Reply{200, {{"Content-Type", "text/javascript"}}, std::move(body)}; }

TEST(RunPageNetworkTest, AnHttpPageLoadsItsScriptsAndModulesThroughTheLoader) {
  // The addresses are relative at each level: the page's main.js becomes /app/main.js, and its
  // './lib/n.js' becomes /app/lib/n.js.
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
  // The deferred script creates `seen` and the module pushes 5 onto it, so this also checks their
  // order: a module run first would find no `seen`. A loopback address counts as a secure context
  // even over plain HTTP, hence true.
  EXPECT_EQ(result.out, "[true,\"object\",5]\n");
  EXPECT_EQ(server.count("/app/lib/n.js"), 1u);
  // Covers the classic script, the module and the module it imports; the page's own request is
  // passed over.
  for (const auto& request : server.requests()) {
    if (request.path.ends_with(".js")) {
      EXPECT_EQ(request.header("Accept"), "application/javascript, text/javascript, */*") << request.path;
    }
  }
}

TEST(RunPageNetworkTest, AnExternalImportMapComesThroughTheLoaderBeforeTheModulesLoad) {
  // './n.js' is resolved against the address of the map, not of the page, so 'lib' leads to
  // /maps/n.js; the server has no /n.js.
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
  // Without this flag the loop would pass unnoticed if the map had never been requested.
  bool seen = false;
  for (const auto& request : server.requests()) {
    if (request.path != "/maps/map.json") continue;
    seen = true;
    EXPECT_EQ(request.header("Accept"), "application/importmap+json, application/json, text/plain, */*");
  }
  EXPECT_TRUE(seen);
}

// A 1 × 1 PNG of rgb(0, 204, 51).
std::string green_png() {
  // The length is given because the data contains zero bytes; read as a C string it would end
  // after the first 8.
  return {
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00"
    "\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\x38\x63\x0c\x00\x01\xcf\x01\x00\x7d\xa4\x15"
    "\xd3\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69};
}

// The window's load waits for the images the page was parsed with, whether they come or fail, so an onload that
// draws one into a canvas draws it.
TEST(RunPageNetworkTest, TheLoadEventWaitsForTheDocumentsSlowImages) {
  // `seen` is the joined list of events in the order they fired, and `pixel` is the canvas's RGBA
  // value read inside onload.
  struct Case {
    const char* page;
    const char* seen;
    const char* pixel;
  };
  // A missing image makes drawImage throw, which the page catches, so the canvas keeps its
  // transparent [0,0,0,0]. The first page listens to no img event and so reports the window's load
  // alone.
  const std::vector<Case> cases = {
      {"/slow.html", "window load", "[0,204,51,255]"},
      {"/slow-listened.html", "img load,window load", "[0,204,51,255]"},
      {"/missing.html", "img error,window load", "[0,0,0,0]"},
  };
  // `listen`: the page's script listens to the img's events; else no script reaches the img before its onload.
  const auto page_of = [](const char* path, bool listen) {
    // The script stands after the img, but the delayed reply leaves it time to add its listeners
    // before load or error fires.
    return Reply{200,
                 {{"Content-Type", "text/html"}},
                 std::string("<canvas width=1 height=1></canvas><img src=") + path +
                     "><script>globalThis.seen = []; globalThis.pixel = null;" +
                     (listen ? "const img = document.querySelector('img');"
                               "img.addEventListener('load', () => seen.push('img load'));"
                               "img.addEventListener('error', () => seen.push('img error'));"
                             : "") +
                     "onload = () => { seen.push('window load');"
                     "const ctx = document.querySelector('canvas').getContext('2d');"
                     "try { ctx.drawImage(document.querySelector('img'), 0, 0); } catch (e) {}"
                     "pixel = Array.from(ctx.getImageData(0, 0, 1, 1).data); };</script>"};
  };
  // The 700 ms delay keeps the images out until well after the scripts have run; a load event that
  // did not wait would draw nothing and leave the pixel transparent.
  LoopbackServer server(route_table({
      {"/slow.png", Reply{.headers = {{"Content-Type", "image/png"}},
                          .body = green_png(),
                          .delay = std::chrono::milliseconds(700)}},
      {"/missing.png", Reply{.status = 404, .delay = std::chrono::milliseconds(700)}},
      {"/slow.html", page_of("/slow.png", false)},
      {"/slow-listened.html", page_of("/slow.png", true)},
      {"/missing.html", page_of("/missing.png", true)},
  }));
  morva::base::testing::TempDir home;
  zog::text::testing::TestFonts fonts;
  for (const Case& c : cases) {
    // Each turn waits a second at most for an image: enough turns for a loaded machine.
    const auto result = morva::base::testing::run_child(
        MORVA_RUNPAGE, {server.url(c.page), "--ticks", "60", "--eval", "[seen.join(), pixel]"},
        {{"FONTCONFIG_FILE", fonts.config_file().string()}, {"HOME", home.path().string()}});
    ASSERT_EQ(result.exit_code, 0) << c.page << "\n" << result.err;
    // For the first case the whole line is ["window load",[0,204,51,255]].
    EXPECT_EQ(result.out, std::string("[\"") + c.seen + "\"," + c.pixel + "]\n") << c.page << "\n" << result.err;
  }
}

}  // namespace
