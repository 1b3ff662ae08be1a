// The media playback states a frame asks of the page: one video with controls on pages of growing size. The
// frame's cost should follow the media elements, not the page.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-scene/bench/bench_runtime.h"
#include "morva-scene/window/frames/media_control_states.h"

namespace morva::scene {
namespace {

std::string page_with_paragraphs(int paragraphs) {
  std::string html = "<!doctype html><body><video controls></video>";
  for (int i = 0; i < paragraphs; ++i) html += "<p>paragraph " + std::to_string(i) + "</p>";
  return html + "</body>";
}

void BM_MediaControlStatesOneVideo(benchmark::State& state) {
  base::Result<bench::BenchRuntime> made = bench::bench_runtime(page_with_paragraphs(static_cast<int>(state.range(0))));
  if (!made) {
    state.SkipWithError(made.error().one_line().c_str());
    return;
  }
  const auto document = made->documents.document.borrow();
  for (auto _ : state) {
    auto states = collect_media_control_states(*document, *made->runtime);
    if (states.size() != 1) {
      state.SkipWithError("the video's state was not read");
      return;
    }
    benchmark::DoNotOptimize(states);
  }
  state.SetLabel(std::to_string(document->nodes.size()) + " live nodes");
}
BENCHMARK(BM_MediaControlStatesOneVideo)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva::scene
