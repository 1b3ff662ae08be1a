/*
 * Keeps the boxes a pointer can hit as one list, topmost first, and answers which of them lie
 * under a point at the current scroll. A build gives each rectangle a context naming what moves it
 * and its clips, so scrolling needs no rebuild: queries add a delta made from that context to the
 * point and test it against the unmoved rectangle. The entries sit in chunks that also keep bounds
 * per kind of motion, and a table by node records how many entries a node has and under which
 * order key. An update uses that table to find the entries of changed nodes, then rewrites just
 * the stretch between the first and last change. List and table must agree; when they do not, the
 * update falls back to merging the whole list and making the table anew.
 */
#include "morva-scene/input/web_hit_geometry.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "morva-web/layout/node_geometry.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

using zog::draw::Vec2;

// All four edges count as inside, so a point on the border shared by two boxes is in both, and the
// list order decides which one is hit first.
bool contains(const web::Rect& rect, Vec2 p) {
  return rect.x <= p.x && p.x <= rect.x + rect.width && rect.y <= p.y && p.y <= rect.y + rect.height;
}

// Subtracts the delta, the inverse of adding it to the point: testing p + d against a rectangle
// gives the same answer as testing p against the rectangle moved by d.
web::Rect moved(const web::Rect& rect, Vec2 by) { return {rect.x - by.x, rect.y - by.y, rect.width, rect.height}; }

// Gives what must be added to a point to reach the coordinates the rectangles were built in. With
// an ancestor scrolled down by 30 and a sticky shift that grew from 0 to 10, delta.y is 30 - 10 =
// 20: a box built at y 100 now shows at 80, and a point at y 85 is tested as 105.
Vec2 chain_delta(const ScrollAncestorList& ancestors, const StickyChain& sticky, bool fixed,
                 const WebScrollContext& scroll) {
  Vec2 delta;
  if (ancestors) {
    for (const web::NodeId id : *ancestors) {
      const Vec2 offset = scroll.offset(id);
      delta.x += offset.x;
      delta.y += offset.y;
    }
  }
  float sticky_x = 0;
  float sticky_y = 0;
  if (scroll.sticky_now != nullptr) {
    for (const web::NodeId id : sticky.ids) {
      // A sticky box absent from the current translations counts as shifted by zero, so the shift
      // it had at the build is taken back below.
      if (const auto now = scroll.sticky_now->find(id); now != scroll.sticky_now->end()) {
        sticky_x += now->second.first;
        sticky_y += now->second.second;
      }
    }
  } else {
    // Without current translations, the ones of the build stand.
    sticky_x = sticky.base_x;
    sticky_y = sticky.base_y;
  }
  // The built rectangles already include the base shift, so just the change since then counts. It
  // is subtracted because a sticky shift moves the box along its own direction, while a scroll
  // offset moves it the opposite way.
  delta.x -= sticky_x - sticky.base_x;
  delta.y -= sticky_y - sticky.base_y;
  // A fixed box takes the page scroll out of the point and ignores the extra offset; every other
  // box takes the extra offset and leaves the page scroll alone.
  if (fixed) {
    delta.x -= scroll.page_scroll.x;
    delta.y -= scroll.page_scroll.y;
  } else {
    delta.x += scroll.extra.x;
    delta.y += scroll.extra.y;
  }
  return delta;
}

// A modal dialog shows in the top layer, above everything and scrolling with nothing.
bool in_top_layer(const web::ViewDocument& document, web::NodeId id) {
  // The walk starts at the node itself, so the dialog's own box counts as well as its descendants.
  // A dialog that is not both open and fixed does not end the walk, since one further up may still
  // qualify.
  for (std::optional<web::NodeId> at = id; at; at = document.parent(*at)) {
    const web::ViewNode* node = document.node(*at);
    if (node == nullptr || !node->kind.is_element() || node->tag.as_str() != "dialog") continue;
    if (node->attributes.contains("open") && node->computed_style->position == css::PositionKind::Fixed) return true;
  }
  return false;
}

// The ancestors whose padding boxes make up a node's clip list, outermost first, as hit testing collects them.
class ClipOwners {
 public:
  ClipOwners(const web::ViewDocument& document, web::HitGeometry& hits) : document_(document), hits_(hits) {}

  // Works up the parents recursively and remembers each answer. A node shares its parent's list
  // unless the parent clips, in which case it gets a copy with the parent added last. The returned
  // reference outlives later insertions into the memo, because the vectors are held by shared
  // pointers and an entry is not replaced once made.
  const std::vector<web::NodeId>& of(web::NodeId id) {
    if (const auto found = memo_.find(id); found != memo_.end()) return *found->second;
    std::shared_ptr<const std::vector<web::NodeId>> list = none_;
    const web::ViewNode* node = document_.node(id);
    // A fixed node with no fixed ancestor is clipped by nothing above it, so its list is empty. A
    // fixed node inside another fixed one still inherits the list of its parent.
    const bool escapes = node != nullptr && node->computed_style->position == css::PositionKind::Fixed &&
                         !fixed_above(id);
    if (!escapes) {
      if (const std::optional<web::NodeId> up = hits_.parent(id)) {
        const std::vector<web::NodeId>& above = of(*up);
        if (hits_.clips_descendants(*up)) {
          auto grown = std::make_shared<std::vector<web::NodeId>>(above);
          grown->push_back(*up);
          list = std::move(grown);
        } else {
          list = memo_.at(*up);
        }
      }
    }
    return *memo_.emplace(id, std::move(list)).first->second;
  }

 private:
  // Looks strictly above the node; its own position does not count.
  bool fixed_above(web::NodeId id) {
    for (std::optional<web::NodeId> up = hits_.parent(id); up; up = hits_.parent(*up)) {
      const web::ViewNode* node = document_.node(*up);
      if (node != nullptr && node->computed_style->position == css::PositionKind::Fixed) return true;
    }
    return false;
  }

  const web::ViewDocument& document_;
  web::HitGeometry& hits_;
  const std::shared_ptr<const std::vector<web::NodeId>> none_ = std::make_shared<const std::vector<web::NodeId>>();
  std::unordered_map<web::NodeId, std::shared_ptr<const std::vector<web::NodeId>>> memo_;
};

// What moves each of the run's rectangles on later scrolls, appended in their order to its contexts and top-layer
// flags; whether one of them is a sticky box under a transform.
bool append_scroll_contexts(HitEntryRun& run, const web::ViewDocument& document, NodeChains& chains,
                            web::HitGeometry& hits) {
  ClipOwners owners(document, hits);
  const ScrollAncestorList none = std::make_shared<const std::vector<web::NodeId>>();
  // Many rectangles share the same clipping ancestors, so the context of each owner is worked out
  // once per call and copied from here.
  std::unordered_map<web::NodeId, HitClipContext> clip_contexts;
  bool sticky_under_transform = false;
  for (const web::HitTestRect& rect : run.rects) {
    const web::NodeId id = rect.node_id;
    const bool top = in_top_layer(document, id);
    HitScrollContext context;
    context.fixed = chains.fixed(id);
    // A rectangle in the top layer gets an empty ancestor list, so scrolling a container around
    // the dialog does not move it. Its sticky chain and fixed flag are still recorded.
    context.scroll_ancestors = top ? none : chains.scroll_ancestors(id);
    context.sticky = chains.sticky(id);
    // Clip contexts pair with the rectangle's clip rectangles by index, both outermost first. A
    // rectangle without clips needs none, which saves the walk up its ancestors.
    if (!rect.clip_rects.empty()) {
      const std::vector<web::NodeId>& clipping = owners.of(id);
      context.clip_contexts.reserve(clipping.size());
      for (const web::NodeId owner : clipping) {
        auto found = clip_contexts.find(owner);
        if (found == clip_contexts.end()) {
          found = clip_contexts.emplace(owner, HitClipContext{chains.scroll_ancestors(owner), chains.sticky(owner)})
                      .first;
        }
        context.clip_contexts.push_back(found->second);
      }
    }
    if (!context.sticky.ids.empty() && chains.transformed(id)) sticky_under_transform = true;
    run.contexts.push_back(std::move(context));
    run.top_layer.push_back(top);
  }
  return sticky_under_transform;
}

}  // namespace

// For callers without a parent map: collects one and passes it to the overload that does the work.
WebHitGeometry build_web_hit_geometry(const web::ViewDocument& document, const web::PaintTable& paint) {
  return build_web_hit_geometry(document, paint, web::collect_parent_map(document.nodes));
}

namespace {

// Notes the entries of `rects` in the node table.
void note_entries(WebHitGeometry& geometry, std::span<const web::HitTestRect> rects,
                  std::span<const HitScrollContext> contexts, NodeChains& chains) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const web::HitTestRect& rect = rects[i];
    HitNodeEntries& entries = geometry.by_node.at(rect.node_id);
    // The first entry met fixes the node's order key, and lookups search under that key alone. A
    // node being noted again must therefore be forgotten first, or it keeps its old key and its
    // count grows on top of the old one.
    if (entries.count == 0) entries.order_key = rect.order_key;
    ++entries.count;
    if (rect.is_popup) ++entries.popups;
    // The entry flag makes a node count once in the geometry's total, however many of its
    // rectangles are sticky under a transform.
    if (!entries.sticky_under_transform && !contexts[i].sticky.ids.empty() && chains.transformed(rect.node_id)) {
      entries.sticky_under_transform = true;
      ++geometry.sticky_under_transform_nodes;
    }
  }
}

// Forgets a node's entries in the node table.
void forget_entries(WebHitGeometry& geometry, web::NodeId id) {
  HitNodeEntries& entries = geometry.by_node.at(id);
  // The total must drop before the entry is cleared, since clearing wipes the flag that says this
  // node was counted.
  if (entries.sticky_under_transform) --geometry.sticky_under_transform_nodes;
  entries = {};
}

// Calls `visit(index)` for each entry of `id` in list order, as the node table places them (among the popups,
// which lead the list, and among the entries of the node's order key past them), until it returns false; how
// many it met.
template <class Visit>
std::size_t visit_entries(const WebHitGeometry& geometry, web::NodeId id, std::size_t popups, Visit&& visit) {
  const HitNodeEntries& entries = std::as_const(geometry.by_node)[id];
  if (entries.count == 0) return 0;
  std::size_t found = 0;
  bool more = true;
  // Popups are searched one by one from the front, and that scan is skipped for a node that has
  // none.
  if (entries.popups > 0) {
    geometry.entries.visit_from(0, [&](std::size_t i, const web::HitTestRect& rect, const HitScrollContext&, bool) {
      if (i >= popups) return false;
      if (rect.node_id == id) {
        ++found;
        more = visit(i);
      }
      return more;
    });
    if (!more) return found;
  }
  // Past the popups the list descends by order key.
  const std::size_t first = geometry.entries.partition_point([&](const web::HitTestRect& r) {
    return r.is_popup || r.order_key > entries.order_key;
  });
  geometry.entries.visit_from(first, [&](std::size_t i, const web::HitTestRect& rect, const HitScrollContext&, bool) {
    if (rect.order_key != entries.order_key) return false;
    if (rect.node_id != id) return true;
    ++found;
    return visit(i);
  });
  return found;
}

// How many popup entries lead the list.
std::size_t popup_count(const WebHitGeometry& geometry) {
  // A binary search, valid because the popups form an unbroken run at the front of the list.
  return geometry.entries.partition_point([](const web::HitTestRect& r) { return r.is_popup; });
}

// The list's indexes of the entries of `id`, appended to `out`; false when they are not where the node table
// says.
bool find_entries(const WebHitGeometry& geometry, web::NodeId id, std::size_t popups, std::vector<std::size_t>& out) {
  const std::size_t found = visit_entries(geometry, id, popups, [&](std::size_t i) {
    out.push_back(i);
    return true;
  });
  // A count short of the table's means some entries lie under another order key or the table is
  // out of step, so the indexes gathered are incomplete and must not be used.
  return found == std::as_const(geometry.by_node)[id].count;
}

// Equal pointers settle most comparisons cheaply; otherwise contents are compared, with a null
// list equal to an empty one.
bool same_list(const ScrollAncestorList& a, const ScrollAncestorList& b) {
  if (a == b) return true;
  const std::size_t size_a = a ? a->size() : 0;
  const std::size_t size_b = b ? b->size() : 0;
  return size_a == size_b && (size_a == 0 || *a == *b);
}

// Whether entry `i` of `a` and entry `j` of `b` are the same, with what moves them.
bool same_entry(const HitEntryList& a, std::size_t i, const HitEntryRun& b, std::size_t j) {
  // The ancestor lists must be compared by content here, because an update makes its contexts from
  // a new NodeChains and their pointers may differ from those kept in the list.
  const HitScrollContext& x = a.context(i);
  const HitScrollContext& y = b.contexts[j];
  return a.rect(i) == b.rects[j] && a.top_layer(i) == b.top_layer[j] && x.fixed == y.fixed &&
         x.sticky == y.sticky && same_list(x.scroll_ancestors, y.scroll_ancestors) &&
         std::ranges::equal(x.clip_contexts, y.clip_contexts, [](const HitClipContext& p, const HitClipContext& q) {
           return p.sticky == q.sticky && same_list(p.scroll_ancestors, q.scroll_ancestors);
         });
}

// The old whole-list merge, for a list whose node table cannot be trusted.
void merge_whole(WebHitGeometry& geometry, HitEntryRun& fresh, const web::ViewDocument& document,
                 std::span<const web::NodeId> nodes, NodeChains& chains) {
  // Moves all the entries out and merges them with the fresh ones into a new geometry, whose node
  // table starts empty, so no stale count survives.
  HitEntryRun old;
  geometry.entries.take_range(0, geometry.size(), old);
  WebHitGeometry merged;
  HitEntryRun run;
  run.reserve(old.size() + fresh.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    const web::NodeId id = old.rects[i].node_id;
    // Drops the old entries of changed nodes, whose replacements are in `fresh`, and those of
    // nodes no longer in the document. The binary search requires `nodes` to be sorted ascending.
    if (std::ranges::binary_search(nodes, id) || !document.contains(id)) continue;
    for (; next < fresh.size() && web::hit_rect_above(fresh.rects[next], old.rects[i]); ++next) run.take(fresh, next);
    run.take(old, i);
  }
  for (; next < fresh.size(); ++next) run.take(fresh, next);
  // The table is filled while `run` still holds its entries; the assign after it moves them away.
  note_entries(merged, run.rects, run.contexts, chains);
  merged.sticky_under_transform = merged.sticky_under_transform_nodes > 0;
  merged.entries.assign(std::move(run));
  geometry = std::move(merged);
}

}  // namespace

void HitEntryRun::reserve(std::size_t count) {
  rects.reserve(count);
  contexts.reserve(count);
  top_layer.reserve(count);
}

// Moves the rectangle and context out but leaves the slot in `from`, so its size and indexes stay
// as they were while a loop runs over it. Each index should be taken once, since a second take
// would move an emptied entry.
void HitEntryRun::take(HitEntryRun& from, std::size_t i) {
  rects.push_back(std::move(from.rects[i]));
  contexts.push_back(std::move(from.contexts[i]));
  top_layer.push_back(from.top_layer[i]);
}

// The chunk holding an entry is the last one starting at or before it: with starts 0, 100, 200,
// index 100 has its upper bound at position 2 and so lies in chunk 1. The list must not be empty,
// or the subtraction wraps around.
std::size_t HitEntryList::chunk_of(std::size_t i) const {
  return static_cast<std::size_t>(std::ranges::upper_bound(starts_, i) - starts_.begin()) - 1;
}

const web::HitTestRect& HitEntryList::rect(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("hit entry index");
  const std::size_t c = chunk_of(i);
  return chunks_[c].rects[i - starts_[c]];
}

const HitScrollContext& HitEntryList::context(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("hit entry index");
  const std::size_t c = chunk_of(i);
  return chunks_[c].contexts[i - starts_[c]];
}

bool HitEntryList::top_layer(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("hit entry index");
  const std::size_t c = chunk_of(i);
  return chunks_[c].top_layer[i - starts_[c]];
}

void HitEntryList::assign(HitEntryRun run) { place(0, chunks_.size(), std::move(run)); }

// Puts `run` in place of the entries from `low` up to but not including `high`; equal bounds make
// it a plain insertion, and bounds past the end are clamped. Chunks outside the stretch keep their
// entries, apart from a neighbour that may be joined.
void HitEntryList::replace(std::size_t low, std::size_t high, HitEntryRun run) {
  high = std::min(high, size_);
  low = std::min(low, high);
  if (chunks_.empty()) {
    place(0, 0, std::move(run));
    return;
  }
  // The chunks the stretch lies in: the one holding `low` (the last when it is the end) to the one holding the
  // entry before `high`.
  const std::size_t first = low == size_ ? chunks_.size() - 1 : chunk_of(low);
  const std::size_t last = high > low ? chunk_of(high - 1) : first;
  HitEntryRun merged;
  // Room for what stays before the stretch, the new entries and what stays after it. With chunks
  // of 100 starting at 0, 100 and 200, replacing 150 to 230 by 10 entries touches chunks 1 and 2
  // and needs 50 + 10 + 70 = 130.
  merged.reserve(low - starts_[first] + run.size() + starts_[last] + chunks_[last].size() - high);
  HitEntryRun& head = chunks_[first];
  for (std::size_t j = 0; j < low - starts_[first]; ++j) merged.take(head, j);
  for (std::size_t j = 0; j < run.size(); ++j) merged.take(run, j);
  // Head and tail may be the same chunk. The two loops then take separate parts of it, below `low`
  // and from `high` on, so no entry is moved twice.
  HitEntryRun& tail = chunks_[last];
  for (std::size_t j = high - starts_[last]; j < tail.size(); ++j) merged.take(tail, j);
  std::size_t from = first;
  std::size_t to = last + 1;
  // A stretch too short for a chunk of its own joins a neighbour.
  if (merged.size() < kChunk / 2 && to - from < chunks_.size()) {
    if (to < chunks_.size()) {
      HitEntryRun& next = chunks_[to++];
      for (std::size_t j = 0; j < next.size(); ++j) merged.take(next, j);
    } else {
      // No chunk follows, so the previous one is joined. It exists because the condition above
      // found a chunk outside the stretch, and its entries must come first to keep the list's
      // order.
      HitEntryRun joined = std::move(chunks_[--from]);
      joined.reserve(joined.size() + merged.size());
      for (std::size_t j = 0; j < merged.size(); ++j) joined.take(merged, j);
      merged = std::move(joined);
    }
  }
  place(from, to, std::move(merged));
}

// Moves the entries out without shrinking the list: the slots, starts and bounds remain. The
// caller must then replace that same range or discard the list, as both callers here do.
void HitEntryList::take_range(std::size_t low, std::size_t high, HitEntryRun& into) {
  high = std::min(high, size_);
  if (low >= high) return;
  into.reserve(into.size() + (high - low));
  for (std::size_t c = chunk_of(low); c < chunks_.size() && starts_[c] < high; ++c) {
    HitEntryRun& chunk = chunks_[c];
    const std::size_t end = std::min(chunk.size(), high - starts_[c]);
    for (std::size_t j = low > starts_[c] ? low - starts_[c] : 0; j < end; ++j) into.take(chunk, j);
  }
}

// Swaps chunks `from` up to but not including `to` for the entries of `run`, cut into new chunks,
// and brings bounds, starts and size back in line. An empty run adds no chunk, so there are no
// empty chunks and the starts strictly increase.
void HitEntryList::place(std::size_t from, std::size_t to, HitEntryRun run) {
  const std::size_t n = run.size();
  // Rounding down keeps pieces from being small: a run of at least kChunk entries is cut into
  // pieces of kChunk to just under twice that. If kChunk were 100, 251 entries would make two
  // pieces, of 126 and 125.
  const std::size_t pieces = n == 0 ? 0 : std::max<std::size_t>(1, n / kChunk);
  std::vector<HitEntryRun> cut(pieces);
  if (pieces == 1) {
    cut.front() = std::move(run);
  } else {
    std::size_t at = 0;
    for (std::size_t p = 0; p < pieces; ++p) {
      const std::size_t count = n / pieces + (p < n % pieces ? 1 : 0);
      cut[p].reserve(count);
      for (std::size_t j = 0; j < count; ++j) cut[p].take(run, at++);
    }
  }
  std::vector<std::vector<MotionBound>> cut_bounds;
  cut_bounds.reserve(pieces);
  // Bounds are read from the pieces before these are moved into the list, and both lists then get
  // the same edit so that they stay parallel.
  for (const HitEntryRun& chunk : cut) cut_bounds.push_back(bounds_of(chunk));
  const auto put = [&](auto& list, auto& pieces_of) {
    const auto at = list.begin() + static_cast<std::ptrdiff_t>(from);
    // When the number of chunks does not change, they are overwritten where they are and the later
    // chunks need not shift.
    if (pieces == to - from) {
      std::ranges::move(pieces_of, at);
    } else {
      list.erase(at, list.begin() + static_cast<std::ptrdiff_t>(to));
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(from), std::make_move_iterator(pieces_of.begin()),
                  std::make_move_iterator(pieces_of.end()));
    }
  };
  put(chunks_, cut);
  put(bounds_, cut_bounds);
  starts_.resize(chunks_.size());
  // Chunks before `from` are untouched, so their starts still hold; all later ones are renumbered
  // because the number of entries before them may have changed.
  std::size_t start = from == 0 ? 0 : starts_[from - 1] + chunks_[from - 1].size();
  for (std::size_t c = from; c < chunks_.size(); ++c) {
    starts_[c] = start;
    start += chunks_[c].size();
  }
  size_ = start;
}

// Makes one bounding box for each distinct motion in the chunk, since rectangles that move
// together keep a common box at every scroll. Clips are left out: they can only take area away, so
// the box still covers whatever can be hit.
std::vector<HitEntryList::MotionBound> HitEntryList::bounds_of(const HitEntryRun& chunk) {
  std::vector<MotionBound> bounds;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const web::HitTestRect& rect = chunk.rects[i];
    // Rectangles that cannot be hit add nothing to the bounds, so a chunk's bounds say nothing
    // about where those lie.
    if (!rect.hit_testable) continue;
    const HitScrollContext& context = chunk.contexts[i];
    const auto same = [&](const MotionBound& b) {
      return b.motion.fixed == context.fixed && b.motion.sticky == context.sticky &&
             same_list(b.motion.scroll_ancestors, context.scroll_ancestors);
    };
    auto found = std::ranges::find_if(bounds, same);
    if (found == bounds.end()) {
      HitScrollContext motion;
      motion.scroll_ancestors = context.scroll_ancestors;
      motion.sticky = context.sticky;
      motion.fixed = context.fixed;
      bounds.push_back(MotionBound{std::move(motion), rect.rect});
      continue;
    }
    web::Rect& b = found->bound;
    const float left = std::min(b.x, rect.rect.x);
    const float top = std::min(b.y, rect.rect.y);
    const float right = std::max(b.x + b.width, rect.rect.x + rect.rect.width);
    const float bottom = std::max(b.y + b.height, rect.rect.y + rect.rect.height);
    // The union of both boxes: x 0 width 10 joined with x 20 width 10 gives x 0 width 30, gap
    // included.
    b = {left, top, right - left, bottom - top};
  }
  return bounds;
}

// False means no hit-testable entry of the chunk contains the point; true means just that one
// might, as the boxes include gaps and ignore clips. The delta is worked out once per motion
// rather than per entry.
bool HitEntryList::may_hold(std::size_t chunk, Vec2 point, const WebScrollContext& scroll) const {
  return std::ranges::any_of(bounds_[chunk], [&](const MotionBound& b) {
    const Vec2 d = scroll_delta(b.motion, scroll);
    return contains(b.bound, {point.x + d.x, point.y + d.y});
  });
}

// Copies rather than takes, so the list stays usable.
HitEntryRun HitEntryList::flattened() const {
  HitEntryRun run;
  run.reserve(size_);
  for (const HitEntryRun& chunk : chunks_) {
    run.rects.insert(run.rects.end(), chunk.rects.begin(), chunk.rects.end());
    run.contexts.insert(run.contexts.end(), chunk.contexts.begin(), chunk.contexts.end());
    run.top_layer.insert(run.top_layer.end(), chunk.top_layer.begin(), chunk.top_layer.end());
  }
  return run;
}

WebHitGeometry build_web_hit_geometry(const web::ViewDocument& document, const web::PaintTable& paint,
                                      const web::ParentMap& parents) {
  WebHitGeometry geometry;
  HitEntryRun run;
  run.rects = web::build_hit_test_rects(document, paint, parents);
  run.contexts.reserve(run.rects.size());
  run.top_layer.reserve(run.rects.size());
  NodeChains chains(document);
  web::HitGeometry hits(document, parents);
  // Contexts must be appended before the entries are noted, as the node table reads them by the
  // same index, and the run is given to the list last because that moves it away.
  geometry.sticky_under_transform = append_scroll_contexts(run, document, chains, hits);
  note_entries(geometry, run.rects, run.contexts, chains);
  geometry.entries.assign(std::move(run));
  return geometry;
}

// Brings the list up to date for `nodes`, whose rectangles are built again, and for those of
// `went` that have left the document. `nodes` must be sorted, as the whole-list merge searches it
// by halves.
void update_web_hit_geometry(WebHitGeometry& geometry, const web::ViewDocument& document,
                             const web::PaintTable& paint, const web::ParentMap& parents,
                             std::span<const web::NodeId> nodes, std::span<const web::NodeId> went) {
  HitEntryRun fresh;
  fresh.rects = web::build_hit_test_rects_of(document, paint, parents, nodes);
  NodeChains chains(document);
  web::HitGeometry hits(document, parents, false);
  (void)append_scroll_contexts(fresh, document, chains, hits);

  // The entries that go: those of `nodes` and of the nodes that went, found through the node table.
  std::vector<web::NodeId> leaving(nodes.begin(), nodes.end());
  // A node in `went` that is still in the document keeps its entries, and one without entries has
  // nothing to remove.
  for (const web::NodeId id : went) {
    if (std::as_const(geometry.by_node)[id].count > 0 && !document.contains(id)) leaving.push_back(id);
  }
  const std::size_t popups = popup_count(geometry);
  // A node whose entries came out as they were keeps them where they are (an ancestor's, often far down the
  // list, mostly do), so that the stretch written stays near what changed.
  std::unordered_map<web::NodeId, std::vector<std::size_t>> fresh_of;
  // Indexes are gathered in ascending order, so a node's new entries can be compared pairwise with
  // its old ones, which the lookup also yields in list order.
  for (std::size_t i = 0; i < fresh.size(); ++i) fresh_of[fresh.rects[i].node_id].push_back(i);
  std::vector<bool> fresh_kept(fresh.size(), false);
  std::vector<std::size_t> gone;
  std::vector<std::size_t> own;
  bool found = true;
  // Besides filtering, the predicate collects results: an unchanged node leaves `leaving` and has
  // its fresh entries marked as kept, while a changed one stays and adds its old indexes to
  // `gone`. After one failed lookup the rest are not searched, since the whole merge takes over.
  std::erase_if(leaving, [&](web::NodeId id) {
    own.clear();
    found = found && find_entries(geometry, id, popups, own);
    const auto at = fresh_of.find(id);
    const bool same = found && at != fresh_of.end() && at->second.size() == own.size() &&
                      std::ranges::equal(own, at->second, [&](std::size_t old, std::size_t now) {
                        return same_entry(geometry.entries, old, fresh, now);
                      });
    if (same) {
      for (const std::size_t i : at->second) fresh_kept[i] = true;
    } else {
      gone.insert(gone.end(), own.begin(), own.end());
    }
    return same;
  });
  // This has to come before anything is removed: the geometry is still untouched and `fresh` still
  // holds the kept entries too, which the whole merge needs because it drops all old entries of
  // `nodes`.
  if (!found) {
    merge_whole(geometry, fresh, document, nodes, chains);
    return;
  }
  if (std::ranges::find(fresh_kept, true) != fresh_kept.end()) {
    HitEntryRun rest;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      if (!fresh_kept[i]) rest.take(fresh, i);
    }
    fresh = std::move(rest);
  }
  // The indexes were gathered node by node, and a node listed twice adds its own twice. The code
  // below relies on them ascending without repeats, for the ends of the stretch and for the single
  // cursor that skips them.
  std::ranges::sort(gone);
  gone.erase(std::ranges::unique(gone).begin(), gone.end());
  // Must precede noting the fresh entries, so that changed nodes start again from zero with a new
  // order key. Nodes whose entries were kept are no longer in `leaving` and keep their counts.
  for (const web::NodeId id : leaving) forget_entries(geometry, id);

  // Where each fresh entry goes among the old ones (entries of different nodes never tie, so this is the order a
  // whole build sorts into); only the stretch from the first to the last change is written.
  std::vector<std::size_t> places;
  places.reserve(fresh.size());
  for (const web::HitTestRect& rect : fresh.rects) {
    // A place is the number of old entries above the fresh one, counted with those about to go. It
    // has to be found before entries are moved out of the list, which would empty the rectangles
    // compared here.
    places.push_back(geometry.entries.partition_point(
        [&](const web::HitTestRect& old) { return web::hit_rect_above(old, rect); }));
  }
  note_entries(geometry, fresh.rects, fresh.contexts, chains);
  geometry.sticky_under_transform = geometry.sticky_under_transform_nodes > 0;
  if (gone.empty() && places.empty()) return;
  // Starting values that any real index replaces through the minimum and maximum below.
  std::size_t low = geometry.size();
  std::size_t high = 0;
  if (!gone.empty()) {
    low = gone.front();
    high = gone.back() + 1;
  }
  if (!places.empty()) {
    low = std::min(low, places.front());
    // A fresh entry goes in front of the old entry at its place, so that old entry need not be
    // rewritten and no one is added. With `gone` {5} and places {3, 9}, the stretch is 3 up to but
    // not including 9.
    high = std::max(high, places.back());
  }
  HitEntryRun old;
  geometry.entries.take_range(low, high, old);
  HitEntryRun stretch;
  stretch.reserve(high - low + fresh.size());
  std::size_t next = 0;
  std::size_t next_gone = 0;
  for (std::size_t i = low; i < high; ++i) {
    // Fresh entries go in front of the old one at their place. With `gone` {5} and places {5, 7},
    // the stretch is 5 to 7: the first fresh entry is written, old 5 is skipped, old 6 is kept,
    // and the second fresh entry follows after the loop.
    for (; next < fresh.size() && places[next] <= i; ++next) stretch.take(fresh, next);
    if (next_gone < gone.size() && gone[next_gone] == i) {
      ++next_gone;
      continue;
    }
    stretch.take(old, i - low);
  }
  // What remains has its place at the end of the stretch. When entries are just inserted at a
  // single place, `low` equals `high`, the loop above does not run and all of them are written
  // here.
  for (; next < fresh.size(); ++next) stretch.take(fresh, next);
  geometry.entries.replace(low, high, std::move(stretch));
}

Vec2 scroll_delta(const HitScrollContext& context, const WebScrollContext& scroll) {
  return chain_delta(context.scroll_ancestors, context.sticky, context.fixed, scroll);
}

// The clip moves with the chains of its owner but with the fixed flag of the entry being clipped.
Vec2 clip_scroll_delta(const HitClipContext& context, bool fixed, const WebScrollContext& scroll) {
  return chain_delta(context.scroll_ancestors, context.sticky, fixed, scroll);
}

bool hit_rect_contains(const web::HitTestRect& entry, const HitScrollContext& context, Vec2 point,
                       const WebScrollContext& scroll) {
  const Vec2 d = scroll_delta(context, scroll);
  if (!contains(entry.rect, {point.x + d.x, point.y + d.y})) return false;
  // Clip rectangles without a matching context are not tested.
  const std::size_t clips = std::min(entry.clip_rects.size(), context.clip_contexts.size());
  for (std::size_t i = 0; i < clips; ++i) {
    const Vec2 di = clip_scroll_delta(context.clip_contexts[i], context.fixed, scroll);
    if (!contains(entry.clip_rects[i], {point.x + di.x, point.y + di.y})) return false;
  }
  return true;
}

bool hit_rect_contains(const WebHitGeometry& geometry, std::size_t index, Vec2 point, const WebScrollContext& scroll) {
  return hit_rect_contains(geometry.rect(index), geometry.context(index), point, scroll);
}

// Returns a copy moved to where it shows now. Each clip moves by its own delta, as its owner may
// scroll differently from the entry; clips without a context stay where they were built.
web::HitTestRect node_rect_in_viewport(const web::HitTestRect& entry, const HitScrollContext& context,
                                       const WebScrollContext& scroll) {
  web::HitTestRect out = entry;
  out.rect = moved(out.rect, scroll_delta(context, scroll));
  const std::size_t clips = std::min(out.clip_rects.size(), context.clip_contexts.size());
  for (std::size_t i = 0; i < clips; ++i) {
    out.clip_rects[i] = moved(out.clip_rects[i], clip_scroll_delta(context.clip_contexts[i], context.fixed, scroll));
  }
  return out;
}

web::HitTestRect node_rect_in_viewport(const WebHitGeometry& geometry, std::size_t index,
                                       const WebScrollContext& scroll) {
  return node_rect_in_viewport(geometry.rect(index), geometry.context(index), scroll);
}

// Entries are visited topmost first, so the first that passes is the answer and returning false
// ends the walk. The index in the result holds until the geometry is next updated.
std::optional<WebHit> first_hit(const WebHitGeometry& geometry, Vec2 point, const WebScrollContext& scroll) {
  std::optional<WebHit> hit;
  geometry.entries.visit_near(
      point, scroll, [&](std::size_t i, const web::HitTestRect& rect, const HitScrollContext& context, bool top) {
        if (!rect.hit_testable || !hit_rect_contains(rect, context, point, scroll)) return true;
        hit = WebHit{node_rect_in_viewport(rect, context, scroll), i, top};
        return false;
      });
  return hit;
}

// Applies the same test as first_hit but goes on to the end, so hits come topmost first and a node
// with several rectangles under the point appears several times.
std::vector<WebHit> all_hits(const WebHitGeometry& geometry, Vec2 point, const WebScrollContext& scroll) {
  std::vector<WebHit> out;
  geometry.entries.visit_near(
      point, scroll, [&](std::size_t i, const web::HitTestRect& rect, const HitScrollContext& context, bool top) {
        if (rect.hit_testable && hit_rect_contains(rect, context, point, scroll)) {
          out.push_back(WebHit{node_rect_in_viewport(rect, context, scroll), i, top});
        }
        return true;
      });
  return out;
}

// Finds the node's topmost entry without a point and without asking whether it can be hit, so it
// also serves nodes that ignore the pointer.
std::optional<WebHit> node_hit(const WebHitGeometry& geometry, web::NodeId node, const WebScrollContext& scroll) {
  std::optional<std::size_t> first;
  (void)visit_entries(geometry, node, popup_count(geometry), [&](std::size_t i) {
    first = i;
    return false;
  });
  // The table's count tells a node with no entries from one the lookup missed, so the full scan
  // runs just for the latter.
  if (!first && std::as_const(geometry.by_node)[node].count > 0) {
    // Entries of one node under different order keys: the node table places only the first key's.
    geometry.entries.visit_from(0, [&](std::size_t i, const web::HitTestRect& rect, const HitScrollContext&, bool) {
      if (rect.node_id == node) first = i;
      return !first;
    });
  }
  if (!first) return std::nullopt;
  return WebHit{node_rect_in_viewport(geometry, *first, scroll), *first, geometry.top_layer(*first)};
}

// Gives a line such as node=12 tag=div attrs=[id=menu role=list] box=(0.0,10.0 200.0x40.0). An id
// that does not parse, a null document or an unknown node gives just the node= part with the text
// as passed in.
std::string describe_trace_node(const web::ViewDocument* document, std::string_view id_text) {
  const std::optional<web::NodeId> id = web::parse_u32(id_text);
  const web::ViewNode* node = id && document != nullptr ? document->node(*id) : nullptr;
  if (node == nullptr) return "node=" + std::string(id_text);
  static constexpr std::array<std::string_view, 9> kNamed = {
      "id", "data-slot", "role", "data-state", "aria-expanded", "data-probe", "data-probe-trigger",
      "data-probe-content", "data-probe-item"};
  std::vector<std::string> items;
  for (const std::string_view name : kNamed) {
    if (const std::optional<std::string_view> value = node->attributes.get(name)) {
      items.push_back(std::string(name) + "=" + std::string(*value));
    }
  }
  std::vector<std::string> probes;
  for (const auto& [name, value] : node->attributes) {
    if (!name.starts_with("data-probe-") || std::ranges::find(kNamed, name) != kNamed.end()) continue;
    probes.push_back(name + "=" + value);
  }
  // Sorted so that the line does not depend on the order in which the node holds its attributes;
  // the named ones keep the fixed order of the table above.
  std::ranges::sort(probes);
  items.insert(items.end(), probes.begin(), probes.end());
  std::string attrs;
  for (const std::string& item : items) attrs += (attrs.empty() ? "" : " ") + item;
  const web::NodeGeometry& box = web::geometry(*document, *id);
  char tail[160];
  // snprintf stops at the size of the buffer, so extreme box values shorten the text rather than
  // overrun it.
  std::snprintf(tail, sizeof tail, "] box=(%.1f,%.1f %.1fx%.1f)", box.x, box.y, box.width, box.height);
  const std::string tag(node->kind.is_element() ? node->tag.as_str() : std::string_view("#text"));
  return "node=" + std::string(id_text) + " tag=" + tag + " attrs=[" + attrs + tail;
}

}  // namespace morva::scene
