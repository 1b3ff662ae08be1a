// What a frame is painted and hit-tested from, and the small geometry queries the window runner, frame painting
// and input ask of a laid-out document: the colour of the canvas behind the page, the content rectangle of an
// inline frame and the first tile of a background image layer. They read the document and change nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "morva-css/values/background.h"
#include "morva-web/paint/paint_commands.h"
#include "morva-web/paint/paint_records.h"
#include "morva-web/paint/paint_stream.h"

namespace morva::web {

class ViewDocument;
class PaintStyleOverlay;

// What a frame is painted and hit-tested from; shared read-only by whoever paints or hit-tests it.
struct PaintOutput {
  PaintStream stream;           // the items, hit-test regions and web paint commands of the document
  NodeOffsetMap node_offsets;   // the sticky translations of the nodes that stick
  std::uint32_t canvas_background = 0xFFFF'FFFFu;  // r, g, b, a bytes in memory order; opaque white by default
};

// The paint output of a laid-out document and its paint records as they stand.
[[nodiscard]] PaintOutput build_paint_output(const ViewDocument& document, const PaintTable& paint,
                                             const FrameDocuments& frame_documents);

// The same with the interaction styles of the frame put in place of the affected nodes' own for the build and
// taken out after it; an empty overlay paints the document as it stands.
[[nodiscard]] PaintOutput build_paint_output(ViewDocument& document, const PaintTable& paint,
                                             PaintStyleOverlay& overlay, const FrameDocuments& frame_documents);

// The node whose background colours the canvas: the root when its background is not transparent, else the
// first `body` child of the root whose background is not; none otherwise.
[[nodiscard]] std::optional<std::uint32_t> canvas_background_node(const ViewDocument& document);

// The canvas colour as four bytes r, g, b, a in memory order; `none` (opaque white unless given) when no node
// supplies one.
[[nodiscard]] std::uint32_t canvas_background_color(const ViewDocument& document,
                                                    std::uint32_t none = 0xFFFF'FFFFu);

// The content box of a laid-out `iframe` element moved by its own sticky translation; none for any other node
// or an empty content box.
[[nodiscard]] std::optional<Rect> iframe_content_rect(const ViewDocument& document, std::uint32_t node_id);

// The first tile of a background layer painted into `area`: its size by `size` and the image's own size (used
// only when both sides are above 0), placed by `position`, and for repeating directions moved back to the
// area's start edge or before it, from where the caller tiles onwards.
struct ImageSize {
  float width = 0.0f;
  float height = 0.0f;
};
[[nodiscard]] Rect background_tile_rect(const Rect& area, const css::BackgroundSize& size,
                                        const css::BackgroundPosition& position, css::BackgroundRepeat repeat,
                                        std::optional<ImageSize> image);

}  // namespace morva::web
