/*
 * Turns pointer presses and moves into the event records of an HTML drag. A press picks a
 * candidate and remembers where it landed; later moves measure their distance from that point, and
 * the one that goes far enough puts a session into page.drag. From then on moves queue records
 * against that session, and its drag id is the key to the data store on the script side. The
 * payload helpers build the link and image data that goes into that store before "dragstart" is
 * queued. A press has to come first: a move that finds neither candidate nor session queues
 * nothing.
 */
#include "morva-scene/page/input/drag_start.h"


#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/html/markup_escape.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

// Straight-line distance, not per axis, and reaching it exactly counts: a move by (3, 4) gives 5
// and starts a drag, a move by (3, 3) gives about 4.24 and does not.
constexpr float kDragStartDistance = 5.0f;

std::string escape_html_content(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  web::append_escaped_text(out, text);
  return out;
}

js::DomEventRecord drag_record(std::string_view type, const std::string& target, float x, float y,
                               const std::string& drag_id, js::Modifiers modifiers) {
  js::DomEventRecord record = js::new_mouse_event(type, target, x, y, std::nullopt, 1, modifiers);
  record.drag_id = drag_id;
  // The page's event reads its DataTransfer from the drag's store.
  record.drag_data = drag_id;
  return record;
}

// Hands the pairs to the page's data transfer of the drag; a page without the shim's drag functions takes none.
void install_default_data(PageInput& page, const std::string& drag_id,
                          const std::vector<std::pair<std::string, std::string>>& pairs) {
  if (!page.script_eval) return;
  // Must be an array before the first push_back: each pair then becomes a two-element array, which
  // the script reads as p[i][0] and p[i][1].
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [type, data] : pairs) list.push_back({type, data});
  // The id and the pairs enter the script as JSON literals, so quotes or line breaks in a link's
  // text cannot end the string early. The replace handler substitutes invalid UTF-8 in page data,
  // where the default handler would throw.
  page.script_eval("(function(D){if(!D||typeof D.getDragDataTransfer!=='function')return;var t=D.getDragDataTransfer(" +
                   nlohmann::json(drag_id).dump() + ");if(!t)return;var p=" + list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                   ";for(var i=0;i<p.length;i++)t.setData(String(p[i][0]),String(p[i][1]));})("
                   "globalThis.__morva_dom)");
}

// Needs drag.candidate to be set, as it is dereferenced unchecked. The candidate stays set
// afterwards; it is the session stored at the end that keeps the next move from starting a second
// drag.
void start_drag(PageInput& page, float x, float y) {
  PageDragState& drag = page.drag;
  const std::string source = *drag.candidate;
  // The counter is read and then raised, so the first drag of a page is "morva-drag-0" and leaves
  // the counter at 1.
  const std::string drag_id = "morva-drag-" + std::to_string(drag.counter++);
  std::optional<base::Rect> rect;
  if (const std::optional<web::NodeId> node = web::parse_u32(source); node && page.documents) {
    std::optional<std::vector<std::pair<std::string, std::string>>> data;
    {
      const auto document = page.documents->document.borrow();
      // The candidate was chosen at the press and may have left the document since. The drag then
      // still starts, but without default data and without a source rectangle.
      if (document->contains(*node)) {
        data = default_drag_data(page, *document, *node);
        const web::NodeGeometry& box = web::geometry(*document, *node);
        rect = base::Rect{box.x, box.y, box.width, box.height};
      }
    }
    // Runs after the block above has given up its borrow of the document, so none is held while
    // script runs, and before "dragstart" is queued, so the page's listeners find the data in
    // place.
    if (data) install_default_data(page, drag_id, *data);
  }
  page.events.push(drag_record("dragstart", source, x, y, drag_id, {}));
  DragSession session;
  session.source = source;
  session.drag_id = drag_id;
  session.source_rect = rect;
  session.pointer_x = x;
  session.pointer_y = y;
  // Without an offset from the press, the session keeps its own default of 12 by 12.
  if (drag.image_offset) {
    session.image_offset_x = drag.image_offset->first;
    session.image_offset_y = drag.image_offset->second;
  }
  drag.image_offset.reset();
  drag.session = std::move(session);
}

}  // namespace

bool is_draggable_element(std::string_view tag, const web::AttributeMap& attributes) {
  // The attribute overrules the element's kind in both directions: "false" takes an img out, and "
  // TRUE " is trimmed and lowercased to "true" and lets a div in.
  if (const std::optional<std::string_view> draggable = attributes.get("draggable")) {
    const std::string value = base::ascii_lowercase(base::trim_white_space(*draggable));
    return value.empty() || value == "true";
  }
  if (base::equals_ignoring_ascii_case(tag, "img")) return true;
  return base::equals_ignoring_ascii_case(tag, "a") && attributes.contains("href");
}

bool is_draggable_node(const web::ViewDocument& document, web::NodeId node) {
  // A node found in the live tree is judged there and the detached arena is not asked, even when
  // the answer is no.
  if (const web::ViewNode* live = document.node(node)) {
    return live->kind.is_element() && is_draggable_element(live->tag.as_str(), live->attributes);
  }
  if (const web::DetachedViewNode* detached = document.detached_node(node)) {
    return detached->kind.is_element() && is_draggable_element(detached->tag.as_str(), detached->attributes);
  }
  return false;
}

void note_drag_press(PageInput& page, std::string_view target, float client_x, float client_y, float page_x,
                     float page_y) {
  PageDragState& drag = page.drag;
  // The script side is told first, because the drag id it needs goes away with the session.
  if (drag.session) {
    if (page.script_eval) {
      page.script_eval("(function(D){if(D&&typeof D.clearDragDataTransfer==='function')D.clearDragDataTransfer(" +
                       nlohmann::json(drag.session->drag_id).dump() + ");})(globalThis.__morva_dom)");
    }
    drag.session.reset();
  }
  drag.candidate.reset();
  drag.image_offset.reset();
  // Kept in viewport coordinates, the ones the moves are measured in, and set even when no
  // candidate is found below.
  drag.press_point = std::pair{client_x, client_y};
  const std::optional<web::NodeId> node = web::parse_u32(target);
  if (!node || !page.documents) return;
  const auto document = page.documents->document.borrow();
  // Starts at the pressed node itself, so the innermost draggable element wins: pressing an image
  // inside a link drags the image. Running out of parents leaves the candidate empty.
  for (std::optional<web::NodeId> at = node; at; at = document->parent(*at)) {
    if (!is_draggable_node(*document, *at)) continue;
    drag.candidate = std::to_string(*at);
    const web::NodeGeometry& box = web::geometry(*document, *at);
    // A box with no extent at all gives no offset. Otherwise the place is clamped to the box: with
    // x 100 and width 50, a press at 130 gives 30 and one at 170, on a child that sticks out,
    // gives 50. The inner max keeps the upper bound from falling below 0, which std::clamp does
    // not allow.
    if (box.width > 0 || box.height > 0) {
      drag.image_offset = std::pair{std::clamp(page_x - box.x, 0.0f, std::max(box.width, 0.0f)),
                                    std::clamp(page_y - box.y, 0.0f, std::max(box.height, 0.0f))};
    }
    return;
  }
}

void update_drag_on_pointer_move(PageInput& page, const std::string& hit_target, float x, float y,
                                 js::Modifiers modifiers) {
  if ((page.pressed_buttons & 1) == 0) return;
  PageDragState& drag = page.drag;
  if (!drag.session && drag.candidate) {
    if (!drag.press_point) return;
    const float dx = x - drag.press_point->first;
    const float dy = y - drag.press_point->second;
    // Written as a negated comparison so that a distance that is not a number also fails to start
    // a drag.
    if (!(std::sqrt(dx * dx + dy * dy) >= kDragStartDistance)) return;
    start_drag(page, x, y);
  }
  // The move that starts the drag carries on from here, so it queues "dragstart", "drag",
  // "dragenter" and "dragover" in one call.
  if (!drag.session) return;
  DragSession& session = *drag.session;
  page.events.push(drag_record("drag", session.source, x, y, session.drag_id, modifiers));
  // On a new session the current target is empty and differs from any id, so the first element
  // gets "dragenter" without a preceding "dragleave" and without a related target.
  if (session.current_target != hit_target) {
    if (session.current_target) {
      js::DomEventRecord leave = drag_record("dragleave", *session.current_target, x, y, session.drag_id, modifiers);
      leave.related_target = hit_target;
      page.events.push(std::move(leave));
    }
    js::DomEventRecord enter = drag_record("dragenter", hit_target, x, y, session.drag_id, modifiers);
    enter.related_target = session.current_target;
    page.events.push(std::move(enter));
    session.current_target = hit_target;
    // Acceptance and operation belong to one target; what was settled for the element just left
    // must not carry over to the one entered.
    session.drop_accepted = false;
    session.operation = DragOperation::Undecided;
  }
  session.pointer_x = x;
  session.pointer_y = y;
  page.events.push(drag_record("dragover", hit_target, x, y, session.drag_id, modifiers));
}

std::optional<std::string> resolve_drag_url(const PageInput& page, std::string_view value) {
  const std::string_view trimmed = base::trim_white_space(value);
  if (trimmed.empty()) return std::nullopt;
  // A value with a scheme stands by itself. One without fails here and is resolved against the
  // page: "b.png" on a page at path /a/index.html gives path /a/b.png.
  if (const base::Result<base::Url> absolute = base::Url::parse(trimmed)) return absolute->href();
  if (const base::Result<base::Url> relative = base::Url::parse(trimmed, page.navigation.url)) {
    return relative->href();
  }
  return std::nullopt;
}

std::string escape_html_attribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Goes byte by byte so that the apostrophe can be replaced here by a numeric character
  // reference, while the shared escaper handles the rest.
  for (const char c : text) {
    if (c == '\'') {
      out += "&#39;";
    } else {
      web::append_escaped_attribute_value(out, std::string_view(&c, 1));
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> default_drag_payload(const std::string& url,
                                                                      const std::string& markup) {
  return {{"text/uri-list", url}, {"text/plain", url}, {"text/html", markup}};
}

std::optional<std::vector<std::pair<std::string, std::string>>> default_drag_data(const PageInput& page,
                                                                                  const web::ViewDocument& document,
                                                                                  web::NodeId node) {
  const std::optional<std::string_view> tag = document.tag_name(node);
  if (tag == "a") {
    const std::optional<std::string> href = document.attribute(node, "href");
    if (!href) return std::nullopt;
    const std::optional<std::string> url = resolve_drag_url(page, *href);
    if (!url) return std::nullopt;
    std::string text(base::trim_white_space(document.text_content(node).value_or("")));
    // A link without visible text, such as one that wraps an image, shows its address instead, so
    // the dropped link is not empty.
    if (text.empty()) text = *url;
    return default_drag_payload(*url, "<a href=\"" + escape_html_attribute(*url) + "\">" +
                                          escape_html_content(text) + "</a>");
  }
  if (tag == "img") {
    const std::optional<std::string> src = document.attribute(node, "src");
    if (!src) return std::nullopt;
    const std::optional<std::string> url = resolve_drag_url(page, *src);
    if (!url) return std::nullopt;
    std::string markup = "<img src=\"" + escape_html_attribute(*url) + "\"";
    // An alt that is present but empty is still written out; a missing one adds nothing.
    if (const std::optional<std::string> alt = document.attribute(node, "alt")) {
      markup += " alt=\"" + escape_html_attribute(*alt) + "\"";
    }
    return default_drag_payload(*url, markup + ">");
  }
  return std::nullopt;
}

}  // namespace morva::scene
