/*
 * Turns pointer movement into queued DOM event records and picks cursor shapes. A change of
 * hovered element is worked out by comparing two ancestor chains, and a move becomes one pointer
 * record and one mouse record, followed by the drag step. The records go into the page's event
 * queue and the order of the pushes is the order of that queue. The cursor functions queue
 * nothing: they read the document and its styles, or the state of a drag.
 */
#include "morva-scene/page/transfer/pointer_moves.h"

#include <array>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "morva-scene/page/input/drag_start.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/paint/interaction_styles.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

// Indexed by the numeric value of `CursorIcon`, so the list must stay in the enum's order.
constexpr std::array<std::string_view, 25> kCursorNames = {
#define MORVA_SCENE_CURSOR_NAME(name, text) text,
    MORVA_SCENE_CURSOR_ICONS(MORVA_SCENE_CURSOR_NAME)
#undef MORVA_SCENE_CURSOR_NAME
};
// Ties the literal 25 to the enum: `Alias` must be the value 24. An enumerator inserted before it
// stops the build until the size is changed as well.
static_assert(kCursorNames.size() == static_cast<std::size_t>(CursorIcon::Alias) + 1);

// Builds one out, leave, over or enter record. `related` is the element on the other side of the
// transition, or none when the pointer comes from or goes to no element.
js::DomEventRecord transition_record(std::string_view type, const std::string& target,
                                     const std::optional<std::string>& related, float x, float y, bool pointer) {
  js::DomEventRecord record = js::init_dom_event(type, target);
  record.related_target = related;
  record.client_x = record.page_x = record.screen_x = x;
  record.client_y = record.page_y = record.screen_y = y;
  if (pointer) {
    record.offset_x = x;
    record.offset_y = y;
  }
  // Enter and leave records do not bubble, which is why the caller queues one for every element of
  // the chain. "pointerover" bubbles and is queued once; "pointerenter" does not.
  record.bubbles = !type.ends_with("enter") && !type.ends_with("leave");
  return record;
}

}  // namespace

std::string_view cursor_icon_name(CursorIcon icon) { return kCursorNames[static_cast<std::size_t>(icon)]; }

// None means that the style asks for no particular shape and the caller has to choose. `Default`
// is still reported as a shape here; `cursor_for_web_node` is what treats it like none.
std::optional<CursorIcon> cursor_icon_for_style(css::CursorKind cursor) {
  using K = css::CursorKind;
  switch (cursor) {
    case K::Auto:
    case K::None: return std::nullopt;
    case K::Default: return CursorIcon::Default;
    case K::Pointer: return CursorIcon::Pointer;
    case K::Text: return CursorIcon::Text;
    case K::Move: return CursorIcon::Move;
    case K::NotAllowed: return CursorIcon::NotAllowed;
    case K::Wait: return CursorIcon::Wait;
    case K::Crosshair: return CursorIcon::Crosshair;
    case K::Help: return CursorIcon::Help;
    case K::ColResize: return CursorIcon::ColResize;
    case K::RowResize: return CursorIcon::RowResize;
    case K::NResize: return CursorIcon::NResize;
    case K::SResize: return CursorIcon::SResize;
    case K::EResize: return CursorIcon::EResize;
    case K::WResize: return CursorIcon::WResize;
    case K::NeResize: return CursorIcon::NeResize;
    case K::NwResize: return CursorIcon::NwResize;
    case K::SeResize: return CursorIcon::SeResize;
    case K::SwResize: return CursorIcon::SwResize;
    case K::Grab: return CursorIcon::Grab;
    case K::Grabbing: return CursorIcon::Grabbing;
    case K::ZoomIn: return CursorIcon::ZoomIn;
    case K::ZoomOut: return CursorIcon::ZoomOut;
  }
  return std::nullopt;
}

std::vector<std::string> hover_chain(PageInput& page, std::string_view target) {
  // The target comes first whatever it is, so a text that is not a number still gets its own
  // transition records. Node 12 inside 7 inside 1 gives "12", "7", "1".
  std::vector<std::string> chain{std::string(target)};
  const std::optional<web::NodeId> node = web::parse_u32(target);
  if (!node || !page.documents) return chain;
  const auto document = page.documents->document.borrow();
  if (!document->contains(*node)) return chain;
  for (const web::NodeId ancestor : document->ancestors(*node)) chain.push_back(std::to_string(ancestor));
  return chain;
}

void dispatch_hover_transitions(PageInput& page, const std::optional<std::string>& old_target,
                                const std::optional<std::string>& new_target, float x, float y) {
  if (old_target == new_target) return;
  const std::vector<std::string> old_chain = old_target ? hover_chain(page, *old_target) : std::vector<std::string>{};
  const std::vector<std::string> new_chain = new_target ? hover_chain(page, *new_target) : std::vector<std::string>{};
  // The sets hold views into the chains' strings, and the lists below hold pointers to them, so
  // neither chain may change until the last push.
  const std::unordered_set<std::string_view> in_old(old_chain.begin(), old_chain.end());
  const std::unordered_set<std::string_view> in_new(new_chain.begin(), new_chain.end());
  std::vector<const std::string*> leaving;
  // Ancestors common to both chains get no leave or enter. Going from 9 (in 5, in 1) to 12 (in 5,
  // in 1) leaves 9 and enters 12. Going from 9 to its parent 5 leaves 9 and enters nothing, yet 5
  // still gets its over records.
  for (const std::string& id : old_chain) {
    if (!in_new.contains(id)) leaving.push_back(&id);
  }
  std::vector<const std::string*> entering;
  // The chain runs from the target outwards, so it is walked backwards to have a parent entered
  // before its child.
  for (auto it = new_chain.rbegin(); it != new_chain.rend(); ++it) {
    if (!in_old.contains(*it)) entering.push_back(&*it);
  }
  const auto push = [&](std::string_view type, const std::string& target, const std::optional<std::string>& related,
                        bool pointer) { page.events.push(transition_record(type, target, related, x, y, pointer)); };
  if (old_target) {
    push("pointerout", *old_target, new_target, true);
    for (const std::string* id : leaving) push("pointerleave", *id, new_target, true);
    push("mouseout", *old_target, new_target, false);
    for (const std::string* id : leaving) push("mouseleave", *id, new_target, false);
  }
  if (new_target) {
    push("pointerover", *new_target, old_target, true);
    for (const std::string* id : entering) push("pointerenter", *id, old_target, true);
    push("mouseover", *new_target, old_target, false);
    for (const std::string* id : entering) push("mouseenter", *id, old_target, false);
  }
}

void dispatch_pointer_move(PageInput& page, const std::string& target, float x, float y, float offset_x,
                           float offset_y, js::Modifiers modifiers, float movement_x, float movement_y) {
  const std::uint16_t buttons = page.pressed_buttons;
  // Pointer Events gives 0.5 to a pressed pointer whose hardware reports no pressure, and 0 when
  // no button is down.
  const float pressure = buttons != 0 ? 0.5f : 0.0f;
  // A captured pointer's moves go to the capturing element, wherever the pointer is.
  std::string receiver = target;
  PointerPoint point{x, y, x, y, offset_x, offset_y};
  // Capture changes the receiver and the offsets, which are relative to the receiving element. The
  // client, page and screen fields below keep the real pointer position. `pointer_hooks` must be
  // set before any move is dispatched.
  if (std::optional<std::pair<std::string, PointerPoint>> captured = page.pointer_hooks->capture_target(target, point)) {
    receiver = std::move(captured->first);
    point = captured->second;
  }
  js::DomEventRecord pointer = js::new_pointermove_event(receiver, x, y, point.offset_x, point.offset_y);
  pointer.page_x = pointer.screen_x = x;
  pointer.page_y = pointer.screen_y = y;
  pointer.buttons = buttons;
  pointer.pressure = pressure;
  pointer.set_modifiers(modifiers);
  pointer.movement_x = movement_x;
  pointer.movement_y = movement_y;
  page.events.push_coalescing_move(std::move(pointer));

  js::DomEventRecord mouse = js::init_dom_event("mousemove", receiver);
  mouse.client_x = mouse.page_x = mouse.screen_x = x;
  mouse.client_y = mouse.page_y = mouse.screen_y = y;
  mouse.buttons = buttons;
  mouse.pressure = pressure;
  mouse.set_modifiers(modifiers);
  mouse.movement_x = movement_x;
  mouse.movement_y = movement_y;
  page.events.push_coalescing_move(std::move(mouse));

  // The drag step gets `target`, the element under the pointer, and not `receiver`; capture must
  // not change what a drag is over.
  update_drag_on_pointer_move(page, target, x, y, modifiers);
}

std::optional<std::string> nearest_link_href(const web::ViewDocument& document, web::NodeId node) {
  // The walk starts at the node itself and passes over text and other non-element nodes. The tag
  // is not looked at: the first element with an href ends the walk, even if its value is empty.
  for (std::optional<web::NodeId> at = node; at; at = document.parent(*at)) {
    if (!document.is_element(*at)) continue;
    if (std::optional<std::string> href = document.attribute(*at, "href")) return href;
  }
  return std::nullopt;
}

// Tries the node's computed cursor, then the animated style, then the link test, and stops at the
// first that gives a shape. The animated style therefore counts only when the computed cursor is
// auto, none or default: a computed `text` wins over an animated `wait`. A node that is not in the
// document gets the arrow.
CursorIcon cursor_for_web_node(const web::ViewDocument& document, web::NodeId node,
                               const web::PaintStyleOverlay* animated) {
  const web::ViewNode* live = document.node(node);
  if (live == nullptr) return CursorIcon::Default;
  // Folds default into "no shape", so that it falls through to the link test just as auto does.
  const auto shaped = [](css::CursorKind cursor) -> std::optional<CursorIcon> {
    const std::optional<CursorIcon> icon = cursor_icon_for_style(cursor);
    if (icon == CursorIcon::Default) return std::nullopt;
    return icon;
  };
  if (const std::optional<CursorIcon> icon = shaped(live->computed_style->cursor)) return *icon;
  if (animated != nullptr) {
    if (const css::ComputedStyle* style = animated->find(node)) {
      if (const std::optional<CursorIcon> icon = shaped(style->cursor)) return *icon;
    }
  }
  return nearest_link_href(document, node) ? CursorIcon::Pointer : CursorIcon::Default;
}

// Undecided and None are different states: the first shows the closed hand while no operation has
// been settled, the second shows that a drop here would be refused.
CursorIcon drag_cursor_icon(DragOperation operation) {
  switch (operation) {
    case DragOperation::Undecided: return CursorIcon::Grabbing;
    case DragOperation::None: return CursorIcon::NoDrop;
    case DragOperation::Copy: return CursorIcon::Copy;
    case DragOperation::Link: return CursorIcon::Alias;
    case DragOperation::Move: return CursorIcon::Move;
  }
  return CursorIcon::Default;
}

}  // namespace morva::scene
