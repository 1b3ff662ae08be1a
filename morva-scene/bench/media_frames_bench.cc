// What the page's painting adds on the UI thread to each new video picture at 1280 × 720: packing the host's
// picture for the painters and keeping it as the node's last (the host's own hand-over is measured beside the
// Linux host).
#include <benchmark/benchmark.h>

#include <memory>

#include "morva-scene/paint/media_frames.h"
#include "morva-scene/tests/fake_media_host.h"

namespace morva::scene {
namespace {

void BM_ResolveNewPicture1280x720(benchmark::State& state) {
  auto owned = std::make_unique<testing::FakeHost>();
  testing::FakeHost* host = owned.get();
  MediaFrameResolverState resolver{.host = js::SharedMediaHost(std::unique_ptr<js::MediaHost>(std::move(owned)))};
  js::VideoFrame picture{.width = 1280, .height = 720, .stride = 1280 * 4};
  picture.data.assign(std::size_t{1280} * 720 * 4, 128);
  for (auto _ : state) {
    state.PauseTiming();
    host->frames.push_back(picture);
    state.ResumeTiming();
    benchmark::DoNotOptimize(resolve_web_media_frame(resolver, 1));
  }
  state.SetLabel("a new picture resolved for the replay");
}
BENCHMARK(BM_ResolveNewPicture1280x720)->Unit(benchmark::kMicrosecond);

void BM_ResolveKeptPicture1280x720(benchmark::State& state) {
  auto owned = std::make_unique<testing::FakeHost>();
  owned->frames.push_back(js::VideoFrame{.data = std::vector<std::uint8_t>(std::size_t{1280} * 720 * 4, 128),
                                         .width = 1280, .height = 720, .stride = 1280 * 4});
  MediaFrameResolverState resolver{.host = js::SharedMediaHost(std::unique_ptr<js::MediaHost>(std::move(owned)))};
  (void)resolve_web_media_frame(resolver, 1);
  for (auto _ : state) benchmark::DoNotOptimize(resolve_web_media_frame(resolver, 1));
  state.SetLabel("a frame between pictures: the kept one again");
}
BENCHMARK(BM_ResolveKeptPicture1280x720)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva::scene
