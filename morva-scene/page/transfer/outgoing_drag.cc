/*
 * Prepares a drag that began in the page for leaving the window, and reports it as one log line. A
 * script takes a JSON snapshot of the session's DataTransfer, parse_native_drag_data turns it into
 * plain structures, and pasteboard_entries maps the items to pasteboard types. From those come the
 * label, the allowed operations and the count of files whose bytes are at hand.
 * prepare_outgoing_native_drag runs these in order and gives up with none if the session, the
 * script side or the snapshot is missing.
 */
#include "morva-scene/page/transfer/outgoing_drag.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-scene/page/input/drag_drop.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {
namespace {

using Json = nlohmann::json;

// Counted in code points, with the closing dots included.
constexpr std::size_t kLabelLength = 64;

// The snapshot of a store's DataTransfer as JSON text, "" without the store.
std::string snapshot_script(std::string_view store_id) {
  // An empty answer means that there is no transfer for this id. Items follow the transfer's own
  // order. If reading a file's bytes throws, the entry goes out without "bytes", which the parser
  // keeps apart from an empty file.
  return "(function(){var D=globalThis.__morva_dom;if(!D||typeof D.getDragDataTransfer!=='function')return '';"
         "var t=D.getDragDataTransfer(" + Json(std::string(store_id)).dump(-1, ' ', false, Json::error_handler_t::replace) +
         ");if(!t)return '';var items=[],o=t._order||[];"
         "for(var i=0;i<o.length;i++)items.push({mimeType:String(o[i]),data:String(t.getData(o[i]))});"
         "var files=[],f=t._files||[],bytes=globalThis.__morva_body_bytes;"
         "for(var j=0;j<f.length;j++){var e={name:String(f[j].name||''),type:String(f[j].type||''),"
         "size:Number(f[j].size)||0,lastModified:Number(f[j].lastModified)||0};"
         "if(typeof bytes==='function'){try{e.bytes=Array.from(bytes(f[j]));}catch(x){}}files.push(e);}"
         "return JSON.stringify({dropEffect:String(t.dropEffect||'none'),"
         "effectAllowed:String(t.effectAllowed||'uninitialized'),types:Array.from(t.types||[]),items:items,"
         "files:files});})()";
}

std::string collapse(std::string_view text) {
  std::string out;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A space is only remembered here and written before the next visible character, so runs
      // shrink to one and both ends are trimmed: " a \n b " gives "a b".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// At most 64 characters (code points): longer ones keep 61 and end in "...".
std::string cut_label(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character; any other byte starts one, and its
    // offset is noted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  if (starts.size() <= kLabelLength) return text;
  // starts[61] is where the 62nd character begins, so the cut falls between characters. A text of
  // 65 becomes 61 plus three dots, 64 in all.
  return text.substr(0, starts[kLabelLength - 3]) + "...";
}

std::string first_uri(std::string_view list) {
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    // Splitting at "\n" leaves the "\r" of a CRLF list on the line, and the trim removes it. On
    // the last line `end` is npos, so the rest is taken and the list becomes empty, which ends the
    // loop.
    const std::string_view line = base::trim_white_space(list.substr(0, end));
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (!line.empty() && line.front() != '#') return std::string(line);
  }
  return {};
}

std::string operation_name(DragOperation operation) {
  switch (operation) {
    case DragOperation::Copy: return "Copy";
    case DragOperation::Link: return "Link";
    case DragOperation::Move: return "Move";
    case DragOperation::None: return "None";
    // Undecided leaves the switch and shares the name "None".
    case DragOperation::Undecided: break;
  }
  return "None";
}

std::string fixed1(float value) {
  // Large enough for any finite float: the longest has a sign, 39 digits, a point, one decimal and
  // the terminator, 43 characters.
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return text;
}

}  // namespace

std::optional<JsNativeDragData> parse_native_drag_data(std::string_view json) {
  // With exceptions turned off, malformed text yields a discarded value, which is not an object,
  // so it ends in none like any other non-object.
  const Json parsed = Json::parse(json, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  JsNativeDragData data;
  // A missing key or a value of another type reads as an empty string, and `number` below gives 0
  // in the same way, so one odd field doesn't spoil the snapshot.
  const auto text = [](const Json& value, const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  const auto number = [](const Json& value, const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_number() ? found->get<double>() : 0.0;
  };
  data.drop_effect = text(parsed, "dropEffect");
  data.effect_allowed = text(parsed, "effectAllowed");
  if (const auto types = parsed.find("types"); types != parsed.end() && types->is_array()) {
    for (const Json& type : *types) {
      if (type.is_string()) data.types.push_back(type.get<std::string>());
    }
  }
  if (const auto items = parsed.find("items"); items != parsed.end() && items->is_array()) {
    for (const Json& item : *items) {
      if (item.is_object()) data.items.push_back({text(item, "mimeType"), text(item, "data")});
    }
  }
  if (const auto files = parsed.find("files"); files != parsed.end() && files->is_array()) {
    for (const Json& file : *files) {
      if (!file.is_object()) continue;
      JsNativeDragData::File entry{text(file, "name"), text(file, "type"), number(file, "size"),
                                   number(file, "lastModified"), std::nullopt};
      // An absent list leaves `bytes` without a value, while an empty list gives a file of zero
      // bytes. The caller counts the second as promiseable and the first as incomplete.
      if (const auto bytes = file.find("bytes"); bytes != file.end() && bytes->is_array()) {
        std::vector<std::uint8_t> values;
        // An element that isn't an unsigned number is stored as 0 and not skipped, so the bytes
        // after it keep their offsets.
        for (const Json& b : *bytes) values.push_back(b.is_number_unsigned() ? b.get<std::uint8_t>() : 0);
        entry.bytes = std::move(values);
      }
      data.files.push_back(std::move(entry));
    }
  }
  return data;
}

std::vector<PasteboardEntry> pasteboard_entries(const JsNativeDragData& data) {
  std::vector<PasteboardEntry> entries;
  for (const JsNativeDragData::Item& item : data.items) {
    // Types are compared trimmed and in lower case, so " Text/Plain " is mapped like "text/plain".
    // Types without a mapping go out in this normalised form.
    const std::string type = base::ascii_lowercase(base::trim_white_space(item.mime_type));
    if (type.empty()) continue;
    if (type == "text/uri-list") {
      // "public.url" carries a single address, so the first usable line stands for the whole list.
      // If that line doesn't parse, the item is dropped and later lines are not tried.
      const std::string url = first_uri(item.data);
      if (url.empty() || !base::Url::parse(url)) continue;
      entries.push_back({"public.url", url});
    } else if (type == "text/plain") {
      entries.push_back({"public.utf8-plain-text", item.data});
    } else if (type == "text/html") {
      entries.push_back({"public.html", item.data});
    } else {
      entries.push_back({type, item.data});
    }
  }
  return entries;
}

std::string outgoing_drag_label(const std::vector<PasteboardEntry>& entries,
                                const std::vector<JsNativeDragData::File>& files, std::string_view source_text) {
  std::string label;
  // The most telling source wins: an address, then plain text, then the file names, and last the
  // text of the dragged element. An entry that is found is used even if its text is empty.
  const auto url = std::ranges::find(entries, std::string("public.url"), &PasteboardEntry::type);
  const auto text = std::ranges::find(entries, std::string("public.utf8-plain-text"), &PasteboardEntry::type);
  if (url != entries.end()) {
    if (const base::Result<base::Url> parsed = base::Url::parse(url->data)) {
      label = parsed->host();
      // A bare "/" adds nothing to the host and is left out.
      if (parsed->pathname() != "/") label += parsed->pathname();
      label += parsed->search();
    } else {
      label = url->data;
    }
  } else if (text != entries.end()) {
    label = text->data;
  } else if (!files.empty()) {
    std::string name = files.front().name;
    // Both separators count, so "a/b\\c.txt" shows as "c.txt". A name that ends in a separator
    // leaves nothing and falls back to "file".
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    label = name.empty() ? std::string("file") : name;
    // Three files whose first is "c.txt" give "c.txt + 2 more".
    if (files.size() > 1) label += " + " + std::to_string(files.size() - 1) + " more";
  } else {
    label = std::string(source_text);
  }
  // Whitespace is collapsed before the cut, so it doesn't use up the 64 characters.
  return cut_label(collapse(label));
}

std::optional<std::string> prepare_outgoing_native_drag(PageInput& page, std::string_view reason,
                                                        const NodeRectLookup& rect,
                                                        const DragPictureCapture& capture) {
  // An external drag is refused because its data came from another program; only a drag that began
  // in this page is offered outward.
  if (!page.script_text || !page.drag.session || page.drag.session->external) return std::nullopt;
  const DragSession& session = *page.drag.session;
  const std::optional<DragImageMeta> meta = query_drag_image_meta(&session, page.drag.press_point, page.script_text, rect);
  std::string source_text;
  if (page.documents) {
    // The session keeps its source as text. If that isn't a 32-bit number, or the node has no
    // text, the label simply has no source text to fall back on.
    if (const std::optional<web::NodeId> node = web::parse_u32(session.source)) {
      source_text = page.documents->document.borrow()->text_content(*node).value_or("");
    }
  }
  const std::optional<std::string> answer = page.script_text(snapshot_script(session.drag_id));
  if (!answer || answer->empty()) return std::nullopt;
  const std::optional<JsNativeDragData> data = parse_native_drag_data(*answer);
  if (!data) return std::nullopt;

  const std::vector<PasteboardEntry> entries = pasteboard_entries(*data);
  const std::string label = outgoing_drag_label(entries, data->files, source_text);
  std::size_t promiseable = 0;
  for (const JsNativeDragData::File& file : data->files) promiseable += file.bytes ? 1 : 0;
  std::vector<DragOperation> allowed;
  // The order matters: the first admitted operation is reported as "op" below, so Copy comes
  // before Move, and Move before Link.
  for (const DragOperation operation : {DragOperation::Copy, DragOperation::Move, DragOperation::Link}) {
    if (effect_allowed_admits(data->effect_allowed, operation)) allowed.push_back(operation);
  }
  std::optional<DragPicture> picture;
  // The picture is optional. A failed capture is logged, and the drag is still prepared with
  // "image=none".
  if (meta && capture) {
    std::string error;
    picture = capture(*meta, &error);
    if (!picture) base::write_stderr_line("native drag image capture failed: " + error);
  }

  std::string pasteboard;
  for (const PasteboardEntry& entry : entries) {
    if (!pasteboard.empty()) pasteboard += ", ";
    // Gives the type and the size in bytes, not the data: five letters of plain text show as
    // "public.utf8-plain-text:5".
    pasteboard += entry.type + ":" + std::to_string(entry.data.size());
  }
  std::string allowed_names;
  for (const DragOperation operation : allowed) {
    // Joined with "|", so Copy and Link read "Copy|Link".
    allowed_names += (allowed_names.empty() ? "" : "|") + operation_name(operation);
  }
  const std::string image = picture ? std::to_string(picture->width) + "x" + std::to_string(picture->height) + "/" +
                                          std::to_string(picture->pixels.size()) + "B"
                                    : std::string("none");
  const std::string snapshot =
      meta ? "node=" + std::to_string(meta->node) + " rect=" + fixed1(meta->x) + "," + fixed1(meta->y) + " " +
                 fixed1(meta->width) + "x" + fixed1(meta->height) + " hotspot=" + fixed1(meta->hotspot_x) + "," +
                 fixed1(meta->hotspot_y)
           : std::string("none");
  // promiseable can't exceed the number of files, so the subtraction doesn't wrap: three files,
  // two of them with bytes, give files=3, promiseable_files=2 and incomplete_files=1. The caller
  // gets the same text that is logged.
  const std::string line =
      "[web-dnd] Outgoing native drag prepared from " + std::string(reason) +
      "; platform OS session not yet started (store=" + session.drag_id + ", source=" + session.source +
      ", op=" + operation_name(allowed.empty() ? DragOperation::None : allowed.front()) +
      ", allowed=" + (allowed_names.empty() ? std::string("none") : allowed_names) + ", pasteboard=[" + pasteboard +
      "], files=" + std::to_string(data->files.size()) + ", promiseable_files=" + std::to_string(promiseable) +
      ", incomplete_files=" + std::to_string(data->files.size() - promiseable) + ", image=" + image +
      ", snapshot=" + snapshot + ", label=" + (label.empty() ? std::string("none") : label) + ")";
  base::progress_line("web-dnd", line);
  return line;
}

}  // namespace morva::scene
