// The hit geometry of a laid-out web document: the hit rectangles paint produces, topmost first, each with what
// moves it when something scrolls later (the scroll containers above it, its sticky chain, whether it is fixed,
// and the same for each of its clip rectangles). The geometry is built once per layout or paint change and then
// reused while the page scrolls: a query adds the scroll since the build instead of building again. The
// containers' current offsets sit in a dense table by node id that scrolling updates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-scene/page/services/document_geometry.h"
#include "morva-web/dom/node_table.h"
#include "morva-web/paint/hit_test.h"
#include "morva-web/paint/stream_items.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

struct HitClipContext {
  ScrollAncestorList scroll_ancestors;
  StickyChain sticky;
};

struct HitScrollContext {
  // Empty for a fixed node and for the top layer.
  ScrollAncestorList scroll_ancestors;
  StickyChain sticky;
  // One per clip rectangle, same index: how that clip moves.
  std::vector<HitClipContext> clip_contexts;
  bool fixed = false;
};

// Where a node's entries sit in the list, so that an update finds them without walking it: the order key they
// were sorted by, how many there are and how many of them are popups (which lead the list).
struct HitNodeEntries {
  std::int32_t order_key = 0;
  std::uint32_t count = 0;
  std::uint32_t popups = 0;
  bool sticky_under_transform = false;
};

struct WebScrollContext;

// A run of entries with what moves them: rectangles, scroll contexts and top-layer flags, same index.
struct HitEntryRun {
  std::vector<web::HitTestRect> rects;
  std::vector<HitScrollContext> contexts;
  std::vector<bool> top_layer;

  [[nodiscard]] std::size_t size() const { return rects.size(); }
  [[nodiscard]] bool empty() const { return rects.empty(); }
  void reserve(std::size_t count);
  // Moves entry `i` of `from` onto the end.
  void take(HitEntryRun& from, std::size_t i);
};

// The hit list, topmost first, kept in chunks of a few hundred entries, so that a change that adds or drops
// entries rewrites its own chunk (and the chunk starts after it) instead of shifting the whole tail.
class HitEntryList {
 public:
  // The chunk size a rebuilt stretch is cut to; chunks hold between half and twice as many.
  static constexpr std::size_t kChunk = 256;

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::size_t chunk_count() const { return chunks_.size(); }

  [[nodiscard]] const web::HitTestRect& rect(std::size_t i) const;
  [[nodiscard]] const HitScrollContext& context(std::size_t i) const;
  [[nodiscard]] bool top_layer(std::size_t i) const;

  // Replaces the whole list.
  void assign(HitEntryRun run);
  // Replaces entries [low, high) with `run`.
  void replace(std::size_t low, std::size_t high, HitEntryRun run);
  // Moves entries [low, high) onto the end of `into`, leaving them moved-from until a `replace` over them.
  void take_range(std::size_t low, std::size_t high, HitEntryRun& into);

  // The first index whose rectangle fails `holds`, for a `holds` true on a leading stretch of the list.
  template <class Holds>
  [[nodiscard]] std::size_t partition_point(Holds&& holds) const {
    std::size_t lo = 0;
    std::size_t hi = chunks_.size();
    while (lo < hi) {  // the first chunk whose last entry fails
      const std::size_t mid = lo + (hi - lo) / 2;
      if (holds(chunks_[mid].rects.back())) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == chunks_.size()) return size_;
    const std::vector<web::HitTestRect>& rects = chunks_[lo].rects;
    return starts_[lo] + static_cast<std::size_t>(std::ranges::partition_point(rects, holds) - rects.begin());
  }

  // Calls `visit(index, rect, context, top_layer)` for the entries from `first` on, in order, until it returns
  // false.
  template <class Visit>
  void visit_from(std::size_t first, Visit&& visit) const {
    if (first >= size_) return;
    for (std::size_t c = chunk_of(first); c < chunks_.size(); ++c) {
      const HitEntryRun& chunk = chunks_[c];
      for (std::size_t j = first > starts_[c] ? first - starts_[c] : 0; j < chunk.size(); ++j) {
        if (!visit(starts_[c] + j, chunk.rects[j], chunk.contexts[j], static_cast<bool>(chunk.top_layer[j]))) return;
      }
    }
  }

  // Calls `visit` as `visit_from(0, ...)` does, but only for the entries of chunks where a box that takes
  // pointer input may hold the point once scrolling has moved it; the others cannot answer a point query.
  template <class Visit>
  void visit_near(zog::draw::Vec2 point, const WebScrollContext& scroll, Visit&& visit) const {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      if (!may_hold(c, point, scroll)) continue;
      const HitEntryRun& chunk = chunks_[c];
      for (std::size_t j = 0; j < chunk.size(); ++j) {
        if (!visit(starts_[c] + j, chunk.rects[j], chunk.contexts[j], static_cast<bool>(chunk.top_layer[j]))) return;
      }
    }
  }

  // Every entry in order, as one run (for tests and traces).
  [[nodiscard]] HitEntryRun flattened() const;

 private:
  // The boxes of a chunk's entries that take pointer input, united per way of moving: those entries all move
  // by what `motion` (a context without clips) moves by.
  struct MotionBound {
    HitScrollContext motion;
    web::Rect bound;
  };

  [[nodiscard]] std::size_t chunk_of(std::size_t i) const;
  [[nodiscard]] bool may_hold(std::size_t chunk, zog::draw::Vec2 point, const WebScrollContext& scroll) const;
  [[nodiscard]] static std::vector<MotionBound> bounds_of(const HitEntryRun& chunk);
  // Cuts `run` into chunks put in place of chunks [from, to), and brings the starts up to date.
  void place(std::size_t from, std::size_t to, HitEntryRun run);

  std::vector<HitEntryRun> chunks_;  // none empty
  std::vector<std::vector<MotionBound>> bounds_;  // one list per chunk
  std::vector<std::size_t> starts_;  // the list index of each chunk's first entry
  std::size_t size_ = 0;
};

struct WebHitGeometry {
  // Topmost first: the first entry that holds a point is the node on top there.
  HitEntryList entries;
  // A sticky box under a transform moves in ways offsets cannot follow: the geometry is built again instead.
  bool sticky_under_transform = false;
  // By node id: its entries in the list.
  web::NodeTable<HitNodeEntries> by_node;
  std::size_t sticky_under_transform_nodes = 0;

  [[nodiscard]] std::size_t size() const { return entries.size(); }
  [[nodiscard]] bool empty() const { return entries.empty(); }
  [[nodiscard]] const web::HitTestRect& rect(std::size_t i) const { return entries.rect(i); }
  [[nodiscard]] const HitScrollContext& context(std::size_t i) const { return entries.context(i); }
  [[nodiscard]] bool top_layer(std::size_t i) const { return entries.top_layer(i); }
};

// The scrolling a query reads: each container's current offset in a dense table by node id, each sticky node's
// current translation, an amount added to every entry that is not fixed, and the document's own scroll. Queries
// take document points (the viewport point plus the document's scroll); a fixed entry stays where the viewport
// holds it, so the document's scroll is taken back off a point for it.
struct WebScrollContext {
  std::vector<zog::draw::Vec2> scroll_offsets;
  const web::NodeOffsetMap* sticky_now = nullptr;
  zog::draw::Vec2 extra;
  zog::draw::Vec2 page_scroll;

  [[nodiscard]] zog::draw::Vec2 offset(web::NodeId id) const {
    return id < scroll_offsets.size() ? scroll_offsets[id] : zog::draw::Vec2{};
  }
  void set_offset(web::NodeId id, zog::draw::Vec2 offset) {
    if (id >= scroll_offsets.size()) scroll_offsets.resize(std::size_t{id} + 1);
    scroll_offsets[id] = offset;
  }
};

// The geometry of a laid-out document from its paint records.
[[nodiscard]] WebHitGeometry build_web_hit_geometry(const web::ViewDocument& document, const web::PaintTable& paint);
// The same with a parent map the caller keeps current.
[[nodiscard]] WebHitGeometry build_web_hit_geometry(const web::ViewDocument& document, const web::PaintTable& paint,
                                                    const web::ParentMap& parents);
// Brings `geometry` up to the document after a change that can only have altered the entries of `nodes`
// (ascending; every node whose box, clips, order or scrolling may differ, subtrees included) and the removal of
// `went` (every node that left the document since, in any order): their entries are built again and merged in
// by the list order, those of nodes no longer live dropped, so that the result is what a whole build gives. Only
// the ancestor chains of `nodes` are read, and only the stretch of the list between the first and the last entry
// that changed is written, with the chunks it lies in.
void update_web_hit_geometry(WebHitGeometry& geometry, const web::ViewDocument& document,
                             const web::PaintTable& paint, const web::ParentMap& parents,
                             std::span<const web::NodeId> nodes, std::span<const web::NodeId> went);

// How far scrolling since the build moved a box of this context: a document point is the viewport point plus it.
[[nodiscard]] zog::draw::Vec2 scroll_delta(const HitScrollContext& context, const WebScrollContext& scroll);
[[nodiscard]] zog::draw::Vec2 clip_scroll_delta(const HitClipContext& context, bool fixed,
                                                const WebScrollContext& scroll);

// Whether the point lies in entry `index`'s box and in each of its clips that has a context (edges included).
[[nodiscard]] bool hit_rect_contains(const WebHitGeometry& geometry, std::size_t index, zog::draw::Vec2 point,
                                     const WebScrollContext& scroll);
// A copy of entry `index` with its box and clips where scrolling has moved them.
[[nodiscard]] web::HitTestRect node_rect_in_viewport(const WebHitGeometry& geometry, std::size_t index,
                                                     const WebScrollContext& scroll);
// The same two for an entry already at hand, as a walk of the list meets it.
[[nodiscard]] bool hit_rect_contains(const web::HitTestRect& entry, const HitScrollContext& context,
                                     zog::draw::Vec2 point, const WebScrollContext& scroll);
[[nodiscard]] web::HitTestRect node_rect_in_viewport(const web::HitTestRect& entry, const HitScrollContext& context,
                                                     const WebScrollContext& scroll);

// One match of a query: the entry moved into current coordinates, its index and its top-layer flag.
struct WebHit {
  web::HitTestRect rect;
  std::size_t index = 0;
  bool top_layer = false;
};
// The topmost entry that takes pointer input at the point.
[[nodiscard]] std::optional<WebHit> first_hit(const WebHitGeometry& geometry, zog::draw::Vec2 point,
                                              const WebScrollContext& scroll);
// Every entry that takes pointer input at the point, topmost first.
[[nodiscard]] std::vector<WebHit> all_hits(const WebHitGeometry& geometry, zog::draw::Vec2 point,
                                           const WebScrollContext& scroll);
// The first entry of the node, whether or not it takes pointer input, in current coordinates; found through the
// node table, without a walk of the list.
[[nodiscard]] std::optional<WebHit> node_hit(const WebHitGeometry& geometry, web::NodeId node,
                                             const WebScrollContext& scroll);

// One line describing a node for the input trace: "node=<id> tag=<tag> attrs=[id=... data-slot=...]
// box=(x,y wxh)", or "node=<text>" for a text that names no node of the document.
[[nodiscard]] std::string describe_trace_node(const web::ViewDocument* document, std::string_view id_text);

}  // namespace morva::scene
