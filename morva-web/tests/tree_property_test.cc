// Random sequences of tree moves and script writes, with the document's invariants checked after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

// With 25 steps each this makes up to 250,000 full invariant checks, so anything added to
// check_invariants is paid for that many times.
constexpr int kSequences = 10'000;
constexpr int kStepsPerSequence = 25;

// Every broken invariant as one line; empty when the document is sound.
std::string check_invariants(const ViewDocument& document) {
  std::string broken;
  auto fail = [&](const std::string& line) { broken += line + "\n"; };
  // Going past the counter also covers ids that were never handed out, which must have no detached
  // parent.
  const NodeId limit = document.next_node_id + 2;

  // One count spans both maps, so a child listed by a live and by a detached node, or twice by the
  // same node, shows up as more than one listing.
  std::unordered_map<NodeId, int> listings;
  // This rebuilds the parent index from the child lists alone, to be compared with what the
  // document reports.
  std::unordered_map<NodeId, NodeId> detached_listers;
  for (const auto& [id, node] : document.nodes) {
    if (document.is_detached(id)) fail("id " + std::to_string(id) + " is in both maps");
    for (NodeId child : node.children) {
      ++listings[child];
      if (document.is_detached(child)) fail("live " + std::to_string(id) + " lists detached " + std::to_string(child));
      // A null live child is passed over here, since the line above already reports a detached
      // one.
      if (const ViewNode* live_child = document.node(child); live_child != nullptr && live_child->parent != id) {
        fail("live child " + std::to_string(child) + " of " + std::to_string(id) + " has another parent");
      }
    }
    // The loop above goes from parent to child; this is the other direction, so a link held by
    // only one side is caught either way.
    if (node.parent) {
      const ViewNode* parent = document.node(*node.parent);
      if (parent == nullptr || std::find(parent->children.begin(), parent->children.end(), id) ==
                                   parent->children.end()) {
        fail("parent of " + std::to_string(id) + " does not list it");
      }
    }
  }
  for (const auto& [id, node] : document.detached) {
    for (NodeId child : node.children) {
      ++listings[child];
      detached_listers[child] = id;
      if (document.contains(child)) fail("detached " + std::to_string(id) + " lists live " + std::to_string(child));
    }
  }
  for (const auto& [id, count] : listings) {
    if (count > 1) fail("id " + std::to_string(id) + " is listed " + std::to_string(count) + " times");
  }
  // Every id is tried, not just the listed ones, so a stale entry for a node that has gone or
  // become live is found as well.
  for (NodeId id = 0; id < limit; ++id) {
    const auto lister = detached_listers.find(id);
    const std::optional<NodeId> actual = document.detached_parent(id);
    // Compared without building an expected optional, which GCC 12 wrongly reports as maybe uninitialized.
    const bool right = lister == detached_listers.end() ? !actual.has_value() : actual == lister->second;
    if (!right) fail("detached parent index is wrong for " + std::to_string(id));
  }
  // Walks up end, so walks down (each node listed once, by its parent) end too.
  for (const auto& [id, node] : document.nodes) {
    // The bound keeps a cycle from hanging the test. Among 3 nodes a sound walk takes at most 2
    // steps, while a looping one stops when the count reaches 4, which exceeds 3 and is reported.
    std::size_t steps = 0;
    for (std::optional<NodeId> at = node.parent; at && steps <= document.nodes.size(); at = document.parent(*at)) {
      ++steps;
    }
    if (steps > document.nodes.size()) fail("the parent walk from " + std::to_string(id) + " does not end");
  }
  for (const auto& [id, node] : document.detached) {
    std::size_t steps = 0;
    // This walk follows the parent index rather than the child lists, so it tests the structure
    // that the ancestor lookup reports from.
    for (std::optional<NodeId> at = document.detached_parent(id); at && steps <= document.detached.size();
         at = document.detached_parent(*at)) {
      ++steps;
    }
    if (steps > document.detached.size()) fail("the detached walk from " + std::to_string(id) + " does not end");
  }
  for (const auto& [value, holder] : document.id_index) {
    // An entry must lead to a live node that still carries this very id, so detaching a node or
    // rewriting its attribute has to update the index.
    const ViewNode* live = document.node(holder);
    if (live == nullptr || live->attributes.get("id") != value) fail("id_index[" + value + "] names a non-holder");
  }
  for (const auto& [id, node] : document.nodes) {
    const std::string* value = node.attributes.find("id");
    // Only the presence of an entry is required, not that it names this node: two live elements
    // may share the id "x", and the index holds one of them. Empty ids need no entry.
    if (node.kind.is_element() && value != nullptr && !value->empty() && !document.id_index.contains(*value)) {
      fail("live id " + *value + " has no index entry");
    }
  }
  return broken;
}

class Sequence {
 public:
  // The seed decides the run, so a failing sequence number can be replayed alone. This holds for
  // one standard library: mt19937 is specified exactly, but the distribution used in pick is not.
  explicit Sequence(std::uint32_t seed) : random_(seed) {
    document_.root = document_.allocate_node_id();
    document_.emplace_node(document_.root, NodeKind::element(), ElementTag(TagKind::Html));
    for (int i = 0; i < 3; ++i) {
      const NodeId id = document_.create_element("div");
      document_.attach_child(document_.root, id);
    }
  }

  // One random operation; its name for the failure message.
  std::string step() {
    // All five ids are drawn on every step, whichever operation follows, and a and b may name
    // nodes in either state or none.
    const NodeId a = any_id();
    const NodeId b = any_id();
    const NodeId detached_a = any_detached();
    const NodeId detached_b = any_detached();
    const NodeId live = any_live();
    switch (pick(15)) {
      case 0:
        (void)document_.create_element(pick(2) == 0 ? "div" : "style");
        return "create_element";
      case 1:
        // Linking stops the process on a broken precondition, so unsuitable pairs are skipped here
        // instead of being passed on.
        if (!can_link(detached_a, detached_b)) return "skip";
        document_.link_detached_child(detached_a, detached_b);
        return "link_detached_child " + pair(detached_a, detached_b);
      case 2: {
        if (!can_link(detached_a, detached_b)) return "skip";
        const std::vector<NodeId>& children = document_.detached_node(detached_a)->children;
        // A reference other than the child itself is needed, because the child leaves the list
        // before the reference is looked up.
        if (children.empty() || (children.size() == 1 && children[0] == detached_b)) return "skip";
        NodeId before = children[pick(children.size())];
        // If the pick hit the child, another entry is taken. With children 5, 7 and child 7 the
        // result is 5; with child 5 it is 7. Index 1 exists, because the check above ruled out a
        // list holding just the child.
        if (before == detached_b) before = children[0] == detached_b ? children[1] : children[0];
        document_.link_detached_child_before(detached_a, detached_b, before);
        return "link_detached_child_before " + pair(detached_a, detached_b);
      }
      case 3:
        // The helpers fall back to any id when their map is empty, so the states still have to be
        // tested.
        if (!document_.contains(live) || !document_.is_detached(detached_b)) return "skip";
        document_.attach_child(live, detached_b);
        return "attach_child " + pair(live, detached_b);
      case 4: {
        if (!document_.contains(live) || !document_.is_detached(detached_b) || document_.node(live)->children.empty()) {
          return "skip";
        }
        const std::vector<NodeId>& children = document_.node(live)->children;
        // The reference comes from the parent's own list, which meets the precondition that
        // before_id is a child.
        document_.attach_child_before(live, detached_b, children[pick(children.size())]);
        return "attach_child_before " + pair(live, detached_b);
      }
      case 5:
        // The root is never detached, so each sequence keeps a live tree to work on.
        if (!document_.contains(live) || live == document_.root) return "skip";
        document_.detach_child(live);
        return "detach_child " + std::to_string(live);
      // No guard is needed here or for remove_node: both answer false for unknown ids and
      // impossible moves, and those refusals are to be exercised too.
      case 6:
        (void)document_.reparent_child(a, b);
        return "reparent_child " + pair(a, b);
      case 7:
        (void)remove_node(document_, a, b);
        return "remove_node " + pair(a, b);
      case 8:
        if (!document_.is_detached(a)) return "skip";
        document_.remove_detached_subtree(a);
        return "remove_detached_subtree " + std::to_string(a);
      case 9:
        (void)document_.clone_node(a, pick(2) == 0);
        return "clone_node " + std::to_string(a);
      case 10: {
        // Two non-empty values among so few nodes make shared ids likely, and the empty string
        // covers an id that needs no index entry.
        static const char* const kValues[] = {"x", "y", ""};
        (void)document_.set_attribute(a, pick(4) == 0 ? "class" : "id", kValues[pick(3)]);
        return "set_attribute " + std::to_string(a);
      }
      case 11:
        (void)document_.remove_attribute(a, "id");
        return "remove_attribute " + std::to_string(a);
      case 12:
        (void)document_.set_text_content(a, "t");
        return "set_text_content " + std::to_string(a);
      case 13:
        (void)document_.insert_child_records(a, b);
        return "insert_child_records " + pair(a, b);
      default: {
        // The synthetic node is created live, and a parent that is not live would refuse it, so
        // the parent is checked before anything is made.
        if (!document_.contains(a)) return "skip";
        const NodeId text = document_.create_synthetic_text_node("g", css::ComputedStyle{}, "before");
        const std::vector<NodeId> ids{text};
        if (pick(2) == 0) {
          document_.prepend_children(a, ids);
        } else {
          document_.append_children(a, ids);
        }
        return "generated content under " + std::to_string(a);
      }
    }
  }

  [[nodiscard]] const ViewDocument& document() const { return document_; }

 private:
  // The distribution includes both ends, hence count - 1. The count must be at least 1, because 0
  // would wrap round to the largest size_t; callers test for empty containers first.
  std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }
  // Any id the document handed out, or one it never did.
  NodeId any_id() { return static_cast<NodeId>(pick(document_.next_node_id + 1)); }
  // A detached id when there is one (any id otherwise).
  NodeId any_detached() { return from_map(document_.detached); }
  NodeId any_live() { return from_map(document_.nodes); }
  template <class Map>
  NodeId from_map(const Map& map) {
    // Without this the pick below would be asked for one of zero entries.
    if (map.empty()) return any_id();
    auto it = map.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(pick(map.size())));
    return it->first;
  }
  // The ancestor test takes the child first: a link is refused when the child is already above the
  // parent.
  bool can_link(NodeId parent, NodeId child) const {
    return document_.is_detached(parent) && document_.is_detached(child) && parent != child &&
           !document_.is_detached_ancestor_or_self(child, parent);
  }
  static std::string pair(NodeId a, NodeId b) { return std::to_string(a) + " " + std::to_string(b); }

  ViewDocument document_;
  std::mt19937 random_;
};

TEST(TreePropertyTest, RandomMovesAndWritesKeepTheInvariants) {
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    Sequence run(static_cast<std::uint32_t>(sequence));
    std::vector<std::string> done;
    for (int step = 0; step < kStepsPerSequence; ++step) {
      done.push_back(run.step());
      // The check follows each single step, so the last line of the printed history names the
      // operation that broke the document.
      const std::string broken = check_invariants(run.document());
      if (!broken.empty()) {
        std::string steps;
        for (const std::string& line : done) steps += "  " + line + "\n";
        // FAIL returns from the test, so only the first broken sequence is reported, with its seed
        // and every step up to that point.
        FAIL() << "sequence " << sequence << " after:\n" << steps << broken;
      }
    }
  }
}

}  // namespace
}  // namespace morva::web
