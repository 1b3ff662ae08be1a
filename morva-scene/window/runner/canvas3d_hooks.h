// What the window does for its 3D canvases between frames: the playback keys it sends to their scene servers, and
// the orbit drags and wheel zoom it hands to their cameras (the runner's entry points are RunnerState's
// `canvas3d_*` operations).
#pragma once

#include <optional>
#include <string>

#include "morva-scene/paint/canvas3d_pass.h"

namespace morva::scene {

// A playback command for every scene server.
struct PlaybackCommand {
  Canvas3dCommand command = Canvas3dCommand::Pause;
  double speed = 0.0;  // SetSpeed's
  friend bool operator==(const PlaybackCommand&, const PlaybackCommand&) = default;
};

// The command a pressed key (an SDL scancode) sends, none for other keys: Space pauses when `paused` is clear and
// plays when it is set, flipping it; R resets and sets it; S steps; equals and the keypad's plus double the speed;
// minus and the keypad's minus halve it.
[[nodiscard]] std::optional<PlaybackCommand> playback_command(int scancode, bool& paused);

// An orbit drag on a 3D canvas: the canvas and the pointer's last position in logical pixels.
struct Canvas3dDrag {
  std::string key;
  float x = 0.0f;
  float y = 0.0f;
};

// What a wheel turns a camera by: the wheel's vertical notches (up positive) at 100 pixels a notch.
inline constexpr float kCanvas3dWheelPixelsPerNotch = 100.0f;

}  // namespace morva::scene
