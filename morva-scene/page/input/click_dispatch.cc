/*
 * Turns a click into changes of form-control state and queued event records, and later settles
 * those changes once the records are dispatched. Control state changes first, before the click
 * record is queued, so a prevented click has to be undone afterwards. An entry in
 * `page.activations` links the two halves: tracked records carry its number, and it holds the
 * earlier checkedness and a count of records still to come. Borrows of the document and control
 * states are kept in inner blocks, because the repaint helpers borrow the document again.
 */
#include "morva-scene/page/input/click_dispatch.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <variant>
#include <vector>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-scene/page/input/dispatch.h"
#include "morva-scene/page/input/focus_dispatch.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/runtime/attribute_writes.h"
#include "morva-web/runtime/form_controls/activation.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

constexpr std::string_view kClickLog = "morva_scene::web_page_runtime::event_queue";

// The left and top edges are inside, the right and bottom ones outside, so a point on the edge
// shared by two cells hits one of them. A cell at x 20 with width 10 holds 20 but not 30.
bool contains(const web::Rect& rect, float x, float y) {
  return rect.x <= x && x < rect.x + rect.width && rect.y <= y && y < rect.y + rect.height;
}

// Puts a popup's outcome in the form of an ordinary activation, so that one path queues the
// records for both. The submit and reset fields stay unset.
web::ControlActivation from_popup(web::FormPopupUpdate update) {
  return {.input_targets = std::move(update.input_targets),
          .change_targets = std::move(update.change_targets),
          .repaint_targets = std::move(update.repaint_targets),
          .restyle_targets = std::move(update.restyle_targets)};
}

// The first option row of an open select list that holds the point.
std::optional<std::size_t> option_row_at(const web::FormControlPaint* paint, float x, float y) {
  if (paint == nullptr) return std::nullopt;
  const auto* select = std::get_if<web::FormControlPaintKind::Select>(&paint->kind.value);
  if (select == nullptr || !select->paint.popup) return std::nullopt;
  for (const web::SelectOptionPaint& row : select->paint.popup->options) {
    if (contains(row.rect, x, y)) return row.index;
  }
  return std::nullopt;
}

// Null for a missing paint, another kind of control or a date field painted without a popup, so
// callers need a single test.
const web::DateTimePickerPopupPaint* date_popup_of(const web::FormControlPaint* paint) {
  if (paint == nullptr) return nullptr;
  const auto* date = std::get_if<web::FormControlPaintKind::DateTime>(&paint->kind.value);
  return date != nullptr && date->paint.popup ? &*date->paint.popup : nullptr;
}

// One click inside an open date popup, tested against its recorded rectangles in a fixed order.
web::ControlActivation date_popup_click(const web::DateTimePickerPopupPaint& popup, web::FormControlState& state,
                                        web::NodeId id, float x, float y, std::chrono::system_clock::time_point now) {
  using Mode = web::DateTimePickerMode;
  // Starts from the month on view, so a click that changes one part keeps the other. The month is
  // signed because a step back from January passes through 0.
  std::int32_t year = popup.view_year;
  std::int32_t month = static_cast<std::int32_t>(popup.view_month);
  std::optional<Mode> mode;
  std::optional<std::string> value;
  if (contains(popup.previous_rect, x, y) || contains(popup.next_rect, x, y)) {
    const std::int32_t step = contains(popup.previous_rect, x, y) ? -1 : 1;
    switch (popup.mode) {
      case Mode::Days:
        month += step;
        // From January 2024, "previous" gives month 0, which becomes December 2023; "next" from
        // December gives 13, which becomes January of the following year.
        if (month < 1) month = 12, --year;
        if (month > 12) month = 1, ++year;
        break;
      case Mode::Months:
        year += step;
        break;
      case Mode::Years:
        // The years view moves nine years at a time: 2024 goes to 2033 or 2015.
        year += 9 * step;
        break;
    }
    mode = popup.mode;
  } else if (contains(popup.title_rect, x, y)) {
    // Years is the outermost view, so its title leads nowhere and the empty result repaints
    // nothing.
    if (popup.mode == Mode::Years) return {};
    // The title climbs from days to months to years; picking a year or a month below climbs back
    // down.
    mode = popup.mode == Mode::Days ? Mode::Months : Mode::Years;
  } else {
    // All three lists are searched, but a hit counts only in the mode it belongs to.
    const auto month_cell = std::ranges::find_if(popup.months, [&](const auto& c) { return contains(c.rect, x, y); });
    const auto year_cell = std::ranges::find_if(popup.years, [&](const auto& c) { return contains(c.rect, x, y); });
    const auto day_cell = std::ranges::find_if(popup.days, [&](const auto& c) { return contains(c.rect, x, y); });
    if (popup.mode == Mode::Months && month_cell != popup.months.end()) {
      month = static_cast<std::int32_t>(month_cell->value);
      mode = Mode::Days;
    } else if (popup.mode == Mode::Years && year_cell != popup.years.end()) {
      year = year_cell->value;
      mode = Mode::Months;
    } else if (popup.mode == Mode::Days && popup.today_rect && contains(*popup.today_rect, x, y)) {
      value = local_date_text(now);
    } else if (popup.mode == Mode::Days && popup.clear_rect && contains(*popup.clear_rect, x, y)) {
      // An empty string that is present clears the date. It must not be left as no value, which
      // would be taken for navigation.
      value = std::string();
    } else if (popup.mode == Mode::Days && day_cell != popup.days.end()) {
      value = day_cell->value;
    } else {
      return {};
    }
  }
  // A value ends the picking: it is stored, the popup closes, and the view goes back to days for
  // the next opening.
  if (value) {
    state.set_value(*value);
    state.popup_open = false;
    state.picker_mode = Mode::Days;
    return from_popup(web::FormPopupUpdate::changed(id));
  }
  state.picker_year = year;
  state.picker_month = static_cast<std::uint32_t>(std::clamp(month, 1, 12));
  // `mode` is set on each path that gets here, since the others have set a value or returned. A
  // new branch must do one of the three.
  state.picker_mode = *mode;
  // Moving through the calendar changes no value, so there are no input or change targets.
  return {.repaint_targets = {id}};
}

// An attribute that selectors read changed without a mutation record: one is noted so the commit restyles.
void note_attribute_restyle(PageInput& page, web::NodeId id, std::string_view name) {
  // With a mutation recorder the change goes through it; without one, the note is made directly on
  // the page's dirty state.
  if (page.mutations) {
    page.mutations->borrow_mut()->record_mutations({web::attribute_mutation_record(id, name)});
    return;
  }
  web::MutationRecord record = web::attribute_mutation_record(id, name);
  page.documents->dirty.borrow_mut()->note_mutation(
      web::MutationNote{.kind = std::move(record.kind), .node = record.target, .flags = record.flags});
}

void repaint_controls(PageInput& page, const std::vector<web::NodeId>& repaint,
                      const std::vector<web::NodeId>& restyle) {
  for (web::NodeId id : repaint) refresh_form_control(page, id);
  for (web::NodeId id : restyle) {
    // A changed option is noted under "selected" and any other control under "checked". The borrow
    // ends with this statement, before the note is made.
    const bool option = page.documents->document.borrow()->tag_name(id) == "option";
    note_attribute_restyle(page, id, option ? "selected" : "checked");
  }
}

// The pointer aims into `page.activations`; look it up again after an entry is added or removed.
PendingActivation* find_activation(PageInput& page, std::uint64_t id) {
  const auto it = std::ranges::find(page.activations, id, &PendingActivation::id);
  return it == page.activations.end() ? nullptr : &*it;
}

void release_activation_record(PageInput& page, PendingActivation& activation) {
  // Compares addresses, so exactly this entry is removed. The reference may dangle afterwards, so
  // callers use it last.
  if (--activation.records == 0) std::erase_if(page.activations, [&](const auto& a) { return &a == &activation; });
}

}  // namespace

std::string local_date_text(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // POSIX does not require localtime_r to read the time zone setting itself, so it is loaded
  // first.
  tzset();
  localtime_r(&seconds, &local);
  // Three ints of at most 11 characters, two hyphens and the terminator need 36 bytes, so the text
  // is never cut.
  char text[48];
  // Years count from 1900 and months from 0: 124, 2 and 7 give "2024-03-07".
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

// Works in a fixed order: find the control, change it, queue the records, then move or drop focus.
// Each phase relies on values gathered in the one before.
void dispatch_click(PageInput& page, std::string_view target, float x, float y, js::Modifiers modifiers) {
  // The click that follows a prevented touch start belongs to the canceled gesture.
  if (page.canceled_pointer_target && page.touch_press_canceled) return;

  // A target that is not a number has no node: the control steps are skipped, yet its click is
  // still queued under the given text.
  const std::optional<web::NodeId> node = web::parse_u32(target);
  std::optional<std::string> tag;
  // The 0 is a filler; without a node it reaches nothing but the log.
  web::NodeId activation_target = node.value_or(0);
  bool focusable = false;
  bool disabled = false;
  bool accepts_typing = false;
  std::string click_target(target);
  std::optional<web::NodeId> control_click;
  if (node && page.documents) {
    const auto document = page.documents->document.borrow();
    const auto states = page.documents->form_controls.borrow();
    if (const std::optional<std::string_view> name = document->tag_name(*node)) tag = std::string(*name);
    // A click on a label's content acts on the labeled control; any other node stands for itself.
    activation_target = document->labeled_control(*node).value_or(*node);
    focusable = web::is_control_interactive(*document, *states, activation_target);
    disabled = web::is_control_disabled(*document, *states, activation_target);
    accepts_typing = web::is_text_editable(*document, *states, activation_target);
    bool in_label = tag == "label";
    for (web::NodeId ancestor : document->ancestors(*node)) {
      if (in_label) break;
      in_label = document->tag_name(ancestor) == "label";
    }
    if (activation_target != *node && in_label) {
      // A label's click reaches a button as the button's own click; any other control gets a click of its own
      // after the label's, as HTML's label activation does.
      if (document->tag_name(activation_target) == "button") {
        click_target = std::to_string(activation_target);
      } else {
        // A span inside the label of checkbox 12 keeps its own click, and a second click is queued
        // for 12.
        control_click = activation_target;
      }
    }
  }
  // Leaves before any control state, queue or focus has changed.
  if (disabled) {
    base::logger(kClickLog).trace("dispatch_click: disabled form control skipped node_id={} tag_found={}", target,
                                  tag.has_value());
    return;
  }

  web::ControlActivation result;
  std::vector<std::pair<web::NodeId, bool>> checkedness_before;
  if (node && page.documents) {
    bool checkable = false;
    {
      auto document = page.documents->document.borrow_mut();
      auto states = page.documents->form_controls.borrow_mut();
      const web::NodeGeometry& box = web::geometry(*document, activation_target);
      // Moves the point into the space of the popup's rectangles: a click at (5, 8) in a control
      // at (100, 40) is tested at (105, 48).
      const float px = x + box.x;
      const float py = y + box.y;
      const std::optional<std::string_view> control_tag = document->tag_name(activation_target);
      const web::FormControlPaint* paint = page.documents->paint.borrow()->form_control_paint(activation_target);
      const web::FormControlState* state = states->get(activation_target);
      const bool open = state != nullptr && state->popup_open;
      if (control_tag == "select") {
        // A row counts only while the state says the list is open, whatever the last paint
        // recorded.
        const std::optional<std::size_t> row = open ? option_row_at(paint, px, py) : std::nullopt;
        std::optional<web::FormPopupUpdate> update =
            row ? web::set_select_value(*document, *states, activation_target, *row)
                : web::open_select_popup(*document, *states, activation_target);
        if (update) result = from_popup(std::move(*update));
      } else if (control_tag == "input" && document->attribute(activation_target, "type") == "date" && open &&
                 date_popup_of(paint) != nullptr && contains(date_popup_of(paint)->rect, px, py)) {
        result = date_popup_click(*date_popup_of(paint), states->get_mut(activation_target), activation_target, px,
                                  py, page.wall_clock());
      } else {
        result = web::activate_control(*document, *states, activation_target);
        const std::optional<std::string> type = document->input_type(activation_target);
        checkable = control_tag == "input" && (type == "checkbox" || type == "radio");
      }
      // Every control a checkbox or radio activation changed flipped its checkedness.
      if (checkable) {
        for (web::NodeId changed : result.repaint_targets) {
          // Read after the activation, so the opposite is the earlier state: a radio button just
          // checked is kept as false, the one it replaced as true.
          checkedness_before.emplace_back(changed, !states->is_checked(changed));
        }
      }
    }
    // Must follow the block above, since it borrows the document that was borrowed mutably there.
    repaint_controls(page, result.repaint_targets, result.restyle_targets);
  }

  // The activation's own answer comes first. Otherwise a clicked submit button names its owning
  // form; without an owner the click carries no form.
  std::optional<std::string> form;
  if (result.submit_form) {
    form = std::to_string(*result.submit_form);
  } else if (node && page.documents) {
    const auto document = page.documents->document.borrow();
    if (is_submit_button(*document, *node)) {
      if (const std::optional<web::NodeId> owner = document->form_owner(*node)) form = std::to_string(*owner);
    }
  }
  base::logger(kClickLog).debug("dispatch_click node_id={} click_target={} form_id={}", target, click_target,
                                form.value_or(""));

  // The records of an activation that a prevented click undoes: the clicks, then the input and change records.
  std::uint64_t activation = 0;
  // An entry is made only when a prevented click would have something to undo or drop. Number 0
  // marks an untracked record, so `next_activation` must never hand it out.
  if (!checkedness_before.empty() || control_click) {
    activation = page.next_activation++;
    page.activations.push_back({.id = activation, .checkedness_before = std::move(checkedness_before)});
  }
  // Counts each tracked record as it is queued, so the entry lives until the last one is
  // dispatched or dropped. A checkbox clicked through its label, with one input and one change
  // target, gives two clicks, an input and a change: a count of 4.
  auto queue = [&](js::DomEventRecord record, bool tracked) {
    if (tracked && activation != 0) {
      record.activation = activation;
      ++find_activation(page, activation)->records;
    }
    page.events.push(std::move(record));
  };
  js::DomEventRecord click = js::new_mouse_event("click", click_target, x, y, std::nullopt, 0, modifiers);
  // When a label's click is followed by the control's, only the second carries the form, so it is
  // named once.
  if (!control_click) click.submit_form_id = form;
  queue(std::move(click), true);
  if (control_click) {
    js::DomEventRecord second =
        js::new_mouse_event("click", std::to_string(*control_click), x, y, std::nullopt, 0, modifiers);
    second.submit_form_id = form;
    queue(std::move(second), true);
  }
  // Asked of the entry because the local list was moved into it. Input and change records follow
  // the click's fate only where checkedness can be restored; a select list's are untracked and go
  // out even if the click is prevented.
  const bool checkable_records = activation != 0 && !find_activation(page, activation)->checkedness_before.empty();
  for (web::NodeId id : result.input_targets) {
    queue(js::new_input_event(std::to_string(id), form_control_value_text(page, id)), checkable_records);
  }
  for (web::NodeId id : result.change_targets) {
    queue(js::new_change_event(std::to_string(id), form_control_value_text(page, id)), checkable_records);
  }
  if (result.reset_form) {
    base::logger(kClickLog).debug("synthesizing form reset event form_id={}", *result.reset_form);
    page.events.push(js::init_dom_event("reset", std::to_string(*result.reset_form)));
  }

  // After a prevented press the records still go out, but focus neither moves nor drops.
  if (page.canceled_pointer_target) return;
  base::logger(kClickLog).trace(
      "dispatch_click focusability resolved node_id={} activation_target={} tag_found={} is_focusable={}", target,
      activation_target, tag.has_value(), focusable);
  if (focusable) {
    page.focus_moved_this_tick = false;
    page.focus_node(node ? std::to_string(activation_target) : std::string(target), accepts_typing);
    return;
  }
  // The id is copied, so the borrow has ended before the blur is dispatched.
  const std::optional<web::NodeId> focused = page.focus.borrow()->focused;
  if (!focused) return;
  // A set flag spares the focused control once; it is cleared here, so the next click on a node
  // that can't take focus blurs it.
  if (page.focus_moved_this_tick) {
    page.focus_moved_this_tick = false;
    return;
  }
  base::logger(kClickLog).trace("click on non-focusable node blurs focused control node_id={} prev_id={}", target,
                                *focused);
  dispatch_blur_event(page, std::to_string(*focused));
}

void run_script_click_defaults(PageInput& page, web::NodeId node) {
  if (!page.documents) return;
  web::ControlActivation result;
  {
    auto document = page.documents->document.borrow_mut();
    auto states = page.documents->form_controls.borrow_mut();
    // The script's listeners may have removed the node; none of the defaults then run.
    if (!document->contains(node)) return;
    const std::optional<std::string_view> tag = document->tag_name(node);
    const std::optional<std::string> type = document->attribute(node, "type");
    // Limited to reset buttons, with the type in any letter case. A checkbox sent through
    // activate_control here would be toggled a second time.
    const bool reset = (tag == "button" || tag == "input") && type && base::equals_ignoring_ascii_case(*type, "reset");
    if (reset) result = web::activate_control(*document, *states, node);
  }
  repaint_controls(page, result.repaint_targets, result.restyle_targets);
  if (result.reset_form) page.events.push(js::init_dom_event("reset", std::to_string(*result.reset_form)));
  toggle_details_for_click(page, node);
  // This click record exists only for the call: it is not queued, and it has no modifiers and the
  // point (0, 0).
  activate_link_for_click(page, node, js::new_mouse_event("click", std::to_string(node), 0, 0, std::nullopt, 0, {}));
  (void)request_file_pick_for_click(page, node);
}

void note_canceled_pointer_target(PageInput& page, const js::DomEventRecord& record) {
  // Another finger's press leaves the remembered target alone.
  if (!record.is_primary) return;
  page.canceled_pointer_target = record.target;
  // With the flag cleared, the following click is still dispatched and merely leaves focus alone.
  // A caller that wants the click dropped has to set the flag after this call.
  page.touch_press_canceled = false;
}

void apply_focus_state(PageInput& page, web::NodeId id) {
  if (!page.documents) return;
  std::vector<web::NodeId> repaint;
  {
    const auto document = page.documents->document.borrow();
    auto states = page.documents->form_controls.borrow_mut();
    // The control may have been disabled or removed since the focus change was queued.
    if (!web::is_control_interactive(*document, *states, id)) return;
    // A node already being edited only has its focus ring updated; otherwise the control that
    // loses editing is repainted too.
    if (states->editing == id) {
      states->get_mut(id).focus_visible = page.focus_visible_node == id;
    } else if (const std::optional<web::NodeId> previous = states->set_editing(id, page.focus_visible_node == id)) {
      repaint.push_back(*previous);
    }
    repaint.push_back(id);
    auto focus = page.focus.borrow_mut();
    // The node is recorded for every interactive control, while `text_entry` tells whether it
    // takes typing, so a checkbox leaves it false.
    focus->text_entry = web::is_text_editable(*document, *states, id);
    focus->text_entry_node = id;
  }
  web::advance_computed_style_count();
  for (web::NodeId control : repaint) refresh_form_control_paint(page, control);
}

void apply_blur_state(PageInput& page, web::NodeId id) {
  if (!page.documents) return;
  page.documents->form_controls.borrow_mut()->end_editing(id);
  {
    auto focus = page.focus.borrow_mut();
    // Cleared only if the entry still belongs to this node. When focus went from 4 to 9 and 9 was
    // applied first, the late blur of 4 must not end typing in 9.
    if (focus->text_entry_node == id) focus->text_entry = false;
  }
  web::advance_computed_style_count();
  refresh_form_control_paint(page, id);
}

bool take_activation_record(PageInput& page, const js::DomEventRecord& record) {
  if (record.activation == 0) return true;
  PendingActivation* activation = find_activation(page, record.activation);
  // A record whose entry is gone is dispatched like an untracked one.
  if (activation == nullptr || !activation->canceled) return true;
  // A dropped record is counted off here, so the caller must not settle it as well.
  release_activation_record(page, *activation);
  return false;
}

// Needed after each dispatched record, input and change included, or the count never reaches zero
// and the entry stays.
void settle_activation(PageInput& page, const js::DomEventRecord& record, bool allowed) {
  if (record.activation == 0) return;
  PendingActivation* activation = find_activation(page, record.activation);
  if (activation == nullptr) return;
  // Only a click can cancel, and only once, so the checkedness is not restored twice.
  if (!allowed && record.event_type == "click" && !activation->canceled) {
    activation->canceled = true;
    if (page.documents) {
      std::vector<web::NodeId> repaint;
      std::vector<web::NodeId> restyle;
      {
        auto document = page.documents->document.borrow_mut();
        auto states = page.documents->form_controls.borrow_mut();
        // Puts back each control the activation changed: with radio A kept as false and B as true,
        // B is checked again. Repainting is limited to those that really changed, restyling is
        // not.
        for (const auto& [id, checked] : activation->checkedness_before) {
          if (web::set_checkedness(*document, *states, id, checked)) repaint.push_back(id);
          restyle.push_back(id);
        }
      }
      repaint_controls(page, repaint, restyle);
    }
  }
  // Comes last because it may remove the entry that the steps above read.
  release_activation_record(page, *activation);
}

}  // namespace morva::scene
