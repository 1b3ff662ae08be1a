/*
 * Keeps the page's hit geometry, document geometry and cached rectangles in step with the
 * document, following a commit's changes where it can and building everything anew where it
 * cannot. changed_geometry turns a commit into sorted node lists, and TreeLinks remembers the
 * child lists of the previous state so that an update can find what has gone since. Scrolling only
 * records offsets and marks the rectangles stale; they are placed again when rects() is next asked
 * for. A rebuild or an update has to come first, since placement walks the nodes recorded there.
 */
#include "morva-scene/input/page_geometry.h"

#include <algorithm>
#include <iterator>

namespace morva::scene {

// An empty result tells the caller to rebuild everything: either the commit covers the whole
// document or too much of it changed.
std::optional<ChangedGeometry> changed_geometry(const web::ViewDocument& document, const web::CommitNodeSets& sets,
                                                std::span<const web::StyleChange> style_changes) {
  if (sets.whole_document) return std::nullopt;
  web::NodeIdSet seeds = sets.changed;
  for (const web::StyleChange& change : style_changes) seeds.insert(change.node);
  // A seed under another seed is walked with that one's subtree.
  const auto under_seed = [&](web::NodeId id) {
    return std::ranges::any_of(document.ancestors(id), [&](web::NodeId up) { return seeds.contains(up); });
  };
  // Past half the document, a whole build is no dearer than following the change.
  const std::size_t limit = document.nodes.size() / 2;
  ChangedGeometry out;
  bool too_many = false;
  seeds.for_each([&](web::NodeId seed) {
    // for_each goes on through the remaining seeds after the limit is passed, so the flag turns
    // those calls into no-ops. In a document of 100 nodes, collecting a 51st sets it.
    if (too_many || !document.contains(seed) || under_seed(seed)) return;
    document.visit_live_subtree(seed, false, [&](web::NodeId id, const web::ViewNode&) { out.subtrees.push_back(id); });
    too_many = out.subtrees.size() > limit;
  });
  if (too_many) return std::nullopt;
  // The order matters beyond removing repeats: the binary search below and the merge in
  // PageGeometry::update both need sorted ids.
  std::ranges::sort(out.subtrees);
  const auto [repeat, repeat_end] = std::ranges::unique(out.subtrees);
  out.subtrees.erase(repeat, repeat_end);
  sets.ancestors.for_each([&](web::NodeId id) {
    // Ancestors already listed under `subtrees` are left out, so the two lists share no id.
    if (document.contains(id) && !std::ranges::binary_search(out.subtrees, id)) out.own_only.push_back(id);
  });
  std::ranges::sort(out.own_only);
  return out;
}

// Writes the node's first child and the sibling links among its children. The node's own sibling
// link belongs to its parent's child list and is written when the parent is linked.
void TreeLinks::link(const web::ViewDocument& document, web::NodeId id) {
  const web::ViewNode* node = document.node(id);
  if (node == nullptr) return;
  const auto grow = [](std::vector<web::NodeId>& links, web::NodeId at) {
    // Ids serve as indexes, so linking id 7 into an array of 5 grows it to 8, with kNone in the
    // gap.
    if (at >= links.size()) links.resize(std::size_t{at} + 1, kNone);
  };
  grow(first_child_, id);
  first_child_[id] = node->children.empty() ? kNone : node->children.front();
  for (std::size_t i = 0; i < node->children.size(); ++i) {
    const web::NodeId child = node->children[i];
    grow(next_sibling_, child);
    next_sibling_[child] = i + 1 < node->children.size() ? node->children[i + 1] : kNone;
  }
}

void TreeLinks::link_all(const web::ViewDocument& document) {
  // Assigning rather than resizing also clears the links of nodes that are no longer there.
  first_child_.assign(document.next_node_id, kNone);
  next_sibling_.assign(document.next_node_id, kNone);
  for (const auto& [id, node] : document.nodes) link(document, id);
}

// Walks the stored links, which must still describe the tree before the change, and collects nodes
// the document no longer contains. Run it before unlink and relink.
void TreeLinks::collect_gone(const web::ViewDocument& document, std::span<const web::NodeId> nodes,
                             std::vector<web::NodeId>& out) const {
  std::vector<web::NodeId> work;
  for (const web::NodeId id : nodes) {
    for (web::NodeId child = first_child(id); child != kNone; child = next_sibling(child)) {
      if (!document.contains(child)) work.push_back(child);
    }
  }
  // A node that went took its old subtree along, but for what was put back since.
  while (!work.empty()) {
    const web::NodeId id = work.back();
    work.pop_back();
    out.push_back(id);
    for (web::NodeId child = first_child(id); child != kNone; child = next_sibling(child)) {
      if (!document.contains(child)) work.push_back(child);
    }
  }
}

void TreeLinks::relink(const web::ViewDocument& document, std::span<const web::NodeId> nodes) {
  for (const web::NodeId id : nodes) link(document, id);
}

void TreeLinks::unlink(std::span<const web::NodeId> nodes) {
  for (const web::NodeId id : nodes) {
    // The two arrays grow separately, so an id may be past the end of one and not the other.
    if (id < first_child_.size()) first_child_[id] = kNone;
    if (id < next_sibling_.size()) next_sibling_[id] = kNone;
  }
}

PageGeometry::PageGeometry()
    : layout_(base::SharedCell<js::PageLocation>(js::PageLocation{}), base::SharedCell<js::PageHistory>(js::PageHistory(js::HistoryEntry{}))) {}

std::vector<web::NodeId> PageGeometry::record_container_offsets(const web::ViewDocument& document) {
  std::vector<web::NodeId> scrolled;
  for (web::NodeId id = 0; id < scroll_.scroll_offsets.size(); ++id) {
    const zog::draw::Vec2 offset = scroll_.scroll_offsets[id];
    // Containers at offset zero are left out of the returned list, as are offsets kept for nodes
    // that are no longer live.
    if ((offset.x == 0 && offset.y == 0) || !document.contains(id)) continue;
    js::LayoutRect& rect = layout_.rect_cache[id];
    rect.scroll_left = offset.x;
    rect.scroll_top = offset.y;
    scrolled.push_back(id);
  }
  return scrolled;
}

void PageGeometry::rebuild(const web::ViewDocument& document, const web::PaintTable& paint, zog::draw::Vec2 scroll) {
  // The parent map comes first because both builders below are given it.
  parents_ = web::collect_parent_map(document.nodes);
  tree_.link_all(document);
  *hit_.geometry = build_web_hit_geometry(document, paint, parents_);
  scroll_.page_scroll = scroll;
  (void)record_container_offsets(document);
  document_ = build_web_document_geometry(document, parents_, layout_, -scroll.x, -scroll.y, epoch_);
  // Advanced after each build or update, so no two of them pass on the same epoch.
  ++epoch_;
  ++whole_builds_;
  placed_scroll_ = scroll;
  rects_stale_ = false;
}

// Returns true when the change was followed in place, false when it ended in a whole rebuild.
// Either way the geometry is current afterwards.
bool PageGeometry::update(const web::ViewDocument& document, const web::PaintTable& paint, zog::draw::Vec2 scroll,
                          const web::CommitNodeSets& sets, std::span<const web::StyleChange> style_changes) {
  const std::optional<ChangedGeometry> changed = changed_geometry(document, sets, style_changes);
  if (!changed) {
    rebuild(document, paint, scroll);
    return false;
  }
  // The child lists that changed are those of changed nodes (added ones and parents of added or removed ones)
  // and of removed ones.
  std::vector<web::NodeId> touched = changed->subtrees;
  sets.removed.for_each([&](web::NodeId id) { touched.push_back(id); });
  web::update_parent_map(parents_, document.nodes, touched);
  // Lets the map hold some surplus entries instead of pruning on every commit: with 100 live
  // nodes, pruning starts above 264 entries.
  if (parents_.size() > 2 * document.nodes.size() + 64) web::prune_parent_map(parents_, document.nodes);

  const std::vector<web::NodeId> scrolled = record_container_offsets(document);
  // What went: the old children no longer live of the nodes whose child lists may have changed, and theirs.
  std::vector<web::NodeId> gone;
  // Has to come before the unlink and relink below, which overwrite the old child lists it reads.
  tree_.collect_gone(document, changed->subtrees, gone);
  if (!update_web_document_geometry(document_, document, parents_, layout_, -scroll.x, -scroll.y, epoch_,
                                    changed->subtrees, changed->own_only, gone, scrolled)) {
    // Falling back at this point is fine although the parent map was already updated, since
    // rebuild replaces that map and all the tree links.
    rebuild(document, paint, scroll);
    return false;
  }
  std::vector<web::NodeId> hit_nodes;
  hit_nodes.reserve(changed->subtrees.size() + changed->own_only.size());
  // Both lists are sorted and share no id, so the merged list is sorted and free of repeats.
  std::ranges::merge(changed->subtrees, changed->own_only, std::back_inserter(hit_nodes));
  update_web_hit_geometry(*hit_.geometry, document, paint, parents_, hit_nodes, gone);
  // Clears the links of nodes that went, so that a later walk cannot follow them into an outdated
  // subtree.
  tree_.unlink(gone);
  tree_.relink(document, changed->subtrees);
  scroll_.page_scroll = scroll;
  ++epoch_;
  // Records the update kept were placed for the page scroll of their last placement.
  rects_stale_ = rects_stale_ || placed_scroll_ != scroll;
  return true;
}

void PageGeometry::set_container_offset(web::NodeId id, zog::draw::Vec2 offset) {
  const zog::draw::Vec2 before = scroll_.offset(id);
  // An unchanged offset returns early and so does not force the rectangles to be placed again.
  if (before == offset) return;
  scroll_.set_offset(id, offset);
  if (js::LayoutRect* rect = layout_.rect_cache.get(id)) {
    rect->scroll_left = offset.x;
    rect->scroll_top = offset.y;
  }
  // The container's own scroll fields are already written; what is stale are the positions of the
  // nodes it scrolls.
  rects_stale_ = true;
}

void PageGeometry::set_viewport_scroll(zog::draw::Vec2 scroll) {
  if (scroll == scroll_.page_scroll) return;
  scroll_.page_scroll = scroll;
  rects_stale_ = true;
}

// Placing on demand means several scroll changes between two reads cost one pass. A reference kept
// across a scroll shows the old positions until this is called again.
const js::DenseNodeCache<js::LayoutRect>& PageGeometry::rects() {
  if (rects_stale_) place_rects();
  return layout_.rect_cache;
}

void PageGeometry::place_rects() {
  rects_stale_ = false;
  placed_scroll_ = scroll_.page_scroll;
  // Only the reported scroll is clamped: at a page scroll of -20 it reads 0, while the rectangles
  // below still shift by 20.
  layout_.scroll_x = std::max(scroll_.page_scroll.x, 0.0f);
  layout_.scroll_y = std::max(scroll_.page_scroll.y, 0.0f);
  for (const WebNodeGeometry& node : document_.nodes) {
    if (!node.held()) continue;
    js::LayoutRect* rect = layout_.rect_cache.get(node.node_id);
    if (rect == nullptr) continue;
    float ax = 0;
    float ay = 0;
    // Offsets add up over all scrolling ancestors, since nested containers each move the node.
    for (const web::NodeId ancestor : *node.scroll_ancestors) {
      const zog::draw::Vec2 offset = scroll_.offset(ancestor);
      ax += offset.x;
      ay += offset.y;
    }
    // A node at document y 500, with the page scrolled by 200 and an ancestor by 50, lands at 250;
    // a fixed node ignores the page scroll and lands at 450. Sizes are not touched.
    rect->x = (node.fixed ? 0.0f : -scroll_.page_scroll.x) + node.doc_x - ax;
    rect->y = (node.fixed ? 0.0f : -scroll_.page_scroll.y) + node.doc_y - ay;
  }
}

}  // namespace morva::scene
