// The tick's three observer steps: the mutation records natives queued since the last delivery, the resize
// observations whose content box changed size, and the intersection observations that crossed one of their
// thresholds. Each step builds one batch for all observers of its kind and calls the page once, only when there
// is something to report; registries are borrowed while the batch is built and released before the page runs,
// so observations that callbacks add are examined in the next tick.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "morva-base/geometry.h"
#include "morva-js/host_fns/observers.h"

namespace morva::web {
class ViewDocument;
}  // namespace morva::web

namespace morva::js {
struct LayoutReadState;
}  // namespace morva::js

namespace morva::scene {

class WebPageRuntime;

// Sizes closer than this (2^-23) count as unchanged.
inline constexpr float kResizeTolerance = 1.1920929e-7f;

// What a resize observer reports of a node: its content box, x and y being the padding's left and top widths
// (the content box's offset inside the padding box). None for a node that is not live or not laid out.
[[nodiscard]] std::optional<base::Rect> observed_content_rect(const web::ViewDocument& document,
                                                                std::uint32_t node);

// The intersection of a target's box (viewport coordinates) with the viewport grown by `margin` on every side.
struct Intersection {
  float ratio = 0;
  base::Rect rect;
};
[[nodiscard]] Intersection intersect_with_viewport(const base::Rect& box, double viewport_width,
                                                   double viewport_height, float margin);
// Whether a ratio moving from `previous` to `ratio` crosses one of the thresholds (the threshold 0 tests
// "greater than 0", the others "at least"); a negative previous ratio (never reported) always does.
[[nodiscard]] bool crosses_threshold(std::span<const float> thresholds, float previous, float ratio);

// A number as page script text: the shortest decimal that reads back to the same float; 0 for a value that is not
// finite.
[[nodiscard]] std::string script_number(float value);

// Step 15: the number of observers in the batch.
std::uint32_t deliver_mutation_records(WebPageRuntime& runtime);
// Step 17: the number of observers in the batch. Layout is flushed first, only when an observation exists.
std::uint32_t deliver_resize_observations(WebPageRuntime& runtime);
// Step 18: the number of observers in the batch.
std::uint32_t deliver_intersection_observations(WebPageRuntime& runtime);

}  // namespace morva::scene
