// Stage window/snapshots: a painted frame's pixels out, as snapshot files, image files and agents' screenshots.
// Frame snapshots: the image file of MORVA_SNAPSHOT_OUT taken from a painted frame of a live page (optionally
// ending the process with MORVA_EXIT_AFTER_SNAPSHOT), and the document dump of MORVA_IR_DUMP_OUT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-scene/window/frames/frame_renderer.h"

namespace morva::web {
class ViewDocument;
}

namespace morva::scene {

// MORVA_SNAPSHOT_AFTER_FRAMES's text (nothing: unset) as the frame from which snapshots are taken: unset,
// unparsable and 0 all give 1.
[[nodiscard]] uint32_t snapshot_delay_from(const std::optional<std::string_view>& text);

// Writes the image in the format the path's extension names: png, jpg or jpeg, gif, webp or bmp.
[[nodiscard]] base::Result<void> write_image_file(const std::string& path, const RgbaImage& image);

// Whether the frame that is about to be painted (the next live frame) will serve a snapshot or dump, so that the
// renderer keeps its pixels.
[[nodiscard]] bool snapshot_wanted_for_next_live_frame();

// Whether a snapshot, or with a live document the dump, is still to be taken: a page that does not change asks for
// no frame after its first, so the runner keeps asking for frames until it is.
[[nodiscard]] bool frame_snapshots_pending(bool has_document);

// After a painted frame with a live document or a shown view (no document): counts the live frame and serves a
// pending snapshot, and the dump when there is a document. Ends the process (0 written, 1 failed) when
// MORVA_EXIT_AFTER_SNAPSHOT is set and a snapshot was attempted.
void take_frame_snapshots(const web::ViewDocument* document, FrameRenderer& renderer, const CropRequest& crop);

}  // namespace morva::scene
