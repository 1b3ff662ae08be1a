/*
 * Collects DOM event records in a deque until one call hands over the whole batch, folding a
 * scroll into the record at the back when the two match.
 */
#include "morva-scene/page/event_queue.h"

#include <utility>

namespace morva::scene {

void EventQueue::push(DomEventRecord record) { records_.push_back(std::move(record)); }

void EventQueue::push_coalescing_scroll(DomEventRecord record) {
  if (!records_.empty()) {
    DomEventRecord& newest = records_.back();
    if (newest.event_type == "scroll" && newest.event_type == record.event_type && newest.target == record.target &&
        newest.bubbles == record.bubbles && newest.is_trusted == record.is_trusted) {
      // Overwriting in place keeps the queue's length and the record's position.
      newest = std::move(record);
      return;
    }
  }
  records_.push_back(std::move(record));
}

std::deque<DomEventRecord> EventQueue::take_all() { return std::exchange(records_, {}); }

}  // namespace morva::scene
