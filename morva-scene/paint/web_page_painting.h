// Painting a web page into a frame, and what is kept from one frame to the next: a retained recording of the
// page that a frame whose only change is scrolling draws again with new scroll offsets instead of replaying the
// paint commands, the scroll containers of that recording, and the frame's hit index, rebuilt only when what can
// be hit changed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-scene/paint/replay.h"
#include "morva-scene/paint/scroll_containers.h"
#include "morva-web/paint/paint_output.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/hit/hit_index.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

// A recording of the page, immutable once made: the commands in a scroll scene (its id from the process-wide
// counter, its base transform the painter's transform when it was made), and the provider and scale it was
// recorded with. When drawing outside a band of the page was left out of it, `band` is that part of the page (in
// its coordinates): it is drawn again only while the view lies inside the band.
struct RetainedWebLayer {
  std::shared_ptr<const zog::draw::ScrollScene> scene;
  std::size_t count = 0;
  std::shared_ptr<zog::draw::TextProvider> text_provider;  // may be absent
  float scale = 1.0f;
  std::optional<zog::draw::PaintRect> band;
  // The scroll containers whose content it holds only for a band around their view: it is drawn again only while
  // each one's offset stays inside.
  std::vector<ContainerBand> container_bands;
};

// The last hit index with the command signature it was built from and the painter size.
struct HitCache {
  zog::draw::HitIndex index;
  zog::draw::DrawList signature;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct WebFrameCache {
  // Whether `retained` may be drawn again; `selection` is the text selection it was recorded with.
  bool valid = false;
  std::optional<TextSelection> selection;
  std::vector<ScrollContainerRecord> cached_scroll_containers;
  std::optional<RetainedWebLayer> retained;
  std::map<ScrollTarget, float> frame_fades;
  CanvasImages canvas_images;  // those the recording drew
  std::array<float, 2> view_size{};
  std::array<std::uint32_t, 2> painter_size{};
  std::uint64_t text_identity = 0;  // the text provider's serial
  zog::draw::Vec2 content_extent;
  std::optional<HitCache> hit_cache;
  bool reuse_allowed = false;
  bool hit_index_rebuilt = false;
  bool paint_replay_reused = false;
  // The last replay met a backdrop filter and drew the page straight into the frame: the next one does so first.
  bool drew_direct = false;
};

// The runner's scroll state of the page's scroll containers, kept across frames: containers of the page itself
// by label, those of inline frames by target, and the scroll requests left for the next frame.
struct RegisteredScroll {
  ScrollState state;
  std::uint8_t scrollbar_width = 0;
};
struct WebScrollRegistry {
  std::map<std::string, RegisteredScroll> view_scroll_states;
  std::map<ScrollTarget, RegisteredScroll> frame_scroll_states;
  std::map<std::string, zog::draw::Vec2> pending_view_scrolls;
  std::map<ScrollTarget, zog::draw::Vec2> pending_frame_scrolls;
  // The scrollable extent of each inline frame's document that runs a page of its own, by document path.
  std::map<std::vector<std::uint32_t>, std::pair<float, float>> frame_document_extents;
};

// What one frame's page painting reads.
struct WebPageFrame {
  const web::PaintOutput* page = nullptr;
  const zog::draw::TextProvider* text = nullptr;
  float view_width = 0.0f;
  float view_height = 0.0f;
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
  // Nothing was committed to the document since the last frame.
  bool committed_nodes_empty = true;
  // Current offsets and fades of the scroll targets and the nested documents' sticky offsets.
  ScrollContext scroll;
  // The inline frames' own fonts, by document path.
  DocumentFonts frame_fonts;
  web::NodeOffsetMap live_sticky;
  std::optional<TextSelection> selection;
  ImageResolver resolve_image;
  MediaFrameSource media_frame;
  MediaStateSource media_state;
  // The canvases' renderer images this frame; a change of them records the page again.
  CanvasImages canvas_images;
};

// Brings the registry in line with a frame's scroll containers: states of containers no longer painted go; the
// others take the container's geometry (keeping their offsets, clamped) and any pending scroll request, once.
void update_scroll_registry(WebScrollRegistry& registry, const std::vector<ScrollContainerRecord>& containers);

// What a frame paints the registry's containers with: each one's current offset and its overlay scrollbar's
// opacity at `now` (seconds on the runner's clock); a scroll still waiting for its container is shown at once.
[[nodiscard]] ScrollContext registry_scroll_context(const WebScrollRegistry& registry, double now);
// Some overlay scrollbar is still shown or fading at `now`, or a scroll waits for its container: the next
// frames differ from this one.
[[nodiscard]] bool scrollbars_fading(const WebScrollRegistry& registry, double now);

// The part of the page a recording made under the painter's current clip holds in full: the view (the clip,
// in the page's coordinates) and a view's height above and below it and a view's width either side, so that
// scrolling by less than that draws the recording again. None when the clip cannot be mapped into the page.
[[nodiscard]] std::optional<zog::draw::PaintRect> band_for_view(const zog::draw::Painter& painter);

// Paints the page into `painter`, under the content clip and scroll translation the caller pushed, reusing the
// cached recording when the frame allows it, and brings the scroll registry in line with the frame's scroll
// containers (appended to `containers`). Returns the content extent. Never fails.
zog::draw::Vec2 paint_web_page(zog::draw::Painter& painter, WebFrameCache& cache, WebScrollRegistry& registry,
                               const WebPageFrame& frame, std::vector<ScrollContainerRecord>& containers);

// The frame's hit index: the cached one, with moved recordings re-placed, when only recordings moved; otherwise
// built anew from the painter's commands.
[[nodiscard]] zog::draw::HitIndex frame_hit_index(WebFrameCache& cache, const zog::draw::Painter& painter);

}  // namespace morva::scene
