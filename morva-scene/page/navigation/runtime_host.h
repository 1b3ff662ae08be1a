// What a scene handler reaches of the window while it handles one call: the host area and its scroll, the runner's
// scene state, the live web page's view and data documents (read, or replaced as a whole), and a hit test of a point
// of the host area against the page. Built on the stack for one call; it holds borrowed references only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/geometry.h"
#include "morva-base/shared_cell.h"
#include "morva-ir/data_document.h"
#include "morva-ir/logic/mutation/ir_mutation.h"
#include "morva-ir/view_document.h"
#include "morva-ir/view_node.h"
#include "morva-scene/page/navigation/page_snapshot.h"

namespace morva::scene {

class RunnerState;

// A rectangle of the window (x, y, width, height).
using HostRect = base::Rect;

struct HostViewport {
  HostRect rect;
  float scroll_x = 0;
  float scroll_y = 0;
  float content_width = 0;
  float content_height = 0;
};

// A hit of the page at a document point: the node's id (its numeric id, or the text key of a rectangle-table entry)
// and its box.
struct PageHit {
  std::string id;
  std::variant<std::uint32_t, std::string> node;
  HostRect rect;
};

// The page's own hit test at a document point, its scroll containers' offsets applied; nothing without a hit.
using PageHitTest = std::function<std::optional<PageHit>(float x, float y)>;

// A node of the live web page, by the id a hit gave it, as a view-format record; nothing for an id the page
// does not hold.
using PageNodeRecord = std::function<std::optional<ir::IrViewNode>(std::string_view id)>;

// A node of the live web page, by the id a hit gave it: its box where it is shown now, in the hit test's document
// coordinates (its scroll containers' offsets applied, a fixed box where the viewport holds it); nothing for an id
// the page does not hold or a node that paints no box.
using PageNodeBox = std::function<std::optional<HostRect>(std::string_view id)>;

// The runner's scene state a handler reads and writes.
struct SceneContext {
  RunnerState* runner = nullptr;
  ir::IrViewDocument* scene_view = nullptr;
  ir::DataDocument* scene_data = nullptr;
};

using LiveViewDocument = base::SharedCell<ir::IrViewDocument>;
using LiveDataDocument = base::SharedCell<ir::DataDocument>;

class RuntimeHost {
 public:
  struct Parts {
    HostViewport viewport;
    std::optional<std::string> document_key;  // the shell's current URL
    const LiveViewDocument* live_view = nullptr;
    const LiveDataDocument* live_data = nullptr;
    PageHitTest page_hit_test;
    const std::unordered_map<std::string, ElementRect>* element_rects = nullptr;
    // Changes whenever the table is built again (from another layout or another view).
    std::uint64_t element_rects_generation = 0;
    PageNodeRecord page_node;
    PageNodeBox page_node_box;
    // The live page's elements as of its last layout; null unless the scene handler asked for them.
    const PageSnapshot* page_snapshot = nullptr;
    SceneContext scene;
  };

  explicit RuntimeHost(Parts parts) : parts_(std::move(parts)) {}

  [[nodiscard]] const HostViewport& viewport() const { return parts_.viewport; }
  // The shown scene's element rectangles (document coordinates); null when the host has none.
  [[nodiscard]] const std::unordered_map<std::string, ElementRect>* element_rects() const {
    return parts_.element_rects;
  }
  [[nodiscard]] std::uint64_t element_rects_generation() const { return parts_.element_rects_generation; }
  [[nodiscard]] const PageSnapshot* page_snapshot() const { return parts_.page_snapshot; }
  [[nodiscard]] const SceneContext& scene_context() const { return parts_.scene; }
  // Write access to the scene state; the runner lays out and redraws after the call.
  [[nodiscard]] const SceneContext& scene_context_mut() {
    changed_ = true;
    return parts_.scene;
  }

  struct Documents {
    LiveViewDocument::Ref view;
    LiveDataDocument::Ref data;
  };
  // Shared borrows of both live documents; nothing (and no borrow kept) when either is missing.
  [[nodiscard]] std::optional<Documents> documents() const;

  // Replaces both live documents when `document_key` still names the shown document.
  [[nodiscard]] base::Result<void> apply_document_edit(std::string_view document_key, ir::IrViewDocument view,
                                                       ir::DataDocument data);

  // A window point against the page: outside the host rectangle nothing; else the page's hit, or the topmost
  // rectangle-table entry holding the point; the box comes back in window coordinates.
  [[nodiscard]] std::optional<PageHit> web_hit_test(float x, float y) const;
  // The live web page's node of a hit's id: its box where the window shows it now (window coordinates), as a hit
  // of it would give; nothing without a page or such a box.
  [[nodiscard]] std::optional<HostRect> web_node_box(std::string_view id) const;
  // The live web page's node of a hit's id as a view-format record; nothing without a page or such a node.
  [[nodiscard]] std::optional<ir::IrViewNode> web_node(std::string_view id) const {
    return parts_.page_node ? parts_.page_node(id) : std::nullopt;
  }

  // Logic mutations this host does not carry out; dropped.
  void unsupported(std::vector<ir::IrMutation> mutations) const { (void)mutations; }

  [[nodiscard]] bool changed() const { return changed_; }
  [[nodiscard]] bool documents_replaced() const { return documents_replaced_; }

 private:
  Parts parts_;
  bool changed_ = false;
  bool documents_replaced_ = false;
};

}  // namespace morva::scene
