/*
 * Queues pointer and double-click input as DOM event records, then on a tick dispatches them to
 * the page and carries out the default actions its listeners allowed. The queueing functions share
 * pressed_buttons, so a record carries the mask as it stood when queued, and pointer_hooks, which
 * can redirect a release to a captured target. A press or release queues its pointer record before
 * its mouse record. In tick the outcome of a dispatch decides focus, form submission, activation
 * and the canceled-press state.
 */
#include "morva-scene/page/page_input.h"

#include <spdlog/logger.h>

#include <utility>

#include "morva-base/log.h"
#include "morva-scene/page/click_dispatch.h"
#include "morva-scene/page/dispatch.h"
#include "morva-scene/page/focus_dispatch.h"
#include "morva-scene/page/form_edits.h"
#include "morva-scene/page/keyboard.h"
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

// Maps a DOM button number to its bit in the buttons mask. The two orders differ: button 1
// (middle) has bit 4 and button 2 (right) has bit 2. An unknown number gives 0, so pressing or
// releasing it leaves the mask unchanged.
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
      return 0;
  }
}

PageInput::PageInput(std::optional<SharedDocuments> shared) : documents(std::move(shared)) {
  if (documents) {
    // The mutation layer works on the same document, form control, paint and dirty handles as
    // documents; without shared documents it is not created.
    mutations = std::make_shared<web::RuntimeMutationLayer>(documents->document, documents->form_controls,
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
  // Only the first button down starts afresh: a right press while left is held turns the mask from
  // 1 into 3 and leaves the capture alone.
  if (pressed_buttons == 0) {
    pointer_hooks->reset_capture();
    if (button == 0) pointer_hooks->primary_press(target, point);
  }
  pressed_buttons |= buttons_bit_for_button(button);
  events.push(pointer_record("pointerdown", target, point, button, pressed_buttons, 0.5f, modifiers));
  events.push(pointer_record("mousedown", target, point, button, pressed_buttons, 0.5f, modifiers));
  // From here on the answer is true only when this press opened a select's popup; a popup that is
  // already open is left as it is.
  if (button != 0 || !documents) return false;

  const std::optional<web::NodeId> node = parse_form_node_id(target, "open_select_control_for_pointer_down");
  if (!node) return false;
  std::optional<web::FormPopupUpdate> update;
  {
    // Both borrows end with this block, before refresh_form_control is handed the whole PageInput.
    auto document = documents->document.borrow_mut();
    auto states = documents->form_controls.borrow_mut();
    if (document->tag_name(*node) != "select") return false;
    const web::FormControlState* state = states->get(*node);
    if (state != nullptr && state->popup_open) return false;
    update = web::open_select_popup(*document, *states, *node);
  }
  if (!update) return false;
  for (web::NodeId id : update->repaint_targets) refresh_form_control(*this, id);
  return true;
}

void PageInput::queue_pointer_up(const std::string& target, const PointerPoint& point, std::int32_t button,
                                 js::Modifiers modifiers) {
  // The bit is cleared before the records are built, so they show what is still held: with left
  // and right down (3), releasing right leaves 1 and pressure 0.5, and releasing left then leaves
  // 0 and 0.0.
  pressed_buttons &= static_cast<std::uint16_t>(~buttons_bit_for_button(button));
  std::string receiver = target;
  PointerPoint at = point;
  if (std::optional<std::pair<std::string, PointerPoint>> captured = pointer_hooks->capture_target(point)) {
    receiver = std::move(captured->first);
    at = captured->second;
  }
  const float pressure = pressed_buttons != 0 ? 0.5f : 0.0f;
  events.push(pointer_record("pointerup", receiver, at, button, pressed_buttons, pressure, modifiers));
  events.push(pointer_record("mouseup", receiver, at, button, pressed_buttons, pressure, modifiers));
  pointer_hooks->release(*this);
}

void PageInput::queue_dblclick(const std::string& target, const PointerPoint& point, js::Modifiers modifiers) {
  js::DomEventRecord record = pointer_record("dblclick", target, point, 0, pressed_buttons, 0.0f, modifiers);
  record.detail = 2;
  events.push(std::move(record));
}

TickStats PageInput::tick(ListenerSide& side) {
  TickStats stats;
  for (js::DomEventRecord& record : events.take_all()) {
    // A record that take_activation_record turns down is neither dispatched nor counted.
    if (!take_activation_record(*this, record)) continue;
    // In Pointer Events, -1 marks a move during which no button changed.
    if (record.event_type == "pointermove") record.button = -1;
    const base::Result<bool> result = dispatch_event(*this, side, record);
    ++stats.events;
    const std::string& type = record.event_type;
    // A failed dispatch still counts as an event. Each failure is logged, but the stats keep only
    // the first message.
    if (!result) {
      if (type == "keydown") dispatch_form_visual_selection(*this, record.target, false);
      if (!stats.first_error) stats.first_error = result.error().message();
      base::logger("morva_scene::web_page_runtime")
          .warn("[web-js] error dispatching DOM event type={} target={} error={}", type, record.target,
                result.error().message());
      settle_activation(*this, record, true);
      continue;
    }
    const bool allowed = *result;
    settle_activation(*this, record, allowed);
    if (type == "click" && allowed && record.submit_form_id) {
      // The submit event is queued, not acted on here: its own listeners can still cancel it
      // before the form id reaches submitted_forms.
      events.push(js::new_submit_event(*record.submit_form_id));
    } else if (type == "keydown") {
      dispatch_form_visual_selection(*this, record.target, allowed);
    } else if (type == "pointerdown" && !allowed) {
      note_canceled_pointer_target(*this, record);
    } else if ((type == "touchstart" || type == "touchmove") && !allowed) {
      note_canceled_pointer_target(*this, record);
      if (canceled_pointer_target) touch_press_canceled = true;
    } else if (type == "mousedown" && allowed) {
      focus_node(record.target, false);
    } else if (type == "submit") {
      if (allowed) {
        submitted_forms.push_back(record.target);
      } else {
        base::write_stderr_line("[web-form] submit default prevented by JS: form=" + record.target);
      }
    }
    // The click (or double click) that follows a canceled press ends its suppression.
    if (type == "click" || type == "dblclick") {
      canceled_pointer_target.reset();
      touch_press_canceled = false;
    }
  }
  return stats;
}

}  // namespace morva::scene
