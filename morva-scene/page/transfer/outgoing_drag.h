// A page drag that leaves the window, described as the operating system's drag would carry it: the pasteboard
// entries of its data (a URL, plain text, HTML and other types by their names), its files, the operations the page
// allows, the picture of its ghost and a label. No system drag is started from it; the description is written
// to standard error as one line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-scene/page/transfer/drag_image_meta.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

class PageInput;

// What the page's DataTransfer holds, read through its script side.
struct JsNativeDragData {
  struct Item {
    std::string mime_type;
    std::string data;
  };
  struct File {
    std::string name;
    std::string type;
    double size = 0;
    double last_modified = 0;
    std::optional<std::vector<std::uint8_t>> bytes;  // none when the page does not expose them
  };
  std::string drop_effect;
  std::string effect_allowed;
  std::vector<std::string> types;
  std::vector<Item> items;
  std::vector<File> files;
};

// The snapshot script's answer parsed; none when it is not the JSON the script writes.
[[nodiscard]] std::optional<JsNativeDragData> parse_native_drag_data(std::string_view json);

// One entry of the system pasteboard: its type ("public.url", "public.utf8-plain-text", "public.html" or the
// page's own type) and data.
struct PasteboardEntry {
  std::string type;
  std::string data;
};
[[nodiscard]] std::vector<PasteboardEntry> pasteboard_entries(const JsNativeDragData& data);

// The drag's label: the first URL's host, path and query, else the first plain text, else the first file's name
// ("a + 2 more" with three files), else the source's text; white space collapsed, cut to 64 characters.
[[nodiscard]] std::string outgoing_drag_label(const std::vector<PasteboardEntry>& entries,
                                              const std::vector<JsNativeDragData::File>& files,
                                              std::string_view source_text);

// The ghost's picture of a drag image: RGBA pixels, or the error that kept it from being made.
struct DragPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};
using DragPictureCapture = std::function<std::optional<DragPicture>(const DragImageMeta& meta, std::string* error)>;

// Prepares the page drag in progress for leaving the window (`reason`: "window-exit", "pointer-move"): nothing
// without a page drag (or for a drag from outside), or when its data cannot be read. Writes the "[web-dnd]" line
// and gives it.
std::optional<std::string> prepare_outgoing_native_drag(PageInput& page, std::string_view reason,
                                                        const NodeRectLookup& rect,
                                                        const DragPictureCapture& capture);

}  // namespace morva::scene
