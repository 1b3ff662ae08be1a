// Scroll content drawn from cached tiles: the content of every scroll container and retained scroll scene is moved
// into the container's own coordinates, grouped by owner and clip (not by z order, so a view needs few layers), split
// into bands of z where other content interleaves, cut into tiles of 512
// device pixels that are rendered once into retained layers, and replaced by layer draws placing the visible tiles
// at the current scroll position, rounded to whole device pixels. Scrolling moves tiles without drawing them again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/layers/tile_bins.h"

namespace zog::draw {

class Renderer;

// The clip in force at a point of the scan: its own rectangle and the accumulated one (logical), and the rounded
// clip of a scroll container (device pixels).
struct TileClip {
  bool rounded = false;
  PaintRect rounded_rect;
  std::array<float, 4> radii{};
  PaintRect accumulated;
  PaintRect own;
};

// The owner id of a container nested in `parent`: the parent's id, U+001F, the child's id.
[[nodiscard]] std::string compose_owner_id(const std::string& parent, const std::string& child);

// A retained scroll scene compiled once per (scene id, font generation, scale): its owners, clips and the events
// of its stream with the content already binned into tiles.
struct CompiledScene {
  struct Owner {
    std::string id;
    std::optional<std::string> scroll_key;
    Vec2 recorded;
    Vec2 factors{1, 1};
    std::array<float, 4> linear{1, 0, 0, 1};
    std::size_t parent = 0;
    Vec2 origin;
  };
  struct Clip {
    std::size_t parent = 0;
    std::size_t owner = 0;
    PaintRect rect;
    bool rounded = false;
    std::array<float, 4> radii{};
  };
  enum class EventKind : std::uint8_t { Tiles, ClipPush, ClipPop, Command };
  struct Event {
    EventKind kind = EventKind::Tiles;
    std::shared_ptr<const TileBins> bins;  // tiles
    std::size_t owner = 0;
    std::size_t sequence = 0;  // tiles
    std::size_t clip = 0;      // tiles, clip push
    std::optional<DrawCmd> command;
  };
  std::vector<Owner> owners;
  std::vector<Clip> clips;
  std::vector<Event> events;
};

class ScrollTiles {
 public:
  // The list with every scroll container's and retained scene's content replaced by layer draws of its visible
  // tiles. The input is not changed; a list without scenes or containers comes back as it is. Scope faults
  // ("unbalanced scroll owner", "unclosed scroll owner", "unbalanced clip", "unbalanced transform", "nested scroll
  // commits must be submitted separately", "unbalanced committed owner", "unbalanced committed clip",
  // "unbalanced committed transform", "unclosed committed paint scope") and layer failures are returned.
  [[nodiscard]] static morva::base::Result<DrawList> commit(Renderer& renderer, const DrawList& commands,
                                                            std::uint32_t width, std::uint32_t height,
                                                            LayerText text = {});

  // The commands split into bands of z that no foreign z falls inside, whatever their order in the list: a
  // command's band is the number of foreign values at or below its z. Each part keeps the list order of its
  // commands, opens the transforms in force at each of them and closes them at its end; the parts come in rising
  // z. Without foreign values the list comes back whole.
  [[nodiscard]] static std::vector<DrawList> compile(const DrawList& commands,
                                                     const std::set<std::int32_t>* foreign = nullptr);

  // Renders (or reuses) the tiles of a binned group visible inside the clip and appends their layer draws.
  [[nodiscard]] static morva::base::Result<void> raster_tile(Renderer& renderer, const TileBins& bins,
                                                             const std::string& owner, Vec2 origin,
                                                             std::size_t sequence, const TileClip& clip, float scale,
                                                             LayerText text, DrawList& out);
};

}  // namespace zog::draw
