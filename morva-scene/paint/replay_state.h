// What one replay call keeps while it walks a command list, and the steps of the walk that deal with what
// scrolls and what floats above the page (scroll containers and form-control popups). Internal to the replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "morva-scene/paint/replay.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {


// A scroll container opened by the replay and not closed yet.
struct OpenScrollContainer {
  std::string key;
  web::ScrollContainerItem payload;
  zog::draw::Vec2 offset;
  std::int32_t max_z = 0;  // the highest order value painted inside it so far
  bool layer_open = false;
  float fade = 1.0f;  // the overlay scrollbar's opacity this frame
};

// One per replay call; a nested document gets its own. Each scope stack holds, per open scope, whether that
// scope really pushed something on the painter, so its pop needs no look-back.
struct ReplayState {
  std::vector<std::int32_t> z_stack;  // the base order value first; never popped below it
  std::vector<bool> fixed_stack;
  std::size_t fixed_open = 0;  // the true entries of `fixed_stack`, so the test needs no scan
  std::vector<bool> fixed_layer_stack;
  std::vector<bool> sticky_layer_stack;
  std::vector<bool> opacity_stack;
  std::vector<bool> transform_stack;
  std::vector<zog::draw::PaintRect> clip_rects;  // the open clips, in the document's coordinates
  std::vector<OpenScrollContainer> scroll_stack;
  std::vector<zog::draw::DrawList> overlays;  // popups, appended after the last command
  std::uint32_t text_run_index = 0;
  std::size_t first_command = 0;  // the painter's command count when the call began
  zog::draw::Vec2 extent;

  [[nodiscard]] std::int32_t z() const { return z_stack.back(); }
  // Whether some open node scope is fixed-positioned.
  [[nodiscard]] bool inside_fixed() const { return fixed_open > 0; }
  void push_fixed(bool fixed);
  void pop_fixed();
};

// Opens the container's scroll layer at its current offset and records the container for the caller.
void begin_scroll_container(ReplayState& state, zog::draw::Painter& painter, const ReplayInputs& inputs,
                            web::NodeId node, const web::ScrollContainerItem& payload,
                            std::vector<ScrollContainerRecord>& scroll_containers);

// Closes the innermost container and paints its thumbs above everything painted inside it.
void end_scroll_container(ReplayState& state, zog::draw::Painter& painter);

// A form control: an open popup is painted at `kPopupZ` and moved to the end of the replay, inside
// copies of the scopes open around it and clipped only by what was open before the replay.
void replay_overlay_paths(ReplayState& state, zog::draw::Painter& painter, const web::FormControlItem& item,
                          const zog::draw::TextProvider* text);

}  // namespace morva::scene
