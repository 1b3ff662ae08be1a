// The waits of a data source whose server is down, as the worker takes them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine-3d/source/data_source.h"
#include "log_lines.h"
#include "scene_server.h"

namespace engine3d {
namespace {

using namespace std::chrono_literals;

TEST(DataSourceDelayTest, ADeadPortIsRetriedWithDoublingWaits) {
  testing::LogLines log("morva_scene::canvas3d_data_source");
  DataSourceRegistry sources(nullptr);
  sources.start("canvas", "ws://127.0.0.1:" + std::to_string(testing::unused_port()) + "/", true);
  ASSERT_TRUE(log.wait_for("connect failed", 9, 30s));
  const auto worker = sources.watch_worker("canvas");
  sources.stop_all();
  while (!worker.expired()) std::this_thread::sleep_for(1ms);

  // Each wait follows a failed attempt and its announcement, and lasts what it announced.
  const std::vector<long> expected{100, 200, 400, 800, 1600, 3200, 5000, 5000};
  const auto lines = log.lines();
  std::size_t wait = 0;
  for (std::size_t i = 0; i + 2 < lines.size() && wait < expected.size(); ++i) {
    if (lines[i].text.find("connect failed") == std::string::npos) continue;
    ASSERT_EQ(lines[i + 1].text, "canvas3d data source: reconnecting in " + std::to_string(expected[wait]) + "ms...");
    ASSERT_NE(lines[i + 2].text.find("connect failed"), std::string::npos);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(lines[i + 2].time - lines[i + 1].time).count();
    // The interval also holds the next attempt's connect, tens of milliseconds on a loaded machine; the wait itself
    // never ends early.
    EXPECT_GE(waited, expected[wait] - 20) << "wait " << wait;
    EXPECT_LE(waited, expected[wait] + 150) << "wait " << wait;
    ++wait;
  }
  EXPECT_EQ(wait, expected.size());
}

}  // namespace
}  // namespace engine3d
