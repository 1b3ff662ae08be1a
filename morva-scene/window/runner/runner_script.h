// A script that drives the window without a user, as the runner sees it: the runner knows only when its next step
// is due and how to run it; what the steps are and how they act (the benchmark script, morva-scene/bench/) is the
// program's, which hands start-up the loader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "morva-scene/window/loop/frame_pacing.h"

namespace morva::scene {

class EventLoop;
class RunnerState;

class RunnerScript {
 public:
  virtual ~RunnerScript() = default;
  // Starts the schedule: the first step is due at `now`.
  virtual void start(Instant now) = 0;
  // When the next step is due; none once every step has run.
  [[nodiscard]] virtual std::optional<Instant> next_due() const = 0;
  // Runs steps on the runner until one has to wait or the list ends; an exit code when the script ends the
  // process, after which no step runs again.
  [[nodiscard]] virtual std::optional<int> run(RunnerState& state, EventLoop& loop) = 0;
  // The window took a size (logical pixels) while the frame-timing log is open: when it is the size the script
  // asked for and awaits, the seq number of the script's own input record, which stands for this resize (the size
  // is awaited no longer); none otherwise.
  [[nodiscard]] virtual std::optional<uint64_t> take_awaited_resize(uint32_t width, uint32_t height) = 0;
};

// What loading the script at start-up gave: a script, or the exit code the process ends with before a window
// exists; neither when there is no script to run.
struct RunnerScriptLoad {
  std::unique_ptr<RunnerScript> script;
  std::optional<int> exit_code;
};
using RunnerScriptLoader = std::function<RunnerScriptLoad(Instant now)>;

}  // namespace morva::scene
