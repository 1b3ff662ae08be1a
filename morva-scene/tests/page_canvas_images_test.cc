// Canvas drawing with a page's images from a loopback server reached as two origins (127.0.0.1 and "localhost"):
// what cross-origin pixels taint and what CORS keeps readable, toBlob's encode job, and the two roads an image draw
// takes to the natives.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

TEST(PageCanvasImages, PlainImageDrawsMatchTheRequestRoad) {
  // A 5 × 4 picture of mixed colours, some translucent, some clear.
  std::vector<std::uint8_t> texels;
  for (std::uint8_t i = 0; i < 20; ++i) {
    texels.insert(texels.end(), {static_cast<std::uint8_t>(i * 53), static_cast<std::uint8_t>(255 - i * 11),
                                 static_cast<std::uint8_t>(i * 97),
                                 static_cast<std::uint8_t>(i % 4 == 3 ? 0 : 90 + i * 8)});
  }
  js::EncodeOutputBuffer out;
  ASSERT_TRUE(js::encode_png(texels, 5, 4, out));
  const std::string png(out.bytes().begin(), out.bytes().end());
  LoopbackServer server([&png](const net::testing::SeenRequest& request) {
    if (request.path == "/page.html") return Reply{.headers = {{"Content-Type", "text/html"}}, .body = "<p>"};
    return Reply{.headers = {{"Content-Type", "image/png"}}, .body = png};
  });
  LivePageRuntime page{"<body><canvas id=a width=40 height=30></canvas><canvas id=b width=40 height=30></canvas>"
                       "<canvas id=c width=40 height=30></canvas></body>",
                       server.url("/page.html")};
  ASSERT_TRUE(page.runtime);
  // Each draw is made three times: as it stands; under a clip of the whole canvas, which sends it the general way
  // (as a request to be read) without changing a pixel; and with a shadow colour but no blur or offset, which draws
  // no shadow and so stays on the numbers road. The actions the natives were asked for are counted.
  ASSERT_EQ(page.js("globalThis.loaded = false; globalThis.p = new Image(); p.onload = () => { loaded = true; };"
                    " p.src = '/picture.png'; globalThis.asked = []; const paths = globalThis.__morva_canvasPaths;"
                    " globalThis.__morva_canvasPaths = function (action) { asked.push(action);"
                    " return paths.apply(this, arguments); }; 0"),
            "0");
  ASSERT_TRUE(pump_until(page, "loaded"));
  const char* const draws[] = {
      "x.drawImage(p, 3, 2)",
      "x.drawImage(p, 1.5, 0.25, 23, 17)",
      "x.drawImage(p, 1, 1, 3, 2, 2, 3, 20, 9)",
      "x.drawImage(p, -1, 5, 2, 8, 30, 2, -12, 14)",
      "x.setTransform(0, 1.5, -2, 0, 30, 1); x.drawImage(p, 2, 2, 9, 7)",
      "x.scale(1.25, 0.75); x.drawImage(p, 2.5, 1, 17, 13)",
      "x.globalAlpha = 0.6; x.imageSmoothingEnabled = false; x.drawImage(p, 0, 0, 31, 19)",
      "x.globalAlpha = 0.3; x.drawImage(p, 6, 3, 27, 21)",
      "x.drawImage(p, 4, 4, 0, 9)",
  };
  for (const char* draw : draws) {
    // The actions each way asked for, then the first byte where the two pictures differ (-1 for none).
    const std::string each_way =
        "(() => { const asks = [], pictures = []; for (const id of ['a', 'b', 'c']) {"
        " const c = document.getElementById(id); c.width = 40; const x = c.getContext('2d');"
        " x.fillStyle = 'rgba(20, 140, 200, 0.5)'; x.fillRect(0, 0, 40, 30);"
        " if (id === 'b') { x.beginPath(); x.rect(0, 0, 40, 30); x.clip(); }"
        " if (id === 'c') x.shadowColor = 'rgba(0, 0, 0, 0.5)'; asked.length = 0; " +
        std::string(draw) +
        "; asks.push(asked.join()); pictures.push(x.getImageData(0, 0, 40, 30).data); }"
        " return asks.join(' ') + ' ' + pictures[0].findIndex((byte, i) => byte !== pictures[1][i] ||"
        " byte !== pictures[2][i]); })()";
    EXPECT_EQ(page.js(each_way), "imageNumbers image imageNumbers -1") << draw;
  }
  // A draw at the image's own size lands its texels as they are.
  EXPECT_EQ(page.js("(() => { const c = document.getElementById('a'); c.width = 40; const x = c.getContext('2d');"
                    " x.drawImage(p, 0, 0);"
                    " return Array.from(x.getImageData(0, 0, 1, 1).data).join(); })()"),
            "0,255,0,90");
  // The numbers are the script's own to send, but any script can call the native: a request that does not read
  // is refused before anything is drawn. Each case changes one number of a request that draws.
  ASSERT_EQ(page.js("globalThis.request = (change) => { const x = document.getElementById('a').getContext('2d');"
                    " const n = new Float64Array(20); n[0] = __morva_image_source(p).image;"
                    " n[1] = Number(__morva_canvas2dInternals.record(x).snapshot.id); n[9] = n[10] = 4;"
                    " n[12] = n[15] = n[18] = n[19] = 1; change(n); x.clearRect(0, 0, 40, 30);"
                    " const answer = __morva_canvasPaths('imageNumbers', 'a', n, n.length);"
                    " return String(answer) + ' ' + (x.getImageData(1, 1, 1, 1).data[3] > 0); }; 0"),
            "0");
  EXPECT_EQ(page.js("request(() => {})"), "undefined true");
  const char* const malformed[] = {
      "n[0] = 1.5", "n[0] = -1", "n[1] = 0.5", "n[1] = -1", "n[2] = 2", "n[11] = 0.5",
      "n[19] = 3", "n[7] = Infinity", "n[12] = NaN", "n[18] = NaN", "n[18] = 2",
  };
  for (const char* change : malformed) {
    EXPECT_EQ(page.js("request((n) => { " + std::string(change) + "; })"), R"({"error":"TypeError"} false)")
        << change;
  }
  EXPECT_EQ(page.js("(() => { const n = new Float64Array(19);"
                    " return __morva_canvasPaths('imageNumbers', 'a', n, 19); })()"),
            R"({"error":"TypeError"})");
}

}  // namespace
}  // namespace morva::scene
