/*
 * Turns the changes of one commit into a decision on what to lay out, through free functions that
 * share no state and pass their results along. compute_style_damage gathers bits per node,
 * propagate_layout_damage extends that same list in place with the ancestors, and layout_plan
 * reads it to pick subtree roots or a whole layout, so the climb has to come before the plan.
 * build_commit_node_sets belongs after the layout, as it takes the nodes that were relaid. The
 * plan's moves and sources are left empty here.
 */
#include "morva-web/runtime/commit/layout_plan.h"
#include "morva-web/layout/node_geometry.h"

#include <algorithm>
#include <utility>
#include <optional>
#include <unordered_map>

namespace morva::web {
namespace {

// Gathers damage per node in first-touched order.
class DamageMap {
 public:
  // The index holds each node's place in the list, so repeats merge: adding node 7, node 3 and
  // node 7 again leaves two entries, 7 with both sets of bits and then 3.
  void add(NodeId node, std::uint32_t bits) {
    const auto [at, fresh] = index_.try_emplace(node, entries_.size());
    if (fresh) entries_.push_back(LayoutDamage{.node = node, .bits = 0});
    entries_[at->second].bits |= bits;
  }
  // Empties the list but not the index, so nothing may be added afterwards.
  [[nodiscard]] std::vector<LayoutDamage> take() { return std::move(entries_); }

 private:
  std::unordered_map<NodeId, std::size_t> index_;
  std::vector<LayoutDamage> entries_;
};

// Marked ancestors carry the contents bit as well because kLayoutBits does not include the
// propagated bit; without it layout_plan would skip them.
constexpr std::uint32_t kPropagatedContents = damage::kPropagated | damage::kContents;
constexpr std::uint32_t kLayoutBits = damage::kOwnBox | damage::kContents | damage::kText;

bool is_flex_or_grid(const css::ComputedStyle& style) {
  using css::Display;
  return style.display == Display::Flex || style.display == Display::InlineFlex || style.display == Display::Grid ||
         style.display == Display::InlineGrid;
}

// A size other than `auto`: lengths, percentages, calc() and the content keywords all fix it.
bool is_set(const std::optional<css::LengthPercentageAuto>& size) {
  return size.has_value() && size->kind != css::LengthPercentageAuto::Kind::Auto;
}

const css::ComputedStyle& style_of(const ViewDocument& document, NodeId id) {
  static const css::SharedStyle kDefault;
  const ViewNode* node = document.node(id);
  return node != nullptr ? *node->computed_style : *kDefault;
}

// Whether a changed child list leaves the parent's layout alone: every change puts a live out-of-flow child
// into it.
bool only_out_of_flow_insertions(const std::vector<StructuralChange>& changes, const ViewDocument& document) {
  // A removal, or an added child that is no longer in the document, yields no child here and makes
  // the answer false, so the parent counts as damaged.
  return std::ranges::all_of(changes, [&](const StructuralChange& change) {
    const ViewNode* child = change.kind == child_list::kAdded ? document.node(change.a) : nullptr;
    return child != nullptr && is_out_of_flow(*child->computed_style);
  });
}

}  // namespace

bool is_layout_boundary(const css::ComputedStyle& style) {
  return is_flex_or_grid(style) || style.display == css::Display::Table ||
         style.display == css::Display::InlineTable ||
         style.overflow.x != css::OverflowKind::Visible || style.overflow.y != css::OverflowKind::Visible ||
         is_out_of_flow(style);
}

void propagate_layout_damage(std::vector<LayoutDamage>& damage, const StructuralMap& structural,
                             const ViewDocument& document) {
  std::vector<NodeId> candidates;
  NodeIdSet seen;
  for (const LayoutDamage& entry : damage) {
    if (!seen.insert(entry.node)) candidates.push_back(entry.node);
  }
  const bool has_nodes = !document.nodes.empty();
  for (const auto& [parent, changes] : structural) {
    // Such a parent starts no walk; compute_style_damage puts the damage on the inserted child
    // instead.
    if (changes.empty() || (has_nodes && only_out_of_flow_insertions(changes, document))) continue;
    if (!seen.insert(parent)) candidates.push_back(parent);
  }

  std::unordered_map<NodeId, std::size_t> entry_of;
  entry_of.reserve(damage.size());
  for (std::size_t i = 0; i < damage.size(); ++i) entry_of.emplace(damage[i].node, i);
  const auto mark = [&](NodeId id) {
    // Appending to the damage list is harmless here, since the walks below run over the separate
    // candidate list.
    const auto [at, fresh] = entry_of.try_emplace(id, damage.size());
    if (fresh) damage.push_back(LayoutDamage{.node = id, .bits = 0});
    damage[at->second].bits |= kPropagatedContents;
  };

  // Nodes a walk has gone on from: the rest of the way up from them is already marked.
  NodeIdSet climbed;
  for (NodeId candidate : candidates) {
    const ViewNode* node = document.node(candidate);
    if (node != nullptr && is_out_of_flow(*node->computed_style)) continue;
    NodeId current = candidate;
    // Take a damaged span in an auto-sized div, inside a block of set width and height, inside the
    // body. The div is marked, the block is not, and the walk ends there, so the body stays
    // untouched. Were the block out of flow, it would be marked first, because that test comes
    // before the size test.
    while (const std::optional<NodeId> parent = live_parent(document, current)) {
      const css::ComputedStyle& style = style_of(document, *parent);
      if (is_out_of_flow(style)) {
        mark(*parent);
        break;
      }
      // A box whose size is fixed whatever its content hides the change from its ancestors.
      if (!is_flex_or_grid(style) && is_set(style.width) && is_set(style.height)) break;
      mark(*parent);
      // The insert tells whether the node was there already. Of two damaged siblings, the second
      // marks their parent again and stops, as the first has climbed the rest.
      if (climbed.insert(*parent)) break;
      current = *parent;
    }
  }
}

LayoutPlan layout_plan(std::span<const LayoutDamage> damage, std::vector<NodeId> paint_candidates,
                       const ViewDocument& document) {
  LayoutPlan plan;
  std::erase_if(paint_candidates, [&](NodeId id) { return !document.contains(id); });
  plan.paint = std::move(paint_candidates);

  NodeIdSet root_set;
  std::vector<NodeId> roots;
  bool reached_document_root = false;
  for (const LayoutDamage& entry : damage) {
    if ((entry.bits & kLayoutBits) == 0 || !document.contains(entry.node)) continue;
    NodeId root = entry.node;
    // The search starts at the node itself, so a damaged flex container is its own root. If its
    // new size matters further out, the ancestors' own entries from propagate_layout_damage
    // account for that.
    while (!is_layout_boundary(style_of(document, root))) {
      const std::optional<NodeId> parent = live_parent(document, root);
      if (!parent) break;
      root = *parent;
    }
    // Damage that climbs to the document root asks for a whole layout. An entry on the root itself
    // does not set this flag and goes through the tests below.
    if (root == document.root && entry.node != document.root) reached_document_root = true;
    if (!root_set.insert(root)) roots.push_back(root);
  }
  if (roots.empty()) return plan;

  roots = filter_covered_by_roots(roots, roots, document);
  // Zero in both width and height is taken as never laid out; a box with just one zero side is
  // not, nor is an out-of-flow box.
  const bool never_laid_out = std::ranges::any_of(roots, [&](NodeId root) {
    const ViewNode* node = document.node(root);
    return node == nullptr || (geometry(document, root).width == 0.0f && geometry(document, root).height == 0.0f &&
                               !is_out_of_flow(*node->computed_style));
  });
  const std::size_t node_count = document.nodes.size();
  // The division drops the remainder: 10 nodes allow 2 roots and a third means a whole layout,
  // while under 4 nodes a single root is enough for one.
  const bool too_many = node_count > 0 && roots.size() > node_count / 4;
  // A fresh plan, so the paint list gathered above is dropped.
  if (never_laid_out || reached_document_root || too_many) return LayoutPlan{.full_relayout = true};

  DepthMemo memo;
  sort_by_depth_then_id(roots, document, memo);
  plan.roots = std::move(roots);
  return plan;
}

CommitNodeSets build_commit_node_sets(NodeIdSet relaid, const StructuralMap& structural,
                                      std::span<const NodeId> paint, const ViewDocument& document) {
  CommitNodeSets sets;
  sets.changed = std::move(relaid);
  for (NodeId id : paint) sets.changed.insert(id);
  for (const auto& [parent, changes] : structural) {
    sets.changed.insert(parent);
    for (const StructuralChange& change : changes) {
      if (change.kind == child_list::kAdded) sets.changed.insert(change.a);
      if (change.kind == child_list::kRemoved) sets.removed.insert(change.a);
    }
  }
  // Keeps the two sets apart. When node 9 moves from parent 4 to parent 6 it is recorded as
  // removed and added, and ends up in changed with 4 and 6, not in removed.
  if (!sets.removed.empty()) sets.changed.for_each([&](NodeId id) { sets.removed.erase(id); });
  sets.ancestors = collect_ancestor_ids(sets.changed, document);
  return sets;
}

std::vector<std::uint32_t> style_change_damage(std::span<const StyleChange> changes) {
  std::vector<std::uint32_t> bits;
  bits.reserve(changes.size());
  for (const StyleChange& change : changes) {
    // Zero bits mean the difference was not worked out yet, so both styles must be present then.
    bits.push_back(change.bits != 0 ? change.bits : diff_styles(*change.old_style, *change.new_style));
  }
  return bits;
}

std::vector<LayoutDamage> compute_style_damage(std::span<const StyleChange> changes, const StructuralMap& structural,
                                               std::span<const NodeId> measure_hints,
                                               std::span<const LayoutHint> layout_hints,
                                               const ViewDocument& document) {
  return compute_style_damage(changes, style_change_damage(changes), structural, measure_hints, layout_hints,
                              document);
}

std::vector<LayoutDamage> compute_style_damage(std::span<const StyleChange> changes,
                                               std::span<const std::uint32_t> bits, const StructuralMap& structural,
                                               std::span<const NodeId> measure_hints,
                                               std::span<const LayoutHint> layout_hints,
                                               const ViewDocument& document) {
  DamageMap damage;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // The text bit of a style change is left out here, whereas layout hints below keep all their
    // bits.
    const std::uint32_t layout_bits = bits[i] & (damage::kOwnBox | damage::kContents);
    if (layout_bits != 0) damage.add(changes[i].node, layout_bits);
  }
  for (const LayoutHint& hint : layout_hints) damage.add(hint.node, hint.bits);
  const bool has_nodes = !document.nodes.empty();
  for (const auto& [parent, list] : structural) {
    if (list.empty()) continue;
    bool parent_damaged = !has_nodes;
    if (has_nodes) {
      for (const StructuralChange& change : list) {
        const ViewNode* child = change.kind == child_list::kAdded ? document.node(change.a) : nullptr;
        // An out-of-flow child placed into the parent leaves the parent's own layout alone.
        if (child != nullptr && is_out_of_flow(*child->computed_style)) {
          // If parent 5 gains an out-of-flow child 12 and an in-flow child 13, both 12 and 5 get
          // the contents bit; with 12 alone, 5 gets none.
          damage.add(change.a, damage::kContents);
        } else {
          parent_damaged = true;
        }
      }
    }
    if (parent_damaged) damage.add(parent, damage::kContents);
  }
  for (NodeId node : measure_hints) damage.add(node, damage::kOwnBox);
  return damage.take();
}

std::vector<NodeId> paint_candidates(std::span<const StyleChange> changes) {
  return paint_candidates(changes, style_change_damage(changes));
}

std::vector<NodeId> paint_candidates(std::span<const StyleChange> changes, std::span<const std::uint32_t> bits) {
  std::vector<NodeId> nodes;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // A comparison by size, not a mask: a set bit worth kRepaint or more is enough to select the
    // node.
    if (bits[i] >= damage::kRepaint) nodes.push_back(changes[i].node);
  }
  return nodes;
}

}  // namespace morva::web
