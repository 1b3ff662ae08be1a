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
constexpr std::uint32_t kScattered = PaintOrderIndex::kScattered;
constexpr std::int64_t kLargestRank = 2147483647;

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
  // when the unit's ranks are one run starting at the entry's own; `kScattered` otherwise.
  [[nodiscard]] std::vector<std::uint32_t> unit_ends(const std::vector<std::int32_t>& rank) const {
    std::vector<std::uint32_t> ends(entries_.size(), kScattered);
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
      if (extent.low == rank[*it] && extent.high - extent.low + 1 == extent.size) {
        ends[*it] = static_cast<std::uint32_t>(rank[*it] + extent.size);
      }
    }
    return ends;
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
  GeometryTable& geometry = geometry_table(document);
  for (const auto& [id, node] : document.nodes) order.add(id, node);
  order.link(document.root);
  const std::vector<std::int32_t> rank = order.ranks();
  const std::vector<std::uint32_t> ends = order.unit_ends(rank);
  PaintOrderIndex& index = document.paint_order_index;
  index.by_rank.assign(order.size(), 0);
  index.unit_end.assign(order.size(), kScattered);
  index.keys.assign(order.size(), 0);
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    store_rank(geometry, order.entry(i).id, rank[i], moved);
    const auto at = static_cast<std::size_t>(rank[i]);
    if (at >= order.size()) continue;  // past the cap: never the case for a document that fits in memory
    index.by_rank[at] = order.entry(i).id;
    index.unit_end[at] = ends[i];
    index.keys[at] = packed_keys(order.entry(i));
  }
}

bool assign_subtree_paint_order(ViewDocument& document, NodeId root, std::span<const NodeId> members,
                                std::vector<NodeId>& moved) {
  PaintOrderIndex& index = document.paint_order_index;
  const ViewNode* root_node = document.node(root);
  if (root_node == nullptr || members.empty() || members.front() != root) return false;
  // The index must still know the root where its rank says, with its unit as one run.
  GeometryTable& geometry = geometry_table(document);
  const std::int64_t low = std::as_const(geometry)[root].paint_order;
  const std::int64_t ranked = static_cast<std::int64_t>(index.by_rank.size());
  if (low < 0 || low >= ranked || index.by_rank[low] != root || index.unit_end[low] == kScattered) return false;
  const std::int64_t old_end = index.unit_end[low];
  const auto new_count = static_cast<std::int64_t>(members.size());
  const std::int64_t delta = new_count - (old_end - low);
  // Nodes added or removed outside the subtree leave ranks the index cannot place.
  if (ranked + delta != static_cast<std::int64_t>(document.nodes.size()) || ranked + delta > kLargestRank) {
    return false;
  }

  PaintOrder order(members.size());
  for (NodeId id : members) {
    const ViewNode* node = document.node(id);
    if (node == nullptr) return false;
    order.add(id, *node);
  }
  order.link(root);
  const std::span<const std::uint32_t> tops = order.tops();
  if (order.met_twice() || tops.size() != 1 || tops.front() != 0) return false;
  // The root's own keys place it among its siblings and decide where its descendants paint.
  if (packed_keys(order.entry(0)) != index.keys[low]) return false;
  const std::vector<std::int32_t> local = order.ranks();
  // Below a root that is no stacking context, a z-index other than 0 paints in an outer context, away from
  // the rest of the subtree.
  if (order.has_cycle() || (!order.entry(0).context && order.top_frame_has_z())) return false;
  const std::vector<std::uint32_t> ends = order.unit_ends(local);

  if (delta != 0) {
    // The nodes painted after the subtree shift; every one of them must still be live.
    std::vector<NodeId> after;
    after.reserve(static_cast<std::size_t>(ranked - old_end));
    for (std::int64_t r = old_end; r < ranked; ++r) {
      const NodeId id = index.by_rank[r];
      if (!document.contains(id) || std::as_const(geometry)[id].paint_order != r) return false;
      after.push_back(id);
    }
    for (NodeId id : after) store_rank(geometry, id, capped(std::as_const(geometry)[id].paint_order + delta), &moved);
    for (std::int64_t r = 0; r < low; ++r) {
      // Units that hold the subtree end after it.
      std::uint32_t& end = index.unit_end[r];
      if (end != kScattered && end >= old_end) end = static_cast<std::uint32_t>(end + delta);
    }
    for (std::int64_t r = old_end; r < ranked; ++r) {
      std::uint32_t& end = index.unit_end[r];
      if (end != kScattered) end = static_cast<std::uint32_t>(end + delta);
    }
    const auto resize = [&](auto& list) {
      if (delta > 0) {
        list.insert(list.begin() + old_end, static_cast<std::size_t>(delta), list[low]);
      } else {
        list.erase(list.begin() + old_end + delta, list.begin() + old_end);
      }
    };
    resize(index.by_rank);
    resize(index.unit_end);
    resize(index.keys);
  }
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    const std::int64_t at = low + local[i];
    store_rank(geometry, order.entry(i).id, capped(at), &moved);
    index.by_rank[at] = order.entry(i).id;
    index.unit_end[at] = ends[i] == kScattered ? kScattered : static_cast<std::uint32_t>(low + ends[i]);
    index.keys[at] = packed_keys(order.entry(i));
  }
  return true;
}

}  // namespace morva::web
