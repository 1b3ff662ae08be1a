// One frame of the window recorded into a fresh painter: the content area's background, the web page painted
// under the content clip and scroll translation (from its retained recording when only scrolling changed), the
// page key that resets scrolling when another page is shown, the scroll range clamped to the page's scrolling
// area (to what was painted for a view), and
// the frame's hit index. The GPU side (surface, encode, present) is the frame renderer's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/geometry.h"
#include "morva-scene/paint/canvas3d_pass.h"
#include "morva-scene/paint/controls/drag_ghost.h"
#include "morva-scene/paint/controls/overlay_order.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/paint/media_frames.h"
#include "morva-scene/paint/web_page_painting.h"
#include "morva-scene/views/view_render.h"
#include "morva-scene/views/view_state.h"
#include "morva-scene/window/frames/scene_handler.h"
#include "morva-web/paint/paint_output.h"
#include "zog-draw/hit/hit_index.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

// The page's scroll position, read and written by the frame.
struct ScrollPosition {
  float x = 0.0f;
  float y = 0.0f;
  float target_x = 0.0f;
  float target_y = 0.0f;
  bool animating = false;
};

// What the runner keeps from frame to frame for the frame pass.
struct WebFrameState {
  WebFrameCache cache;
  WebScrollRegistry registry;
  // Where the page's image sources lead: its base URL (set each frame) and the files resolution handed out.
  std::shared_ptr<ImageSourceState> images = std::make_shared<ImageSourceState>();
  // What is shown (text and generation); none before the first frame.
  std::optional<std::pair<std::string, std::uint64_t>> page_key;
  float content_width = 0.0f;
  float content_height = 0.0f;
  // The content overflows vertically: the view is 6 px narrower for the runner's scrollbar.
  bool vscrollbar_shown = false;
  // Set when the content area's geometry changed; the redraw handler clears it and draws another frame.
  bool redraw_requested = false;
  // Where the page was scrolled to when last painted, and when it last moved there (seconds on the runner's
  // clock): its overlay scrollbar shows from then on and fades as a container's does.
  float painted_scroll_x = 0.0f;
  float painted_scroll_y = 0.0f;
  double page_scrolled_at = -1.0e9;
};

// The page's overlay scrollbar is still showing or fading at `now`: frames keep coming until it has gone.
[[nodiscard]] bool page_scrollbar_fading(const WebFrameState& state, double now);

struct WebFrameInputs {
  std::uint32_t surface_width = 0;  // device pixels
  std::uint32_t surface_height = 0;
  float scale_factor = 1.0f;
  base::Rect content;  // the page viewport, logical pixels
  // The content area's colour when no web page is shown.
  zog::draw::PaintColor theme_background{};
  // The web page shown, with its URL; none while no page is installed.
  const web::PaintOutput* page = nullptr;
  // The view shown while no web page is: laid out and painted by the view walk every frame.
  ShownView* view = nullptr;
  std::string page_url;
  std::shared_ptr<zog::draw::TextProvider> text;
  // Only scroll offsets changed since the last frame, and the paint output was kept.
  bool scroll_only = false;
  bool package_reused = false;
  bool committed_nodes_empty = true;
  // The fonts of the page's inline frames that run pages of their own, by document path.
  DocumentFonts frame_fonts;
  // How far the web page's laid-out document reaches (its scrolling area): the range the page scrolls over. None:
  // the range grows to what the frame painted (a view, or a page nobody measured).
  std::optional<std::pair<float, float>> page_scrolling_area;
  // A box (logical pixels, page coordinates) to bring into view.
  std::optional<base::Rect> reveal;
  // The playback state of the page's media elements with native controls, by node id; none: not known.
  const std::unordered_map<std::uint32_t, MediaPlaybackState>* media_states = nullptr;
  // Where the page's media elements get their pictures; none: the elements are drawn without one.
  const MediaFrameResolverState* media_frames = nullptr;
  // The renderer images of the page's canvases (and its frames'); none: canvases draw nothing.
  const CanvasImages* canvas_images = nullptr;
  // A camera or microphone of the page is live: a red dot in the viewport's top-right corner says so.
  bool capture_active = false;
  // The document's text selection, highlighted where it is painted.
  std::optional<TextSelection> selection;
  // Seconds on the runner's clock, from which the overlay scrollbars fade.
  double now_seconds = 0.0;
  // The ghost of a page drag in progress, drawn above the page, with its media pictures.
  std::optional<DragGhostRecord> drag_ghost;
  MediaFrameSource drag_ghost_media;
  // Paints the overlay layers over the frame (after the background, after the page, and last); none: no overlays.
  std::function<void(OverlayLayer, zog::draw::Painter&, const OverlayFrame&)> paint_overlay;
};

// The z from which overlays stack: above everything a page paints (its popups and the drag ghost included),
// below the capture dot.
inline constexpr std::int32_t kOverlayZBase = kAbovePopupsZ;

struct RecordedWebFrame {
  zog::draw::Painter painter;
  zog::draw::HitIndex hit_index;
  // The 3D canvases the frame painted, for the 3D pass that draws their pictures.
  std::vector<Canvas3dRequest> canvas3d_requests;
};

// The capture dot: its radius and how far its centre lies inside the viewport's top and right edges.
inline constexpr float kCaptureDotRadius = 6.0f;
inline constexpr float kCaptureDotInset = 12.0f;
// sRGB (220, 38, 38), opaque, packed red first.
inline constexpr std::uint32_t kCaptureDotColour = 220u | (38u << 8) | (38u << 16) | (255u << 24);

// The painter's clear colour: the frame around the content area.
inline constexpr std::uint32_t kFrameClearColour = 0xFF24'2020u;

// Records one frame. Updates the scroll position and the state as the frame requires.
[[nodiscard]] RecordedWebFrame record_web_frame(WebFrameState& state, ScrollPosition& scroll,
                                                const WebFrameInputs& inputs);

// The diagnostic frame line: "[frame] ir_walk=1.25ms  gpu=0.50ms  total=1.75ms  scroll_only=true pkg_reused=false".
[[nodiscard]] std::string frame_line(double walk_ms, double gpu_ms, bool scroll_only, bool package_reused);

}  // namespace morva::scene
