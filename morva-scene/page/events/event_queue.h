// The page's events (page/events): the queue of records for the tick and the listener side a dispatch calls.
//
// The page's queue of DOM event records waiting for the tick: input appends at the back, the tick takes every
// record queued so far in one batch, oldest first. It has no size limit.
#pragma once

#include <cstddef>
#include <deque>

#include "morva-js/dom_shim/events/event_records.h"

namespace morva::scene {

using js::DomEventRecord;

class EventQueue {
 public:
  // Appends at the back.
  void push(DomEventRecord record);
  // A burst of scroll notifications for one target keeps only the newest: the record replaces the newest queued
  // one when that is a "scroll" of the same type, target, `bubbles` and `is_trusted`; otherwise it is appended.
  // Only the newest record is looked at, so two scrolls with anything between them are both kept.
  void push_coalescing_scroll(DomEventRecord record);
  // A pointer move ("pointermove", "mousemove", "touchmove") takes the place of the newest queued move of the same
  // type, target, pointer, buttons, modifiers and trust, its movement added to the new one, as long as only
  // other moves were queued after it; otherwise it is appended. A queued touchmove is passed over unless both
  // records are touchmoves without touch points.
  void push_coalescing_move(DomEventRecord record);
  // Every queued record, oldest first; the queue is left empty.
  [[nodiscard]] std::deque<DomEventRecord> take_all();

  [[nodiscard]] std::size_t size() const { return records_.size(); }
  [[nodiscard]] bool empty() const { return records_.empty(); }
  [[nodiscard]] const std::deque<DomEventRecord>& records() const { return records_; }
  // For replacing a queued record in place (merging a newer one into it).
  [[nodiscard]] std::deque<DomEventRecord>& mutable_records() { return records_; }

 private:
  std::deque<DomEventRecord> records_;
};

}  // namespace morva::scene
