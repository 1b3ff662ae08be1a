// What the UI thread pays for a video element's picture at 1280 × 720, and the CPU that playing a 640 × 360 VP8
// video for ten seconds takes, both through the Linux media host over GStreamer, on clips made at start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-media/gstreamer_backend.h"
#include "morva-media/linux_media_host.h"
#include "morva-media/tests/clips.h"

namespace morva::media {
namespace {

using Clock = std::chrono::steady_clock;

const base::testing::TempDir& clip_dir() {
  static const base::testing::TempDir dir;
  return dir;
}

// Made once per process; empty when it could not be made.
std::string clip(const char* name, int width, int height, int pictures) {
  const auto path = clip_dir().path() / name;
  if (!std::filesystem::exists(path) && !testing::make_red_webm(path, width, height, pictures).empty()) return {};
  return path.string();
}

std::unique_ptr<LinuxMediaHost> playing_host(const std::string& path, benchmark::State& state) {
  base::env_set("MORVA_MEDIA_FAKE_DEVICES", "1");
  auto host = std::make_unique<LinuxMediaHost>(gstreamer_media_backend(), js::MediaHostConfig{});
  if (path.empty() || !host->load_media("1", js::UrlMediaSource{path, js::SourceMediaType::Video}) ||
      !host->play_media("1")) {
    state.SkipWithError("the clip does not play");
    return nullptr;
  }
  return host;
}

double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One iteration per new picture: only the call that hands the picture over is timed (the calls between pictures
// find nothing and cost next to nothing).
void BM_MediaFrameVideo1280x720(benchmark::State& state) {
  const std::string path = clip("hd.webm", 1280, 720, 120);
  auto host = playing_host(path, state);
  if (!host) return;
  for (auto _ : state) {
    const auto started = Clock::now();
    auto waiting_since = started;
    for (;;) {
      const auto before = Clock::now();
      auto frame = host->media_frame("1");
      const auto after = Clock::now();
      if (frame && *frame) {
        state.SetIterationTime(std::chrono::duration<double>(after - before).count());
        break;
      }
      if (after - started > std::chrono::seconds(5)) {
        state.SkipWithError("no picture within 5 s");
        return;
      }
      // Pictures stop at the end of the clip: start again from the beginning.
      if (after - waiting_since > std::chrono::milliseconds(300)) {
        (void)host->seek_media("1", 0);
        waiting_since = after;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  state.SetLabel("us per picture handed to the painter");
}
BENCHMARK(BM_MediaFrameVideo1280x720)->UseManualTime()->Iterations(90)->Unit(benchmark::kMicrosecond);

// The process's CPU time over ten seconds of playback while the UI thread asks for a picture every 16 ms.
void BM_Vp8Playback640x360(benchmark::State& state) {
  const std::string path = clip("sd.webm", 640, 360, 300);
  for (auto _ : state) {
    auto host = playing_host(path, state);
    if (!host) return;
    const double cpu_before = process_cpu_seconds();
    const auto wall_before = Clock::now();
    int pictures = 0;
    while (Clock::now() - wall_before < std::chrono::seconds(11)) {
      auto frame = host->media_frame("1");
      if (frame && *frame) ++pictures;
      auto live = host->live_video_elements();
      benchmark::DoNotOptimize(live);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      if (pictures >= 300) break;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
    const double cpu = process_cpu_seconds() - cpu_before;
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    state.counters["pictures"] = pictures;
  }
}
BENCHMARK(BM_Vp8Playback640x360)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace morva::media
