/*
 * Turns the scroll content of a frame's draw list into textured quads, drawing the content into
 * retained 512-pixel tiles and leaving other commands in place. A scan keeps stacks of owners,
 * clips and transforms and gathers runs of content into groups that share one owner and one clip.
 * Groups are then split where the z of other content falls between their own, because each group
 * ends up as quads of a single z. Finally each group is binned and its visible tiles are rendered
 * or reused through the layer cache. Retained scenes are compiled once into offset-free events,
 * cached in the renderer, and placed each time with the current scroll offsets.
 */
#include "zog-draw/gpu/layers/scroll_tiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <variant>

#include "zog-draw/geometry/compositor_plan.h"
#include "zog-draw/gpu/layers/opacity_groups.h"
#include "zog-draw/gpu/layers/retained_layers.h"
#include "zog-draw/gpu/renderer.h"

namespace zog::draw {

namespace {

using morva::base::fail;

// Tile layer ids count up from here and are never 0, so a layer id of 0 in a tile entry can mean
// that none has been assigned yet.
constexpr std::uint64_t kFirstTileLayerId = 0x7100000000000001;
// Reaching this count empties the scene cache whole instead of dropping one scene: adding a fifth
// scene discards the four before it.
constexpr std::size_t kMaxCachedScenes = 4;

// Drawing commands whose own transform carries the content's translation.
bool moves_with_content(const DrawCmd& cmd) {
  return holds_any_of<FillRect, FillRoundedRect, StrokeRect, StrokeRoundedRect, DrawText, FillEllipse, FillPath,
                      StrokePath, ShadowRect, DrawSvg, DrawImage, DrawTextLine, CompositeTexture>(cmd);
}

// Commands that end the run of content waiting to be binned into tiles: every scope but a transform's, and what
// the compositor draws itself.
bool ends_tile_run(const DrawCmd& cmd) {
  return is_scroll_scope(cmd) || holds_any_of<PushRoundedClip, PushClip, PopClip>(cmd) || is_composited(cmd);
}

// Rectangles that only touch do not overlap: {0,0,10,10} and {10,0,5,5} give left 10 and right 10,
// so the result is empty. An empty result keeps the computed left and top but has zero size, so a
// gap never becomes a negative width.
PaintRect intersect_or_empty(const PaintRect& a, const PaintRect& b) {
  const float left = std::max(a.x, b.x);
  const float top = std::max(a.y, b.y);
  const float right = std::min(a.x + a.width, b.x + b.width);
  const float bottom = std::min(a.y + a.height, b.y + b.height);
  if (!(right > left) || !(bottom > top)) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

// Written as negated comparisons so that a NaN width or height counts as empty too.
bool is_empty(const PaintRect& r) { return !(r.width > 0) || !(r.height > 0); }

PaintRect moved(const PaintRect& r, Vec2 d) { return {r.x + d.x, r.y + d.y, r.width, r.height}; }

// A float as a tile index saturating at 0 and at the largest 32-bit value.
std::int32_t tile_index(double v) {
  // The negated test sends NaN to 0 along with negative values. Converting an out-of-range double
  // to an integer is undefined in C++, so both ends are caught before the cast.
  if (!(v > 0)) return 0;
  if (v > 2147483520.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Saturates like tile_index, but over the unsigned 32-bit range, with NaN and negative sizes
// giving 0.
std::uint32_t pixel_size(double v) {
  if (!(v > 0)) return 0;
  if (v > 4294967040.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// The commands moved into their owner's coordinates.
DrawList into_owner_space(DrawList commands, Vec2 origin) {
  // Takes the owner's origin out of each drawing's own translation: with an origin of {100, 40}, a
  // command at e = 130 is kept at e = 30. The origin is added back when the tiles are placed, so
  // the tile contents do not depend on it.
  for (DrawCmd& cmd : commands) {
    if (!moves_with_content(cmd)) continue;
    if (Transform2D* t = command_transform(cmd)) {
      t->e -= origin.x;
      t->f -= origin.y;
    }
  }
  return commands;
}

// None when no command carries a z, in which case the group puts no value into the set that splits
// other groups.
std::optional<std::int32_t> smallest_z(const DrawList& commands) {
  std::optional<std::int32_t> z;
  for (const DrawCmd& cmd : commands) {
    if (const auto k = z_key(cmd)) z = z ? std::min(*z, *k) : *k;
  }
  return z;
}

// The sequence tells apart several groups of one owner, which would otherwise claim the same
// column and row. A tile finds its earlier texture only if its group gets the same number again in
// the next frame.
std::string tile_key(const std::string& owner, std::size_t sequence, std::int32_t col, std::int32_t row) {
  return owner + '\x1e' + std::to_string(sequence) + ',' + std::to_string(col) + ',' + std::to_string(row);
}

// A group of scroll content between the structural commands of the top-level scan.
struct Group {
  // The clip and origin are copies taken when the run ended, since the scan's stacks have moved on
  // by the time the group is drawn. The commands are already relative to the origin.
  DrawList commands;
  std::string owner;
  TileClip clip;
  Vec2 origin;
};
using Item = std::variant<DrawCmd, Group>;

// Whether ScrollTiles::compile would give the commands back whole against `foreign`: they hold no transform scope
// and all fall in one band (a command without z in the band of the one before it, the first in band 0).
template <typename CommandAt>
bool within_one_band(std::size_t count, CommandAt command_at, const std::set<std::int32_t>& foreign) {
  // With no foreign z there is nothing to split against, so even a group holding transform scopes
  // stays whole.
  if (foreign.empty()) return true;
  std::size_t first = 0;
  std::size_t band = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const DrawCmd& cmd = command_at(i);
    if (is_transform_scope(cmd)) return false;
    if (const auto z = z_key(cmd)) {
      band = static_cast<std::size_t>(std::distance(foreign.begin(), foreign.upper_bound(*z)));
    }
    if (i == 0) first = band;
    if (band != first) return false;
  }
  return true;
}

// Splits every group against the z values of everything else until no group splits any more. `split` answers the
// parts of a group that falls in more than one band, and nothing for any other item, which is kept as it is.
template <typename Items, typename ZOf, typename Split>
void split_interleaved(Items& items, ZOf z_of, Split split) {
  // Repeats because a split exposes new smallest z values that can cut other groups. Take group A
  // with z 1 and 5 and group B with z 3 and 7. The first pass sees {1, 3} and splits only A; the
  // second sees {1, 3, 5} and splits B; the third sees {1, 3, 5, 7} and changes nothing.
  for (bool again = true; again;) {
    again = false;
    std::set<std::int32_t> zs;
    for (const auto& item : items) {
      if (const auto z = z_of(item)) zs.insert(*z);
    }
    Items next;
    next.reserve(items.size());
    for (auto& item : items) {
      std::optional<Items> parts = split(item, zs);
      if (!parts) {
        next.push_back(std::move(item));
        continue;
      }
      // Only a real division asks for another pass. A group with transform scopes is handed to the
      // splitter every time and may come back as one part; counting that as a change would keep
      // the loop going forever.
      if (parts->size() > 1) again = true;
      for (auto& part : *parts) next.push_back(std::move(part));
    }
    items = std::move(next);
  }
}

// Carries the state of one commit. The steps run in a fixed order, scan, interleave, tile, and
// they use up the working list and the output, so a new object is made for every commit.
class Committer {
 public:
  Committer(Renderer& renderer, std::uint32_t width, std::uint32_t height, LayerText text)
      : renderer_(renderer),
        text_(text),
        s_(layer_scale(renderer.scale_factor(), renderer.zoom(), renderer.logical_coordinates())) {
    // The outermost clip is the whole target in logical units: 1920 device pixels at a scale of 2
    // give a width of 960. It is never popped, so clips_.back() is valid throughout the scan.
    const PaintRect root{0, 0, static_cast<float>(width) / s_, static_cast<float>(height) / s_};
    clips_.push_back({false, {}, {}, root, root});
  }

  morva::base::Result<DrawList> run(const DrawList& commands) {
    for (const DrawCmd& cmd : commands) MORVA_TRY(scan(cmd));
    if (!owners_.empty()) return fail("unclosed scroll owner");
    interleave();
    return tile();
  }

 private:
  struct Owner {
    std::string id;
    Vec2 origin;
  };

  // Closes the current run as a group under the innermost owner and clip. It has to run before
  // either stack changes, or the waiting commands would be filed under the wrong owner or cut by
  // the wrong clip.
  void flush() {
    if (owners_.empty() || pending_.empty()) return;
    const Owner& owner = owners_.back();
    working_.emplace_back(Group{into_owner_space(std::move(pending_), owner.origin), owner.id, clips_.back(),
                                owner.origin});
    // A moved-from list has no specified contents, so it is emptied before the next run is
    // gathered.
    pending_.clear();
  }

  morva::base::Result<void> scan(const DrawCmd& cmd) {
    // Handled before the flush, so a hit region in the middle of scroll content does not break the
    // run in two.
    if (is_hit_region(cmd)) {
      working_.emplace_back(cmd);
      return {};
    }
    if (ends_tile_run(cmd)) flush();
    if (const auto* retained = std::get_if<RetainedScene>(&cmd)) return expand_scene(*retained);
    if (const auto* begin = std::get_if<BeginScrollLayer>(&cmd)) {
      // A nested owner's id includes the ids around it, so equal layer ids under different parents
      // do not share tiles.
      owners_.push_back({owners_.empty() ? begin->layer_id : compose_owner_id(owners_.back().id, begin->layer_id),
                         begin->origin});
      return {};
    }
    if (std::holds_alternative<EndScrollLayer>(cmd)) {
      if (owners_.empty()) return fail("unbalanced scroll owner");
      owners_.pop_back();
      return {};
    }
    if (const auto* rounded = std::get_if<PushRoundedClip>(&cmd)) {
      // Rounds the innermost clip rather than opening a new one, so it has no matching pop. The
      // rectangle is stored in device pixels, as is the destination of the quads it will cut.
      TileClip& top = clips_.back();
      top.rounded = true;
      top.rounded_rect = {top.own.x * s_, top.own.y * s_, top.own.width * s_, top.own.height * s_};
      top.radii = rounded->radii;
      return {};
    }
    if (const auto* clip = std::get_if<PushClip>(&cmd)) {
      // Starting from a copy of the parent passes its rounding down, so tiles inside a nested
      // plain clip are still cut by the outer corners.
      TileClip entry = clips_.back();
      // Only the innermost transform is applied, so a pushed transform is taken as complete in
      // itself and not as relative to the one around it.
      entry.own = map_rect_bounds(transforms_.back(), clip->rect);
      entry.accumulated = intersect_or_empty(entry.own, clips_.back().accumulated);
      clips_.push_back(entry);
      working_.emplace_back(cmd);
      return {};
    }
    if (std::holds_alternative<PopClip>(cmd)) {
      if (clips_.size() == 1) return fail("unbalanced clip");
      clips_.pop_back();
      working_.emplace_back(cmd);
      return {};
    }
    if (const auto* push = std::get_if<PushTransform>(&cmd)) {
      transforms_.push_back(push->transform);
      working_.emplace_back(cmd);
      return {};
    }
    if (std::holds_alternative<PopTransform>(cmd)) {
      if (transforms_.size() == 1) return fail("unbalanced transform");
      transforms_.pop_back();
      working_.emplace_back(cmd);
      return {};
    }
    // Composited commands have already ended the run through the flush above, so adding them
    // directly keeps them after the content that came before them.
    if (is_composited(cmd) || owners_.empty()) {
      working_.emplace_back(cmd);
    } else {
      pending_.push_back(cmd);
    }
    return {};
  }

  // Step of the top level: groups split where other content's z interleaves. Hit regions draw nothing and so
  // interleave with nothing.
  void interleave() {
    // Quads from retained scenes are already in the working list by now and count as plain
    // commands: their z can split a group, but they are not split themselves.
    split_interleaved(
        working_,
        [](const Item& item) -> std::optional<std::int32_t> {
          if (const auto* group = std::get_if<Group>(&item)) return smallest_z(group->commands);
          const DrawCmd& cmd = std::get<DrawCmd>(item);
          if (is_hit_region(cmd)) return std::nullopt;
          return z_key(cmd);
        },
        [](const Item& item, const std::set<std::int32_t>& zs) -> std::optional<std::vector<Item>> {
          const auto* group = std::get_if<Group>(&item);
          if (group == nullptr ||
              within_one_band(group->commands.size(), [&](std::size_t i) -> const DrawCmd& { return group->commands[i]; },
                              zs)) {
            return std::nullopt;
          }
          std::vector<Item> parts;
          for (DrawList& part : ScrollTiles::compile(group->commands, &zs)) {
            Group split = *group;
            split.commands = std::move(part);
            parts.emplace_back(std::move(split));
          }
          return parts;
        });
  }

  // Groups are numbered per owner in list order, after splitting, so two parts of one group get
  // different tile keys. The commands are moved out of each group into its bins.
  morva::base::Result<DrawList> tile() {
    std::map<std::string, std::size_t> sequences;
    for (Item& item : working_) {
      if (auto* cmd = std::get_if<DrawCmd>(&item)) {
        out_.push_back(std::move(*cmd));
        continue;
      }
      Group& group = std::get<Group>(item);
      const std::size_t sequence = sequences[group.owner]++;
      const TileBins bins = bin_commands_into_tiles(std::move(group.commands), s_, renderer_.scale_factor(), text_);
      MORVA_TRY(ScrollTiles::raster_tile(renderer_, bins, group.owner, group.origin, sequence, group.clip, s_, text_,
                                         out_));
    }
    return std::move(out_);
  }

  // ---- Retained scroll scenes.

  morva::base::Result<void> expand_scene(const RetainedScene& retained) {
    // Expands a scene into the working list during the scan, compiling it on first sight. A scene
    // without commands adds nothing and is not an error.
    if (!retained.scene || !retained.scene->commands) return {};
    const ScrollScene& content = *retained.scene;
    const std::uint64_t generation = text_.provider != nullptr ? text_.provider->font_generation() : 0;
    KeyedCaches& caches = renderer_.keyed_caches();
    // Bounds of text depend on the font generation, and bins on the scale, so both are part of the
    // key. Scroll offsets are left out, which lets scrolling reuse the compiled scene. A scene
    // found here is used without comparing commands, so one id must keep standing for the same
    // content.
    const auto key = std::make_tuple(content.id, generation, s_);
    std::shared_ptr<const CompiledScene> compiled;
    if (const auto found = caches.scenes.find(key); found != caches.scenes.end()) {
      compiled = found->second;
    } else {
      MORVA_TRY_ASSIGN(CompiledScene fresh, compile_scene(content));
      compiled = std::make_shared<const CompiledScene>(std::move(fresh));
      // The scene in hand is held by its own shared pointer and added after the clearing, so it
      // outlives the emptied cache.
      if (caches.scenes.size() >= kMaxCachedScenes) caches.scenes.clear();
      caches.scenes.emplace(key, compiled);
    }
    return emit_scene(*compiled, retained, content);
  }

  // Runs the same kind of scan as the frame's, but records events that refer to owners and clips
  // by index and holds no current offset. Scope errors are returned before anything is cached.
  // Splitting looks only at this scene's own events, so the result does not depend on the frame
  // around it.
  morva::base::Result<CompiledScene> compile_scene(const ScrollScene& content) {
    CompiledScene scene;
    // Index 0 stands for the scene itself among the owners and for the surrounding clip among the
    // clips. The stacks start with it, so every later owner and clip has a parent with a smaller
    // index.
    scene.owners.push_back({});
    scene.clips.push_back({});
    std::vector<std::size_t> owner_stack{0};
    std::vector<std::size_t> clip_stack{0};
    std::vector<Transform2D> transforms{content.base_transform};
    std::vector<std::size_t> sequences{0};
    // Positions in the scene's list of the commands waiting to be binned.
    std::vector<std::size_t> pending;
    // Bins the waiting run under the owner and clip in force, so as in the frame's scan it must
    // come before any change of scope.
    const auto flush = [&] {
      if (pending.empty()) return;
      const std::size_t owner = owner_stack.back();
      CompiledScene::Event event;
      event.kind = CompiledScene::EventKind::Tiles;
      const Vec2 origin = scene.owners[owner].origin;
      if (origin.x == 0 && origin.y == 0) {
        // Already in the owner's space: the bins share the scene's list.
        event.bins = std::make_shared<const TileBins>(
            bin_commands_into_tiles(content.commands, std::move(pending), s_, renderer_.scale_factor(), text_));
      } else {
        DrawList moved;
        moved.reserve(pending.size());
        for (const std::size_t at : pending) moved.push_back((*content.commands)[at]);
        event.bins = std::make_shared<const TileBins>(bin_commands_into_tiles(
            into_owner_space(std::move(moved), origin), s_, renderer_.scale_factor(), text_));
      }
      event.owner = owner;
      event.sequence = sequences[owner]++;
      event.clip = clip_stack.back();
      scene.events.push_back(std::move(event));
      pending.clear();
    };
    for (std::size_t at = 0; at < content.commands->size(); ++at) {
      const DrawCmd& cmd = (*content.commands)[at];
      if (is_hit_region(cmd)) continue;
      if (ends_tile_run(cmd)) flush();
      if (std::holds_alternative<RetainedScene>(cmd)) {
        return fail("nested scroll commits must be submitted separately");
      } else if (const auto* begin = std::get_if<BeginScrollLayer>(&cmd)) {
        const std::size_t parent = owner_stack.back();
        scene.owners.push_back({parent == 0 ? begin->layer_id : compose_owner_id(scene.owners[parent].id,
                                                                                 begin->layer_id),
                                begin->scroll_key.empty() ? std::nullopt : std::optional(begin->scroll_key),
                                begin->offset, begin->scale, begin->outer_linear, parent, begin->origin});
        owner_stack.push_back(scene.owners.size() - 1);
        sequences.push_back(0);
      } else if (std::holds_alternative<EndScrollLayer>(cmd)) {
        if (owner_stack.size() == 1) return fail("unbalanced committed owner");
        owner_stack.pop_back();
      } else if (const auto* rounded = std::get_if<PushRoundedClip>(&cmd)) {
        if (clip_stack.size() > 1) {
          scene.clips[clip_stack.back()].rounded = true;
          scene.clips[clip_stack.back()].radii = rounded->radii;
        }
      } else if (const auto* clip = std::get_if<PushClip>(&cmd)) {
        // The rectangle is kept as recorded, with the index of the owner it scrolls with;
        // emit_scene shifts it by that owner's offset and intersects it with its parent.
        scene.clips.push_back(
            {clip_stack.back(), owner_stack.back(), map_rect_bounds(transforms.back(), clip->rect), false, {}});
        clip_stack.push_back(scene.clips.size() - 1);
        scene.events.push_back({CompiledScene::EventKind::ClipPush, nullptr, owner_stack.back(), 0,
                                clip_stack.back(), std::nullopt});
      } else if (std::holds_alternative<PopClip>(cmd)) {
        if (clip_stack.size() == 1) return fail("unbalanced committed clip");
        clip_stack.pop_back();
        scene.events.push_back({CompiledScene::EventKind::ClipPop, nullptr, owner_stack.back(), 0, 0, std::nullopt});
      } else if (const auto* push = std::get_if<PushTransform>(&cmd)) {
        transforms.push_back(push->transform);
      } else if (std::holds_alternative<PopTransform>(cmd)) {
        if (transforms.size() == 1) return fail("unbalanced committed transform");
        transforms.pop_back();
      } else if (is_composited(cmd)) {
        scene.events.push_back({CompiledScene::EventKind::Command, nullptr, owner_stack.back(), 0, 0, cmd});
      } else {
        pending.push_back(at);
      }
    }
    // Content after the last scope change has nothing behind it to end its run.
    flush();
    if (owner_stack.size() > 1 || clip_stack.size() > 1 || transforms.size() > 1) {
      return fail("unclosed committed paint scope");
    }
    // Tile groups split where the scene's other content interleaves, then numbered again per owner.
    split_interleaved(
        scene.events,
        [](const CompiledScene::Event& e) -> std::optional<std::int32_t> {
          if (e.kind == CompiledScene::EventKind::Tiles) return e.bins->smallest_z;
          if (e.kind == CompiledScene::EventKind::Command) return z_key(*e.command);
          return std::nullopt;
        },
        [&](const CompiledScene::Event& e,
            const std::set<std::int32_t>& zs) -> std::optional<std::vector<CompiledScene::Event>> {
          if (e.kind != CompiledScene::EventKind::Tiles) return std::nullopt;
          const TileBins& bins = *e.bins;
          const auto command_at = [&](std::size_t i) -> const DrawCmd& { return bins.command(i); };
          if (within_one_band(bins.size(), command_at, zs)) return std::nullopt;
          DrawList commands;
          commands.reserve(bins.size());
          for (std::size_t i = 0; i < bins.size(); ++i) commands.push_back(command_at(i));
          std::vector<CompiledScene::Event> parts;
          for (DrawList& part : ScrollTiles::compile(commands, &zs)) {
            CompiledScene::Event split = e;
            split.bins = std::make_shared<const TileBins>(
                bin_commands_into_tiles(std::move(part), s_, renderer_.scale_factor(), text_));
            parts.push_back(std::move(split));
          }
          return parts;
        });
    // The parts of a split event are copies with the same sequence. Numbering all tile events
    // afresh keeps two parts of one owner from sharing tile keys.
    std::vector<std::size_t> numbers(scene.owners.size(), 0);
    for (CompiledScene::Event& e : scene.events) {
      if (e.kind == CompiledScene::EventKind::Tiles) e.sequence = numbers[e.owner]++;
    }
    return scene;
  }

  // Places a compiled scene: offsets per owner first, then clips, which need the offsets, then the
  // events, which need both.
  morva::base::Result<void> emit_scene(const CompiledScene& scene, const RetainedScene& retained,
                                       const ScrollScene& content) {
    std::vector<Vec2> offsets(scene.owners.size());
    offsets[0] = {retained.transform.e - content.base_transform.e, retained.transform.f - content.base_transform.f};
    // Parents come before children in the list, so one forward pass is enough. An owner recorded
    // at y 100 and now at 130 with a factor of -1 gets dy = -30; with an identity linear part that
    // is added to its parent's y offset. An owner without a current offset keeps the recorded one
    // and moves only with its parent.
    for (std::size_t i = 1; i < scene.owners.size(); ++i) {
      const CompiledScene::Owner& owner = scene.owners[i];
      Vec2 current = owner.recorded;
      if (owner.scroll_key && retained.offsets) {
        if (const auto found = retained.offsets->find(*owner.scroll_key); found != retained.offsets->end()) {
          current = found->second;
        }
      }
      const float dx = (current.x - owner.recorded.x) * owner.factors.x;
      const float dy = (current.y - owner.recorded.y) * owner.factors.y;
      const auto& m = owner.linear;
      offsets[i] = {offsets[owner.parent].x + m[0] * dx + m[2] * dy, offsets[owner.parent].y + m[1] * dx + m[3] * dy};
    }
    std::vector<TileClip> instances(scene.clips.size());
    // The clip in force around the scene bounds all of the scene's clips, since each one is
    // intersected with its parent.
    instances[0] = clips_.back();
    for (std::size_t i = 1; i < scene.clips.size(); ++i) {
      const CompiledScene::Clip& clip = scene.clips[i];
      const TileClip& parent = instances[clip.parent];
      TileClip& instance = instances[i];
      instance = parent;
      instance.own = moved(clip.rect, offsets[clip.owner]);
      instance.accumulated = intersect_or_empty(parent.accumulated, instance.own);
      if (clip.rounded) {
        instance.rounded = true;
        instance.rounded_rect = {instance.own.x * s_, instance.own.y * s_, instance.own.width * s_,
                                 instance.own.height * s_};
        instance.radii = clip.radii;
      }
    }
    for (const CompiledScene::Event& e : scene.events) {
      switch (e.kind) {
        case CompiledScene::EventKind::ClipPush:
          // The accumulated rectangle already has transforms and offsets applied. The identity
          // transform replaces the one in force so that the clip is not mapped a second time, and
          // ClipPop closes the two scopes in reverse order.
          working_.emplace_back(DrawCmd(PushTransform{Transform2D{}}));
          working_.emplace_back(DrawCmd(PushClip{instances[e.clip].accumulated}));
          break;
        case CompiledScene::EventKind::ClipPop:
          working_.emplace_back(DrawCmd(PopClip{}));
          working_.emplace_back(DrawCmd(PopTransform{}));
          break;
        case CompiledScene::EventKind::Command: {
          DrawCmd cmd = *e.command;
          if (auto* backdrop = std::get_if<BackdropFilter>(&cmd)) {
            backdrop->transform = backdrop->transform.translated_by(offsets[e.owner].x, offsets[e.owner].y);
          } else if (auto* composite = std::get_if<CompositeTexture>(&cmd)) {
            composite->transform = composite->transform.translated_by(offsets[e.owner].x, offsets[e.owner].y);
          }
          working_.emplace_back(std::move(cmd));
          break;
        }
        case CompiledScene::EventKind::Tiles: {
          const CompiledScene::Owner& owner = scene.owners[e.owner];
          // Scrolling changes only this origin and the clip, while the bins stay in the owner's
          // space. That is why a tile can come back with equal commands and reuse its texture.
          const Vec2 origin{offsets[e.owner].x + owner.origin.x, offsets[e.owner].y + owner.origin.y};
          DrawList draws;
          MORVA_TRY(ScrollTiles::raster_tile(renderer_, *e.bins, owner.id, origin, e.sequence, instances[e.clip], s_,
                                             text_, draws));
          for (DrawCmd& draw : draws) working_.emplace_back(std::move(draw));
          break;
        }
      }
    }
    return {};
  }

  Renderer& renderer_;
  LayerText text_;
  float s_;
  std::vector<Owner> owners_;
  std::vector<TileClip> clips_;
  std::vector<Transform2D> transforms_{Transform2D{}};
  DrawList pending_;
  std::vector<Item> working_;
  DrawList out_;
};

}  // namespace

// The separator keeps "a" with "bc" apart from "ab" with "c", as long as the ids do not contain
// that character themselves.
std::string compose_owner_id(const std::string& parent, const std::string& child) {
  return parent + '\x1f' + child;
}

// Divides a list into one part per band between foreign z values, lowest band first, keeping list
// order within each part. Transform scopes are reopened in every part that draws inside them, and
// scopes that hold no drawing vanish.
std::vector<DrawList> ScrollTiles::compile(const DrawList& commands, const std::set<std::int32_t>* foreign) {
  if (foreign == nullptr || foreign->empty()) return {commands};
  // The band of a z: how many foreign values lie at or below it. A foreign value equal to a band's smallest z
  // draws in list order beside it and does not split it.
  const auto band_of = [&](std::int32_t z) {
    // With foreign values 3 and 8, z 2 falls in band 0, z 3 and 7 in band 1, and z 8 in band 2.
    return static_cast<std::size_t>(std::distance(foreign->begin(), foreign->upper_bound(z)));
  };
  struct Part {
    DrawList commands;
    std::vector<std::uint64_t> open;  // stamps of the transforms of the list open in this part
  };
  std::map<std::size_t, Part> parts;
  std::vector<std::pair<std::uint64_t, const DrawCmd*>> transforms;  // open in the list: stamp, push
  std::uint64_t stamp = 0;
  std::size_t band = 0;
  for (const DrawCmd& cmd : commands) {
    if (std::holds_alternative<PushTransform>(cmd)) {
      transforms.emplace_back(++stamp, &cmd);
      continue;
    }
    if (std::holds_alternative<PopTransform>(cmd)) {
      if (!transforms.empty()) transforms.pop_back();
      continue;
    }
    // A command without a z stays in the band of the command before it.
    if (const auto z = z_key(cmd)) band = band_of(*z);
    Part& part = parts[band];
    // Close what this part has open beyond the shared prefix with the list's transforms, then open the rest.
    std::size_t shared = 0;
    // Stamps are compared instead of transforms, so a scope that was closed and opened again with
    // equal values counts as a different one.
    while (shared < part.open.size() && shared < transforms.size() && part.open[shared] == transforms[shared].first) {
      ++shared;
    }
    for (std::size_t i = part.open.size(); i > shared; --i) part.commands.emplace_back(PopTransform{});
    part.open.resize(shared);
    for (std::size_t i = shared; i < transforms.size(); ++i) {
      part.commands.push_back(*transforms[i].second);
      part.open.push_back(transforms[i].first);
    }
    part.commands.push_back(cmd);
  }
  std::vector<DrawList> out;
  out.reserve(parts.size());
  for (auto& [index, part] : parts) {
    for (std::size_t i = 0; i < part.open.size(); ++i) part.commands.emplace_back(PopTransform{});
    out.push_back(std::move(part.commands));
  }
  // An empty list, or one of nothing but transform scopes, still yields one empty part, so the
  // result is never empty.
  if (out.empty()) out.emplace_back();
  return out;
}

// Draws one group's tiles: for each tile the clip touches, it collects the commands that reach it,
// renders or reuses the tile's layer, and adds a quad for the visible part. Tile rectangles and
// bounds are in the owner's space; the clip and the placed rectangles have the origin added.
morva::base::Result<void> ScrollTiles::raster_tile(Renderer& renderer, const TileBins& bins,
                                                   const std::string& owner, Vec2 origin, std::size_t sequence,
                                                   const TileClip& clip, float s, LayerText text, DrawList& out) {
  const PaintRect& c = clip.accumulated;
  if (!bins.smallest_z || is_empty(c)) return {};
  const double scale = s;
  // Tiles are placed on whole device pixels, so content scrolled by a fraction of a pixel is moved, not resampled:
  // its text and edges stay as sharp as where they were rendered.
  if (std::isfinite(origin.x) && std::isfinite(origin.y) && scale > 0) {
    origin = {static_cast<float>(std::round(origin.x * scale) / scale),
              static_cast<float>(std::round(origin.y * scale) / scale)};
  }
  // Rounding down at the start and up at the end gives a half-open range that includes tiles only
  // partly inside the clip.
  const std::int32_t col0 = tile_index(std::floor(scale * (c.x - origin.x) / kTileSize));
  const std::int32_t col1 = tile_index(std::ceil(scale * (double{c.x} - origin.x + c.width) / kTileSize));
  const std::int32_t row0 = tile_index(std::floor(scale * (c.y - origin.y) / kTileSize));
  const std::int32_t row1 = tile_index(std::ceil(scale * (double{c.y} - origin.y + c.height) / kTileSize));
  KeyedCaches& caches = renderer.keyed_caches();
  for (std::int32_t row = row0; row < row1; ++row) {
    for (std::int32_t col = col0; col < col1; ++col) {
      // Each tile has one extra device pixel on every side, so filtering at its edge reads real
      // content. At a scale of 2, column 1 starts at 255.5 and is 257 wide, which is device pixels
      // 511 to 1025.
      PaintRect rect{static_cast<float>((col * 512.0 - 1) / scale), static_cast<float>((row * 512.0 - 1) / scale),
                     static_cast<float>(514 / scale), static_cast<float>(514 / scale)};
      // Shrinks the texture to what the content can cover, plus a margin. The 5 makes up for the 2
      // taken off the start, up to 1 lost by rounding down, and 2 at the end: at a scale of 1, x
      // 10.9 and width 4.2 end at 15.1, and the reach runs from 8 to 18.
      if (const auto& b = bins.union_bounds) {
        const PaintRect reach{static_cast<float>((std::floor(b->x * scale) - 2) / scale),
                              static_cast<float>((std::floor(b->y * scale) - 2) / scale),
                              static_cast<float>((std::ceil(b->width * scale) + 5) / scale),
                              static_cast<float>((std::ceil(b->height * scale) + 5) / scale)};
        rect = intersect_or_empty(rect, reach);
        if (is_empty(rect)) continue;
      }
      std::vector<std::size_t> indices;
      if (const auto found = bins.tiles.find({col, row}); found != bins.tiles.end()) indices = found->second;
      // Commands not assigned to tiles are tested against this tile one by one; one without known
      // bounds goes into every tile that is drawn.
      for (const std::size_t i : bins.untiled) {
        const auto& bounds = bins.bounds[i];
        if (!bounds || !is_empty(intersect_or_empty(*bounds, rect))) indices.push_back(i);
      }
      if (indices.empty()) continue;
      // Indices follow list order, so sorting restores the painting order after the two sources
      // were joined, and removing duplicates keeps a translucent command from being drawn twice.
      std::ranges::sort(indices);
      indices.erase(std::unique(indices.begin(), indices.end()), indices.end());

      KeyedCaches::TileEntry& entry = caches.tile_ids[tile_key(owner, sequence, col, row)];
      if (entry.layer_id == 0) entry.layer_id = kFirstTileLayerId + caches.next_layer_id++;
      entry.last_used = caches.frame_number;

      LayerRequest request;
      request.rect = rect;
      request.width = pixel_size(std::round(scale * rect.width));
      request.height = pixel_size(std::round(scale * rect.height));
      request.commands.reserve(indices.size());
      for (const std::size_t i : indices) request.commands.push_back(bins.command(i));
      request.effect = OpacityEffect{1.0f};
      request.text = text;
      request.scale = s;
      request.fixed_id = entry.layer_id;
      const PaintRect core{static_cast<float>(origin.x + col * 512.0 / scale),
                           static_cast<float>(origin.y + row * 512.0 / scale), static_cast<float>(512 / scale),
                           static_cast<float>(512 / scale)};
      const PaintRect layer = moved(rect, origin);
      // The core is the tile without its border, so neighbouring quads meet without overlapping
      // and the border pixels are only there for sampling.
      const PaintRect placed = intersect_or_empty(intersect_or_empty(core, layer), c);
      // The tile's pixels the frame samples, two more on each side for filtering.
      request.shown = is_empty(placed) ? ScissorRect{}
                                       : scissor_from_rect(static_cast<float>((placed.x - layer.x) * scale - 2),
                                                           static_cast<float>((placed.y - layer.y) * scale - 2),
                                                           static_cast<float>(placed.width * scale + 4),
                                                           static_cast<float>(placed.height * scale + 4),
                                                           request.width, request.height)
                                             .value_or(ScissorRect{});
      MORVA_TRY_ASSIGN(const std::uint64_t id, RetainedLayers::render_group(renderer, request));
      if (is_empty(placed)) continue;
      TextureQuad draw;
      // All the group's tiles share its smallest z, which is why groups are split beforehand where
      // other z values fall inside them.
      draw.z = *bins.smallest_z;
      if (clip.rounded) draw.rclip = RoundedRect{clip.rounded_rect, clip.radii};
      draw.dest = {placed.x * s, placed.y * s, placed.width * s, placed.height * s};
      draw.texture_id = id;
      // Texture coordinates are fractions of the layer, border included: an unclipped full tile at
      // a scale of 1 runs from 1/514 to 513/514.
      draw.tex_coords = {(placed.x - layer.x) / layer.width, (placed.y - layer.y) / layer.height,
                         (placed.x + placed.width - layer.x) / layer.width,
                         (placed.y + placed.height - layer.y) / layer.height};
      out.emplace_back(draw);
      ++renderer.frame_record().tile_draws;
    }
  }
  return {};
}

morva::base::Result<DrawList> ScrollTiles::commit(Renderer& renderer, const DrawList& commands, std::uint32_t width,
                                                  std::uint32_t height, LayerText text) {
  // A list without scroll content comes back unchanged, without going through the scan and its
  // checks for unbalanced scopes.
  if (std::ranges::none_of(commands, begins_scroll_content)) return commands;
  return Committer(renderer, width, height, text).run(commands);
}

}  // namespace zog::draw
