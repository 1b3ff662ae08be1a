// The frame walk of a precompiled view: the styled layout tree (user-agent defaults for each kind's tag, the
// kinds' own display, size and label rules), its layout through the engine's layout host interface, the
// publication of every node's box and resolved style in the scene state, and the painting of the root element.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-css/computed_style.h"
#include "morva-ir/data_document.h"
#include "morva-ir/view_document.h"
#include "morva-scene/views/view_state.h"
#include "morva-web/layout/layout_host.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {
class Painter;
class TextProvider;
}  // namespace zog::draw

namespace morva::scene {

// The tag whose user-agent defaults a view node kind takes ("div", "span", "input", …).
[[nodiscard]] std::string_view view_node_tag(ir::ViewNodeKind kind);

// The styled tree of one frame, indexed by the nodes' positions in the view.
struct ViewLayoutTree {
  std::vector<css::ComputedStyle> styles;
  std::vector<std::vector<web::NodeId>> children;
  std::vector<std::string_view> tags;
  std::vector<std::optional<std::string>> texts;
  std::unordered_map<std::string, web::NodeId> index_of;  // a later duplicate id wins
  std::unordered_map<web::NodeId, web::NodeId> parent_of;
  web::NodeId root = 0;
};

[[nodiscard]] ViewLayoutTree build_view_layout_tree(const ir::IrViewDocument& view, const ir::DataDocument& data);

// The layout engine's view of a styled tree. A node that shows its text as content (not a form control) gets
// one text node after the view's nodes, so that text is measured and broken into lines as in a page.
class ViewLayoutHost final : public web::LayoutHost {
 public:
  explicit ViewLayoutHost(const ViewLayoutTree& tree);

  [[nodiscard]] web::NodeId root_node_id() const override { return tree_->root; }
  [[nodiscard]] const css::ComputedStyle& computed_style(web::NodeId id) const override;
  [[nodiscard]] std::span<const web::NodeId> layout_children(web::NodeId id) const override;
  [[nodiscard]] web::ElementKind element_kind(web::NodeId id) const override;
  [[nodiscard]] std::optional<std::string_view> node_text(web::NodeId id) const override;
  [[nodiscard]] bool uses_native_scrollbars(web::NodeId id) const override;
  [[nodiscard]] std::optional<std::string_view> displayed_text(web::NodeId id) const override { return node_text(id); }
  [[nodiscard]] std::uint32_t colspan(web::NodeId) const override { return 1; }
  [[nodiscard]] std::uint32_t rowspan(web::NodeId) const override { return 1; }
  [[nodiscard]] std::optional<web::NodeId> parent_of(web::NodeId id) const override;
  [[nodiscard]] std::optional<std::uint32_t> size(web::NodeId) const override { return std::nullopt; }
  [[nodiscard]] std::optional<std::uint32_t> rows(web::NodeId) const override { return std::nullopt; }
  [[nodiscard]] std::optional<std::uint32_t> cols(web::NodeId) const override { return std::nullopt; }
  [[nodiscard]] std::vector<std::string> option_labels(web::NodeId) const override { return {}; }
  [[nodiscard]] std::optional<web::IntrinsicSize> intrinsic_size(web::NodeId) const override { return std::nullopt; }

 private:
  const ViewLayoutTree* tree_;
  std::vector<std::vector<web::NodeId>> children_;  // the tree's, plus the text nodes
  std::vector<web::NodeId> text_owner_;             // per text node, the node whose text it holds
  std::vector<css::ComputedStyle> text_styles_;  // per text node
};

// Whether MORVA_ANIM_DEBUG is "1" or "true" in any case; read on every call.
[[nodiscard]] bool anim_debug_enabled();

// Registers the view's keyframe animations when another view (root id, node count) is shown.
void register_view_animations(ViewSceneState& scene, const ir::IrViewDocument& view);

// Starts, on the scene engine, the CSS animation of every node not started yet whose style plays one the view
// registered, with the node's timing laid over it; with MORVA_ANIM_DEBUG on, prints the start (or that the name
// is not registered) on standard error.
void start_view_autoplay(ViewSceneState& scene, const ir::IrViewDocument& view);

// Lays the view out at the viewport size and publishes the boxes and resolved styles.
void lay_out_view(ViewSceneState& scene, const ir::IrViewDocument& view, const ir::DataDocument& data,
                  float viewport_width, float viewport_height, const zog::draw::TextProvider& text);

// One frame of the view: layout, then the root element painted inside the cull rectangle. Gives the content size.
[[nodiscard]] base::Result<std::pair<float, float>> paint_styled_tree(
    ViewSceneState& scene, zog::draw::Painter& painter, const ir::DataDocument& data, const ir::IrViewDocument& view,
    float viewport_width, float viewport_height, float scroll_x, float scroll_y, const zog::draw::TextProvider& text);

// The page's vertical overlay scrollbar (track, thumb); none when nothing overflows or the view is too narrow.
[[nodiscard]] std::optional<std::pair<zog::draw::PaintRect, zog::draw::PaintRect>> view_scrollbar_geometry(
    float scroll_y, float content_height, float viewport_width, float viewport_height);

}  // namespace morva::scene
