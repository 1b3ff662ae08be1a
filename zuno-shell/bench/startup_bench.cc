// Cold start of the shell to its first presented frame of the start page: one launch per iteration, under a
// private Xvfb, ended by the snapshot path right after the first painted frame of the page.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"

namespace {

namespace fs = std::filesystem;

void BM_ColdStartToFirstPresentedFrame(benchmark::State& state) {
  morva::base::testing::XvfbDisplay display;
  if (!display.ok()) {
    state.SkipWithError(display.error().c_str());
    return;
  }
  morva::base::testing::TempDir dir;
  const fs::path shot = dir.path() / "first-frame.png";
  const morva::base::testing::EnvChanges env = {
      {"HOME", dir.path().string()},         {"MORVA_SNAPSHOT_OUT", shot.string()},
      {"MORVA_EXIT_AFTER_SNAPSHOT", "1"},    {"MORVA_WINDOW_WIDTH", "1280"},
      {"MORVA_WINDOW_HEIGHT", "720"},        {"MORVA_ZUNO_APP_PATH", std::nullopt},
  };
  for (auto _ : state) {
    auto result = morva::base::testing::run_child(ZUNO_SHELL_EXE, {}, env);
    if (result.exit_code != 0) {
      state.SkipWithError(("the shell failed: " + result.err).c_str());
      return;
    }
  }
}
BENCHMARK(BM_ColdStartToFirstPresentedFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace
