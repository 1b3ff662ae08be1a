// What another program's drag carries, in the forms the page takes: the selection's data by type (a URI list,
// plain text, HTML) turned into the dragged files' paths and the data items, a "text/plain" item derived when
// the source offers none (the list's first URL, else the HTML's text).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DragDataItem {
  std::string mime_type;
  std::string data;

  friend bool operator==(const DragDataItem&, const DragDataItem&) = default;
};

struct DragPayload {
  std::vector<std::string> file_paths;  // local files named by file: URIs, in the order dragged
  std::vector<DragDataItem> items;

  [[nodiscard]] bool empty() const { return file_paths.empty() && items.empty(); }
  friend bool operator==(const DragPayload&, const DragPayload&) = default;
};

// The URIs of a text/uri-list (RFC 2483): one a line, CR LF or LF, comment lines ("#") and empty lines left out.
[[nodiscard]] std::vector<std::string> parse_uri_list(std::string_view text);

// The local path a file: URI names ("file:///a%20b", "file://localhost/a"); none for other schemes, other hosts
// and paths that do not decode (a percent escape that is cut off, or a NUL).
[[nodiscard]] std::optional<std::string> file_uri_path(std::string_view uri);

// An HTML fragment as text: script and style blocks and tags become spaces, the entities &nbsp; &amp; &lt; &gt;
// &quot; &#39; &apos; are decoded, white space runs collapse to one space, trimmed.
[[nodiscard]] std::string html_to_text(std::string_view html);

// Text in the selection types the X11 world uses: UTF-8 as is; UTF-16 with a byte-order mark (as some programs
// send text/html) and Latin-1 ("STRING") converted to UTF-8.
[[nodiscard]] std::string selection_text_to_utf8(std::string_view type, std::string_view bytes);

// The selection types a drop target asks for, most wanted first.
[[nodiscard]] const std::vector<std::string>& wanted_drag_types();

// The payload of the data the source delivered, by type.
[[nodiscard]] DragPayload drag_payload_from_selection(const std::map<std::string, std::string>& data);

}  // namespace platform
