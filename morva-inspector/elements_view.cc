/*
 * Lists, draws and hit-tests the Elements tab: a tree of view nodes on the left 55 per cent of the
 * panel and the selected node's details to its right. Row collection, drawing and pressing share
 * one walk over the expanded nodes, so a row's number, and with it its place, is the same when
 * drawn and when pressed. A press changes the expanded or selected ids in the state, and the next
 * draw reads them back. The overloads that take a view document wrap it in a temporary tree for
 * the length of the call.
 */
#include "morva-inspector/elements_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <utility>

#include "morva-base/debug_form.h"
#include "morva-base/utf8.h"
#include "morva-css/debug_forms.h"
#include "morva-inspector/panel_drawing.h"

namespace morva::inspector {
namespace {

constexpr float kRowHeight = 20;
constexpr float kTreeTop = 36;
constexpr float kTreeLeft = 10;
constexpr float kIndent = 16;
constexpr float kDetailsRowAdvance = 7;  // px per byte of a details label
constexpr std::size_t kRowIdBytes = 20;
constexpr std::size_t kDetailsIdBytes = 32;

// One row as the walk hands it to a visitor. The depth counts from 0 at the root, and a node
// without children can still be marked expanded if its id is in the set.
struct RowVisit {
  ElementNode node;
  std::uint32_t depth;
  bool has_children;
  bool expanded;
};

// Depth-first pre-order over the expanded part of the tree, with an explicit stack; `visit` answers false to stop.
template <class Visit>
void walk_element_rows(const ElementTree& tree, const std::set<std::string>& expanded, Visit&& visit) {
  std::vector<std::pair<std::string_view, std::uint32_t>> stack{{tree.root(), 0}};
  while (!stack.empty()) {
    // Copied rather than bound by reference, because the pop on the next line destroys the stack's
    // top element.
    const auto [id, depth] = stack.back();
    stack.pop_back();
    const std::optional<ElementNode> node = tree.find(id);
    // An id the tree doesn't know is dropped without calling the visitor, so it takes no row and
    // leaves no gap in the row numbers.
    if (!node) continue;
    const bool has_children = !node->children.empty();
    const bool is_expanded = expanded.contains(std::string(node->id));
    if (!visit(RowVisit{*node, depth, has_children, is_expanded})) return;
    if (has_children && is_expanded) {
      // Pushed last to first so that they pop in document order. With children A and B, B goes on
      // first, then A; A and its whole open subtree are visited before B.
      for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
        stack.emplace_back(*child, depth + 1);
      }
    }
  }
}

std::string row_label(const ElementNode& node) {
  std::string label(kind_display_name(node.kind));
  label.push_back(' ');
  label.append(shorten_from_end(node.id, kRowIdBytes));
  return label;
}

// Builds strings of its own for the label and id, whereas the visited node refers to the tree.
ElementRow make_row(const RowVisit& visit) {
  return ElementRow{row_label(visit.node), std::string(visit.node.id), visit.depth, visit.has_children,
                    visit.expanded};
}

std::string rgba_text(const css::Color& c) { return fmt::format("rgba({},{},{},{})", c.r, c.g, c.b, c.a); }

zog::draw::PaintColor color_of(const css::Color& c) {
  // Packs red into the low byte and alpha into the high one, the same order devtools_color uses;
  // opaque red becomes 0xFF0000FF. Each channel is widened before its shift so that alpha doesn't
  // run into the sign bit of an int.
  return zog::draw::srgba8_to_linear_premul(std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) |
                                            (std::uint32_t{c.b} << 16) | (std::uint32_t{c.a} << 24));
}

// Callers name T explicitly, since it can't be deduced from a braced list of pointers. The sides
// come out in the order given, separated by single blanks.
template <class T, class Format>
std::string join_sides(const std::array<const T*, 4>& values, Format&& format) {
  std::string out;
  for (const T* value : values) {
    if (!out.empty()) out.push_back(' ');
    out.append(format(*value));
  }
  return out;
}

// A cursor over the details column: each heading, row or gap moves y_ down, so the order of calls
// is the order on screen. x_ and z_ stay fixed.
class DetailsPane {
 public:
  DetailsPane(zog::draw::Painter& painter, float x, float y, std::int32_t z) : painter_(painter), x_(x), y_(y), z_(z) {}

  void heading(std::string_view text) {
    y_ = draw_inspector_heading(painter_, text, x_, y_, devtools_color(colors::kMainText), z_);
  }
  void row(std::string_view label, std::string_view value) { row(label, value, colors::kDetailValue); }
  void row(std::string_view label, std::string_view value, std::uint32_t value_color) {
    y_ = draw_inspector_row(painter_, label, value, x_, y_, devtools_color(colors::kDetailLabel),
                            devtools_color(value_color), z_);
  }
  void color_row(std::string_view label, const css::Color& color) {
    y_ = draw_inspector_color_row(painter_, label, rgba_text(color), x_, y_, devtools_color(colors::kDetailLabel),
                                  devtools_color(colors::kDetailValue), color_of(color), z_);
  }
  void gap() { y_ += 4; }

 private:
  zog::draw::Painter& painter_;
  float x_;
  float y_;
  std::int32_t z_;
};

void draw_style_digest(DetailsPane& pane, const css::ComputedStyle& style) {
  pane.color_row("background:", style.background_color);
  pane.color_row("color:", style.color);
  pane.row("font-size:", fmt::format("{:.0f}px", style.font.size));
  pane.row("font-weight:", fmt::format("{:.0f}", style.font.weight.value));
  const auto& p = style.padding;
  pane.row("padding:", join_sides<css::LengthPercentage>({&p.top, &p.right, &p.bottom, &p.left},
                                                         format_length_percentage));
  const auto& m = style.margin;
  pane.row("margin:", join_sides<css::LengthPercentageAuto>({&m.top, &m.right, &m.bottom, &m.left},
                                                            format_length_value));
  const auto& r = style.border_radius;
  pane.row("border-radius:",
           join_sides<css::LengthPercentage>({&r.top_left, &r.top_right, &r.bottom_right, &r.bottom_left},
                                             format_length_percentage));
  // An opacity of 1 is the usual case and is shown muted.
  const bool opaque = std::fabs(style.opacity - 1.0f) < 0x1p-23f;
  // The tolerance is one float step above 1, far finer than the two decimals printed. An opacity
  // of 0.999 therefore reads "1.00" but keeps the normal value colour.
  pane.row("opacity:", fmt::format("{:.2f}", style.opacity), opaque ? colors::kDetailLabel : colors::kDetailValue);
}

// Needs a selected id, which it dereferences unchecked. The tree may be null and the id may be
// unknown to the tree or the boxes; each section then prints its own placeholder, so a selection
// that outlives its node still draws.
void draw_details(const DevtoolsState& state, const ElementTree* tree, const NodeBoxes& boxes,
                  zog::draw::Painter& painter, float split, float height, std::int32_t z_base) {
  const std::string& selected = *state.selected_id;
  // The divider stands at split + 10, which is where the tree's press area ends (kTreeLeft +
  // split).
  fill(painter, split + 10, 32, 1, height, devtools_color(colors::kDivider), z_base + stacking::kListText);
  // The scroll offset is taken off the starting y, so the whole column shifts up together. Nothing
  // here skips rows that have scrolled out of view.
  DetailsPane pane(painter, split + 19, kTreeTop - state.details_scroll, z_base + stacking::kDetails);
  pane.heading("Node Info");
  const std::optional<ElementNode> found = tree ? tree->find(selected) : std::nullopt;
  // May be null even for a found node if the tree supplies no record, hence the checks before each
  // record field below.
  const ir::IrViewNode* node = found ? found->record : nullptr;
  if (found) {
    pane.row("kind:", kind_display_name(found->kind));
    pane.row("id:", shorten_from_end(found->id, kDetailsIdBytes));
    if (node && node->widget_id) pane.row("widget_id:", *node->widget_id);
    if (node && node->node_id) pane.row("node_id:", *node->node_id);
  } else {
    pane.row("node:", "(not found)", colors::kDetailLabel);
  }

  pane.gap();
  pane.heading("Layout");
  if (const auto box = boxes.find(selected); box != boxes.end()) {
    pane.row("x:", fmt::format("{:.1f}", box->second.x));
    pane.row("y:", fmt::format("{:.1f}", box->second.y));
    pane.row("width:", fmt::format("{:.1f}", box->second.width));
    pane.row("height:", fmt::format("{:.1f}", box->second.height));
    pane.row("order:", std::to_string(box->second.order));
  } else {
    pane.row("layout:", "(none)", colors::kDetailLabel);
  }

  pane.gap();
  pane.heading("Computed Style");
  if (const css::ComputedStyle* style = tree ? tree->computed_style(selected) : nullptr) {
    draw_style_digest(pane, *style);
  } else {
    pane.row("(no computed style)", "", colors::kDetailLabel);
  }

  // The heading appears only if at least one directive is set. A data-for with variable "item" and
  // collection "items" reads "item in items".
  if (node && (node->data_if || node->data_for || node->data_bind || node->on_click_intent)) {
    pane.gap();
    pane.heading("Directives");
    if (node->data_if) pane.row("data-if:", *node->data_if);
    if (node->data_for) pane.row("data-for:", node->data_for->var + " in " + node->data_for->collection);
    if (node->data_bind) pane.row("data-bind:", *node->data_bind);
    if (node->on_click_intent) pane.row("data-onclick:", *node->on_click_intent);
  }
}

}  // namespace

// Returns a view into the caller's text, at most n bytes long. A character that straddles the
// limit is left out whole.
std::string_view truncate_at_char_boundary(std::string_view text, std::size_t n) {
  if (text.size() <= n) return text;
  return text.substr(0, base::floor_char_boundary(text, n));
}

// Keeps the tail, up to n bytes, behind three dots. The dots are not counted in n: a 25-byte ASCII
// id with n = 20 gives 23 bytes.
std::string shorten_from_end(std::string_view text, std::size_t n) {
  if (text.size() <= n) return std::string(text);
  std::size_t start = text.size() - n;
  // When the cut falls inside a character, the start moves on past it instead of back, so the tail
  // never exceeds n. In a 5-byte text whose two-byte character begins at byte 1, n = 3 puts the
  // start at 2, and it moves to 3.
  if (const std::size_t floor = base::floor_char_boundary(text, start); floor < start) {
    start = floor + base::decode_utf8_at(text, floor).length;
  }
  return "..." + std::string(text.substr(start));
}

// The index holds pointers to the document's nodes, so the document must outlive the tree and its
// node list must not change meanwhile.
ViewDocumentTree::ViewDocumentTree(const ir::IrViewDocument& document) : document_(document) {
  by_id_.reserve(document.nodes.size());
  // emplace keeps the first node of an id, as find_view_node finds it.
  for (const ir::IrViewNode& node : document.nodes) by_id_.emplace(node.id, &node);
}

std::optional<ElementNode> ViewDocumentTree::find(std::string_view id) const {
  const auto it = by_id_.find(id);
  if (it == by_id_.end()) return std::nullopt;
  const ir::IrViewNode& node = *it->second;
  return ElementNode{node.id, node.kind, node.children, &node};
}

// Null when the document has no style for the id, which the details pane shows as "(no computed
// style)". The pointer leads into the document's style map.
const css::ComputedStyle* ViewDocumentTree::computed_style(std::string_view id) const {
  const auto found = document_.computed_styles.find(std::string(id));
  return found == document_.computed_styles.end() ? nullptr : &found->second;
}

std::vector<ElementRow> collect_element_rows(const ElementTree& tree, const std::set<std::string>& expanded) {
  std::vector<ElementRow> rows;
  walk_element_rows(tree, expanded, [&](const RowVisit& visit) {
    rows.push_back(make_row(visit));
    return true;
  });
  return rows;
}

std::vector<ElementRow> collect_element_rows(const ir::IrViewDocument& document,
                                             const std::set<std::string>& expanded) {
  // The temporary tree lives until the inner call has returned, by which time the rows hold
  // strings made by make_row.
  return collect_element_rows(ViewDocumentTree(document), expanded);
}

// Uses the kind's numeric value as an unchecked index, so the names must stay in enumerator order
// and the kind must be below kViewNodeKindCount. No name may contain a blank, because the tree
// colours a label's first word as the kind.
std::string_view kind_display_name(ir::ViewNodeKind kind) {
  static constexpr std::array<std::string_view, ir::kViewNodeKindCount> kNames{
      "Flex",     "Grid",   "Form",  "Text",   "Button",    "Image",     "Video",   "Spacer", "Link",     "Input",
      "TextArea", "RTE",    "Checkbox", "Radio", "Select",   "FileInput", "DatePicker", "Table", "Alert", "Modal",
      "Confirm",  "Box",    "Camera", "Mic",   "Audio",     "Toggle",    "NodeGraph", "Canvas3D"};
  return kNames[static_cast<std::size_t>(kind)];
}

std::string format_length_percentage(const css::LengthPercentage& value) { return base::debug_form(value); }
std::string format_length_value(const css::LengthPercentageAuto& value) { return base::debug_form(value); }

// Returns the y for the next line, 18 px further down, as do the two row functions below; callers
// chain these results.
float draw_inspector_heading(zog::draw::Painter& painter, std::string_view heading, float x, float y,
                             zog::draw::PaintColor color, std::int32_t z) {
  text(painter, x, y + 13.5f, heading, 12, color, z);
  return y + 18;
}

float draw_inspector_row(zog::draw::Painter& painter, std::string_view label, std::string_view value, float x, float y,
                         zog::draw::PaintColor label_color, zog::draw::PaintColor value_color, std::int32_t z) {
  text(painter, x, y + 13.5f, label, 12, label_color, z);
  text(painter, after(x, label, kDetailsRowAdvance) + 4, y + 13.5f, value, 12, value_color, z);
  return y + 18;
}

float draw_inspector_color_row(zog::draw::Painter& painter, std::string_view label, std::string_view value, float x,
                               float y, zog::draw::PaintColor label_color, zog::draw::PaintColor value_color,
                               zog::draw::PaintColor swatch_color, std::int32_t z) {
  text(painter, x, y + 13.5f, label, 12, label_color, z);
  const float swatch_x = after(x, label, kDetailsRowAdvance) + 4;
  // One layer above the row's text: from kDetails, z + 1 is kSwatch. The swatch is 8 px wide and
  // the value starts 12 px from its left edge, leaving a 4 px gap.
  fill(painter, swatch_x, y + 5, 8, 8, swatch_color, z + 1);
  text(painter, swatch_x + 12, y + 13.5f, value, 12, value_color, z);
  return y + 18;
}

void draw_elements_tab(const DevtoolsState& state, const ir::IrViewDocument* document, const NodeBoxes& boxes,
                       zog::draw::Painter& painter, float width, float height, std::int32_t z_base) {
  // The cast picks the tree overload, as a bare null pointer would fit both. The call still goes
  // ahead because details of a selected node can be drawn without a tree.
  if (document == nullptr) return draw_elements_tab(state, static_cast<const ElementTree*>(nullptr), boxes, painter,
                                                    width, height, z_base);
  const ViewDocumentTree tree(*document);
  draw_elements_tab(state, &tree, boxes, painter, width, height, z_base);
}

void draw_elements_tab(const DevtoolsState& state, const ElementTree* tree, const NodeBoxes& boxes,
                       zog::draw::Painter& painter, float width, float height, std::int32_t z_base) {
  const float split = 0.55f * width;
  const float band_bottom = std::max(height - 8, 0.0f) + kTreeTop;
  const std::int32_t z_text = z_base + stacking::kListText;
  if (tree) {
    std::size_t i = 0;
    walk_element_rows(*tree, state.expanded_ids, [&](const RowVisit& visit) {
      // The number goes up for skipped rows too, since the position depends on it. With a scroll
      // of 50, rows 0 and 1 end at 6 and 26, above the tree's top at 36, and are skipped; row 2
      // spans 26 to 46 and is drawn.
      const float top = kTreeTop + kRowHeight * static_cast<float>(i++) - state.elements_scroll;
      if (top > band_bottom) return false;  // every later row lies further down
      if (top + kRowHeight < kTreeTop) return true;
      const ElementNode& node = visit.node;
      if (state.selected_id == node.id) {
        // Spans the tree's full width whatever the row's depth, matching the area in which a press
        // selects the row.
        fill(painter, kTreeLeft, top, std::max(split, 0.0f), kRowHeight,
             devtools_color(colors::kSelectedRow, 200), z_base + stacking::kRowFill);
      }
      const float x = kTreeLeft + kIndent * static_cast<float>(visit.depth);
      if (visit.has_children) {
        text(painter, x, top + 15, visit.expanded ? "\u25BC" : "\u25B6", 10, devtools_color(colors::kTreeArrow), z_text);
      }
      const std::string label = row_label(node);
      // Splits at the first blank, which row_label puts right after the kind, so the kind and the
      // shortened id get different colours. The second part keeps its leading blank as the space
      // between them.
      const std::size_t blank = label.find(' ');
      const std::string_view first = std::string_view(label).substr(0, blank);
      text(painter, x + 14, top + 15, first, 12, devtools_color(colors::kRowFirstWord), z_text);
      if (blank != std::string::npos) {
        text(painter, after(x + 14, first, 7), top + 15, std::string_view(label).substr(blank), 12,
             devtools_color(colors::kMainText), z_text);
      }
      return true;
    });
  }
  if (state.selected_id) draw_details(state, tree, boxes, painter, split, height, z_base);
}

bool elements_tree_click(DevtoolsState& state, const ir::IrViewDocument* document, float x, float y,
                         float panel_width, float content_height) {
  if (document == nullptr) return true;
  const ViewDocumentTree tree(*document);
  return elements_tree_click(state, &tree, x, y, panel_width, content_height);
}

// Returns true when the press was not used and false when it toggled or selected a row. Row
// positions must be computed exactly as in draw_elements_tab, or presses would land on a different
// row from the one shown.
bool elements_tree_click(DevtoolsState& state, const ElementTree* tree, float x, float y, float panel_width,
                         float content_height) {
  if (state.active_tab != DevtoolsTab::Elements || tree == nullptr) return true;
  // The press area is the tree as drawn, however wide the panel and however deep the tree.
  const float split = 0.55f * panel_width;
  // Written as a negated conjunction, so a coordinate that is not a number also counts as outside.
  if (!(x >= kTreeLeft && x < kTreeLeft + split && y >= kTreeTop && y <= 32 + content_height)) return true;
  std::optional<RowVisit> target;
  std::size_t i = 0;
  walk_element_rows(*tree, state.expanded_ids, [&](const RowVisit& visit) {
    const float top = kTreeTop + kRowHeight * static_cast<float>(i++) - state.elements_scroll;
    // Half-open, so a press on a shared edge belongs to the lower row. Without scrolling, y = 76
    // falls in row 2, which covers 76 up to 96, and not in row 1.
    if (y >= top && y < top + kRowHeight) {
      target = visit;
      return false;
    }
    // Tops only grow along the walk, so once one lies below the press no later row can match.
    return top <= y;
  });
  // The press fell in the empty space below the last row; the selection stays as it was.
  if (!target) return true;
  const float arrow_x = kTreeLeft + kIndent * static_cast<float>(target->depth);
  // The 14 px from the arrow to the start of the label toggle the node; at depth 2 that is x from
  // 42 up to 56. For a node without children the same strip selects it.
  if (target->has_children && x >= arrow_x && x < arrow_x + 14) {
    const std::string id(target->node.id);
    // Erasing reports whether the id was present, so a single lookup decides between closing and
    // opening. Ids of open descendants stay in the set, and reopening the node shows them open
    // again.
    if (!state.expanded_ids.erase(id)) state.expanded_ids.insert(id);
  } else {
    state.selected_id = std::string(target->node.id);
  }
  return false;
}

}  // namespace morva::inspector
