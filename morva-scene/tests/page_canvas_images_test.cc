// Canvas drawing with a page's images from a loopback server reached as two origins (127.0.0.1 and "localhost"):
// what cross-origin pixels taint and what CORS keeps readable, and toBlob's encode job.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "morva-js/assets/encode.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-net/tests/loopback_server.h"
#include "page_runtime_fixture.h"

namespace morva::scene {
namespace {

using net::testing::LoopbackServer;
using net::testing::Reply;
using testing::LivePageRuntime;

// A 1 × 1 opaque green PNG.
std::string green_png() {
  js::EncodeOutputBuffer out;
  const std::uint8_t green[] = {0, 255, 0, 255};
  EXPECT_TRUE(js::encode_png(green, 1, 1, out));
  return {out.bytes().begin(), out.bytes().end()};
}

struct ImageServer {
  ImageServer()
      : server([](const net::testing::SeenRequest& request) {
          Reply reply{.headers = {{"Content-Type", "image/png"}}, .body = green_png()};
          if (request.path == "/cors.png") reply.headers.emplace_back("Access-Control-Allow-Origin", "*");
          if (request.path == "/page.html") reply = Reply{.headers = {{"Content-Type", "text/html"}}, .body = "<p>"};
          return reply;
        }) {}
  // The same server under the other origin.
  [[nodiscard]] std::string other(const std::string& path) const {
    return "http://localhost:" + std::to_string(server.port()) + path;
  }
  LoopbackServer server;
};

// Turns of the page's task pump until `done` answers "true" (at most 10 s).
bool pump_until(LivePageRuntime& page, const std::string& done) {
  for (int i = 0; i < 1000; ++i) {
    (void)js::pump_step_without_frame(page.runtime->engine);
    if (page.js(done) == "true") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

constexpr std::string_view kCanvases =
    "<body><canvas id=c width=4 height=4></canvas><canvas id=k width=4 height=4></canvas>"
    "<canvas id=z width=4 height=4></canvas></body>";

TEST(PageCanvasImages, CrossOriginPixelsTaintAndCorsKeepsThemReadable) {
  ImageServer images;
  LivePageRuntime page{std::string(kCanvases), images.server.url("/page.html")};
  ASSERT_TRUE(page.runtime);
  ASSERT_EQ(page.js("globalThis.loaded = 0; function image(url, cors) { var i = new Image(); "
                    "if (cors) i.setAttribute('crossorigin', 'anonymous'); i.onload = () => ++loaded; "
                    "i.onerror = () => { loaded = -100; }; i.src = url; return i; } "
                    "globalThis.cross = image('" + images.other("/plain.png") + "', false); "
                    "globalThis.cors = image('" + images.other("/cors.png") + "', true); "
                    "globalThis.same = image('/plain.png', false); 0"),
            "0");
  ASSERT_TRUE(pump_until(page, "loaded === 3")) << page.js("loaded");

  // A same-origin image draws and reads back; a CORS-approved one from the other origin too.
  EXPECT_EQ(page.js("var k = document.getElementById('k').getContext('2d'); k.drawImage(same, 0, 0); "
                    "k.drawImage(cors, 1, 0); Array.from(k.getImageData(0, 0, 2, 1).data).join()"),
            "0,255,0,255,0,255,0,255");
  // A zero-width draw of a cross-origin image paints nothing and taints nothing.
  EXPECT_EQ(page.js("var z = document.getElementById('z').getContext('2d'); z.drawImage(cross, 0, 0, 0, 4); "
                    "z.getImageData(0, 0, 1, 1).data.length"),
            "4");

  EXPECT_EQ(page.js("var c = document.getElementById('c'), x = c.getContext('2d'); x.drawImage(cross, 0, 0); "
                    "var out = []; function t(f) { try { f(); out.push('ok'); } catch (e) { "
                    "out.push(e.name + ': ' + e.message); } } t(() => x.getImageData(0, 0, 1, 1)); "
                    "t(() => c.toDataURL()); t(() => c.toBlob(() => {})); "
                    "t(() => x.putImageData(new ImageData(1, 1), 0, 0)); out.join(' | ')"),
            "SecurityError: Canvas pixel operation failed | SecurityError: Canvas export denied | "
            "SecurityError: Canvas export denied | ok");
  // Its pattern taints the canvas it is assigned on.
  EXPECT_EQ(page.js("var p = k.createPattern(cross, 'repeat'); k.fillStyle = p; "
                    "try { k.getImageData(0, 0, 1, 1); 'readable' } catch (e) { e.name }"),
            "SecurityError");
}

TEST(PageCanvasImages, ToBlobEncodesAsAJob) {
  ImageServer images;
  LivePageRuntime page{std::string(kCanvases), images.server.url("/page.html")};
  ASSERT_TRUE(page.runtime);
  ASSERT_EQ(page.js("globalThis.blob = undefined; var c = document.getElementById('c'), x = c.getContext('2d'); "
                    "x.fillStyle = '#f00'; x.fillRect(0, 0, 4, 4); c.toBlob(b => { blob = b; }); "
                    "x.fillStyle = '#00f'; x.fillRect(0, 0, 4, 4); String(blob)"),
            "undefined")
      << "the callback runs in a later task";
  ASSERT_TRUE(pump_until(page, "blob !== undefined"));
  EXPECT_EQ(page.js("blob.type"), "image/png");
  // The picture is the one of the call: decoded back, it is red.
  ASSERT_EQ(page.js("globalThis.decoded = null; createImageBitmap(blob).then(b => { "
                    "var k = document.getElementById('k').getContext('2d'); k.drawImage(b, 0, 0); "
                    "decoded = Array.from(k.getImageData(0, 0, 1, 1).data).join(); }); 0"),
            "0");
  ASSERT_TRUE(pump_until(page, "decoded !== null"));
  EXPECT_EQ(page.js("decoded"), "255,0,0,255");
}

}  // namespace
}  // namespace morva::scene
