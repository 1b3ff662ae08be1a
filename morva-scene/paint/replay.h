// Paint-command replay: turns a document's web paint commands into calls on the frame's painter, once per
// frame, front to back, and reports the extent of what it painted and the scroll containers it met.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/scroll_containers.h"
#include "morva-web/paint/paint_stream.h"
#include "morva-web/paint/paint_subtrees.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// One end of a text selection: the index of a text run in replay order (counted per call), a byte offset
// into that run's text, and a further value that only takes part in equality.
struct SelectionEndpoint {
  std::uint32_t run = 0;
  std::size_t offset = 0;
  std::array<std::uint8_t, 16> extra{};

  friend bool operator==(const SelectionEndpoint&, const SelectionEndpoint&) = default;
};

struct TextSelection {
  std::optional<SelectionEndpoint> anchor;
  std::optional<SelectionEndpoint> focus;
};

// A media element's current video frame: tightly packed 8-bit RGBA.
struct MediaFrame {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

using MediaFrameSource = std::function<std::optional<MediaFrame>(web::NodeId node)>;

// The playback state of a media element, for its control bar.
struct MediaPlaybackState {
  bool paused = true;
  float current_time = 0.0f;
  float duration = 0.0f;
  float volume = 1.0f;
  bool muted = false;
};

using MediaStateSource = std::function<std::optional<MediaPlaybackState>(web::NodeId node)>;

// Everything a replay reads besides the painter and the commands. The callbacks are called synchronously and
// must not call back into the replay.
// The fonts of nested documents that have web fonts of their own, by document path.
using DocumentFonts = std::map<std::vector<std::uint32_t>, std::shared_ptr<zog::draw::TextProvider>>;

// A scroll container whose content a recording holds only for a band around its view: the vertical offset it was
// recorded at and how far that offset may move before the view leaves the band.
struct ContainerBand {
  ScrollTarget target;
  float offset_y = 0.0f;
  float margin = 0.0f;
};

// What the canvas step of a frame made, by document path (empty for the page itself): the renderer images of the
// canvases by canvas node, and the PNG files of the blob images by image node.
struct CanvasImages {
  std::map<std::vector<std::uint32_t>, std::map<web::NodeId, std::uint64_t>> canvases;
  std::map<std::vector<std::uint32_t>, std::map<web::NodeId, std::string>> blob_files;

  friend bool operator==(const CanvasImages&, const CanvasImages&) = default;
};

struct ReplayInputs {
  std::int32_t base_z = 0;
  zog::draw::Vec2 fixed_offset{};
  const zog::draw::TextProvider* text = nullptr;
  std::optional<TextSelection> selection;
  ImageResolver resolve_image;
  MediaFrameSource media_frame;
  MediaStateSource media_state;
  // A canvas command without an image of its own draws the one listed here for its document and node; an image
  // command showing a blob draws the file listed for it.
  const CanvasImages* canvas_images = nullptr;
  WebDocumentId document;
  const ScrollContext* scroll = nullptr;
  // A nested document listed here is measured and drawn with its own fonts.
  const DocumentFonts* document_fonts = nullptr;
  const web::NodeOffsetMap* paint_sticky = nullptr;
  const web::NodeOffsetMap* live_sticky = nullptr;
  // The part of the page, in its coordinates, that the recording is made for: the lines of text and the box
  // decorations (backgrounds, borders, shadows, outlines, list markers) that lie wholly above, below or beside it, with
  // all they can paint outside their box, get no drawing commands, so a long page costs a frame what its shown
  // part costs. Only what is drawn straight into the page is left out (not inside a scroll layer, a transform, a
  // fixed or sticky box or a nested document, which can move it into view without a new recording). Set to true
  // when something was left out.
  std::optional<zog::draw::PaintRect> band;
  bool* left_out = nullptr;
  // With a band, each scroll container of the document is recorded for a band around its own view too (drawn
  // straight into it, under the same exceptions); those that left something out are appended here. Without this
  // list a container's content is recorded whole.
  std::vector<ContainerBand>* container_bands = nullptr;
  // Set to true when a backdrop filter of the document or of a nested one it draws is met.
  bool* met_backdrop_filter = nullptr;
};

// The rectangle a command paints into, for the extent; none for scopes and for kinds without one.
using web::paint_command_bounds;

// Replays `stream`'s command list into `painter`. Every scroll container met is appended to
// `scroll_containers`. Returns the content extent (x, y) in the document's coordinates. Never fails.
zog::draw::Vec2 replay_web_paint_commands(zog::draw::Painter& painter, const web::PaintStream& stream,
                                          const ReplayInputs& inputs,
                                          std::vector<ScrollContainerRecord>& scroll_containers);

}  // namespace morva::scene
