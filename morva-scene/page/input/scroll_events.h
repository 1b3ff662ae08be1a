// The wheel and scroll records a page's input queues: a wheel step becomes a "wheel" event whose default the
// page's listeners may prevent (consecutive steps for the same target, mode and modifiers merging into one while
// only scroll events came between), and a scroll that happened becomes a "scroll" event for the element or the
// document (a burst keeping only the newest).
#pragma once

#include <cstdint>
#include <string>

#include "morva-js/dom_shim/events/event_records.h"

namespace morva::scene {

class PageInput;

// The page's wheel default: pending while a queued wheel event waits for its dispatch, then not prevented, or
// prevented when a listener called preventDefault.
enum class WheelDefault : std::uint8_t { Prevented = 0, Allowed = 1, Pending = 2 };

// DOM delta modes.
inline constexpr std::uint32_t kDeltaPixel = 0;
inline constexpr std::uint32_t kDeltaLine = 1;
inline constexpr std::uint32_t kDeltaPage = 2;

// Queues "wheel" for `target` at viewport point (x, y) and sets the wheel default to pending. Looking back from
// the newest record past scroll records, a wheel for the same target, mode and modifiers takes the new one's
// place with the deltas summed.
void queue_wheel_event(PageInput& page, const std::string& target, float x, float y, double delta_x, double delta_y,
                       std::uint32_t delta_mode, js::Modifiers modifiers);

// A "scroll" for an element (not bubbling) or for the document (bubbling to the window).
void queue_scroll_event(PageInput& page, const std::string& target);
void queue_viewport_scroll_event(PageInput& page);

}  // namespace morva::scene
