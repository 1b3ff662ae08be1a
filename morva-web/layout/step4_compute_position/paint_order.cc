#include "morva-web/layout/step4_compute_position/paint_order.h"

#include <algorithm>
#include <limits>
#include <span>
#include <unordered_set>
#include <vector>

namespace morva::web {
namespace {

constexpr std::uint64_t kUnreached = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

bool forms_stacking_context(const ViewNode& node) {
  if (is_synthetic_pseudo(node)) return false;
  const css::ComputedStyle& style = node.computed_style;
  return style.z_index || style.position == css::PositionKind::Fixed ||
         style.position == css::PositionKind::Sticky || style.isolation == css::Isolation::Isolate;
}

// What the order needs of one live node.
struct Entry {
  NodeId id = 0;
  std::int8_t layer = 0;  // -1 synthetic pseudo, 1 positioned, 0 otherwise
  bool context = false;
  std::int32_t z = 0;  // a stacking context's own z-index
  std::uint64_t order = kUnreached;
  std::uint32_t first_child = 0;  // the entry's children in `children_`, by (layer, tree order, map order)
  std::uint32_t child_count = 0;
  std::optional<NodeId> parent;
  std::span<const NodeId> tree_children;  // the node's own list
};

// Node ids are dense, so per-node data lives in vectors: `slot_` maps an id to its entry.
class PaintOrder {
 public:
  // One pass over the node map (each node is a cache miss); everything after works on the entries.
  PaintOrder(const NodeMap& nodes, NodeId root) {
    NodeId max_id = root;
    entries_.reserve(nodes.size());
    for (const auto& [id, node] : nodes) {
      Entry entry;
      entry.id = id;
      const bool pseudo = is_synthetic_pseudo(node);
      entry.layer = pseudo ? -1 : (node.computed_style->position != css::PositionKind::Static ? 1 : 0);
      entry.context = forms_stacking_context(node);
      if (entry.context) entry.z = node.computed_style->z_index.value_or(0);
      entry.parent = node.parent;
      entry.tree_children = node.children;
      max_id = std::max(max_id, id);
      entries_.push_back(entry);
    }
    slot_.assign(static_cast<std::size_t>(max_id) + 1, kNone);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) slot_[entries_[i].id] = i;
    number_in_tree_order(root);
    link_children();
  }

  std::unordered_map<NodeId, std::int32_t> ranks() {
    std::vector<std::int32_t> rank(entries_.size(), -1);
    std::int64_t next = 0;
    const auto give = [&](std::uint32_t i) {
      rank[i] = static_cast<std::int32_t>(std::min<std::int64_t>(next++, 2147483647));
    };
    // Each frame is one stacking context's members in paint order; a member that is itself a context is
    // followed by its own members before the next one.
    struct Frame {
      std::vector<std::uint32_t> members;
      std::size_t next = 0;
    };
    std::vector<Frame> frames;
    frames.push_back({members_of(tops_.data(), tops_.size()), 0});
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.next == frame.members.size()) {
        frames.pop_back();
        continue;
      }
      const std::uint32_t member = frame.members[frame.next++];
      give(member);
      const Entry& entry = entries_[member];
      if (entry.context) frames.push_back({members_of(children_.data() + entry.first_child, entry.child_count), 0});
    }
    std::unordered_map<NodeId, std::int32_t> ranks;
    ranks.reserve(entries_.size());
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      if (rank[i] < 0) give(i);  // parent links in a cycle never reach a top: last
      ranks.emplace(entries_[i].id, rank[i]);
    }
    return ranks;
  }

 private:
  std::uint32_t slot(NodeId id) const { return id < slot_.size() ? slot_[id] : kNone; }

  // Pre-order indexes of a depth-first walk from the root; an id met again takes the later index and is not
  // walked again.
  void number_in_tree_order(NodeId root) {
    std::vector<bool> met(slot_.size(), false);
    std::vector<NodeId> stack{root};
    std::uint64_t counter = 0;
    while (!stack.empty()) {
      const NodeId id = stack.back();
      stack.pop_back();
      const std::uint32_t i = slot(id);
      const bool seen = id < met.size() ? met[id] : !outside_.insert(id).second;
      if (seen) {
        if (i != kNone) entries_[i].order = counter;
        continue;
      }
      if (id < met.size()) met[id] = true;
      if (i != kNone) entries_[i].order = counter;
      ++counter;
      if (i != kNone) {
        const std::span<const NodeId> children = entries_[i].tree_children;
        stack.insert(stack.end(), children.rbegin(), children.rend());
      }
    }
  }

  // Each entry's children by parent link, sorted by step; entries without a live parent are the tops.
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
    const auto by_step = [this](std::uint32_t a, std::uint32_t b) {
      const Entry& x = entries_[a];
      const Entry& y = entries_[b];
      if (x.layer != y.layer) return x.layer < y.layer;
      if (x.order != y.order) return x.order < y.order;
      return a < b;
    };
    for (const Entry& entry : entries_) {
      if (entry.child_count > 1) {
        std::sort(children_.begin() + entry.first_child, children_.begin() + entry.first_child + entry.child_count,
                  by_step);
      }
    }
    std::ranges::sort(tops_, by_step);
  }

  // The members of a stacking context whose children are `start`: its descendants down to and including the
  // nested contexts, in tree order by step, then grouped by z (negative, zero, positive).
  std::vector<std::uint32_t> members_of(const std::uint32_t* start, std::size_t count) const {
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
    return members;
  }

  std::vector<std::uint32_t> slot_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> children_;
  std::vector<std::uint32_t> tops_;
  std::unordered_set<NodeId> outside_;  // ids past the largest live id met by the walk
};

}  // namespace

bool is_synthetic_pseudo(const ViewNode& node) {
  const std::optional<std::int32_t>& z = node.computed_style->z_index;
  return z && *z < 0 && node.attributes.contains("data-morva-synthetic-pseudo");
}

std::unordered_map<NodeId, std::int32_t> compute_paint_order(const NodeMap& nodes, NodeId root) {
  return PaintOrder(nodes, root).ranks();
}

}  // namespace morva::web
