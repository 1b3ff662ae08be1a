/*
 * Turns the steps of a drag from another program into queued DOM drag events and into scripts run
 * on the page's DataTransfer. The steps share page.drag.session: external_drag_over creates it, a
 * drop or a cancel takes it out, and its drag_id names the DataTransfer that the scripts and the
 * events use. An over step installs the types before it queues events; external_drag_drop repeats
 * that step, then swaps in the real data before it queues "drop". The flush callback runs the
 * queue, so the page's decision is read from the session after it.
 */
#include "morva-scene/page/transfer/external_drag.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/url.h"
#include "morva-scene/page/input/drag_drop.h"
#include "morva-scene/page/input/page_input.h"

namespace morva::scene {

namespace {

using Json = nlohmann::json;

// The result is pasted into script source as a literal, so quotes and line breaks in the value
// arrive escaped. The replace handler turns invalid UTF-8 into U+FFFD; the library's default
// handler would throw on it.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool has_type(const std::vector<ExternalDragItem>& items, std::string_view type) {
  return std::ranges::any_of(items, [&](const ExternalDragItem& item) { return item.mime_type == type; });
}

// Installs the payload into the drag's transfer: in protected mode only its types (with "text/plain" derived
// where the page would get one at the drop) and one file kind per announced file; otherwise the items, with
// "text/plain" derived from a uri-list or HTML, and the files. True when the page's script side took it.
bool install_payload(PageInput& page, const std::string& drag_id, const ExternalDragPayload& payload, bool protect) {
  if (!page.script_text) return false;
  const std::string id = json_text(drag_id);
  Json items = Json::array();
  // Each item becomes a two-element array, such as ["text/plain","abc"], which the drop script
  // reads as p[i][0] and p[i][1].
  for (const ExternalDragItem& item : payload.items) items.push_back({item.mime_type, item.data});
  std::string script = "(function(){var g=globalThis,D=g.__morva_dom;if(!D||typeof D.getDragDataTransfer!=='function'"
                       "||typeof D.setDragProtected!=='function')return 'false';var t=D.getDragDataTransfer(" +
                       id + ");if(!t)return 'false';var p=" + json_text(items) + ";";
  if (protect) {
    Json types = Json::array();
    for (const ExternalDragItem& item : payload.items) types.push_back(item.mime_type);
    // Without this a page that looks for "text/plain" would miss it during the drag, though the
    // drop derives it: types ["text/html"] are announced as ["text/html","text/plain"].
    if (!has_type(payload.items, "text/plain") &&
        (has_type(payload.items, "text/uri-list") || has_type(payload.items, "text/html"))) {
      types.push_back("text/plain");
    }
    Json file_types = Json::array();
    // While the drag moves, files are known by name and `files` may be empty, so the longer list
    // gives the count: three names and no read files announce three entries with an empty type.
    const std::size_t files = std::max(payload.file_names.size(), payload.files.size());
    for (std::size_t i = 0; i < files; ++i) file_types.push_back(i < payload.files.size() ? payload.files[i].type : "");
    script += "D.setDragProtected(" + id + "," + json_text(types) + "," + json_text(file_types) + ");";
  } else {
    // The bytes cross as ArrayBuffers, never as text in the script: a large file would be encoded, parsed and
    // decoded byte by byte in script, past any script budget on a busy machine.
    Json files = Json::array();
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const ExternalDragFile& file : payload.files) {
      files.push_back({{"name", file.name}, {"type", file.type}, {"lastModified", file.last_modified}});
      bytes.push_back(file.bytes);
    }
    // The bytes must be handed over before the script runs, because the script fetches them by
    // index: entry i of `files` and entry i of `bytes` describe the same file. If the page can't
    // take them, the transfer stays in protected mode.
    if (!payload.files.empty() && (!page.offer_file_bytes || !page.offer_file_bytes(std::move(bytes)))) return false;
    // Protection is lifted first, then files and items are filled in. Derived text takes the first
    // uri-list line that is neither blank nor a "#" comment, else the HTML without scripts, styles
    // and tags. "&amp;" is decoded last, so "&amp;lt;" ends as the text "&lt;" and is not decoded
    // twice.
    script +=
        "D.setDragProtected(" + id + ",null);var f=" + json_text(files) +
        ";if(f.length){if(typeof D.setDragFiles!=='function'||typeof g.File!=='function')return 'false';"
        "D.setDragFiles(" + id + ",f.map(function(e,i){return new g.File([g.__morva_drop_file_bytes(i)],e.name,"
        "{type:e.type,lastModified:e.lastModified});}));}"
        "t.clearData();var has={};for(var i=0;i<p.length;i++){var k=String(p[i][0]==null?'':p[i][0]);"
        "t.setData(k,String(p[i][1]==null?'':p[i][1]));has[k.toLowerCase()]=String(p[i][1]==null?'':p[i][1]);}"
        "if(!('text/plain' in has)){if('text/uri-list' in has){var l=has['text/uri-list'].split(/\\r?\\n/),u=null;"
        "for(var j=0;j<l.length;j++){var x=l[j].trim();if(x!==''&&x.charAt(0)!=='#'){u=x;break;}}"
        "t.setData('text/plain',u===null?has['text/uri-list']:u);}else if('text/html' in has){"
        "var h=has['text/html'].replace(/<script[\\s\\S]*?<\\/script>/gi,' ').replace(/<style[\\s\\S]*?<\\/style>/gi,' ')"
        ".replace(/<[^>]*>/g,' ').replace(/&nbsp;/g,' ').replace(/&lt;/g,'<').replace(/&gt;/g,'>')"
        ".replace(/&quot;/g,'\"').replace(/&#39;/g,\"'\").replace(/&apos;/g,\"'\").replace(/&amp;/g,'&');"
        "t.setData('text/plain',h.replace(/\\s+/g,' ').trim());}}";
  }
  // The assignment has its own try block, so a throwing setter does not cost the drag its 'true'
  // answer.
  if (payload.effect_allowed) script += "try{t.effectAllowed=" + json_text(*payload.effect_allowed) + ";}catch(e){}";
  script += "return 'true';})()";
  const std::optional<std::string> answer = page.script_text(script);
  return answer && *answer == "true";
}

// The external drag ends: its transfer goes now unless events that read it are still queued.
void end_external_drag(PageInput& page) {
  // A drag that began inside the page uses the same session slot and must survive this call.
  if (!page.drag.session || !page.drag.session->external) return;
  clear_drag_data_transfer(page, page.drag.session->drag_id);
  page.drag.session.reset();
}

}  // namespace

CursorIcon external_drag_cursor(DragOperation operation) {
  switch (operation) {
    case DragOperation::Undecided: return CursorIcon::Default;
    case DragOperation::None: return CursorIcon::NoDrop;
    case DragOperation::Copy: return CursorIcon::Copy;
    case DragOperation::Link: return CursorIcon::Alias;
    case DragOperation::Move: return CursorIcon::Move;
  }
  // Reached only by a value outside the enumerators listed above.
  return CursorIcon::Default;
}

CursorIcon external_drag_over(PageInput& page, const ExternalDragPoint& point, const ExternalDragPayload& payload,
                              const ExternalDragFlush& flush) {
  // This comes before any state is touched: a step without target, script or data neither starts a
  // session nor changes a running one.
  if (!point.target || !page.script_text || payload.empty()) return CursorIcon::NoDrop;
  PageDragState& drag = page.drag;
  // The first step opens the session. The counter grows with each one, so a later drag gets a new
  // id and can't be mistaken for an earlier one, as in "morva-drag-4" and then "morva-drag-5".
  if (!drag.session) {
    DragSession session;
    session.drag_id = "morva-drag-" + std::to_string(drag.counter++);
    session.external = true;
    session.pointer_x = point.client_x;
    session.pointer_y = point.client_y;
    drag.session = std::move(session);
  } else if (!drag.session->external) {
    // The single session slot is held by a drag from inside the page, which this step must not
    // overwrite.
    return CursorIcon::NoDrop;
  }
  // A copy, not a reference: it is compared after the flush, when the session it came from may be
  // gone.
  const std::string drag_id = drag.session->drag_id;
  if (!install_payload(page, drag_id, payload, true)) return CursorIcon::NoDrop;
  DragSession& session = *drag.session;
  // Going from target "12" to "15" queues dragleave at "12" (related "15"), then dragenter at "15"
  // (related "12"). On the first step there is no old target, so dragenter comes alone.
  if (session.current_target != point.target) {
    if (session.current_target) {
      js::DomEventRecord leave =
          drag_event_record("dragleave", *session.current_target, point.client_x, point.client_y, drag_id, point.modifiers);
      leave.related_target = point.target;
      page.events.push(std::move(leave));
    }
    js::DomEventRecord enter =
        drag_event_record("dragenter", *point.target, point.client_x, point.client_y, drag_id, point.modifiers);
    enter.related_target = session.current_target;
    page.events.push(std::move(enter));
    // Updated after dragenter took the old target as its related one. The decision is reset with
    // it, since the new element has not accepted anything yet.
    session.current_target = point.target;
    session.operation = DragOperation::Undecided;
    session.drop_accepted = false;
  }
  // Kept for external_drag_cancel, which gets no point of its own.
  session.pointer_x = point.client_x;
  session.pointer_y = point.client_y;
  page.events.push(drag_event_record("dragover", *point.target, point.client_x, point.client_y, drag_id, point.modifiers));
  if (flush) flush(payload.has_files() ? "external-file-dragover" : "external-native-dragover");
  // The flush can run page code that ends the drag or starts another, so the session is looked up
  // again and matched by id before its decision is used.
  if (!page.drag.session || page.drag.session->drag_id != drag_id) return CursorIcon::NoDrop;
  return external_drag_cursor(page.drag.session->operation);
}

bool external_drag_drop(PageInput& page, const ExternalDragPoint& point, const ExternalDragPayload& payload,
                        const ExternalDragFlush& flush) {
  if (payload.empty()) {
    end_external_drag(page);
    return false;
  }
  (void)external_drag_over(page, point, payload, flush);
  // The over step above may have stopped early, so its outcome is checked on the session and not
  // on the returned cursor.
  if (!point.target || !page.drag.session || !page.drag.session->external || !page.drag.session->current_target) {
    end_external_drag(page);
    return false;
  }
  // Taken out of the page before the real data goes in: from here no drag is active for the page,
  // and the local copy holds the target and the decision of the last dragover.
  DragSession session = std::move(*page.drag.session);
  page.drag.session.reset();
  if (!install_payload(page, session.drag_id, payload, false)) {
    clear_drag_data_transfer(page, session.drag_id);
    return false;
  }
  const bool drop = session.drop_accepted;
  if (drop) {
    // The effect chosen during the last dragover is written to the transfer before "drop" is
    // queued, so its listeners can read it.
    set_drag_drop_effect(page, session.drag_id, session.operation);
    page.events.push(drag_event_record("drop", *session.current_target, point.client_x, point.client_y, session.drag_id,
                                     point.modifiers));
  } else {
    page.events.push(drag_event_record("dragleave", *session.current_target, point.client_x, point.client_y,
                                     session.drag_id, point.modifiers));
  }
  // Must follow the pushes above, since the queued event still reads the transfer under this id.
  schedule_drag_release(page, session.drag_id);
  if (flush) flush(payload.has_files() ? "external-file-drop" : "external-native-drop");
  return drop;
}

void external_drag_cancel(PageInput& page, const ExternalDragFlush& flush) {
  if (!page.drag.session || !page.drag.session->external) return;
  DragSession session = std::move(*page.drag.session);
  page.drag.session.reset();
  // No element has received dragenter, for instance because the payload could not be installed, so
  // no dragleave is due and the transfer can go at once.
  if (!session.current_target) {
    clear_drag_data_transfer(page, session.drag_id);
    return;
  }
  page.events.push(drag_event_record("dragleave", *session.current_target, session.pointer_x, session.pointer_y,
                                   session.drag_id, {}));
  schedule_drag_release(page, session.drag_id);
  if (flush) flush("external-file-cancel");
}

}  // namespace morva::scene
