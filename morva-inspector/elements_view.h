// The Elements tab: the shown view document as an indented tree, and for the selected node a details pane with its
// identity, laid-out box, a digest of its computed style and its data directives.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-inspector/devtools_state.h"
#include "morva-ir/view_document.h"
#include "zog-draw/painter/painter.h"

namespace morva::inspector {

// One laid-out view node, as the scene's layout holds it.
struct NodeBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  std::uint32_t order = 0;
};
using NodeBoxes = std::unordered_map<std::string, NodeBox>;

// What the Elements tab reads of one node of its tree.
struct ElementNode {
  std::string_view id;
  ir::ViewNodeKind kind = ir::ViewNodeKind::FlexContainer;
  std::span<const std::string> children;
  // The view document's record of the node (its widget and node ids, its directives); none for a page's element.
  const ir::IrViewNode* record = nullptr;
};

// The tree the Elements tab shows: the shown view document, or the live page's elements.
class ElementTree {
 public:
  virtual ~ElementTree() = default;
  [[nodiscard]] virtual std::string_view root() const = 0;
  [[nodiscard]] virtual std::optional<ElementNode> find(std::string_view id) const = 0;
  [[nodiscard]] virtual const css::ComputedStyle* computed_style(std::string_view id) const = 0;
  [[nodiscard]] virtual std::size_t size() const = 0;
};

// A view document as the Elements tab reads it: the first node of each id, its computed style from the
// document's computed_styles.
class ViewDocumentTree final : public ElementTree {
 public:
  explicit ViewDocumentTree(const ir::IrViewDocument& document);
  [[nodiscard]] std::string_view root() const override { return document_.root; }
  [[nodiscard]] std::optional<ElementNode> find(std::string_view id) const override;
  [[nodiscard]] const css::ComputedStyle* computed_style(std::string_view id) const override;
  [[nodiscard]] std::size_t size() const override { return document_.nodes.size(); }

 private:
  const ir::IrViewDocument& document_;
  std::unordered_map<std::string_view, const ir::IrViewNode*> by_id_;
};

struct ElementRow {
  std::string label;  // kind name, a blank, the id shortened to its last 20 bytes
  std::string id;
  std::uint32_t depth = 0;
  bool has_children = false;
  bool expanded = false;
  friend bool operator==(const ElementRow&, const ElementRow&) = default;
};

// The tree's rows, depth first, walking only into expanded nodes; ids no node carries are skipped with their
// subtrees.
[[nodiscard]] std::vector<ElementRow> collect_element_rows(const ElementTree& tree,
                                                           const std::set<std::string>& expanded);
[[nodiscard]] std::vector<ElementRow> collect_element_rows(const ir::IrViewDocument& document,
                                                           const std::set<std::string>& expanded);

// "Flex", "Grid", ..., "Input" for an input box, ..., "Canvas3D".
[[nodiscard]] std::string_view kind_display_name(ir::ViewNodeKind kind);
// Length(Px(8.0)), Percentage(12.5), Calc { percentage: 50.0, length_px: 10.0 }.
[[nodiscard]] std::string format_length_percentage(const css::LengthPercentage& value);
// The same, or one of FitContent, MaxContent, MinContent, Auto.
[[nodiscard]] std::string format_length_value(const css::LengthPercentageAuto& value);

// Rows of the details pane, each drawn at its top y; each answers the next row's top.
float draw_inspector_heading(zog::draw::Painter& painter, std::string_view text, float x, float y,
                             zog::draw::PaintColor color, std::int32_t z);
float draw_inspector_row(zog::draw::Painter& painter, std::string_view label, std::string_view value, float x, float y,
                         zog::draw::PaintColor label_color, zog::draw::PaintColor value_color, std::int32_t z);
float draw_inspector_color_row(zog::draw::Painter& painter, std::string_view label, std::string_view value, float x,
                               float y, zog::draw::PaintColor label_color, zog::draw::PaintColor value_color,
                               zog::draw::PaintColor swatch_color, std::int32_t z);

// Draws the tab inside the panel's content clip: width W, content height h, z base b. Only rows inside the visible
// band are built.
void draw_elements_tab(const DevtoolsState& state, const ElementTree* tree, const NodeBoxes& boxes,
                       zog::draw::Painter& painter, float width, float height, std::int32_t z_base);
void draw_elements_tab(const DevtoolsState& state, const ir::IrViewDocument* document, const NodeBoxes& boxes,
                       zog::draw::Painter& painter, float width, float height, std::int32_t z_base);

// A button press without a hit region at panel-relative (x, y), over the tree as drawn (from x 10 to 10 plus the
// tree's width, from y 36 down): selects the row, or on a row's arrow expands or collapses it. True when the press
// was not used.
[[nodiscard]] bool elements_tree_click(DevtoolsState& state, const ElementTree* tree, float x, float y,
                                       float panel_width, float content_height);
[[nodiscard]] bool elements_tree_click(DevtoolsState& state, const ir::IrViewDocument* document, float x, float y,
                                       float panel_width, float content_height);

}  // namespace morva::inspector
