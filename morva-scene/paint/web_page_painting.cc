/*
 * Paints a web page into a painter and keeps a recording of it, so that a later frame in which
 * nothing but scrolling changed can draw that recording with new offsets. paint_web_page either
 * reuses the recording in WebFrameCache or replays the page's paint stream, and in both cases
 * hands the frame's scroll containers to update_scroll_registry. registry_scroll_context turns
 * that registry back into the offsets and fades a frame is painted with. frame_hit_index works on
 * the painter's finished commands and tells recordings apart by their scene ids, so it belongs
 * after painting.
 */
#include "morva-scene/paint/web_page_painting.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "zog-draw/hit/scroll_scene.h"

namespace morva::scene {

using zog::draw::DrawCmd;
using zog::draw::Painter;
using zog::draw::Vec2;

namespace {

// The recorded document's scroll layer: the page's own, with no offset of its own.
constexpr const char* kRootLayer = "web/root/0";

// The lengths of the painter's stacks and side lists: equal before and after a balanced recording, and a
// recording that grew a side list drew something the retained commands would not carry.
using NestingState = std::array<std::uint64_t, 9>;

// Taken once before and once after a recording and compared as a whole. The stack sizes and depths
// show an unclosed push; the last two entries are sums over side lists, which grow when something
// is drawn outside the command list.
NestingState nesting_state(const Painter& p) {
  return {p.transforms.size(), p.clip_rects.size(), p.clip_shapes.size(), p.opacities.size(), p.clip_depth,
          p.opacity_depth,     p.scroll_depth,      p.glyphs.size() + p.icons.size() + p.images.size(),
          p.backdrop_blurs.size() + p.webview_frames.size() + p.overlays.size() + p.scrims.size()};
}

// Filters that read what lies behind them (backdrop filters, and blur or colour-matrix layer filters) cannot be
// drawn from a recording at another scroll position; drop shadows and masks can.
bool retainable(const DrawCmd& cmd) {
  if (std::holds_alternative<zog::draw::BackdropFilter>(cmd)) return false;
  if (const auto* filter = std::get_if<zog::draw::PushFilter>(&cmd)) {
    const std::size_t variant = filter->filter.index();
    // The accepted kinds are picked by their position in the filter variant, so reordering or
    // inserting alternatives there changes what is retained. An alternative at any other position,
    // a new one included, keeps the page from being retained.
    return variant == 2 || variant == 3 || variant == 4;
  }
  return true;
}

zog::draw::PaintColor canvas_colour(std::uint32_t rgba) { return zog::draw::srgba8_to_linear_premul(rgba); }

// Offsets of the frame's scroll layers by their driving keys.
zog::draw::ScrollOffsets offsets_by_key(const WebPageFrame& frame) {
  // The keys built here must be spelled exactly as the layers' keys were when the page was
  // recorded, since drawing a recording again finds its offsets by these strings.
  zog::draw::ScrollOffsets offsets;
  for (const auto& [target, entry] : frame.scroll.offsets) offsets[scroll_key(target)] = {entry.x, entry.y};
  const std::string page = "web/" + to_string(WebDocumentId{}) + "/";
  offsets[page + "viewport-offset"] = {frame.scroll_x, frame.scroll_y};
  if (frame.page) {
    // Walks the nodes that had an offset at paint time, not the live ones, so a node that no
    // longer sticks still gets an explicit zero offset instead of being missing from the map.
    for (const auto& [node, at_paint] : frame.page->node_offsets) {
      const auto live = frame.live_sticky.find(node);
      const auto [x, y] = live != frame.live_sticky.end() ? live->second : std::pair<float, float>{0, 0};
      offsets[page + "sticky/" + std::to_string(node)] = {x, y};
    }
  }
  // Nested documents put their own path into the key, which keeps equal node numbers of two
  // documents apart.
  for (const auto& [path, sticky] : frame.scroll.sticky_offsets) {
    const std::string doc = "web/" + to_string(WebDocumentId{path}) + "/sticky/";
    for (const auto& [node, offset] : sticky) offsets[doc + std::to_string(node)] = {offset.first, offset.second};
  }
  return offsets;
}

// Every target's scrollbar opacity: a recording made with other opacities is not drawn again.
std::map<ScrollTarget, float> frame_fades(const ScrollContext& scroll) {
  std::map<ScrollTarget, float> fades;
  for (const auto& [target, entry] : scroll.offsets) fades[target] = entry.fade;
  return fades;
}

bool same_fades(const std::map<ScrollTarget, float>& cached, const std::map<ScrollTarget, float>& now) {
  // With equal sizes and unique keys, finding each cached target in the other map is enough to
  // prove the maps equal.
  if (cached.size() != now.size()) return false;
  for (const auto& [target, fade] : cached) {
    const auto found = now.find(target);
    // Written as a negated equality so that a fade that is not a number counts as changed.
    if (found == now.end() || !(found->second == fade)) return false;
  }
  return true;
}

// The translation is left out on purpose: page scrolling moves it, and a recording stays usable
// under a different translation. A change of scale or rotation shows in these four numbers.
bool same_linear_part(const zog::draw::Transform2D& a, const zog::draw::Transform2D& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d;
}

// Whether the view lies inside the band of page the recording holds in full (any view does when it left out
// nothing).
bool view_inside_band(const RetainedWebLayer& layer, const Painter& painter) {
  // Without a band the recording holds the whole page. With one, a view that cannot be determined
  // counts as outside, which leads to a new recording.
  if (!layer.band) return true;
  const std::optional<zog::draw::PaintRect> view = painter.local_clip_rect();
  if (!view) return false;
  const zog::draw::PaintRect& band = *layer.band;
  // The edges count as inside. For a band from y 200 to 2600, a view 800 high may sit at y 1800,
  // ending exactly at 2600, but not at 1801.
  return view->x >= band.x && view->x + view->width <= band.x + band.width && view->y >= band.y &&
         view->y + view->height <= band.y + band.height;
}

// Whether every scroll container recorded for a band is still scrolled to a view inside it.
bool containers_inside_bands(const RetainedWebLayer& layer, const ScrollContext& scroll) {
  for (const ContainerBand& band : layer.container_bands) {
    const auto found = scroll.offsets.find(band.target);
    // A container without an entry counts as scrolled to the top, so it still fits if it was
    // recorded within the margin of 0.
    const float y = found != scroll.offsets.end() ? found->second.y : 0.0f;
    // The distance is measured in both directions: recorded at 300 with a margin of 200, offsets
    // 100 to 500 pass. An offset that is not a number fails the negated test and forces a new
    // recording.
    if (!(std::fabs(y - band.offset_y) <= band.margin)) return false;
  }
  return true;
}

// Each test covers something the recorded commands depend on that new scroll offsets cannot
// correct. An input that starts to influence the recording needs a test here and must be stored in
// the cache when paint_web_page records, or a stale page is drawn.
bool can_reuse(const WebFrameCache& cache, const Painter& painter, const WebPageFrame& frame,
               const std::map<ScrollTarget, float>& fades) {
  if (!cache.reuse_allowed || !frame.committed_nodes_empty) return false;
  // The valid flag has to be tested besides the recording: after a frame that retained nothing,
  // the flag is cleared while the older recording stays in the cache.
  if (!cache.valid || !cache.retained || !cache.retained->scene) return false;
  if (!(frame.view_width == cache.view_size[0]) || !(frame.view_height == cache.view_size[1])) return false;
  if (painter.width != cache.painter_size[0] || painter.height != cache.painter_size[1]) return false;
  // Zero stands for no text provider, the same value paint_web_page stores in that case.
  if ((frame.text ? frame.text->serial() : 0) != cache.text_identity) return false;
  const RetainedWebLayer& layer = *cache.retained;
  if (!(layer.scale == painter.scale_factor)) return false;
  if (!same_linear_part(layer.scene->base_transform, painter.current_transform())) return false;
  if (layer.text_provider != painter.text_provider) return false;
  if (!view_inside_band(layer, painter) || !containers_inside_bands(layer, frame.scroll)) return false;
  if (frame.selection.has_value() != cache.selection.has_value()) return false;
  if (frame.canvas_images != cache.canvas_images) return false;
  // The presence test above has already matched, so a selection in the frame means the cache holds
  // one too and may be dereferenced.
  if (frame.selection && (frame.selection->anchor != cache.selection->anchor ||
                          frame.selection->focus != cache.selection->focus)) {
    return false;
  }
  return same_fades(cache.frame_fades, fades);
}

// Whether a new recording of the page is the retained one again: made at the same scale, with the same text
// provider and under the same transform, command for command.
bool same_recording(const WebFrameCache& cache, const Painter& painter, const zog::draw::DrawList& recorded) {
  // Does not ask for the cache to be valid: an older recording that could not be reused may still
  // equal the new one, and then its scene can be kept.
  if (!cache.retained || !cache.retained->scene || !cache.retained->scene->commands) return false;
  const RetainedWebLayer& layer = *cache.retained;
  // Here the full transform must match, translation included, because a kept scene also keeps its
  // base transform. The command comparison comes last, as it may walk the whole list.
  return layer.scale == painter.scale_factor && layer.text_provider == painter.text_provider &&
         layer.scene->base_transform == painter.current_transform() &&
         zog::draw::draw_lists_equal(*layer.scene->commands, recorded);
}

// The result holds pointers into the frame, which must outlive it, and the frame's page must not
// be null. The band and the outputs the replay reports through are set by the caller.
ReplayInputs replay_inputs(const WebPageFrame& frame) {
  ReplayInputs inputs;
  inputs.base_z = 0;
  inputs.fixed_offset = {frame.scroll_x, frame.scroll_y};
  inputs.text = frame.text;
  inputs.selection = frame.selection;
  inputs.resolve_image = frame.resolve_image;
  inputs.media_frame = frame.media_frame;
  inputs.media_state = frame.media_state;
  inputs.canvas_images = &frame.canvas_images;
  inputs.document = WebDocumentId{};
  inputs.scroll = &frame.scroll;
  inputs.document_fonts = &frame.frame_fonts;
  inputs.paint_sticky = &frame.page->node_offsets;
  inputs.live_sticky = &frame.live_sticky;
  return inputs;
}

}  // namespace

ScrollContext registry_scroll_context(const WebScrollRegistry& registry, double now) {
  ScrollContext context;
  for (const auto& [label, entry] : registry.view_scroll_states) {
    // Containers of the page itself get an empty path, the same mark by which
    // update_scroll_registry sorts them back into the map kept by label.
    context.offsets[ScrollTarget{{}, label}] = {entry.state.offset_x, entry.state.offset_y,
                                                scrollbar_fade(entry.state, now)};
  }
  for (const auto& [target, entry] : registry.frame_scroll_states) {
    context.offsets[target] = {entry.state.offset_x, entry.state.offset_y, scrollbar_fade(entry.state, now)};
  }
  // A scroll asked for before its container was painted shows from the first frame that paints it.
  for (const auto& [label, offset] : registry.pending_view_scrolls) {
    // Written after the registered states, so a pending request replaces the offset of a container
    // that is already known. The opacity of 1 shows its scrollbar in full.
    context.offsets[ScrollTarget{{}, label}] = {offset.x, offset.y, 1.0f};
  }
  for (const auto& [target, offset] : registry.pending_frame_scrolls) {
    context.offsets[target] = {offset.x, offset.y, 1.0f};
  }
  context.document_extents = registry.frame_document_extents;
  return context;
}

bool scrollbars_fading(const WebScrollRegistry& registry, double now) {
  const auto fading = [now](const ScrollState& state) {
    // The window includes the moment of the change and excludes its end. A change time later than
    // now does not count, nor does a hovered container, however recent its change.
    return !state.hovered && now - state.changed_at >= 0.0 && now - state.changed_at < kScrollbarFadeEnd;
  };
  for (const auto& [label, entry] : registry.view_scroll_states) {
    if (fading(entry.state)) return true;
  }
  for (const auto& [target, entry] : registry.frame_scroll_states) {
    if (fading(entry.state)) return true;
  }
  // A pending request counts even when no registered state is fading.
  return !registry.pending_view_scrolls.empty() || !registry.pending_frame_scrolls.empty();
}

std::optional<zog::draw::PaintRect> band_for_view(const Painter& painter) {
  const std::optional<zog::draw::PaintRect> view = painter.local_clip_rect();
  // A rectangle with an infinite or undefined side would give a band whose containment test means
  // nothing, so no band is given.
  if (!view || !std::isfinite(view->x) || !std::isfinite(view->width) || !std::isfinite(view->y) ||
      !std::isfinite(view->height)) {
    return std::nullopt;
  }
  const float across = std::max(view->width, 0.0f);
  const float margin = std::max(view->height, 0.0f);
  // A view at (0, 1000) of 600 by 800 gives a band at (-600, 200) of 1800 by 2400, which leaves
  // 800 to scroll up or down before a new recording is needed.
  return zog::draw::PaintRect{view->x - across, view->y - margin, view->width + 2 * across,
                              view->height + 2 * margin};
}

void update_scroll_registry(WebScrollRegistry& registry, const std::vector<ScrollContainerRecord>& containers) {
  std::set<ScrollTarget> present;
  for (const ScrollContainerRecord& record : containers) present.insert(record.target);
  // A container missing from a single frame loses its state and starts afresh when it returns.
  // Pending requests are not dropped here; they wait for their container.
  std::erase_if(registry.view_scroll_states,
                [&](const auto& entry) { return !present.contains(ScrollTarget{{}, entry.first}); });
  std::erase_if(registry.frame_scroll_states, [&](const auto& entry) { return !present.contains(entry.first); });

  for (const ScrollContainerRecord& record : containers) {
    const bool nested = !record.target.path.empty();
    // Indexing the map creates a default entry for a container seen for the first time, so the
    // code below treats new and known containers alike.
    RegisteredScroll& entry = nested ? registry.frame_scroll_states[record.target]
                                     : registry.view_scroll_states[record.target.label];
    const ScrollState& painted = record.state;
    // Starts from the painted geometry and carries the rest over from the registry. The offset
    // stored in the painted record is ignored, which is why records cached with an old recording
    // can be passed in again.
    ScrollState state = ScrollState::make(painted.viewport, painted.origin, painted.viewport_width,
                                          painted.viewport_height, painted.content_width, painted.content_height);
    state.overflow_x = painted.overflow_x;
    state.overflow_y = painted.overflow_y;
    state.animating = entry.state.animating;
    state.hovered = entry.state.hovered;
    state.changed_at = entry.state.changed_at;
    // Comes after the new geometry is in place, so the old offset is clamped to the new limits.
    state.set_offset(entry.state.offset_x, entry.state.offset_y);
    // A running animation keeps its target; otherwise the target follows the clamped offset. If an
    // offset of 900 is cut to 500 because the content shrank, the target becomes 500 too and not a
    // stale 900.
    state.target_x = entry.state.animating ? entry.state.target_x : state.offset_x;
    state.target_y = entry.state.animating ? entry.state.target_y : state.offset_y;
    // The old state is read until this point, so it must not be overwritten earlier.
    entry.state = state;
    entry.scrollbar_width = record.scrollbar_width;
    if (nested) {
      if (const auto pending = registry.pending_frame_scrolls.find(record.target);
          pending != registry.pending_frame_scrolls.end()) {
        // Applied after the new state is stored, so the request wins over the carried offset and
        // is held to the current geometry. Erasing it then keeps it from pulling the container
        // back on later frames.
        entry.state.set_offset(pending->second.x, pending->second.y);
        registry.pending_frame_scrolls.erase(pending);
      }
    } else if (const auto pending = registry.pending_view_scrolls.find(record.target.label);
               pending != registry.pending_view_scrolls.end()) {
      entry.state.set_offset(pending->second.x, pending->second.y);
      registry.pending_view_scrolls.erase(pending);
    }
  }
}

namespace {

// Every retained-recording command of the list, in order.
std::vector<const zog::draw::RetainedScene*> retained_commands(const zog::draw::DrawList& list) {
  // The pointers lead into the given list and hold only as long as that list is not changed.
  std::vector<const zog::draw::RetainedScene*> out;
  for (const DrawCmd& cmd : list) {
    if (const auto* scene = std::get_if<zog::draw::RetainedScene>(&cmd)) out.push_back(scene);
  }
  return out;
}

bool same_offsets(const std::shared_ptr<const zog::draw::ScrollOffsets>& a,
                  const std::shared_ptr<const zog::draw::ScrollOffsets>& b) {
  if (a == b) return true;
  // No offsets and an empty set of offsets mean the same, so a missing map equals an empty one.
  if (!a || !b) return (!a || a->empty()) && (!b || b->empty());
  return *a == *b;
}

}  // namespace

Vec2 paint_web_page(Painter& painter, WebFrameCache& cache, WebScrollRegistry& registry, const WebPageFrame& frame,
                    std::vector<ScrollContainerRecord>& containers) {
  // The caller's list may already hold records; those from this index on belong to this page, and
  // only they are cached, withdrawn or registered.
  const std::size_t containers_before = containers.size();
  const float vw = std::max(frame.view_width, 0.0f);
  const float vh = std::max(frame.view_height, 0.0f);
  cache.paint_replay_reused = false;
  // Without a page the cache and the registry keep their contents, and the containers' states
  // survive.
  if (!frame.page) return {};

  // The canvas colour fills the view wherever the page is scrolled to.
  painter.push_transform(zog::draw::Transform2D{1, 0, 0, 1, frame.scroll_x, frame.scroll_y});
  // Drawn before the recording starts and so not part of it: the fill has to follow the view on
  // each frame, while the recording stays fixed to the page.
  painter.fill_rect({0, 0, vw, vh}, zog::draw::SolidBrush{canvas_colour(frame.page->canvas_background)}, 0);
  painter.pop_transform();

  const std::map<ScrollTarget, float> fades = frame_fades(frame.scroll);
  const zog::draw::ScrollOffsets offsets = offsets_by_key(frame);
  Vec2 extent{};

  // A page with a backdrop filter is never retained, and a retained recording is only reused while nothing was
  // committed: reuse needs no look through the page's commands for one.
  if (can_reuse(cache, painter, frame, fades)) {
    cache.paint_replay_reused = true;
    painter.draw_retained_scene(cache.retained->scene, offsets);
    // The replay that would have reported the containers is skipped, so the cached records stand
    // in for it. Without them update_scroll_registry would drop the state of every container.
    containers.insert(containers.end(), cache.cached_scroll_containers.begin(), cache.cached_scroll_containers.end());
    extent = cache.content_extent;
  } else {
    bool made = false;
    ReplayInputs inputs = replay_inputs(frame);
    // Read from the painter's current clip, so the caller's clip and scroll translation must
    // already be in place.
    inputs.band = band_for_view(painter);
    bool left_out = false;
    inputs.left_out = &left_out;
    std::vector<ContainerBand> container_bands;
    inputs.container_bands = &container_bands;
    bool met_backdrop = false;
    inputs.met_backdrop_filter = &met_backdrop;
    // A page with a backdrop filter is drawn straight into the frame, never retained. The replay tells whether the
    // page has one, rather than a walk of its own over every command of a long page: a page whose last replay met
    // none is replayed into its layer, and replayed again straight when this one meets one.
    if (cache.drew_direct) {
      extent = replay_web_paint_commands(painter, frame.page->stream, inputs, containers);
      // Leaving this mode takes an extra frame: the first replay that meets no backdrop filter is
      // still drawn straight, and the next frame records again.
      cache.drew_direct = met_backdrop;
    } else {
      const zog::draw::Painter::Mark mark = painter.mark();
      const std::size_t count = painter.commands.size();
      // The mark, the command count and this state are taken before the layer opens, so the
      // recording includes the layer's own begin and end and the comparison afterwards covers a
      // closed layer.
      const NestingState before = nesting_state(painter);
      painter.begin_scroll_layer(kRootLayer, kRootLayer, {0, 0}, {1, 1});
      extent = replay_web_paint_commands(painter, frame.page->stream, inputs, containers);
      painter.end_scroll_layer();
      const auto balanced_and_plain = [&] {
        return nesting_state(painter) == before &&
               std::all_of(painter.commands.begin() + static_cast<std::ptrdiff_t>(count), painter.commands.end(),
                           retainable);
      };
      if (met_backdrop) {
        // Takes back the whole attempt. The containers and bands it reported must go as well, or
        // the second replay would list them twice.
        painter.truncate_to(mark);
        containers.erase(containers.begin() + static_cast<std::ptrdiff_t>(containers_before), containers.end());
        container_bands.clear();
        left_out = false;
        inputs.met_backdrop_filter = nullptr;
        extent = replay_web_paint_commands(painter, frame.page->stream, inputs, containers);
        cache.drew_direct = true;
      } else if (balanced_and_plain()) {
        auto recorded = std::make_shared<zog::draw::DrawList>(
            std::make_move_iterator(painter.commands.begin() + static_cast<std::ptrdiff_t>(count)),
            std::make_move_iterator(painter.commands.end()));
        // The commands from here on have been moved from and are empty shells; a single
        // retained-scene command replaces them below.
        painter.commands.resize(count);
        // Counted now because the list may be moved into the new scene below.
        const std::size_t recorded_count = recorded->size();
        std::shared_ptr<const zog::draw::ScrollScene> scene;
        // A recording equal to the retained one (a change outside what it holds, or none) keeps the retained scene:
        // what was made of it (its tiles, the hit index) stays valid.
        if (same_recording(cache, painter, *recorded)) {
          // Keeping the scene keeps its id, by which frame_hit_index recognises the recording.
          scene = cache.retained->scene;
        } else {
          auto fresh = std::make_shared<zog::draw::ScrollScene>();
          fresh->id = zog::draw::next_scroll_scene_id();
          fresh->base_transform = painter.current_transform();
          fresh->commands = std::move(recorded);
          scene = std::move(fresh);
        }
        // Must come before the scene is moved into the cache. No offsets are passed, as the
        // commands were recorded from this frame's own scroll state.
        painter.draw_retained_scene(scene, {});
        cache.retained = RetainedWebLayer{std::move(scene), recorded_count, painter.text_provider,
                                          painter.scale_factor,
                                          left_out ? inputs.band : std::nullopt, std::move(container_bands)};
        made = true;
      }
    }
    // Stores what can_reuse compares the next frame with, so the two must be kept in step.
    if (made) {
      cache.valid = true;
      cache.selection = frame.selection;
      cache.cached_scroll_containers.assign(containers.begin() + static_cast<std::ptrdiff_t>(containers_before),
                                            containers.end());
      cache.frame_fades = fades;
      cache.canvas_images = frame.canvas_images;
      cache.view_size = {frame.view_width, frame.view_height};
      cache.painter_size = {painter.width, painter.height};
      cache.text_identity = frame.text ? frame.text->serial() : 0;
      cache.content_extent = extent;
    } else {
      // Only the flag is cleared. The earlier recording stays for same_recording, and can_reuse
      // refuses it until a new one is made.
      cache.valid = false;
    }
  }
  // Runs after reuse and after replay alike, so pending scrolls are taken up and vanished
  // containers dropped on each painted frame.
  update_scroll_registry(registry, std::vector<ScrollContainerRecord>(
                                       containers.begin() + static_cast<std::ptrdiff_t>(containers_before),
                                       containers.end()));
  return extent;
}

zog::draw::HitIndex frame_hit_index(WebFrameCache& cache, const Painter& painter) {
  const std::vector<const zog::draw::RetainedScene*> layers = retained_commands(painter.commands);
  // An index without retained scenes is never reused, so a page drawn straight into the frame gets
  // a new index each time.
  if (cache.hit_cache && !cache.hit_cache->index.scenes.empty() && cache.hit_cache->width == painter.width &&
      cache.hit_cache->height == painter.height && layers.size() == cache.hit_cache->index.scenes.size()) {
    bool same_layers = true;
    for (std::size_t i = 0; i < layers.size() && same_layers; ++i) {
      // Recordings are compared in drawing order by id, which is cheap; the commands are flattened
      // and compared only when the ids match.
      same_layers = layers[i]->scene && cache.hit_cache->index.scenes[i].scene &&
                    layers[i]->scene->id == cache.hit_cache->index.scenes[i].scene->id;
    }
    if (same_layers) {
      zog::draw::DrawList signature = zog::draw::flatten_display_list(painter.commands);
      if (zog::draw::draw_lists_equal(signature, cache.hit_cache->signature)) {
        for (std::size_t i = 0; i < layers.size(); ++i) {
          zog::draw::HitSceneEntry& part = cache.hit_cache->index.scenes[i];
          // An entry whose placement and offsets did not change keeps its sub-index and whatever
          // was already built in it.
          if (part.transform == layers[i]->transform && part.scene == layers[i]->scene &&
              same_offsets(part.offsets, layers[i]->offsets)) {
            continue;
          }
          // The moved recording is tested through a sub-index built again, on first use, for its new placement.
          part.transform = layers[i]->transform;
          part.scene = layers[i]->scene;
          part.offsets = layers[i]->offsets;
          // A new cell is put in place instead of clearing the old one, which indexes returned
          // earlier may still share.
          part.sub_index = std::make_shared<zog::draw::HitSubIndexCell>();
        }
        cache.hit_index_rebuilt = false;
        return cache.hit_cache->index;
      }
    }
  }
  zog::draw::HitIndex index = zog::draw::HitIndex::build(zog::draw::DisplayList{painter.commands, painter.width,
                                                                                 painter.height});
  // The signature is flattened from the same commands the index was built from; the two must be
  // stored together, since a matching signature is what allows the index to be reused.
  cache.hit_cache = HitCache{index, zog::draw::flatten_display_list(painter.commands), painter.width, painter.height};
  cache.hit_index_rebuilt = true;
  return index;
}

}  // namespace morva::scene
