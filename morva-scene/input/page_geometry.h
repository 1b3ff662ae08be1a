// What input asks of the page's geometry between layouts: the hit geometry of the last build, the scroll
// containers' current offsets, and every node's layout rectangle in the viewport (the layout-read records input
// keeps for itself, so that reading them never waits on the page's script side). Both are built once per layout
// or paint change; scrolling then only moves what the build recorded.
#pragma once

#include <cstdint>
#include <climits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-scene/input/web_hit_geometry.h"
#include "morva-scene/page/services/document_geometry.h"
#include "morva-web/runtime/commit/commit_node_sets.h"
#include "morva-web/runtime/commit/style_change.h"

namespace morva::scene {

// The nodes whose geometry one commit can have changed: whole subtrees (a changed node and everything under it,
// whose boxes, clips, transforms and scrolling derive from it) and, apart, the boxes above them (their own
// records alone: a box laid out again inside them can change their extents or a link's line boxes). Both
// ascending. None where the commit's extent is unknown (a whole-document commit) or reaches so far that a whole
// build costs no more.
struct ChangedGeometry {
  std::vector<web::NodeId> subtrees;
  std::vector<web::NodeId> own_only;
};
[[nodiscard]] std::optional<ChangedGeometry> changed_geometry(const web::ViewDocument& document,
                                                              const web::CommitNodeSets& sets,
                                                              std::span<const web::StyleChange> style_changes);

// The document's tree as the last build or update saw it, as links by node id (no list per node): what a change
// took out is found from the old children of the nodes it changed, which the commit's sets do not all name (a
// child list emptied and filled again in one batch is told as its parent's change alone).
class TreeLinks {
 public:
  // Links every live node.
  void link_all(const web::ViewDocument& document);
  // The nodes under `nodes` in the old tree that are no longer live, with their old subtrees, appended to `out`.
  // Read before `relink` of the same nodes.
  void collect_gone(const web::ViewDocument& document, std::span<const web::NodeId> nodes,
                    std::vector<web::NodeId>& out) const;
  // Links the children of `nodes` as they are now.
  void relink(const web::ViewDocument& document, std::span<const web::NodeId> nodes);
  // Forgets the links of nodes that went.
  void unlink(std::span<const web::NodeId> nodes);

 private:
  static constexpr web::NodeId kNone = UINT32_MAX;
  [[nodiscard]] web::NodeId first_child(web::NodeId id) const {
    return id < first_child_.size() ? first_child_[id] : kNone;
  }
  [[nodiscard]] web::NodeId next_sibling(web::NodeId id) const {
    return id < next_sibling_.size() ? next_sibling_[id] : kNone;
  }
  void link(const web::ViewDocument& document, web::NodeId id);

  std::vector<web::NodeId> first_child_;
  std::vector<web::NodeId> next_sibling_;
};

class PageGeometry {
 public:
  PageGeometry();
  // A copy has hit geometry of its own; a move takes the shared one along.
  PageGeometry(const PageGeometry&) = default;
  PageGeometry& operator=(const PageGeometry&) = default;
  PageGeometry(PageGeometry&&) noexcept = default;
  PageGeometry& operator=(PageGeometry&&) noexcept = default;
  ~PageGeometry() = default;

  // Builds both again from the laid-out document; the containers' offsets are kept.
  void rebuild(const web::ViewDocument& document, const web::PaintTable& paint, zog::draw::Vec2 viewport_scroll);
  // Brings both up to the document after a commit, working out only what the commit changed (its node sets and
  // style changes, the document as the last build or update saw it before); a whole rebuild where the commit's
  // extent is unknown. True when it followed the change, false when it built everything again.
  bool update(const web::ViewDocument& document, const web::PaintTable& paint, zog::draw::Vec2 viewport_scroll,
              const web::CommitNodeSets& sets, std::span<const web::StyleChange> style_changes);
  // One more after every rebuild or update.
  [[nodiscard]] std::uint64_t epoch() const { return epoch_; }
  // How many of those built everything again.
  [[nodiscard]] std::uint64_t whole_builds() const { return whole_builds_; }

  [[nodiscard]] const WebHitGeometry& hit() const { return *hit_.geometry; }
  // The same hit geometry, shared and never copied: it is this object's own, which every build and update
  // changes in place, so that a holder (the page's pointer queries) always reads the geometry of the last
  // build or update. Kept alive by the holder after this object has gone.
  [[nodiscard]] std::shared_ptr<const WebHitGeometry> shared_hit() const { return hit_.geometry; }
  [[nodiscard]] const WebScrollContext& scroll() const { return scroll_; }
  [[nodiscard]] const WebDocumentGeometry& document_geometry() const { return document_; }

  // A scroll container's offset, or the page viewport's scroll, changed.
  void set_container_offset(web::NodeId id, zog::draw::Vec2 offset);
  void set_viewport_scroll(zog::draw::Vec2 scroll);
  [[nodiscard]] zog::draw::Vec2 viewport_scroll() const { return scroll_.page_scroll; }

  // Every node's rectangle in viewport coordinates for the current scroll, each scroll container's record with
  // its current offset.
  [[nodiscard]] const js::DenseNodeCache<js::LayoutRect>& rects();
  [[nodiscard]] js::LayoutReadState& layout_read() { return layout_; }

 private:
  void place_rects();
  // The live containers' offsets go into the records, so that a build carries them over (clamped); their ids.
  std::vector<web::NodeId> record_container_offsets(const web::ViewDocument& document);

  // The hit geometry holders share; copying it makes one of its own, so that the rest of the object's copy is
  // the compiler's and no member can be left out of it.
  struct OwnHitGeometry {
    std::shared_ptr<WebHitGeometry> geometry = std::make_shared<WebHitGeometry>();
    OwnHitGeometry() = default;
    OwnHitGeometry(const OwnHitGeometry& other) : geometry(std::make_shared<WebHitGeometry>(*other.geometry)) {}
    OwnHitGeometry& operator=(const OwnHitGeometry& other) {
      if (this != &other) geometry = std::make_shared<WebHitGeometry>(*other.geometry);
      return *this;
    }
    OwnHitGeometry(OwnHitGeometry&&) noexcept = default;
    OwnHitGeometry& operator=(OwnHitGeometry&&) noexcept = default;
    ~OwnHitGeometry() = default;
  };

  web::ParentMap parents_;  // kept as the document changes between whole builds
  TreeLinks tree_;
  OwnHitGeometry hit_;
  WebDocumentGeometry document_;
  js::LayoutReadState layout_;
  WebScrollContext scroll_;  // the page viewport's scroll too
  zog::draw::Vec2 placed_scroll_;  // the page scroll the records' positions were last worked out for
  std::uint64_t epoch_ = 0;
  std::uint64_t whole_builds_ = 0;
  bool rects_stale_ = false;
};

}  // namespace morva::scene
