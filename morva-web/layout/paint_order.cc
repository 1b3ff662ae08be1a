#include "morva-web/layout/paint_order.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

#include "morva-web/dom/node_slots.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::web {
namespace {

constexpr std::uint64_t kUnreached = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kScattered = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kLargestRank = 2147483647;
constexpr std::int64_t kNoKey = -1;
using Ranked = PaintOrderIndex::Entry;

// What the order needs of one live node.
struct Entry {
  NodeId id = 0;
  std::int8_t layer = 0;  // -1 synthetic pseudo, 1 positioned, 0 otherwise
  bool context = false;
  std::int32_t z = 0;  // a stacking context's own z-index
  std::uint64_t order = kUnreached;
  std::uint32_t first_child = 0;  // the entry's children in `children_`, by (layer, tree order, map order)
  std::uint32_t child_count = 0;
  std::int32_t order_property = 0;  // the node's `order`, which places it among the items of a flex or grid box
  bool orders_children = false;     // a flex or grid container: its children paint in order-modified order
  std::optional<NodeId> parent;
  std::span<const NodeId> tree_children;  // the node's own list
};

// The keys that place a node among its siblings and decide whether its descendants paint in its own context.
std::uint64_t packed_keys(const Entry& entry) {
  return (std::uint64_t{static_cast<std::uint8_t>(entry.layer + 1)} << 40) | (std::uint64_t{entry.context} << 32) |
         static_cast<std::uint32_t>(entry.z);
}

std::int32_t capped(std::int64_t rank) { return static_cast<std::int32_t>(std::min(rank, kLargestRank)); }

// The ranking of a set of nodes: the whole document, or one subtree taken on its own (its root then is the
// only node without a parent among them). Per-node data lives in vectors: `slots_` and `slot_` map an id to its
// entry.
class PaintOrder {
 public:
  explicit PaintOrder(std::size_t expected) { entries_.reserve(expected); }

  void add(NodeId id, const ViewNode& node) {
    Entry entry;
    entry.id = id;
    const bool pseudo = is_synthetic_pseudo(node);
    entry.layer = pseudo ? -1 : (node.computed_style->position != css::PositionKind::Static ? 1 : 0);
    entry.context = forms_stacking_context(node);
    if (entry.context) entry.z = node.computed_style->z_index.value_or(0);
    entry.parent = node.parent;
    entry.tree_children = node.children;
    const css::ComputedStyle& style = node.computed_style;
    entry.order_property = style.order;
    entry.orders_children = style.display == css::Display::Flex || style.display == css::Display::InlineFlex ||
                            style.display == css::Display::Grid || style.display == css::Display::InlineGrid;
    max_id_ = std::max(max_id_, id);
    entries_.push_back(entry);
  }

  // Numbers the entries in tree order from `root` and groups them under their parents.
  void link(NodeId root) {
    const NodeId largest = std::max(max_id_, root);
    if (static_cast<std::size_t>(largest) < 2 * entries_.size() + 64) {
      slots_ = NodeSlots::range(0, largest);
    } else {
      // A subtree of a large page: slots for its own ids only.
      std::vector<NodeId> ids{root};
      ids.reserve(entries_.size() + 1);
      for (const Entry& entry : entries_) ids.push_back(entry.id);
      slots_ = NodeSlots::covering(std::move(ids));
    }
    slot_.assign(slots_.size(), kNone);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) slot_[*slots_.slot(entries_[i].id)] = i;
    number_in_tree_order(root);
    link_children();
  }

  // Each entry's rank from 0, in entry order.
  std::vector<std::int32_t> ranks() {
    std::vector<std::int32_t> rank(entries_.size(), -1);
    std::int64_t next = 0;
    const auto give = [&](std::uint32_t i) { rank[i] = capped(next++); };
    // Each frame is one stacking context's members in paint order; a member that is itself a context is
    // followed by its own members before the next one.
    struct Frame {
      std::vector<std::uint32_t> members;
      std::size_t next = 0;
    };
    std::vector<Frame> frames;
    frames.push_back({members_of(tops_.data(), tops_.size(), &top_frame_has_z_), 0});
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.next == frame.members.size()) {
        frames.pop_back();
        continue;
      }
      const std::uint32_t member = frame.members[frame.next++];
      give(member);
      const Entry& entry = entries_[member];
      if (entry.context) {
        frames.push_back({members_of(children_.data() + entry.first_child, entry.child_count, nullptr), 0});
      }
    }
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      if (rank[i] >= 0) continue;
      give(i);  // parent links in a cycle never reach a top: last
      cycle_ = true;
    }
    return rank;
  }

  // For each entry, one past the last rank of its unit (the entry and everything below it by parent links)
  // when the unit's ranks are one run starting at the entry's own, `kScattered` otherwise; and the number of
  // entries in each unit.
  struct Units {
    std::vector<std::uint32_t> end;
    std::vector<std::uint32_t> size;
  };
  [[nodiscard]] Units units(const std::vector<std::int32_t>& rank) const {
    Units units;
    std::vector<std::uint32_t>& ends = units.end;
    ends.assign(entries_.size(), kScattered);
    units.size.assign(entries_.size(), 1);
    std::vector<std::uint32_t> walk;
    walk.reserve(entries_.size());
    std::vector<std::uint32_t> stack(tops_.rbegin(), tops_.rend());
    while (!stack.empty()) {
      const std::uint32_t i = stack.back();
      stack.pop_back();
      walk.push_back(i);
      const Entry& entry = entries_[i];
      stack.insert(stack.end(), children_.begin() + entry.first_child,
                   children_.begin() + entry.first_child + entry.child_count);
    }
    struct Extent {
      std::int64_t size = 0;
      std::int64_t low = 0;
      std::int64_t high = 0;
    };
    std::vector<Extent> extents(entries_.size());
    // Children come after their parent in the walk, so the reverse walk meets them first.
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
      const Entry& entry = entries_[*it];
      Extent extent{1, rank[*it], rank[*it]};
      for (std::uint32_t c = 0; c < entry.child_count; ++c) {
        const Extent& child = extents[children_[entry.first_child + c]];
        extent.size += child.size;
        extent.low = std::min(extent.low, child.low);
        extent.high = std::max(extent.high, child.high);
      }
      extents[*it] = extent;
      units.size[*it] = static_cast<std::uint32_t>(std::min<std::int64_t>(extent.size, kScattered - 1));
      if (extent.low == rank[*it] && extent.high - extent.low + 1 == extent.size) {
        ends[*it] = static_cast<std::uint32_t>(rank[*it] + extent.size);
      }
    }
    return units;
  }

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] const Entry& entry(std::uint32_t i) const { return entries_[i]; }
  [[nodiscard]] std::span<const std::uint32_t> tops() const { return tops_; }
  // The walk from the root met some node twice.
  [[nodiscard]] bool met_twice() const { return met_twice_; }
  // Some entry's parent links never reach a top.
  [[nodiscard]] bool has_cycle() const { return cycle_; }
  // A member of the outermost frame (the tops and what paints with them) carries a z-index other than 0.
  [[nodiscard]] bool top_frame_has_z() const { return top_frame_has_z_; }

 private:
  std::uint32_t slot(NodeId id) const {
    const std::optional<std::size_t> at = slots_.slot(id);
    return at ? slot_[*at] : kNone;
  }

  // Pre-order indexes of a depth-first walk from the root; an id met again takes the later index and is not
  // walked again.
  void number_in_tree_order(NodeId root) {
    std::vector<bool> met(slot_.size(), false);
    std::vector<NodeId> stack{root};
    std::uint64_t counter = 0;
    while (!stack.empty()) {
      const NodeId id = stack.back();
      stack.pop_back();
      const std::optional<std::size_t> at = slots_.slot(id);
      const std::uint32_t i = at ? slot_[*at] : kNone;
      const bool seen = at ? met[*at] : !outside_.insert(id).second;
      if (seen) {
        met_twice_ = true;
        if (i != kNone) entries_[i].order = counter;
        continue;
      }
      if (at) met[*at] = true;
      if (i != kNone) entries_[i].order = counter;
      ++counter;
      if (i != kNone) {
        const std::span<const NodeId> children = entries_[i].tree_children;
        stack.insert(stack.end(), children.rbegin(), children.rend());
      }
    }
  }

  // Each entry's children by parent link, sorted by step; entries without a parent among the entries are the
  // tops.
  void link_children() {
    std::vector<std::uint32_t> parent(entries_.size(), kNone);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      const std::uint32_t p = entries_[i].parent ? slot(*entries_[i].parent) : kNone;
      if (p != kNone && p != i) {
        parent[i] = p;
        ++entries_[p].child_count;
      } else {
        tops_.push_back(i);
      }
    }
    std::uint32_t offset = 0;
    for (Entry& entry : entries_) {
      entry.first_child = offset;
      offset += entry.child_count;
      entry.child_count = 0;
    }
    children_.resize(offset);
    for (std::uint32_t c = 0; c < entries_.size(); ++c) {
      if (parent[c] == kNone) continue;
      Entry& p = entries_[parent[c]];
      children_[p.first_child + p.child_count++] = c;
    }
    // The items of a flex or grid container paint in order-modified document order (CSS Flexbox and CSS Grid,
    // "order"): by their `order`, then as the tree has them.
    const auto by_step = [this](bool by_order_property) {
      return [this, by_order_property](std::uint32_t a, std::uint32_t b) {
        const Entry& x = entries_[a];
        const Entry& y = entries_[b];
        if (x.layer != y.layer) return x.layer < y.layer;
        if (by_order_property && x.order_property != y.order_property) return x.order_property < y.order_property;
        if (x.order != y.order) return x.order < y.order;
        return x.id < y.id;
      };
    };
    for (const Entry& entry : entries_) {
      if (entry.child_count > 1) {
        std::sort(children_.begin() + entry.first_child, children_.begin() + entry.first_child + entry.child_count,
                  by_step(entry.orders_children));
      }
    }
    std::ranges::sort(tops_, by_step(false));
  }

  // The members of a stacking context whose children are `start`: its descendants down to and including the
  // nested contexts, in tree order by step, then grouped by z (negative, zero, positive).
  std::vector<std::uint32_t> members_of(const std::uint32_t* start, std::size_t count, bool* has_z) const {
    std::vector<std::uint32_t> members;
    struct Cursor {
      const std::uint32_t* next;
      const std::uint32_t* end;
    };
    std::vector<Cursor> stack{{start, start + count}};
    bool any_z = false;
    while (!stack.empty()) {
      Cursor& cursor = stack.back();
      if (cursor.next == cursor.end) {
        stack.pop_back();
        continue;
      }
      const std::uint32_t i = *cursor.next++;
      members.push_back(i);
      const Entry& entry = entries_[i];
      any_z = any_z || entry.z != 0;
      if (!entry.context && entry.child_count > 0) {
        const std::uint32_t* first = children_.data() + entry.first_child;
        stack.push_back({first, first + entry.child_count});
      }
    }
    if (any_z) std::ranges::stable_sort(members, {}, [this](std::uint32_t i) { return entries_[i].z; });
    if (has_z != nullptr) *has_z = any_z;
    return members;
  }

  NodeId max_id_ = 0;
  NodeSlots slots_;
  std::vector<std::uint32_t> slot_;  // by slot: the entry of the id, else kNone
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> children_;
  std::vector<std::uint32_t> tops_;
  std::unordered_set<NodeId> outside_;  // ids without a slot met by the walk
  bool met_twice_ = false;
  bool cycle_ = false;
  bool top_frame_has_z_ = false;
};

// Stores `rank` on a node, noting it when it moved.
void store_rank(GeometryTable& geometry, NodeId id, std::int32_t rank, std::vector<NodeId>* moved) {
  if (std::as_const(geometry)[id].paint_order == rank) return;
  geometry.at(id).paint_order = rank;
  if (moved != nullptr) moved->push_back(id);
}

// Keys in [lo, hi) for nodes in paint order whose keys from the last ranking are `old` (`kNoKey` for a node it
// did not rank): as many nodes as can keep their keys keep them, the others take keys in the room between,
// `kGap` apart where the room allows. None when there are more nodes than keys.
std::optional<std::vector<std::int64_t>> place_keys(std::span<const std::int64_t> old, std::int64_t lo,
                                                    std::int64_t hi) {
  const auto n = static_cast<std::int64_t>(old.size());
  if (n > hi - lo) return std::nullopt;
  // Kept nodes i < j need room for the j - i - 1 nodes between them: old[j] - j >= old[i] - i. So the kept set
  // is a longest non-decreasing run of old[i] - i, among the nodes whose key leaves room for the nodes before
  // and after them; patience sorting finds it.
  std::vector<std::int64_t> tail_value;
  std::vector<std::int64_t> tail_index;
  std::vector<std::int64_t> before(old.size(), -1);
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t key = old[i];
    if (key == kNoKey) continue;
    const std::int64_t value = key - i;
    if (value < lo || value > hi - n) continue;
    const auto at = static_cast<std::size_t>(std::ranges::upper_bound(tail_value, value) - tail_value.begin());
    before[i] = at == 0 ? -1 : tail_index[at - 1];
    if (at == tail_value.size()) {
      tail_value.push_back(value);
      tail_index.push_back(i);
    } else {
      tail_value[at] = value;
      tail_index[at] = i;
    }
  }
  std::vector<std::int64_t> kept;
  for (std::int64_t i = tail_index.empty() ? -1 : tail_index.back(); i >= 0; i = before[i]) kept.push_back(i);
  std::ranges::reverse(kept);

  std::vector<std::int64_t> keys(old.size());
  std::int64_t last_index = -1;
  std::int64_t last_key = lo - 1;
  const auto fill_up_to = [&](std::int64_t index, std::int64_t key) {
    const std::int64_t count = index - last_index - 1;
    if (count > 0) {
      const std::int64_t step = std::clamp<std::int64_t>((key - last_key - 1) / count, 1, PaintOrderIndex::kGap);
      for (std::int64_t k = 0; k < count; ++k) keys[last_index + 1 + k] = last_key + 1 + step * k;
    }
    last_index = index;
    last_key = key;
  };
  for (const std::int64_t i : kept) {
    fill_up_to(i, old[i]);
    keys[i] = old[i];
  }
  fill_up_to(n, hi);
  return keys;
}

// The key a node keeps from the last ranking, if it has one.
std::int64_t old_key(const PaintOrderIndex& index, const GeometryTable& geometry, NodeId id) {
  const Ranked& ranked = index.by_id[id];
  return ranked.count > 0 && ranked.key == geometry[id].paint_order ? ranked.key : kNoKey;
}

// Free keys to leave after one unit of a ranking, so that it can grow again without spreading keys out.
struct Room {
  NodeId after = 0;
  std::size_t keys = 0;
};

// Writes the keys of a ranking's entries, in [lo, hi), and what the index keeps of them. With `replace`, the
// index is left holding these entries alone.
void store_ranking(PaintOrderIndex& index, GeometryTable& geometry, const PaintOrder& order,
                   const std::vector<std::int32_t>& rank, std::int64_t lo, std::int64_t hi,
                   std::vector<NodeId>* moved, bool replace, Room room = {}) {
  const std::size_t n = order.size();
  const PaintOrder::Units units = order.units(rank);
  std::vector<std::uint32_t> by_rank(n, kNone);
  std::optional<std::size_t> room_at;  // the rank the free keys come before
  for (std::uint32_t i = 0; i < n; ++i) {
    if (rank[i] >= 0 && static_cast<std::size_t>(rank[i]) < n) by_rank[rank[i]] = i;
    if (room.keys > 0 && order.entry(i).id == room.after && units.end[i] != kScattered) room_at = units.end[i];
  }
  if (!room_at) room.keys = 0;
  // The free keys are placed as nodes without a key of their own, then left out.
  const auto slot_of = [&](std::size_t r) { return room_at && r >= *room_at ? r + room.keys : r; };
  std::optional<std::vector<std::int64_t>> keys;
  for (int attempt = 0; attempt < 2 && !keys; ++attempt) {
    if (attempt == 1) room.keys = 0;
    std::vector<std::int64_t> old(n + room.keys, kNoKey);
    for (std::size_t r = 0; r < n; ++r) {
      if (by_rank[r] != kNone) old[slot_of(r)] = old_key(index, geometry, order.entry(by_rank[r]).id);
    }
    keys = place_keys(old, lo, hi);
  }
  if (!keys) {
    // More nodes than keys: never the case for a document that fits in memory.
    keys.emplace(n);
    for (std::size_t r = 0; r < n; ++r) (*keys)[r] = std::min<std::int64_t>(lo + static_cast<std::int64_t>(r), kLargestRank);
  }
  const auto key_at = [&](std::size_t r) { return (*keys)[slot_of(r)]; };
  if (replace) index.by_id.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    const NodeId id = order.entry(i).id;
    const std::int32_t key = capped(rank[i] >= 0 && static_cast<std::size_t>(rank[i]) < n ? key_at(rank[i]) : kLargestRank);
    store_rank(geometry, id, key, moved);
    const std::uint32_t end = units.end[i];
    Ranked& ranked = index.by_id.at(id);
    ranked.key = key;
    ranked.end = end == kScattered ? PaintOrderIndex::kScattered : capped(end < n ? key_at(end) : hi);
    ranked.count = units.size[i];
    ranked.keys = packed_keys(order.entry(i));
  }
}

enum class Placed { Done, NoRoom, Declined };

// Ranks a subtree (`members`, its root first) on its own and gives its nodes keys in the range the root's unit
// holds now, leaving `room` free where asked. Nothing is written unless it is done.
Placed place_subtree(ViewDocument& document, NodeId root, std::span<const NodeId> members,
                     std::vector<NodeId>& moved, Room room = {}) {
  PaintOrderIndex& index = document.paint_order_index;
  GeometryTable& geometry = geometry_table(document);
  const Ranked& ranked = std::as_const(index.by_id)[root];
  if (members.empty() || members.front() != root || ranked.count == 0 || ranked.end == PaintOrderIndex::kScattered ||
      ranked.key != std::as_const(geometry)[root].paint_order) {
    return Placed::Declined;
  }
  const std::int64_t lo = ranked.key;
  const std::int64_t hi = ranked.end;
  PaintOrder order(members.size());
  for (NodeId id : members) {
    const ViewNode* node = document.node(id);
    if (node == nullptr) return Placed::Declined;
    order.add(id, *node);
  }
  order.link(root);
  const std::span<const std::uint32_t> tops = order.tops();
  if (order.met_twice() || tops.size() != 1 || tops.front() != 0) return Placed::Declined;
  // The root's own keys place it among its siblings and decide where its descendants paint.
  if (packed_keys(order.entry(0)) != ranked.keys) return Placed::Declined;
  const std::vector<std::int32_t> local = order.ranks();
  // Below a root that is no stacking context, a z-index other than 0 paints in an outer context, away from
  // the rest of the subtree.
  if (order.has_cycle() || (!order.entry(0).context && order.top_frame_has_z())) return Placed::Declined;
  if (static_cast<std::int64_t>(members.size()) > hi - lo) return Placed::NoRoom;
  store_ranking(index, geometry, order, local, lo, hi, &moved, false, room);
  return Placed::Done;
}

}  // namespace

bool is_synthetic_pseudo(const ViewNode& node) {
  const std::optional<std::int32_t>& z = node.computed_style->z_index;
  return z && *z < 0 && node.attributes.contains("data-morva-synthetic-pseudo");
}

bool forms_stacking_context(const ViewNode& node) {
  if (is_synthetic_pseudo(node)) return false;
  const css::ComputedStyle& style = node.computed_style;
  return style.z_index || style.position == css::PositionKind::Fixed ||
         style.position == css::PositionKind::Sticky || style.isolation == css::Isolation::Isolate;
}

std::unordered_map<NodeId, std::int32_t> compute_paint_order(const NodeMap& nodes, NodeId root) {
  PaintOrder order(nodes.size());
  for (const auto& [id, node] : nodes) order.add(id, node);
  order.link(root);
  const std::vector<std::int32_t> rank = order.ranks();
  std::unordered_map<NodeId, std::int32_t> ranks;
  ranks.reserve(order.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) ranks.emplace(order.entry(i).id, rank[i]);
  return ranks;
}

void assign_paint_order(ViewDocument& document, std::vector<NodeId>* moved) {
  PaintOrder order(document.nodes.size());
  for (const auto& [id, node] : document.nodes) order.add(id, node);
  order.link(document.root);
  const std::vector<std::int32_t> rank = order.ranks();
  PaintOrderIndex& index = document.paint_order_index;
  store_ranking(index, geometry_table(document), order, rank, 0, PaintOrderIndex::kKeyLimit, moved, true);
  index.ranked = order.size();
}

bool assign_subtree_paint_order(ViewDocument& document, NodeId root, std::span<const NodeId> members,
                                std::vector<NodeId>& moved) {
  PaintOrderIndex& index = document.paint_order_index;
  if (document.node(root) == nullptr || members.empty() || members.front() != root) return false;
  const Ranked& ranked = std::as_const(index.by_id)[root];
  if (ranked.count == 0) return false;
  const std::int64_t delta = static_cast<std::int64_t>(members.size()) - ranked.count;
  // Nodes added or removed outside the subtree leave keys the index cannot place.
  if (static_cast<std::int64_t>(index.ranked) + delta != static_cast<std::int64_t>(document.nodes.size())) {
    return false;
  }
  const std::size_t reported = moved.size();
  Placed placed = place_subtree(document, root, members, moved);
  if (placed == Placed::Declined) return false;
  NodeId unit = root;
  if (placed == Placed::NoRoom) {
    // The room after the subtree ran out: the nearest enclosing unit that can be ranked alone and is at most
    // half full, counting as much room again after the subtree as the subtree holds, spreads its keys out
    // again, keeping those that still fit. Growing by doubling, a subtree spreads keys out a few times only.
    std::vector<NodeId> enclosing;
    for (std::optional<NodeId> up = document.parent(root); up && placed != Placed::Done; up = document.parent(*up)) {
      const Ranked& outer = std::as_const(index.by_id)[*up];
      if (outer.count == 0) break;
      if (outer.end == PaintOrderIndex::kScattered) continue;
      const std::int64_t count = static_cast<std::int64_t>(outer.count) + delta;
      const auto room = static_cast<std::int64_t>(members.size());
      if (2 * (count + room) > static_cast<std::int64_t>(outer.end) - outer.key) continue;
      enclosing.clear();
      document.visit_live_subtree(*up, true, [&](NodeId id, const ViewNode&) { enclosing.push_back(id); });
      if (static_cast<std::int64_t>(enclosing.size()) != count) break;
      placed = place_subtree(document, *up, enclosing, moved, Room{root, members.size()});
      unit = *up;
    }
    if (placed != Placed::Done) {
      moved.resize(reported);
      return false;
    }
  }
  if (delta != 0) {
    // The units that hold the one ranked again hold its new nodes too.
    for (std::optional<NodeId> up = document.parent(unit); up; up = document.parent(*up)) {
      Ranked& outer = index.by_id.at(*up);
      if (outer.count == 0) break;
      if (outer.end != PaintOrderIndex::kScattered) {
        outer.count = static_cast<std::uint32_t>(static_cast<std::int64_t>(outer.count) + delta);
      }
    }
    index.ranked = static_cast<std::size_t>(static_cast<std::int64_t>(index.ranked) + delta);
  }
  return true;
}

}  // namespace morva::web
