/*
 * Turns the window's mouse, key and text input into page input. A cursor position becomes viewport
 * and document points, the hit geometry names the node there, events for that node are queued on
 * the page's input, and flush_web_input runs the host's tick so that they take effect. A press
 * leaves its button, target and click count behind for the release, which decides from them
 * whether a click or a double click follows. The free helpers hold no state; a frame may come
 * without a page or without geometry, and the paths below test for that before they use either.
 */
#include "morva-scene/input/web_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "morva-scene/page/input/click_dispatch.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/paint/media_commands.h"
#include "morva-scene/paint/media_controls.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

// Coordinates too long for the buffer are cut by snprintf and still end in a terminator, so huge
// values cannot overrun it.
std::string point_text(InputPoint p) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.1f,%.1f)", p.x, p.y);
  return text;
}

std::string optional_text(const std::optional<std::string>& text) {
  return text ? "Some(\"" + *text + "\")" : std::string("None");
}

const char* bool_text(bool value) { return value ? "true" : "false"; }

// `other` is read for a button outside the five named ones: Other with 8 gives "Other(8)".
std::string button_name(WindowButton button, std::uint16_t other) {
  switch (button) {
    case WindowButton::Left:
      return "Left";
    case WindowButton::Right:
      return "Right";
    case WindowButton::Middle:
      return "Middle";
    case WindowButton::Back:
      return "Back";
    case WindowButton::Forward:
      return "Forward";
    case WindowButton::Other:
      break;
  }
  return "Other(" + std::to_string(other) + ")";
}

// Half-open test: a rectangle at x 10 with width 5 holds 10 but not 15, so adjoining rectangles
// never both hold a point and an empty one holds none. The hit geometry's own test includes the
// edges instead.
bool rect_contains(const base::Rect& rect, InputPoint p) {
  return rect.x <= p.x && p.x < rect.x + rect.width && rect.y <= p.y && p.y < rect.y + rect.height;
}

// The topmost entry at a point, whatever its element, where scrolling has moved it.
std::optional<WebHit> topmost_entry(const WebInputFrame& frame, InputPoint p) {
  // `p` has to be a document point, since first_hit takes the scrolling into account itself.
  // Unlike hit_list_target, this does not pass over an iframe entry.
  if (frame.geometry == nullptr) return std::nullopt;
  return first_hit(frame.geometry->hit(), p, frame.geometry->scroll());
}

// The three points share one type, so swapped arguments would compile unnoticed; the order is
// viewport, document, local.
PointerPoint pointer_point(InputPoint viewport, InputPoint document, InputPoint local) {
  return {viewport.x, viewport.y, document.x, document.y, local.x, local.y};
}

// Counts the whole list, entries that take no pointer input included. context_menu_press reads 0
// as geometry that has to be refreshed first.
std::size_t hit_items(const WebInputFrame& frame) { return frame.geometry ? frame.geometry->hit().size() : 0; }

}  // namespace

std::string media_control_name(const MediaControlAction& action) {
  switch (action.kind) {
    case MediaControlAction::Kind::Play:
      return "Play";
    case MediaControlAction::Kind::Pause:
      return "Pause";
    case MediaControlAction::Kind::Stop:
      return "Stop";
    case MediaControlAction::Kind::ToggleMute:
      return "ToggleMute";
    // Seek alone carries a value, so it leaves the switch to be formatted below: a fraction of
    // 0.25 gives "Seek(0.25)".
    case MediaControlAction::Kind::Seek:
      break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "Seek(%g)", action.fraction);
  return text;
}

// `local` is measured from the top left corner of the media box, the origin the bar layout is
// asked for. The buttons are tried before the seek track, so a button wins wherever the two
// overlap, and a point on the bar that meets neither gives no action.
std::optional<MediaControlAction> media_control_at(bool video, float width, float height, InputPoint local) {
  // Written as negated comparisons so that a NaN size is turned away along with zero and negative
  // ones.
  if (!(width > 0) || !(height > 0)) return std::nullopt;
  const MediaBarLayout bar = media_bar_layout({0, 0, width, height}, video);
  if (local.y < bar.top || local.y > bar.top + bar.height) return std::nullopt;
  const float r = bar.diameter / 2;
  const auto on_button = [&](float cx) {
    // Compares squared distances, edge included: with a diameter of 20, a point 6 across and 8
    // down from the centre gives 36 + 64 = 100, which still equals r * r and hits.
    return (local.x - cx) * (local.x - cx) + (local.y - bar.center_y) * (local.y - bar.center_y) <= r * r;
  };
  using Kind = MediaControlAction::Kind;
  if (on_button(bar.play_x)) return MediaControlAction{Kind::Play};
  if (on_button(bar.pause_x)) return MediaControlAction{Kind::Pause};
  if (on_button(bar.stop_x)) return MediaControlAction{Kind::Stop};
  if (bar.has_volume && on_button(bar.volume_x)) return MediaControlAction{Kind::ToggleMute};
  const std::optional<SeekTrack> seek = seek_track_rect(video, width, height);
  // Both ends of the track count. With the track at 40 and 200 wide, x = 90 gives (90 - 40) / 200
  // = 0.25; the clamp keeps rounding at the ends from leaving 0 to 1.
  if (seek && seek->left <= local.x && local.x <= seek->left + seek->width) {
    return MediaControlAction{Kind::Seek, std::clamp((local.x - seek->left) / seek->width, 0.0f, 1.0f)};
  }
  return std::nullopt;
}

// Walks the list from the top and keeps the first entry that qualifies; in the visitor, true means
// go on and false means stop. The result owns its id text and point, so it stays usable after the
// geometry is rebuilt.
std::optional<HitTarget> hit_list_target(const web::ViewDocument& document, const WebHitGeometry& geometry,
                                         const WebScrollContext& scroll, InputPoint point) {
  std::optional<HitTarget> target;
  geometry.entries.visit_near(
      point, scroll, [&](std::size_t, const web::HitTestRect& entry, const HitScrollContext& context, bool) {
        // The test wants the entry as stored, because it applies the scrolling itself. Handing it
        // the moved copy made below would count the scrolling twice.
        if (!entry.hit_testable || !hit_rect_contains(entry, context, point, scroll)) return true;
        // An iframe does not end the walk, so a node beneath it can still become the target.
        if (document.tag_name(entry.node_id) == "iframe") return true;
        const web::HitTestRect placed = node_rect_in_viewport(entry, context, scroll);
        // A popup belongs to its control; the click defaults measure within the control's own box.
        const web::NodeGeometry& box = web::geometry(document, entry.node_id);
        // With the origin at (100,50), a point at (110,90) becomes the local point (10,40).
        const InputPoint origin =
            entry.is_popup ? InputPoint{box.x, box.y} : InputPoint{placed.rect.x, placed.rect.y};
        target = HitTarget{std::to_string(entry.node_id), {point.x - origin.x, point.y - origin.y}};
        return false;
      });
  return target;
}

// Gives text such as "<button#ok.primary> node=12". A target that is not a number, a missing
// document and an id without a tag all fall back to "node=" and the text as given.
std::string describe_input_target(const web::ViewDocument* document, std::string_view target) {
  const std::optional<web::NodeId> node = web::parse_u32(target);
  const std::optional<std::string_view> tag = node && document ? document->tag_name(*node) : std::nullopt;
  if (!tag) return "node=" + std::string(target);
  std::string text = "<" + std::string(*tag);
  if (const std::optional<std::string> id = document->attribute(*node, "id"); id && !id->empty()) text += "#" + *id;
  // The attribute goes in whole, so a class of "btn big" prints as ".btn big".
  if (const std::optional<std::string> classes = document->attribute(*node, "class"); classes && !classes->empty()) {
    text += "." + *classes;
  }
  return text + "> node=" + std::string(target);
}

std::string WebInput::describe(const WebInputFrame& frame, std::string_view target) const {
  if (frame.page == nullptr) return describe_input_target(nullptr, target);
  // The borrow is held in a local because the call below works through a pointer into it.
  const auto document = frame.page->document().borrow();
  return describe_input_target(&*document, target);
}

// Needs a page; both callers check for one first. With nothing focused, keys go to the document's
// root node.
std::string WebInput::key_target(const WebInputFrame& frame) const {
  std::string target = focused_web_node_id(frame.page->input()).value_or("");
  if (target.empty()) target = std::to_string(frame.page->document().borrow()->root);
  return target;
}

// Goes from window pixels to document coordinates in three steps. With a scale of 2, a cursor at
// (300,200) is logical (150,100); a page viewport at (10,20) makes that (140,80), and a scroll of
// (0,500) makes the document point (140,580). A cursor outside the page still gets its points,
// with over_page false, so callers that care must test the flag.
std::optional<WebInput::PagePoints> WebInput::points(const WebInputFrame& frame) const {
  if (!cursor_position) return std::nullopt;
  PagePoints at;
  at.logical = {cursor_position->x / frame.scale_factor, cursor_position->y / frame.scale_factor};
  at.viewport = {at.logical.x - frame.viewport.x, at.logical.y - frame.viewport.y};
  at.document = {at.viewport.x + frame.scroll.x, at.viewport.y + frame.scroll.y};
  at.over_page = rect_contains(frame.viewport, at.logical);
  return at;
}

void WebInput::mouse_input(const WebInputFrame& frame, bool pressed, WindowButton button, std::uint16_t other) {
  if (pressed && button == WindowButton::Left) {
    const InputClock::time_point now = host_.now();
    // Presses strictly within the interval of the one before, and near it, make a series.
    const bool near = !cursor_position || !last_click_position ||
                      (std::abs(cursor_position->x - last_click_position->x) <= double_click_distance &&
                       std::abs(cursor_position->y - last_click_position->y) <= double_click_distance);
    // The test for now >= last_click_at keeps a clock that stepped back from passing as a very
    // short interval.
    const bool series =
        near && last_click_at && now >= *last_click_at && now - *last_click_at < double_click_interval;
    // Quick presses count 1, 2, 3 and so on, each timed against the press before it and not
    // against the first. The count stops at its maximum, as wrapping would bring it to 0.
    click_count = series ? (click_count == UINT32_MAX ? click_count : click_count + 1) : 1;
    last_click_at = now;
    last_click_position = cursor_position;
  }
  if (host_.trace_enabled()) {
    std::string cursor = "None";
    if (cursor_position) {
      char text[64];
      std::snprintf(text, sizeof text, "Some((%.1f, %.1f))", cursor_position->x, cursor_position->y);
      cursor = text;
    }
    host_.trace(std::string("mouse-input state=") + (pressed ? "Pressed" : "Released") +
                " button=" + button_name(button, other) + " mods=shift:" + bool_text(modifiers.shift) +
                " ctrl:" + bool_text(modifiers.ctrl) + " alt:" + bool_text(modifiers.alt) +
                " meta:" + bool_text(modifiers.meta) + " cursor=" + cursor);
  }
  const std::optional<PagePoints> at = points(frame);
  const std::int32_t dom_button = button == WindowButton::Right ? 2 : 0;
  if (!pressed) {
    // A release is offered to the frame wherever the cursor is, while a press below must be over
    // the page: a drag may end outside the area it began in.
    if (at && host_.release_in_frame(at->document, dom_button, modifiers)) return;
    // Runs even without a cursor position, because page_release has to forget the stored press in
    // that case too.
    page_release(frame, at);
    return;
  }
  if ((button == WindowButton::Left || button == WindowButton::Right) && at && at->over_page &&
      host_.press_in_frame(at->document, dom_button, modifiers)) {
    return;
  }
  // A right press goes on without a position as well; context_menu_press traces why it is ignored.
  if (button == WindowButton::Right) {
    context_menu_press(frame);
    return;
  }
  if (button == WindowButton::Left && at) left_press(frame, *at);
}

// Returns true only when the host has run a control. The press is then used up: left_press stops
// before it stores a target or queues a pointer down. On false the press carries on as an ordinary
// one. Since the topmost entry decides, anything lying over the player keeps its controls from
// being pressed.
bool WebInput::press_media_controls(const WebInputFrame& frame, const PagePoints& at) {
  if (frame.page == nullptr || frame.geometry == nullptr) return false;
  std::string target;
  bool video = false;
  InputPoint local;
  float width = 0;
  float height = 0;
  {
    // This block ends the borrow of the document before the host is called; what is needed later
    // is copied out of it.
    const auto document = frame.page->document().borrow();
    const std::optional<WebHit> hit = topmost_entry(frame, at.document);
    if (!hit) return false;
    const web::HitTestRect* entry = &hit->rect;
    const std::optional<std::string_view> tag = document->tag_name(entry->node_id);
    if ((tag != "video" && tag != "audio") || !document->attribute(entry->node_id, "controls")) return false;
    video = tag == "video";
    width = entry->rect.width;
    height = entry->rect.height;
    // The entry comes back already moved by scrolling, so the difference from the document point
    // is the local point directly.
    local = {at.document.x - entry->rect.x, at.document.y - entry->rect.y};
    target = std::to_string(entry->node_id);
  }
  const std::optional<MediaControlAction> action = media_control_at(video, width, height, local);
  if (!action || !host_.run_media_control(target, *action)) return false;
  if (host_.trace_enabled()) {
    host_.trace("media-control action=" + media_control_name(*action) + " target=" + describe(frame, target) +
                " scene=" + point_text(at.document) + " local=" + point_text(local));
  }
  flush_web_input(frame, "media-control", at.document);
  host_.request_frame();
  return true;
}

// The order matters: media controls get the press first, then the target is stored and the pointer
// down queued, then the flush lets the page react, and only after that is the caret placed or a
// selection begun.
void WebInput::left_press(const WebInputFrame& frame, const PagePoints& at) {
  if (frame.page == nullptr || !at.over_page) return;
  if (press_media_controls(frame, at)) return;
  const std::optional<HitTarget> hit = pointer_target(frame, at);
  if (!hit) return;
  update_document_selection(frame);
  pressed_button = 0;
  // Stored before the flush so that page_release can match this press with its release.
  pressed_target = hit->target;
  const bool state_changed = frame.page->input().queue_pointer_down(
      hit->target, pointer_point(at.viewport, at.document, hit->local), 0, modifiers);
  if (host_.trace_enabled()) {
    host_.trace("pointerdown source=hit-list button=0 scene=" + point_text(at.document) +
                " local=" + point_text(hit->local) + " target=" + describe(frame, hit->target) +
                " state_changed=" + bool_text(state_changed) + " hit_items=" + std::to_string(hit_items(frame)));
  }
  // `hit` is an owned copy, so it outlives this refresh and the tick below; its local point
  // remains the one measured at the moment of the press.
  if (state_changed) host_.refresh_hit_geometry();
  flush_web_input(frame, "pointerdown-hit-list", at.document);
  // The defaults ran (focus among them): the caret goes under the pointer, or a text selection starts there.
  if (!place_caret_on_press(frame, *hit, at)) begin_document_selection(frame, at.document, click_count);
  host_.request_frame();
}

// Ends a press in one of three ways: on the node found at the point, on the pressed node when
// nothing is found there, or silently when there is neither.
void WebInput::page_release(const WebInputFrame& frame, const std::optional<PagePoints>& at) {
  const std::int32_t code = pressed_button.value_or(0);
  // Taken and cleared ahead of the early return below, so that a release without a position cannot
  // leave a press for a later release to match.
  const std::optional<std::string> pressed = std::exchange(pressed_target, std::nullopt);
  pressed_button.reset();
  if (!at || frame.page == nullptr) return;

  selecting = false;
  text_control_drag.reset();
  std::optional<HitTarget> release;
  if (frame.geometry) {
    const auto document = frame.page->document().borrow();
    const WebHitGeometry& geometry = frame.geometry->hit();
    const WebScrollContext& scroll = frame.geometry->scroll();
    release = hit_list_target(*document, geometry, scroll, at->document);
    // A release still inside the pressed element's box stays with it, whatever lies on top there.
    if (pressed && (!release || release->target != *pressed)) {
      // Say node 7 was pressed and node 9 now lies on top: this second walk looks for an entry of
      // 7 alone, and if one holds the point the release goes to 7 and counts as a click. If none
      // does, the first result stands.
      if (const std::optional<web::NodeId> node = web::parse_u32(*pressed)) {
        geometry.entries.visit_near(
            at->document, scroll,
            [&](std::size_t, const web::HitTestRect& entry, const HitScrollContext& context, bool) {
              if (entry.node_id != *node || !entry.hit_testable ||
                  !hit_rect_contains(entry, context, at->document, scroll)) {
                return true;
              }
              const web::HitTestRect placed = node_rect_in_viewport(entry, context, scroll);
              release = HitTarget{*pressed, {at->document.x - placed.rect.x, at->document.y - placed.rect.y}};
              return false;
            });
      }
    }
  }

  PageInput& input = frame.page->input();
  if (release) {
    // A click needs button 0 and the same node at both ends. Pressing 7 and releasing on 9 sends 9
    // a pointer up and no click; with no stored press the comparison is false as well.
    const bool click = code == 0 && pressed == release->target;
    input.queue_pointer_up(release->target, pointer_point(at->viewport, at->document, release->local), code,
                           modifiers);
    if (click) {
      dispatch_click(input, release->target, release->local.x, release->local.y, modifiers);
      // Tests for exactly 2, so the third release of a quick series sends a click but no further
      // double click. The events are queued as up, click, double click.
      if (click_count == 2) {
        input.queue_dblclick(release->target, pointer_point(at->viewport, at->document, release->local), modifiers);
      }
    }
    if (host_.trace_enabled()) {
      host_.trace("pointerup source=web-hit button=" + std::to_string(code) + " scene=" + point_text(at->document) +
                  " local=" + point_text(release->local) + " pressed=" + optional_text(pressed) +
                  " release=" + describe(frame, release->target) + " click_dispatched=" + bool_text(click));
    }
  } else if (pressed) {
    // Nothing lies under the pointer, yet the pressed node still learns that the button went up.
    // There is no box to measure from, so the local point is zero, and no click follows.
    input.queue_pointer_up(*pressed, pointer_point(at->viewport, at->document, {0, 0}), code, modifiers);
    if (host_.trace_enabled()) {
      host_.trace("pointerup source=capture-release button=" + std::to_string(code) +
                  " viewport=" + point_text(at->viewport) + " pressed=" + optional_text(pressed));
    }
  } else {
    return;
  }
  host_.request_frame();
  flush_web_input(frame, "pointerup", at->document);
}

// Looks for a target up to twice, refreshing the geometry between the tries, and traces a reason
// when the press is dropped for want of a position, a place over the page or a target.
void WebInput::context_menu_press(const WebInputFrame& frame) {
  const std::optional<PagePoints> at = points(frame);
  if (!at) {
    if (host_.trace_enabled()) host_.trace("contextmenu ignored reason=no-cursor-position");
    return;
  }
  if (host_.trace_enabled()) {
    host_.trace("contextmenu press source_button=Right logical=" + point_text(at->logical) +
                " viewport=" + point_text(at->viewport) + " scene=" + point_text(at->document) +
                " in_viewport=" + bool_text(at->over_page));
  }
  if (!at->over_page) {
    if (host_.trace_enabled()) {
      char rect[96];
      std::snprintf(rect, sizeof rect, "(%.1f,%.1f %.1fx%.1f)", frame.viewport.x, frame.viewport.y,
                    frame.viewport.width, frame.viewport.height);
      host_.trace(std::string("contextmenu ignored reason=outside-viewport viewport_rect=") + rect);
    }
    return;
  }
  if (frame.page == nullptr) return;
  if (hit_items(frame) == 0) host_.refresh_hit_geometry();
  // Reads the geometry through the frame on every call, so the second call sees what the refresh
  // produced. Its document borrow ends with the call, before the host refreshes again.
  const auto lookup = [&]() -> std::optional<HitTarget> {
    if (frame.geometry == nullptr) return std::nullopt;
    const auto document = frame.page->document().borrow();
    return hit_list_target(*document, frame.geometry->hit(), frame.geometry->scroll(), at->document);
  };
  std::optional<HitTarget> hit = lookup();
  // The list had entries but none matched, which may mean that it is out of date, so it is
  // refreshed once more before giving up.
  if (!hit) {
    host_.refresh_hit_geometry();
    hit = lookup();
  }
  if (!hit) {
    if (host_.trace_enabled()) {
      host_.trace("contextmenu ignored reason=no-web-target hit_items=" + std::to_string(hit_items(frame)) +
                  " top_hit=none candidates=none");
    }
    return;
  }
  dispatch_contextmenu(frame, hit->target, *at, hit->local, "hit-list");
}

// Needs a page, which the caller has checked. The pointer down is queued ahead of the menu event,
// and both are handled in the flush at the end.
void WebInput::dispatch_contextmenu(const WebInputFrame& frame, const std::string& target, const PagePoints& at,
                                    InputPoint local, std::string_view source) {
  // With code 2 stored, the later release sends its pointer up as button 2 and cannot become a
  // click, which requires code 0.
  pressed_button = 2;
  pressed_target = target;
  PageInput& input = frame.page->input();
  const PointerPoint point = pointer_point(at.viewport, at.document, local);
  input.queue_pointer_down(target, point, 2, modifiers);
  // Built after the pointer down call because it reads pressed_buttons as that call leaves it. The
  // constructor takes viewport coordinates; the page and offset ones are filled in below.
  js::DomEventRecord menu = js::new_mouse_event("contextmenu", target, at.viewport.x, at.viewport.y, std::nullopt,
                                                input.pressed_buttons, modifiers);
  menu.page_x = at.document.x;
  menu.page_y = at.document.y;
  menu.offset_x = local.x;
  menu.offset_y = local.y;
  menu.button = 2;
  input.events.push(std::move(menu));
  if (host_.trace_enabled()) {
    host_.trace("contextmenu source=" + std::string(source) + " button=2 viewport=" + point_text(at.viewport) +
                " local=" + point_text(local) + " target=" + describe(frame, target) +
                " hit_items=" + std::to_string(hit_items(frame)));
  }
  flush_web_input(frame, "contextmenu", at.document);
  host_.request_frame();
}

// Sends the keydown first, then tries at most one default: a clipboard shortcut, Tab or Enter
// handling, or an edit of the focused text control. The branches that act return at once, so one
// key press never triggers two of them.
void WebInput::key_down(const WebInputFrame& frame, const KeyInput& key) {
  if (frame.page == nullptr) return;
  PageInput& input = frame.page->input();
  const std::optional<std::string> text_control = focused_text_control_id(input);
  if (!key.code.empty()) {
    const std::string target = key_target(frame);
    const RunnerKey runner_key = runner_key_from_code(key.code);
    const WebKeyNames names = web_key_names(runner_key, key.text, key.code);
    dispatch_keyboard_event(input, target, names, key.modifiers);
    // A shortcut that was handled ends here; one that was not falls through to the defaults below.
    if ((key.modifiers.ctrl || key.modifiers.meta) && handle_clipboard_shortcut(frame, runner_key, key.modifiers)) {
      return;
    }
    bool immediate = false;
    // Tab moves the focus from here only when something holds it already. Because this comes
    // before the text control branch, such a Tab is not passed on to the control as an edit.
    if (names.key == "Tab" && input.focus.borrow()->focused) {
      queue_tab_navigation(input, target, key.modifiers.shift);
      immediate = true;
    } else if (names.key == "Enter" && is_enter_button_activatable(input, target)) {
      queue_keyboard_default_action(input, target, EditCommand::Enter);
      immediate = true;
    }
    // When neither an immediate default nor a text control applies, this is the last step: a frame
    // is requested and nothing is flushed here.
    host_.request_frame();
    if (immediate) {
      flush_web_input(frame, "keydown-web-immediate-default", std::nullopt);
      host_.reset_caret_blink();
      host_.request_frame();
      return;
    }
    if (text_control) {
      // The key's text reaches the control through its default action, after the keydown was dispatched.
      textarea_editing_snapshot(input, *text_control, runner_key, key.modifiers, key.text);
      flush_web_input(frame, "keydown-web-input", std::nullopt);
      host_.reset_caret_blink();
      host_.request_frame();
      return;
    }
    return;
  }
  // A press without a physical key only types its text.
  if (key.text && text_control) text_committed(frame, *key.text);
}

// Unlike a key press, a release is not flushed here; it only requests a frame. A key without a
// code is ignored.
void WebInput::key_up(const WebInputFrame& frame, const KeyInput& key) {
  if (frame.page == nullptr || key.code.empty()) return;
  const WebKeyNames names = web_key_names(runner_key_from_code(key.code), key.text, key.code);
  dispatch_keyboard_up_event(frame.page->input(), key_target(frame), names, key.modifiers);
  host_.request_frame();
}

// Also serves key_down for presses that have text but no code. Text left empty by the stripping,
// no focused control or a refused edit all end it without a flush.
void WebInput::text_committed(const WebInputFrame& frame, std::string_view text) {
  if (frame.page == nullptr) return;
  PageInput& input = frame.page->input();
  const std::string typed = strip_control_characters(text);
  if (typed.empty()) return;
  const std::optional<std::string> control = focused_text_control_id(input);
  if (!control || !dispatch_form_text(input, *control, typed)) return;
  flush_web_input(frame, "ime-commit", std::nullopt);
  host_.reset_caret_blink();
  host_.request_frame();
}

std::string WebInput::hit_entry_text(const WebInputFrame& frame, const web::HitTestRect& entry) const {
  char rect[160];
  // The cast makes depth fit %llu whatever integer type it has.
  std::snprintf(rect, sizeof rect, " rect=(%.1f,%.1f %.1fx%.1f) z=%d depth=%llu top_layer=false accepts=%s",
                entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height, entry.z_index,
                static_cast<unsigned long long>(entry.depth), bool_text(entry.hit_testable));
  return describe(frame, std::to_string(entry.node_id)) + rect;
}

std::string WebInput::describe_hit_at_point(const WebInputFrame& frame, InputPoint document_point) const {
  const std::optional<WebHit> hit = topmost_entry(frame, document_point);
  return hit ? hit_entry_text(frame, hit->rect) : std::string("none");
}

// Two coordinate systems meet here: the node is found by the document point, while the part of it
// under the pointer is worked out from the viewport point. It does not ask whether tracing is on.
void WebInput::trace_hover(const WebInputFrame& frame, InputPoint viewport_point, InputPoint document_point) {
  const std::optional<WebHit> entry = topmost_entry(frame, document_point);
  const std::optional<web::NodeId> node = entry ? std::optional<web::NodeId>(entry->rect.node_id) : std::nullopt;
  const TraceElementGeometry geometry = node ? host_.trace_element_geometry(*node) : TraceElementGeometry{};
  host_.trace(hover_trace_line(document_point, hover_hit_part(node, geometry, viewport_point),
                               describe_hit_at_point(frame, document_point)));
}

void WebInput::trace_wheel(const WebInputFrame& frame, InputPoint document_point, InputPoint delta) const {
  std::map<std::string, const ScrollState*> containers;
  if (frame.scroll_registry != nullptr) {
    // Binds by reference because the address of the state is kept: it must point into the
    // registry, which outlives the loop. The map orders the containers by key as text, so "10"
    // comes before "9".
    for (const auto& [key, entry] : frame.scroll_registry->view_scroll_states) containers[key] = &entry.state;
  }
  std::vector<TraceScrollContainer> listed;
  if (frame.page != nullptr) {
    const auto document = frame.page->document().borrow();
    listed = trace_scroll_containers(containers, &*document);
  } else {
    listed = trace_scroll_containers(containers, nullptr);
  }
  host_.trace(wheel_trace_line(document_point, delta, listed));
}

// Runs the page until its queued input has taken effect, so callers queue first and flush
// afterwards. The point serves the trace alone. A tick may replace the geometry and move nodes, so
// nothing read from them before this call should be relied on after it.
void WebInput::flush_web_input(const WebInputFrame& frame, std::string_view reason, std::optional<InputPoint> point) {
  if (frame.page == nullptr) return;
  // Borrows afresh at each call and lets go on return, so no borrow of the dirty state is held
  // while a tick runs.
  const auto has_changes = [&] {
    const auto dirty = frame.page->dirty().borrow();
    return !dirty->pending().empty() || dirty->flags() != 0;
  };
  const std::size_t hits_before = hit_items(frame);
  const auto entry_text = [&](const web::HitTestRect& entry) { return hit_entry_text(frame, entry); };
  const auto describe_point = [&] { return point ? describe_hit_at_point(frame, *point) : std::string("none"); };
  const auto describe_candidates = [&] {
    if (!point || frame.geometry == nullptr) return std::string("none");
    std::string text;
    std::size_t listed = 0;
    const WebHitGeometry& geometry = frame.geometry->hit();
    // Walks the list from its start without skipping chunks, and lists entries that take no input
    // or are clipped away at the point as well, which shows why a node was passed over.
    geometry.entries.visit_from(
        0, [&](std::size_t, const web::HitTestRect& rect, const HitScrollContext& context, bool) {
          // Stops at the first entry visited after six have been listed.
          if (listed == 6) return false;
          const web::HitTestRect entry = node_rect_in_viewport(rect, context, frame.geometry->scroll());
          if (!rect_contains(entry.rect, *point)) return true;
          // An entry without clips passes, as all_of is true for an empty range.
          const bool clip_ok = std::ranges::all_of(
              entry.clip_rects, [&](const base::Rect& clip) { return rect_contains(clip, *point); });
          if (listed++ > 0) text += " | ";
          text += entry_text(entry) + " clip_ok=" + bool_text(clip_ok);
          return true;
        });
    return text.empty() ? std::string("none") : text;
  };
  // The trace's picture of the point before the tick, walked over the hit geometry only when it is printed.
  const bool tracing = host_.trace_enabled();
  // Has to be taken before the tick, since the same lambdas read the geometry again for the
  // picture afterwards.
  const std::string hit_before = tracing ? describe_point() : std::string();
  const std::string candidates_before = tracing ? describe_candidates() : std::string();
  const std::size_t queued = frame.page->input().events.size();
  // With no queued events and nothing dirty, a tick would have no input to handle, so none is run.
  if (!has_changes() && queued == 0) {
    if (tracing) {
      host_.trace("flush skipped reason=" + std::string(reason) + " queued_events=0 queued_scripts=0");
    }
    return;
  }
  const auto start = InputClock::now();
  const TickStats stats = host_.run_tick();
  std::uint32_t passes = 0;
  // Handling events can dirty the page again, so up to two more ticks follow, three in all. The
  // limit keeps a page that dirties itself on every tick from looping here; what remains is left
  // pending. The traced counts come from the first tick.
  while (passes < 2 && has_changes()) {
    host_.run_tick();
    ++passes;
  }
  if (!tracing) return;
  char head[160];
  // A string_view need not end in a terminator, so the length is passed along with the pointer, as
  // the int that %.*s expects.
  std::snprintf(head, sizeof head, "flush reason=%.*s elapsed=%.2fs queued_events=%zu queued_scripts=0",
                static_cast<int>(reason.size()), reason.data(),
                std::chrono::duration<double>(InputClock::now() - start).count(), queued);
  host_.trace(std::string(head) + " stabilization_passes=" + std::to_string(passes) +
              " dispatched_events=" + std::to_string(stats.events) +
              " mutations=" + std::to_string(stats.mutations) + " timers=" + std::to_string(stats.timers) +
              " raf=" + std::to_string(stats.animation_frame_callbacks) +
              " layout_flushes=" + std::to_string(stats.layout_flushes) +
              " hit_items=" + std::to_string(hits_before) + "->" + std::to_string(hit_items(frame)) +
              " hit_at_point_before=" + hit_before + " hit_at_point_after=" + describe_point() +
              " candidates_before=" + candidates_before + " candidates_after=" + describe_candidates() + " " + host_.flush_probes(reason) +
              " first_error=" + stats.first_error.value_or(""));
}

}  // namespace morva::scene
