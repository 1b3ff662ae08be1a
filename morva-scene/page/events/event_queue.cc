/*
 * Holds DOM event records between input and tick, merging a scroll only with the record at the
 * back but a move also with an earlier one across other moves, so that bursts stay short.
 */
#include "morva-scene/page/events/event_queue.h"

#include <utility>

namespace morva::scene {

void EventQueue::push(DomEventRecord record) { records_.push_back(std::move(record)); }

void EventQueue::push_coalescing_scroll(DomEventRecord record) {
  if (!records_.empty()) {
    DomEventRecord& newest = records_.back();
    if (newest.event_type == "scroll" && newest.event_type == record.event_type && newest.target == record.target &&
        newest.bubbles == record.bubbles && newest.is_trusted == record.is_trusted) {
      newest = std::move(record);
      return;
    }
  }
  records_.push_back(std::move(record));
}

namespace {

bool is_move_type(std::string_view type) {
  return type == "pointermove" || type == "mousemove" || type == "touchmove";
}

// A change of buttons or modifiers makes two moves differ, so the state before and after it stays
// visible in separate records.
bool same_move(const DomEventRecord& a, const DomEventRecord& b) {
  return a.event_type == b.event_type && a.target == b.target && a.pointer_id == b.pointer_id &&
         a.pointer_type == b.pointer_type && a.buttons == b.buttons && a.modifiers() == b.modifiers() &&
         a.is_trusted == b.is_trusted;
}

}  // namespace

void EventQueue::push_coalescing_move(DomEventRecord record) {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->event_type == "touchmove") {
      const bool both_bare = record.event_type == "touchmove" && it->touches.empty() && record.touches.empty();
      if (!both_bare) continue;
    } else if (!is_move_type(it->event_type)) {
      // Any other type is a barrier: merging past a queued press would deliver the later position
      // ahead of it.
      break;
    }
    if (!same_move(*it, record)) continue;
    // Queued movement 3 and new movement 4 leave one record with 7; the sum must come before the
    // assignment that overwrites the queued values.
    record.movement_x += it->movement_x;
    record.movement_y += it->movement_y;
    *it = std::move(record);
    return;
  }
  records_.push_back(std::move(record));
}

std::deque<DomEventRecord> EventQueue::take_all() { return std::exchange(records_, {}); }

}  // namespace morva::scene
