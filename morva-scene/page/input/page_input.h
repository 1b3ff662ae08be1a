// The page's input (page/input): the record of it, and dispatch, keys, focus, clicks, forms and drags into it.
//
// The input side of one installed page: its event queue and keyboard default actions, its focus, the pressed
// buttons and the suppression states of canceled presses, the navigations its links asked for, and the handles of
// the shared documents the default actions change. One exists per installed page, with or without a script
// runtime: a page without one is ticked with `NoListenerSide`, so that its default actions run; a page's script
// runtime adopts it, shares `focus` with its DOM bridge and ticks it with a listener side of its engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-js/dom_shim/events/event_records.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-scene/loader/form_submission.h"
#include "morva-scene/page/events/delivery_hooks.h"
#include "morva-scene/page/events/event_queue.h"
#include "morva-scene/page/events/listener_side.h"
#include "morva-scene/page/events/tick_stats.h"
#include "morva-scene/page/input/default_actions.h"
#include "morva-scene/page/input/drag_state.h"
#include "morva-scene/page/input/page_records.h"
#include "morva-scene/page/input/pointer_hooks.h"
#include "morva-scene/page/input/scroll_events.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::scene {

// The DOM `buttons` bit of a DOM button code: 0 gives 1, 1 gives 4, 2 gives 2, 3 gives 8, 4 gives 16, others 0.
[[nodiscard]] std::uint16_t buttons_bit_for_button(std::int32_t button);

class PageInput {
 public:
  // Over the page's documents; none for a page that has no live document.
  explicit PageInput(std::optional<SharedDocuments> documents);

  // The shared documents, and the layer that default actions change attributes through (none: such changes,
  // the details toggle, do not happen).
  std::optional<SharedDocuments> documents;
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> mutations;

  EventQueue events;
  std::deque<KeyboardDefaultAction> keyboard_defaults;
  // The defaults of queued "cut" events, oldest first: what goes to the clipboard and the text control whose
  // selection leaves it once the event was dispatched and not canceled.
  std::deque<CutDefaultAction> cut_defaults;
  // The defaults of queued "copy" events, the same way (they delete nothing).
  std::deque<CutDefaultAction> copy_defaults;
  // What the listeners of the "cut" or "copy" event dispatched last put on its `clipboardData`: a canceled cut
  // or copy writes it.
  std::optional<std::string> cut_clipboard_text;
  // The defaults of queued "paste" events, oldest first, the same way.
  std::deque<PasteDefaultAction> paste_defaults;
  // The page's focus record, which its script runtime's DOM bridge shares.
  base::SharedCell<js::FocusState> focus{js::FocusState{}};
  PageNavigationState navigation;
  std::string document_ready_state = "loading";

  // The focus flags, each with the node it was set for.
  std::optional<web::NodeId> focus_visible_node;
  std::optional<web::NodeId> host_driven_focus_node;

  // The DOM `buttons` bits of the buttons held down in the page.
  std::uint16_t pressed_buttons = 0;
  // The target of the last primary press whose dispatch was prevented; while set, clicks do not move focus.
  std::optional<std::string> canceled_pointer_target;
  // That press was a touch start or touch move: the click that follows is swallowed.
  bool touch_press_canceled = false;
  // The canceled press's primary pointer went up: its suppression ends with the batch.
  bool suppression_ends_after_batch = false;
  // A script moved focus (set by the focus changes the tick applies): the click of the same gesture does not
  // blur it again.
  bool focus_moved_this_tick = false;
  // The node that selects its whole text when it gains focus, and the flag passed with it.
  std::optional<std::pair<web::NodeId, bool>> select_on_focus_target;

  // Checkbox and radio activations whose clicks are queued.
  std::vector<PendingActivation> activations;
  std::uint64_t next_activation = 1;

  // Whether the window holds the keyboard focus (the window keeps it up to date).
  bool window_focused = true;
  // When a trusted user-input event was last dispatched to the page, on `steady_clock`.
  std::optional<std::chrono::steady_clock::time_point> last_user_input_dispatch;
  std::function<std::chrono::steady_clock::time_point()> steady_clock = [] { return std::chrono::steady_clock::now(); };

  // The clock the date popup's Today button reads.
  std::function<std::chrono::system_clock::time_point()> wall_clock = [] { return std::chrono::system_clock::now(); };

  // The capture and drag state of the page's script side; none does nothing.
  std::shared_ptr<PointerHooks> pointer_hooks = std::make_shared<PointerHooks>();
  // Forms whose "submit" was dispatched and not prevented, oldest first, for the submission default.
  std::vector<std::string> submitted_forms;
  // The submissions their defaults queued, oldest first, for the page loader's form-submission thread.
  std::vector<FormSubmissionRequest> pending_form_submissions;
  // A file input's click asks for files: the window shows its open dialog once the dispatch is over (the last
  // click wins).
  struct FileInputPick {
    std::string node_id;
    std::string accept;
    bool multiple = false;
  };
  std::optional<FileInputPick> pending_file_pick;

  // Whether the last queued wheel event's default was prevented.
  WheelDefault wheel_default = WheelDefault::Pending;
  // The drag the pointer may start or has started in the page.
  PageDragState drag;
  // Evaluates a script in the page's script runtime, errors ignored; none for a page without one.
  std::function<void(const std::string& script)> script_eval;
  // The same, answering the script's value as text; none when it threw or without a script runtime.
  std::function<std::optional<std::string>(const std::string& script)> script_text;
  // Hands dropped files' bytes to the page's script side for the install that follows: file i is read there with
  // `__morva_drop_file_bytes(i)`, an ArrayBuffer that takes its bytes over. False without a script runtime.
  std::function<bool(std::vector<std::vector<std::uint8_t>> files)> offer_file_bytes;
  // Drags whose page-side DataTransfer is released after the events that still read it are delivered.
  std::vector<std::string> drags_to_release;

  // A press of DOM button `button` on `target`: its bit joins `pressed_buttons`, then "pointerdown" and
  // "mousedown" are queued; a main-button press on a closed select opens its list. True when a select opened.
  bool queue_pointer_down(const std::string& target, const PointerPoint& point, std::int32_t button,
                          js::Modifiers modifiers);
  // Escape's default outside the page: the topmost open popup of a control (a select list, a date picker)
  // closes and is repainted. False when none is open.
  bool close_top_popup();
  // The release: the bit leaves `pressed_buttons`; "pointerup" and "mouseup" go to the capture target, else to
  // `target`, with the buttons still held (pressure 0.5 while some are).
  void queue_pointer_up(const std::string& target, const PointerPoint& point, std::int32_t button,
                        js::Modifiers modifiers);
  // "dblclick" with detail 2.
  void queue_dblclick(const std::string& target, const PointerPoint& point, js::Modifiers modifiers);

  // Focuses a node on behalf of a page event (focus-visible as given, not host-driven).
  void focus_node(const std::string& id, bool focus_visible);
  // Focuses a node as the host does: focus-visible and host-driven.
  void focus_node_from_host(const std::string& id);

  // Delivers every record queued so far through `side`, with the default actions that follow each dispatch;
  // records queued meanwhile wait for the next tick. The statistics count the records dispatched and keep the
  // first dispatch error.
  // While a canceled primary press's suppression lasts, its compatibility mouse events are not delivered, and
  // after a canceled touch its click is not either; a page's script runtime adds its `hooks`. After a user-input
  // record the focus changes its listeners made are delivered at once.
  TickStats tick(ListenerSide& side, DeliveryHooks* hooks = nullptr);

  // The focus changes scripts made since the last tick, reduced to at most one blur (of the first node blurred)
  // and one focus (of the last node focused), applied to the focus state and queued as "blur", "focusout",
  // "focus" and "focusin" records; a node blurred and focused again queues nothing.
  void coalesce_focus_changes();
  // The focus changes listeners made, applied and dispatched at once through `side` (each "focus" and "focusin",
  // or "blur" and "focusout"), their results ignored.
  void deliver_focus_changes(ListenerSide& side);

  // Whether a record is a compatibility mouse event of a canceled press, or the click of a canceled touch; a click
  // or double click ends the suppression.
  [[nodiscard]] bool suppressed_by_canceled_press(const js::DomEventRecord& record);

  // Whether the page has records or default actions waiting for a tick.
  [[nodiscard]] bool has_pending_events() const { return !events.empty(); }
};

// Schedules the release of a drag's DataTransfer; an id already scheduled is not added twice.
void schedule_drag_release(PageInput& page, std::string drag_id);

}  // namespace morva::scene
