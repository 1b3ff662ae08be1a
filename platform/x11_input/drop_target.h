// What a drop target decides and is told while another program's drag is over the window, without the X11 types
// of the protocol below it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/x11_input/drag_payload.h"

namespace platform {

// What the target under the pointer would do with a drop there.
enum class DropDecision : std::uint8_t { Refuse, Copy, Link, Move };

class DropTargetHandler {
 public:
  virtual ~DropTargetHandler() = default;
  // The drag moved to (x, y), window pixels, with what the source delivers (fetched before the first step) and
  // whether that names files.
  [[nodiscard]] virtual DropDecision drag_over(int x, int y, const DragPayload& payload, bool has_files) = 0;
  // The drag left the window, or its source gave up.
  virtual void drag_left() = 0;
  // The drop at (x, y) with everything the source delivered. `done` tells the source whether the page took it;
  // it may be called later (once dropped files are read), on the thread that hands in the events.
  virtual void dropped(int x, int y, const DragPayload& payload, std::function<void(bool accepted)> done) = 0;
};

}  // namespace platform
