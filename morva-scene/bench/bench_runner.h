// The benchmark script as the window's runner script: loaded from MORVA_BENCH_SCRIPT at start-up, its steps act on
// the runner (synthetic pointer input, wheel and pinch steps, resizes, evaluation in the page or a frame).
#pragma once

#include "morva-scene/window/runner/runner_script.h"

namespace morva::scene {

// The script MORVA_BENCH_SCRIPT names, for start-up to run (RunnerLaunch::load_script): nothing when it is unset,
// the exit code 2 when the file cannot be read or is invalid (its line printed).
[[nodiscard]] RunnerScriptLoad load_bench_runner_script(Instant now);

}  // namespace morva::scene
