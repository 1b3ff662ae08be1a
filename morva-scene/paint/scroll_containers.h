// What scrolls during a replay: the identity of a scrollable thing, the clamped scroll position of one
// container, and the records the replay hands back for wheel and pointer routing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-css/values/keywords.h"
#include "morva-web/paint/stream_items.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {
class Painter;
}

namespace morva::scene {

// The path of a document: empty for the top-level page, the frame element's id appended per inline frame.
struct WebDocumentId {
  std::vector<std::uint32_t> path;

  friend auto operator<=>(const WebDocumentId&, const WebDocumentId&) = default;
};

// "WebDocumentId([12, 40])"; part of every layer key.
[[nodiscard]] std::string to_string(const WebDocumentId& id);

// A scroll container (label: its node id in decimal) or an inline frame's viewport (reserved label).
struct ScrollTarget {
  std::vector<std::uint32_t> path;
  std::string label;

  [[nodiscard]] static ScrollTarget for_frame_viewport(const std::vector<std::uint32_t>& path);
  [[nodiscard]] bool is_frame_viewport() const;

  friend auto operator<=>(const ScrollTarget&, const ScrollTarget&) = default;
};

// "web/{doc}/viewport-offset" for a frame viewport, "web/{doc}/scroll/{label}" for any other target.
[[nodiscard]] std::string scroll_key(const ScrollTarget& target);

// The clamped scroll position of one container.
struct ScrollState {
  zog::draw::PaintRect viewport;
  zog::draw::PaintRect origin;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float target_x = 0.0f;
  float target_y = 0.0f;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
  float content_width = 0.0f;
  float content_height = 0.0f;
  css::OverflowKind overflow_x = css::OverflowKind::Auto;
  css::OverflowKind overflow_y = css::OverflowKind::Auto;
  bool animating = false;
  // The pointer is over its scrollbar; when it last scrolled or its hover changed (seconds on the runner's
  // clock), from which its overlay scrollbar fades.
  bool hovered = false;
  double changed_at = -1.0e9;

  [[nodiscard]] static ScrollState make(const zog::draw::PaintRect& viewport, const zog::draw::PaintRect& origin,
                                        float viewport_width, float viewport_height, float content_width,
                                        float content_height);
  void set_offset(float x, float y);
};

// The opacity of a container's overlay scrollbar at `now`: full while hovered and for 1.5 s after its last
// change, then fading out over 0.3 s.
[[nodiscard]] float scrollbar_fade(const ScrollState& state, double now);
// How long after its last change an overlay scrollbar has faded out, in seconds.
inline constexpr double kScrollbarFadeEnd = 1.8;
// The point (in the coordinates the container was painted in) lies on the track of one of its shown bars.
[[nodiscard]] bool scrollbar_holds(const ScrollState& state, float x, float y);

// One scroll container met by a replay, for the caller's wheel and pointer routing.
struct ScrollContainerRecord {
  ScrollTarget target;
  ScrollState state;
  std::array<float, 4> radii{};
  std::uint8_t scrollbar_width = 0;  // auto 0, thin 1, none 2
};

// The frame's scroll context: current offsets and scrollbar fade (0 to 1) by target, and each nested
// document's current sticky offsets by document path.
struct ScrollContext {
  struct Entry {
    float x = 0.0f;
    float y = 0.0f;
    float fade = 0.0f;
  };
  std::map<ScrollTarget, Entry> offsets;
  std::map<std::vector<std::uint32_t>, web::NodeOffsetMap> sticky_offsets;
  // A nested document's scrollable overflow as its own runtime laid it out, by document path: what its viewport
  // scrolls over, whatever of it paints. Without one, the extent of what the document painted.
  std::map<std::vector<std::uint32_t>, std::pair<float, float>> document_extents;
};

// The opacity of each bar, vertical then horizontal.
struct ScrollbarOpacity {
  float vertical = 1.0f;
  float horizontal = 1.0f;
};

// Paints the container's thumbs at order value z + 1, each in a small scroll layer of its own driven by `key`,
// so that a change of the offset alone moves them: `radii` keep them clear of rounded corners.
void paint_scroll_container(zog::draw::Painter& painter, const std::string& key, const ScrollState& state,
                            const std::array<float, 4>& radii, std::int32_t z, ScrollbarOpacity opacity);

}  // namespace morva::scene
