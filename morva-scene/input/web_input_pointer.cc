// The pointer's moves over the page (hover, moves, drags of a text control's selection, of the document's text
// selection and of HTML drags), the document's text selection, and the clipboard shortcuts.
#include <algorithm>
#include <utility>

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-scene/input/web_input.h"
#include "morva-scene/page/input/drag_start.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/form_pointer.h"
#include "morva-scene/page/tick/hover_restyle.h"
#include "morva-scene/page/transfer/pointer_moves.h"
#include "morva-scene/paint/controls/text_control.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/util/numbers.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {

namespace {

// An input without a type counts as "text", and the type is lowercased first, so type="EMAIL"
// matches as well. Inputs such as checkboxes or buttons give false, so a press on them is never
// handled as a caret press by place_caret_on_press.
bool is_text_control_tag(const web::ViewDocument& document, web::NodeId node) {
  const std::optional<std::string_view> tag = document.tag_name(node);
  if (tag == "textarea") return true;
  if (tag != "input") return false;
  const std::string type = base::ascii_lowercase(document.input_type(node).value_or("text"));
  return type == "text" || type == "search" || type == "url" || type == "tel" || type == "email" ||
         type == "password" || type == "number";
}

// The text control a press on `node` edits: the node itself, or the control a label names or holds.
std::optional<web::NodeId> text_control_for(const web::ViewDocument& document, web::NodeId node) {
  if (is_text_control_tag(document, node)) return node;
  // The climb starts at the node itself and stops at the first label it meets; labels further out
  // are not looked at.
  for (std::optional<web::NodeId> at = node; at; at = document.parent(*at)) {
    if (document.tag_name(*at) != "label") continue;
    // A filled "for" decides alone. If the id is unknown or names something other than a text
    // control, the answer is none, even when the label holds a text control inside it. An empty
    // "for" counts as absent and falls through to the search below.
    if (const std::optional<std::string> target = document.attribute(*at, "for"); target && !target->empty()) {
      const auto found = document.id_index.find(*target);
      if (found == document.id_index.end() || !is_text_control_tag(document, found->second)) return std::nullopt;
      return found->second;
    }
    // The visitor cannot stop the walk, so the guard on `inner` keeps the first control visited
    // and ignores later ones.
    std::optional<web::NodeId> inner;
    document.visit_live_subtree(*at, true, [&](web::NodeId id, const web::ViewNode&) {
      if (!inner && is_text_control_tag(document, id)) inner = id;
    });
    return inner;
  }
  return std::nullopt;
}

// The offset in a text control's value under a document point, laid out as the control is painted; none without
// its text paint record or its box in the hit geometry.
std::optional<std::size_t> control_offset_at(const WebInputFrame& frame, const zog::draw::TextProvider& text,
                                             web::NodeId control, InputPoint document_point) {
  const auto document = frame.page->document().borrow();
  const auto paint = frame.page->paint().borrow();
  const web::ElementTextPaint* record = paint->element_text_paint(control);
  const web::ViewNode* live = document->node(control);
  const std::optional<WebHit> box = node_hit(frame.geometry->hit(), control, frame.geometry->scroll());
  if (record == nullptr || live == nullptr || !box) return std::nullopt;
  const web::NodeGeometry& geometry = web::geometry(*document, control);
  // The record is laid out from the content box, while the hit box is the whole border box. The
  // inset is the distance between the two origins: with the border box at x 100 and the content
  // starting 8 further in, a point at x 130 becomes 130 - 100 - 8 = 22. Without a layout fragment
  // the inset stays zero and the hit box gives the size.
  float inset_x = 0;
  float inset_y = 0;
  float width = box->rect.rect.width;
  float height = box->rect.rect.height;
  if (geometry.layout_fragment) {
    const web::Fragment& fragment = *geometry.layout_fragment;
    inset_x = fragment.content_rect.x - fragment.border_rect.x;
    inset_y = fragment.content_rect.y - fragment.border_rect.y;
    width = fragment.content_rect.width;
    height = fragment.content_rect.height;
  }
  const auto states = frame.page->form_controls().borrow();
  // A control with no state yet is measured as if its value were empty.
  const web::FormControlState* state = states->get(control);
  const std::string_view value = state != nullptr ? std::string_view(state->value) : std::string_view();
  return text_control_offset_at(*record, *live->computed_style, width, height,
                                document_point.x - box->rect.rect.x - inset_x,
                                document_point.y - box->rect.rect.y - inset_y, value, text, frame.scale_factor);
}

}  // namespace

// The copy, cut and paste handling below reaches the clipboard through the host, and this
// definition answers with the system one.
zog::text::Clipboard& WebInputHost::clipboard() { return zog::text::system_clipboard(); }

// Asks two sources in turn. The painted hit list is searched with the document point and the
// current scroll offsets; only if nothing is found there are the layout rectangles searched, with
// the viewport point. The two calls take different coordinate spaces, so their points must not be
// swapped.
std::optional<HitTarget> WebInput::pointer_target(const WebInputFrame& frame, const PagePoints& at) const {
  if (frame.page == nullptr || frame.geometry == nullptr) return std::nullopt;
  const auto document = frame.page->document().borrow();
  if (std::optional<HitTarget> hit =
          hit_list_target(*document, frame.geometry->hit(), frame.geometry->scroll(), at.document)) {
    return hit;
  }
  return resolve_hit_target(&*document, frame.geometry->rects(), at.viewport.x, at.viewport.y);
}

// Keeps the position twice: as delivered, and divided by the scale factor. At a scale factor of 2,
// x 300 is stored as 300 and as 150. The scale factor must not be zero.
void WebInput::set_cursor_position(const WebInputFrame& frame, double x, double y) {
  cursor_position = InputPoint{static_cast<float>(x), static_cast<float>(y)};
  cursor_logical = {cursor_position->x / frame.scale_factor, cursor_position->y / frame.scale_factor};
}

// The position is stored before any early return, so retest_hover can use it later even if this
// move found no page. points() is given no coordinates, which is why the store has to come first.
void WebInput::cursor_moved(const WebInputFrame& frame, double x, double y) {
  set_cursor_position(frame, x, y);
  const std::optional<PagePoints> at = points(frame);
  if (!at || frame.page == nullptr) return;
  // When the host reports the move as taken by a frame, this page's drags, scrollbars and hover
  // are left as they were.
  if (host_.move_in_frame(at->document, modifiers)) return;
  if (text_control_drag) drag_text_control(frame, *at);
  if (selecting) drag_document_selection(frame, *at);
  scrollbar_hover(frame, *at);
  page_hover(frame, *at);
}

// Finds the container whose scrollbar is under the pointer, then moves the `hovered` flag from the
// old container to the new one. Both get the same `changed_at`, and a frame is requested only when
// the container changed.
void WebInput::scrollbar_hover(const WebInputFrame& frame, const PagePoints& at) {
  WebScrollRegistry* registry = frame.scroll_registry;
  if (registry == nullptr) return;
  std::optional<std::string> over;
  if (at.over_page && frame.geometry != nullptr) {
    // Bars sit where their container was painted: the point moves by the scrolling above each container, and
    // of two bars under it the one whose container is on top wins.
    std::size_t best = SIZE_MAX;
    const WebHitGeometry& hits = frame.geometry->hit();
    for (const auto& [label, entry] : registry->view_scroll_states) {
      // Labels that are not node ids are passed over, since their box cannot be looked up.
      const std::optional<web::NodeId> node = web::parse_u32(label);
      if (!node) continue;
      const std::optional<WebHit> box = node_hit(hits, *node, frame.geometry->scroll());
      const zog::draw::Vec2 delta = box ? scroll_delta(hits.context(box->index), frame.geometry->scroll())
                                        : zog::draw::Vec2{};
      // A lower index in the hit list means nearer the top. A container without a hit box gets
      // SIZE_MAX - 1, so it loses to any container with a box but still beats the starting value
      // of SIZE_MAX. Its point is tested unshifted, as delta is then zero.
      const std::size_t order = box ? box->index : SIZE_MAX - 1;
      if (order < best && scrollbar_holds(entry.state, at.document.x + delta.x, at.document.y + delta.y)) {
        best = order;
        over = label;
      }
    }
  }
  if (over == hovered_scroll_container) return;
  const double now = host_.now_seconds();
  if (hovered_scroll_container) {
    // The container left behind may have gone from the registry since the last move, so it is
    // looked up with find. The entered one was found in this same map just above, so at() cannot
    // fail for it.
    if (const auto left = registry->view_scroll_states.find(*hovered_scroll_container);
        left != registry->view_scroll_states.end() && left->second.state.hovered) {
      left->second.state.hovered = false;
      left->second.state.changed_at = now;
    }
  }
  if (over) {
    ScrollState& entered = registry->view_scroll_states.at(*over).state;
    entered.hovered = true;
    entered.changed_at = now;
  }
  hovered_scroll_container = std::move(over);
  host_.request_frame();
}

// Repeats the hover test for a pointer that has not moved, for use when the page changed beneath
// it. It does nothing if the document point is the same as at the last test and `hover_stale` is
// not set. No pointer move is dispatched and `last_move` is kept, so the next real move still
// reports its full distance.
void WebInput::retest_hover(const WebInputFrame& frame) {
  if (!cursor_position || frame.page == nullptr) return;
  const std::optional<PagePoints> at = points(frame);
  if (!at) return;
  // Scrolling changes the document point under a still pointer, so this comparison notices a
  // scroll without the mouse having moved.
  const bool moved = !hover_document_point || hover_document_point->x != at->document.x ||
                     hover_document_point->y != at->document.y;
  if (!moved && !hover_stale) return;
  if (host_.move_in_frame(at->document, modifiers)) return;
  scrollbar_hover(frame, *at);
  (void)hover_at(frame, *at);
}

// Updates the hover first, then sends the move to one of three receivers: the element hit, the
// element holding the capture, or the drag in progress. If none applies, the method ends without a
// frame or a flush.
void WebInput::page_hover(const WebInputFrame& frame, const PagePoints& at) {
  if (host_.trace_enabled()) trace_hover(frame, at.viewport, at.document);
  Page& page = *frame.page;
  PageInput& input = page.input();
  const auto [hit, changed] = hover_at(frame, at);
  // The first move reports a movement of zero. `last_move` is updated whether or not something was
  // hit, so after crossing empty space the next movement covers one step and not the whole gap.
  const InputPoint movement = last_move ? InputPoint{at.viewport.x - last_move->x, at.viewport.y - last_move->y}
                                        : InputPoint{0, 0};
  last_move = at.viewport;
  bool urgent = false;
  if (hit) {
    dispatch_pointer_move(input, hit->target, at.viewport.x, at.viewport.y, hit->local.x, hit->local.y, modifiers,
                          movement.x, movement.y);
    // A move that stays on the same element with no button down is dispatched but does not force a
    // frame or a flush here. This keeps plain mouse motion cheap.
    urgent = changed || pressed_button.has_value();
  } else if (std::optional<std::pair<std::string, PointerPoint>> captured =
                 pressed_button ? input.pointer_hooks->capture_target(
                                      {}, PointerPoint{at.viewport.x, at.viewport.y, at.viewport.x, at.viewport.y,
                                                       at.viewport.x, at.viewport.y})
                                : std::nullopt) {
    // Off every painted box with a button down: the element holding the capture keeps receiving the moves.
    dispatch_pointer_move(input, captured->first, at.viewport.x, at.viewport.y, captured->second.offset_x,
                          captured->second.offset_y, modifiers, movement.x, movement.y);
    urgent = true;
  } else if (pressed_button && (input.pressed_buttons & 1) != 0 && (input.drag.session || input.drag.candidate)) {
    // Off every painted box with the main button down: the drag goes on over what the layout places there.
    std::optional<std::string> over;
    if (frame.geometry != nullptr) {
      const auto document = page.document().borrow();
      if (std::optional<HitTarget> resolved =
              resolve_hit_target(&*document, frame.geometry->rects(), at.viewport.x, at.viewport.y)) {
        over = resolved->target;
      }
    }
    // With nothing found in the layout, a running session falls back to its current target and
    // then to its source. Before a session exists, the candidate is used, so that a drag can still
    // start outside the painted boxes.
    if (!over && input.drag.session) over = input.drag.session->current_target.value_or(input.drag.session->source);
    if (!over) over = input.drag.candidate;
    if (over) {
      update_drag_on_pointer_move(input, *over, at.viewport.x, at.viewport.y, modifiers);
      urgent = true;
    }
  }
  if (!urgent) return;
  host_.request_frame();
  flush_web_input(frame, "pointermove-drag", at.document);
  // hover_at chose the cursor before this move reached the drag, so the icon is taken again from
  // the session's operation after the flush.
  if (input.drag.session) {
    cursor = drag_cursor_icon(input.drag.session->operation);
    host_.set_window_cursor(*cursor);
  }
}

// Returns the hit and whether the target differs from the last one. Both page_hover and
// retest_hover come through here, so the hover styles, the cursor and the enter and leave events
// stay in step whichever of them runs.
std::pair<std::optional<HitTarget>, bool> WebInput::hover_at(const WebInputFrame& frame, const PagePoints& at) {
  Page& page = *frame.page;
  PageInput& input = page.input();
  // Recorded before the hit test, so that retest_hover skips its work until the point changes or
  // the hover is marked stale again.
  hover_document_point = at.document;
  hover_stale = false;
  std::optional<HitTarget> hit;
  std::vector<web::NodeId> hovered;
  CursorIcon icon = CursorIcon::Default;
  {
    const auto document = page.document().borrow();
    if (frame.geometry != nullptr && at.over_page) {
      hit = hit_list_target(*document, frame.geometry->hit(), frame.geometry->scroll(), at.document);
    }
    if (hit) {
      if (const std::optional<web::NodeId> node = web::parse_u32(hit->target); node && document->contains(*node)) {
        // The set lists the node first and its ancestors after it, because hovering a node hovers
        // what contains it. The comparison with `hover_set` below is by order as well as content.
        hovered.push_back(*node);
        for (const web::NodeId ancestor : document->ancestors(*node)) hovered.push_back(ancestor);
        icon = cursor_for_web_node(*document, *node, &page.animations.overlay());
      }
    }
  }
  if (hovered != hover_set) {
    if (apply_hover_set(page, hovered)) host_.page_changed();
    hover_set = std::move(hovered);
  }
  // While a drag session runs, its icon replaces the cursor of the element under the pointer.
  if (input.drag.session) icon = drag_cursor_icon(input.drag.session->operation);
  cursor = icon;
  host_.set_window_cursor(icon);

  // Off the page or over no box the target is empty, which still counts as a change if something
  // was hovered before. The old element then gets its leave events.
  const std::optional<std::string> target = hit ? std::optional<std::string>(hit->target) : std::nullopt;
  const bool changed = target != hover_target;
  if (changed) {
    dispatch_hover_transitions(input, hover_target, target, at.viewport.x, at.viewport.y);
    hover_target = target;
    host_.request_frame();
  }
  return {hit, changed};
}

// Returns true as soon as the press belongs to a text control, even if neither caret nor selection
// changed; false means the press is not for a control. On true, `text_control_drag` names the
// control, so the following moves extend its selection.
bool WebInput::place_caret_on_press(const WebInputFrame& frame, const HitTarget& hit, const PagePoints& at) {
  if (frame.page == nullptr || frame.geometry == nullptr) return false;
  const zog::draw::TextProvider* text = host_.text_provider();
  std::optional<web::NodeId> control;
  bool on_control = false;
  {
    const auto document = frame.page->document().borrow();
    const std::optional<web::NodeId> node = web::parse_u32(hit.target);
    if (!node) return false;
    control = text_control_for(*document, *node);
    if (!control) return false;
    // Tells a press on the control itself from one that came through a label. In the second case
    // the point lies outside the control's text and says nothing about an offset.
    on_control = control == node;
  }
  std::optional<std::size_t> offset;
  // The offset also stays empty when there is no text provider or the control has no painted text
  // record; the caret then goes to the end, as it does for a label.
  if (on_control && text != nullptr) offset = control_offset_at(frame, *text, *control, at.document);
  const std::string id = std::to_string(*control);
  // Through a label the caret goes to the end of the control's text.
  const bool changed = dispatch_form_pointer(frame.page->input(), id, offset.value_or(SIZE_MAX), modifiers.shift);
  text_control_drag = id;
  // A press in a control drops the document's selection. Despite its name, the method called here
  // clears.
  update_document_selection(frame);
  if (changed) {
    host_.reset_caret_blink();
    host_.request_frame();
  }
  return true;
}

// Moves the focus end of the control's selection to the pointer. The final `true` is the flag that
// a press with shift held also passes. If no offset can be found, this move changes nothing,
// unlike a press, which falls back to the end of the text.
void WebInput::drag_text_control(const WebInputFrame& frame, const PagePoints& at) {
  if (frame.geometry == nullptr || !text_control_drag) return;
  const zog::draw::TextProvider* text = host_.text_provider();
  const std::optional<web::NodeId> control = web::parse_u32(*text_control_drag);
  if (!control || text == nullptr) return;
  const std::optional<std::size_t> offset = control_offset_at(frame, *text, *control, at.document);
  if (!offset) return;
  if (dispatch_form_pointer(frame.page->input(), *text_control_drag, *offset, true)) {
    host_.reset_caret_blink();
    host_.request_frame();
  }
}

// Builds the text fragments where they now appear, with the scrolling of containers and of the
// page applied. It is rebuilt on each call, so a drag sees scrolling that happened since the
// press.
std::vector<SelectionFragment> WebInput::selection_layout(const WebInputFrame& frame) const {
  if (frame.paint_output == nullptr) return {};
  ScrollOffsetsById scroll;
  if (frame.geometry != nullptr) {
    const std::vector<zog::draw::Vec2>& offsets = frame.geometry->scroll().scroll_offsets;
    // The vector is indexed by node id and the map keeps only nodes that are scrolled. If only
    // node 12 is at (0, 30), the map holds that one entry.
    for (web::NodeId id = 0; id < offsets.size(); ++id) {
      if (offsets[id].x != 0 || offsets[id].y != 0) scroll[id] = {offsets[id].x, offsets[id].y};
    }
  }
  return build_selection_layout(*frame.paint_output, scroll, frame.scroll.x, frame.scroll.y,
                                frame.paint_output->node_offsets);
}

// Clears the selection, its drag state and its granularity. `had` is read before the resets, so
// the page is told and a frame requested only if there was something to clear.
void WebInput::update_document_selection(const WebInputFrame& frame) {
  const bool had = selection_anchor || selection_focus || selecting;
  selection_anchor.reset();
  selection_focus.reset();
  selection_press_range.reset();
  selecting = false;
  selection_granularity = SelectionGranularity::Character;
  if (!had) return;
  sync_document_selection(frame);
  host_.request_frame();
}

void WebInput::begin_document_selection(const WebInputFrame& frame, InputPoint document_point, std::uint32_t clicks) {
  // The press already went to a text control, so the document must not start a selection of its
  // own for the same drag.
  if (text_control_drag) {
    update_document_selection(frame);
    return;
  }
  const web::TextMeasurer* measurer = host_.text_measurer();
  if (frame.paint_output == nullptr || measurer == nullptr || frame.page == nullptr) return;
  const std::vector<SelectionFragment> layout = selection_layout(frame);
  selection_granularity = granularity_for_clicks(clicks);
  const std::optional<SelectionPosition> caret =
      caret_offset_in_fragment(layout, document_point.x, document_point.y, *measurer, false);
  std::optional<std::pair<SelectionPosition, SelectionPosition>> granule;
  if (caret) {
    const auto document = frame.page->document().borrow();
    granule = selection_hit_test(layout, *caret, selection_granularity, &*document);
  }
  // At a press the whole granule is selected at once, so a double click can show its selection
  // before the pointer moves.
  selection_anchor = granule ? std::optional(granule->first) : std::nullopt;
  selection_focus = granule ? std::optional(granule->second) : std::nullopt;
  // The drag is live once a caret position was found, even if no granule came back; the anchor and
  // focus are then empty.
  selecting = caret.has_value();
  selection_press_range = granule;
  sync_document_selection(frame);
  host_.request_frame();
}

// Recomputes both ends on each move from the range kept at the press, not from the previous ends.
// The selection can therefore shrink and turn round without drifting.
void WebInput::drag_document_selection(const WebInputFrame& frame, const PagePoints& at) {
  const web::TextMeasurer* measurer = host_.text_measurer();
  if (frame.paint_output == nullptr || measurer == nullptr) return;
  const std::vector<SelectionFragment> layout = selection_layout(frame);
  const std::optional<SelectionPosition> caret =
      caret_offset_in_fragment(layout, at.document.x, at.document.y, *measurer, true);
  std::optional<std::pair<SelectionPosition, SelectionPosition>> granule;
  if (caret) {
    const auto document = frame.page->document().borrow();
    granule = selection_hit_test(layout, *caret, selection_granularity, &*document);
  }
  std::optional<SelectionPosition> anchor;
  std::optional<SelectionPosition> focus;
  if (granule && selection_press_range) {
    // The pressed granule stays selected in both directions. With 10 to 15 pressed and 20 to 25
    // under the pointer, the anchor is 10 and the focus 25. With 2 to 5 under the pointer, 5 lies
    // before 10, so the anchor becomes 15 and the focus 2.
    if (!position_before(granule->second, selection_press_range->first)) {
      anchor = selection_press_range->first;
      focus = granule->second;
    } else {
      anchor = selection_press_range->second;
      focus = granule->first;
    }
  }
  // Most small moves stay within one granule; returning here spares the page a script and the
  // window a frame. If no granule was found, both ends are empty and an existing selection is
  // cleared, while `selecting` and the press range stay for the next move.
  if (anchor == selection_anchor && focus == selection_focus) return;
  selection_anchor = anchor;
  selection_focus = focus;
  sync_document_selection(frame);
  host_.request_frame();
}

std::string WebInput::document_selection_text(const WebInputFrame& frame) const {
  if (frame.paint_output == nullptr) return {};
  const std::vector<SelectionFragment>& runs = unscrolled_runs(*frame.paint_output, unscrolled_);
  // Without a page the text is still gathered from the painted runs, with a null document.
  if (frame.page == nullptr) return selected_document_text(runs, nullptr, selection_anchor, selection_focus);
  const auto document = frame.page->document().borrow();
  return selected_document_text(runs, &*document, selection_anchor, selection_focus);
}

// Tells the page's script side what is selected. It has to follow each change of the anchor or
// focus, or the page would go on seeing the old selection.
void WebInput::sync_document_selection(const WebInputFrame& frame) {
  if (frame.paint_output == nullptr || frame.page == nullptr) return;
  std::string script;
  if (selection_anchor && selection_focus) {
    const std::string text = document_selection_text(frame);
    const auto document = frame.page->document().borrow();
    // The page counts offsets in UTF-16 code units of the node's own text, not in bytes of what was painted.
    script = selection_mirror_script(text, selection_anchor->node_id,
                                     script_offset(unscrolled_runs(*frame.paint_output, unscrolled_), *document,
                                                   *selection_anchor),
                                     selection_focus->node_id,
                                     script_offset(unscrolled_runs(*frame.paint_output, unscrolled_), *document,
                                                   *selection_focus));
  } else {
    // With either end missing, the page is told that nothing is selected; the zeros are only
    // fillers.
    script = selection_mirror_script(std::nullopt, 0, 0, 0, 0);
  }
  host_.eval_in_page(script);
}

// A selection with only one end set counts as none.
std::optional<std::pair<SelectionPosition, SelectionPosition>> WebInput::document_selection() const {
  if (!selection_anchor || !selection_focus) return std::nullopt;
  return std::pair{*selection_anchor, *selection_focus};
}

// Returns true when the shortcut was handled here. The page's event is queued before the early
// false returns, so listeners are addressed even when there is nothing to copy or cut.
bool WebInput::handle_clipboard_shortcut(const WebInputFrame& frame, RunnerKey key, js::Modifiers held) {
  if (frame.page == nullptr || !(held.ctrl || held.meta)) return false;
  if (key != RunnerKey::KeyC && key != RunnerKey::KeyX && key != RunnerKey::KeyV) return false;
  PageInput& input = frame.page->input();
  // A focused text control takes precedence over the document's selection. If nothing is selected
  // in it, a copy yields empty text and does not fall back to text selected in the document.
  const std::optional<std::string> control = focused_text_control_id(input);
  const std::string target = key_target(frame);
  zog::text::Clipboard& clipboard = host_.clipboard();

  if (key == RunnerKey::KeyC) {
    const std::string text =
        control ? selected_text_in_focused_control(input).value_or("") : document_selection_text(frame);
    // The clipboard takes the selection only after the page's "copy" listeners ran without canceling the copy;
    // with nothing selected it keeps what it holds.
    queue_copy_event(input, target, {}, text, clipboard);
    if (text.empty()) return false;
    flush_web_input(frame, "clipboard-copy", std::nullopt);
    if (control) host_.reset_caret_blink();
    host_.request_frame();
    return true;
  }
  if (key == RunnerKey::KeyV) {
    // A failed read is treated as empty text, and the paste event is queued all the same.
    const base::Result<std::string> read = clipboard.read_text();
    const std::string text = read ? zog::text::normalize_newlines(*read) : std::string();
    // The text goes in only after the page's "paste" listeners ran without canceling the paste.
    queue_paste_event(input, target, {}, control, text);
    flush_web_input(frame, "clipboard-paste", std::nullopt);
    if (control) host_.reset_caret_blink();
    host_.request_frame();
    return true;
  }
  // Only a focused control can lose text to a cut. With document text selected and no control
  // focused, the cut text is empty and the method returns false after queueing the event.
  const std::string text = control ? selected_text_in_focused_control(input).value_or("") : std::string();
  // The clipboard takes the selection, and the control loses it, only after the page's "cut" listeners ran
  // without canceling the cut; with nothing selected the clipboard keeps what it holds.
  queue_cut_event(input, target, {}, text, control, clipboard);
  if (!control) return false;
  flush_web_input(frame, "clipboard-cut", std::nullopt);
  host_.reset_caret_blink();
  host_.request_frame();
  return true;
}

}  // namespace morva::scene
