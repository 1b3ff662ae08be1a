/*
 * Ends an outside drag in two layers: the free function empties the record, and the RunnerState
 * method adds the cursor and a frame.
 */
#include "morva-scene/window/runner/native_drag.h"

#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

void end_native_drag(NativeDragState& state, bool dropped) {
  state.items.clear();
  state.item_types.clear();
  state.item_names.clear();
  state.label.reset();
  if (!dropped) state.entered.clear();
}

void RunnerState::end_native_drag(bool dropped) {
  // Without the scene:: qualifier the name would find this method itself.
  scene::end_native_drag(native_drag, dropped);
  window_->show_default_cursor();
  request_frame();
}

}  // namespace morva::scene
