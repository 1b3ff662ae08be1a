// An image a page's script inserts, fetched from a loopback server: once its bytes arrive and are decoded, the
// element lays out at the image's natural size. More images than the page may decode at once all load.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "morva-base/url.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::scene {
namespace {

using net::testing::LoopbackServer;
using net::testing::Reply;

// A 7 x 5 PNG.
const std::string kPng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x07\x00\x00\x00\x05\x08\x02\x00\x00\x00\x06\xf8\x61\x8f\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x80\x89\xb0\x08\x51\x45\x14\x00\xa1\x2f\x22\xde\x7b\x95\x7d\x9f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 75);

TEST(RunnerImageFetchTest, AFetchedImageLaysOutAtItsNaturalSizeOnceItsBytesArrive) {
  LoopbackServer server(net::testing::route_table({{"/pic.png", Reply{200, {{"Content-Type", "image/png"}}, kPng}}}));
  auto runner = testing::runner_showing_at(server.url("/page.html"),
                                           "<body style='margin:0'><script>window.ready = 1;</script></body>", true,
                                           [](testing::FakeRunner&) {});
  RunnerState& state = *runner->state;
  state.frame_needed = true;
  state.handle_redraw();  // the page's ticks run once its first frame is shown
  (void)testing::eval(*runner, "const img = document.createElement('img'); img.style.display = 'block';"
                               "img.id = 'pic'; img.src = 'pic.png'; document.body.appendChild(img); window.pic = img;");
  state.about_to_wait_js_tick();
  for (int i = 0; i < 1000 && testing::eval(*runner, "pic.complete") != "true"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.about_to_wait_js_tick();
  }
  for (int i = 0; i < 2; ++i) state.about_to_wait_js_tick();
  EXPECT_EQ(testing::eval(*runner, "pic.naturalWidth + 'x' + pic.naturalHeight"), "7x5");
  EXPECT_EQ(testing::eval(*runner, "pic.offsetWidth + 'x' + pic.offsetHeight"), "7x5");
  const auto document = state.page->document().borrow();
  const web::ViewNode* image = nullptr;
  web::NodeId id = 0;
  for (const auto& [node, entry] : document->nodes) {
    const std::string* value = entry.attributes.find("id");
    if (value != nullptr && *value == "pic") {
      image = &entry;
      id = node;
    }
  }
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(web::geometry(*document, id).width, 7);
  EXPECT_EQ(*image->element_data->url, server.url("/pic.png")) << "made absolute";
}

// Twenty images in the markup and twenty made by script (served and data: URLs), all at once: each loads and fires
// one `load`, none an `error`, and every `decode()` resolves.
TEST(RunnerImageFetchTest, MoreImagesThanThePageDecodesAtOnceAllLoad) {
  LoopbackServer server([](const net::testing::SeenRequest&) {
    return Reply{200, {{"Content-Type", "image/png"}}, kPng};
  });
  std::string markup = "<body>";
  for (int i = 0; i < 20; ++i) markup += "<img class='marked' src='m" + std::to_string(i) + ".png'>";
  markup += "<script>window.ready = 1;</script></body>";
  auto runner = testing::runner_showing_at(server.url("/page.html"), markup, true, [](testing::FakeRunner&) {});
  RunnerState& state = *runner->state;
  state.frame_needed = true;
  state.handle_redraw();
  const std::string data_url = "data:image/png;base64," + base::encode_base64(kPng);
  ASSERT_EQ(testing::eval(*runner,
                          "window.seen = []; window.decoded = 0; window.failed = [];"
                          // The parsed images started loading at boot: one may be in before its watch.
                          "const watch = (img, name) => {"
                          "  if (img.complete) seen.push(name + (img.naturalWidth ? ':load' : ':error'));"
                          "  img.onload = () => seen.push(name + ':load'); img.onerror = () => seen.push(name + ':error');"
                          "  img.decode().then(() => decoded++, e => failed.push(name + ' ' + e.message)); };"
                          "document.querySelectorAll('img.marked').forEach((img, i) => watch(img, 'm' + i));"
                          "window.made = [];"
                          "for (let i = 0; i < 20; i++) {"
                          "  const img = new Image(); img.src = i % 2 ? 's' + i + '.png' : '" + data_url + "';"
                          "  document.body.appendChild(img); made.push(img); watch(img, 's' + i); }"
                          "made.filter(img => img.complete).length"),
            "0");
  for (int i = 0; i < 2000 && testing::eval(*runner, "decoded + failed.length") != "40"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.about_to_wait_js_tick();
  }
  EXPECT_EQ(testing::eval(*runner, "decoded + ' ' + failed.join()"), "40 ");
  EXPECT_EQ(testing::eval(*runner, "seen.filter(e => e.endsWith(':load')).length + ' ' + "
                                   "seen.filter(e => !e.endsWith(':load')).join()"),
            "40 ");
  EXPECT_EQ(testing::eval(*runner, "[...document.querySelectorAll('img')].filter(img => !img.complete || img.naturalWidth !== 7 || "
                                   "img.naturalHeight !== 5).length"),
            "0");
  EXPECT_EQ(server.count("/s19.png") + server.count("/m19.png"), 2u);
}

}  // namespace
}  // namespace morva::scene
