/*
 * Turns pointer presses, releases and double clicks into DOM event records on a queue, and drains
 * that queue in a tick that dispatches records and then settles their default actions. The
 * queueing methods change the button mask before building records, so a record carries the state
 * after the change. A tick takes the whole batch first; what is pushed meanwhile waits for the
 * next one. A canceled press leaves state that filters later records, across ticks if need be,
 * until a click or a batch end clears it. Focus changes collect in a shared pending list, drained
 * either by merging or by immediate dispatch.
 */
#include "morva-scene/page/input/page_input.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-scene/page/input/click_dispatch.h"
#include "morva-scene/page/input/dispatch.h"
#include "morva-scene/page/input/drag_drop.h"
#include "morva-scene/page/input/drag_start.h"
#include "morva-scene/page/input/focus_dispatch.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/form_submit_default.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-web/runtime/form_controls/activation.h"

namespace morva::scene {

namespace {

js::DomEventRecord pointer_record(std::string_view type, std::string target, const PointerPoint& point,
                                  std::int32_t button, std::uint16_t buttons, float pressure,
                                  js::Modifiers modifiers) {
  js::DomEventRecord record = js::new_mouse_event(type, std::move(target), point.client_x, point.client_y,
                                                  std::nullopt, buttons, modifiers);
  record.page_x = point.page_x;
  record.page_y = point.page_y;
  record.offset_x = point.offset_x;
  record.offset_y = point.offset_y;
  record.button = button;
  record.pressure = pressure;
  return record;
}

}  // namespace

// Codes and bits do not run in the same order: code 1 has bit 4 and code 2 has bit 2, so `1 <<
// button` would swap those two.
std::uint16_t buttons_bit_for_button(std::int32_t button) {
  switch (button) {
    case 0:
      return 1;
    case 1:
      return 4;
    case 2:
      return 2;
    case 3:
      return 8;
    case 4:
      return 16;
    default:
      // No bit: pressing or releasing an unknown button leaves the mask alone, though its records
      // are still queued.
      return 0;
  }
}

PageInput::PageInput(std::optional<SharedDocuments> shared) : documents(std::move(shared)) {
  // Reads the member, because `shared` has been moved from. The layer works on the same handles as
  // the page, so both see one document.
  if (documents) {
    mutations = base::SharedCell<web::RuntimeMutationLayer>::make(documents->document, documents->form_controls,
                                                                  documents->paint, documents->dirty,
                                                                  std::make_shared<std::uint64_t>(0));
  }
}

void PageInput::focus_node(const std::string& id, bool focus_visible) {
  dispatch_focus_event(*this, id, focus_visible, false);
}

void PageInput::focus_node_from_host(const std::string& id) { dispatch_focus_event(*this, id, true, true); }

bool PageInput::queue_pointer_down(const std::string& target, const PointerPoint& point, std::int32_t button,
                                   js::Modifiers modifiers) {
  // Tested before the new bit joins, so just the first button down resets capture and may start a
  // drag. With the right button held (mask 2), a left press skips this block.
  if (pressed_buttons == 0) {
    pointer_hooks->reset_capture();
    if (button == 0) {
      pointer_hooks->primary_press(target, point);
      note_drag_press(*this, target, point.client_x, point.client_y, point.page_x, point.page_y);
    }
  }
  // Must precede the records, whose `buttons` include the new press: left, then right, gives 1,
  // then 3.
  pressed_buttons |= buttons_bit_for_button(button);
  events.push(pointer_record("pointerdown", target, point, button, pressed_buttons, 0.5f, modifiers));
  events.push(pointer_record("mousedown", target, point, button, pressed_buttons, 0.5f, modifiers));
  // The result reports only an opened select; the two records are queued whatever is returned.
  if (button != 0 || !documents) return false;

  const std::optional<web::NodeId> node = parse_form_node_id(target, "open_select_control_for_pointer_down");
  if (!node) return false;
  std::optional<web::FormPopupUpdate> update;
  {
    // Both mutable borrows end with this block, before the repaint below works on the same page.
    auto document = documents->document.borrow_mut();
    auto states = documents->form_controls.borrow_mut();
    if (document->tag_name(*node) != "select") return false;
    // A control without a state entry counts as closed.
    const web::FormControlState* state = states->get(*node);
    if (state != nullptr && state->popup_open) return false;
    update = web::open_select_popup(*document, *states, *node);
  }
  if (!update) return false;
  for (web::NodeId id : update->repaint_targets) refresh_form_control(*this, id);
  return true;
}

bool PageInput::close_top_popup() {
  if (!documents) return false;
  // The borrow is a temporary that ends with this statement, so it is not held while controls are
  // refreshed.
  std::optional<web::FormPopupUpdate> update = web::close_top_popup(*documents->form_controls.borrow_mut());
  if (!update) return false;
  for (web::NodeId id : update->repaint_targets) refresh_form_control(*this, id);
  return true;
}

void PageInput::queue_pointer_up(const std::string& target, const PointerPoint& point, std::int32_t button,
                                 js::Modifiers modifiers) {
  // `~` widens to int, hence the cast back to 16 bits. Releasing the left button from mask 3
  // leaves 2.
  pressed_buttons &= static_cast<std::uint16_t>(~buttons_bit_for_button(button));
  std::string receiver = target;
  PointerPoint at = point;
  // A capture replaces the receiver and the point together, so the offsets belong to the node that
  // gets the records.
  if (std::optional<std::pair<std::string, PointerPoint>> captured = pointer_hooks->capture_target(target, point)) {
    receiver = std::move(captured->first);
    at = captured->second;
  }
  const float pressure = pressed_buttons != 0 ? 0.5f : 0.0f;
  events.push(pointer_record("pointerup", receiver, at, button, pressed_buttons, pressure, modifiers));
  events.push(pointer_record("mouseup", receiver, at, button, pressed_buttons, pressure, modifiers));
  // Comes after the capture lookup above, which still needs the capture in place.
  pointer_hooks->release(*this);
  // Depends on the mask, not on `button`: releasing the right button from mask 3 leaves 1 and the
  // drag goes on. The drag ends at the pointer's own point, not at the captured one.
  if ((pressed_buttons & 1) == 0) {
    drag.candidate.reset();
    end_page_drag(*this, point.client_x, point.client_y, modifiers);
  }
}

void PageInput::queue_dblclick(const std::string& target, const PointerPoint& point, js::Modifiers modifiers) {
  js::DomEventRecord record = pointer_record("dblclick", target, point, 0, pressed_buttons, 0.0f, modifiers);
  record.detail = 2;
  events.push(std::move(record));
}

namespace {

// A batch that holds a real touch record of some type loses the single-point twins of that type made from a
// pointer.
void drop_synthesised_touch_twins(std::deque<js::DomEventRecord>& batch) {
  std::vector<std::string_view> real;
  for (const js::DomEventRecord& record : batch) {
    if (!record.touches.empty()) real.push_back(record.event_type);
  }
  if (real.empty()) return;
  std::erase_if(batch, [&](const js::DomEventRecord& record) {
    return record.event_type.starts_with("touch") && record.touches.empty() &&
           std::ranges::find(real, std::string_view(record.event_type)) != real.end();
  });
}

}  // namespace

// Changes state as well as answering, so call it once per record. Mouse presses, releases and
// moves leave the suppression in place; a click or double click ends it.
bool PageInput::suppressed_by_canceled_press(const js::DomEventRecord& record) {
  if (!canceled_pointer_target) return false;
  const std::string& type = record.event_type;
  if (type == "mousedown" || type == "mouseup" || type == "mousemove") return true;
  if (type == "click" || type == "dblclick") {
    // Read before the reset below clears it. After a canceled pointerdown the click is still
    // delivered; after a canceled touch it is dropped.
    const bool swallowed = touch_press_canceled;
    canceled_pointer_target.reset();
    touch_press_canceled = false;
    suppression_ends_after_batch = false;
    return swallowed;
  }
  return false;
}

TickStats PageInput::tick(ListenerSide& side, DeliveryHooks* hooks) {
  TickStats stats;
  std::deque<js::DomEventRecord> batch = events.take_all();
  drop_synthesised_touch_twins(batch);
  if (!batch.empty()) {
    base::logger("morva_scene::web_page_runtime").debug("processing queued events count={}", batch.size());
    if (hooks != nullptr) hooks->begin_batch();
  }
  for (js::DomEventRecord& record : batch) {
    // A record refused here is skipped entirely: it is not counted and reaches no per-record hook.
    if (!take_activation_record(*this, record)) continue;
    if (hooks != nullptr) hooks->before_dispatch(record);
    // In Pointer Events, -1 says that no button changed. The `before_dispatch` hook has already
    // run and saw the earlier value.
    if (record.event_type == "pointermove") record.button = -1;
    // Counted ahead of the two filters below, so suppressed records count too.
    ++stats.events;
    // Runs before the canceled-press filter, so a click dropped for a drag does not end that
    // suppression. `after_record` still runs, to pair with `before_dispatch`.
    if (drag_record_suppressed(*this, record)) {
      if (hooks != nullptr) hooks->after_record();
      continue;
    }
    if (suppressed_by_canceled_press(record)) {
      base::logger("morva_scene::web_page_runtime")
          .debug("suppressed mouse compatibility event after canceled pointerdown type={} target={}",
                 record.event_type, record.target);
      if (hooks != nullptr) hooks->after_record();
      continue;
    }
    prepare_drag_record(*this, record);
    const base::Result<bool> result = dispatch_event(*this, side, record);
    const std::string& type = record.event_type;
    if (!result) {
      // A failed dispatch must still take its queued default. These queues are consumed oldest
      // first, so a leftover entry would be met by the next event of its kind.
      if (type == "keydown") dispatch_form_visual_selection(*this, record.target, false);
      if (type == "cut") settle_cut_default(*this, record.target, false);
      if (type == "copy") settle_copy_default(*this, record.target, false);
      if (type == "paste") settle_paste_default(*this, record.target, false);
      if (!stats.first_error) stats.first_error = result.error().message();
      base::logger("morva_scene::web_page_runtime")
          .warn("[web-js] error dispatching DOM event type={} target={} error={}", type, record.target,
                result.error().message());
      // Passes true, so a failing listener does not count as having prevented the activation,
      // unlike the keyboard and clipboard defaults above.
      settle_activation(*this, record, true);
    } else {
      const bool allowed = *result;
      settle_activation(*this, record, allowed);
      settle_drag_record(*this, record, allowed);
      // The submit record is dispatched in the next tick, and the form is submitted only if that
      // dispatch is allowed too.
      if (type == "click" && allowed && record.submit_form_id) {
        events.push(js::new_submit_event(*record.submit_form_id));
      } else if (type == "keydown") {
        dispatch_form_visual_selection(*this, record.target, allowed);
      } else if (type == "cut") {
        settle_cut_default(*this, record.target, allowed);
      } else if (type == "copy") {
        settle_copy_default(*this, record.target, allowed);
      } else if (type == "paste") {
        settle_paste_default(*this, record.target, allowed);
      } else if (type == "wheel") {
        wheel_default = allowed ? WheelDefault::Allowed : WheelDefault::Prevented;
      } else if (type == "pointerdown" && !allowed) {
        note_canceled_pointer_target(*this, record);
        // An earlier pointerup in this batch may have set the flag; left set, it would end the new
        // press's suppression at the end of this batch.
        suppression_ends_after_batch = false;
      } else if ((type == "touchstart" || type == "touchmove") && !allowed) {
        note_canceled_pointer_target(*this, record);
        suppression_ends_after_batch = false;
        // Set only when a target was noted, since the filter ignores the flag without one.
        if (canceled_pointer_target) touch_press_canceled = true;
      } else if (type == "mousedown" && allowed) {
        // A canceled pointerdown has its mousedown filtered out above, so such a press does not
        // move focus either.
        focus_node(record.target, false);
      } else if (type == "submit") {
        if (allowed) {
          submitted_forms.push_back(record.target);
          default_form_submit(*this, record.target);
        } else {
          base::progress("web-form", "submit default prevented by JS: form=" + record.target);
        }
      }
      // Only marks the end. Clearing the target here would let the mouseup queued right behind
      // this pointerup through.
      if (type == "pointerup" && record.is_primary && canceled_pointer_target) suppression_ends_after_batch = true;
      if (hooks != nullptr) hooks->after_dispatch(record, allowed);
    }
    // A failed dispatch skipped `settle_drag_record`, so the drag's data is cleared here.
    if (type == "dragend" && !result) clear_drag_data_transfer(*this, record.drag_id.value_or(""));
    release_drag_data_after(*this, record);
    // Runs before the next record, so later records in the batch meet the updated focus. After
    // other event types the changes stay pending.
    if (is_user_input_event_type(type)) deliver_focus_changes(side);
    if (hooks != nullptr) hooks->after_record();
  }
  end_drag_batch(*this);
  // The end of the batch in which the canceled press's pointer went up without a click ends its suppression.
  if (suppression_ends_after_batch) {
    canceled_pointer_target.reset();
    touch_press_canceled = false;
    suppression_ends_after_batch = false;
  }
  return stats;
}

void schedule_drag_release(PageInput& page, std::string drag_id) {
  if (std::find(page.drags_to_release.begin(), page.drags_to_release.end(), drag_id) != page.drags_to_release.end()) {
    return;
  }
  page.drags_to_release.push_back(std::move(drag_id));
}

void PageInput::coalesce_focus_changes() {
  // Takes the list and ends the borrow at once, so changes made while these are applied start a
  // new list.
  const std::vector<js::FocusEventEntry> taken = std::exchange(focus.borrow_mut()->pending, {});
  std::optional<web::NodeId> blurred;
  std::optional<web::NodeId> focused;
  // Keeps the first blur and the last focus: blur 5, focus 7, blur 7, focus 9 becomes blur 5 and
  // focus 9, and node 7 gets no events.
  for (const js::FocusEventEntry& entry : taken) {
    if (entry.type == "blur" && !blurred) blurred = entry.target;
    if (entry.type == "focus") focused = entry.target;
  }
  if (blurred && blurred == focused) {
    base::logger("morva_scene::web_page_runtime::focus")
        .debug("coalesced focus events: net zero, dropping pending blur/focus pair node_id={}", *blurred);
    return;
  }
  // Read before the blur branch can reset it, so visible focus carries over from the old node to
  // the new one.
  const bool visible = focus_visible_node.has_value();
  const auto text = [](std::optional<web::NodeId> node) {
    return node ? std::optional(std::to_string(*node)) : std::nullopt;
  };
  if (blurred) {
    // Each flag is cleared only if it was set for the node losing focus.
    if (focus_visible_node == blurred) focus_visible_node.reset();
    if (host_driven_focus_node == blurred) host_driven_focus_node.reset();
    apply_blur_state(*this, *blurred);
    events.push(js::new_blur_event(std::to_string(*blurred), text(focused)));
    events.push(js::new_focusout_event(std::to_string(*blurred), text(focused)));
  }
  if (focused) {
    // The state changes now, while the records queued below wait for a tick. The blur records go
    // first, each side naming the other as its related node.
    focus_moved_this_tick = true;
    focus_visible_node = visible ? focused : std::nullopt;
    host_driven_focus_node = visible ? focused : std::nullopt;
    apply_focus_state(*this, *focused);
    events.push(js::new_focus_event(std::to_string(*focused), text(blurred)));
    events.push(js::new_focusin_event(std::to_string(*focused), text(blurred)));
  }
}

void PageInput::deliver_focus_changes(ListenerSide& side) {
  // Entries are delivered one by one, without merging. Focus changes made by the listeners called
  // below land in a fresh list and are not handled by this loop.
  const std::vector<js::FocusEventEntry> taken = std::exchange(focus.borrow_mut()->pending, {});
  for (const js::FocusEventEntry& entry : taken) {
    const std::string target = std::to_string(entry.target);
    const std::optional<std::string> related =
        entry.related ? std::optional(std::to_string(*entry.related)) : std::nullopt;
    if (entry.type == "focus") {
      focus_moved_this_tick = true;
      // The state is applied before the dispatch, so listeners already see the node focused. Any
      // entry type other than "focus" is handled as a blur.
      apply_focus_state(*this, entry.target);
      (void)dispatch_event(*this, side, js::new_focus_event(target, related));
      (void)dispatch_event(*this, side, js::new_focusin_event(target, related));
    } else {
      apply_blur_state(*this, entry.target);
      (void)dispatch_event(*this, side, js::new_blur_event(target, related));
      (void)dispatch_event(*this, side, js::new_focusout_event(target, related));
    }
  }
}

}  // namespace morva::scene
