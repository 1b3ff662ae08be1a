/*
 * Negotiates a drag's drop effect, records what the page's listeners decided, and turns that
 * decision into the closing events when the button goes up. Around one record's dispatch come the
 * suppression test, prepare_drag_record, the dispatch, settle_drag_record and
 * release_drag_data_after; end_drag_batch closes the batch. The steps share `page.drag`, whose
 * session holds the latest decision, while the transfer itself stays on the script side and is
 * reached by drag id.
 */
#include "morva-scene/page/input/drag_drop.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-scene/page/input/page_input.h"

namespace morva::scene {

namespace {

// Makes a string literal that can be pasted into a script: a"b becomes "a\"b". Invalid UTF-8 is
// replaced, because the default error handler would throw on it.
std::string quoted(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// True also guarantees that a session exists, so callers may dereference it. A queued record of an
// earlier drag fails the id comparison.
bool is_session_record(const PageInput& page, const js::DomEventRecord& record) {
  return page.drag.session && record.drag_id && *record.drag_id == page.drag.session->drag_id;
}

}  // namespace

js::DomEventRecord drag_event_record(std::string_view type, const std::string& target, float x, float y,
                                     const std::string& drag_id, js::Modifiers modifiers) {
  js::DomEventRecord record = js::new_mouse_event(type, target, x, y, drag_id, 0, modifiers);
  record.drag_id = drag_id;
  return record;
}

std::string_view drag_operation_name(DragOperation operation) {
  switch (operation) {
    case DragOperation::Undecided: return "Pending";
    case DragOperation::None: return "NoDrop";
    case DragOperation::Copy: return "Copy";
    case DragOperation::Link: return "Link";
    case DragOperation::Move: return "Move";
  }
  return "Pending";
}

std::string_view drop_effect_text(DragOperation operation) {
  switch (operation) {
    case DragOperation::Copy: return "copy";
    case DragOperation::Link: return "link";
    case DragOperation::Move: return "move";
    case DragOperation::Undecided:
    case DragOperation::None: return "none";
  }
  return "none";
}

// An unlisted text admits everything, even None and Undecided, so callers pass copy, link or move,
// or rule out None first.
bool effect_allowed_admits(std::string_view effect_allowed, DragOperation decision) {
  const std::string allowed = base::ascii_lowercase(base::trim_ascii(effect_allowed));
  const bool copy = decision == DragOperation::Copy;
  const bool link = decision == DragOperation::Link;
  const bool move = decision == DragOperation::Move;
  if (allowed == "none") return false;
  if (allowed == "copy") return copy;
  if (allowed == "link") return link;
  if (allowed == "move") return move;
  if (allowed == "copylink") return copy || link;
  if (allowed == "copymove") return copy || move;
  if (allowed == "linkmove") return link || move;
  return true;
}

// Ctrl is tested first, so ctrl with alt is a link and never reaches the alt branch. Meta alone
// proposes nothing.
std::optional<DragOperation> proposed_drag_operation(js::Modifiers keys) {
  if (keys.ctrl) return keys.alt || keys.shift ? DragOperation::Link : DragOperation::Copy;
  if (keys.alt) {
    if (keys.meta) return DragOperation::Link;
    return keys.shift ? DragOperation::Move : DragOperation::Copy;
  }
  if (keys.shift) return DragOperation::Move;
  return std::nullopt;
}

// A proposal that is not admitted gives None with no second choice: shift proposes a move, which
// "copyLink" refuses. Without keys "linkMove" refuses copy and yields move, which is tried before
// link.
DragOperation negotiate_drag_operation(const std::optional<std::string>& effect_allowed, js::Modifiers modifiers) {
  if (!effect_allowed) return DragOperation::None;
  if (const std::optional<DragOperation> proposal = proposed_drag_operation(modifiers)) {
    return effect_allowed_admits(*effect_allowed, *proposal) ? *proposal : DragOperation::None;
  }
  for (const DragOperation candidate : {DragOperation::Copy, DragOperation::Move, DragOperation::Link}) {
    if (effect_allowed_admits(*effect_allowed, candidate)) return candidate;
  }
  return DragOperation::None;
}

// The script answers with both values around a bar: "copy|copyMove" splits into "copy" and
// "copyMove". Its defaults keep both parts non-empty, so an empty answer can only mean that there
// is no transfer.
std::optional<DragEffects> query_drag_effects(PageInput& page, std::string_view drag_id) {
  if (!page.script_text) return std::nullopt;
  const std::optional<std::string> answer = page.script_text(
      "(function(){var D=globalThis.__morva_dom;var s=D&&D.__dragDataTransfers;var t=s&&s[" + quoted(drag_id) +
      "];if(!t)return '';return String(t.dropEffect||'none')+'|'+String(t.effectAllowed||'uninitialized');})()");
  if (!answer || answer->empty()) return std::nullopt;
  DragEffects effects;
  const std::size_t bar = answer->find('|');
  effects.drop_effect = answer->substr(0, bar);
  effects.effect_allowed = bar == std::string::npos ? std::string("uninitialized") : answer->substr(bar + 1);
  return effects;
}

void set_drag_drop_effect(PageInput& page, std::string_view drag_id, DragOperation decision) {
  if (!page.script_eval) return;
  page.script_eval("(function(D){if(!D||typeof D.getDragDataTransfer!=='function')return;var t=D.getDragDataTransfer(" +
                   quoted(drag_id) + ");if(t)t.dropEffect=" + quoted(drop_effect_text(decision)) +
                   ";})(globalThis.__morva_dom)");
}

void clear_drag_data_transfer(PageInput& page, std::string_view drag_id) {
  if (!page.script_eval) return;
  page.script_eval("(function(D){if(D&&typeof D.clearDragDataTransfer==='function')D.clearDragDataTransfer(" +
                   quoted(drag_id) + ");})(globalThis.__morva_dom)");
}

// The "dragstart" itself is exempt; it is the later records of the same drag that are held back.
bool drag_record_suppressed(const PageInput& page, const js::DomEventRecord& record) {
  if (!record.drag_id || record.event_type == "dragstart") return false;
  if (std::ranges::find(page.drag.canceled, *record.drag_id) == page.drag.canceled.end()) return false;
  base::logger("morva_scene::web_page_runtime")
      .debug("suppressed drag event after canceled dragstart type={} target={}", record.event_type, record.target);
  return true;
}

// Uses the keys stored in the record, not those held when the queue is processed. The effect is
// written anew before each such dispatch, so a choice a listener made for an earlier event does
// not carry over.
void prepare_drag_record(PageInput& page, const js::DomEventRecord& record) {
  if (record.event_type != "dragenter" && record.event_type != "dragover") return;
  if (!is_session_record(page, record)) return;
  const std::optional<DragEffects> effects = query_drag_effects(page, *record.drag_id);
  const js::Modifiers keys{record.shift_key, record.ctrl_key, record.alt_key, record.meta_key};
  const DragOperation decision =
      negotiate_drag_operation(effects ? std::optional<std::string>(effects->effect_allowed) : std::nullopt, keys);
  set_drag_drop_effect(page, *record.drag_id, decision);
}

// `allowed` is false when a listener prevented the event, which cancels a "dragstart" but accepts
// a "dragover". Each "dragover" of the session overwrites the decision, so the last one settled
// before the button goes up counts.
void settle_drag_record(PageInput& page, const js::DomEventRecord& record, bool allowed) {
  const std::string& type = record.event_type;
  if (!record.drag_id) return;
  if (type == "dragstart" && !allowed && is_session_record(page, record) && !page.drag.session->external) {
    page.drag.session.reset();
    clear_drag_data_transfer(page, *record.drag_id);
    if (std::ranges::find(page.drag.canceled, *record.drag_id) == page.drag.canceled.end()) {
      page.drag.canceled.push_back(*record.drag_id);
    }
  } else if (type == "dragover" && is_session_record(page, record)) {
    // A target whose listeners did not accept the drop leaves the decision open (the default cursor); one that
    // accepted it with an effect the source does not allow gets none.
    DragOperation decision = allowed ? DragOperation::Undecided : DragOperation::None;
    if (!allowed) {
      // Read after the listeners ran, so it includes their choice. "move" against an allowed
      // "copyLink" leaves None, while "copy" against "all" becomes an accepted Copy.
      if (const std::optional<DragEffects> effects = query_drag_effects(page, *record.drag_id)) {
        const std::string effect = base::ascii_lowercase(effects->drop_effect);
        const DragOperation chosen = effect == "copy"   ? DragOperation::Copy
                                     : effect == "link" ? DragOperation::Link
                                     : effect == "move" ? DragOperation::Move
                                                        : DragOperation::None;
        if (chosen != DragOperation::None && effect_allowed_admits(effects->effect_allowed, chosen)) {
          decision = chosen;
        }
      }
    }
    page.drag.session->operation = decision;
    page.drag.session->drop_accepted = decision != DragOperation::None && decision != DragOperation::Undecided;
  } else if (type == "dragend") {
    // The session is not consulted, because end_page_drag has already cleared it by the time its
    // "dragend" is dispatched.
    clear_drag_data_transfer(page, *record.drag_id);
  }
}

// The id is taken off the list before the transfer is cleared, so one scheduled entry causes one
// release, at the first record seen with that id.
void release_drag_data_after(PageInput& page, const js::DomEventRecord& record) {
  if (!record.drag_id) return;
  const auto it = std::ranges::find(page.drags_to_release, *record.drag_id);
  if (it == page.drags_to_release.end()) return;
  page.drags_to_release.erase(it);
  clear_drag_data_transfer(page, *record.drag_id);
}

// Suppression lasts for one batch; ids left here would also hold back records of later batches.
void end_drag_batch(PageInput& page) { page.drag.canceled.clear(); }

// The session is moved out and cleared first, then the closing events are queued from the copy.
// "drop" goes ahead of "dragend" because settling "dragend" clears the transfer that drop
// listeners read. Without a current target only "dragend" is queued.
void end_page_drag(PageInput& page, float x, float y, js::Modifiers modifiers) {
  if (!page.drag.session) return;
  DragSession session = std::move(*page.drag.session);
  page.drag.session.reset();
  if (session.current_target) {
    if (session.drop_accepted) {
      set_drag_drop_effect(page, session.drag_id, session.operation);
      page.events.push(drag_event_record("drop", *session.current_target, x, y, session.drag_id, modifiers));
    } else {
      page.events.push(drag_event_record("dragleave", *session.current_target, x, y, session.drag_id, modifiers));
    }
  }
  page.events.push(drag_event_record("dragend", session.source, x, y, session.drag_id, modifiers));
}

}  // namespace morva::scene
