/*
 * Keeps a document's node tables and the lookups derived from them in step: lists of live elements
 * by tag kind, an index from id attribute values to nodes, and the style and layout records
 * forgotten when a node comes or goes. Nodes enter and leave the live table through insert_node,
 * emplace_node and erase_live_node, which call note_live and note_not_live around the change.
 * Readers such as node_parts and text_content also accept detached nodes. Tree walks use an
 * explicit stack instead of recursion, so deep trees do not use up the call stack.
 */
#include "morva-web/dom/view_document.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "morva-base/error.h"

namespace morva::web {

NodeId take_node_id(NodeId& next_node_id) {
  // Checked before the increment, so the counter cannot overflow and the largest value is never
  // handed out as an id.
  if (next_node_id == std::numeric_limits<NodeId>::max()) {
    base::invariant_failed("ViewDocument: next_node_id overflow");
  }
  return next_node_id++;
}

const DetachedViewNode* ViewDocument::detached_node(NodeId id) const { return detached.get(id); }

DetachedViewNode* ViewDocument::detached_node(NodeId id) { return detached.get(id); }

std::optional<NodeId> ViewDocument::parent(NodeId id) const {
  const ViewNode* live = node(id);
  // An empty result has two meanings: the id has no live node, or the live node has no parent.
  // Detached nodes are not looked up.
  return live == nullptr ? std::nullopt : live->parent;
}

std::optional<ViewDocument::NodeParts> ViewDocument::node_parts(NodeId id) const {
  if (const ViewNode* live = node(id)) return NodeParts{live->kind, live->tag, live->attributes, live->children};
  if (const DetachedViewNode* held = detached_node(id)) {
    return NodeParts{held->kind, held->tag, held->attributes, held->children};
  }
  return std::nullopt;
}

std::optional<std::string> ViewDocument::text_content(NodeId id) const {
  if (!contains(id) && !is_detached(id)) return std::nullopt;
  // A comment's own text content is its data; comments below an element add nothing to the element's.
  if (const std::optional<NodeParts> own = node_parts(id); own && own->kind.is_comment()) return own->kind.text;
  std::string text;
  std::vector<NodeId> pending{id};
  while (!pending.empty()) {
    const NodeId current = pending.back();
    pending.pop_back();
    const std::optional<NodeParts> parts = node_parts(current);
    // Generated content is left out below the starting node, but asking for such a node directly
    // still gives its text.
    if (!parts || (current != id && is_generated_content(current))) continue;
    if (parts->kind.is_text()) {
      text += parts->kind.text;
    } else if (parts->kind.is_element()) {
      // Pushed in reverse so that the first child is popped first. With children a, b, c the stack
      // ends in c, b, a, and all text below a is added before b is reached, which gives document
      // order.
      pending.insert(pending.end(), parts->children.rbegin(), parts->children.rend());
    }
  }
  return text;
}

SubtreeView ViewDocument::subtree_view(NodeId root_id) const {
  SubtreeView view{root_id, nodes, {}};
  std::vector<NodeId> work{root_id};
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    const ViewNode* live = node(current);
    if (live == nullptr) continue;
    for (NodeId child : live->children) {
      // Recorded before the child is looked up, so a child id with no live node still gets a
      // parent entry but is not followed further. The root gets none from this step.
      view.parents[child] = current;
      work.push_back(child);
    }
  }
  return view;
}

void StageTable::wrong_operations() {
  base::invariant_failed("a stage table was asked for with another stage's operations");
}

void ViewDocument::insert_node(ViewNode node) {
  const NodeId id = node.node_id;
  // An older node under the same id has to go first, while its kind and tag are still known;
  // otherwise its entry in the tracked list would stay behind. The new node is noted before it is
  // moved into the table.
  erase_live_node(id);
  note_live(id, node.kind, node.tag);
  nodes.insert_or_assign(id, std::move(node));
}

ViewNode& ViewDocument::emplace_node(NodeId id, NodeKind kind, ElementTag tag) {
  erase_live_node(id);
  // Has to run before the next line, which moves `kind` and `tag` away.
  note_live(id, kind, tag);
  return nodes.try_emplace(id, id, std::move(kind), std::move(tag)).first->second;
}

bool ViewDocument::erase_live_node(NodeId id) {
  const ViewNode* found = nodes.get(id);
  if (found == nullptr) return false;
  // `found` points into the table, so its kind and tag are read before the erase destroys them.
  note_not_live(id, found->kind, found->tag);
  nodes.erase(id);
  return true;
}

namespace {

// The slot of a tracked kind in the lists behind `live_elements`.
std::optional<std::size_t> tracked_slot(TagKind kind) {
  // The numbers index tracked_elements_, so they must stay distinct, and a new case needs a list
  // at that position.
  switch (kind) {
    case TagKind::Picture:
      return 0;
    case TagKind::Select:
      return 1;
    case TagKind::Iframe:
      return 2;
    case TagKind::Audio:
      return 3;
    case TagKind::Video:
      return 4;
    case TagKind::Style:
      return 5;
    case TagKind::Link:
      return 6;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::span<const NodeId> ViewDocument::live_elements(TagKind kind) const {
  const std::optional<std::size_t> slot = tracked_slot(kind);
  // A kind that is not tracked gives an empty span, just like a tracked kind with no elements. The
  // span looks straight into the stored list, so it must not be held across adding or removing
  // nodes.
  if (!slot) return {};
  return tracked_elements_[*slot];
}

void ViewDocument::note_live(NodeId id, const NodeKind& kind, const ElementTag& tag) {
  // Done before the early return, because nodes of any kind may have records under this id, and a
  // new node must not inherit those of an earlier one.
  style_records.forget(id);
  layout_records.forget(id);
  const std::optional<std::size_t> slot = tracked_slot(tag.kind());
  if (!slot || !kind.is_element()) return;
  std::vector<NodeId>& ids = tracked_elements_[*slot];
  // Documents are built in id order, so the new id almost always goes last.
  ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
}

void ViewDocument::note_not_live(NodeId id, const NodeKind& kind, const ElementTag& tag) {
  style_records.forget(id);
  layout_records.forget(id);
  const std::optional<std::size_t> slot = tracked_slot(tag.kind());
  if (!slot || !kind.is_element()) return;
  std::vector<NodeId>& ids = tracked_elements_[*slot];
  const auto found = std::lower_bound(ids.begin(), ids.end(), id);
  // lower_bound gives the first id not less than the one sought, so equality has to be checked.
  // With 3, 7, 9 listed and 5 sought it stops at 7, which must stay.
  if (found != ids.end() && *found == id) ids.erase(found);
}

namespace {

// Script reads the count in place, as two 32-bit words: it must be a plain 64-bit value in memory.
std::atomic<std::uint64_t> id_generations_drawn{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && sizeof(std::atomic<std::uint64_t>) == 8);

}  // namespace

std::uint64_t IdIndexGeneration::draw() {
  // fetch_add returns the value before the addition, so the first draw gives 1. Relaxed order is
  // enough for threads to draw different numbers, but it does not order other memory between them.
  return id_generations_drawn.fetch_add(1, std::memory_order_relaxed) + 1;
}

const std::atomic<std::uint64_t>& IdIndexGeneration::count() { return id_generations_drawn; }

void ViewDocument::index_element_id(const std::string& value, NodeId node) {
  id_index_generation_.advance();
  // The newest carrier takes the entry, while the count covers all of them. If nodes 4 and 9 are
  // indexed in turn under one value, the index names 9 and the count is 2.
  id_index.insert_or_assign(value, node);
  ++id_holders_[value];
}

void ViewDocument::unindex_element_id(const std::string& value, NodeId node) {
  id_index_generation_.advance();
  std::uint32_t remaining = 0;
  if (auto holders = id_holders_.find(value); holders != id_holders_.end()) {
    remaining = holders->second > 0 ? holders->second - 1 : 0;
    if (remaining == 0) {
      id_holders_.erase(holders);
    } else {
      holders->second = remaining;
    }
  }
  auto entry = id_index.find(value);
  // When the index names another node, the entry is still right and only the count had to drop.
  if (entry == id_index.end() || entry->second != node) return;
  id_index.erase(entry);
  // The count spares the search below in the common case where the removed element was the only
  // carrier.
  if (remaining == 0) return;

  // Another element still carries the value: the first in tree order under the root, else the lowest id
  // among the live nodes outside the tree.
  auto carries = [&](NodeId id, const ViewNode& candidate) {
    // The node being removed is passed over explicitly, since its attribute may still hold the
    // value at this point.
    if (id == node || !candidate.kind.is_element()) return false;
    const std::string* carried = candidate.attributes.find("id");
    return carried != nullptr && *carried == value;
  };
  std::vector<NodeId> work{root};
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    const ViewNode* live = this->node(current);
    if (live == nullptr) continue;
    if (carries(current, *live)) {
      id_index.emplace(value, current);
      return;
    }
    // Reverse order again, so the walk meets nodes in tree order and can stop at the first
    // carrier.
    work.insert(work.end(), live->children.rbegin(), live->children.rend());
  }
  std::optional<NodeId> lowest;
  for (const auto& [id, candidate] : nodes) {
    // Scans the whole table and keeps the smallest id, so the result does not depend on the order
    // in which `nodes` is iterated.
    if (carries(id, candidate) && (!lowest || id < *lowest)) lowest = id;
  }
  if (lowest) id_index.emplace(value, *lowest);
}

std::optional<std::string_view> ViewDocument::tag_name(NodeId id) const {
  const std::optional<NodeParts> parts = node_parts(id);
  // Detached elements answer too, through node_parts. The kind is checked because node_parts
  // reports a tag for other nodes as well.
  if (!parts || !parts->kind.is_element()) return std::nullopt;
  return parts->tag.as_str();
}

}  // namespace morva::web
