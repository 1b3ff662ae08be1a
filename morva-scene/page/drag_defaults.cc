/*
 * Turns a drag begun in the page into a description from which a native drag can be started.
 * prepare_outgoing_native_drag drives the work: it reads the page's data transfer through a
 * script, measures the drag image, maps the items to pasteboard entries, picks a label and the
 * allowed operations, and finally logs a summary. Script answers arrive as text, JSON for the data
 * and a bar-separated line for the image, and an empty answer means there is nothing to use. The
 * drag session in PageInput supplies the ids and pointer positions; it must exist and not be
 * external, and the code here only reads it.
 */
#include "morva-scene/page/drag_defaults.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <utility>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-scene/page/drag_drop.h"
#include "morva-scene/page/page_input.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

using nlohmann::json;

// Counted in code points, with the three dots of a shortened label included.
constexpr std::size_t kLabelLimit = 64;

// JSON escaping yields a quoted JavaScript literal, so quotes, backslashes and line breaks in an
// id stay inside the string. The replace handler turns invalid UTF-8 into U+FFFD, where the
// default handler would throw.
std::string js_string(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<float> number_of(std::string_view text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const std::string owned(text);
  const float value = std::strtof(owned.c_str(), &end);
  // The whole text must be a number: "12px" stops early and gives none, and a value too large for
  // a float becomes infinite and is refused as well.
  if (end != owned.c_str() + owned.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Runs of white space become one space, none at either end.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  bool pending = false;
  for (const char c : text) {
    if (is_space(c)) {
      // A space is only noted here and written before the next visible character. Leading white
      // space is never noted because `out` is still empty, and trailing white space never meets a
      // character that would write it.
      pending = !out.empty();
      continue;
    }
    if (pending) out += ' ';
    pending = false;
    out += c;
  }
  return out;
}

// At most `limit` characters (code points): a longer text keeps `limit` - 3 and "...".
std::string cut_label(const std::string& text, std::size_t limit) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so every other byte begins a character.
    // Cutting at one of these offsets cannot split a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  if (starts.size() <= limit) return text;
  // With a limit of 64, a text of 65 characters keeps 61 and gains three dots, 64 in all. The
  // limit must be at least 3, or the index would wrap.
  return text.substr(0, starts[limit - 3]) + "...";
}

std::optional<std::string> label_of(std::string_view text) {
  std::string label = cut_label(collapse_white_space(text), kLabelLimit);
  if (label.empty()) return std::nullopt;
  return label;
}

// The first line of a uri-list that is neither empty nor a comment, trimmed.
std::string first_uri(std::string_view list) {
  for (std::string_view line : base::split_at(list, '\n')) {
    line = base::trim_ascii(line);
    if (!line.empty() && line.front() != '#') return std::string(line);
  }
  return {};
}

std::string one_decimal(float value) {
  // The largest float has 39 digits before the point; with sign, point, one decimal and terminator
  // that makes 43 bytes, so 48 are enough.
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return text;
}

// The script gathers the whole store in one call and returns it as a single JSON text, or '' when
// the page has no store under this id. A file whose bytes can't be obtained is still listed, only
// without a bytes member, because the script catches that failure per file.
std::optional<JsNativeDragData> read_drag_data(PageInput& page, std::string_view store_id) {
  if (!page.script_text) return std::nullopt;
  const std::optional<std::string> answer = page.script_text(
      "(function(){var g=globalThis;var D=g.__morva_dom;var s=D&&D.__dragDataTransfers;var t=s&&s[" +
      js_string(store_id) +
      "];if(!t)return '';"
      "var items=(t._order||[]).map(function(f){return {mimeType:String(f),data:String(t.getData(f))};});"
      "var files=Array.prototype.map.call(t._files||[],function(f){var o={name:String(f.name||''),"
      "type:String(f.type||''),size:Number(f.size)||0,lastModified:Number(f.lastModified)||0};"
      "try{var b=typeof g.__morva_blob_data==='function'?g.__morva_blob_data(f):null;"
      "if(b&&b.bytes)o.bytes=Array.from(b.bytes);}catch(e){}return o;});"
      "return JSON.stringify({dropEffect:String(t.dropEffect||'none'),"
      "effectAllowed:String(t.effectAllowed||'uninitialized'),types:Array.from(t.types||[]),items:items,"
      "files:files});})()");
  if (!answer || answer->empty()) return std::nullopt;
  // One missing or mistyped member throws and discards the whole answer, so callers never see
  // half-read drag data.
  try {
    const json value = json::parse(*answer);
    JsNativeDragData data;
    data.drop_effect = value.at("dropEffect").get<std::string>();
    data.effect_allowed = value.at("effectAllowed").get<std::string>();
    data.types = value.at("types").get<std::vector<std::string>>();
    for (const json& item : value.at("items")) {
      data.items.push_back({item.at("mimeType").get<std::string>(), item.at("data").get<std::string>()});
    }
    for (const json& file : value.at("files")) {
      NativeDragFile entry{file.at("name").get<std::string>(), file.at("type").get<std::string>(),
                           file.at("size").get<double>(), file.at("lastModified").get<double>(), std::nullopt};
      if (file.contains("bytes")) entry.bytes = file.at("bytes").get<std::vector<std::uint8_t>>();
      data.files.push_back(std::move(entry));
    }
    return data;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

// Maps web types to pasteboard types and keeps the items' order, which outgoing_drag_label relies
// on when it takes the first match. Types are trimmed and lowercased first, so " Text/Plain"
// becomes public.utf8-plain-text.
std::vector<PasteboardEntry> pasteboard_entries(const std::vector<NativeDragItem>& items) {
  std::vector<PasteboardEntry> entries;
  for (const NativeDragItem& item : items) {
    const std::string type = base::ascii_lowercase(base::trim_ascii(item.mime_type));
    if (type.empty()) continue;
    if (type == "text/uri-list") {
      std::string url = first_uri(item.data);
      // Only the first URI of a list is carried over, and an item whose first URI is missing or
      // does not parse adds no entry at all.
      if (url.empty() || !base::Url::parse(url)) continue;
      entries.push_back({"public.url", std::move(url)});
    } else if (type == "text/plain") {
      entries.push_back({"public.utf8-plain-text", item.data});
    } else if (type == "text/html") {
      entries.push_back({"public.html", item.data});
    } else {
      // Other types pass through under their normalized web name. The comparison is exact, so
      // text/plain with a charset parameter ends up here too.
      entries.push_back({type, item.data});
    }
  }
  return entries;
}

std::string summary_of(const OutgoingNativeDrag& drag) {
  std::string allowed;
  for (const DragOperation operation : drag.allowed) {
    if (!allowed.empty()) allowed += '|';
    allowed += drag_operation_name(operation);
  }
  std::string pasteboard;
  for (const PasteboardEntry& entry : drag.pasteboard) {
    if (!pasteboard.empty()) pasteboard += ", ";
    // Shows the size in bytes in place of the data: five bytes of plain text read
    // public.utf8-plain-text:5.
    pasteboard += entry.type + ":" + std::to_string(entry.data.size());
  }
  std::string text = "platform OS session not yet started (store=" + drag.store_id + ", source=" + drag.source +
                     ", op=" + std::string(drag_operation_name(drag.operation)) +
                     ", allowed=" + (allowed.empty() ? std::string("none") : allowed) + ", pasteboard=[" +
                     pasteboard + "], files=" + std::to_string(drag.files) +
                     ", promiseable_files=" + std::to_string(drag.files_with_bytes) +
                     ", incomplete_files=" + std::to_string(drag.files - drag.files_with_bytes) + ", image=";
  text += drag.image ? std::to_string(drag.image->width) + "x" + std::to_string(drag.image->height) + " " +
                           std::to_string(drag.image->rgba.size()) + " bytes"
                     : std::string("none");
  text += ", snapshot=";
  if (drag.snapshot) {
    const DragImageMeta& meta = *drag.snapshot;
    text += "node=" + (meta.node ? std::to_string(*meta.node) : std::string("none")) + " rect=" +
            one_decimal(meta.x) + "," + one_decimal(meta.y) + " " + one_decimal(meta.width) + "x" +
            one_decimal(meta.height) + " hotspot=" + one_decimal(meta.hotspot_x) + "," + one_decimal(meta.hotspot_y);
  } else {
    text += "none";
  }
  text += ", label=" + drag.label.value_or("none") + ")";
  return text;
}

}  // namespace

// Gives none when the id text is not an unsigned 32-bit number, when the page has no documents, or
// when the node is gone. The box is copied out while the document is still borrowed.
std::optional<base::Rect> web_node_rect(const PageInput& page, std::string_view node_id) {
  const std::optional<std::uint32_t> id = web::parse_u32(node_id);
  if (!id || !page.documents) return std::nullopt;
  const auto document = page.documents->document.borrow();
  if (document->node(*id) == nullptr) return std::nullopt;
  const web::NodeGeometry& box = web::geometry(*document, *id);
  return base::Rect{box.x, box.y, box.width, box.height};
}

// Prefers the drag image the page has set, and otherwise describes the element being dragged. The
// two cases differ in where the rectangle and the offsets come from; the size fallback and the
// hotspot are worked out the same way for both.
std::optional<DragImageMeta> query_drag_image_meta(PageInput& page) {
  if (!page.drag.session || page.drag.session->external) return std::nullopt;
  const DragSession& session = *page.drag.session;
  std::optional<std::string> answer;
  if (page.script_text) {
    answer = page.script_text(
        "(function(){var D=globalThis.__morva_dom;if(!D||typeof D.getDragImageMeta!=='function')return '';"
        "var m=D.getDragImageMeta(" +
        js_string(session.drag_id) +
        ");if(!m||!m.nodeId)return '';var r=m.rect||{};"
        "function n(v){return typeof v==='number'&&isFinite(v)?String(v):'';}"
        "return [String(m.nodeId),n(m.x),n(m.y),n(r.x),n(r.y),n(r.width),n(r.height)].join('|');})()");
  }
  std::string image_node = session.source;
  std::optional<base::Rect> rect;
  std::optional<std::pair<float, float>> page_offsets;
  if (answer && !answer->empty()) {
    const std::vector<std::string_view> parts = base::split_at(*answer, '|');
    // A field that is absent, empty or not finite reads as none. The script writes '' for such
    // numbers, so its seven fields keep their positions.
    const auto part = [&](std::size_t i) { return i < parts.size() ? number_of(parts[i]) : std::nullopt; };
    image_node = std::string(parts[0]);
    const std::optional<float> x = part(1), y = part(2), rx = part(3), ry = part(4), rw = part(5), rh = part(6);
    // The page's rectangle is used only when all six numbers are there and the size is positive.
    // Otherwise the laid-out box of the image node stands in, and if that node is gone there is no
    // image at all.
    if (x && y && rx && ry && rw && rh && *rw > 0 && *rh > 0) {
      rect = base::Rect{*rx, *ry, *rw, *rh};
    } else {
      rect = web_node_rect(page, image_node);
      if (!rect) return std::nullopt;
    }
    // Offsets the page did give survive even when its rectangle was refused; a missing one counts
    // as 0.
    page_offsets = std::pair<float, float>{x.value_or(0), y.value_or(0)};
  } else {
    rect = session.source_rect ? session.source_rect : web_node_rect(page, session.source);
    if (!rect) return std::nullopt;
  }
  DragImageMeta meta;
  meta.node = web::parse_u32(image_node);
  meta.x = rect->x;
  meta.y = rect->y;
  meta.width = rect->width > 0 ? rect->width : 24.0f;
  meta.height = rect->height > 0 ? rect->height : 18.0f;
  const std::pair<float, float> offsets = page_offsets.value_or(std::pair<float, float>{session.pointer_x, session.pointer_y});
  meta.offset_x = offsets.first;
  meta.offset_y = offsets.second;
  // The hotspot is the press point less the offsets: a press at 200,100 with offsets 10,5 gives
  // 190,95. Without a recorded press the session's pointer is used.
  const std::pair<float, float> start =
      page.drag.press_point.value_or(std::pair<float, float>{session.pointer_x, session.pointer_y});
  meta.hotspot_x = start.first - offsets.first;
  meta.hotspot_y = start.second - offsets.second;
  return meta;
}

// Tries a URL, then plain text, then the files, then the source element's text. The first kind
// present decides, even if its text collapses to nothing and the label is none.
std::optional<std::string> outgoing_drag_label(const std::vector<PasteboardEntry>& pasteboard,
                                               const std::vector<NativeDragFile>& files,
                                               std::string_view source_text) {
  for (const PasteboardEntry& entry : pasteboard) {
    if (entry.type != "public.url") continue;
    const base::Result<base::Url> url = base::Url::parse(entry.data);
    if (!url) return label_of(entry.data);
    std::string text = url->host();
    // A bare "/" is dropped so that a site's root reads as its host alone. Scheme and fragment are
    // not shown.
    if (url->pathname() != "/") text += url->pathname();
    text += url->search();
    return label_of(text);
  }
  for (const PasteboardEntry& entry : pasteboard) {
    if (entry.type == "public.utf8-plain-text") return label_of(entry.data);
  }
  if (!files.empty()) {
    const std::string& path = files.front().name;
    // Both separators are recognized, so only the last path component is shown. A name ending in a
    // separator leaves nothing and becomes "file"; three files starting with a.txt read "a.txt + 2
    // more".
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) name = "file";
    if (files.size() > 1) name += " + " + std::to_string(files.size() - 1) + " more";
    return label_of(name);
  }
  return label_of(source_text);
}

// Gives none only when there is no page-owned session or its data can't be read. A missing image,
// label or allowed operation still yields a drag, with that part left empty or set to None.
std::optional<OutgoingNativeDrag> prepare_outgoing_native_drag(PageInput& page, std::string_view reason,
                                                               const DragImageCapture& capture) {
  if (!page.drag.session || page.drag.session->external) return std::nullopt;
  const DragSession& session = *page.drag.session;
  std::optional<JsNativeDragData> data = read_drag_data(page, session.drag_id);
  if (!data) return std::nullopt;

  OutgoingNativeDrag drag;
  drag.store_id = session.drag_id;
  drag.source = session.source;
  drag.snapshot = query_drag_image_meta(page);
  drag.pasteboard = pasteboard_entries(data->items);
  std::string source_text;
  if (const std::optional<std::uint32_t> id = web::parse_u32(session.source); id && page.documents) {
    source_text = page.documents->document.borrow()->text_content(*id).value_or("");
  }
  // Must follow the pasteboard mapping, since the label is chosen from the mapped entries rather
  // than from the page's raw types.
  drag.label = outgoing_drag_label(drag.pasteboard, data->files, source_text);
  drag.files = data->files.size();
  for (const NativeDragFile& file : data->files) {
    if (file.bytes) ++drag.files_with_bytes;
  }
  // The order of this list is the order of preference, because the first operation admitted
  // becomes the drag's operation: if only Move and Link are admitted, it is Move.
  for (const DragOperation candidate : {DragOperation::Copy, DragOperation::Move, DragOperation::Link}) {
    if (effect_allowed_admits(data->effect_allowed, candidate)) drag.allowed.push_back(candidate);
  }
  drag.operation = drag.allowed.empty() ? DragOperation::None : drag.allowed.front();
  // An empty `capture` skips the picture, and without a snapshot there is no rectangle to capture.
  // A failed capture is logged and the drag goes on without an image.
  if (capture && drag.snapshot) {
    base::Result<NativeDragImage> image = capture(*drag.snapshot);
    if (image) {
      drag.image = std::move(*image);
    } else {
      base::diag("web-dnd", "native drag image capture failed: " + image.error().one_line());
    }
  }
  // Comes last because the summary reads the fields filled in above, including the image's size.
  drag.summary = summary_of(drag);
  base::diag("web-dnd", "Outgoing native drag prepared from " + std::string(reason) + "; " + drag.summary);
  return drag;
}

}  // namespace morva::scene
