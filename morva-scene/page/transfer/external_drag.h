// A drag that comes from another program (files from a file manager, text or links from another window), as the
// page sees it: each step over the window becomes "dragenter", "dragleave" and "dragover" on the element under the
// pointer, with a DataTransfer in protected mode (the page learns the types, "Files" among them, but reads no data
// and no files until the drop), and the window cursor follows the drop effect the page chose. The drop delivers the
// items and the files to the "drop" listeners; a drop or a leave outside the page ends the drag without a "drop".
//
// The window side (the platform's drag protocol, the hit test, reading dropped files) feeds these steps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-js/dom_shim/events/event_records.h"
#include "morva-scene/page/input/drag_state.h"
#include "morva-scene/page/transfer/cursor_icon.h"

namespace morva::scene {

class PageInput;

// One data item of the drag, as the source offered it.
struct ExternalDragItem {
  std::string mime_type;
  std::string data;

  friend bool operator==(const ExternalDragItem&, const ExternalDragItem&) = default;
};

// One dragged file, read whole (the intake reads files only for the drop).
struct ExternalDragFile {
  std::string name;
  std::string type;
  std::uint64_t last_modified = 0;  // milliseconds since the Unix epoch
  std::vector<std::uint8_t> bytes;
};

// What the source offers. While the drag moves, `file_names` announces the files (their bytes are not read yet);
// at the drop `files` carries them.
struct ExternalDragPayload {
  std::vector<ExternalDragItem> items;
  std::vector<std::string> file_names;
  std::vector<ExternalDragFile> files;
  std::optional<std::string> effect_allowed;

  [[nodiscard]] bool has_files() const { return !file_names.empty() || !files.empty(); }
  [[nodiscard]] bool empty() const { return items.empty() && !has_files(); }
};

// Where the pointer is: the element under it (none when the pointer is outside the page, or over nothing of it),
// its viewport point (CSS px) and the keys held.
struct ExternalDragPoint {
  std::optional<std::string> target;
  float client_x = 0;
  float client_y = 0;
  js::Modifiers modifiers;
};

// Runs the page's queued input at once, with a reason for the traces ("external-file-dragover", ...).
using ExternalDragFlush = std::function<void(std::string_view reason)>;

// One drag-over step of an external drag: starts the drag state at the first step, installs the payload's types
// into its DataTransfer, queues dragleave (old target), dragenter (new target) when the target changed, then
// dragover, and flushes. Answers the cursor to show: no-drop without a target, without a page script side or
// without data; else from the page's decision (undecided: the default arrow).
[[nodiscard]] CursorIcon external_drag_over(PageInput& page, const ExternalDragPoint& point,
                                            const ExternalDragPayload& payload, const ExternalDragFlush& flush);

// The drop: one last drag-over step at the point; when the page has a drop target there, the items and files go
// into the DataTransfer and "drop" is queued at the target when the page accepted the drop, "dragleave" there
// otherwise, and the input is flushed; the DataTransfer is released after those events. True when "drop" was
// queued. Without a target (a drop outside the page) the drag just ends.
bool external_drag_drop(PageInput& page, const ExternalDragPoint& point, const ExternalDragPayload& payload,
                        const ExternalDragFlush& flush);

// The drag left the window: "dragleave" at the current target (if any) with the last point, then the drag ends.
void external_drag_cancel(PageInput& page, const ExternalDragFlush& flush);

// The window cursor for a drop decision: undecided the arrow, none no-drop, copy, alias for link, move.
[[nodiscard]] CursorIcon external_drag_cursor(DragOperation operation);

}  // namespace morva::scene
