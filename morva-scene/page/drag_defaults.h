// What the engine reads of a page drag beyond its events: the drag image to draw under the pointer (the element
// the page gave `setDragImage`, else the dragged element), and the description of a drag that leaves the window,
// built from the page's DataTransfer as another program would receive it. Starting a drag of the operating system
// with it is not done: the description is logged ("[web-dnd] Outgoing native drag prepared from ...").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/geometry.h"
#include "morva-scene/page/drag_state.h"
#include "morva-web/dom/node_id.h"

namespace morva::scene {

class PageInput;

struct DragImageMeta {
  // The node to draw; none when its id is not numeric.
  std::optional<web::NodeId> node;
  // Where the image is drawn (CSS pixels in the content area).
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  // The drag-start point less the offsets.
  float hotspot_x = 0;
  float hotspot_y = 0;
  // The page's setDragImage offsets, else the pointer's position.
  float offset_x = 0;
  float offset_y = 0;
};

// The node's laid-out box; none when the text names no node of the page's document.
[[nodiscard]] std::optional<base::Rect> web_node_rect(const PageInput& page, std::string_view node_id);

// The drag image of the page's drag in progress; none without one, for a drag from outside the window, or when no
// rectangle is known for the image.
[[nodiscard]] std::optional<DragImageMeta> query_drag_image_meta(PageInput& page);

// A page DataTransfer as the engine reads it.
struct NativeDragItem {
  std::string mime_type;
  std::string data;
};
struct NativeDragFile {
  std::string name;
  std::string type;
  double size = 0;
  double last_modified = 0;
  // None when the page does not expose the file's bytes.
  std::optional<std::vector<std::uint8_t>> bytes;
};
struct JsNativeDragData {
  std::string drop_effect;
  std::string effect_allowed;
  std::vector<std::string> types;
  std::vector<NativeDragItem> items;
  std::vector<NativeDragFile> files;
};

// Pixels of the drag image, read back after an offscreen rendering of its node.
struct NativeDragImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};
using DragImageCapture = std::function<base::Result<NativeDragImage>(const DragImageMeta& meta)>;

struct PasteboardEntry {
  std::string type;  // "public.url", "public.utf8-plain-text", "public.html" or the MIME type
  std::string data;
};

struct OutgoingNativeDrag {
  std::string store_id;
  std::string source;
  DragOperation operation = DragOperation::None;
  std::vector<DragOperation> allowed;
  std::vector<PasteboardEntry> pasteboard;
  std::size_t files = 0;
  std::size_t files_with_bytes = 0;
  std::optional<NativeDragImage> image;
  std::optional<DragImageMeta> snapshot;
  std::optional<std::string> label;
  // "platform OS session not yet started (store=..., label=...)".
  std::string summary;
};

// The label a drag shows: its first URL (host, path and query), else its first plain text, else the first file's
// name with the count of the others ("a + 2 more"), else the source's text; white space collapsed, at most 64
// characters (61 and "..." when longer). None when all are empty.
[[nodiscard]] std::optional<std::string> outgoing_drag_label(const std::vector<PasteboardEntry>& pasteboard,
                                                             const std::vector<NativeDragFile>& files,
                                                             std::string_view source_text);

// Describes the page's drag as it leaves the window for `reason` ("window-exit", "pointer-move") and logs it.
// Nothing for a drag from outside the window, without a drag, or when the page's data cannot be read. A capture
// that fails is logged ("native drag image capture failed: ...") and leaves the drag without an image.
std::optional<OutgoingNativeDrag> prepare_outgoing_native_drag(PageInput& page, std::string_view reason,
                                                               const DragImageCapture& capture = {});

}  // namespace morva::scene
