#include "morva-web/layout/step4_compute_position/paint_order.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace morva::web {
namespace {

constexpr std::uint64_t kUnreached = std::numeric_limits<std::uint64_t>::max();

// The pre-order index of each node met by a depth-first walk from the root.
std::unordered_map<NodeId, std::uint64_t> tree_order(const NodeMap& nodes, NodeId root) {
  std::unordered_map<NodeId, std::uint64_t> order;
  order.reserve(nodes.size());
  std::vector<NodeId> stack{root};
  std::uint64_t counter = 0;
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    const auto [it, fresh] = order.try_emplace(id, counter);
    if (!fresh) {
      // A node listed twice keeps the later index and is not walked again.
      it->second = counter;
      continue;
    }
    ++counter;
    if (const auto node = nodes.find(id); node != nodes.end()) {
      stack.insert(stack.end(), node->second.children.rbegin(), node->second.children.rend());
    }
  }
  return order;
}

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
  std::uint64_t order = kUnreached;
  std::int32_t z = 0;     // a stacking context's own z-index
  bool context = false;
  std::vector<std::size_t> children;  // entry indexes, by (layer, tree order), then node-map order
};

class PaintOrder {
 public:
  PaintOrder(const NodeMap& nodes, NodeId root) {
    const std::unordered_map<NodeId, std::uint64_t> order = tree_order(nodes, root);
    entries_.reserve(nodes.size());
    std::unordered_map<NodeId, std::size_t> index;
    index.reserve(nodes.size());
    for (const auto& [id, node] : nodes) {
      Entry entry;
      entry.id = id;
      entry.layer = is_synthetic_pseudo(node) ? -1 : (node.computed_style.position != css::PositionKind::Static ? 1 : 0);
      if (const auto it = order.find(id); it != order.end()) entry.order = it->second;
      entry.context = forms_stacking_context(node);
      if (entry.context && !is_synthetic_pseudo(node)) entry.z = node.computed_style.z_index.value_or(0);
      index.emplace(id, entries_.size());
      entries_.push_back(std::move(entry));
    }
    std::size_t i = 0;
    for (const auto& [id, node] : nodes) {
      const auto parent = node.parent ? index.find(*node.parent) : index.end();
      if (parent != index.end() && parent->second != i) {
        entries_[parent->second].children.push_back(i);
      } else {
        tops_.push_back(i);
      }
      ++i;
    }
    const auto by_step = [this](std::size_t a, std::size_t b) {
      const Entry& x = entries_[a];
      const Entry& y = entries_[b];
      if (x.layer != y.layer) return x.layer < y.layer;
      if (x.order != y.order) return x.order < y.order;
      return a < b;
    };
    for (Entry& entry : entries_) std::ranges::sort(entry.children, by_step);
    std::ranges::sort(tops_, by_step);
  }

  std::unordered_map<NodeId, std::int32_t> ranks() {
    std::unordered_map<NodeId, std::int32_t> ranks;
    ranks.reserve(entries_.size());
    std::vector<bool> ranked(entries_.size(), false);
    std::int64_t next = 0;
    const auto rank = [&](std::size_t i) {
      ranked[i] = true;
      ranks.emplace(entries_[i].id, static_cast<std::int32_t>(std::min<std::int64_t>(next++, 2147483647)));
    };
    // Each frame is one stacking context's members in paint order; a member that is itself a context is
    // followed by its own members before the next one.
    struct Frame {
      std::vector<std::size_t> members;
      std::size_t next = 0;
    };
    std::vector<Frame> frames;
    frames.push_back({members_of(tops_), 0});
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.next == frame.members.size()) {
        frames.pop_back();
        continue;
      }
      const std::size_t member = frame.members[frame.next++];
      rank(member);
      if (entries_[member].context) frames.push_back({members_of(entries_[member].children), 0});
    }
    // Nodes whose parent links never reach a top (a cycle) come last.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!ranked[i]) rank(i);
    }
    return ranks;
  }

 private:
  // The members of a stacking context whose children are `start`: its descendants down to and including the
  // nested contexts, in tree order by step, then grouped by z (negative, zero, positive).
  std::vector<std::size_t> members_of(const std::vector<std::size_t>& start) const {
    std::vector<std::size_t> members;
    struct Cursor {
      const std::vector<std::size_t>* list;
      std::size_t next;
    };
    std::vector<Cursor> stack{{&start, 0}};
    while (!stack.empty()) {
      Cursor& cursor = stack.back();
      if (cursor.next == cursor.list->size()) {
        stack.pop_back();
        continue;
      }
      const std::size_t i = (*cursor.list)[cursor.next++];
      members.push_back(i);
      if (!entries_[i].context && !entries_[i].children.empty()) stack.push_back({&entries_[i].children, 0});
    }
    std::ranges::stable_sort(members, {}, [this](std::size_t i) { return entries_[i].z; });
    return members;
  }

  std::vector<Entry> entries_;
  std::vector<std::size_t> tops_;
};

}  // namespace

bool is_synthetic_pseudo(const ViewNode& node) {
  const std::optional<std::int32_t>& z = node.computed_style.z_index;
  return z && *z < 0 && node.attributes.contains("data-morva-synthetic-pseudo");
}

std::unordered_map<NodeId, std::int32_t> compute_paint_order(const NodeMap& nodes, NodeId root) {
  return PaintOrder(nodes, root).ranks();
}

}  // namespace morva::web
