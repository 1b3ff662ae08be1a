/*
 * Folds touchpad reports into one running transform per gesture and queues samples for a consumer
 * to drain. Pan and pinch reports count only between a contact and its end. The public methods
 * take the lock themselves, while the private helpers expect it to be held already.
 */
#include "morva-scene/window/input/touchpad_state.h"

#include <cmath>
#include <utility>

namespace morva::scene {

namespace {

using Kind = platform::TouchpadSample::Kind;

// A scale this close to 1 is still a pan; a pinch change this small is no pinch.
constexpr double kZoomThreshold = 0.00001;
constexpr double kPinchThreshold = 0.000001;

}  // namespace

void TouchpadState::queue(Kind kind, float dx, float dy, double scale) {
  // Every sample carries the position of the latest contact, pans and pinches included.
  samples_.push_back(platform::TouchpadSample{kind, dx, dy, scale, contact_x_, contact_y_});
}

void TouchpadState::feed(const platform::TouchpadSample& report) {
  std::lock_guard lock(mutex_);
  switch (report.kind) {
    case Kind::Contact:
      // A new contact while one is active is a new gesture: the old one ends first.
      if (active_) end_gesture_locked();
      active_ = true;
      contact_x_ = report.x;
      contact_y_ = report.y;
      queue(Kind::Contact);
      return;
    case Kind::Pan:
    case Kind::Pinch: {
      if (!active_) return;
      const double dx = report.kind == Kind::Pan ? report.dx : 0.0;
      const double dy = report.kind == Kind::Pan ? report.dy : 0.0;
      const double factor = report.kind == Kind::Pinch ? 1.0 + report.scale : 1.0;
      const double next_scale = scale_ * factor;
      // Rejected before any field changes, so a bad report leaves the gesture intact. A scale of
      // -1 gives factor 0, which would make the later division by previous_scale meaningless.
      if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(next_scale) || next_scale <= 0) return;
      const double previous_scale = scale_;
      translate_x_ += dx;
      translate_y_ += dy;
      scale_ = next_scale;
      has_transform_ = true;
      // Tested on the accumulated scale, so tiny pinches can add up to a zoom. It then holds until
      // the gesture ends, even if the scale returns to 1.
      if (std::abs(scale_ - 1.0) > kZoomThreshold) zooming_ = true;
      if (!zooming_) {
        if (dx != 0 || dy != 0) queue(Kind::Pan, static_cast<float>(dx), static_cast<float>(dy));
        return;
      }
      // Once a gesture has scaled it is a zoom: its movement no longer pans.
      const double change = scale_ / previous_scale - 1.0;
      if (std::abs(change) > kPinchThreshold) queue(Kind::Pinch, 0, 0, change);
      return;
    }
    case Kind::InertiaBegan:
      return;
    case Kind::End:
      end_gesture_locked();
      return;
  }
}

void TouchpadState::end_gesture_locked() {
  // Must be worked out before the transform is reset below.
  const bool moved = has_transform_ && (translate_x_ != 0 || translate_y_ != 0 || scale_ != 1.0);
  has_transform_ = false;
  translate_x_ = 0;
  translate_y_ = 0;
  scale_ = 1.0;
  zooming_ = false;
  if (active_) queue(Kind::End);
  active_ = false;
  // Keeps movement from an earlier gesture that take_samples has not yet consumed.
  moved_ = moved_ || moved;
}

void TouchpadState::end_gesture() {
  std::lock_guard lock(mutex_);
  end_gesture_locked();
}

void TouchpadState::reset() {
  {
    std::lock_guard lock(mutex_);
    // Clearing comes first so that the end sample of an active gesture survives.
    samples_.clear();
    end_gesture_locked();
  }
  // Runs after the block has released the mutex, which is not recursive and is locked again
  // inside.
  set_next_update(std::nullopt);
}

std::vector<platform::TouchpadSample> TouchpadState::take_samples() {
  std::lock_guard lock(mutex_);
  moved_ = false;
  return std::exchange(samples_, {});
}

std::optional<Instant> TouchpadState::deadline(Instant now) const {
  std::lock_guard lock(mutex_);
  // Off silences only the wake-up; feed still queues samples.
  if (off_) return std::nullopt;
  if (active_) return next_update_.value_or(now);
  if (!samples_.empty() || moved_) return now;
  return std::nullopt;
}

void TouchpadState::set_next_update(std::optional<Instant> at) {
  std::lock_guard lock(mutex_);
  next_update_ = at;
}

void TouchpadState::set_off(bool off) {
  std::lock_guard lock(mutex_);
  off_ = off;
}

bool TouchpadState::active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

bool TouchpadState::zooming() const {
  std::lock_guard lock(mutex_);
  return zooming_;
}

}  // namespace morva::scene
