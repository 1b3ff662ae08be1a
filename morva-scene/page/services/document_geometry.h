// What one layout of a web document leaves for script layout reads and for input: in one pass over the document,
// the layout-read state's rect cache (every node's box in the viewport, its scroll offsets and extents, its
// client size) and, per node, what moves that box when something scrolls later (the scroll containers above it,
// its sticky chain, whether it sits in a fixed subtree), so that scrolling needs no second pass. Scroll offsets
// that scripts set between layouts are carried over, clamped to the new extents. The computed-style texts a
// script reads are built per node, at its first read after a layout, never for the whole document.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/hit_test.h"
#include "morva-web/runtime/commit/commit_node_sets.h"
#include "morva-web/runtime/commit/style_change.h"

namespace morva::scene {

// The scroll containers above a node, nearest first, up to and including its nearest fixed ancestor. Shared by
// every node of one chain.
using ScrollAncestorList = std::shared_ptr<const std::vector<web::NodeId>>;

// The node and its ancestors that are sticky, nearest first, and the sum of their sticky translations when the
// geometry was built.
struct StickyChain {
  std::vector<web::NodeId> ids;
  float base_x = 0;
  float base_y = 0;

  friend bool operator==(const StickyChain&, const StickyChain&) = default;
};

// A scroll container: the document's root, or a node whose overflow is not visible on some axis.
[[nodiscard]] bool is_scroll_container(const web::ViewDocument& document, web::NodeId node);

// The chains above nodes of one document, each worked out once per build from its parent's: the scroll ancestors
// (lists shared down the tree, copied only where a scroll container adds to them), whether a node sits in a
// fixed subtree or under a transform, and its sticky chain.
class NodeChains {
 public:
  explicit NodeChains(const web::ViewDocument& document) : document_(document) {}

  // The node's scroll ancestors: empty for a fixed node.
  [[nodiscard]] const ScrollAncestorList& scroll_ancestors(web::NodeId id);
  // The node or an ancestor is position: fixed.
  [[nodiscard]] bool fixed(web::NodeId id);
  // The node or an ancestor has a transform, translate, rotate or scale.
  [[nodiscard]] bool transformed(web::NodeId id);
  [[nodiscard]] StickyChain sticky(web::NodeId id) const;

 private:
  const ScrollAncestorList& list_below(web::NodeId id);

  const web::ViewDocument& document_;
  const ScrollAncestorList empty_ = std::make_shared<const std::vector<web::NodeId>>();
  std::unordered_map<web::NodeId, ScrollAncestorList> below_;
  std::unordered_map<web::NodeId, bool> fixed_;
  std::unordered_map<web::NodeId, bool> transformed_;
};

struct WebNodeGeometry {
  ScrollAncestorList scroll_ancestors;  // null only in a slot that holds no live node
  StickyChain sticky;
  web::NodeId node_id = 0;
  float doc_x = 0;  // the node's position before any scrolling
  float doc_y = 0;
  bool fixed = false;  // the node or an ancestor is position: fixed
  bool is_scroll_container = false;
  bool sticky_under_transform = false;  // a sticky box under a transform

  // The slot holds a live node's entry.
  [[nodiscard]] bool held() const { return scroll_ancestors != nullptr; }
};

struct WebDocumentGeometry {
  // By node id, so that an update rewrites the slots of the nodes it places and no other; the slots of ids that
  // are not live hold nothing.
  std::vector<WebNodeGeometry> nodes;
  std::size_t live_nodes = 0;  // how many slots hold an entry
  std::size_t sticky_under_transform_nodes = 0;
  std::uint64_t generation = 0;
  bool sticky_under_transform = false;

  // The entry of a live node; null for any other id.
  [[nodiscard]] const WebNodeGeometry* entry(web::NodeId id) const {
    return id < nodes.size() && nodes[id].held() ? &nodes[id] : nullptr;
  }
};

// How far a box scrolls on one axis from its border, padding and overflow sizes: the overflow when it reaches
// past the border box (and the padding size when that is larger), else the padding size.
[[nodiscard]] float scroll_extent(float border, float padding, float overflow);

// How far a laid-out document reaches: what its window may scroll over (CSSOM View, the viewport's scrolling
// area: the document's scrollable overflow, the border boxes of its boxes whether they paint or not, each cut by
// its clipping ancestors). Only clipping boxes have a scroll extent of their own in the layout, and a document's
// root is none of them, so the boxes are walked. (0, 0) for an empty document.
[[nodiscard]] std::pair<float, float> document_scrolling_area(const web::ViewDocument& document);

// A document's scrolling area kept across its commits: measured whole once, then brought up to date from what
// each commit changed, so that a change of a few boxes costs work for those boxes alone. Every box's reach is
// kept by node id; the area is the largest, and the boxes are scanned again only when the last one that held it
// shrank or left the document. A sticky box's reach moves with its sticky translation, which no commit tells:
// each is kept with the translation it was measured at and measured again, on its own, when that moved. Always
// what `document_scrolling_area` gives for the document as it stands.
class DocumentScrollingArea {
 public:
  // The area of `document`, which may have changed since the last call only as noted (and in its sticky
  // translations).
  [[nodiscard]] std::pair<float, float> area(const web::ViewDocument& document);
  // A commit changed the boxes of these sets (and those whose styles changed) and took out the removed ones.
  void note_changes(const web::CommitNodeSets& sets, std::span<const web::StyleChange> style_changes);
  // The document changed in ways no sets name: the next call measures it whole.
  void forget() { measured_ = false; }
  // How often the document was walked whole.
  [[nodiscard]] std::uint64_t whole_measures() const { return whole_measures_; }
  // How often the boxes' kept reaches were scanned for a new maximum.
  [[nodiscard]] std::uint64_t rescans() const { return rescans_; }

 private:
  struct Axis {
    float max = 0;
    // Boxes that reached the maximum when their reach was set; some may have shrunk or left since, and are
    // dropped as they are met.
    std::vector<web::NodeId> holders;
    std::size_t compacted = 0;  // how many holders the last compaction kept
  };
  // A box whose reach moves with its sticky translation, and the translation it was measured at.
  struct StickyStamp {
    float x = 0;
    float y = 0;
  };
  void measure_whole(const web::ViewDocument& document);
  void follow(const web::ViewDocument& document);
  void follow_sticky(const web::ViewDocument& document);
  void settle(const web::ViewDocument& document);
  void walk_subtree(const web::ViewDocument& document, web::NodeId root);
  void measure_box(const web::ViewDocument& document, web::NodeId id);
  void met(const web::GeometryTable& table, web::NodeId id, float right, float bottom);
  void set_reach(web::NodeId id, float right, float bottom);
  static void raise(Axis& axis, web::NodeId id, float before, float after);
  [[nodiscard]] bool held(const web::ViewDocument& document, Axis& axis, bool bottom) const;
  void rescan(const web::ViewDocument& document, Axis& axis, bool bottom);

  std::vector<std::pair<float, float>> reach_;  // by node id: how far the box reaches right and down
  // The clip each clipping box leaves its children (none: nothing of them shows).
  std::unordered_map<web::NodeId, std::optional<web::Rect>> clips_;
  std::unordered_map<web::NodeId, StickyStamp> sticky_;
  Axis right_;
  Axis bottom_;
  std::vector<web::NodeId> subtrees_;  // noted boxes whose subtrees are walked again
  std::vector<web::NodeId> own_;       // noted boxes whose own reach is worked out again
  std::vector<web::NodeId> removed_;   // noted boxes taken out of the document
  std::uint64_t whole_measures_ = 0;
  std::uint64_t rescans_ = 0;
  bool measured_ = false;
  bool whole_ = false;  // a noted change reaches further than the sets tell
};

// Refills the state's rect cache from the document's layout and empties its style cache; the viewport
// translation (tx, ty) is minus the window's scroll position. The state is left flushed.
[[nodiscard]] WebDocumentGeometry build_web_document_geometry(const web::ViewDocument& document,
                                                              js::LayoutReadState& state, float tx, float ty,
                                                              std::uint64_t generation);

// The same with a parent map the caller keeps current.
[[nodiscard]] WebDocumentGeometry build_web_document_geometry(const web::ViewDocument& document,
                                                              const web::ParentMap& parents,
                                                              js::LayoutReadState& state, float tx, float ty,
                                                              std::uint64_t generation);

// Brings a geometry that `build_web_document_geometry` left (with the state's rect cache) up to the document
// after a change that can only have moved the nodes of `changed` (ascending, each subtree whole) and the boxes of
// `own_only` (ascending, their descendants unchanged): their entries and records are worked out again, those of
// nodes no longer live dropped, the rest kept, so that the result is what a whole build gives. `gone` names the
// nodes taken out of the document since (any order); where the entries left do not then add up to the live
// nodes, the entries are searched for others that went and those are appended to `gone`. `scrolled` names
// the nodes whose records hold a scroll offset. False, with nothing changed, where it cannot follow the change: a
// scrolled node outside `changed` whose offset its extents clamp (every record below it moves).
[[nodiscard]] bool update_web_document_geometry(WebDocumentGeometry& geometry, const web::ViewDocument& document,
                                                const web::ParentMap& parents, js::LayoutReadState& state,
                                                float tx, float ty, std::uint64_t generation,
                                                std::span<const web::NodeId> changed,
                                                std::span<const web::NodeId> own_only,
                                                std::vector<web::NodeId>& gone,
                                                std::span<const web::NodeId> scrolled);

// As `build_web_document_geometry` for a script's reads, without the pass over the document: the caches are
// emptied, the scroll offsets scripts set carried over, and each node's record is worked out at its first read
// from the layout as it is then (`document` is borrowed for it). The state is left flushed.
void refill_layout_reads_on_demand(const base::SharedCell<web::ViewDocument>& document, js::LayoutReadState& state,
                                   float tx, float ty);

// The computed-style texts a script reads for one node, in order ("z-index", "position", "transform", ...,
// then the box model); none for a node that is not live.
using StyleMapEntries = std::vector<std::pair<std::string_view, std::string>>;
// Under `focus`, the focused node and its ancestors read with the focus rules that match them applied.
[[nodiscard]] StyleMapEntries style_map_entries(const web::ViewDocument& document, web::NodeId node,
                                                const js::StyleFocus& focus = {});

// What names a list item's ::marker values in its record ("::marker color").
inline constexpr std::string_view kMarkerStylePrefix = "::marker ";

// The style cache's record of `node`, built from the document when it has none since the last layout; a list
// item's record carries its marker's values too.
const std::map<std::string, std::string, std::less<>>* cached_style_map(const web::ViewDocument& document,
                                                                       js::LayoutReadState& state, web::NodeId node,
                                                                       const js::StyleFocus& focus = {});

// A number as the style texts write it: "0" below 1.1920929e-7 in magnitude, else rounded to 4 decimals in its
// shortest form (2.5, 3, 0.502).
[[nodiscard]] std::string style_number_text(float value);

}  // namespace morva::scene
