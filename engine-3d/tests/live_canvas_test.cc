// A canvas fed by a local scene server through the canvas service: the server's scene reaches the picture, and the
// runner's playback commands reach the server.
#include <chrono>
#include <thread>

#include "engine-3d/service/canvas3d_engine.h"
#include "gpu_fixture.h"
#include "scene_server.h"
#include "zog-draw/gpu/renderer.h"

namespace engine3d {
namespace {

using namespace std::chrono_literals;
using testing::GpuTest;
using testing::near_rgba;

class LiveCanvasTest : public GpuTest {};

TEST_F(LiveCanvasTest, AServersSceneIsDrawnAndCommandsReachIt) {
  testing::SceneServer server;
  // Atomic, as the callback may run on another thread than the loop reading it. It is declared
  // before the engine and so outlives the callback that refers to it.
  std::atomic<int> wakes{0};
  Canvas3dEngine engine([&] { ++wakes; });
  zog::draw::Renderer renderer(device(), queue(), testing::kSurfaceFormat);
  morva::scene::Canvas3dRequest request;
  request.key = "live";
  request.rect = {0, 0, 64, 64};
  request.data_source_url = server.url();
  // The engine learns the server's URL from the request, so the first call also starts the
  // connection; later calls reuse the viewport under the same key.
  const auto frame = [&] {
    engine.render_requests(frame_of(renderer), {request});
    return centre(read(engine.viewport("live")->color_texture()));
  };
  EXPECT_TRUE(near_rgba(frame(), {80, 80, 97, 255}, 1));
  ASSERT_TRUE(server.wait_for_connections(1));

  // Waits for a wake newer than `wakes_before`, five seconds at most, then applies the messages on
  // the test's own thread.
  const auto apply_when_woken = [&](int wakes_before) {
    const auto start = std::chrono::steady_clock::now();
    while (wakes.load() <= wakes_before && std::chrono::steady_clock::now() - start < 5s) {
      std::this_thread::sleep_for(1ms);
    }
    return engine.apply_pending_messages();
  };
  // Read before sending: a wake that came between the send and a later read would count as old,
  // and the wait would run its full five seconds.
  int before = wakes.load();
  server.send_text(R"({"type": "Setup", "version": 1, "objects": [{"id": "cube", "geometry": {"type": "Cube"},
                      "material": {"type": "Flat", "color": [1, 0, 0, 1]}}]})");
  ASSERT_TRUE(apply_when_woken(before));
  EXPECT_TRUE(near_rgba(frame(), {255, 0, 0, 255}, 0));

  before = wakes.load();
  // Moved to x = 30 the cube no longer covers the centre, so the background colour returns.
  server.send_text(R"({"type": "Update", "seq": 1, "transforms": [{"id": "cube", "position": [30, 0, 0]}]})");
  ASSERT_TRUE(apply_when_woken(before));
  EXPECT_TRUE(near_rgba(frame(), {80, 80, 97, 255}, 1));

  engine.send_command(morva::scene::Canvas3dCommand::Pause);
  engine.send_command(morva::scene::Canvas3dCommand::SetSpeed, 0.5);
  ASSERT_TRUE(server.wait_for_received(2));
  EXPECT_EQ(server.received()[0], R"({"type":"Command","action":{"type":"Pause"}})");
  EXPECT_EQ(server.received()[1], R"({"type":"Command","action":{"type":"SetSpeed","speed":0.5}})");

  // Reset while the server is still alive, so that it can observe the close.
  engine.reset();
  ASSERT_TRUE(server.wait_for_close());
}

}  // namespace
}  // namespace engine3d
