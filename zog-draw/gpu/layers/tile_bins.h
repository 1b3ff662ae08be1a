// Scroll content cut into 512-pixel tiles: every command's bounds, their union, the smallest z, and per tile the
// commands that touch it. Commands that cannot be placed (no bounds, or spanning too many tiles) are replayed by
// every tile from the untiled list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/text_prep.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace zog::draw {

inline constexpr float kTileSize = 512.0f;
// A command touching more tiles than this goes to the untiled list.
inline constexpr std::int64_t kMaxTilesPerCommand = 256;

// How a layer's text commands (already moved into the layer's space) become the text pass's runs at `scale`
// device pixels per logical pixel, for a frame whose own text is placed otherwise than shape_ordered_text places
// it: text drawn in a layer then lands on the pixels it would have had drawn with the frame.
using LayerTextRuns = std::function<std::vector<GpuTextRun>(const DrawList& commands, float scale)>;

// The text back end a layer or tile shapes its runs with; both parts are needed for text to have bounds or pixels.
// `runs`, when given, makes the layer's runs in place of shape_ordered_text.
struct LayerText {
  TextRunShaper* shaper = nullptr;
  const TextProvider* provider = nullptr;
  const LayerTextRuns* runs = nullptr;

  [[nodiscard]] bool usable() const { return shaper != nullptr && provider != nullptr; }
};

// Indices below are of the bins' own commands: command i is the list's command at members[i]. The list is shared
// with whatever else holds it (a retained scene's recording), so binning a scene copies none of its commands.
struct TileBins {
  std::shared_ptr<const DrawList> list;
  std::vector<std::size_t> members;
  std::vector<std::size_t> untiled;
  std::vector<std::optional<PaintRect>> bounds;  // logical
  std::optional<std::int32_t> smallest_z;
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> tiles;  // (column, row)
  std::optional<PaintRect> union_bounds;

  [[nodiscard]] std::size_t size() const { return members.size(); }
  [[nodiscard]] const DrawCmd& command(std::size_t i) const { return (*list)[members[i]]; }
};

// A float as a tile index: NaN is 0, values past the 32-bit range saturate.
[[nodiscard]] std::int32_t saturating_tile_index(double value);

// The bounds a command draws into, in logical pixels, or none when they cannot be known here: text runs without a
// text back end, scope commands. Box shadows are grown by their blur's reach, a text line is its underline.
[[nodiscard]] std::optional<PaintRect> tile_bounds(const DrawCmd& cmd, float text_scale, LayerText text);

// Where a command draws in device pixels at `scale`: a texture quad's destination (already in device pixels),
// otherwise its bounds scaled; none when they cannot be known or are not finite.
[[nodiscard]] std::optional<PaintRect> device_reach(const DrawCmd& cmd, float scale, float text_scale,
                                                    LayerText text);

// Bins the commands for tiles of 512 device pixels at `scale` device pixels per logical pixel; text is measured at
// `text_scale`. A one-pixel margin puts a command ending on a tile edge into the neighbouring tile too.
[[nodiscard]] TileBins bin_commands_into_tiles(DrawList commands, float scale, float text_scale, LayerText text = {});
// The same for the commands of `list` at `members` (ascending positions), which the bins then share.
[[nodiscard]] TileBins bin_commands_into_tiles(std::shared_ptr<const DrawList> list, std::vector<std::size_t> members,
                                               float scale, float text_scale, LayerText text = {});

}  // namespace zog::draw
