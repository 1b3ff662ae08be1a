// The window's touchpad gesture state: what the gesture source reports (contacts, movement since the last update,
// scale changes, ends) turned into the samples the about-to-wait step applies. A gesture pans until its first
// update that scales, and pinches from then on; it ends with one end sample. Shared between the thread that reads
// gestures and the UI thread, behind one lock.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "morva-scene/window/loop/frame_pacing.h"
#include "platform/x11_input/touchpad_sample.h"

namespace morva::scene {

class TouchpadState {
 public:
  // One report of the gesture source, in its order: Contact begins a gesture at its position, Pan moves it by
  // (dx, dy) since the last report, Pinch changes its scale by the factor (1 + scale), End ends it.
  void feed(const platform::TouchpadSample& report);

  // Ends the gesture in progress: one end sample when a contact was active, and the moved flag raised when the
  // gesture moved or scaled.
  void end_gesture();
  // Drops the queued samples, then ends the gesture. Called when the window library delivers a wheel event: the
  // wheel takes over from the touchpad.
  void reset();
  // The samples queued since, oldest first; the moved flag is consumed with them.
  [[nodiscard]] std::vector<platform::TouchpadSample> take_samples();
  // When the loop must wake for the touchpad: now while a gesture runs (or at the next-update deadline when one
  // is set), while samples are queued, or while an ended gesture's movement is unconsumed; else none.
  [[nodiscard]] std::optional<Instant> deadline(Instant now) const;
  void set_next_update(std::optional<Instant> at);
  void set_off(bool off);

  [[nodiscard]] bool active() const;
  [[nodiscard]] bool zooming() const;

 private:
  void queue(platform::TouchpadSample::Kind kind, float dx = 0, float dy = 0, double scale = 0);
  void end_gesture_locked();

  mutable std::mutex mutex_;
  std::vector<platform::TouchpadSample> samples_;
  bool active_ = false;
  bool zooming_ = false;
  bool moved_ = false;
  bool off_ = false;
  // The gesture's transform so far: its translation and scale.
  bool has_transform_ = false;
  double translate_x_ = 0;
  double translate_y_ = 0;
  double scale_ = 1.0;
  double contact_x_ = 0;
  double contact_y_ = 0;
  std::optional<Instant> next_update_;
};

}  // namespace morva::scene
