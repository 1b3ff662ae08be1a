/*
 * Turns wheel steps and finished scrolls into DOM event records in the page's event queue. Wheel
 * records are merged here by walking the queue back from its newest end, while scroll records go
 * through the queue's own coalescing push. Queuing a wheel marks the page's wheel default as
 * pending, even when the step merges into a record already waiting.
 */
#include "morva-scene/page/input/scroll_events.h"

#include <utility>

#include "morva-scene/page/input/page_input.h"

namespace morva::scene {

void queue_wheel_event(PageInput& page, const std::string& target, float x, float y, double delta_x, double delta_y,
                       std::uint32_t delta_mode, js::Modifiers modifiers) {
  page.wheel_default = WheelDefault::Pending;
  js::DomEventRecord record = js::init_dom_event("wheel", target);
  record.client_x = record.page_x = record.screen_x = x;
  record.client_y = record.page_y = record.screen_y = y;
  record.delta_x = delta_x;
  record.delta_y = delta_y;
  record.delta_z = 0;
  record.delta_mode = delta_mode;
  record.set_modifiers(modifiers);
  std::deque<js::DomEventRecord>& queued = page.events.mutable_records();
  for (auto it = queued.rbegin(); it != queued.rend(); ++it) {
    // Scroll records don't stop the search: wheel 3, scroll, wheel 4 becomes wheel 7, scroll. The
    // sum stays in the older slot with the newer pointer position.
    if (it->event_type == "scroll") continue;
    if (it->event_type == "wheel" && it->target == target && it->delta_mode == delta_mode &&
        it->modifiers() == modifiers) {
      record.delta_x += it->delta_x;
      record.delta_y += it->delta_y;
      record.delta_z += it->delta_z;
      *it = std::move(record);
      return;
    }
    break;
  }
  page.events.push(std::move(record));
}

void queue_scroll_event(PageInput& page, const std::string& target) {
  js::DomEventRecord record = js::new_scroll_event(target);
  page.events.push_coalescing_scroll(std::move(record));
}

void queue_viewport_scroll_event(PageInput& page) {
  js::DomEventRecord record = js::new_scroll_event("document");
  record.bubbles = true;
  page.events.push_coalescing_scroll(std::move(record));
}

}  // namespace morva::scene
